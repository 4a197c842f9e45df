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

const char* ModeText(std::int32_t jmfs) { return jmfs == 0 ? "减免税额" : "免税收入"; }

std::int32_t ModeOfText(const std::string& text) {
    if (text == "减免税额") return 0;
    if (text == "免税收入") return 1;
    return -1;
}

std::optional<Currency> ParseAmountText(const std::string& text) {
    const std::string t = trim(text);
    const auto point = t.find('.');
    if (point != std::string::npos && t.size() - point - 1 > 4) return std::nullopt;
    return Currency::parse(t);
}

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

void AppendErrorLine(std::string& errors, const std::string& line) {
    if (!errors.empty()) errors += "\r\n";
    errors += line;
    errors += "\r\n";
}

std::string ImportReport(int read, int accepted, const std::string& errors) {
    std::string text = "\r\n";
    text += kRule;
    text += Format("共读取[%d]条信息，其中[%d]条信息正确，可以导入。\r\n", read, accepted);
    text += kRule;
    if (errors.empty()) return text + "\r\n";
    return text + "\r\n错误信息如下：" + errors;
}

}  // namespace qwt::wagetax::jm
