// Reading the command-line options of pdehost's commands: "--name value" and "--name=value".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct HostOption {
    std::string name;                  ///< the word as given, without an "=value" part
    std::optional<std::string> value;  ///< the option's value, inline or the next word; none for a flag
};

/// Reads the word at args[*i] (advancing *i past a value taken from the next word). A word with "=" after a
/// leading "--" carries its value inline; otherwise, when `takesValue(name)` is true, the next word is the value.
/// Returns nothing and sets `*error` when such an option is the last word; an index past the end gives nothing.
std::optional<HostOption> HostReadOption(const std::vector<std::string>& args, std::size_t* i,
                                         const std::function<bool(const std::string&)>& takesValue, std::string* error);
