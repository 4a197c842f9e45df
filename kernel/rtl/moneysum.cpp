#include "kernel/rtl/moneysum.h"

#include <string>

namespace qwt {

namespace {

[[noreturn]] void refuse(std::string_view what) {
    throw SumOverflow("金额合计超出范围：" + std::string(what) + "的合计超过了最大范围，请检查！");
}

}  // namespace

Currency SumAdd(Currency total, Currency amount, std::string_view what) {
    try {
        return total + amount;
    } catch (const std::overflow_error&) {
        refuse(what);
    }
}

Currency SumOfDouble(double total, std::string_view what) {
    try {
        return Currency::fromDouble(total);
    } catch (const std::overflow_error&) {
        refuse(what);
    }
}

}  // namespace qwt
