#pragma once
// Money in the tax server's answers and files, and the sums the payment service makes of it. An
// amount that is present but cannot be read refuses the whole answer (a zero read in its place
// would tell the clerk there is nothing to pay), and a sum past the range of money refuses the
// operation; both with a Chinese message naming the field or the total.
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/rtl/currency.h"

namespace qwt::pay {

// Raised inside an operation that must refuse: what() is the user's message.
class PayRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest amount one field may hold: 9,999,999,999,999.9999.
inline constexpr Currency kMaxPayAmount = Currency::fromRaw(99999999999999999);

// The text of an answer's field as money: blank is none (0); a plain decimal within
// ±kMaxPayAmount is read; anything else (separators, exponents, words, past the limit) raises
// PayRefusal "局端返回信息有误：…" naming the field.
Currency AnswerMoney(std::string_view text, std::string_view field);
// As AnswerMoney, and an amount owed below zero is refused too.
Currency AnswerArrears(std::string_view text, std::string_view field);

// total + amount; past the range of money raises PayRefusal "金额合计超出范围：<what>…".
Currency PayAdd(Currency total, Currency amount, std::string_view what);

}  // namespace qwt::pay
