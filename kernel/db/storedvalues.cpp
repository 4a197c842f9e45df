#include "kernel/db/storedvalues.h"

#include <cmath>

namespace qwt {

namespace {

// An amount is the decimal of the engine's text of the value (15 significant digits). Below 10^10
// that text lies within a twentieth of a ten-thousandth of the stored real, so unless the real lies
// near half a ten-thousandth, the nearest four-place decimal of the real is the text's: the text,
// costly to make, is only asked for then (`isNull` and `text` read the value). NULL reads as the
// real 0.
template <class IsNull, class Text>
Currency amountOfStored(double real, IsNull isNull, Text text) {
    if (std::fabs(real) < 1e10) {
        const double scaled = real * 10000.0;
        const double below = std::floor(scaled);
        const double above = scaled - below;
        if (std::fabs(above - 0.5) > 0.25)
            return Currency::fromRaw(static_cast<std::int64_t>(above < 0.5 ? below : below + 1.0));
    }
    if (isNull()) return Currency();
    if (auto parsed = Currency::parse(text())) return *parsed;
    return Currency::fromDouble(real);  // a real the engine writes with an exponent
}

}  // namespace

Currency StoredAmount(IDBValue* value) {
    if (!value) return Currency();
    return amountOfStored(value->AsFloat(), [&] { return value->IsNull(); }, [&] {
        std::string text;
        value->AsText(text);
        return text;
    });
}

Currency StoredAmountAt(IDBRowAccess* row, int index) {
    if (!row) return Currency();
    return amountOfStored(row->FloatAt(index), [&] { return row->IsNullAt(index); }, [&] {
        std::string text;
        row->TextAt(index, text);
        return text;
    });
}

}  // namespace qwt
