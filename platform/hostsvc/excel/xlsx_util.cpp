/*
 * Converts between the text forms found in spreadsheet files and plain values: cell references,
 * numbers, escaped XML text, number-format codes and formulas. The functions share no state;
 * results come back as return values or through reference arguments that count only when the
 * function returns true. Rows and columns are 0-based in the arguments and 1-based or lettered in
 * the text, so the reference functions shift by one at that border. Text escaped for element
 * content by the writer here is restored by the decoder, and the formula shifter finds its cell
 * tokens with the same reference parser that other callers use.
 */
#include "platform/hostsvc/excel/xlsx_util.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "kernel/rtl/text.h"

namespace qwt::excel {

// Works in base 26 without a zero digit, which is why 1 is taken off before both the remainder and
// the division. Column 27 starts as c = 28: the remainder 1 gives B, c becomes 1, which puts A in
// front, so the result is "AB". A col of -1 gives an empty string.
std::string columnName(int col) {
    std::string s;
    int c = col + 1;
    while (c > 0) {
        int m = (c - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + m));
        c = (c - 1) / 26;
    }
    return s;
}

std::string cellRef(int col, int row) { return columnName(col) + std::to_string(row + 1); }

// Accepts upper or lower case letters with an optional $ before the column and before the row, and
// nothing before or after. "$b$12" gives col 1 and row 11. Both outputs are written only after the
// last check, so a failed call leaves them untouched.
bool parseCellRef(std::string_view ref, int& col, int& row) {
    size_t i = 0;
    if (i < ref.size() && ref[i] == '$') ++i;
    int c = 0, letters = 0;
    while (i < ref.size()) {
        char ch = ref[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (ch < 'A' || ch > 'Z') break;
        c = c * 26 + (ch - 'A' + 1);
        // The letter and digit limits stop the loops before c or r can overflow on long input; the
        // real sheet bounds are tested after each loop.
        if (++letters > 3) return false;
        ++i;
    }
    if (letters == 0 || c > kMaxCols) return false;
    if (i < ref.size() && ref[i] == '$') ++i;
    long r = 0;
    int digits = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + (ref[i] - '0');
        if (++digits > 8) return false;
        ++i;
    }
    if (i != ref.size() || digits == 0 || r < 1 || r > kMaxRows) return false;
    col = c - 1;
    row = static_cast<int>(r - 1);
    return true;
}

// Tries three ways in order of cost: a scaled integer, the shortest fixed form, then rounding to
// fifteen significant digits. The result has no exponent. 0.1 + 0.2 fails the first two, since it
// needs 17 digits to be exact, and comes out of the third as "0.3".
std::string plainNumberText(double v) {
    if (!std::isfinite(v)) return "#NUM!";
    // Negative zero also compares equal to 0, so it loses its sign here.
    if (v == 0) return "0";
    char buf[64];
    // Fastest path, for the common cell: the fewest decimals k whose integer m = v * 10^k comes
    // back as v when divided by 10^k (the division is rounded as a parser rounds the text m/10^k).
    // Below 10^15 only one such m fits v's rounding interval, so this is the shortest form too.
    {
        double p = 1;
        for (int k = 0; k <= 15; ++k, p *= 10) {
            double scaled = v * p;
            // Once the scaled value reaches 10^15, more decimals only make it larger, so the
            // search ends and the slower paths take over.
            if (!(std::fabs(scaled) < 1e15)) break;
            double m = std::nearbyint(scaled);
            if (m / p != v) continue;
            char* end = buf + sizeof buf;
            char* at = end;
            auto digits = static_cast<std::uint64_t>(std::fabs(m));
            // Fills the buffer from its end, lowest digit first, and goes on until one digit
            // stands before the point. For 0.25, k is 2 and m is 25: it writes 5, then 2, then the
            // point and a 0, giving "0.25". With k = 0 no point is written.
            for (int d = 0; d < k || digits || d == k; ++d) {
                if (d == k && k > 0) *--at = '.';
                *--at = static_cast<char>('0' + digits % 10);
                digits /= 10;
                if (d >= k && !digits) break;
            }
            if (v < 0) *--at = '-';
            return std::string(at, end);
        }
    }
    // The shortest exact form when it is already plain and within 15 digits.
    {
        // Very large values can overflow the buffer; to_chars then reports an error and the value
        // falls through to the fifteen-digit path.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        if (r.ec == std::errc()) {
            std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
            size_t sig = 0;
            bool leading = true;
            for (char ch : t) {
                if (ch < '0' || ch > '9') continue;
                if (leading && ch == '0') continue;
                leading = false;
                ++sig;
            }
            // Zeros after the first nonzero digit count as significant, so 1e20 has 21 digits here
            // and is left to the last path, which writes the same plain digits.
            if (sig <= 15 && t.size() < 40) return std::string(t);
        }
    }
    // Fifteen significant digits: the digits of "%.14e", from the standard library's conversion
    // without printf's locale and formatting work (a cell's text is asked for cell after cell).
    char sci[32];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14);
    std::string_view s(sci, static_cast<size_t>(r.ptr - sci));  // [-]d.dddddddddddddde[+-]XX
    const bool neg = s[0] == '-';
    if (neg) s.remove_prefix(1);
    const size_t ePos = s.find('e');
    char digits[16];
    size_t nd = 0;
    for (size_t i = 0; i < ePos && nd < sizeof digits; ++i)
        if (s[i] != '.') digits[nd++] = s[i];
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    int exp = 0;
    // Starts two past the 'e' because from_chars does not accept a plus sign; the sign is applied
    // on the next line.
    std::from_chars(s.data() + ePos + 2, s.data() + s.size(), exp);
    if (s[ePos + 1] == '-') exp = -exp;
    std::string out = neg ? "-" : "";
    if (exp >= 0) {
        // The exponent tells how many digits stand before the point. Digits 12345 with exp 2 have
        // intLen 3 and give 123.45; the single digit 1 with exp 20 is padded to a 1 and twenty
        // zeros.
        const size_t intLen = static_cast<size_t>(exp) + 1;
        if (nd <= intLen) {
            out.append(digits, nd);
            out.append(intLen - nd, '0');
        } else {
            out.append(digits, intLen);
            out += '.';
            out.append(digits + intLen, nd - intLen);
        }
    } else {
        out += "0.";
        // The first digit sits at decimal place -exp, so one zero fewer goes before it: digit 1
        // with exp -3 gives "0.001".
        out.append(static_cast<size_t>(-exp - 1), '0');
        out.append(digits, nd);
    }
    return out;
}

// Reads a number only if it takes up the whole text. Exponents and other less common forms go to
// from_chars, which ignores the locale and refuses leading spaces and a plus sign. Use out only
// when the result is true: text with a valid start and trailing characters may already have
// changed it.
bool readNumber(std::string_view text, double& out) {
    // A decimal whose digits make an integer below 2^53, over a power of ten up to 10^22: both
    // are exact doubles, so their quotient, rounded once, is the correctly rounded value the
    // general conversion gives too.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool neg = p < end && *p == '-';
    if (neg) ++p;
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false, plain = p < end;
    for (const char* q = p; q < end && plain; ++q) {
        if (*q >= '0' && *q <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
            decimals += point;
            // Eighteen digits fit in 64 bits, and so does the nineteenth that ends the loop, so
            // the mantissa cannot wrap before the fast path is given up.
            plain = ++digits <= 18;
        } else {
            // One point is allowed, with something on both sides of it; ".5" and "5." leave the
            // fast path and are settled by from_chars.
            plain = *q == '.' && !point && q > p && q + 1 < end;
            point = true;
        }
    }
    if (plain && mantissa < (std::uint64_t{1} << 53) && decimals <= 22) {
        // For "12.5" the mantissa is 125 with one decimal, so this computes 125 / 10.
        const double v = static_cast<double>(mantissa) / kPow10[decimals];
        out = neg ? -v : v;
        return true;
    }
    const auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Stricter than readNumber: it takes only an optional minus, an integer part without extra leading
// zeros and an optional fraction with at least one digit. "007", "1e5", "+1" and "5." are refused,
// as is anything over 15 significant digits, which a double cannot be counted on to keep. Thus a
// 16-digit card-like number returns false instead of being rounded.
bool parsePlainNumber(std::string_view t, double& out) {
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    size_t intStart = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    size_t intLen = i - intStart;
    if (intLen == 0 || (intLen > 1 && t[intStart] == '0')) return false;
    // A lone 0 before the point is not significant, and neither are the zeros straight after the
    // point: "0.00123" counts 3. Trailing zeros do count, so "0.50" counts 2.
    size_t sig = (intLen == 1 && t[intStart] == '0') ? 0 : intLen;
    if (i < t.size() && t[i] == '.') {
        ++i;
        size_t fracStart = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == fracStart) return false;
        if (sig == 0) {
            size_t k = fracStart;
            while (k < i && t[k] == '0') ++k;
            sig = i - k;
        } else {
            sig += i - fracStart;
        }
    }
    if (i != t.size() || sig > 15) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Appends UTF-8 text to out, escaped for an attribute value or for element content. The modes
// differ because an XML parser turns raw line breaks and tabs in attributes into spaces, so those
// need character references there, while content can hold tabs and newlines as they are.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    static const char* hex = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute) out += "&quot;";
            else out += '"';
            break;
        case '\n':
            if (attribute) out += "&#10;";
            else out += '\n';
            break;
        case '\r':
            // A parser turns a raw carriage return in content into a newline, so it is written in
            // the _xHHHH_ form that decodeOoxmlEscapes reads back.
            if (attribute) out += "&#13;";
            else out += "_x000D_";
            break;
        case '\t':
            if (attribute) out += "&#9;";
            else out += '\t';
            break;
        case '_':
            // A literal "_xHHHH_" must not read back as an escape.
            if (!attribute && text.size() - i >= 7 && text[i + 1] == 'x' &&
                text[i + 6] == '_' && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 3])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 4])) &&
                std::isxdigit(static_cast<unsigned char>(text[i + 5])))
                out += "_x005F_";
            else
                out += '_';
            break;
        default:
            // Tab, newline and carriage return have their own cases above; the other control bytes
            // cannot appear in XML 1.0 even as character references. Byte 0x1F becomes "_x001F_".
            if (ch < 0x20) {
                out += "_x00";
                out += hex[ch >> 4];
                out += hex[ch & 15];
                out += '_';
            } else if (ch == 0xEF && text.size() - i >= 3 && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                       (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
                        static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
                // U+FFFE and U+FFFF are valid UTF-8 but no XML character: written raw they make
                // the whole part unreadable, so they go as escapes like the controls.
                out += static_cast<unsigned char>(text[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
                // Skips the two remaining bytes of the three-byte sequence; the loop's own step
                // moves past the first.
                i += 2;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
}

// Undoes the _xHHHH_ escapes in one pass, without scanning its own output again. That is what lets
// an escaped underscore work: "_x005F_x0041_" yields "_" from the first seven characters and then
// copies the rest, giving the literal "_x0041_".
std::string decodeOoxmlEscapes(std::string_view t) {
    if (t.find("_x") == std::string_view::npos) return std::string(t);
    auto escapeAt = [&](size_t i, unsigned& v) {
        // The subtraction cannot wrap: i is inside the text, or is i + 7 after a first escape that
        // already proved seven characters were there.
        if (t.size() - i < 7 || t[i] != '_' || t[i + 1] != 'x' || t[i + 6] != '_') return false;
        auto r = std::from_chars(t.data() + i + 2, t.data() + i + 6, v, 16);
        // Requires all four characters to be hex digits; from_chars stops early at anything else.
        return r.ec == std::errc() && r.ptr == t.data() + i + 6;
    };
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        unsigned v = 0;
        if (escapeAt(i, v)) {
            char32_t cp = v;
            unsigned low = 0;
            // Characters past U+FFFF are escaped as a pair of surrogates; a lone half is no
            // character and reads as U+FFFD.
            if (v >= 0xD800 && v <= 0xDBFF && escapeAt(i + 7, low) && low >= 0xDC00 && low <= 0xDFFF) {
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra 7
                // added to i skips the second escape, and the common step below skips the first.
                cp = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                i += 7;
            }
            out += fromU32(std::u32string(1, cp));
            i += 6;
            continue;
        }
        out += t[i];
    }
    return out;
}

// Uses the same result codes as dateKindOfFormat: 0 for neither, 1 for a date, 2 for date and
// time, 3 for time only. The two must stay in step.
int dateKindOfBuiltin(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return 1;
    if (id == 22) return 2;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56) return 3;
    return 0;
}

// Looks for date and time letters in a format code while skipping quoted text, escaped or padding
// characters and bracketed parts. "yyyy-mm-dd hh:mm" gives 2: the first mm follows y and means
// months, the second follows h and means minutes. "mm:ss" gives 3 because an s comes next. An
// unclosed quote or bracket ends the scan, and what was seen before it decides.
int dateKindOfFormat(std::string_view code) {
    bool date = false, time = false;
    char last = 0;  // the last of y, m, d, h, s seen: "m" after "h" or before "s" means minutes
    for (size_t i = 0; i < code.size(); ++i) {
        char ch = code[i];
        if (ch == '"') {
            size_t j = code.find('"', i + 1);
            if (j == std::string_view::npos) break;
            i = j;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            // These three characters each take the next one as a literal or as padding, so a
            // letter there must not count as a date part.
            ++i;
        } else if (ch == '[') {
            size_t j = code.find(']', i + 1);
            if (j == std::string_view::npos) break;
            std::string_view inner = code.substr(i + 1, j - i - 1);
            // Elapsed-time brackets ([h], [mm], [ss]) are time; colours and conditions are not.
            if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' || inner[0] == 'M' ||
                                   inner[0] == 's' || inner[0] == 'S') &&
                inner.find_first_not_of("hHmMsS") == std::string_view::npos) {
                time = true;
                // Remembering the bracketed letter makes the mm in "[h]:mm" read as minutes.
                last = static_cast<char>(inner[0] | 0x20);
            }
            i = j;
        } else if ((ch == 'A' || ch == 'a') && (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm")) {
            // Steps over the whole marker so that its M is not taken for a month.
            i += 4;
        } else {
            char l = static_cast<char>(ch | 0x20);
            if (l == 'm') {
                // Handles a run of m as one unit, then looks past colons and spaces for an s.
                // Taken letter by letter, the second m of "h:mm" would follow an m instead of the
                // h and count as a month.
                size_t j = i;
                while (j < code.size() && (code[j] | 0x20) == 'm') ++j;
                size_t k = j;
                while (k < code.size() && (code[k] == ':' || code[k] == ' ')) ++k;
                bool minutes = last == 'h' || (k < code.size() && (code[k] | 0x20) == 's');
                (minutes ? time : date) = true;
                last = 'm';
                i = j - 1;
                continue;
            }
            if (l == 'y' || l == 'd') date = true;
            if (l == 'h' || l == 's') time = true;
            if (l == 'y' || l == 'd' || l == 'h' || l == 's') last = l;
        }
    }
    if (date && time) return 2;
    if (date) return 1;
    if (time) return 3;
    return 0;
}

// Only a percent sign that acts on the number counts: "0.00%" is true, while a quoted or
// backslashed one is literal text and gives false.
bool isPercentFormat(std::string_view code) {
    for (size_t i = 0; i < code.size(); ++i) {
        char ch = code[i];
        if (ch == '"') {
            size_t j = code.find('"', i + 1);
            if (j == std::string_view::npos) return false;
            i = j;
        } else if (ch == '[') {
            size_t j = code.find(']', i + 1);
            if (j == std::string_view::npos) return false;
            i = j;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == '%') {
            return true;
        }
    }
    return false;
}

bool isPercentBuiltin(int id) { return id == 9 || id == 10; }

namespace {

// Includes $ so that "$A$12" stays one token, and the bytes from 0x80 up so that UTF-8 sheet names
// are not split. Dots and underscores keep a cell-like ending of a longer name from being shifted
// by itself.
bool isTokenChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '.' || c == '\\' || c >= 0x80;
}

// Matches a row number with an optional $ in front; a lone $ fails. The bounds of the sheet are
// not checked here.
bool isDigits(std::string_view s) {
    if (!s.empty() && s[0] == '$') s.remove_prefix(1);
    if (s.empty() || s.size() > 7) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Shifts one "$A$12"-like reference or "$12" row number; the text is kept as written otherwise.
std::string shiftOne(std::string_view tok, int at, int count) {
    size_t digitsAt = tok.size();
    while (digitsAt > 0 && tok[digitsAt - 1] >= '0' && tok[digitsAt - 1] <= '9') --digitsAt;
    long row = std::atol(std::string(tok.substr(digitsAt)).c_str());  // 1-based
    // Here at is 0-based and row is 1-based. With at = 4 and count = 2, "$B$5" becomes "$B$7" and
    // "$B$4" stays.
    if (row - 1 >= at) {
        long moved = row + count;
        // A reference pushed past the last row is held at that row, so it still parses as a
        // reference.
        if (moved > kMaxRows) moved = kMaxRows;
        return std::string(tok.substr(0, digitsAt)) + std::to_string(moved);
    }
    return std::string(tok);
}

}  // namespace

// Rewrites a formula in one pass, moving the rows of references that belong to sheetName and
// copying everything else as written. With at = 4, count = 1 and unqualified references on this
// sheet, "SUM(A5:B9)+Other!A5" becomes "SUM(A6:B10)+Other!A5". A reference without a sheet name is
// moved only if unqualifiedIsSheet is set. Sheet names are compared byte by byte, so case matters.
std::string shiftRowRefs(std::string_view f, int at, int count, std::string_view sheetName, bool unqualifiedIsSheet) {
    std::string out;
    out.reserve(f.size() + 8);
    size_t i = 0, n = f.size();
    // The qualifier that applies to the token being read: 0 none, 1 this sheet, 2 another.
    int qual = 0;
    int rangeQual = -1;  // qualifier carried over ':' to the second half of a range
    auto applies = [&](int q) { return q == 1 || (q == 0 && unqualifiedIsSheet); };
    while (i < n) {
        unsigned char ch = static_cast<unsigned char>(f[i]);
        // A string literal is copied whole, since text such as "A5" inside it is no reference. A
        // doubled quote stands for one quote and does not end it.
        if (ch == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (f[j] == '"') {
                    if (j + 1 < n && f[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.append(f.substr(i, j + 1 - i));
            i = j + 1;
            qual = 0;
            rangeQual = -1;
            continue;
        }
        if (ch == '\'') {
            // Collects the name with doubled apostrophes reduced to one, for the comparison with
            // sheetName; the output gets the original spelling. 'It''s' is compared as It's.
            std::string name;
            size_t j = i + 1;
            while (j < n) {
                if (f[j] == '\'') {
                    if (j + 1 < n && f[j + 1] == '\'') {
                        name += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += f[j++];
            }
            out.append(f.substr(i, std::min(n, j + 1) - i));
            i = j + 1;
            if (i < n && f[i] == '!') {
                out += '!';
                ++i;
                qual = (name == sheetName) ? 1 : 2;
            }
            continue;
        }
        if (isTokenChar(ch)) {
            size_t j = i;
            while (j < n && isTokenChar(static_cast<unsigned char>(f[j]))) ++j;
            std::string_view tok = f.substr(i, j - i);
            i = j;
            if (i < n && f[i] == '!') {
                out.append(tok);
                out += '!';
                ++i;
                qual = (tok == sheetName) ? 1 : 2;
                continue;
            }
            // Must come before the reference test: a function name such as LOG10 has the shape of
            // a cell reference and would have its digits shifted.
            if (i < n && f[i] == '(') {
                out.append(tok);
                qual = 0;
                rangeQual = -1;
                continue;
            }
            // In "Other!A1:B5" the sheet name also governs B5, so the second half of a range uses
            // the qualifier kept from the first.
            int q = rangeQual >= 0 ? rangeQual : qual;
            int c = 0, r = 0;
            bool isRef = parseCellRef(tok, c, r);
            bool isRowRef = false;
            if (!isRef && isDigits(tok)) {
                // "3:5" / "$3:$5" whole-row ranges: a row number next to ':' and another row number.
                bool before = rangeQual >= 0;
                bool after = false;
                if (i < n && f[i] == ':') {
                    size_t k = i + 1;
                    while (k < n && isTokenChar(static_cast<unsigned char>(f[k]))) ++k;
                    after = isDigits(f.substr(i + 1, k - i - 1));
                }
                // The first number of "3:5" is recognised by what follows the colon and the second
                // by the range already open. A number standing alone, as in "A1+5", stays a
                // constant.
                isRowRef = before || after;
            }
            if ((isRef || isRowRef) && applies(q))
                out += shiftOne(tok, at, count);
            else
                out.append(tok);
            if ((isRef || isRowRef) && i < n && f[i] == ':') {
                // Keeps the qualifier across the colon and skips the resets below, which would
                // otherwise end the range before its second half is read.
                rangeQual = q;
                out += ':';
                ++i;
                continue;
            }
            qual = 0;
            rangeQual = -1;
            continue;
        }
        out += static_cast<char>(ch);
        ++i;
        // An operator, bracket, comma or space ends the reach of a sheet name, so in "Other!A1+A5"
        // the A5 counts as unqualified again.
        qual = 0;
        rangeQual = -1;
    }
    return out;
}

// Estimates width in columns: one for an ASCII byte, two for any longer UTF-8 sequence, so
// accented letters count as wide as CJK ones. An A followed by a three-byte character gives 3.
int displayWidth(std::string_view s) {
    int w = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++w;
            ++i;
        } else {
            w += 2;
            // The lead byte alone gives the length of the sequence. A sequence cut off at the end
            // can carry i past the size, which the loop test still handles.
            i += (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : 2;
        }
    }
    return w;
}

}  // namespace qwt::excel
