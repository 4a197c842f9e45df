#include "codedict/evaluator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// Significant digits kept after every operation, as the platform writes its floating values.
constexpr std::size_t kSignificant = 15;
// Decimal exponent range of the platform's floating values: beyond the top is an overflow,
// below the bottom the value vanishes to 0.
constexpr long kMaxMagnitude = 308;
constexpr long kMinMagnitude = -324;

[[noreturn]] void conversionError(std::string_view text) {
    throw EvalError(EvalError::Kind::Conversion, "'" + std::string(text) + "' is not a valid floating point value");
}

// An exact decimal: (-1)^neg x digits x 10^exp; digits without leading or trailing zeros,
// empty for zero.
struct Decimal {
    bool neg = false;
    std::string digits;
    long exp = 0;

    bool isZero() const { return digits.empty(); }
    // Position of the most significant digit plus one (the value lies in [10^(m-1), 10^m)).
    long magnitude() const { return static_cast<long>(digits.size()) + exp; }

    void normalize() {
        std::size_t lead = digits.find_first_not_of('0');
        if (lead == std::string::npos) {
            digits.clear();
            exp = 0;
            neg = false;
            return;
        }
        digits.erase(0, lead);
        std::size_t last = digits.find_last_not_of('0');
        exp += static_cast<long>(digits.size() - 1 - last);
        digits.erase(last + 1);
        if (magnitude() > kMaxMagnitude + 1)
            throw EvalError(EvalError::Kind::Arithmetic, "Floating point overflow");
        if (magnitude() < kMinMagnitude) *this = Decimal();
    }

    // Half away from zero to `places` significant digits.
    void roundSignificant(std::size_t places) {
        if (digits.size() <= places) return;
        const bool up = digits[places] >= '5';
        exp += static_cast<long>(digits.size() - places);
        digits.resize(places);
        if (up) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) digits.insert(digits.begin(), '1');
            else ++digits[i - 1];
        }
        normalize();
    }

    static std::optional<Decimal> parse(std::string_view raw) {
        const std::string t = trim(raw);
        std::size_t i = 0;
        Decimal d;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.neg = t[i++] == '-';
        std::size_t mantissa = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') d.digits += t[i++], ++mantissa;
        if (i < t.size() && t[i] == '.') {
            ++i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') d.digits += t[i++], ++mantissa, --d.exp;
        }
        if (mantissa == 0) return std::nullopt;
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            ++i;
            bool eneg = false;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
            long e = 0;
            std::size_t expDigits = 0;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                if (e < 100000) e = e * 10 + (t[i] - '0');
                ++i, ++expDigits;
            }
            if (expDigits == 0) return std::nullopt;
            d.exp += eneg ? -e : e;
        }
        if (i != t.size()) return std::nullopt;
        try {
            d.normalize();
        } catch (const EvalError&) {
            return std::nullopt;
        }
        return d;
    }

    static Decimal number(std::string_view text) {
        auto d = parse(text);
        if (!d) conversionError(text);
        return *d;
    }

    std::string toString() const {
        if (isZero()) return "0";
        std::string s = neg ? "-" : "";
        if (exp >= 0) {
            s += digits;
            s.append(static_cast<std::size_t>(exp), '0');
        } else {
            const long intDigits = magnitude();
            if (intDigits > 0) {
                s += digits.substr(0, static_cast<std::size_t>(intDigits));
                s += '.';
                s += digits.substr(static_cast<std::size_t>(intDigits));
            } else {
                s += "0.";
                s.append(static_cast<std::size_t>(-intDigits), '0');
                s += digits;
            }
        }
        return s;
    }
};

// --- Magnitude arithmetic on digit texts (most significant first) -----------------------------

int compareDigits(const std::string& a, const std::string& b) {
    std::size_t la = a.find_first_not_of('0'), lb = b.find_first_not_of('0');
    std::string_view va = la == std::string::npos ? std::string_view() : std::string_view(a).substr(la);
    std::string_view vb = lb == std::string::npos ? std::string_view() : std::string_view(b).substr(lb);
    if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
    int c = va.compare(vb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string addDigits(const std::string& a, const std::string& b) {
    std::string r;
    r.reserve(std::max(a.size(), b.size()) + 1);
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int s = carry;
        if (i < a.size()) s += a[a.size() - 1 - i] - '0';
        if (i < b.size()) s += b[b.size() - 1 - i] - '0';
        r.push_back(static_cast<char>('0' + s % 10));
        carry = s / 10;
    }
    std::reverse(r.begin(), r.end());
    return r;
}

// a - b with a >= b.
std::string subDigits(const std::string& a, const std::string& b) {
    std::string r;
    r.reserve(a.size());
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int s = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = s < 0;
        if (s < 0) s += 10;
        r.push_back(static_cast<char>('0' + s));
    }
    std::reverse(r.begin(), r.end());
    return r;
}

std::string mulDigits(const std::string& a, const std::string& b) {
    std::vector<int> acc(a.size() + b.size(), 0);
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;) acc[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (std::size_t k = acc.size(); k-- > 1;) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    std::string r;
    r.reserve(acc.size());
    for (int v : acc) r.push_back(static_cast<char>('0' + v));
    return r;
}

Decimal addSigned(Decimal a, Decimal b) {
    if (a.isZero()) return b;
    if (b.isZero()) return a;
    const long e = std::min(a.exp, b.exp);
    // Operands this far apart exceed the floating range anyway; normalize() has bounded them.
    a.digits.append(static_cast<std::size_t>(a.exp - e), '0');
    b.digits.append(static_cast<std::size_t>(b.exp - e), '0');
    Decimal r;
    r.exp = e;
    if (a.neg == b.neg) {
        r.digits = addDigits(a.digits, b.digits);
        r.neg = a.neg;
    } else if (compareDigits(a.digits, b.digits) >= 0) {
        r.digits = subDigits(a.digits, b.digits);
        r.neg = a.neg;
    } else {
        r.digits = subDigits(b.digits, a.digits);
        r.neg = b.neg;
    }
    r.normalize();
    return r;
}

Decimal multiply(const Decimal& a, const Decimal& b) {
    if (a.isZero() || b.isZero()) return Decimal();
    Decimal r;
    r.digits = mulDigits(a.digits, b.digits);
    r.exp = a.exp + b.exp;
    r.neg = a.neg != b.neg;
    r.normalize();
    return r;
}

Decimal divide(const Decimal& a, const Decimal& b) {
    if (b.isZero()) throw EvalError(EvalError::Kind::Arithmetic, "Floating point division by zero");
    if (a.isZero()) return Decimal();
    // Enough quotient digits that the digit deciding the rounding is exact.
    const std::size_t want = kSignificant + 3;
    std::size_t extra = 0;
    if (b.digits.size() + want > a.digits.size()) extra = b.digits.size() + want - a.digits.size();
    const std::string dividend = a.digits + std::string(extra, '0');
    std::string q, rem;
    for (char c : dividend) {
        rem.push_back(c);
        int n = 0;
        while (compareDigits(rem, b.digits) >= 0) {
            rem = subDigits(rem, b.digits);
            ++n;
        }
        std::size_t lead = rem.find_first_not_of('0');
        rem = lead == std::string::npos ? std::string() : rem.substr(lead);
        q.push_back(static_cast<char>('0' + n));
    }
    Decimal r;
    r.digits = q;
    r.exp = a.exp - b.exp - static_cast<long>(extra);
    r.neg = a.neg != b.neg;
    r.normalize();
    return r;
}

int compare(const Decimal& a, const Decimal& b) {
    Decimal d = addSigned(a, Decimal{!b.neg && !b.isZero(), b.digits, b.exp});
    if (d.isZero()) return 0;
    return d.neg ? -1 : 1;
}

std::string written(Decimal d) {
    d.roundSignificant(kSignificant);
    return d.toString();
}

// --- Tokens and the precedence relation -------------------------------------------------------

constexpr std::array<std::string_view, 17> kOperators = {
    "+", "-", "*", "/", "(", ")", "#", ">", "<", ">=", "<=", "=", "<>", "&", ":", ",", "max("};

// Positions in kOperators the evaluation tells apart.
constexpr int kOpenBracket = 4, kCloseBracket = 5, kEndMark = 6, kComma = 15, kMax = 16;

// Rows: operator on top of the stack; columns: incoming operator (order of kOperators).
constexpr std::array<std::string_view, 17> kRelation = {
    "RRSSSRRRRRRRRRRRS",  // +
    "RRSSSRRRRRRRRRRRS",  // -
    "RRRRSRRRRRRRRRRRS",  // *
    "RRRRSRRRRRRRRRRRS",  // /
    "SSSSSMRSSSSSSSSSS",  // (
    "RRRRMRRRRRRRRRRRM",  // )
    "SSSSSSSSSSSSSSSSS",  // #
    "SSSSSRRRRRRRRRRRS",  // >
    "SSSSSRRRRRRRRRRRS",  // <
    "SSSSSRRRRRRRRRRRS",  // >=
    "SSSSSRRRRRRRRRRRS",  // <=
    "SSSSSRRRRRRRRRRRS",  // =
    "SSSSSRRRRRRRRRRRS",  // <>
    "SSSSSRRSSSSSSRRRS",  // &
    "SSSSSRRSSSSSSSRRS",  // :
    "SSSSSMRSSSSSSSSSS",  // ,
    "SSSSSMRSSSSSSSSSS",  // max(
};

// The operator's position in kOperators; -1 for an operand. Told by length and first character
// (every token is looked up several times, most of them operands).
int operatorIndex(std::string_view token) {
    switch (token.size()) {
        case 1:
            switch (token[0]) {
                case '+': return 0;
                case '-': return 1;
                case '*': return 2;
                case '/': return 3;
                case '(': return 4;
                case ')': return 5;
                case '#': return 6;
                case '>': return 7;
                case '<': return 8;
                case '=': return 11;
                case '&': return 13;
                case ':': return 14;
                case ',': return 15;
                default: return -1;
            }
        case 2:
            if (token == ">=") return 9;
            if (token == "<=") return 10;
            if (token == "<>") return 12;
            return -1;
        case 4: return token == "max(" ? 16 : -1;
        default: return -1;
    }
}

// By the operators' positions in kOperators; -1 (no operator) relates as 'R'.
char relation(int r, int c) {
    if (r < 0 || c < 0) return 'R';
    return kRelation[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

bool isDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Whether `next` (no blank) joins the token read so far: digits and points run together, as do
// ">=", "<=", "<>" and the letters of "max(". A minus always starts a token of its own, so a
// token never holds one after its first character.
bool mayContinue(const std::string& token, char next) {
    if (token.empty()) return true;
    if (next == '-') return false;
    if (isDigitOrPoint(token.back()) && isDigitOrPoint(next)) return true;
    if (token.size() == 1 && ((token[0] == '>' && next == '=') || (token[0] == '<' && (next == '=' || next == '>'))))
        return true;
    constexpr std::string_view kMax = "max(";
    if (token.size() >= kMax.size()) return false;
    char joined[4];
    token.copy(joined, token.size());
    joined[token.size()] = next;
    return kMax.find(std::string_view(joined, token.size() + 1)) != std::string_view::npos;
}

// --- Fixed-point arithmetic for the common case ----------------------------------------------
//
// The amounts, rates and parameters a formula meets are short decimals (two or four places). Their
// sums, differences, products and comparisons are computed here on 64-bit integers scaled by a
// power of ten, which gives exactly the digit-text result wherever it applies: every operand a
// plain decimal of at most 18 digits and 9 places, no overflow, and a result of at most 15
// significant digits (so that rounding to 15 digits leaves it as it is). Anything else goes the
// digit-text way.

constexpr std::int64_t kPow10[] = {1,          10,          100,          1000,          10000,
                                   100000,     1000000,     10000000,     100000000,     1000000000,
                                   10000000000, 100000000000, 1000000000000, 10000000000000,
                                   100000000000000, 1000000000000000, 10000000000000000,
                                   100000000000000000, 1000000000000000000};

// value = units / 10^places.
struct Fixed {
    std::int64_t units = 0;
    int places = 0;
};

bool parseFixed(std::string_view t, Fixed& out) {
    std::size_t i = 0;
    const bool neg = !t.empty() && t[0] == '-';
    if (neg) i = 1;
    std::int64_t units = 0;
    int digits = 0, places = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 18) return false;
            units = units * 10 + (c - '0');
            if (point) ++places;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0 || places > 9) return false;
    out.units = neg ? -units : units;
    out.places = places;
    return true;
}

// Both at the larger number of places; false on overflow.
bool align(Fixed& a, Fixed& b) {
    Fixed& fewer = a.places < b.places ? a : b;
    const int places = std::max(a.places, b.places);
    if (__builtin_mul_overflow(fewer.units, kPow10[places - fewer.places], &fewer.units)) return false;
    fewer.places = places;
    return true;
}

// The shortest plain text of the value, as the digit-text way writes it; nullopt where that
// way would round it (more than 15 significant digits).
std::optional<std::string> fixedText(Fixed v) {
    if (v.units == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    if (v.units == 0) return std::string("0");
    while (v.places > 0 && v.units % 10 == 0) {
        v.units /= 10;
        --v.places;
    }
    const bool neg = v.units < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(neg ? -v.units : v.units);
    std::uint64_t significant = magnitude;
    while (significant % 10 == 0) significant /= 10;
    if (significant >= static_cast<std::uint64_t>(kPow10[kSignificant])) return std::nullopt;
    std::string whole = std::to_string(magnitude / static_cast<std::uint64_t>(kPow10[v.places]));
    std::string text = neg ? "-" + whole : whole;
    if (v.places > 0) {
        std::string fraction = std::to_string(magnitude % static_cast<std::uint64_t>(kPow10[v.places]));
        text += '.';
        text.append(static_cast<std::size_t>(v.places) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

// The operator's result computed on fixed-point values; nullopt where the digit-text way must
// decide.
std::optional<std::string> applyFixed(std::string_view op, const std::string& a, const std::string& b) {
    Fixed x, y;
    if (op.empty() || !parseFixed(a, x) || !parseFixed(b, y)) return std::nullopt;
    auto truth = [](bool v) { return std::optional<std::string>(v ? "1" : "0"); };
    switch (op[0]) {
        case '+':
        case '-': {
            if (op.size() != 1 || !align(x, y)) return std::nullopt;
            Fixed r{0, x.places};
            const bool overflow = op[0] == '+' ? __builtin_add_overflow(x.units, y.units, &r.units)
                                               : __builtin_sub_overflow(x.units, y.units, &r.units);
            if (overflow) return std::nullopt;
            return fixedText(r);
        }
        case '*': {
            Fixed r{0, x.places + y.places};
            if (op.size() != 1 || r.places > 18 || __builtin_mul_overflow(x.units, y.units, &r.units))
                return std::nullopt;
            return fixedText(r);
        }
        case '&':
            return op.size() == 1 ? truth(x.units != 0 && y.units != 0) : std::nullopt;
        default:
            break;
    }
    if (!align(x, y)) return std::nullopt;
    if (op == ">") return truth(x.units > y.units);
    if (op == "<") return truth(x.units < y.units);
    if (op == ">=") return truth(x.units >= y.units);
    if (op == "<=") return truth(x.units <= y.units);
    if (op == "=") return truth(x.units == y.units);
    if (op == "<>") return truth(x.units != y.units);
    return std::nullopt;
}

// The largest of the arguments as max( gives it, on fixed-point values; nullopt where the
// digit-text way must decide.
std::optional<std::string> maxFixed(const std::vector<std::string>& arguments) {
    std::optional<Fixed> best;
    for (const std::string& argument : arguments) {
        Fixed v;
        if (!parseFixed(argument, v)) return std::nullopt;
        if (best) {
            Fixed a = v, b = *best;
            if (!align(a, b)) return std::nullopt;
            if (a.units <= b.units) continue;
        }
        best = v;
    }
    if (!best) return std::nullopt;
    return fixedText(*best);
}

std::string applyOperator(std::string_view op, const std::string& a, const std::string& b, bool fixed) {
    if (fixed) {
        if (auto r = applyFixed(op, a, b)) return std::move(*r);
    }
    if (op == "+") {
        if (!a.empty() && !b.empty()) return written(addSigned(Decimal::number(a), Decimal::number(b)));
        if (a.empty() && b.empty()) return "0";
        return a + b;
    }
    if (op == "-") {
        Decimal right = Decimal::number(b);
        right.neg = !right.neg && !right.isZero();
        if (a.empty()) return written(right);
        return written(addSigned(Decimal::number(a), right));
    }
    if (op == "*") return written(multiply(Decimal::number(a), Decimal::number(b)));
    if (op == "/") return written(divide(Decimal::number(a), Decimal::number(b)));
    auto truth = [](bool v) { return std::string(v ? "1" : "0"); };
    if (op == ">") return truth(compare(Decimal::number(a), Decimal::number(b)) > 0);
    if (op == "<") return truth(compare(Decimal::number(a), Decimal::number(b)) < 0);
    if (op == ">=") return truth(compare(Decimal::number(a), Decimal::number(b)) >= 0);
    if (op == "<=") return truth(compare(Decimal::number(a), Decimal::number(b)) <= 0);
    if (op == "=") return truth(compare(Decimal::number(a), Decimal::number(b)) == 0);
    if (op == "<>") return truth(compare(Decimal::number(a), Decimal::number(b)) != 0);
    if (op == "&") return truth(!Decimal::number(a).isZero() && !Decimal::number(b).isZero());
    if (op == ":") return Decimal::number(a).isZero() ? "0" : b;
    // A bracket, a comma or the end mark left to be applied: the brackets do not balance.
    throw EvalError(EvalError::Kind::Conversion, "Invalid expression near '" + std::string(op) + "'");
}

}  // namespace

std::string TCalcStack::pop() {
    if (items_.empty()) return {};
    std::string top = std::move(items_.back());
    items_.pop_back();
    return top;
}

TCalcExpr::TCalcExpr(std::string_view text) : text_(lowerCase(text) + "#") {}

std::string TCalcExpr::nextToken() {
    if (pos_ >= text_.size()) {
        exhausted_ = true;
        return {};
    }
    // Blanks are dropped wherever they stand, inside a token too.
    std::string token;
    if (text_[pos_] != ' ') token.push_back(text_[pos_]);
    for (;;) {
        ++pos_;
        if (pos_ >= text_.size()) break;
        const char next = text_[pos_];
        if (next == ' ') continue;
        if (!mayContinue(token, next)) break;
        token.push_back(next);
    }
    return token;
}

namespace {

// The operators of an evaluation by their positions in kOperators: told apart without comparing
// texts. Taken from an empty stack: -1, which reads as no operator (an empty text). The end mark
// lies at the bottom; a formula's few operators stay in place, only a deeper stack takes memory.
class OperatorStack {
public:
    OperatorStack() { push(kEndMark); }
    void push(int op) {
        if (size_ < kInline)
            inline_[size_] = op;
        else
            spill_.push_back(op);
        ++size_;
    }
    int peek() const {
        if (size_ == 0) return -1;
        return size_ <= kInline ? inline_[size_ - 1] : spill_.back();
    }
    int pop() {
        if (size_ == 0) return -1;
        if (--size_ < kInline) return inline_[size_];
        const int top = spill_.back();
        spill_.pop_back();
        return top;
    }

private:
    static constexpr std::size_t kInline = 32;
    int inline_[kInline];
    std::vector<int> spill_;
    std::size_t size_ = 0;
};

// The two-stack evaluation over a source of tokens (nextToken(), exhausted()), as TCalcExpr cuts
// them.
// `fixed`: the common operations on short decimals computed on scaled integers (the same results).
template <class Source>
std::string evaluateTokens(Source& expr, bool fixed = true) {
    TCalcStack operands;
    OperatorStack operators;
    // One token of look-ahead for a minus sign in front of a number.
    std::string token;
    bool atEnd = false;
    std::optional<std::pair<std::string, bool>> pending;
    auto advance = [&] {
        if (pending) {
            token = std::move(pending->first);
            atEnd = pending->second;
            pending.reset();
        } else {
            token = expr.nextToken();
            atEnd = expr.exhausted();
        }
    };
    // True where the next token must be an operand: at the start, after "(", "max(", "," and
    // every other operator except ")".
    bool operandExpected = true;
    advance();
    while (!(token == "#" && operators.peek() == kEndMark) && !atEnd) {
        if (token == "-" && operandExpected) {
            // A minus where an operand belongs signs the number after it. The two-stack scheme
            // would otherwise take the operand left of it, so 800--100 came out as -900.
            std::string following = expr.nextToken();
            const bool followingEnd = expr.exhausted();
            if (!following.empty() && isDigitOrPoint(following.front()) && IsDecimalText(following)) {
                operands.push("-" + following);
                operandExpected = false;
                advance();
                continue;
            }
            pending.emplace(std::move(following), followingEnd);
        }
        const int incoming = operatorIndex(token);
        if (incoming < 0) {
            operands.push(token);
            operandExpected = false;
            advance();
            continue;
        }
        switch (relation(operators.peek(), incoming)) {
            case 'S':
                operators.push(incoming);
                operandExpected = incoming != kCloseBracket;
                advance();
                break;
            case 'M': {
                int t = operators.pop();
                operandExpected = false;
                if (t == kOpenBracket) {
                    advance();
                    break;
                }
                std::size_t n = 1;
                while (t == kComma) {
                    ++n;
                    t = operators.pop();
                }
                // A bracket closing something other than "(" or "max(": nothing to compute.
                if (t != kMax) throw EvalError(EvalError::Kind::Conversion, "Invalid expression near ')'");
                std::vector<std::string> arguments(n);
                for (std::size_t i = 0; i < n; ++i) arguments[i] = operands.pop();
                std::optional<std::string> largest = fixed ? maxFixed(arguments) : std::nullopt;
                if (!largest) {
                    std::optional<Decimal> best;
                    for (const std::string& argument : arguments) {
                        Decimal v = Decimal::number(argument);
                        if (!best || compare(v, *best) > 0) best = v;
                    }
                    largest = written(*best);
                }
                operands.push(std::move(*largest));
                advance();
                break;
            }
            default: {
                const int op = operators.pop();
                const std::string right = operands.pop();
                const std::string left = operands.pop();
                operands.push(applyOperator(op < 0 ? std::string_view() : kOperators[static_cast<std::size_t>(op)],
                                            left, right, fixed));
                break;
            }
        }
    }
    return operands.peek();
}

// The tokens of a compiled formula with each variable's value tokens in its place.
class CompiledSource {
public:
    CompiledSource(const std::vector<std::string>* tokens, const std::vector<int>* variables,
                   const std::vector<std::vector<std::string>>& values)
        : tokens_(tokens), variables_(variables), values_(values) {}

    std::string nextToken() {
        for (;;) {
            if (inValue_) {
                const auto& value = values_[static_cast<std::size_t>(variable_)];
                if (valueAt_ < value.size()) return value[valueAt_++];
                inValue_ = false;
            }
            if (at_ >= tokens_->size()) {
                exhausted_ = true;
                return {};
            }
            const std::size_t k = at_++;
            if ((*variables_)[k] < 0) return (*tokens_)[k];
            inValue_ = true;
            variable_ = (*variables_)[k];
            valueAt_ = 0;
        }
    }
    bool exhausted() const { return exhausted_; }

private:
    const std::vector<std::string>* tokens_;
    const std::vector<int>* variables_;
    const std::vector<std::vector<std::string>>& values_;
    std::size_t at_ = 0;
    bool inValue_ = false;
    int variable_ = -1;
    std::size_t valueAt_ = 0;
    bool exhausted_ = false;
};

}  // namespace

std::string CalcFormula(std::string_view text) {
    if (IsDecimalText(text)) return std::string(text);
    TCalcExpr expr(text);
    return evaluateTokens(expr);
}

std::string CalcFormulaByDigits(std::string_view text) {
    if (IsDecimalText(text)) return std::string(text);
    TCalcExpr expr(text);
    return evaluateTokens(expr, false);
}

bool TCompiledFormula::isPlainValue(std::string_view value) {
    std::size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < value.size(); ++i) {
        if (value[i] >= '0' && value[i] <= '9') {
            digit = true;
        } else if (value[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

std::shared_ptr<const TCompiledFormula> TCompiledFormula::compile(std::string_view text,
                                                                  const std::vector<std::string>& names) {
    // Each name becomes a mark of its own, a control character no formula holds.
    if (names.empty() || names.size() > 8) return nullptr;
    for (char c : text)
        if (c >= 1 && c <= 8) return nullptr;
    std::string marked(text);
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].empty()) return nullptr;
        marked = replaceAllText(marked, names[k], std::string(1, static_cast<char>(1 + k)));
    }
    auto isMark = [](char c) { return c >= 1 && c <= 8; };
    // No value may run into a neighbour: the cutter joins digits and points across blanks.
    bool anyMark = false, onlyNumberChars = true;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const char c = marked[i];
        if (!isMark(c)) {
            if (!(isDigitOrPoint(c) || c == '+' || c == '-' || c == 'e' || c == 'E' ||
                  std::isspace(static_cast<unsigned char>(c))))
                onlyNumberChars = false;
            continue;
        }
        anyMark = true;
        std::size_t left = i;
        while (left > 0 && marked[left - 1] == ' ') --left;
        if (left > 0 && (isDigitOrPoint(marked[left - 1]) || isMark(marked[left - 1]))) return nullptr;
        std::size_t right = i + 1;
        while (right < marked.size() && marked[right] == ' ') ++right;
        if (right < marked.size() && (isDigitOrPoint(marked[right]) || isMark(marked[right]))) return nullptr;
    }
    // A text that may read as a number once its values are in is given back whole by CalcFormula.
    if (!anyMark || onlyNumberChars) return nullptr;
    auto compiled = std::make_shared<TCompiledFormula>();
    compiled->names_ = names.size();
    TCalcExpr expr(marked);
    for (std::string t = expr.nextToken(); !expr.exhausted(); t = expr.nextToken()) {
        if (t.size() == 1 && isMark(t[0])) {
            compiled->texts_.emplace_back();
            compiled->variables_.push_back(t[0] - 1);
            continue;
        }
        for (char c : t)
            if (isMark(c)) return nullptr;
        compiled->texts_.push_back(std::move(t));
        compiled->variables_.push_back(-1);
    }
    for (const std::string& t : compiled->texts_) {
        Cut cut;
        cut.op = operatorIndex(t);
        Fixed value;
        if (cut.op < 0 && !t.empty() && parseFixed(t, value)) {
            cut.fixed = true;
            cut.units = value.units;
            cut.places = value.places;
        }
        cut.decimal = cut.op < 0 && !t.empty() && IsDecimalText(t);
        compiled->cuts_.push_back(cut);
    }
    return compiled;
}

namespace {

// An operand of the fixed-point evaluation: its value, and the text the digit-text way would hold
// for it (a computed result: the shortest text of the value; otherwise the token as written).
struct FixedOperand {
    Fixed value;
    bool computed = false;
    bool negated = false;  // a written number with the minus in front of it
    std::string_view written;
};

// The value with the trailing zeros of its places dropped, as its text gives it back.
Fixed normalized(Fixed v) {
    while (v.places > 0 && v.units % 10 == 0) {
        v.units /= 10;
        --v.places;
    }
    return v;
}

// Whether the computed value's text exists and reads back as the same value: fixedText gives it
// (at most 15 significant digits) and parseFixed takes it (at most 18 digits and 9 places).
bool readsBack(Fixed v) {
    if (v.units == std::numeric_limits<std::int64_t>::min() || v.places > 9) return false;
    std::uint64_t magnitude = static_cast<std::uint64_t>(v.units < 0 ? -v.units : v.units);
    // Below 10^15: at most 15 significant digits, and at most 15 digits with the places (9 at most).
    if (magnitude < static_cast<std::uint64_t>(kPow10[kSignificant])) return true;
    std::uint64_t significant = magnitude;
    while (significant % 10 == 0) significant /= 10;
    if (significant >= static_cast<std::uint64_t>(kPow10[kSignificant])) return false;
    int digits = v.places;
    std::uint64_t whole = magnitude / static_cast<std::uint64_t>(kPow10[v.places]);
    int wholeDigits = 1;
    while (whole >= 10) {
        whole /= 10;
        ++wholeDigits;
    }
    return digits + wholeDigits <= 18;
}

}  // namespace

// The two-stack evaluation of evaluateTokens on scaled integers: the same steps, each operand a
// value instead of a text. It gives up (none) wherever the text way would leave the fixed-point
// path or could fail, so that what it answers is what the text way answers.
std::optional<TCompiledFormula::Scaled> TCompiledFormula::evaluateScaled(std::span<const std::string_view> values) const {
    // Operands of a fixed depth, deeper than any formula of the file: a deeper one goes the text way.
    constexpr std::size_t kDepth = 32;
    // Room for the operands, not filled in beforehand: only those pushed are read.
    struct Operands {
        alignas(FixedOperand) unsigned char room[kDepth * sizeof(FixedOperand)];
        std::size_t size = 0;
        FixedOperand* items() { return std::launder(reinterpret_cast<FixedOperand*>(room)); }
        bool empty() const { return size == 0; }
        FixedOperand& back() { return items()[size - 1]; }
        void pop_back() { --size; }
    } operands;
    static_assert(std::is_trivially_copyable_v<FixedOperand> && std::is_trivially_destructible_v<FixedOperand>);
    OperatorStack operators;
    auto pushOperand = [&](const FixedOperand& operand) {
        if (operands.size == kDepth) return false;
        new (&operands.items()[operands.size++]) FixedOperand(operand);
        return true;
    };
    // Each value's digits (after its minus) read once, however often its name stands.
    std::array<Fixed, 8> valueFixed;
    std::array<bool, 8> valueReads{};
    if (values.size() > valueFixed.size()) return std::nullopt;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::string_view v = values[k];
        valueReads[k] = !v.empty() && parseFixed(v[0] == '-' ? v.substr(1) : v, valueFixed[k]);
    }
    // The tokens: a variable's value is one operand, or a minus and the digits after it.
    struct Item {
        int op;
        const Cut* cut;          // a token of the text
        std::string_view value;  // a variable's digits
        bool end;
        int variable = -1;       // whose digits
    };
    std::size_t at = 0, valueAt = 0;
    int variable = -1;
    auto next = [&]() -> Item {
        for (;;) {
            if (variable >= 0) {
                const std::string_view v = values[static_cast<std::size_t>(variable)];
                const bool signedValue = v[0] == '-';
                if (valueAt == 0 && signedValue) {
                    valueAt = 1;
                    return {1, nullptr, {}, false};
                }
                if (valueAt < 2) {
                    valueAt = 2;
                    return {-1, nullptr, signedValue ? v.substr(1) : v, false, variable};
                }
                variable = -1;
            }
            if (at >= texts_.size()) return {-1, nullptr, {}, true};
            const std::size_t k = at++;
            if (variables_[k] >= 0) {
                variable = variables_[k];
                valueAt = 0;
                continue;
            }
            return {cuts_[k].op, &cuts_[k], {}, false};
        }
    };
    auto operandOf = [&](const Item& item, FixedOperand& out) {
        if (item.cut) {
            if (!item.cut->fixed) return false;
            out.value = {item.cut->units, item.cut->places};
            out.written = texts_[static_cast<std::size_t>(&*item.cut - cuts_.data())];
            return true;
        }
        out.written = item.value;
        if (item.variable < 0) return parseFixed(item.value, out.value);
        out.value = valueFixed[static_cast<std::size_t>(item.variable)];
        return valueReads[static_cast<std::size_t>(item.variable)];
    };
    auto isEndMark = [&](const Item& item) { return item.op == kEndMark; };
    auto pop = [&](FixedOperand& out) {
        if (operands.empty()) return false;
        out = operands.back();
        operands.pop_back();
        return true;
    };
    auto truth = [](bool v) { return FixedOperand{{v ? 1 : 0, 0}, true, false, {}}; };

    Item token = next();
    bool operandExpected = true;
    while (!(isEndMark(token) && operators.peek() == kEndMark) && !token.end) {
        if (token.op == 1 && operandExpected) {
            // A minus signing the number after it; anything else after it: the text way decides.
            const Item following = next();
            if (following.end || following.op >= 0) return std::nullopt;
            const bool decimal = following.cut ? following.cut->decimal : IsDecimalText(following.value);
            const std::string_view text =
                following.cut ? std::string_view(texts_[static_cast<std::size_t>(following.cut - cuts_.data())])
                              : following.value;
            if (text.empty() || !isDigitOrPoint(text.front()) || !decimal) return std::nullopt;
            FixedOperand operand;
            if (!operandOf(following, operand)) return std::nullopt;
            operand.value.units = -operand.value.units;
            operand.negated = true;
            if (!pushOperand(operand)) return std::nullopt;
            operandExpected = false;
            token = next();
            continue;
        }
        if (token.op < 0) {
            FixedOperand operand;
            if (!operandOf(token, operand) || !pushOperand(operand)) return std::nullopt;
            operandExpected = false;
            token = next();
            continue;
        }
        switch (relation(operators.peek(), token.op)) {
            case 'S':
                operators.push(token.op);
                operandExpected = token.op != kCloseBracket;
                token = next();
                break;
            case 'M': {
                int t = operators.pop();
                operandExpected = false;
                if (t == kOpenBracket) {
                    token = next();
                    break;
                }
                std::size_t n = 1;
                while (t == kComma) {
                    ++n;
                    t = operators.pop();
                }
                if (t != kMax || operands.size < n) return std::nullopt;
                // maxFixed: the arguments from the top of the stack down, the first of the largest.
                std::optional<Fixed> best;
                for (std::size_t i = 0; i < n; ++i) {
                    FixedOperand argument;
                    pop(argument);
                    if (best) {
                        Fixed a = argument.value, b = *best;
                        if (!align(a, b)) return std::nullopt;
                        if (a.units <= b.units) continue;
                    }
                    best = argument.value;
                }
                const Fixed largest = normalized(*best);
                if (!readsBack(largest)) return std::nullopt;
                pushOperand({largest, true, false, {}});
                token = next();
                break;
            }
            default: {
                const int op = operators.pop();
                FixedOperand right, left;
                if (!pop(right) || !pop(left)) return std::nullopt;
                Fixed x = left.value, y = right.value;
                FixedOperand result;
                switch (op) {
                    case 0:
                    case 1: {
                        if (!align(x, y)) return std::nullopt;
                        Fixed r{0, x.places};
                        const bool overflow = op == 0 ? __builtin_add_overflow(x.units, y.units, &r.units)
                                                      : __builtin_sub_overflow(x.units, y.units, &r.units);
                        if (overflow) return std::nullopt;
                        result = {normalized(r), true, false, {}};
                        break;
                    }
                    case 2: {
                        Fixed r{0, x.places + y.places};
                        if (r.places > 18 || __builtin_mul_overflow(x.units, y.units, &r.units)) return std::nullopt;
                        result = {normalized(r), true, false, {}};
                        break;
                    }
                    case 13:
                        result = truth(x.units != 0 && y.units != 0);
                        break;
                    case 7:
                    case 8:
                    case 9:
                    case 10:
                    case 11:
                    case 12:
                        if (!align(x, y)) return std::nullopt;
                        result = truth(op == 7    ? x.units > y.units
                                       : op == 8  ? x.units < y.units
                                       : op == 9  ? x.units >= y.units
                                       : op == 10 ? x.units <= y.units
                                       : op == 11 ? x.units == y.units
                                                  : x.units != y.units);
                        break;
                    case 14:
                        // The text way: both read, then "0" when the condition is zero, else the
                        // right operand as it stands.
                        if (!align(x, y)) return std::nullopt;
                        result = left.value.units == 0 ? truth(false) : right;
                        break;
                    default:
                        return std::nullopt;  // a division, or brackets that do not balance
                }
                if (result.computed && !readsBack(result.value)) return std::nullopt;
                pushOperand(result);
                break;
            }
        }
    }
    if (operands.empty()) return std::nullopt;
    const FixedOperand& top = operands.back();
    return Scaled{top.value.units, top.value.places, top.computed, top.negated, top.written};
}

std::optional<std::string> TCompiledFormula::evaluateFixed(const std::vector<std::string_view>& values) const {
    const auto top = evaluateScaled(values);
    if (!top) return std::nullopt;
    if (top->computed) return fixedText({top->units, top->places});
    std::string text = top->negated ? "-" : "";
    text += top->written;
    return text;
}

std::optional<Currency> TCompiledFormula::evaluateMoney(std::span<const std::string_view> values) const {
    if (values.size() != names_) return std::nullopt;
    for (std::string_view v : values)
        if (!isPlainValue(v)) return std::nullopt;
    const auto top = evaluateScaled(values);
    if (!top) return std::nullopt;
    if (!top->computed) {
        std::string text = top->negated ? "-" : "";
        text += top->written;
        return DecimalTextToCurrency(text);
    }
    // A computed value reads back exactly from its text (evaluateScaled keeps no other), so the
    // text's money is the value rounded half away from zero to four places, within 18 digits.
    constexpr std::int64_t kLimit = 1'000'000'000'000'000'000;  // 10^18 ten-thousandths
    std::int64_t raw = 0;
    if (top->places <= 4) {
        if (__builtin_mul_overflow(top->units, kPow10[4 - top->places], &raw)) return std::nullopt;
    } else {
        const std::int64_t scale = kPow10[top->places - 4];
        raw = top->units / scale;
        const std::int64_t rest = top->units % scale;
        if (rest >= scale - rest) ++raw;
        else if (-rest >= scale + rest) --raw;
    }
    if (raw >= kLimit || raw <= -kLimit) return std::nullopt;
    return Currency::fromRaw(raw);
}

std::string TCompiledFormula::evaluate(const std::vector<std::string_view>& values) const {
    if (values.size() != names_) throw std::invalid_argument("TCompiledFormula: wrong number of values");
    for (std::string_view v : values)
        if (!isPlainValue(v)) throw std::invalid_argument("TCompiledFormula: not a plain value");
    if (auto fixed = evaluateFixed(values)) return std::move(*fixed);
    std::vector<std::vector<std::string>> valueTokens;
    valueTokens.reserve(values.size());
    for (std::string_view v : values) {
        // A plain value is cut into its minus and the digits after it, or is one token whole.
        if (v[0] == '-')
            valueTokens.push_back({std::string("-"), std::string(v.substr(1))});
        else
            valueTokens.push_back({std::string(v)});
    }
    CompiledSource source(&texts_, &variables_, valueTokens);
    return evaluateTokens(source);
}

std::optional<Currency> DecimalTextToCurrency(std::string_view text) {
    auto d = Decimal::parse(text);
    if (!d) return std::nullopt;
    if (d->isZero()) return Currency();
    // Four places, half away from zero, then the raw count of ten-thousandths.
    const long places = d->magnitude() + 4;
    if (places < 0) return Currency();
    if (places == 0) return Currency::fromRaw(d->digits[0] >= '5' ? (d->neg ? -1 : 1) : 0);
    d->roundSignificant(static_cast<std::size_t>(places));
    if (d->isZero()) return Currency();
    std::string raw = d->digits;
    const long shift = d->exp + 4;
    if (shift < 0) return std::nullopt;  // cannot happen after rounding to four places
    raw.append(static_cast<std::size_t>(shift), '0');
    if (raw.size() > 18) return std::nullopt;
    long long v = std::stoll(raw);
    return Currency::fromRaw(d->neg ? -v : v);
}

bool IsDecimalText(std::string_view text) { return Decimal::parse(text).has_value(); }

}  // namespace qwt
