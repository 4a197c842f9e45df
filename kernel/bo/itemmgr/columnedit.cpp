/*
 * Computes one record's new value in a whole-column edit. The column type picks whole or amount
 * arithmetic, the typed text becomes an operand, the record's stored value or column text becomes
 * the old number, and a result function combines the two. The functions share no state, so one
 * operand can serve a whole run of records. A zero divisor has to be refused before the result
 * step, because the whole-number division does not test for it.
 */
#include "kernel/bo/itemmgr/columnedit.h"

#include <climits>
#include <stdexcept>

#include "kernel/rtl/text.h"

namespace qwt {

// Matches the UTF-8 bytes exactly, with no trimming, so an ASCII "+" or "-" comes back as Unknown.
ColumnOperator ColumnEditOperator(const std::string& text) {
    if (text == "=") return ColumnOperator::Set;
    if (text == "\xEF\xBC\x8B") return ColumnOperator::Add;       // U+FF0B "＋"
    if (text == "\xEF\xBC\x8D") return ColumnOperator::Subtract;  // U+FF0D "－"
    if (text == "\xC3\x97") return ColumnOperator::Multiply;      // U+00D7 "×"
    if (text == "\xC3\xB7") return ColumnOperator::Divide;        // U+00F7 "÷"
    return ColumnOperator::Unknown;
}

ColumnArithmetic ColumnEditArithmetic(std::int32_t columnType) {
    if (columnType == 1) return ColumnArithmetic::Whole;
    if (columnType == 2 || columnType == 3) return ColumnArithmetic::Amount;
    return ColumnArithmetic::None;
}

// The operand typed by the user. A text that is no number counts as 0, except as a divisor,
// where it divides by 1.
std::int64_t ColumnEditWholeOperand(const std::string& value, ColumnOperator op) {
    long long n = 0;
    if (tryParseInt(trim(value), n)) return n;
    return op == ColumnOperator::Divide ? 1 : 0;
}

// A fallback divisor of 1 leaves the amounts unchanged: "abc" with "÷" keeps 12.50 at 12.50. A
// typed "0" does parse and comes back as 0, so the caller's zero check is still needed.
Currency ColumnEditAmountOperand(const std::string& value, ColumnOperator op) {
    if (auto c = Currency::parse(value)) return *c;
    return op == ColumnOperator::Divide ? Currency::fromInt(1) : Currency();
}

// The record's current number, from the stored value where the record holds the property (the
// column text shows amounts to two places only), else from the column's text.
std::int64_t ColumnEditWholeOf(const PropValue& stored, const std::string& text) {
    if (auto i = std::get_if<std::int64_t>(&stored)) return *i;
    // Raw amounts count ten-thousandths: raw 120000 is taken as 12, while 125000 (12.5) leaves a
    // remainder and falls through to the column text.
    if (auto c = std::get_if<Currency>(&stored); c && c->raw() % Currency::Scale == 0) return c->raw() / Currency::Scale;
    long long n = 0;
    return tryParseInt(trim(text), n) ? n : 0;
}

Currency ColumnEditAmountOf(const PropValue& stored, const std::string& text) {
    if (auto c = std::get_if<Currency>(&stored)) return *c;
    if (auto i = std::get_if<std::int64_t>(&stored)) return Currency::fromInt(*i);
    if (auto d = std::get_if<double>(&stored)) return Currency::fromDouble(*d);
    auto c = Currency::parse(text);
    return c ? *c : Currency();
}

std::int64_t ColumnEditWholeResult(std::int64_t old, std::int64_t operand, ColumnOperator op) {
    std::int64_t out = 0;
    bool overflow = false;
    switch (op) {
        case ColumnOperator::Add: overflow = __builtin_add_overflow(old, operand, &out); break;
        case ColumnOperator::Subtract: overflow = __builtin_sub_overflow(old, operand, &out); break;
        case ColumnOperator::Multiply: overflow = __builtin_mul_overflow(old, operand, &out); break;
        case ColumnOperator::Divide:
            // The one quotient of two 64-bit integers that does not fit; it is tested first
            // because the division itself would be undefined.
            overflow = operand == -1 && old == INT64_MIN;
            if (!overflow) out = old / operand;  // the remainder is dropped
            break;
        // Set and Unknown give 0 here, whereas the amount version returns the old value for them.
        default: break;
    }
    if (overflow) throw std::overflow_error(kColumnEditOverflow);
    return out;
}

Currency ColumnEditAmountResult(Currency old, Currency operand, ColumnOperator op) {
    std::int64_t raw = 0;
    try {
        switch (op) {
            case ColumnOperator::Add:
                // Both raws have the same scale, so they add directly: 1.5 + 0.25 is 15000 + 2500
                // = 17500, or 1.75. A product or quotient needs rescaling and goes through
                // Currency.
                if (__builtin_add_overflow(old.raw(), operand.raw(), &raw)) throw std::overflow_error(kColumnEditOverflow);
                return Currency::fromRaw(raw);
            case ColumnOperator::Subtract:
                if (__builtin_sub_overflow(old.raw(), operand.raw(), &raw)) throw std::overflow_error(kColumnEditOverflow);
                return Currency::fromRaw(raw);
            case ColumnOperator::Multiply: return old.mul(operand);
            case ColumnOperator::Divide: return old.div(operand);
            default: return old;
        }
    } catch (const std::overflow_error&) {
        // Gives an overflow raised inside mul or div the same message as the checks above.
        throw std::overflow_error(kColumnEditOverflow);
    }
}

}  // namespace qwt
