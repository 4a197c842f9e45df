#pragma once
// Text helpers the whole system shares. Text is UTF-8 std::string in memory; GBK appears only at
// byte boundaries (files, digests, byte lengths), converted here.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qwt {

// GBK <-> UTF-8 through iconv. Characters that GBK cannot hold become '?'; invalid input bytes
// are replaced by U+FFFD when reading.
std::string toGbk(std::string_view utf8);
std::string fromGbk(std::string_view gbk);
// Length in bytes of the text once converted to GBK.
std::size_t gbkLength(std::string_view utf8);

// Whether the text is well-formed UTF-8 (no stray, overlong, surrogate or truncated sequences).
bool isValidUtf8(std::string_view s);
// Whether the text may stand in an XML 1.0 document as it is: well-formed UTF-8 holding only
// characters XML allows, so no NUL, no C0 control but tab, line feed and carriage return, no
// U+FFFE or U+FFFF (surrogates are no well-formed UTF-8). The one rule of what text is valid: a
// record's save and a workbook's import refuse other text, and every document writer checks it
// again rather than write a document no parser reads.
bool isXmlText(std::string_view s);
// What a document writer raises on a text isXmlText refuses: it stops rather than write a
// document no parser reads.
class UnwritableText : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
// The refusal of such a text where a record is saved, "%s" filled with the field's caption.
inline constexpr const char* kNotXmlTextMsg = "[%s]含有控制字符或无效编码的文字，请修改后再保存。";

// Code-point length and substring (positions and counts in code points, 0-based).
std::size_t u8Length(std::string_view s);
std::string u8Substr(std::string_view s, std::size_t pos, std::size_t count = std::string::npos);
// Position in code points of the first occurrence of needle at or after `from`, or npos.
std::size_t u8Find(std::string_view s, std::string_view needle, std::size_t from = 0);
std::u32string toU32(std::string_view s);
std::string fromU32(std::u32string_view s);

// Case-insensitive for ASCII letters only, as the platform compares codes and names.
std::string upperCase(std::string_view s);
std::string lowerCase(std::string_view s);
bool sameText(std::string_view a, std::string_view b);
int compareText(std::string_view a, std::string_view b);  // <0, 0, >0
// Byte position of needle in s ignoring case, or npos.
std::size_t findText(std::string_view s, std::string_view needle, std::size_t from = 0);
bool startsText(std::string_view s, std::string_view prefix);
bool endsText(std::string_view s, std::string_view suffix);

// Removes characters <= ' ' at either end, as the platform's Trim does.
std::string trim(std::string_view s);
// The part of s that trim keeps, without a copy.
std::string_view trimmedView(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

// Splits at every occurrence of sep; an empty text gives one empty piece unless skipEmpty.
std::vector<std::string> split(std::string_view s, std::string_view sep, bool skipEmpty = false);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// The lines of a text as a string list reads them: CR LF, LF or CR ends a line, and a final
// line break makes no empty last line.
std::vector<std::string> splitLines(std::string_view text);

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string replaceAllText(std::string_view s, std::string_view from, std::string_view to);  // case ignored

// Strict decimal parsing of the whole (trimmed) text; false on anything else.
bool tryParseInt(std::string_view s, long long& out);
bool tryParseFloat(std::string_view s, double& out);
std::string intToStr(long long v);

// Bytes as hexadecimal text, two upper-case digits each, and the way back (either case; false on
// an odd length or a character that is no digit).
std::string HexUpper(std::string_view bytes);
bool HexDecode(std::string_view hex, std::string& bytes);

// The text as XML character data or an attribute value in either quotes (& < > " ' escaped, a CR
// as "&#13;" so that a parser reads a CR LF back whole).
std::string XmlEscape(std::string_view s);
// A double-quoted item of a delimited text starting at text[p] == '"': its content with doubled
// quotes made single; p moves past the closing quote (or to the end when there is none).
std::string ReadQuotedItem(std::string_view text, std::size_t& p);
// The platform's delimited-text convention: items separated by Delimiter, where blanks and control
// characters outside double quotes separate too and a quoted item may hold anything (inner quotes
// doubled); a delimiter that ends the text adds an empty item.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter);
// The way back: an item holding a blank, a control character, a double quote or the delimiter is
// written quoted.
std::string JoinDelimitedText(const std::vector<std::string>& items, char delimiter);

}  // namespace qwt
