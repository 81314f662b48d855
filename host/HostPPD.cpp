// Opens the printer's PPD for the host and answers the host's questions about choices, sizes and conflicts.
#include "host/HostPPD.h"

#include <cups/file.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileAccess.h"

namespace {
/// Whether the byte before `at` in `window` ends a line, or `at` is the start of the file.
bool startsLine(const std::string& window, std::size_t at, bool windowAtFileStart) {
    if (at == 0) return windowAtFileStart;
    return window[at - 1] == '\n' || window[at - 1] == '\r';
}

/// Whether the "OpenUI" at `at` of `window` is part of a line that begins "*OpenUI" or "*JCLOpenUI".
bool opensOption(const std::string& window, std::size_t at, bool windowAtFileStart) {
    if (at >= 1 && window[at - 1] == '*' && startsLine(window, at - 1, windowAtFileStart)) return true;
    return at >= 4 && window.compare(at - 4, 4, "*JCL") == 0 && startsLine(window, at - 4, windowAtFileStart);
}
}  // namespace

long HostPPDCountOptions(int fd, long limit) {
    // A descriptor of its own for libcups's reader, which closes it; both share the file offset, put back after.
    const int own = ::dup(fd);
    cups_file_t* file = own >= 0 ? cupsFileOpenFd(own, "r") : nullptr;
    if (!file) {
        if (own >= 0) ::close(own);
        ::lseek(fd, 0, SEEK_SET);
        return -1;
    }
    // The file is read in blocks; each block is searched together with the last bytes of the one before it, so a
    // line start that a block boundary cuts is still seen, and seen once.
    constexpr std::size_t kContext = 16;
    static const std::string kKeyword = "OpenUI";
    std::string window;
    bool windowAtFileStart = true;
    std::size_t from = 0;
    long count = 0;
    char block[65536];
    ssize_t got = 0;
    while (count <= limit && (got = cupsFileRead(file, block, sizeof block)) > 0) {
        window.append(block, static_cast<std::size_t>(got));
        for (std::size_t at = window.find(kKeyword, from); at != std::string::npos && count <= limit;
             at = window.find(kKeyword, at + 1))
            if (opensOption(window, at, windowAtFileStart)) ++count;
        if (window.size() > kContext) {
            window.erase(0, window.size() - kContext);
            windowAtFileStart = false;
        }
        from = window.size() > kKeyword.size() - 1 ? window.size() - (kKeyword.size() - 1) : 0;
    }
    cupsFileClose(file);
    ::lseek(fd, 0, SEEK_SET);
    return count;
}

std::unique_ptr<HostPPD> HostPPD::open(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no PPD file given";
        return nullptr;
    }
    // Opened by the platform's reader, so that a FIFO, a device or a folder is refused at once; libcups reads the
    // regular file from the descriptor and closes it.
    std::string refused;
    int fd = FileAccess::openRegularFile(path, refused);
    if (fd < 0) {
        if (error) *error = refused;
        return nullptr;
    }
    if (HostPPDCountOptions(fd, kHostPPDMaximumOptions) > kHostPPDMaximumOptions) {
        ::close(fd);
        if (error)
            *error = path + ": more than " + std::to_string(kHostPPDMaximumOptions) +
                     " options (*OpenUI entries): too many to read, the PPD is refused";
        return nullptr;
    }
    errno = 0;
    ppd_file_t* ppd = ppdOpenFd(fd);
    if (!ppd) {
        int line = 0;
        ppd_status_t status = ppdLastError(&line);
        std::string text = ppdErrorString(status);
        if (status == PPD_FILE_OPEN_ERROR && errno != 0) text += std::string(" (") + std::strerror(errno) + ")";
        if (error) *error = line > 0 ? path + ":" + std::to_string(line) + ": " + text : path + ": " + text;
        return nullptr;
    }
    ppdMarkDefaults(ppd);
    return std::unique_ptr<HostPPD>(new HostPPD(ppd, path));
}

HostPPD::~HostPPD() {
    if (ppd_) ppdClose(ppd_);
}

std::optional<std::string> HostPPD::markedChoice(const std::string& option) const {
    if (option.empty()) return std::nullopt;
    ppd_choice_t* choice = ppdFindMarkedChoice(ppd_, option.c_str());
    if (!choice) return std::nullopt;
    return std::string(choice->choice);
}

bool HostPPD::hasChoice(const std::string& option, const std::string& choice) const {
    if (option.empty()) return false;
    ppd_option_t* o = ppdFindOption(ppd_, option.c_str());
    return o && ppdFindChoice(o, choice.c_str());
}

HostMarkResult HostPPD::mark(const std::string& option, const std::string& choice) {
    return PPDMarkChoice(ppd_, option, choice);
}

HostMarkResult HostPPD::markUnderConstraints(const std::string& option, const std::string& choice) {
    return PPDMarkChoiceUnderConstraints(ppd_, option, choice);
}

std::optional<HostPageSize> HostPPD::pageSize(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    ppd_size_t* size = ppdPageSize(ppd_, name.c_str());
    if (!size) return std::nullopt;
    return HostPageSize{size->name, size->width, size->length};
}

std::optional<HostPageSize> HostPPD::markedPageSize() const {
    ppd_size_t* size = ppdPageSize(ppd_, nullptr);
    if (!size) {
        auto fallback = defaultChoice("PageSize");
        return fallback ? pageSize(*fallback) : std::nullopt;
    }
    return HostPageSize{size->name, size->width, size->length};
}

std::string HostPPD::nickname() const {
    if (ppd_->nickname && *ppd_->nickname) return ppd_->nickname;
    return ppd_->modelname ? ppd_->modelname : "";
}

std::optional<std::string> HostPPD::attribute(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    ppd_attr_t* attr = ppdFindAttr(ppd_, name.c_str(), nullptr);
    if (!attr) return std::nullopt;
    return std::string(attr->value ? attr->value : "");
}

int HostPPD::modelNumber() const { return ppd_->model_number; }

std::vector<HostPPD::Choice> HostPPD::choices(const std::string& option) const {
    std::vector<Choice> out;
    if (option.empty()) return out;
    ppd_option_t* o = ppdFindOption(ppd_, option.c_str());
    if (!o) return out;
    for (int i = 0; i < o->num_choices; ++i) out.push_back({o->choices[i].choice, o->choices[i].text});
    return out;
}

std::optional<std::string> HostPPD::defaultChoice(const std::string& option) const {
    if (option.empty()) return std::nullopt;
    ppd_option_t* o = ppdFindOption(ppd_, option.c_str());
    if (!o) return std::nullopt;
    return std::string(o->defchoice);
}
