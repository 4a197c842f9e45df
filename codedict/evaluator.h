#pragma once
// The small expression evaluator of the tax-formula dictionary.
//
// Formula texts of the formula file (tax, rate, quick deduction, bracket-selection amount) are
// computed here once the dictionary has put numbers in place of their variables. It is an
// operator-precedence evaluator over two stacks of texts with a fixed 17 x 17 relation table:
// + - * /, the comparisons > < >= <= = <> (1 or 0), the "and" &, the conditional ":" and the
// one function max(.
//
// Arithmetic is exact decimal arithmetic on digit texts (no binary floating point): every
// intermediate result is rounded half away from zero to 15 significant digits and written as the
// shortest plain decimal text, so 1/3 gives "0.333333333333333" and 0.1+0.2 gives "0.3".
// A malformed number or expression raises EvalError (Conversion); a division by zero or a value
// beyond the range of the platform's floating values raises EvalError (Arithmetic).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/rtl/currency.h"

namespace qwt {

class EvalError : public std::runtime_error {
public:
    enum class Kind { Conversion, Arithmetic };
    EvalError(Kind kind, const std::string& msg) : std::runtime_error(msg), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A stack of texts: peek and pop of an empty stack give empty text.
class TCalcStack {
public:
    void push(std::string text) { items_.push_back(std::move(text)); }
    const std::string& peek() const { return items_.empty() ? empty_ : items_.back(); }
    std::string pop();
    bool empty() const { return items_.empty(); }

private:
    std::vector<std::string> items_;
    std::string empty_;
};

// The text being evaluated, lower-cased and ended by "#", cut into tokens one at a time.
class TCalcExpr {
public:
    explicit TCalcExpr(std::string_view text);
    // The next token; empty (and exhausted) at the end.
    std::string nextToken();
    bool exhausted() const { return exhausted_; }

private:
    std::string text_;
    std::size_t pos_ = 0;  // next character, from 0
    bool exhausted_ = false;
};

// Evaluates a formula text; a text that is a decimal number as a whole comes back unchanged.
// Empty when the expression leaves no operand. Raises EvalError.
std::string CalcFormula(std::string_view text);

// Decimal text as money: [sign] digits [. digits] [e [sign] digits], blanks around allowed;
// rounded half away from zero to four places. nullopt when not a number or out of range.
std::optional<Currency> DecimalTextToCurrency(std::string_view text);
// True when the (trimmed) text is such a number.
bool IsDecimalText(std::string_view text);

}  // namespace qwt
