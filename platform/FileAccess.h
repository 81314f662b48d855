// The platform layer's one way to read and write files: inputs are opened only when they are regular files
// (a FIFO, a device or a folder is refused at once, never waited on or read without end), read whole up to a
// limit for their kind or as a stream, and outputs are replaced atomically.
#pragma once

#include <cstddef>
#include <string>

namespace FileAccess {

/// The system's reason for the error number `code` (errno), in English as every message of ours is, whatever the
/// messages locale: "No such file or directory". An unknown number gives "Unknown error N".
std::string systemReason(int code);

/// The resolver's reason for the getaddrinfo status `code`, in English as systemReason gives its reasons.
std::string resolverReason(int code);

/// The most a print-settings file, an information list or a keyed archive may hold.
inline constexpr std::size_t kSettingsLimit = 64u * 1024u * 1024u;
/// The most an interface resource may hold.
inline constexpr std::size_t kResourceLimit = 64u * 1024u * 1024u;

/// Opens `path` for reading when it is a regular file: opened without waiting (O_NONBLOCK, so a FIFO with no
/// writer does not block), checked with fstat, then set back to blocking reads. Returns the descriptor
/// (close-on-exec, owned by the caller), or -1 with "<path>: <reason>" in `error` for an empty path, a file that
/// cannot be opened, a folder ("Is a directory") or any other kind of file ("not a regular file").
int openRegularFile(const std::string& path, std::string& error);

/// Reads the regular file at `path` whole into `text` (emptied first); false with "<path>: <reason>" in `error`
/// when openRegularFile refuses it, a read fails, or it holds more than `limit` bytes ("the file is too large").
bool readWholeFile(const std::string& path, std::size_t limit, std::string& text, std::string& error);

/// A regular file read front to back in pieces or lines, for inputs that have no fixed size limit.
class InputStream {
public:
    InputStream() = default;
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    /// Opens `path` as openRegularFile does (closing any file open before); false with the message in `error`.
    bool open(const std::string& path, std::string& error);
    /// Reads up to `size` bytes into `buffer`: the count read, 0 at the end of the file (or when none is open),
    /// -1 with "<path>: <reason>" in `error` when the read fails.
    long read(char* buffer, std::size_t size, std::string& error);
    /// Reads the next line into `line` without its "\n" (a last line without one counts too): false at the end of
    /// the file, and false with "<path>: <reason>" in `error` when a read fails or a line is longer than
    /// `maxLength` bytes (`error` stays empty at the end of the file).
    bool readLine(std::string& line, std::size_t maxLength, std::string& error);
    /// The path given to open.
    const std::string& path() const { return path_; }

private:
    /// Refills the buffer; false at the end or on a read error (message in `error`).
    bool fill(std::string& error);
    void close();

    int fd_ = -1;
    std::string path_;
    std::string buffer_;        ///< bytes read from the file and not yet handed out
    std::size_t position_ = 0;  ///< where in buffer_ the next byte to hand out is
};

/// Whether `path` may be written by writeFileAtomically, and where the data would go: the path itself, or for a
/// symbolic link (through any chain of links) the file it points to. False with "<path>: <reason>" in `error`
/// for an empty path, a folder, a FIFO, a device or socket, or a chain of links that does not end.
bool resolveOutput(const std::string& path, std::string& target, std::string& error);

/// Writes `data` to a new temporary file in the folder of the file it replaces, then renames it over that file,
/// so that an earlier file survives unchanged whenever the write fails. A symbolic link is kept: the file it
/// points to is replaced (or created). An existing file's permissions are kept; a new one gets 0666 less the
/// umask. False with "<path>: <reason>" in `error` when resolveOutput refuses `path` or the write fails.
bool writeFileAtomically(const std::string& path, const std::string& data, std::string& error);

/// Flushes standard output (the C++ stream and the C stream beneath it) and tells whether all that was written
/// to it arrived. False with "write error on standard output: <reason>" in `error` when a write failed (a full
/// device, a closed pipe), at the flush or earlier.
bool finishStandardOutput(std::string& error);

}  // namespace FileAccess
