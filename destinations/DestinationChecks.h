// The rules a fax number and a new destination are checked by: the characters a number may hold, the
// 20-character length rule and the duplicate test against the destination list.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/NSArrayController.h"
#include "record/RecordKeys.h"

/// The most characters (UTF-16 code units) a fax number may hold: the record's limit.
constexpr std::size_t kMaximumNumberLength = kFaxMaxNumberLength;

/// True for the ten digits "0" to "9".
constexpr bool isDialDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

/// True for the six dial symbols "#", "(", ")", "*", "," and "-"; "+" and U+0024 to U+0027 are not among them.
constexpr bool isDialSymbol(char16_t c) {
    return c == u'#' || c == u'(' || c == u')' || c == u'*' || c == u',' || c == u'-';
}

/// The 20-character rule: true for an absent number or one of at most 20 UTF-16 code units.
bool maximumLenCheck(const std::optional<std::string>& number);

/// The typing filter's rule, also applied to what restore put in a field: `text` is empty, or at most 20 UTF-16
/// code units, each a digit or a dial symbol.
bool isTypedNumberText(const std::string& text);

/// Whether a stored number can be dialled: with its blanks removed it is not empty, holds only digits and dial
/// symbols, at least one digit, and passes the 20-character rule.
bool isDialableNumber(const std::string& number);

/// True when no record of `list` has the fax number `number` (compared as text); an absent or empty list, or
/// an absent number, is true.
bool sameNumberCheck(const std::shared_ptr<NSMutableArray>& list, const std::optional<std::string>& number);
