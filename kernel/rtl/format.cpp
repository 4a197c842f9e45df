/*
 * Turns numbers and text into strings, by a format string with % specifiers or by a digit picture.
 * Both routes first turn a number into a Dec, so rounding and layout work on decimal digits.
 * formatArgs walks the format once, takes arguments through a running index, hands each value to a
 * layout helper and pads the result. FormatFloat and FormatCurrency pass their pattern to
 * formatPicture, which picks a section by sign and by whether the value rounds to zero. NaN and
 * infinities become words before a Dec is made, since a Dec cannot hold them.
 */
#include "kernel/rtl/format.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// A decimal value: 0.d1d2d3... x 10^exp. No leading or trailing zero digits; no digits = zero.
//
// Doubles enter with 15 significant digits (correctly rounded from the binary value) and are then
// rounded half away from zero on that decimal text. This is how the platform's float-to-text works
// for doubles, and it is what users expect of money held in a double: 2.675 prints as "2.68" and
// 1.005 as "1.01", although their binary values lie a hair below the half. Currency and integers
// enter exactly, so they never take a trip through binary floating point.
struct Dec {
    // Survives rounding to zero, so a layout must test for zero before it writes a minus.
    bool neg = false;
    std::string digits;
    // Place of the decimal point relative to digits: 12.5 is "125" with exp 2, 0.05 is "5" with
    // exp -1.
    int exp = 0;

    bool isZero() const { return digits.empty(); }

    // Restores the rule that digits neither starts nor ends with '0'. A dropped leading zero moves
    // the point, so exp falls with it; a dropped trailing zero changes nothing. Zero gets exp 0,
    // so that layouts find no integer digits in it.
    void normalise() {
        std::size_t lead = 0;
        while (lead < digits.size() && digits[lead] == '0') ++lead;
        if (lead) {
            digits.erase(0, lead);
            exp -= static_cast<int>(lead);
        }
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) exp = 0;
    }

    // Keeps `keep` leading digits, rounding the rest half away from zero.
    void roundTo(int keep) {
        if (keep >= static_cast<int>(digits.size())) return;
        // The cut lies more than one place above the first digit, so nothing can round up: 0.004
        // to one decimal has keep -1 and becomes zero. With keep 0 the first digit still decides:
        // 0.05 to one decimal becomes 0.1.
        if (keep < 0) {
            digits.clear();
            exp = 0;
            return;
        }
        // Read before the resize below cuts this digit off.
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            // Carries through a run of nines. 9.99 to two digits turns "99" into "00", gains a '1'
            // in front and has exp raised from 1 to 2, which is 10.
            int k = keep - 1;
            while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9') digits[static_cast<std::size_t>(k--)] = '0';
            if (k >= 0) {
                ++digits[static_cast<std::size_t>(k)];
            } else {
                digits.insert(digits.begin(), '1');
                ++exp;
            }
        }
        // Both the cut and the carry can leave zeros at the end.
        normalise();
    }

    // Digit at position idx counted from the first significant digit ('0' outside).
    char at(int idx) const {
        return (idx >= 0 && idx < static_cast<int>(digits.size())) ? digits[static_cast<std::size_t>(idx)] : '0';
    }
};

// scale is the number of decimals held in mag: 12500 with scale 4 has five digits, so exp is 1 and
// the value 1.25.
Dec decFromUnsigned(unsigned long long mag, int scale, bool neg) {
    Dec d;
    d.neg = neg;
    d.digits = std::to_string(mag);
    d.exp = static_cast<int>(d.digits.size()) - scale;
    d.normalise();
    return d;
}

Dec decFromInt(std::int64_t v) {
    const bool neg = v < 0;
    // Negated as unsigned because the magnitude of the lowest int64 does not fit the signed type.
    const unsigned long long mag = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    return decFromUnsigned(mag, 0, neg);
}

Dec decFromCurrency(Currency c) {
    const std::int64_t v = c.raw();
    const bool neg = v < 0;
    const unsigned long long mag = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // The raw count is in ten-thousandths: 12345 is 1.2345.
    return decFromUnsigned(mag, 4, neg);
}

Dec decFromDouble(double v) {
    Dec d;
    // Catches negative zero too, which therefore carries no sign.
    if (v == 0.0) return d;
    char buf[40];
    // One digit before the point and 14 after it make the 15 significant digits; the longest such
    // text, with a three-digit exponent, is well within buf.
    std::snprintf(buf, sizeof buf, "%.14e", v);  // "-d.dddddddddddddde+XX"
    const char* p = buf;
    if (*p == '-') {
        d.neg = true;
        ++p;
    }
    // Takes digits only, so the decimal separator is skipped whatever character the locale gives
    // it.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    const int e10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    // The printed form has one digit before the point and Dec has none, hence one more: 2.5e+00
    // gets exp 1.
    d.exp = e10 + 1;
    d.normalise();
    return d;
}

// Null for a finite value, which tells the caller to go on with the digits.
const char* nonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    return nullptr;
}

std::string groupThousands(const std::string& intPart) {
    std::string out;
    const std::size_t n = intPart.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: 1234567 gets them at i = 1 and i = 4.
        if (i && (n - i) % 3 == 0) out += ',';
        out += intPart[i];
    }
    return out;
}

// Fixed notation with `prec` decimals.
std::string fixedText(Dec d, int prec, bool thousands) {
    // Digits are counted from the first significant one, so exp + prec of them reach the last
    // decimal: 2.675 has exp 1, and with prec 2 keeps three, "268".
    d.roundTo(d.exp + prec);
    std::string ip(1, '0');
    // Integer places past the stored digits come out as '0' from at(): 1200 is "12" with exp 4.
    if (d.exp > 0) {
        ip.assign(static_cast<std::size_t>(d.exp), '0');
        for (int i = 0; i < d.exp; ++i) ip[static_cast<std::size_t>(i)] = d.at(i);
    }
    if (thousands) ip = groupThousands(ip);
    std::string out;
    // Tested after rounding, so that -0.001 with two decimals prints "0.00".
    if (d.neg && !d.isZero()) out += '-';
    out += ip;
    if (prec > 0) {
        out += '.';
        // For values below 0.1 exp is negative and at() answers '0' for the indexes before the
        // first digit: 0.05 gives '0', then '5'.
        for (int k = 0; k < prec; ++k) out += d.at(d.exp + k);
    }
    return out;
}

// Writes 5 as "E+005" with forcePlus and three digits, and as "E5" with neither.
std::string exponentText(int e, bool forcePlus, int minDigits) {
    std::string out = "E";
    if (e < 0) out += '-';
    else if (forcePlus) out += '+';
    std::string ds = std::to_string(e < 0 ? -e : e);
    while (static_cast<int>(ds.size()) < minDigits) ds.insert(ds.begin(), '0');
    return out + ds;
}

// Scientific notation "d.ddd E+ddd" with `prec` significant digits.
std::string scientificText(Dec d, int prec) {
    d.roundTo(prec);
    std::string out;
    if (d.neg && !d.isZero()) out += '-';
    out += d.at(0);
    if (prec > 1) {
        out += '.';
        for (int k = 1; k < prec; ++k) out += d.at(k);
    }
    // One digit stands before the point, so the exponent is exp - 1; zero has exp 0 and would
    // otherwise show -1.
    return out + exponentText(d.isZero() ? 0 : d.exp - 1, true, 3);
}

// Shortest of fixed and scientific with up to `prec` significant digits, no trailing zeros.
std::string generalText(Dec d, int prec, int expDigits) {
    d.roundTo(prec);
    if (d.isZero()) return "0";
    std::string out;
    if (d.neg) out += '-';
    const int n = static_cast<int>(d.digits.size());
    // Fixed notation holds from 0.0001 (exp -3) up to prec integer digits; 0.00001 (exp -4) and
    // 10^prec or more go scientific.
    if (d.exp > prec || d.exp < -3) {
        out += d.digits[0];
        if (n > 1) out += '.' + d.digits.substr(1);
        return out + exponentText(d.exp - 1, false, expDigits);
    }
    if (d.exp <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exp), '0');
        out += d.digits;
        return out;
    }
    for (int i = 0; i < d.exp; ++i) out += d.at(i);
    // Whatever the integer part did not use is the fraction; 12.5 has three digits and exp 2,
    // which leaves ".5".
    if (n > d.exp) out += '.' + d.digits.substr(static_cast<std::size_t>(d.exp));
    return out;
}

[[noreturn]] void invalidFormat(std::string_view fmt) {
    throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Fills with spaces up to width as measured by u8Length, not by the string's size. Longer text is
// not cut, and the -1 of an absent width leaves s alone.
std::string padTo(std::string s, int width, bool left) {
    const std::size_t len = u8Length(s);
    if (width > 0 && len < static_cast<std::size_t>(width)) {
        const std::size_t fill = static_cast<std::size_t>(width) - len;
        if (left) s.append(fill, ' ');
        else s.insert(0, fill, ' ');
    }
    return s;
}

// -1 gives 4294967295 or FFFFFFFF. A base other than 10 gives hexadecimal.
std::string unsignedText(std::int64_t v, int base) {
    // A negative value in the 32-bit range prints as its 32-bit pattern, as the platform prints
    // an Integer; other negatives as 64-bit.
    unsigned long long u = (v < 0 && v >= INT32_MIN) ? static_cast<std::uint32_t>(v) : static_cast<unsigned long long>(v);
    if (base == 10) return std::to_string(u);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", u);
    return buf;
}

// The -1 of an absent precision adds nothing.
std::string zeroPad(std::string digits, int minDigits) {
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    return digits;
}

}  // namespace

// Throws FormatError on a malformed specifier or on an argument that is missing or of the wrong
// kind; arguments the format does not use are ignored.
std::string formatArgs(std::string_view fmt, std::initializer_list<FmtArg> argList) {
    const FmtArg* args = argList.begin();
    const std::size_t argCount = argList.size();
    std::size_t next = 0;
    std::string out;
    out.reserve(fmt.size() + 16);

    // Checks the bound at each take, because "%index:" can set next to a number past the end.
    auto takeArg = [&]() -> const FmtArg::Value& {
        if (next >= argCount) invalidFormat(fmt);
        return args[next++].value();
    };
    // Does no conversion: a double or Currency given to %d, or to a "*", raises.
    auto takeInt = [&]() -> std::int64_t {
        const auto& v = takeArg();
        if (auto p = std::get_if<std::int64_t>(&v)) return *p;
        invalidFormat(fmt);
    };

    std::size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c != '%') {
            const std::size_t p = fmt.find('%', i);
            const std::size_t end = p == std::string_view::npos ? fmt.size() : p;
            out.append(fmt.substr(i, end - i));
            i = end;
            continue;
        }
        ++i;
        if (i >= fmt.size()) invalidFormat(fmt);
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // "%" [index ":"] ["-"] [width] ["." prec] type; index, width and prec may be "*".
        auto readNumber = [&](int& value) -> bool {
            // Returns false, with value untouched, when neither "*" nor a digit stands here, so
            // the caller's -1 keeps meaning "not given".
            if (i < fmt.size() && fmt[i] == '*') {
                ++i;
                const std::int64_t v = takeInt();
                // A number from an argument is clamped to 0..1048576, while one written in the
                // format raises when it is above that limit.
                value = static_cast<int>(v < 0 ? 0 : (v > 1 << 20 ? 1 << 20 : v));
                return true;
            }
            if (i >= fmt.size() || fmt[i] < '0' || fmt[i] > '9') return false;
            long long v = 0;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                v = v * 10 + (fmt[i++] - '0');
                // Tested after each digit, so v cannot overflow however long the number is.
                if (v > (1 << 20)) invalidFormat(fmt);
            }
            value = static_cast<int>(v);
            return true;
        };
        // The first number may be an index or a width, and only a following ':' tells which: 1 is
        // the index in "%1:5d", while 5 is the width in "%5d".
        int first = -1;
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1;
        if (readNumber(first)) {
            if (i < fmt.size() && fmt[i] == ':') {
                ++i;
                // With an index the "-" belongs after the colon: "%0:-5s" is accepted, "%-0:5s"
                // raises.
                if (left) invalidFormat(fmt);
                // Indexes count from 0, and later specifiers without one go on from here: after
                // "%0:s" a plain "%s" takes argument 1.
                next = static_cast<std::size_t>(first);
                if (i < fmt.size() && fmt[i] == '-') {
                    left = true;
                    ++i;
                }
                // The result is ignored since the width is optional after an index.
                readNumber(width);
            } else {
                width = first;
            }
        }
        int prec = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (!readNumber(prec)) invalidFormat(fmt);
        }
        if (i >= fmt.size()) invalidFormat(fmt);
        const char type = static_cast<char>(fmt[i] >= 'a' && fmt[i] <= 'z' ? fmt[i] - 32 : fmt[i]);
        ++i;

        std::string piece;
        switch (type) {
            case 'D': {
                const std::int64_t v = takeInt();
                const unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
                if (v < 0) piece += '-';
                // Precision counts digits without the sign: -5 with "%.3d" is "-005".
                piece += zeroPad(std::to_string(mag), prec);
                break;
            }
            case 'U': piece = zeroPad(unsignedText(takeInt(), 10), prec); break;
            case 'X': piece = zeroPad(unsignedText(takeInt(), 16), prec); break;
            case 'S': {
                const auto& v = takeArg();
                const auto* s = std::get_if<std::string_view>(&v);
                if (!s) invalidFormat(fmt);
                // For text the precision is an upper limit on the length, passed to u8Substr.
                piece = prec >= 0 ? u8Substr(*s, 0, static_cast<std::size_t>(prec)) : std::string(*s);
                break;
            }
            case 'F': case 'E': case 'G': case 'N': case 'M': {
                const auto& v = takeArg();
                Dec d;
                if (auto p = std::get_if<std::int64_t>(&v)) {
                    d = decFromInt(*p);
                } else if (auto c = std::get_if<Currency>(&v)) {
                    d = decFromCurrency(*c);
                } else if (auto f = std::get_if<double>(&v)) {
                    if (const char* nf = nonFinite(*f)) {
                        piece = nf;
                        // Leaves the outer switch, so no digits are laid out but the word is still
                        // padded to width.
                        break;
                    }
                    d = decFromDouble(*f);
                } else {
                    invalidFormat(fmt);
                }
                switch (type) {
                    // Two decimals when none are asked for, and at most 18.
                    case 'F': piece = fixedText(d, prec < 0 ? 2 : (prec > 18 ? 18 : prec), false); break;
                    case 'N':
                    case 'M': piece = fixedText(d, prec < 0 ? 2 : (prec > 18 ? 18 : prec), true); break;
                    // Precision here counts significant digits, so it is at least 1; the default
                    // of 15 matches what decFromDouble supplies.
                    case 'E': piece = scientificText(d, prec < 0 ? 15 : (prec < 1 ? 1 : (prec > 18 ? 18 : prec))); break;
                    default: piece = generalText(d, prec < 0 ? 15 : (prec < 1 ? 1 : (prec > 18 ? 18 : prec)), 3); break;
                }
                break;
            }
            default: invalidFormat(fmt);
        }
        out += padTo(std::move(piece), width, left);
    }
    return out;
}

namespace {

// One section of a FormatFloat pattern.
struct Picture {
    std::string prefix, suffix;  // literal text before the first and after the last placeholder
    int minInt = 0;              // '0' placeholders before the decimal point
    int minDec = 0;              // decimals up to the last '0' after the point
    int maxDec = 0;              // all placeholders after the point
    // Set by a comma before the point wherever it stands; groups are of three in any case.
    bool thousands = false;
    bool any = false;            // has at least one placeholder
};

// Literal text collects in pendingLiteral: what precedes the first placeholder becomes the prefix,
// what is left after the last one the suffix. "#,##0.00 kg" gives thousands, minInt 1, minDec and
// maxDec 2, and suffix " kg".
Picture parsePicture(std::string_view sec) {
    Picture pic;
    bool afterPoint = false;
    bool seenPlaceholder = false;
    std::string pendingLiteral;  // literal text seen since the last placeholder
    for (std::size_t i = 0; i < sec.size(); ++i) {
        const char c = sec[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = sec.find(c, i + 1);
            // An unclosed quote runs to the end of the section.
            const std::size_t end = close == std::string_view::npos ? sec.size() : close;
            pendingLiteral.append(sec.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        if (c == '0' || c == '#') {
            if (!seenPlaceholder) pic.prefix = pendingLiteral;
            // Text between placeholders is not placed inside the digits; such pictures are not used.
            pendingLiteral.clear();
            seenPlaceholder = true;
            if (afterPoint) {
                ++pic.maxDec;
                // The last '0' fixes the required decimals, counting any '#' before it: ".0#0#"
                // has maxDec 4 and minDec 3.
                if (c == '0') pic.minDec = pic.maxDec;
            } else if (c == '0') {
                ++pic.minInt;
            }
            continue;
        }
        // The first point ends the prefix as a placeholder would; a second one is literal text.
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            if (!seenPlaceholder) {
                pic.prefix = pendingLiteral;
                pendingLiteral.clear();
                seenPlaceholder = true;
            }
            continue;
        }
        if (c == ',' && !afterPoint) {
            pic.thousands = true;
            continue;
        }
        pendingLiteral += c;
    }
    pic.any = seenPlaceholder;
    if (seenPlaceholder) pic.suffix = pendingLiteral;
    else pic.prefix = pendingLiteral;
    return pic;
}

// A ';' inside quotes does not split. The result has at least one section, even for an empty
// pattern, so secs[0] can be read without a check.
std::vector<std::string_view> splitSections(std::string_view pattern) {
    std::vector<std::string_view> secs;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            secs.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    secs.push_back(pattern.substr(start));
    return secs;
}

// Digits of |d| laid out by the picture; `zero` tells whether they round to zero.
std::string layout(Dec d, const Picture& pic, bool& zero) {
    d.roundTo(d.exp + pic.maxDec);
    zero = d.isZero();
    std::string ip;
    for (int i = 0; i < d.exp; ++i) ip += d.at(i);
    // Without a '0' before the point a value below 1 has no integer digit: 0.5 by "#.00" is ".50".
    // Zeros are added before grouping so that they are grouped too: 12 by "0,000" is "0,012".
    if (static_cast<int>(ip.size()) < pic.minInt) ip.insert(0, static_cast<std::size_t>(pic.minInt) - ip.size(), '0');
    if (pic.thousands) ip = groupThousands(ip);
    std::string frac;
    // Builds the fraction at full length, then trims optional zeros: 1.5 by "0.0###" goes from
    // "5000" to "5".
    for (int k = 0; k < pic.maxDec; ++k) frac += d.at(d.exp + k);
    while (static_cast<int>(frac.size()) > pic.minDec && frac.back() == '0') frac.pop_back();
    return frac.empty() ? ip : ip + "." + frac;
}

// Sections are positive, negative and zero, in that order. The first one's decimals decide whether
// the value counts as zero: -0.004 by "0.00;(0.00);nil" prints "nil". An absent or empty section
// falls back to the first.
std::string formatPicture(std::string_view pattern, Dec d) {
    const auto secs = splitSections(pattern);
    const Picture pos = parsePicture(secs[0]);
    bool zero = false;
    Dec mag = d;
    mag.neg = false;
    std::string body = layout(mag, pos, zero);
    if (zero && secs.size() >= 3 && !secs[2].empty()) {
        const Picture z = parsePicture(secs[2]);
        return z.prefix + (z.any ? layout(Dec{}, z, zero) : std::string()) + z.suffix;
    }
    if (d.neg && !zero && secs.size() >= 2 && !secs[1].empty()) {
        const Picture n = parsePicture(secs[1]);
        // No minus is added, as the section shows the sign itself: -1.5 by "0.00;(0.00)" is
        // "(1.50)".
        return n.prefix + (n.any ? layout(mag, n, zero) : std::string()) + n.suffix;
    }
    if (!pos.any) return pos.prefix;
    // A value that rounds to zero prints without a sign.
    return (d.neg && !zero ? "-" : "") + pos.prefix + body + pos.suffix;
}

}  // namespace

std::string FormatFloat(std::string_view pattern, double value) {
    if (const char* nf = nonFinite(value)) return nf;
    // Exponents are not padded here: 1e20 gives "1E20".
    if (pattern.empty()) return generalText(decFromDouble(value), 15, 0);
    return formatPicture(pattern, decFromDouble(value));
}

std::string FormatCurrency(std::string_view pattern, Currency value) {
    // 19 digits hold any 64-bit raw amount, so nothing is rounded, and the smallest, 0.0001, still
    // prints in fixed notation.
    if (pattern.empty()) return generalText(decFromCurrency(value), 19, 0);
    return formatPicture(pattern, decFromCurrency(value));
}

}  // namespace qwt
