// Reads a whole file for the tests and benchmarks, byte for byte.
#pragma once

#include <optional>
#include <string>

/// The whole content of the regular file at `path` (a link is followed); nothing when no regular file is there or
/// it cannot be read to its end.
std::optional<std::string> readWholeFile(const std::string& path);

/// The whole content of the file at `path` as readWholeFile reads it; "" when it cannot be read.
std::string fileText(const std::string& path);
