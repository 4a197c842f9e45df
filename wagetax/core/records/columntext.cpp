#include "wagetax/core/records/columntext.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"

namespace qwt::wagetax {

namespace {

bool listed(const char* list, const std::string& value) {
    // The bars make the match whole: "T" is found as "|T|", never inside "TRUE", and an empty
    // value is not found.
    return std::string_view(list).find("|" + value + "|") != std::string_view::npos;
}

}  // namespace

std::string MonthCaption(const std::string& month) {
    if (u8Length(month) != 6) return month;
    // "202103" becomes "2021年03月".
    return u8Substr(month, 0, 4) + "年" + u8Substr(month, 4, 2) + "月";
}

std::string YesNoShown(const std::string& value) {
    return listed("|1|TRUE|T|Y|是|对|正确|有|", upperCase(value)) ? "是" : "否";
}

std::string StandInText(IQWT_YKYJ_TaxItem* item, const std::string& propName, std::int32_t columnType) {
    if (sameText(propName, "KJYWRID")) {
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        // Without a current agent the id reads as 0.
        return std::to_string(agent ? agent->GetKJYWRID() : 0);
    }
    if (sameText(propName, "SDYF") || sameText(propName, "KJYF")) {
        std::string month, out;
        if (sameText(propName, "SDYF")) item->GetSDYF(month);
        else item->GetKJYF(month);
        RequireBaseFuncs()->FormatDateText(month, "yyyy年MM月", out);
        return out;
    }
    if (sameText(propName, "GXBZ")) return "1";
    std::string value;
    switch (columnType) {
    case 1:
        return "0";
    case kColumnAmount:
    case kColumnNumber:
        return "0.00";
    case kColumnPercent:
        item->GetPropValueByName(propName, value);
        return value + "%";
    case kColumnYesNo: {
        item->GetPropValueByName(propName, value);
        auto dict = GetCodeDict(&ICodeDictService::GetSIFUCodeDict);
        std::string out;
        // Only "1" counts as yes here, a narrower rule than the word list of YesNoShown.
        if (value == "1") dict->GetShiMC(out);
        else dict->GetFouMC(out);
        return out;
    }
    default:
        return {};
    }
}

// A rate of 3 gives "0.03"; 0.125 gives 0.00125, a tie that rounds to the even "0.0012".
std::string RateText(Currency sl) { return sl.divInt(100, RoundMode::HalfEven).toPlainString(); }

}  // namespace qwt::wagetax
