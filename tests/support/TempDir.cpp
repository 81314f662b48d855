// A test's own temporary folder and the special files made in it.
#include "TempDir.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Makes a uniquely named folder for one test, hands out paths in it, creates ordinary or special
// files there and deletes the whole tree on destruction. Everything depends on path_, which stays
// empty when mkdtemp fails; the destructor then removes nothing. The makers report failure as an
// empty string instead of throwing.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "sfio-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so it needs the string's own writable buffer, and
    // path_ takes the changed text.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string TempDir::path(const std::string& name) const { return (fs::path(path_) / name).string(); }

void TempDir::write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << text;
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    return names;
}

std::string TempDir::makeFifo(const std::string& name) const {
    return ::mkfifo(path(name).c_str(), 0600) == 0 ? path(name) : "";
}

std::string TempDir::makeCharDevice(const std::string& name) const {
    return ::mknod(path(name).c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0 ? path(name) : "";
}

std::string TempDir::makeLink(const std::string& name, const std::string& target) const {
    return ::symlink(target.c_str(), path(name).c_str()) == 0 ? path(name) : "";
}

std::string fileKind(const std::string& path) {
    struct stat info {};
    // lstat looks at the link itself, so even a dangling link is a "link" and not "missing".
    if (::lstat(path.c_str(), &info) != 0) return "missing";
    if (S_ISREG(info.st_mode)) return "file";
    if (S_ISDIR(info.st_mode)) return "folder";
    if (S_ISFIFO(info.st_mode)) return "fifo";
    if (S_ISCHR(info.st_mode)) return "char device";
    if (S_ISLNK(info.st_mode)) return "link";
    return "other";
}
