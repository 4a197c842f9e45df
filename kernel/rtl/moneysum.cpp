#include "kernel/rtl/moneysum.h"

#include <string>

namespace qwt {

void RefuseSum(std::string_view what) {
    throw SumOverflow("金额合计超出范围：" + std::string(what) + "的合计超过了最大范围，请检查！");
}

Currency SumAdd(Currency total, Currency amount, std::string_view what) {
    return SumRead([&] { return total + amount; }, what);
}

Currency SumOfDouble(double total, std::string_view what) {
    return SumRead([&] { return Currency::fromDouble(total); }, what);
}

}  // namespace qwt
