/*
 * Rounds, parses, prints and calculates money held as a 64-bit count of ten-thousandths.
 * Arithmetic is worked out exactly in 128 bits, cut down once by roundDiv128 with the caller's
 * mode, and brought back to 64 bits through checked64, which throws instead of wrapping. Parsing
 * rounds its own decimal digits and answers unusable or out-of-range text with nullopt, while the
 * arithmetic reports overflow and division by zero as exceptions.
 */
#include "kernel/rtl/currency.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qwt {

namespace {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

constexpr i128 kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr i128 kMin64 = std::numeric_limits<std::int64_t>::min();

// num/den rounded with the mode; den != 0. Works on 128 bits so callers may pass exact products.
i128 roundDiv128(i128 num, i128 den, RoundMode mode) {
    // Division truncates toward zero, so q is already the Down result; the modes only decide
    // whether to step one further from zero.
    i128 q = num / den;
    i128 r = num % den;
    if (r == 0) return q;
    // Taken from the operands because q may be 0 and carry no sign: -3/4 under Up must give -1.
    const i128 sign = ((num < 0) != (den < 0)) ? -1 : 1;
    const i128 absR = r < 0 ? -r : r;
    const i128 absD = den < 0 ? -den : den;
    // absR < absD <= 2^127, so compare absR with absD - absR instead of doubling.
    const i128 rest = absD - absR;
    bool away = false;
    switch (mode) {
        case RoundMode::Down: away = false; break;
        case RoundMode::Up: away = true; break;
        case RoundMode::HalfUp: away = absR >= rest; break;
        // An exact tie moves only when q is odd: 25/10 stays 2, 35/10 becomes 4.
        case RoundMode::HalfEven: away = absR > rest || (absR == rest && (q % 2 != 0)); break;
    }
    return away ? q + sign : q;
}

// What reaches a clerk when a figure leaves the range of money and no caller names the total.
constexpr const char* kCurrencyOverflow = "金额超出范围：计算结果超过了最大范围，请检查！";

std::int64_t checked64(i128 v, const char* what) {
    if (v > kMax64 || v < kMin64) throw std::overflow_error(what);
    return static_cast<std::int64_t>(v);
}

constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000};

}  // namespace

std::int64_t roundDiv(std::int64_t num, std::int64_t den, RoundMode mode) {
    if (den == 0) throw std::domain_error("Division by zero");
    // The lowest 64-bit value divided by -1 exceeds 64 bits; the 128-bit quotient lets checked64
    // catch it.
    return checked64(roundDiv128(num, den, mode), kCurrencyOverflow);
}

Currency Currency::fromDouble(double v, RoundMode mode) {
    if (!std::isfinite(v) || std::fabs(v) >= 922337203685477.5808)
        throw std::overflow_error("Floating point overflow");
    if (v == 0.0) return Currency{};
    // Exact: v = m * 2^e with an integer m of at most 53 bits, so v * 10000 = m * 10000 / 2^-e.
    int exp = 0;
    double frac = std::frexp(v, &exp);                      // v = frac * 2^exp, 0.5 <= |frac| < 1
    auto m = static_cast<std::int64_t>(std::ldexp(frac, 53));  // exact
    exp -= 53;
    i128 num = static_cast<i128>(m) * Scale;
    if (exp >= 0) return fromRaw(checked64(num << exp, "Floating point overflow"));
    const int shift = -exp;
    // The limit keeps 1 << shift within signed 128 bits. An ordinary value such as 0.5 has m =
    // 2^52 and shift = 53, so 2^52 * 10000 / 2^53 gives raw 5000.
    if (shift > 120) {
        // |v| * 10000 < 2^67 / 2^121: only Up moves it off zero.
        return fromRaw(mode == RoundMode::Up ? (m < 0 ? -1 : 1) : 0);
    }
    return fromRaw(checked64(roundDiv128(num, static_cast<i128>(1) << shift, mode), "Floating point overflow"));
}

std::optional<Currency> Currency::parse(std::string_view text, RoundMode mode) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    std::string_view s = text.substr(b, e - b);
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    i128 mag = 0;
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        mag = mag * 10 + (s[i++] - '0');
        ++digits;
        // Stopping here bounds mag, so the four later multiplications by ten cannot overflow 128
        // bits.
        if (mag > kMax64) return std::nullopt;
    }
    int decimals = 0;
    int firstDropped = -1;  // first digit beyond the fourth decimal
    bool sticky = false;    // any non-zero digit after that one
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            int d = s[i++] - '0';
            ++digits;
            if (decimals < 4) {
                mag = mag * 10 + d;
                ++decimals;
            } else if (firstDropped < 0) {
                firstDropped = d;
            } else if (d != 0) {
                sticky = true;
            }
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "1,5" do not.
    if (digits == 0 || i != s.size()) return std::nullopt;
    for (; decimals < 4; ++decimals) mag *= 10;
    if (firstDropped >= 0) {
        bool away = false;
        switch (mode) {
            case RoundMode::Down: break;
            case RoundMode::Up: away = firstDropped > 0 || sticky; break;
            case RoundMode::HalfUp: away = firstDropped >= 5; break;
            case RoundMode::HalfEven:
                // "1.00005" stays at raw 10000, "1.00015" becomes 10002, and "1.000051" becomes
                // 10001 because the sticky digit puts it past the half.
                away = firstDropped > 5 || (firstDropped == 5 && (sticky || mag % 2 != 0));
                break;
        }
        if (away) ++mag;
    }
    // Negated after rounding, so halves behave alike on both sides of zero, and before the range
    // check, so -922337203685477.5808 is accepted although its magnitude exceeds the positive
    // limit.
    if (neg) mag = -mag;
    if (mag > kMax64 || mag < kMin64) return std::nullopt;
    return fromRaw(static_cast<std::int64_t>(mag));
}

std::int64_t Currency::toInt(RoundMode mode) const {
    // Needs no range check, since a 64-bit value divided by 10000 fits in 64 bits.
    return static_cast<std::int64_t>(roundDiv128(raw_, Scale, mode));
}

Currency Currency::round(int places, RoundMode mode) const {
    if (places >= 4) return *this;
    if (places < 0) places = 0;
    const std::int64_t f = kPow10[4 - places];
    // With two places f is 100: raw 12345 gives 123 and then 12300. Multiplying back can pass the
    // range near the limits, hence the check.
    return fromRaw(checked64(roundDiv128(raw_, f, mode) * f, kCurrencyOverflow));
}

std::string Currency::toString(int places) const {
    if (places < 0) places = 0;
    // Rounded in 128 bits so that the extreme values print without overflow.
    i128 v = raw_;
    int shown = places;
    if (places < 4) v = roundDiv128(v, kPow10[4 - places], RoundMode::HalfUp);
    else shown = 4;
    // Read after rounding, so -0.001 with two places prints "0.00" and not "-0.00".
    const bool neg = v < 0;
    u128 mag = neg ? static_cast<u128>(-v) : static_cast<u128>(v);
    char buf[64];
    int n = 0;
    // Digits are stored lowest first, then padded until one stands before the point: raw 5 with
    // four places prints "0.0005".
    do {
        buf[n++] = static_cast<char>('0' + static_cast<int>(mag % 10));
        mag /= 10;
    } while (mag != 0);
    while (n <= shown) buf[n++] = '0';
    std::string out;
    if (neg) out += '-';
    for (int k = n - 1; k >= shown; --k) out += buf[k];
    if (places > 0) {
        out += '.';
        for (int k = shown - 1; k >= 0; --k) out += buf[k];
        for (int k = shown; k < places; ++k) out += '0';
    }
    return out;
}

std::string Currency::toPlainString() const {
    // Four places guarantee a point in the text, which stops the zero trimming: "100.0000" ends as
    // "100", not "1".
    std::string s = toString(4);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

void Currency::overflow() { throw std::overflow_error(kCurrencyOverflow); }

Currency Currency::mulInt(std::int64_t n) const {
    return fromRaw(checked64(static_cast<i128>(raw_) * n, kCurrencyOverflow));
}

Currency Currency::mul(Currency o, RoundMode mode) const {
    // The product carries the scale twice: 1.5 * 2.5 is 15000 * 25000 = 375000000, and dividing by
    // Scale gives raw 37500.
    const i128 p = static_cast<i128>(raw_) * o.raw_;
    return fromRaw(checked64(roundDiv128(p, Scale, mode), kCurrencyOverflow));
}

Currency Currency::div(Currency o, RoundMode mode) const {
    if (o.raw_ == 0) throw std::domain_error("Division by zero");
    // Scaling the dividend first keeps four decimals: 1 / 3 is 100000000 / 30000, rounded to raw
    // 3333.
    return fromRaw(checked64(roundDiv128(static_cast<i128>(raw_) * Scale, o.raw_, mode), kCurrencyOverflow));
}

Currency Currency::divInt(std::int64_t n, RoundMode mode) const {
    if (n == 0) throw std::domain_error("Division by zero");
    return fromRaw(checked64(roundDiv128(raw_, n, mode), kCurrencyOverflow));
}

}  // namespace qwt
