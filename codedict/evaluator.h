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
#include <memory>
#include <optional>
#include <span>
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
    // Room for the depth of any formula of the file, so that pushing does not move the texts.
    TCalcStack() { items_.reserve(16); }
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
// The same computed on digit texts alone, without the fixed-point way for short decimals: what
// the tests hold CalcFormula to.
std::string CalcFormulaByDigits(std::string_view text);

// A formula text with named variables, cut into tokens once. Computing it with plain decimal
// values gives what CalcFormula gives for the text with each name replaced by its value
// (replaceAllText, in the order of the names): a formula of the dictionary is then not replaced,
// lower-cased and cut again for every amount. Only texts for which that holds whatever the values
// are kept: compile() answers null for a text with a variable beside a digit, a point or another
// variable (the value would run into its neighbour) and for one that may be a number as a whole;
// those go through CalcFormula. A formula whose every step the scaled integers decide is computed
// on values alone; any other goes the text way from its start.
class TCompiledFormula {
public:
    static std::shared_ptr<const TCompiledFormula> compile(std::string_view text, const std::vector<std::string>& names);
    // Whether a value may go into a compiled formula: digits with at most one point, a minus in
    // front allowed, nothing else.
    static bool isPlainValue(std::string_view value);
    // The result for the values, one per name in the names' order, each a plain value. Raises
    // EvalError as CalcFormula does.
    std::string evaluate(const std::vector<std::string_view>& values) const;
    // What DecimalTextToCurrency gives for evaluate(values), without writing the result as a text
    // and reading it again; none where the scaled integers do not decide the result or the text
    // would not read as money (the caller then goes the text way). Each value a plain value.
    std::optional<Currency> evaluateMoney(std::span<const std::string_view> values) const;

private:
    // A token as the fixed-point way reads it: its operator (-1 for an operand) and, for an
    // operand, its value as a scaled integer when it has one.
    struct Cut {
        int op = -1;
        bool fixed = false;    // units and places hold the value
        bool decimal = false;  // a decimal text as a whole
        std::int64_t units = 0;
        int places = 0;
    };
    // The result computed on scaled integers alone: units / 10^places for a computed value,
    // otherwise the operand as written (after its minus when negated).
    struct Scaled {
        std::int64_t units = 0;
        int places = 0;
        bool computed = false;
        bool negated = false;
        std::string_view written;
    };
    // None where the digit-text way must decide.
    std::optional<Scaled> evaluateScaled(std::span<const std::string_view> values) const;
    // The same written as the text way writes it.
    std::optional<std::string> evaluateFixed(const std::vector<std::string_view>& values) const;

    std::vector<std::string> texts_;  // the tokens; empty where a variable stands
    std::vector<int> variables_;      // per token the name's index, or -1 for a token of the text
    std::vector<Cut> cuts_;           // per token of the text
    std::size_t names_ = 0;
};

// Decimal text as money: [sign] digits [. digits] [e [sign] digits], blanks around allowed;
// rounded half away from zero to four places. nullopt when not a number or out of range.
std::optional<Currency> DecimalTextToCurrency(std::string_view text);
// True when the (trimmed) text is such a number.
bool IsDecimalText(std::string_view text);

}  // namespace qwt
