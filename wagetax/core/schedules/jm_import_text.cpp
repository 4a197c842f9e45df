// The exemption import's texts and amounts, apart from any workbook.
#include <string_view>

#include "kernel/intf/dicts.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/schedules/jm_import.h"

namespace qwt::wagetax::jm {

namespace {

constexpr const char* kRule = "===================================================\r\n";

}  // namespace

// Twelve fixed codes come first, then five asked from the dictionary through its getters, 17 in
// all. The dictionary is dereferenced without a test, so items must not be null.
std::vector<std::string> CodeSheetIncomeItems(ISDXMCodeDict* items) {
    std::vector<std::string> codes = {"0101", "0107", "0108", "0109", "0111", "0110",
                                      "0401", "0402", "0403", "0499", "0500", "0600"};
    std::string code;
    for (auto getter : {&ISDXMCodeDict::Get0103DM, &ISDXMCodeDict::Get0113DM, &ISDXMCodeDict::Get0112DM,
                        &ISDXMCodeDict::Get0114DM, &ISDXMCodeDict::Get0489DM}) {
        (items->*getter)(code);
        codes.push_back(code);
    }
    return codes;
}

// With 5 read and 3 accepted the counts line shows [5] and [3] between two rules. The errors
// follow their heading with no break added, so the text passed in has to bring its own.
std::string ImportReport(int read, int accepted, const std::string& errors) {
    std::string text = "\r\n";
    text += kRule;
    text += Format("共读取[%d]条信息，其中[%d]条信息正确，可以导入。\r\n", read, accepted);
    text += kRule;
    if (errors.empty()) return text + "\r\n";
    return text + "\r\n错误信息如下：" + errors;
}

}  // namespace qwt::wagetax::jm
