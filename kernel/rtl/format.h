#pragma once
// Format in the platform's manner: "%s", "%d", "%u", "%x"/"%X", "%f" (two decimals unless a
// precision is given), "%.Nf", "%e", "%g", "%n" (fixed with thousands separators), "%m" (money
// with thousands separators, no currency symbol), "%index:" to pick an argument, width with "-"
// for left alignment, "*" for width or precision taken from the arguments, "%%". A missing or
// mistyped argument raises FormatError.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "kernel/rtl/currency.h"

namespace qwt {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of Format. Integers, floating values, money and text; a bool counts as integer.
class FmtArg {
public:
    FmtArg(int v) : v_(static_cast<std::int64_t>(v)) {}
    FmtArg(long v) : v_(static_cast<std::int64_t>(v)) {}
    FmtArg(long long v) : v_(static_cast<std::int64_t>(v)) {}
    FmtArg(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
    FmtArg(unsigned long v) : v_(static_cast<std::int64_t>(v)) {}
    FmtArg(unsigned long long v) : v_(static_cast<std::int64_t>(v)) {}
    FmtArg(bool v) : v_(static_cast<std::int64_t>(v)) {}
    FmtArg(double v) : v_(v) {}
    FmtArg(Currency v) : v_(v) {}
    FmtArg(const char* v) : v_(std::string_view(v ? v : "")) {}
    FmtArg(std::string_view v) : v_(v) {}
    FmtArg(const std::string& v) : v_(std::string_view(v)) {}

    using Value = std::variant<std::int64_t, double, Currency, std::string_view>;
    const Value& value() const { return v_; }

private:
    Value v_;
};

std::string formatArgs(std::string_view fmt, std::initializer_list<FmtArg> args);

template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
    return formatArgs(fmt, {FmtArg(args)...});
}

// FormatFloat with the patterns the system uses: "#0.00", "0.00", "#,##0.00", "0", "#0.####"
// ("0" a required digit, "#" an optional one, "," thousands grouping); halves round away from 0.
std::string FormatFloat(std::string_view pattern, double value);
std::string FormatCurrency(std::string_view pattern, Currency value);

}  // namespace qwt
