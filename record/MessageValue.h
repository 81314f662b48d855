// How a message shows a value it quotes, which may be as long as anything a job or a person gives: a long value by
// its start and its size, so that one line (the job's message the scheduler keeps) stays one a person can read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jobrecord {

/// The most characters of a value a message shows.
inline constexpr std::size_t kMessageValueMaxCharacters = 40;

/// `value` with its controls escaped (NSStringByEscapingControls); one of more than 40 characters is cut after its
/// 40th character (never inside one) and shown with "…" and its size: `ABC…` (10000 bytes). Empty for empty.
std::string messageValue(std::string_view value);

/// messageValue in double quotes, a double quote or backslash of the value escaped with a backslash, the size after
/// the quotes: "ABC…" (10000 bytes). `""` for an empty value.
std::string quotedMessageValue(std::string_view value);

}  // namespace jobrecord
