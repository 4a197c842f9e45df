// The payment channels' JSON answers as the services read them: the answer parsed, and every
// member of every object (the arrears, late fees, voucher and refund rows) read as text and as
// money. An amount is either read within the limit of one field or refused with PayRefusal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pay/core/channels/cloudcall.h"
#include "pay/core/k7/k7manager.h"
#include "pay/core/money.h"

namespace {

using qwt::pay::cjson;

void checkAmount(const qwt::Currency& amount, const qwt::Currency& limit = qwt::pay::kMaxPayAmount) {
    if (amount > limit || amount < -limit) __builtin_trap();
}

void readObject(const cjson& obj, qwt::Currency& total, int depth) {
    if (depth > 8) return;
    if (obj.is_array()) {
        for (const auto& entry : obj) readObject(entry, total, depth + 1);
        return;
    }
    if (!obj.is_object()) return;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& name = it.key();
        (void)qwt::pay::JsonText(obj, name.c_str());
        try {
            const qwt::Currency amount = qwt::pay::JsonMoney(obj, name.c_str());
            checkAmount(amount);
            // Read in cents, the limit itself (…9999.9999) rounds up to the next whole cent.
            checkAmount(qwt::pay::PayJsonMoney(obj, name.c_str()), qwt::pay::kMaxPayAmount.round2());
            if (qwt::pay::JsonArrears(obj, name.c_str()) < qwt::Currency()) __builtin_trap();
            total = qwt::pay::PayAdd(total, amount, name);
        } catch (const qwt::pay::PayRefusal&) {
            // refused with its message
        }
        readObject(*it, total, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const cjson body = qwt::pay::ParseAnswer(text);
    qwt::Currency total;
    readObject(body, total, 0);
    return 0;
}
