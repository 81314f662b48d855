// The shared address book read off the main thread while the window stays drawn, and its hand-over to the
// pickers on the main thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <glibmm/dispatcher.h>
#include <sigc++/signal.h>

class ABAddressBook;

/// While it lives, the shared address book is read on a thread of its own: the thread reads the file into a book
/// of its own and touches nothing else; the book is handed over on the main thread.
class GuiBookReader {
public:
    /// Makes itself the shared book's reader; made on the main thread.
    GuiBookReader();
    /// Stops being the reader, stops a read under way and waits for its thread to end (its book is dropped).
    ~GuiBookReader();
    GuiBookReader(const GuiBookReader&) = delete;
    GuiBookReader& operator=(const GuiBookReader&) = delete;

    /// Emitted on the main thread once a read book became the shared book.
    static sigc::signal<void()>& signalRead();
    /// Runs the main loop until the shared book no longer waits for its reader; at once when it does not.
    static void waitForSharedBook();

private:
    void start(const std::string& path);
    void handOver();

    Glib::Dispatcher done_;
    std::thread thread_;
    /// Ends the read under way at its next block; set by the destructor and by a new read, read by the thread.
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    /// The file read and the book read from it; written by the thread under mutex_, taken by handOver.
    std::string readPath_;
    std::shared_ptr<ABAddressBook> readBook_;
};
