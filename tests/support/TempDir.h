// A temporary folder of a test's own, and the special files (FIFO, device node, link) tests make inside it.
#pragma once

#include <string>
#include <vector>

/// A fresh folder under the system's temporary folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The path of `name` inside the folder.
    std::string path(const std::string& name) const;
    /// The folder itself; empty when it could not be made.
    const std::string& root() const { return path_; }
    /// Writes `text` to `name` (making folders on the way).
    void write(const std::string& name, const std::string& text) const;
    /// The names in the folder (not in its subfolders).
    std::vector<std::string> entries() const;

    /// Makes a FIFO `name`; its path, or empty when it cannot be made.
    std::string makeFifo(const std::string& name) const;
    /// Makes a character device node `name` with the numbers of the zero device (endless to read, so a reader that
    /// does not refuse it runs out of memory); its path, or empty when it cannot be made (only root can).
    std::string makeCharDevice(const std::string& name) const;
    /// Makes a symbolic link `name` pointing to `target` (as given, relative or absolute); its path or empty.
    std::string makeLink(const std::string& name, const std::string& target) const;

private:
    std::string path_;
};

/// What kind of file is at `path` without following a link: "file", "folder", "fifo", "char device", "link",
/// "other", or "missing".
std::string fileKind(const std::string& path);
