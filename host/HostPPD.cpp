// Opens the printer's PPD for the host and answers the host's questions about choices, sizes and conflicts.
#include "host/HostPPD.h"

#include <cups/file.h>
#include <cups/ppd.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/FileAccess.h"

namespace {
/// The bytes of a PPD as libcups reads them: a gzip-compressed file through libcups's own reader (on a descriptor
/// of its own, which it closes), a plain one straight from the descriptor, whose offset is left where it was.
class PPDBytes {
public:
    explicit PPDBytes(int fd) : fd_(fd) {
        unsigned char magic[2] = {0, 0};
        if (::pread(fd, magic, sizeof magic, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b) {
            const int own = ::dup(fd);
            start_ = ::lseek(fd, 0, SEEK_CUR);
            compressed_ = own >= 0 ? cupsFileOpenFd(own, "r") : nullptr;
            if (!compressed_ && own >= 0) ::close(own);
            failed_ = !compressed_;
        }
    }
    ~PPDBytes() {
        if (!compressed_) return;
        cupsFileClose(compressed_);
        if (start_ >= 0) ::lseek(fd_, start_, SEEK_SET);  // the duplicate moved the shared offset
    }
    PPDBytes(const PPDBytes&) = delete;
    PPDBytes& operator=(const PPDBytes&) = delete;
    bool failed() const { return failed_; }
    /// Up to `size` next bytes into `into`: their number, 0 at the end, -1 on a read error.
    ssize_t read(char* into, std::size_t size) {
        if (compressed_) return cupsFileRead(compressed_, into, size);
        ssize_t got;
        do got = ::pread(fd_, into, size, offset_);
        while (got < 0 && errno == EINTR);
        if (got > 0) offset_ += got;
        return got;
    }

private:
    int fd_;
    off_t offset_ = 0;  ///< where the next plain read starts
    off_t start_ = -1;  ///< the descriptor's offset before the compressed reader moved it
    cups_file_t* compressed_ = nullptr;
    bool failed_ = false;
};

/// The word that follows the star (or "*JCL") of a line that opens an option.
constexpr char kOptionKeyword[] = "OpenUI";
constexpr std::size_t kOptionKeywordLength = sizeof kOptionKeyword - 1;

/// Hands `found` each position of "OpenUI" in bytes [from, end) of `data`, in order, while it answers true.
/// With SSE2 it looks at 16 positions at a time for an 'O' with an 'I' five bytes on and checks only those (on the
/// largest PPD 0.6 million instructions instead of memmem's 1.6 million); the rest of the range goes to memmem.
template <typename Found>
void forEachOpenUI(const char* data, std::size_t from, std::size_t end, Found found) {
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(kOptionKeyword[0]);
    const __m128i last = _mm_set1_epi8(kOptionKeyword[kOptionKeywordLength - 1]);
    for (; at + kOptionKeywordLength - 1 + 16 <= end; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + kOptionKeywordLength - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        for (; candidates; candidates &= candidates - 1) {
            const std::size_t hit = at + static_cast<std::size_t>(__builtin_ctz(candidates));
            if (std::memcmp(data + hit + 1, kOptionKeyword + 1, kOptionKeywordLength - 2) == 0 && !found(hit)) return;
        }
    }
#endif
    while (at + kOptionKeywordLength <= end) {
        const void* hit = ::memmem(data + at, end - at, kOptionKeyword, kOptionKeywordLength);
        if (!hit) return;
        const auto position = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (!found(position)) return;
        at = position + 1;
    }
}

}  // namespace

long HostPPDCountOptions(int fd, long limit) {
    PPDBytes bytes(fd);
    if (fd < 0 || bytes.failed()) return -1;
    // The file is read in blocks; each block is searched together with the last bytes of the one before it, so a
    // line start that a block boundary cuts is still seen, and seen once.
    constexpr std::size_t kContext = 16;  // more than "\n*JCL" before the keyword and the keyword itself
    constexpr std::size_t kBlock = 65536;
    std::vector<char> buffer(kContext + kBlock);
    std::size_t carried = 0;      // bytes of the block before at the buffer's front, searched already
    bool frontStartsLine = true;  // whether the buffer's first byte starts a line
    const auto startsLine = [&](std::size_t at) {
        return at == 0 ? frontStartsLine : buffer[at - 1] == '\n' || buffer[at - 1] == '\r';
    };
    long count = 0;
    bool readAny = false;
    while (count <= limit) {
        const ssize_t got = bytes.read(buffer.data() + carried, kBlock);
        if (got < 0 && !readAny) return -1;
        if (got <= 0) break;
        readAny = true;
        const std::size_t end = carried + static_cast<std::size_t>(got);
        // A keyword that lies wholly in the carried bytes was counted with the block before.
        std::size_t from = carried > kOptionKeywordLength - 1 ? carried - (kOptionKeywordLength - 1) : 0;
        forEachOpenUI(buffer.data(), from, end, [&](std::size_t at) {
            if ((at >= 1 && buffer[at - 1] == '*' && startsLine(at - 1)) ||
                (at >= 4 && std::memcmp(buffer.data() + at - 4, "*JCL", 4) == 0 && startsLine(at - 4)))
                ++count;
            return count <= limit;
        });
        const std::size_t keep = std::min(end, kContext);
        if (end > keep) frontStartsLine = buffer[end - keep - 1] == '\n' || buffer[end - keep - 1] == '\r';
        std::memmove(buffer.data(), buffer.data() + end - keep, keep);
        carried = keep;
    }
    return count;
}

void HostPPDSetUpAllocator() {
#if SF_STARTUP_TUNING
    constexpr int kHeapGrowth = 4 << 20;  // more than the constraint table of the largest PPDs
    mallopt(M_TOP_PAD, kHeapGrowth);
#endif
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
        if (status == PPD_FILE_OPEN_ERROR && errno != 0)
            text += std::string(" (") + FileAccess::systemReason(errno) + ")";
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
