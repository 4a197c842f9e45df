#pragma once
// Money: a signed 64-bit count of ten-thousandths. Never double in storage or sums; every
// conversion that drops digits names its rounding mode.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qwt {

enum class RoundMode {
    HalfUp,    // halves away from zero (the tax rules' "四舍五入")
    HalfEven,  // halves to the even neighbour (the platform's default for Currency arithmetic)
    Down,      // toward zero
    Up,        // away from zero
};

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.raw_ = raw; return c; }
    static constexpr Currency fromInt(std::int64_t units) { return fromRaw(units * Scale); }
    // From a binary floating value, rounded to four places with the given mode.
    static Currency fromDouble(double v, RoundMode mode = RoundMode::HalfEven);
    // Plain decimal text: optional sign, digits, optional "." and decimals (more than four are
    // rounded with `mode`); surrounding blanks allowed. nullopt on anything else or overflow.
    static std::optional<Currency> parse(std::string_view text, RoundMode mode = RoundMode::HalfEven);

    constexpr std::int64_t raw() const { return raw_; }
    double toDouble() const { return static_cast<double>(raw_) / Scale; }
    // Whole units, rounded with the mode.
    std::int64_t toInt(RoundMode mode) const;

    // Rounded to `places` decimals (0..4).
    Currency round(int places, RoundMode mode) const;
    Currency round2(RoundMode mode = RoundMode::HalfUp) const { return round(2, mode); }

    // Text with exactly `places` decimals, no separators ("1234.50", "-0.01"); rounds HalfUp.
    std::string toString(int places = 2) const;
    // Shortest text: trailing zero decimals dropped ("12.5", "3").
    std::string toPlainString() const;

    // Sums and differences check the range: past it they raise std::overflow_error
    // ("金额超出范围：计算结果超过了最大范围，请检查！") instead of wrapping; a caller summing a list catches it and refuses.
    constexpr Currency operator-() const { return fromRaw(checkedSub(0, raw_)); }
    constexpr Currency operator+(Currency o) const { return fromRaw(checkedAdd(raw_, o.raw_)); }
    constexpr Currency operator-(Currency o) const { return fromRaw(checkedSub(raw_, o.raw_)); }
    constexpr Currency& operator+=(Currency o) { raw_ = checkedAdd(raw_, o.raw_); return *this; }
    constexpr Currency& operator-=(Currency o) { raw_ = checkedSub(raw_, o.raw_); return *this; }
    // Exact product, rounded back to four places with the mode.
    Currency mul(Currency o, RoundMode mode = RoundMode::HalfEven) const;
    Currency mulInt(std::int64_t n) const;
    // Quotient rounded to four places with the mode; division by zero raises std::domain_error.
    Currency div(Currency o, RoundMode mode = RoundMode::HalfEven) const;
    Currency divInt(std::int64_t n, RoundMode mode = RoundMode::HalfEven) const;

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr bool isZero() const { return raw_ == 0; }

private:
    [[noreturn]] static void overflow();
    static constexpr std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
        std::int64_t r = 0;
        if (__builtin_add_overflow(a, b, &r)) overflow();
        return r;
    }
    static constexpr std::int64_t checkedSub(std::int64_t a, std::int64_t b) {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(a, b, &r)) overflow();
        return r;
    }

    std::int64_t raw_ = 0;
};

// Rounds a signed integer quotient num/den with the mode (den > 0 or < 0).
std::int64_t roundDiv(std::int64_t num, std::int64_t den, RoundMode mode);

}  // namespace qwt
