/*
 * Converts, measures, searches, parses and escapes text held as UTF-8 bytes. The code-point
 * functions step through the text by the length decodeAt reports, so they agree on where a
 * character starts and count a malformed byte as one position. GBK conversion runs through a
 * per-thread iconv descriptor for each direction, and pure ASCII text bypasses both. The functions
 * that ignore case fold single ASCII bytes and leave bytes from 0x80 alone, which keeps multi-byte
 * characters whole. Apart from the descriptors, nothing is kept between calls.
 */
#include "kernel/rtl/text.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qwt {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; a malformed, overlong, surrogate or truncated sequence yields
// U+FFFD and consumes one byte, so every byte of the input is covered exactly once.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Set before the checks so that each early return reports one byte; the full length is stored
    // only once the sequence has passed them.
    len = 1;
    if (b0 < 0x80) return b0;
    int need;
    char32_t cp;
    char32_t minCp;
    // need counts the continuation bytes and minCp is the smallest code point that really takes
    // that length. Leads C0 and C1 could only start overlong ASCII and F5 upwards would exceed
    // U+10FFFF, so they end in the last branch together with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; minCp = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { need = 2; cp = b0 & 0x0F; minCp = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { need = 3; cp = b0 & 0x07; minCp = 0x10000; }
    else return kReplacement;
    // The lead and its continuation bytes must all lie in the view. A three-byte lead with two
    // bytes left stops here (2 <= 2), before the loop could read past the end.
    if (s.size() - i <= static_cast<std::size_t>(need)) return kReplacement;
    for (int k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return kReplacement;
        // Each continuation byte adds six bits: E4 B8 AD starts with 4, becomes 0x138 and then
        // 0x4E2D.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The right byte pattern is not enough: E0 80 80 decodes to 0, below 0x800; ED A0 80 gives the
    // surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    len = static_cast<std::size_t>(need) + 1;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced first and the
    // output stays well-formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Byte offset of code point `index`, or s.size() when the text is shorter.
std::size_t byteOffsetOf(std::string_view s, std::size_t index) {
    std::size_t i = 0;
    while (index > 0 && i < s.size()) {
        std::size_t len;
        decodeAt(s, i, len);
        i += len;
        --index;
    }
    return i;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Precondition: pos + needle.size() must not exceed s.size(), because the loop does no bounds
// check. The callers compare the sizes first.
bool equalsTextAt(std::string_view s, std::size_t pos, std::string_view needle) {
    for (std::size_t k = 0; k < needle.size(); ++k)
        if (upperAscii(s[pos + k]) != upperAscii(needle[k])) return false;
    return true;
}

// One conversion descriptor per thread and direction: iconv_t keeps state and is not shareable.
class Converter {
public:
    // When the open fails the constructor throws, so the destructor does not run and iconv_close
    // never sees the invalid descriptor.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on a byte sequence that cannot be converted, calls onBad(remaining input,
    // output) which appends a substitute and returns how many input bytes to skip.
    template <class OnBad>
    std::string run(std::string_view in, OnBad onBad) {
        // The descriptor outlives a call, so each run starts by returning it to its initial state;
        // otherwise an earlier run could affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        // Two GBK bytes commonly become three UTF-8 bytes, hence 3/2. It is only a size hint, and
        // append still grows the string when needed.
        out.reserve(in.size() * 3 / 2 + 16);
        char buf[4096];
        // iconv takes a non-const pointer to advance it; the input bytes themselves are not
        // written.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // errno is saved at once because the append below may allocate and change it.
            const int err = errno;
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (rc != static_cast<std::size_t>(-1)) continue;
            // The buffer is full, not the input bad: its content is already appended, and the next
            // round resumes at src with an empty buffer.
            if (err == E2BIG) continue;
            // EILSEQ or EINVAL (truncated at the end): substitute and go on after the bad bytes.
            std::size_t skip = onBad(std::string_view(src, srcLeft), out);
            // The skip is forced into the range of the remaining input. A skip of 0 would loop
            // forever on the same byte, and one too large would make srcLeft wrap around.
            if (skip == 0 || skip > srcLeft) skip = srcLeft < 1 ? srcLeft : 1;
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        // A null input asks iconv for any closing sequence the target encoding needs, which must
        // follow the last converted byte.
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        return out;
    }

private:
    iconv_t cd_;
};

Converter& toGbkConverter() {
    // Built on a thread's first call and reused until the thread ends. If the constructor throws,
    // the next call on that thread tries again.
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

Converter& fromGbkConverter() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

}  // namespace

std::string toGbk(std::string_view utf8) {
    // ASCII bytes are the same in GBK and UTF-8, so such text is copied without touching the
    // descriptor.
    if (isAscii(utf8)) return std::string(utf8);
    return toGbkConverter().run(utf8, [](std::string_view rest, std::string& out) {
        // Either a character GBK lacks or malformed UTF-8: one '?' per decoded unit.
        std::size_t len;
        // Skipping the whole decoded unit gives a four-byte emoji one '?' instead of four, and
        // leaves the input at the next character.
        decodeAt(rest, 0, len);
        out += '?';
        return len;
    });
}

std::string fromGbk(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    return fromGbkConverter().run(gbk, [](std::string_view rest, std::string& out) {
        appendUtf8(out, kReplacement);
        // A well-formed lead/trail pair that maps to nothing counts as one character.
        const auto lead = static_cast<unsigned char>(rest[0]);
        // With an invalid trail only the lead is dropped: in 81 20 the space is still converted,
        // so a broken character does not swallow the ASCII after it.
        if (lead >= 0x81 && lead <= 0xFE && rest.size() >= 2) {
            const auto trail = static_cast<unsigned char>(rest[1]);
            if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) return std::size_t{2};
        }
        return std::size_t{1};
    });
}

std::size_t gbkLength(std::string_view utf8) {
    if (isAscii(utf8)) return utf8.size();
    // Converting for real makes the length match what toGbk writes, substitutes included. Two
    // Chinese characters that GBK holds, six bytes here, count as 4.
    return toGbk(utf8).size();
}

namespace {

// One walk over the text for both rules: well-formed UTF-8, and with `xml` also only what XML 1.0
// allows. Runs of eight bytes that need no look (ASCII, and with `xml` none below 0x20) are
// skipped a word at a time: large texts (whole workbook parts, pages of a return) are mostly
// ASCII. A byte below the bound borrows into its high bit; a byte from 0x80 has it set.
bool wellFormedText(std::string_view s, bool xml) {
    // With a bound of 0 the subtraction below changes nothing, and the test only looks for bytes
    // from 0x80.
    const std::uint64_t bound = xml ? 0x2020202020202020ull : 0;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i + 8 <= s.size()) {
            std::uint64_t w;
            // memcpy reads the word from any alignment. Byte order is irrelevant because the same
            // test applies to all eight bytes.
            std::memcpy(&w, s.data() + i, 8);
            // A hit only ends the fast run; it does not reject the text. A tab gives 0x09 - 0x20 =
            // 0xE9, whose high bit is set, and the byte check below then accepts it. A borrow can
            // spread to the next byte only from a byte that has already raised the flag.
            if (((w - bound) | w) & 0x8080808080808080ull) break;
            i += 8;
        }
        // The word loop may stop exactly at the end, as with a text of eight letters, and s[i]
        // would then be out of range.
        if (i >= s.size()) break;
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (xml && b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
            ++i;
            continue;
        }
        std::size_t len;
        const char32_t cp = decodeAt(s, i, len);
        // The byte is at least 0x80 here, so a length of 1 can only mean a malformed sequence.
        // Testing cp instead would wrongly refuse a genuine U+FFFD, which decodes with length 3.
        if (len == 1 || (xml && (cp == 0xFFFE || cp == 0xFFFF))) return false;
        i += len;
    }
    return true;
}

}  // namespace

bool isValidUtf8(std::string_view s) { return wellFormedText(s, false); }

bool isXmlText(std::string_view s) { return wellFormedText(s, true); }

std::size_t u8Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        decodeAt(s, i, len);
        i += len;
    }
    return n;
}

std::string u8Substr(std::string_view s, std::size_t pos, std::size_t count) {
    // A pos past the end yields s.size(), for which substr gives an empty view instead of
    // throwing.
    const std::size_t b = byteOffsetOf(s, pos);
    std::string_view rest = s.substr(b);
    // count is measured from the start of rest, so the second walk does not repeat the first. npos
    // is handled apart to avoid walking to the end for nothing.
    const std::size_t e = count == std::string::npos ? rest.size() : byteOffsetOf(rest, count);
    return std::string(rest.substr(0, e));
}

std::size_t u8Find(std::string_view s, std::string_view needle, std::size_t from) {
    std::size_t index = from;
    std::size_t i = byteOffsetOf(s, from);
    // An empty needle matches at from itself, up to and including the end of the text; beyond that
    // there is no match.
    if (needle.empty()) return from <= u8Length(s) ? from : std::string::npos;
    while (i < s.size()) {
        // The search works on bytes, while index follows i in code points. For a three-byte
        // character followed by "a", the "a" is found at byte 3 and the walk returns index 1.
        const std::size_t p = s.find(needle, i);
        if (p == std::string_view::npos) return std::string::npos;
        // Walk code-point boundaries up to p; a match inside a sequence does not count.
        while (i < p) {
            std::size_t len;
            decodeAt(s, i, len);
            i += len;
            ++index;
        }
        // If the walk stepped past p, the match began inside a character, and the search resumes
        // from the boundary now in i.
        if (i == p) return index;
    }
    return std::string::npos;
}

std::u32string toU32(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room. Malformed bytes
    // arrive as U+FFFD, which means fromU32 does not restore them.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len;
        out += decodeAt(s, i, len);
        i += len;
    }
    return out;
}

std::string fromU32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

std::string upperCase(std::string_view s) {
    std::string out(s);
    // Only ASCII letters change and each stays one byte, so length and byte positions are the same
    // as in s.
    for (char& c : out) c = upperAscii(c);
    return out;
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && equalsTextAt(a, 0, b);
}

int compareText(std::string_view a, std::string_view b) {
    // Lower-case letters fold to upper case before comparing, as the platform does.
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The unsigned cast sorts bytes from 0x80 after ASCII. Folding upwards matters for
        // characters between the two cases: 'a' compares as 0x41 and so comes before '_' (0x5F).
        const int ca = static_cast<unsigned char>(upperAscii(a[i]));
        const int cb = static_cast<unsigned char>(upperAscii(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::size_t findText(std::string_view s, std::string_view needle, std::size_t from) {
    // from may equal s.size(); an empty needle then matches there, and any other finds nothing.
    if (from > s.size()) return std::string::npos;
    if (needle.size() > s.size()) return std::string::npos;
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
        if (equalsTextAt(s, i, needle)) return i;
    return std::string::npos;
}

bool startsText(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsTextAt(s, 0, prefix);
}

bool endsText(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && equalsTextAt(s, s.size() - suffix.size(), suffix);
}

// The unsigned cast matters here and in the other trims: as a signed char, a UTF-8 byte such as
// 0xE4 is negative and would be cut off as a blank.
std::string trimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    return std::string(s.substr(b));
}

std::string trimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(0, e));
}

// The result points into the caller's text and must not outlive it. The second loop stops at b, so
// a text of blanks gives an empty view.
std::string_view trimmedView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    const std::size_t n = text.size();
    std::size_t start = 0;
    while (start < n) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = n;
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is passed as one break, so "a\r\n\r\nb" gives "a", "" and "b". The bounds test
        // comes first because end equals n on an unterminated last line.
        start = (end + 1 < n && text[end] == '\r' && text[end + 1] == '\n') ? end + 2 : end + 1;
    }
    return lines;
}

std::string trim(std::string_view s) { return std::string(trimmedView(s)); }

std::vector<std::string> split(std::string_view s, std::string_view sep, bool skipEmpty) {
    std::vector<std::string> parts;
    auto add = [&](std::string_view piece) {
        if (!skipEmpty || !piece.empty()) parts.emplace_back(piece);
    };
    // An empty separator would be found at start again and again without advancing, so the text
    // stays one piece.
    if (sep.empty()) {
        add(s);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            add(s.substr(start));
            return parts;
        }
        add(s.substr(start, p - start));
        // start may now equal s.size(), and the next round then adds an empty last piece: "a,,b,"
        // gives "a", "", "b" and "".
        start = p + sep.size();
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern would match without moving start, and the loop would not end.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(from, start);
        if (p == std::string_view::npos) break;
        out.append(s.substr(start, p - start));
        out.append(to);
        // The search goes on after the match in s, so inserted text is never searched: replacing
        // "aa" by "b" in "aaa" gives "ba".
        start = p + from.size();
    }
    out.append(s.substr(start));
    return out;
}

std::string replaceAllText(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (;;) {
        // Only the comparison ignores case; the stretches between matches are copied from s
        // unchanged.
        const std::size_t p = findText(s, from, start);
        if (p == std::string::npos) break;
        out.append(s.substr(start, p - start));
        out.append(to);
        start = p + from.size();
    }
    out.append(s.substr(start));
    return out;
}

bool tryParseInt(std::string_view s, long long& out) {
    const std::string t = trim(s);
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    // Refuses an empty text and a lone sign. out is written only on success, so a caller's default
    // survives a failure.
    if (i == t.size()) return false;
    unsigned long long mag = 0;
    // The negative range reaches one further: 9223372036854775808 is allowed as a magnitude only
    // after '-'.
    const unsigned long long limit =
        neg ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
            : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        const unsigned d = static_cast<unsigned>(t[i] - '0');
        // Tests mag * 10 + d <= limit without overflowing. For a positive number ending in 8,
        // (limit - 8) / 10 is 922337203685477579, so a mag of 922337203685477580 is refused.
        if (mag > (limit - d) / 10) return false;
        mag = mag * 10 + d;
    }
    // Negating while unsigned avoids signed overflow for the smallest value, whose magnitude does
    // not fit in long long.
    out = neg ? static_cast<long long>(0 - mag) : static_cast<long long>(mag);
    return true;
}

bool tryParseFloat(std::string_view s, double& out) {
    const std::string t = trim(s);
    // Grammar first: [sign] digits [. digits] [e [sign] digits], at least one mantissa digit.
    std::size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    const std::size_t body = i;
    std::size_t mantDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantDigits;
    }
    // Accepts "5." and ".5" but not "."; the scan also shuts out "inf" and "nan", which from_chars
    // would read.
    if (mantDigits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != t.size()) return false;
    double v = 0;
    std::string_view num(t.data() + body, t.size() - body);
    // from_chars takes no leading sign other than '-', so it reads the unsigned body.
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), v, std::chars_format::general);
    // A well-formed number can still fail here when it is out of range for a double, such as
    // 1e999.
    if (ec != std::errc() || ptr != num.data() + num.size()) return false;
    out = neg ? -v : v;
    return true;
}

std::string intToStr(long long v) { return std::to_string(v); }

std::string ReadQuotedItem(std::string_view text, std::size_t& p) {
    std::string item;
    const std::size_t n = text.size();
    ++p;  // the opening quote
    while (p < n) {
        if (text[p] == '"') {
            // Looking one character ahead tells a doubled quote from the closing one: for "a""b"
            // in quotes, the item is a"b and p ends just after the last quote.
            if (p + 1 < n && text[p + 1] == '"') {
                item += '"';
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        item += text[p++];
    }
    return item;
}

namespace {
// c > 0 keeps NUL out, and also bytes from 0x80 where char is signed, so UTF-8 characters do not
// separate items.
bool isDelimitedBlank(char c) { return c > 0 && c <= ' '; }
}  // namespace

// Each round starts on a non-blank character and takes an item, then at most one delimiter. With
// ',' the text a b,,"c d", gives a, b, an empty item, c d and a last empty item.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter) {
    std::vector<std::string> items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && isDelimitedBlank(text[p])) ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            item = ReadQuotedItem(text, p);
        } else {
            while (p < n && text[p] != delimiter && !isDelimitedBlank(text[p])) item += text[p++];
        }
        items.push_back(std::move(item));
        while (p < n && isDelimitedBlank(text[p])) ++p;
        if (p < n && text[p] == delimiter) {
            ++p;
            // The loop ends at n, so the empty item after a final delimiter has to be added here.
            if (p == n) items.emplace_back();
            while (p < n && isDelimitedBlank(text[p])) ++p;
        }
    }
    return items;
}

std::string JoinDelimitedText(const std::vector<std::string>& items, char delimiter) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += delimiter;
        const std::string& item = items[i];
        // Uses the same blank test as SplitDelimitedText, so an item that would be cut there is
        // quoted here.
        const bool quote = std::any_of(item.begin(), item.end(), [delimiter](char c) {
            return isDelimitedBlank(c) || c == '"' || c == delimiter;
        });
        if (!quote) {
            out += item;
            continue;
        }
        out += '"';
        for (char c : item) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::string HexUpper(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Written in place: every sealed row id of a list save is made of two of these.
    std::string out(bytes.size() * 2, '\0');
    char* at = out.data();
    // The unsigned loop variable keeps c >> 4 within 0 to 15; a negative char would index before
    // the table.
    for (unsigned char c : bytes) {
        *at++ = kDigits[c >> 4];
        *at++ = kDigits[c & 0x0F];
    }
    return out;
}

bool HexDecode(std::string_view hex, std::string& bytes) {
    // Cleared before any check, so old content never remains. After a bad digit, bytes holds the
    // pairs decoded before it, and only the return value tells success.
    bytes.clear();
    if (hex.size() % 2 != 0) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Working byte by byte is enough, since the escaped characters are ASCII and cannot occur inside a
// multi-byte sequence. Other control characters pass through unchanged; isXmlText is the check for
// them.
std::string XmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // A parser turns a raw CR LF into LF: the reference keeps the CR.
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace qwt
