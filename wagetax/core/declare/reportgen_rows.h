#pragma once
// What the return's two payee lists share: the dictionaries' codes and names of a row (asked for
// once per code within one list), the loaded staff list, and the element writer.
#include <string>
#include <string_view>
#include <unordered_map>

#include "kernel/com/com.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/payees.h"

namespace qwt::wagetax {

class ReportDictionaries {
public:
    // Raises ServiceError when a dictionary cannot be had.
    ReportDictionaries();

    // Element texts (escaped, through GBK); empty where the dictionary has no entry.
    const std::string& documentNewCode(const std::string& zzlx);
    const std::string& documentName(const std::string& zzlx);
    const std::string& countryName(const std::string& gj);
    const std::string& itemNewCode(const std::string& sdxm);
    const std::string& itemName(const std::string& sdxm);
    // The wage-and-salary code ("0100") and the early-retirement code ("0111").
    std::string wageCode();
    std::string earlyRetirementCode();

private:
    using Cache = std::unordered_map<std::string, std::string>;
    template <class Make>
    const std::string& cached(Cache& cache, const std::string& code, Make make) {
        auto it = cache.find(code);
        if (it == cache.end()) it = cache.emplace(code, make()).first;
        return it->second;
    }

    ComPtr<IZZLXCodeDict> zzlx_;
    ComPtr<IGJDQCodeDict> gjdq_;
    ComPtr<ISDXMCodeDict> sdxm_;
    Cache documentNew_, documentName_, countryName_, itemNew_, itemName_;
};

// "<tag>value</tag>" appended, the tags given whole.
inline void AppendElement(std::string& row, std::string_view open, std::string_view value, std::string_view close) {
    row.append(open).append(value).append(close);
}

}  // namespace qwt::wagetax
