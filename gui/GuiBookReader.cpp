// Reads the shared address book on a thread of its own and hands it over on the main thread.
#include "gui/GuiBookReader.h"

#include <glib.h>

#include "platform/AddressBook.h"

GuiBookReader::GuiBookReader() {
    done_.connect([this] { handOver(); });
    ABAddressBook::setSharedReader([this](const std::string& path) { start(path); });
}

GuiBookReader::~GuiBookReader() {
    ABAddressBook::setSharedReader(nullptr);
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

sigc::signal<void()>& GuiBookReader::signalRead() {
    static sigc::signal<void()> read;
    return read;
}

void GuiBookReader::waitForSharedBook() {
    while (ABAddressBook::sharedBookIsReading()) g_main_context_iteration(nullptr, TRUE);
}

void GuiBookReader::start(const std::string& path) {
    if (thread_.joinable()) {
        stop_ = true;
        thread_.join();
    }
    stop_ = false;
    // The thread reads the file into people of its own and writes only readPath_ and readBook_; the module it
    // reads with was loaded before it starts (see ABAddressBook::sharedAddressBook). A stopped read hands nothing
    // over.
    thread_ = std::thread([this, path] {
        std::shared_ptr<ABAddressBook> book = ABAddressBook::addressBookWithContentsOfFile(path, stop_);
        if (stop_) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            readPath_ = path;
            readBook_ = std::move(book);
        }
        done_.emit();
    });
}

void GuiBookReader::handOver() {
    std::string path;
    std::shared_ptr<ABAddressBook> book;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        path = std::move(readPath_);
        book = std::move(readBook_);
    }
    if (book && ABAddressBook::finishSharedRead(path, std::move(book))) signalRead().emit();
}
