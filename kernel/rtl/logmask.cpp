#include "kernel/rtl/logmask.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kPasswordLabels[] = {"密码", "口令", "银行账号"};
// Full-width "=" and ":" separate a label from its value; full-width "，", "；", "。" and "）"
// end a bare value.
constexpr std::string_view kWideSeparators[] = {"＝", "："};
constexpr std::string_view kWideStops[] = {"，", "；", "。", "）"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isAlnum(char c) { return isDigit(c) || isUpper(c) || (c >= 'a' && c <= 'z'); }
bool isKeyChar(char c) { return isAlnum(c) || c == '_' || c == '-'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return isBlank(c) || c == '\r' || c == '\n'; }
char asciiLower(char c) { return isUpper(c) ? static_cast<char>(c + 32) : c; }

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Lower case, without "_" and "-".
std::string normalised(std::string_view name) {
    std::string n;
    for (char c : name)
        if (c != '_' && c != '-') n += isUpper(c) ? static_cast<char>(c + 32) : c;
    return n;
}

// The last word of a name, lower case: words end at "_", "-" and before an upper-case letter
// that follows a lower-case letter or a digit.
std::string lastWord(std::string_view name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '_' || name[i] == '-') start = i + 1;
        else if (i > 0 && isUpper(name[i]) && !isUpper(name[i - 1]) && name[i - 1] != '_' && name[i - 1] != '-')
            start = i;
    }
    return lowerCase(name.substr(start));
}

// Names whose value runs to the end of its line: the scheme and the credential after it.
bool takesWholeLine(std::string_view name) {
    const std::string n = normalised(name);
    return endsWith(n, "authorization") || endsWith(n, "cookie");
}

// ---- key = value pairs ----

class PairMasker {
public:
    explicit PairMasker(std::string_view s) : s_(s), n_(s.size()) { out_.reserve(s.size()); }

    std::string run() {
        std::size_t i = 0;
        std::size_t escapeEnd = std::string_view::npos;  // one past the last %XX escape copied
        while (i < n_) {
            if (const std::size_t label = passwordLabelAt(i)) {
                out_.append(s_, i, label);
                i = value(i + label, false, false);
                continue;
            }
            if (percentEscapeAt(i)) {  // "%22uuid%22%3A..." of a URL-encoded body
                out_.append(s_, i, 3);
                escapeEnd = i += 3;
                continue;
            }
            if (s_.compare(i, 3, "://") == 0) {
                i = userInfo(i + 3);
                continue;
            }
            if (!isKeyChar(s_[i]) || (i > 0 && isKeyChar(s_[i - 1]) && i != escapeEnd)) {
                out_ += s_[i++];
                continue;
            }
            if (const std::size_t end = webTokenEnd(i)) {  // a bare signed token "eyJ...x.y"
                out_ += kMask;
                i = end;
                continue;
            }
            const std::size_t keyStart = i;
            while (i < n_ && isKeyChar(s_[i])) ++i;
            const std::string_view key = s_.substr(keyStart, i - keyStart);
            out_.append(key);
            if (sameText(key, "bearer")) {
                i = credential(i);
                continue;
            }
            const bool xmlElement = elementNameStartsAt(keyStart);
            // A name right after "=" or ":" is a value ("hh:mm:ss"), not a key, unless it follows
            // the prefix of an element's name ("<ns:sbmm>").
            const char before = keyStart > 0 && keyStart != escapeEnd ? s_[keyStart - 1] : '\0';
            // "code" of a URL's query is the one-time code of a login or an authorisation; elsewhere
            // it is an answer's return code and stays readable.
            const bool queryCode = (before == '?' || before == '&') && sameText(key, "code") && i < n_ && s_[i] == '=';
            if ((!xmlElement && (before == '=' || before == ':')) || !(queryCode || isSecretName(key))) continue;
            i = value(i, xmlElement, takesWholeLine(key));
        }
        return std::move(out_);
    }

private:
    std::size_t passwordLabelAt(std::size_t i) const {
        for (std::string_view label : kPasswordLabels)
            if (s_.compare(i, label.size(), label) == 0) return label.size();
        return 0;
    }
    std::size_t wideAt(std::size_t i, const std::string_view* list, std::size_t count) const {
        for (std::size_t k = 0; k < count; ++k)
            if (s_.compare(i, list[k].size(), list[k]) == 0) return list[k].size();
        return 0;
    }
    void skipBlanks(std::size_t& q) const {
        while (q < n_ && isBlank(s_[q])) ++q;
    }
    bool percentEscapeAt(std::size_t i) const {
        auto hex = [](char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
        return s_[i] == '%' && i + 2 < n_ && hex(s_[i + 1]) && hex(s_[i + 2]);
    }
    // The length of one of the escapes (upper or lower case hexadecimal) at i, else 0.
    std::size_t escapeAt(std::size_t i, std::string_view escape) const {
        if (i + escape.size() > n_) return 0;
        for (std::size_t k = 0; k < escape.size(); ++k)
            if (asciiLower(s_[i + k]) != asciiLower(escape[k])) return 0;
        return escape.size();
    }
    // A quote at q, plain ("), escaped inside a JSON text (\") or URL-encoded (%22): its length.
    std::size_t quoteAt(std::size_t q) const {
        if (q >= n_) return 0;
        if (s_[q] == '"' || s_[q] == '\'') return 1;
        if (s_[q] == '\\' && q + 1 < n_ && s_[q + 1] == '"') return 2;
        return escapeAt(q, "%22");
    }

    // True when the name at keyStart opens an XML element: right after "<", or after a namespace
    // prefix that follows it ("<ns:key"). A closing tag's name is none: what follows it is not
    // the element's value.
    bool elementNameStartsAt(std::size_t keyStart) const {
        std::size_t k = keyStart;
        if (k > 0 && s_[k - 1] == ':') {
            std::size_t prefix = k - 1;
            while (prefix > 0 && isKeyChar(s_[prefix - 1])) --prefix;
            if (prefix == k - 1) return false;
            k = prefix;
        }
        return k > 0 && s_[k - 1] == '<';
    }

    // After "://" at p: the password of "user:password@host" masked; answers where scanning goes on.
    std::size_t userInfo(std::size_t p) {
        out_.append("://");
        // The authority runs to the path, query or end; its last "@" ends the user part (a
        // password may hold "@" itself).
        std::size_t end = p;
        while (end < n_ && std::strchr("/?# \t\r\n\"'<>", s_[end]) == nullptr) ++end;
        const std::size_t at = s_.rfind('@', end == 0 ? 0 : end - 1);
        if (at == std::string_view::npos || at < p || at >= end) return p;
        const std::size_t colon = s_.find(':', p);
        if (colon >= at || colon + 1 == at) return p;
        out_.append(s_, p, colon + 1 - p);
        out_ += kMask;
        return at;
    }

    // One past a signed web token at i (three base64url parts joined by ".", the first opening
    // a JSON header "eyJ"), else 0.
    std::size_t webTokenEnd(std::size_t i) const {
        if (s_.compare(i, 3, "eyJ") != 0) return 0;
        auto part = [&](std::size_t q) {
            while (q < n_ && (isKeyChar(s_[q]))) ++q;
            return q;
        };
        std::size_t q = part(i);
        for (int dot = 0; dot < 2; ++dot) {
            if (q >= n_ || s_[q] != '.' || q + 1 >= n_ || !isKeyChar(s_[q + 1])) return 0;
            q = part(q + 1);
        }
        return q;
    }

    // After a secret name ending at p: masks its value and answers where scanning goes on; p
    // itself when no value follows.
    std::size_t value(std::size_t p, bool xmlElement, bool wholeLine) {
        std::size_t q = p;
        if (xmlElement) {  // <key>value</key>, <key attr="a">value</key>, <key><![CDATA[value]]></key>
            if (q < n_ && isSpace(s_[q])) {
                const std::size_t close = s_.find_first_of("<>", q);
                if (close == std::string_view::npos || s_[close] != '>' || s_[close - 1] == '/') return p;
                q = close;
            }
            if (q >= n_ || s_[q] != '>') return p;
            std::size_t vs = q + 1;
            std::size_t ve;
            if (s_.compare(vs, 9, "<![CDATA[") == 0) {
                vs += 9;
                ve = s_.find("]]>", vs);
            } else {
                ve = s_.find('<', vs);
            }
            if (ve == std::string_view::npos) ve = n_;
            return ve > vs ? masked(p, vs, ve) : p;
        }
        q += quoteAt(q);  // the closing quote of a quoted key
        skipBlanks(q);
        std::size_t separator = q < n_ && (s_[q] == '=' || s_[q] == ':') ? 1 : wideAt(q, kWideSeparators, 2);
        if (separator == 0) separator = escapeAt(q, "%3D") + escapeAt(q, "%3A");
        if (separator == 0) return p;
        q += separator;
        skipBlanks(q);
        if (q >= n_) return p;
        if (s_[q] == '{' || s_[q] == '[') return masked(p, q, nestedEnd(q));
        if (const std::size_t quote = quoteAt(q)) {
            const std::string_view closing = s_.substr(q, quote);
            std::size_t ve = q + quote;
            if (quote == 1) {
                while (ve < n_ && s_[ve] != closing[0]) ve += (s_[ve] == '\\' && ve + 1 < n_) ? 2 : 1;
            } else {
                while (ve < n_ && quoteAt(ve) != quote) ++ve;
            }
            if (ve > n_) ve = n_;
            return ve > q + quote ? masked(p, q + quote, ve) : p;
        }
        const std::size_t ve = wholeLine ? lineEnd(q) : bareEnd(q);
        return ve > q ? masked(p, q, ve) : p;
    }

    // Copies s[p, vs), writes the mask for s[vs, ve) and answers ve.
    std::size_t masked(std::size_t p, std::size_t vs, std::size_t ve) {
        out_.append(s_, p, vs - p);
        out_ += kMask;
        return ve;
    }

    // One past the bracket that closes the one at q (texts in quotes skipped); the end when none.
    std::size_t nestedEnd(std::size_t q) const {
        int depth = 0;
        for (std::size_t k = q; k < n_; ++k) {
            const char c = s_[k];
            if (c == '"') {
                for (++k; k < n_ && s_[k] != '"'; ++k)
                    if (s_[k] == '\\') ++k;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return k + 1;
            }
        }
        return n_;
    }

    std::size_t lineEnd(std::size_t q) const {
        while (q < n_ && s_[q] != '\r' && s_[q] != '\n' && s_[q] != '"') ++q;
        return q;
    }

    // An unquoted value ends at white space, a wide stop, a closing character followed by the
    // end of what holds it, or a delimiter ("&", ",", ";") after which the next pair starts; a
    // delimiter inside the value ("ab;cd") is part of it.
    std::size_t bareEnd(std::size_t q) const {
        std::size_t ve = q;
        while (ve < n_) {
            const char c = s_[ve];
            if (isSpace(c) || wideAt(ve, kWideStops, 4) != 0) break;
            if (c == '%' && (escapeAt(ve, "%26") != 0 || escapeAt(ve, "%22") != 0)) break;  // URL-encoded "&", '"'
            if (c == '&' || c == ',' || c == ';') {
                if (pairStartsAt(ve + 1)) break;
            } else if (std::strchr("\"'}])>", c) != nullptr) {
                if (ve + 1 >= n_ || isSpace(s_[ve + 1]) || std::strchr(",;&\"'}])<>/", s_[ve + 1]) != nullptr) break;
            } else if (c == '<') {
                if (ve + 1 >= n_ || s_[ve + 1] == '/') break;
            }
            ++ve;
        }
        return ve;
    }
    bool pairStartsAt(std::size_t r) const {
        if (r >= n_ || isSpace(s_[r]) || std::strchr("\"'{[&,;", s_[r]) != nullptr) return true;
        std::size_t k = r;
        while (k < n_ && isKeyChar(s_[k])) ++k;
        if (k == r) return false;
        skipBlanks(k);
        return k < n_ && (s_[k] == '=' || s_[k] == ':');
    }

    // The credential after "Bearer" ending at i.
    std::size_t credential(std::size_t i) {
        std::size_t q = i;
        skipBlanks(q);
        if (q == i) return i;
        std::size_t ve = q;
        while (ve < n_ && !isSpace(s_[ve]) && std::strchr("\"',;<>}])", s_[ve]) == nullptr) ++ve;
        return ve > q ? masked(i, q, ve) : i;
    }

    std::string_view s_;
    std::size_t n_;
    std::string out_;
};

// ---- numbers ----

bool validBirthDate(int year, std::string_view mmdd) {
    const int month = (mmdd[0] - '0') * 10 + (mmdd[1] - '0');
    const int day = (mmdd[2] - '0') * 10 + (mmdd[3] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

int digitsValue(std::string_view digits) {
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

// A date yyyyMMdd from 1900 to 2099 at the start: a date-time stamp, not a card.
bool startsWithDate(std::string_view d) {
    if (d.size() < 8) return false;
    const int year = digitsValue(d.substr(0, 4));
    return year >= 1900 && year <= 2099 && validBirthDate(year, d.substr(4, 4));
}

bool isIdentity18(std::string_view d) {  // 17 digits and a digit or X
    if (d.size() != 18 || d[0] == '0') return false;
    const int year = digitsValue(d.substr(6, 4));
    return year >= 1900 && year <= 2099 && validBirthDate(year, d.substr(10, 4));
}

bool isIdentity15(std::string_view d) {
    return d.size() == 15 && d[0] != '0' && validBirthDate(1900 + digitsValue(d.substr(6, 2)), d.substr(8, 4));
}

bool isMobile(std::string_view d) { return d.size() == 11 && d[0] == '1' && d[1] >= '3' && d[1] <= '9'; }

bool passesCardCheck(std::string_view d) {
    int sum = 0;
    bool twice = false;
    for (auto it = d.rbegin(); it != d.rend(); ++it, twice = !twice) {
        int v = *it - '0';
        if (twice && (v *= 2) > 9) v -= 9;
        sum += v;
    }
    return sum % 10 == 0;
}

bool isCard(std::string_view d) {
    return d.size() >= 16 && d.size() <= 19 && !startsWithDate(d) && (d.compare(0, 2, "62") == 0 || passesCardCheck(d));
}

// The masked form of digits (an identity number may end in X), or empty when they are none of
// the shapes.
std::string maskedNumber(std::string_view d) {
    auto keep = [&](std::size_t head, std::size_t tail) {
        return std::string(d.substr(0, head)) + std::string(d.size() - head - tail, '*') + std::string(d.substr(d.size() - tail));
    };
    const bool endsInX = !d.empty() && (d.back() == 'X' || d.back() == 'x');
    if (isIdentity18(d)) return keep(6, 4);
    if (endsInX) return {};
    if (isIdentity15(d)) return keep(6, 3);
    if (isMobile(d)) return keep(3, 4);
    // A mobile number behind the country code, "86" or "0086".
    for (std::string_view code : {std::string_view("86"), std::string_view("0086")})
        if (d.size() == code.size() + 11 && d.substr(0, code.size()) == code && isMobile(d.substr(code.size())))
            return std::string(code) + maskedNumber(d.substr(code.size()));
    if (isCard(d)) return keep(0, 4);
    return {};
}

// A run longer than an identity number that holds one (the number glued to other digits, as a
// log writes fields without a separator): the run with that number masked, else empty. Periods,
// date-time stamps and serial numbers hold no birth date where an identity number keeps it.
std::string maskedGluedIdentity(std::string_view run) {
    if (run.size() <= 18) return {};
    for (std::size_t at = 0; at + 18 <= run.size(); ++at) {
        const std::string_view window = run.substr(at, 18);
        if (!isIdentity18(window)) continue;
        return std::string(run.substr(0, at)) + maskedNumber(window) + std::string(run.substr(at + 18));
    }
    return {};
}

struct Group {
    std::size_t start, end;  // digits, and a trailing X when the group may end an identity number
};

// A fixed-line number "0dd-dddddddd" ("0" and two or three digits of area code, a hyphen and
// seven or eight digits): the area code and the last four digits stay; used is set to 2.
std::string maskedLandline(std::string_view s, const Group& area, const Group& number, std::size_t& used) {
    const std::size_t a = area.end - area.start, b = number.end - number.start;
    if (a < 3 || a > 4 || s[area.start] != '0' || s[area.end] != '-' || b < 7 || b > 8) return {};
    if (!isDigit(s[number.end - 1])) return {};
    used = 2;
    return std::string(s.substr(area.start, a)) + "-" + std::string(b - 4, '*') + std::string(s.substr(number.end - 4, 4));
}

std::string maskNumbers(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (!isDigit(s[i])) {
            out += s[i++];
            continue;
        }
        // Digits right after a decimal point belong to an amount.
        const bool afterPoint = i > 0 && s[i - 1] == '.';
        std::vector<Group> groups;
        std::size_t j = i;
        char separator = '\0';  // groups are split by one kind: blanks or hyphens
        while (true) {
            const std::size_t start = j;
            while (j < n && isDigit(s[j])) ++j;
            std::size_t end = j;
            if (end < n && (s[end] == 'X' || s[end] == 'x') && (end + 1 >= n || !isAlnum(s[end + 1]))) ++end;
            groups.push_back({start, end});
            if (groups.size() >= 6 || end != j || j + 1 >= n || (s[j] != ' ' && s[j] != '-') || !isDigit(s[j + 1])) break;
            if (separator != '\0' && s[j] != separator) break;
            separator = s[j];
            ++j;
        }
        const bool beforePoint = groups.back().end < n - 1 && s[groups.back().end] == '.' && isDigit(s[groups.back().end + 1]);

        // The longest run of groups written in one of the usual splits (3-4-4 and 86 3-4-4,
        // 6-8-4, 6-4-4-4, 6-6-3, fours with a shorter last group) that is one of the shapes; else the first group.
        std::size_t used = 0;
        std::string masked;
        for (std::size_t k = groups.size(); k >= 2 && used == 0 && !afterPoint; --k) {
            if (k == groups.size() && beforePoint) continue;
            std::vector<std::size_t> len;
            std::string digits;
            for (std::size_t g = 0; g < k; ++g) {
                len.push_back(groups[g].end - groups[g].start);
                digits.append(s.substr(groups[g].start, groups[g].end - groups[g].start));
            }
            bool usual = false;
            if (len == std::vector<std::size_t>{3, 4, 4} || len == std::vector<std::size_t>{2, 3, 4, 4} ||
                len == std::vector<std::size_t>{6, 8, 4} ||
                len == std::vector<std::size_t>{6, 4, 4, 4} || len == std::vector<std::size_t>{6, 6, 3}) {
                usual = true;
            } else if (k >= 4 && len.back() >= 1 && len.back() <= 4) {
                usual = true;
                for (std::size_t g = 0; g + 1 < k; ++g) usual = usual && len[g] == 4;
            }
            if (!usual) continue;
            masked = maskedNumber(digits);
            if (!masked.empty()) used = k;
        }
        if (used == 0) {
            const Group& g = groups.front();
            const std::string_view run = s.substr(g.start, g.end - g.start);
            const bool amount = afterPoint || (groups.size() == 1 && beforePoint);
            masked = amount ? std::string() : maskedNumber(run);
            if (masked.empty() && !amount) masked = maskedGluedIdentity(run);
            if (masked.empty() && !amount && groups.size() >= 2) masked = maskedLandline(s, groups[0], groups[1], used);
            if (used == 2) {
                out += masked;
                i = groups[1].end;
                continue;
            }
            if (masked.empty()) {
                out.append(run);
                i = g.end;
                continue;
            }
            used = 1;
        }
        out += masked;
        i = groups[used - 1].end;
    }
    return out;
}

// ---- SQL statements ------------------------------------------------------------------------------

bool isSqlWordChar(char c) { return isAlnum(c) || c == '_'; }

char sqlLower(char c) { return isUpper(c) ? static_cast<char>(c + 32) : c; }

// True when text at pos holds the word (ASCII case ignored) with no word character on either side.
bool sqlWordAt(std::string_view text, std::size_t pos, std::string_view word) {
    if (pos + word.size() > text.size()) return false;
    if (pos > 0 && isSqlWordChar(text[pos - 1])) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (sqlLower(text[pos + i]) != word[i]) return false;
    const std::size_t end = pos + word.size();
    return end == text.size() || !isSqlWordChar(text[end]);
}

bool sqlHasWord(std::string_view text, std::string_view word) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (sqlWordAt(text, i, word)) return true;
    return false;
}

// The end of a statement starting at start: ASCII outside quotes, quoted literals whole, up to a
// closing bracket it did not open; trailing blanks are not part of it.
std::size_t sqlStatementEnd(std::string_view text, std::size_t start) {
    int depth = 0;
    std::size_t i = start;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos) return text.size();  // an unclosed literal runs to the end
            i = close + 1;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\r') break;
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') {
            if (depth == 0) break;
            --depth;
        }
        ++i;
    }
    while (i > start && isSpace(text[i - 1])) --i;
    return i;
}

// The words that make a keyword a statement rather than an English word of a message.
bool sqlLooksLikeStatement(std::string_view keyword, std::string_view body) {
    if (keyword == "select") return sqlHasWord(body, "from");
    if (keyword == "insert" || keyword == "replace") return sqlHasWord(body, "into");
    if (keyword == "update") return sqlHasWord(body, "set");
    if (keyword == "delete") return sqlHasWord(body, "from");
    if (keyword == "create" || keyword == "drop" || keyword == "alter")
        return sqlHasWord(body, "table") || sqlHasWord(body, "index") || sqlHasWord(body, "view") || sqlHasWord(body, "trigger");
    return keyword == "pragma";
}

}  // namespace

std::string hideSqlStatements(std::string_view text) {
    static constexpr std::string_view kKeywords[] = {"select", "insert", "replace", "update", "delete",
                                                     "create", "alter",  "drop",    "pragma"};
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    // Each keyword that turns out to be a word of a message costs a scan to its extent's end: a
    // long text full of such words (a data dump) stops being examined after a budget, so that
    // writing a line never takes quadratic time.
    std::size_t budget = 64 * text.size() + (1u << 20);
    while (i < text.size()) {
        std::string_view keyword;
        for (std::string_view k : kKeywords)
            if (sqlWordAt(text, i, k)) {
                keyword = k;
                break;
            }
        if (keyword.empty()) {
            ++i;
            continue;
        }
        const std::size_t end = sqlStatementEnd(text, i);
        if (end <= i + keyword.size() || !sqlLooksLikeStatement(keyword, text.substr(i + keyword.size(), end - i - keyword.size()))) {
            const std::size_t cost = 2 * (end - i) + 1;
            if (cost >= budget) break;
            budget -= cost;
            i += keyword.size();
            continue;
        }
        out.append(text.substr(copied, i - copied));
        out += kHiddenSql;
        copied = i = end;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

bool isSecretName(std::string_view name) {
    for (std::string_view label : kPasswordLabels)
        if (endsWith(name, label)) return true;
    const std::string n = normalised(name);
    if (n.empty()) return false;
    // The QR login's code ("uuid") and its picture ("ewm"), SMS and verification codes ("sjyzm",
    // "yzm"), tickets, signatures and session ids open a login as a password does; a temporary
    // password ("lsmm") is one. The payment's numbers (bank accounts "yhzh" and "jkzh", the
    // tripartite agreement "sfxyh", the levy voucher "yzpzxh" and the e-ticket "dzsphm") are
    // what a payment is made or refunded with.
    // Left readable on purpose: a captcha's picture id ("captchaId") and typed answer ("capText")
    // are spent after one try and mean nothing without the picture, and a supporter needs them to
    // follow a failed login; "code" outside a URL's query is an answer's return code.
    static constexpr std::array<std::string_view, 14> kExact = {
        "mm", "dlmm", "yhmm", "xmm", "ymm", "qrmm", "lsmm", "key", "ewm", "yhzh", "jkzh", "sfxyh", "yzpzxh", "dzsphm"};
    static constexpr std::array<std::string_view, 13> kEndings = {
        "password", "passwd",    "pwd",       "sbmm",    "token",      "tokenvalue", "secret",
        "authorization", "cookie", "sessionid", "smscode", "verifycode", "yzm"};
    static constexpr std::array<std::string_view, 5> kLastWords = {"key", "uuid", "ticket", "sign", "signature"};
    for (std::string_view w : kExact)
        if (n == w) return true;
    for (std::string_view w : kEndings)
        if (endsWith(n, w)) return true;
    const std::string last = lastWord(name);
    for (std::string_view w : kLastWords)
        if (last == w) return true;
    return false;
}

namespace {

// Case-insensitive comparison of s at i with an ASCII word.
bool wordAt(std::string_view s, std::size_t i, std::string_view word) {
    if (i + word.size() > s.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (asciiLower(s[i + k]) != asciiLower(word[k])) return false;
    return true;
}

// The shapes a name and its separator do not show: a PEM private-key block (its body up to the
// END line, or to the end of the text when cut), a command-line option of a secret name with its
// value after blanks ("--file-key K"), the body of a multipart form field of a secret name
// (name="mm", up to the next boundary line), and a document number with letters in it (a
// passport's "E12345678") after "zzhm" or "zjhm", all but its last four characters.
std::string maskShapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = asciiLower(s[i]);
        if (c != '-' && c != 'n' && c != 'z') {
            out += s[i++];
            continue;
        }
        if (s.compare(i, 11, "-----BEGIN ") == 0) {
            const std::size_t headEnd = s.find("-----", i + 11);
            const std::string_view label =
                headEnd == std::string_view::npos ? std::string_view() : s.substr(i + 11, headEnd - i - 11);
            if (label.size() >= 11 && endsWith(label, "PRIVATE KEY") && label.find('\n') == std::string_view::npos) {
                const std::size_t bodyStart = headEnd + 5;
                out.append(s, i, bodyStart - i);
                out += kMask;
                const std::size_t end = s.find("-----END ", bodyStart);
                i = end == std::string_view::npos ? n : end;
                continue;
            }
        }
        if (s.compare(i, 2, "--") == 0 && (i == 0 || isSpace(s[i - 1]))) {
            std::size_t q = i + 2;
            while (q < n && isKeyChar(s[q])) ++q;
            if (q > i + 2 && q < n && isBlank(s[q]) && isSecretName(s.substr(i + 2, q - i - 2))) {
                std::size_t v = q;
                while (v < n && isBlank(s[v])) ++v;
                std::size_t e = v;
                while (e < n && !isSpace(s[e])) ++e;
                if (e > v && s.compare(v, 2, "--") != 0) {
                    out.append(s, i, v - i);
                    out += kMask;
                    i = e;
                    continue;
                }
            }
        }
        if (wordAt(s, i, "name=\"") && (i == 0 || !isKeyChar(s[i - 1]))) {
            const std::size_t nameEnd = s.find('"', i + 6);
            const std::size_t lineEnd = s.find('\n', i);
            if (nameEnd != std::string_view::npos && nameEnd < lineEnd &&
                isSecretName(s.substr(i + 6, nameEnd - i - 6))) {
                // The part's head ends at its blank line; its body runs to the next boundary.
                const std::size_t lineStart = s.rfind('\n', i);
                const std::string_view headLine = s.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1,
                                                           i - (lineStart == std::string_view::npos ? 0 : lineStart + 1));
                std::size_t blank = s.find("\n\r\n", nameEnd);
                std::size_t bodyStart = blank == std::string_view::npos ? blank : blank + 3;
                const std::size_t plainBlank = s.find("\n\n", nameEnd);
                if (plainBlank != std::string_view::npos && plainBlank < blank) bodyStart = plainBlank + 2;
                if (headLine.find("form-data") != std::string_view::npos && bodyStart != std::string_view::npos) {
                    std::size_t bodyEnd = s.find("\n--", bodyStart);
                    if (bodyEnd == std::string_view::npos) bodyEnd = n;
                    else if (bodyEnd > bodyStart && s[bodyEnd - 1] == '\r') --bodyEnd;
                    out.append(s, i, bodyStart - i);
                    out += kMask;
                    i = std::max(bodyEnd, bodyStart);
                    continue;
                }
            }
        }
        if ((wordAt(s, i, "zzhm") || wordAt(s, i, "zjhm")) && (i == 0 || !isKeyChar(s[i - 1])) &&
            (i + 4 >= n || !isKeyChar(s[i + 4]))) {
            std::size_t v = i + 4;
            // The separators a key and its value are written with: quotes (plain, escaped,
            // URL-encoded), "=", ":", "：", "%3A", "%3D" and blanks.
            for (std::size_t step = 0; step < 6 && v < n; ++step) {
                if (s[v] == '"' || s[v] == '\'' || s[v] == '=' || s[v] == ':' || isBlank(s[v])) ++v;
                else if (s[v] == '\\' && v + 1 < n && s[v + 1] == '"') v += 2;
                else if (wordAt(s, v, "%22") || wordAt(s, v, "%3A") || wordAt(s, v, "%3D")) v += 3;
                else if (s.compare(v, 3, "：") == 0) v += 3;
                else break;
            }
            std::size_t e = v;
            bool letter = false;
            while (e < n && isAlnum(s[e])) {
                if (!isDigit(s[e])) letter = true;
                ++e;
            }
            // An identity number's check letter alone makes no passport: those keep their own mask.
            const bool onlyCheckLetter = e > v && !isDigit(s[e - 1]) && std::all_of(s.begin() + static_cast<std::ptrdiff_t>(v),
                                                                                    s.begin() + static_cast<std::ptrdiff_t>(e - 1), isDigit);
            if (letter && !onlyCheckLetter && e - v > 4) {
                out.append(s, i, v - i);
                out.append(e - v - 4, '*');
                out.append(s, e - 4, 4);
                i = e;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

}  // namespace

std::string maskSecrets(std::string_view text) { return maskNumbers(PairMasker(maskShapes(text)).run()); }

}  // namespace qwt
