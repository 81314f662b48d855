// sendfax-dialog as a program: its options (those of `pdehost run` and the window's own), the session in the
// window, scripted or driven by a person, the Print order and the exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

/// Exit status of a dialog that was cancelled (Cancel, Escape, closing the window).
constexpr int kGuiExitCancelled = 3;

/// Writes the usage: every option and the exit statuses.
void GuiWriteUsage(std::ostream& out);

/// The name of every option the dialog takes ("--ppd"), in the order --help lists them; --help and --version
/// besides.
std::vector<std::string> GuiOptionNames();

/// Runs sendfax-dialog on its arguments (without the program name); `in` is the script for "--script -". What it
/// writes to `out` and `err` has its control characters escaped, as pdehost's lines have.
/// Returns 0 done or printed, 1 a usage error, a file that could not be read or written or no display, 2 a script line failed,
/// 3 cancelled, 4 the job could not be submitted to --queue.
int GuiMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
