#include "kernel/info/storedvalues.h"

#include <cmath>
#include <exception>

#include "kernel/bo/businessobject.h"
#include "kernel/rtl/text.h"

namespace qwt {

Currency StoredAmount(IDBValue* value) {
    if (!value) return Currency();
    // An amount is the decimal of the engine's text of the value (15 significant digits). Below
    // 10^10 that text lies within a twentieth of a ten-thousandth of the stored real, so unless the
    // real lies near half a ten-thousandth, the nearest four-place decimal of the real is the
    // text's: the text, costly to make, is only asked for then. NULL reads as the real 0.
    const double real = value->AsFloat();
    if (std::fabs(real) < 1e10) {
        const double scaled = real * 10000.0;
        const double below = std::floor(scaled);
        const double above = scaled - below;
        if (std::fabs(above - 0.5) > 0.25)
            return Currency::fromRaw(static_cast<std::int64_t>(above < 0.5 ? below : below + 1.0));
    }
    if (value->IsNull()) return Currency();
    std::string text;
    value->AsText(text);
    if (auto parsed = Currency::parse(text)) return *parsed;
    return Currency::fromDouble(real);  // a real the engine writes with an exponent
}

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

}  // namespace qwt
