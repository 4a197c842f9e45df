#pragma once
// Pinyin initials of names, for the search boxes: every spelling of a text in the initial
// letters of its characters' readings.
#include <string>
#include <string_view>

namespace qwt::payees {

// Every spelling of Text, comma-delimited: a character below 0x80 stays as it is; any other
// character becomes one of the initials of its readings (lower-case, up to three alternatives,
// "?" for a character without a reading in the table). Spellings are listed in order (the
// first character's alternatives vary slowest); the list stops growing once it holds more than
// 256 spellings. The text is UTF-8; a malformed byte counts as one unknown character.
std::string PinyinInitials(std::string_view text);

// The initials of one code point: up to three letters, empty when the table has none.
std::string_view PinyinOf(char32_t cp);

}  // namespace qwt::payees
