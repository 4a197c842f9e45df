#include "kernel/rtl/logmask.h"

#include <array>
#include <cstring>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kPasswordLabels[] = {"密码", "口令"};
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
        while (i < n_) {
            if (const std::size_t label = passwordLabelAt(i)) {
                out_.append(s_, i, label);
                i = value(i + label, false, false);
                continue;
            }
            if (!isKeyChar(s_[i]) || (i > 0 && isKeyChar(s_[i - 1]))) {
                out_ += s_[i++];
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
            // A name right after "=" or ":" is a value ("hh:mm:ss"), not a key.
            const char before = keyStart > 0 ? s_[keyStart - 1] : '\0';
            if (before == '=' || before == ':' || !isSecretName(key)) continue;
            i = value(i, before == '<', takesWholeLine(key));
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

    // After a secret name ending at p: masks its value and answers where scanning goes on; p
    // itself when no value follows.
    std::size_t value(std::size_t p, bool xmlElement, bool wholeLine) {
        std::size_t q = p;
        if (xmlElement && q < n_ && s_[q] == '>') {  // <key>value</key>
            const std::size_t vs = q + 1;
            std::size_t ve = s_.find('<', vs);
            if (ve == std::string_view::npos) ve = n_;
            return ve > vs ? masked(p, vs, ve) : p;
        }
        if (q < n_ && (s_[q] == '"' || s_[q] == '\'')) ++q;  // the closing quote of a quoted key
        skipBlanks(q);
        std::size_t separator = q < n_ && (s_[q] == '=' || s_[q] == ':') ? 1 : wideAt(q, kWideSeparators, 2);
        if (separator == 0) return p;
        q += separator;
        skipBlanks(q);
        if (q >= n_) return p;
        if (s_[q] == '{' || s_[q] == '[') return masked(p, q, nestedEnd(q));
        if (s_[q] == '"' || s_[q] == '\'') {
            const char quote = s_[q];
            std::size_t ve = q + 1;
            while (ve < n_ && s_[ve] != quote) ve += (s_[ve] == '\\' && ve + 1 < n_) ? 2 : 1;
            if (ve > n_) ve = n_;
            return ve > q + 1 ? masked(p, q + 1, ve) : p;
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

struct Group {
    std::size_t start, end;  // digits, and a trailing X when the group may end an identity number
};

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
        while (true) {
            const std::size_t start = j;
            while (j < n && isDigit(s[j])) ++j;
            std::size_t end = j;
            if (end < n && (s[end] == 'X' || s[end] == 'x') && (end + 1 >= n || !isAlnum(s[end + 1]))) ++end;
            groups.push_back({start, end});
            if (groups.size() >= 6 || end != j || j + 1 >= n || s[j] != ' ' || !isDigit(s[j + 1])) break;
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
    static constexpr std::array<std::string_view, 6> kExact = {"mm", "dlmm", "yhmm", "xmm", "ymm", "key"};
    static constexpr std::array<std::string_view, 8> kEndings = {"password", "passwd", "pwd",           "sbmm",
                                                                 "token",    "secret", "authorization", "cookie"};
    for (std::string_view w : kExact)
        if (n == w) return true;
    for (std::string_view w : kEndings)
        if (endsWith(n, w)) return true;
    return lastWord(name) == "key";
}

std::string maskSecrets(std::string_view text) { return maskNumbers(PairMasker(text).run()); }

}  // namespace qwt
