/*
 * Turns amount texts from the tax server into Currency and adds them up, raising PayRefusal
 * whenever a figure cannot be relied on. AnswerArrears builds on AnswerMoney, and both word their
 * refusals through one helper. PayAdd guards the totals.
 */
#include "pay/core/money.h"

#include "kernel/rtl/moneysum.h"
#include "kernel/rtl/text.h"

namespace qwt::pay {

namespace {

[[noreturn]] void refuse(std::string_view field, std::string_view text, std::string_view why) {
    throw PayRefusal("局端返回信息有误：字段[" + std::string(field) + "]的金额[" + std::string(text) + "]" +
                     std::string(why) + "。");
}

}  // namespace

Currency AnswerMoney(std::string_view text, std::string_view field) {
    const std::string t = trim(std::string(text));
    if (t.empty()) return {};
    // Only plain decimals: Currency::parse takes no separators and no exponent.
    const auto value = Currency::parse(t);
    if (!value) {
        // A plain decimal that parse refused has too many digits.
        const std::size_t digits = t.find_first_not_of("+-") == 1 ? 1 : 0;
        // Picks the wording: "1,200" and "1e5" are unrecognizable, while a long run of digits,
        // with at most one sign and one point, is out of range.
        const bool plain = t.find_first_not_of(".0123456789", digits) == std::string::npos &&
                           t.find_first_of("0123456789") != std::string::npos &&
                           t.find('.') == t.rfind('.');
        refuse(field, t, plain ? "超过了最大范围" : "无法识别");
    }
    if (*value > kMaxPayAmount || *value < -kMaxPayAmount) refuse(field, t, "超过了最大范围");
    return *value;
}

Currency AnswerArrears(std::string_view text, std::string_view field) {
    const Currency value = AnswerMoney(text, field);
    // Zero passes, and so does a blank field, which AnswerMoney reads as 0.
    if (value < Currency()) refuse(field, trim(std::string(text)), "不能为负数");
    return value;
}

Currency PayAdd(Currency total, Currency amount, std::string_view what) {
    try {
        return SumAdd(total, amount, what);
    } catch (const SumOverflow& e) {
        // Rethrown as PayRefusal so that caught() shows the bare message with code 1.
        throw PayRefusal(e.what());
    }
}

}  // namespace qwt::pay
