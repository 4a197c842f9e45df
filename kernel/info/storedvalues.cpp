#include "kernel/info/storedvalues.h"

#include <cmath>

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

}  // namespace qwt
