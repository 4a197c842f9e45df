/*
 * Wraps the host's base functions as plain calls for rounding, yes/no texts, "key=value;"
 * parameter strings and staff-number comparison. Apart from DeleteParam, which works on the string
 * itself, the calls go through RequireBaseFuncs and raise ServiceError when the host has no such
 * object.
 */
#include "wagetax/core/records/hostfuncs.h"

#include "kernel/rtl/text.h"
#include "kernel/services.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

// Raises instead of returning none, so callers can use the result without a test.
ComPtr<IBaseFuncs> RequireBaseFuncs() {
    ComPtr<IBaseFuncs> bf;
    GetGlobalBaseFuncs(bf);
    if (!bf) throw ServiceError("创建公共函数集组件接口失败！");
    return bf;
}

Currency RoundMoney(Currency value, int digits) {
    // Four decimals divided exactly: the shortest decimal form of the double is the amount.
    return RoundAmount(static_cast<double>(value.raw()) / Currency::Scale, digits);
}

Currency RoundAmount(double units, int digits) {
    const double rounded = RequireBaseFuncs()->RoundTo(units, digits);
    // The host rounds to the wanted digits in floating point; this step brings the result back to
    // the fixed-point amount.
    return Currency::fromDouble(rounded, RoundMode::HalfUp);
}

std::string BoolText(bool value) {
    std::string out;
    RequireBaseFuncs()->BoolToText(value, out);
    return out;
}

std::string ParamOf(const std::string& params, const std::string& key) {
    std::string out;
    RequireBaseFuncs()->GetParamByKey(params, key, out);
    return out;
}

void SetParam(std::string& params, const std::string& key, const std::string& value) {
    RequireBaseFuncs()->SetParamByKey(params, key, value);
}

bool HasParam(const std::string& params, const std::string& key) { return RequireBaseFuncs()->HasParamKey(params, key); }

void DeleteParam(std::string& params, const std::string& key) {
    // The host's base functions have no removal; pairs are cut at ";" as the host writes them.
    std::string kept;
    // Rebuilds the string from the pairs to keep: removing "b" from "a=1;b=2;;c" gives "a=1;c;".
    // Every pair of that name goes, empty pairs vanish, and a pair without "=" counts as a bare
    // name.
    std::size_t start = 0;
    while (start < params.size()) {
        std::size_t end = params.find(';', start);
        const std::size_t stop = end == std::string::npos ? params.size() : end;
        const std::string_view pair(params.data() + start, stop - start);
        const std::size_t eq = pair.find('=');
        const std::string_view name = eq == std::string_view::npos ? pair : pair.substr(0, eq);
        if (!pair.empty() && !sameText(trim(name), key)) {
            kept.append(pair);
            kept += ';';
        }
        // Without this stop, npos + 1 would wrap to 0 and the scan would start over without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    params = std::move(kept);
}

int CompareStaffNumbers(const std::string& a, const std::string& b) { return RequireBaseFuncs()->CompareJobNumbers(a, b); }

}  // namespace qwt::wagetax
