/*
 * Converts between the texts people enter or read and the values that are stored. Names become
 * codes through the code dictionaries, and a text that gives no usable code raises an error
 * quoting it. The column dispatcher instead answers with nothing when no rule applies. No
 * conversion keeps state between calls.
 */
#include "kernel/bo/itemtexts.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

std::string ItemMonthText(const std::string& text) {
    if (text.size() != 6) return text;
    return text.substr(0, 4) + "年" + text.substr(4, 2) + "月";
}

std::string DocumentTypeOfText(const std::string& text) {
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    std::string code, refused;
    dict->GetCodeByNameEx(text, code);
    // A text can resolve to a code and still be turned away: the refused code comes from the
    // dictionary itself and raises the same error as no match.
    dict->Get99DM(refused);
    if (code.empty() || code == refused) throw std::runtime_error(Format("[%s]为不支持的证件类型。", text));
    return code;
}

std::string IncomeItemOfText(const std::string& text) {
    std::string code;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetCodeByNameEx(text, code);
    if (code.empty()) throw std::runtime_error(Format("[%s]为不支持的所得项目。", text));
    return code;
}

std::string MonthOfCaption(const std::string& text) {
    const std::size_t length = u8Length(text);
    // "2024年03月" has eight characters: 0 to 3 are the year, 5 and 6 the month, giving "202403".
    if (length == 8) return u8Substr(text, 0, 4) + u8Substr(text, 5, 2);
    if (length == 6) return text;
    throw std::runtime_error(Format("[%s]不是正确的月份数据格式。", text));
}

// Compared upper-cased, as the shown text reads it back: a cell typed "true" or "y" means yes as
// much as "True" does.
std::string YesNoStored(const std::string& text) {
    static const std::string kYes = "|是|有|TRUE|T|Y|1|对|正确|";
    // The bars make only whole words match: "y" is sought as "|Y|" and found, "ru" as "|RU|" and
    // not found inside TRUE; an empty text gives "||" and so "0".
    return kYes.find("|" + upperCase(text) + "|") != std::string::npos ? "1" : "0";
}

std::string WithoutPercent(const std::string& text) { return replaceAll(text, "%", ""); }

std::optional<std::string> DateOfDigits(const std::string& text) {
    if (u8Length(text) != 8) return std::nullopt;
    return u8Substr(text, 0, 4) + "-" + u8Substr(text, 4, 2) + "-" + u8Substr(text, 6, 2);
}

// For example, "12%" gives "12" under type 10, and "20240305" gives "2024-03-05" under type 6.
std::optional<std::string> StoredByColumnType(std::int32_t columnType, const std::string& text) {
    switch (columnType) {
        case 11: return YesNoStored(text);
        case 10: return WithoutPercent(text);
        case 6: return DateOfDigits(text);
        default: return std::nullopt;
    }
}

ComPtr<INsrItems> NewRegisterPayeeList() {
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    ComPtr<INsrItems> list;
    // Without a register the pointer stays null, so callers test it before use.
    if (register_) register_->NewNsrItems(list);
    return list;
}

}  // namespace qwt
