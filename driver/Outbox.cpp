// Writes one job into the outbox: a hidden folder filled with the record, the document and the plan, then
// renamed to the job's number.
#include "driver/Outbox.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace jobrecord {

namespace {

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

bool writeText(const std::filesystem::path& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return fail(error, path.string() + ": cannot be written: " + std::strerror(errno));
    return true;
}

}  // namespace

bool writeOutboxJob(const std::string& outbox, long job, const PMPrintSettings& record,
                    const nlohmann::ordered_json& plan, const DocumentReader& readDocument, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(outbox, ec)) return fail(error, outbox + ": the outbox is not a folder");
    const fs::path final = fs::path(outbox) / std::to_string(job);
    const fs::path partial = fs::path(outbox) / ("." + std::to_string(job) + ".partial");
    if (fs::exists(fs::symlink_status(final, ec)))
        return fail(error, final.string() + ": the outbox already holds a job with this number");
    fs::remove_all(partial, ec);
    if (!fs::create_directory(partial, ec))
        return fail(error, partial.string() + ": cannot be created: " + ec.message());

    auto cleanUp = [&](const std::string& message) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        return fail(error, message);
    };

    PMFileResult written = PMPrintSettingsWriteFile(record, (partial / kOutboxRecordFile).string());
    if (!written.ok) return cleanUp(written.message);

    const fs::path documentPath = partial / kOutboxDocumentFile;
    std::ofstream copy(documentPath, std::ios::binary | std::ios::trunc);
    char buffer[1 << 16];
    std::string readError;
    long got = 0;
    while (copy && (got = readDocument(buffer, sizeof buffer, readError)) > 0) copy.write(buffer, got);
    if (got < 0) return cleanUp("the document cannot be read: " + readError);
    copy.close();
    if (!copy) return cleanUp(documentPath.string() + ": cannot be written: " + std::strerror(errno));

    std::string message;
    if (!writeText(partial / kOutboxPlanFile, plan.dump(2) + "\n", &message)) return cleanUp(message);

    fs::rename(partial, final, ec);
    if (ec) return cleanUp(final.string() + ": cannot be made: " + ec.message());
    return true;
}

}  // namespace jobrecord
