#pragma once
// What the return's two payee lists share: the dictionaries' codes and names of a row (asked for
// once per code within one list), the loaded staff list, and the element writer.
#include <string>
#include <string_view>

#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/com/com.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/payees.h"

namespace qwt::wagetax {

// The dictionaries of the documents (kernel/bo/declare/taxmldicts.h) with the two codes only
// comprehensive income asks.
class ReportDictionaries : public TaxmlDictionaries {
public:
    // The wage-and-salary code ("0100") and the early-retirement code ("0111").
    std::string wageCode();
    std::string earlyRetirementCode();
};

// "<tag>value</tag>" appended, the tags given whole.
inline void AppendElement(std::string& row, std::string_view open, std::string_view value, std::string_view close) {
    row.append(open).append(value).append(close);
}

}  // namespace qwt::wagetax
