// Fetching a queue's PPD with cupsGetPPD3 into a temporary file, removed with the object; a queue without a PPD
// of its own gets a plain one written from its attributes.
#include "host/HostQueuePPD.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <langinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "host/HostCupsReason.h"
#include "platform/NSString.h"

namespace {
/// How long a connection to the print server may take to open.
constexpr int kConnectMillis = 30000;

/// Whether a scheduler answers at the server libcups finds.
bool answers() {
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMillis, nullptr);
    if (http) httpClose(http);
    return http != nullptr;
}

/// The papers a queue that names none is offered: the sizes every print dialog offers first.
constexpr const char* kPlainPapers[] = {"na_letter_8.5x11in", "na_legal_8.5x14in", "iso_a4_210x297mm"};

/// `text` as a PPD string value may hold it: printable ASCII without quotes; "" when nothing is left.
std::string ppdSafe(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= ' ' && c <= '~' && c != '"') out += c;
    return out;
}

/// The paper of the person's locale (LC_PAPER), as a PWG name; "" when the locale gives none libcups knows.
std::string localePaper() {
    // glibc answers these two items with a number in the place of the string pointer.
    auto millimetres = [](nl_item item) {
        char* answer = nl_langinfo(item);
        unsigned int word = 0;
        std::memcpy(&word, &answer, sizeof word);
        return static_cast<int>(word);
    };
    pwg_media_t* media = pwgMediaForSize(millimetres(_NL_PAPER_WIDTH) * 100, millimetres(_NL_PAPER_HEIGHT) * 100);
    return media && media->pwg ? media->pwg : "";
}

}  // namespace

ipp_t* HostQueueAttributes(const std::string& queue, const std::vector<const char*>& attributes) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    if (!attributes.empty())
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(attributes.size()), nullptr, attributes.data());
    return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
}

namespace {

/// Writes a plain PPD for `queue` when the server knows the queue: named by its make and model, its papers
/// those of media-supported (else kPlainPapers), the default media-default's (else the locale's, else the first),
/// and no option besides. The file's path, or "" when the server does not know the queue or nothing was written.
std::string writePlainPPD(const std::string& queue) {
    ipp_t* response = HostQueueAttributes(queue, {"printer-make-and-model", "media-supported", "media-default"});
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        return "";
    }
    std::vector<pwg_media_t*> papers;
    ipp_attribute_t* supported = ippFindAttribute(response, "media-supported", IPP_TAG_ZERO);
    for (int i = 0; i < ippGetCount(supported); ++i)
        if (pwg_media_t* media = pwgMediaForPWG(ippGetString(supported, i, nullptr)); media && media->ppd)
            papers.push_back(media);
    if (papers.empty())
        for (const char* name : kPlainPapers) papers.push_back(pwgMediaForPWG(name));
    const char* defaultName = ippGetString(ippFindAttribute(response, "media-default", IPP_TAG_ZERO), 0, nullptr);
    std::string byDefault = defaultName ? defaultName : "";
    auto offered = [&papers](const std::string& name) {
        for (const pwg_media_t* media : papers)
            if (name == media->pwg) return true;
        return false;
    };
    if (!offered(byDefault)) byDefault = localePaper();
    if (!offered(byDefault)) byDefault = papers.front()->pwg;
    const char* model = ippGetString(ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT), 0, nullptr);
    std::string nickname = ppdSafe(model ? model : "");
    if (nickname.empty()) nickname = ppdSafe(queue);
    ippDelete(response);

    char path[1024] = "";
    int fd = cupsTempFd(path, sizeof path);
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
        if (fd >= 0) close(fd);
        if (path[0]) unlink(path);
        return "";
    }
    const char* defaultPPD = pwgMediaForPWG(byDefault.c_str())->ppd;
    std::fprintf(file,
                 "*PPD-Adobe: \"4.3\"\n*%% Written by the print dialog for a queue without a PPD of its own.\n"
                 "*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                 "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PLAIN.PPD\"\n*ModelName: \"%s\"\n"
                 "*ShortNickName: \"%s\"\n*NickName: \"%s\"\n",
                 nickname.c_str(), nickname.c_str(), nickname.c_str());
    for (const char* option : {"PageSize", "PageRegion"}) {
        std::fprintf(file, "*OpenUI *%s: PickOne\n*Default%s: %s\n", option, option, defaultPPD);
        for (const pwg_media_t* media : papers) std::fprintf(file, "*%s %s: \"\"\n", option, media->ppd);
        std::fprintf(file, "*CloseUI: *%s\n", option);
    }
    std::fprintf(file, "*DefaultImageableArea: %s\n*DefaultPaperDimension: %s\n", defaultPPD, defaultPPD);
    for (const pwg_media_t* media : papers) {
        const double width = media->width * 72.0 / 2540.0, length = media->length * 72.0 / 2540.0;
        std::fprintf(file, "*ImageableArea %s: \"0 0 %.2f %.2f\"\n*PaperDimension %s: \"%.2f %.2f\"\n", media->ppd,
                     width, length, media->ppd, width, length);
    }
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
        unlink(path);
        return "";
    }
    return path;
}
}  // namespace

std::unique_ptr<HostQueuePPD> HostQueuePPD::fetch(const std::string& queue, std::string* error) {
    const char* server = cupsServer();
    const std::string serverName = server && *server ? server : "the default print server";
    if (queue.empty()) {
        if (error) *error = "no queue was named";
        return nullptr;
    }
    time_t modified = 0;
    char path[1024] = "";
    http_status_t status = cupsGetPPD3(CUPS_HTTP_DEFAULT, queue.c_str(), &modified, path, sizeof path);
    if (status == HTTP_STATUS_OK && path[0]) return std::unique_ptr<HostQueuePPD>(new HostQueuePPD(path));
    if (path[0]) unlink(path);
    // A raw or driverless queue has no PPD, yet takes jobs: it is offered as a plain printer.
    if (status == HTTP_STATUS_NOT_FOUND)
        if (std::string plain = writePlainPPD(queue); !plain.empty())
            return std::unique_ptr<HostQueuePPD>(new HostQueuePPD(plain));
    if (error) {
        std::string said = NSStringByEscapingControls(HostCupsLastReason());
        std::string why = status == HTTP_STATUS_NOT_FOUND ? "it has no PPD, or there is no such queue"
                          : !answers()                    ? "no scheduler answers there (" + said + ")"
                                                          : said;
        *error =
            "cannot get the PPD of the queue " + NSStringByEscapingControls(queue) + " from " + serverName + ": " + why;
    }
    return nullptr;
}

HostQueuePPD::~HostQueuePPD() {
    if (!path_.empty()) unlink(path_.c_str());
}
