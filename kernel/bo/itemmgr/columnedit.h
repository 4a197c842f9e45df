#pragma once
// The arithmetic of a whole-column edit of item records, for every income family: the operators
// the grids offer ("=", and the full-width "＋", "－", "×", "÷"), exact on whole numbers (64-bit)
// and amounts (four-place Currency), never binary floating point.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/rtl/currency.h"

namespace qwt {

inline constexpr const char* kColumnEditZeroDivisor = "除数不能为0。";
inline constexpr const char* kColumnEditOverflow = "计算结果超出数值范围。";

enum class ColumnOperator { Set, Add, Subtract, Multiply, Divide, Unknown };
ColumnOperator ColumnEditOperator(const std::string& text);

// What arithmetic a column type takes: 1 whole numbers, 2 and 3 amounts, others none.
enum class ColumnArithmetic { None, Whole, Amount };
ColumnArithmetic ColumnEditArithmetic(std::int32_t columnType);

// The operand typed by the user. A text that is no number counts as 0, except as a divisor,
// where it divides by 1; a divisor of 0 is the caller's to refuse before any record is touched.
std::int64_t ColumnEditWholeOperand(const std::string& value, ColumnOperator op);
Currency ColumnEditAmountOperand(const std::string& value, ColumnOperator op);

// The record's current number, from the stored value where the record holds the property, else
// from the column's text.
std::int64_t ColumnEditWholeOf(const PropValue& stored, const std::string& text);
Currency ColumnEditAmountOf(const PropValue& stored, const std::string& text);

// old (op) operand; raises std::overflow_error(kColumnEditOverflow) past the range.
std::int64_t ColumnEditWholeResult(std::int64_t old, std::int64_t operand, ColumnOperator op);
Currency ColumnEditAmountResult(Currency old, Currency operand, ColumnOperator op);

}  // namespace qwt
