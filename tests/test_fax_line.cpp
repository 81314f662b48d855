// A real T.30 fax call in process: two of libspandsp's fax terminals joined by an audio loop send the document as
// the fax server renders it, and each call's outcome becomes a destination's state as the backend reports it.
#include <gtest/gtest.h>

#include <spandsp.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/FaxServer.h"
#include "support/TempDir.h"

namespace {

/// The two-page document of the fixtures rendered as HylaFAX's converter renders a page (its bin/pdf2fax.gs):
/// TIFF-F on A4 at the fax resolution, 1728 pixels wide (209.10 pixels per inch). Empty when ghostscript fails.
std::string renderForFax(const TempDir& dir, bool fine) {
    const std::string out = dir.path(fine ? "fine.tif" : "standard.tif");
    const std::string command = std::string("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=tiffg3 ") +
                                (fine ? "-r209.10x196" : "-r209.10x98") +
                                " -sPAPERSIZE=a4 -dFIXEDMEDIA -sOutputFile=" + out + " " + SF_TEST_SOURCE_DIR +
                                "/tests/fixtures/fax/two-pages.ps";
    return std::system(command.c_str()) == 0 ? out : "";
}

/// What one call gave on each side.
struct Call {
    int senderCode = -1;            ///< the sender's T.30 completion code (T30_ERR_OK when it went through)
    int pagesConfirmed = 0;         ///< pages the receiver confirmed to the sender
    int pagesInFile = 0;            ///< pages the sender had to send
    int pagesReceived = 0;          ///< pages in the receiver's file
    float receivedYResolution = 0;  ///< the received pages' vertical resolution, lines per inch
    double lineSeconds = 0;         ///< simulated line time until both sides ended
};

struct Ended {
    bool done = false;
    int code = -1;
};

void phaseE(t30_state_t*, void* user, int code) {
    auto* ended = static_cast<Ended*>(user);
    ended->done = true;
    ended->code = code;
}

/// Sends `file` from a calling terminal to an answering one; from `cutAt` seconds of line time on (0: never) the
/// line carries silence both ways. The line time is capped at two minutes.
Call sendOverLoop(const std::string& file, const std::string& received, bool ecm, double cutAt) {
    constexpr int kRate = 8000, kBlock = 160;
    fax_state_t* caller = fax_init(nullptr, 1);
    fax_state_t* answerer = fax_init(nullptr, 0);
    t30_state_t* tx = fax_get_t30_state(caller);
    t30_state_t* rx = fax_get_t30_state(answerer);
    t30_set_tx_file(tx, file.c_str(), -1, -1);
    t30_set_rx_file(rx, received.c_str(), -1);
    const int compressions = T30_SUPPORT_T4_1D_COMPRESSION | T30_SUPPORT_T4_2D_COMPRESSION | T30_SUPPORT_T6_COMPRESSION;
    Ended txEnd, rxEnd;
    for (t30_state_t* t : {tx, rx}) {
        t30_set_ecm_capability(t, ecm);
        t30_set_supported_compressions(t, compressions);
    }
    t30_set_phase_e_handler(tx, phaseE, &txEnd);
    t30_set_phase_e_handler(rx, phaseE, &rxEnd);
    fax_set_transmit_on_idle(caller, 1);
    fax_set_transmit_on_idle(answerer, 1);

    int16_t forward[kBlock], back[kBlock];
    long samples = 0;
    while (!(txEnd.done && rxEnd.done) && samples < 120L * kRate) {
        int sent = fax_tx(caller, forward, kBlock);
        int answered = fax_tx(answerer, back, kBlock);
        std::memset(forward + sent, 0, sizeof(int16_t) * static_cast<std::size_t>(kBlock - sent));
        std::memset(back + answered, 0, sizeof(int16_t) * static_cast<std::size_t>(kBlock - answered));
        if (cutAt > 0 && samples >= static_cast<long>(cutAt * kRate)) {
            std::memset(forward, 0, sizeof forward);
            std::memset(back, 0, sizeof back);
        }
        fax_rx(answerer, forward, kBlock);
        fax_rx(caller, back, kBlock);
        samples += kBlock;
    }
    Call call;
    t30_stats_t stats;
    t30_get_transfer_statistics(tx, &stats);
    call.senderCode = txEnd.code;
    call.pagesConfirmed = stats.pages_tx;
    call.pagesInFile = stats.pages_in_file;
    call.lineSeconds = static_cast<double>(samples) / kRate;
    fax_free(caller);
    fax_free(answerer);

    // A call cut before the first page leaves no file.
    TIFF* tiff = std::filesystem::exists(received) ? TIFFOpen(received.c_str(), "r") : nullptr;
    if (tiff) {
        call.pagesReceived = TIFFNumberOfDirectories(tiff);
        uint16_t unit = RESUNIT_INCH;
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &call.receivedYResolution);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (unit == RESUNIT_CENTIMETER) call.receivedYResolution *= 2.54f;
        TIFFClose(tiff);
    }
    return call;
}

TEST(FaxLine, EachCallsOutcomeBecomesTheDestinationsState) {
    struct Row {
        const char* name;
        bool fine;
        bool ecm;
        double cutAt;
        const char* state;  // as the backend reports the destination
        int pagesConfirmed;
        int pagesReceived;  // -1: not judged (a cut call leaves what the receiver kept)
    };
    const std::vector<Row> rows = {
        {"fine without ECM", true, false, 0, "sent", 2, 2},
        {"fine with ECM", true, true, 0, "sent", 2, 2},
        {"standard without ECM", false, false, 0, "sent", 2, 2},
        {"standard with ECM", false, true, 0, "sent", 2, 2},
        {"line cut at 3 s: before any page", true, false, 3, "failed", 0, 0},
        {"line cut at 12 s: during the first page", true, false, 12, "failed", 0, -1},
        {"line cut at 20 s: the last page unconfirmed", true, false, 20, "failed", 1, -1},
    };
    TempDir dir;
    const std::string fine = renderForFax(dir, true), standard = renderForFax(dir, false);
    ASSERT_FALSE(fine.empty() || standard.empty()) << "ghostscript could not render the fixture";
    int n = 0;
    for (const auto& row : rows) {
        const std::string received = dir.path("received" + std::to_string(++n) + ".tif");
        Call call = sendOverLoop(row.fine ? fine : standard, received, row.ecm, row.cutAt);
        const bool through = call.senderCode == T30_ERR_OK;
        EXPECT_EQ(jobrecord::destinationStateOfCall(through, call.pagesConfirmed, call.pagesInFile),
                  std::string(row.state))
            << row.name << ": completion " << t30_completion_code_to_str(call.senderCode) << ", " << call.pagesConfirmed
            << " of " << call.pagesInFile << " pages confirmed";
        EXPECT_EQ(call.pagesConfirmed, row.pagesConfirmed) << row.name;
        if (row.pagesReceived >= 0) {
            EXPECT_EQ(call.pagesReceived, row.pagesReceived) << row.name;
        }
        if (row.pagesReceived > 0) {
            EXPECT_NEAR(call.receivedYResolution, row.fine ? 196 : 98, 1) << row.name;
        }
        EXPECT_LT(call.lineSeconds, 120) << row.name << ": the call did not end";
    }
}

}  // namespace
