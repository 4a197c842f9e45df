#include "kernel/rules/hostfuncs.h"

#include <algorithm>
#include <cmath>

#include "kernel/getters.h"
#include "kernel/rendezvous.h"

namespace qwt {

ComPtr<IBaseFuncs> RequireBaseFuncs() {
    ComPtr<IBaseFuncs> bf = GetGlobalBaseFuncs();
    if (!bf) throw ServiceError("创建公共函数集组件接口失败！");
    return bf;
}

Currency RoundMoney(Currency value, int digits) {
    // Up to fifteen digits the shortest decimal form of the double, which the host's rounding
    // reads, is the amount's own four decimals: rounding those half up gives the host's result
    // without writing the double out as text and reading it back (asked for per record).
    constexpr std::int64_t kExactBelow = 1'000'000'000'000'000;  // raw units: 15 digits
    // Negative places stay the host's, as in RoundAmount.
    if (digits >= 0 && value.raw() > -kExactBelow && value.raw() < kExactBelow)
        return value.round(std::min(digits, 4), RoundMode::HalfUp);
    // Four decimals divided exactly: the shortest decimal form of the double is the amount.
    return RoundAmount(static_cast<double>(value.raw()) / Currency::Scale, digits);
}

Currency RoundAmount(double units, int digits) {
    // An amount keeps four places: rounding to more would leave the last step to the conversion.
    const int places = std::min(digits, 4);
    // The host decides on the digits of the value's shortest form and gives back as it is a
    // value with no more places than asked. A value that is the nearest double to a decimal of at
    // most 15 digits and that many places is such a value: the host need not be asked.
    if (places >= 0) {
        constexpr double kScale[] = {1, 10, 100, 1000, 10000};
        const double scaled = units * kScale[places];
        if (std::fabs(scaled) < 1e15) {
            const double whole = std::nearbyint(scaled);
            if (whole / kScale[places] == units) return Currency::fromDouble(units, RoundMode::HalfUp);
        }
    }
    const double rounded = RequireBaseFuncs()->RoundTo(units, places);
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

void DeleteParam(std::string& params, const std::string& key) { RequireBaseFuncs()->DeleteParamKey(params, key); }

int CompareStaffNumbers(const std::string& a, const std::string& b) { return RequireBaseFuncs()->CompareJobNumbers(a, b); }

}  // namespace qwt
