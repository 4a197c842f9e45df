#pragma once
// Sums of lists of money: a total past the range of money refuses the operation with one Chinese
// message naming the total, in every family (Currency itself raises one text naming no total).
#include <stdexcept>
#include <string_view>

#include "kernel/rtl/currency.h"

namespace qwt {

// A total past the range of money; what() is the clerk's message naming the total.
class SumOverflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// total + amount; past the range raises SumOverflow
// "金额合计超出范围：<what>的合计超过了最大范围，请检查！".
Currency SumAdd(Currency total, Currency amount, std::string_view what);
// A total the database summed (a float), as money; past the range raises SumOverflow as SumAdd.
Currency SumOfDouble(double total, std::string_view what);
// read() (a figure of a total, e.g. a sum the database made); its overflow raises SumOverflow as
// SumAdd.
template <class Read>
Currency SumRead(Read&& read, std::string_view what);
// Raises SumOverflow for the total named what.
[[noreturn]] void RefuseSum(std::string_view what);

template <class Read>
Currency SumRead(Read&& read, std::string_view what) {
    try {
        return read();
    } catch (const SumOverflow&) {
        throw;
    } catch (const std::overflow_error&) {
        RefuseSum(what);
    }
}

}  // namespace qwt
