#include "wagetax/core/managers/storedvalues.h"

#include <exception>

#include "kernel/bo/businessobject.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"

namespace qwt::wagetax {

Currency StoredAmount(IDBValue* value) { return AmountOf(value); }

std::int32_t StoredInteger(IDBValue* value) { return !value || value->IsNull() ? 0 : value->AsInteger(); }

std::string StoredText(IDBValue* value) {
    std::string text;
    if (value && !value->IsNull()) value->AsText(text);
    return text;
}

bool StoredDate(IDBValue* value, TDateTime& out) {
    const std::string text = trim(StoredText(value));
    if (text.empty()) return false;
    try {
        out = StrToDateTimeEx(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

BoundValue StoredMoney(Currency value) { return value.round2(RoundMode::HalfUp).toDouble(); }

}  // namespace qwt::wagetax
