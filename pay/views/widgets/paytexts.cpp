/*
 * Holds the rules behind the payment views as functions without state of their own: texts, file
 * names, date windows, name comparison and the arithmetic of the feedback wait. Dates and months
 * are mostly compared as text, which works because their fixed-width, year-first form sorts in
 * time order.
 */
#include "pay/views/widgets/paytexts.h"

#include <cmath>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/text.h"

namespace qwt::pay::widgets {

std::string DeclareTypeText(std::int32_t sblx, bool withSupplement) {
    if (sblx == 0) return "正常申报";
    if (sblx == 1) return "更正申报";
    if (sblx == 3 && withSupplement) return "补录申报";
    return {};
}

std::string AmountText(Currency amount) { return amount.toString(2); }

// The suffix is added, not exchanged: "a.xlsx" becomes "a.xlsx.xls".
std::string WithXlsSuffix(const std::string& fileName) {
    const std::string ext = std::filesystem::path(fileName).extension().string();
    return sameText(ext, ".xls") ? fileName : fileName + ".xls";
}

std::string FileInUseText(const std::string& fileName) {
    return "\"" + std::filesystem::path(fileName).filename().string() + "\"文件正在被使用，请先关闭该文件，再进行本操作。";
}

bool IsRecentPayModeChange(const std::string& storedTime, TDateTime now) {
    TDateTime when;
    if (storedTime.empty() || !tryStrToDateTime(storedTime, moduleDateSettings(), when)) return false;
    if (when == MinDateTime) return false;
    // Whole minutes between the two, without regard to direction (truncated), counted from whole
    // seconds so that a stored time of exactly 31 minutes ago is not 30.99 minutes away.
    const long long seconds = std::llround(std::fabs(now.value - when.value) * 86400.0);
    // 30 minutes 59 seconds is 1859 seconds, which divides to 30 and still counts; 1860 seconds
    // gives 31 and does not.
    return seconds / 60 <= 30;
}

std::string PayModeChangeStamp(TDateTime when) { return dateTimeToStr(when); }

bool IsQueryablePayMonth(const std::string& yyyymm) { return !(yyyymm < std::string("201909")); }

bool IsRefundWindowOpen(const std::string& serverTime) {
    // Cutting off the time keeps the last day inside: "2024-03-30 18:00:00" as a whole would sort
    // after "2024-03-30".
    const std::string date = serverTime.substr(0, 10);
    const std::string year = date.substr(0, 4);
    if (date.empty()) return false;
    return !(date < year + "-01-01") && !(date > year + "-03-30");
}

bool IsRefusedRefundBank(const std::string& bankCode) {
    for (const char* code : {"001", "011", "201", "202", "203"})
        if (bankCode == code) return true;
    return false;
}

std::string NormalisedPayeeName(const std::string& name) {
    std::string s = replaceAll(name, " ", "");
    s = replaceAll(s, "　", "");
    s = replaceAll(s, "（", "(");
    return replaceAll(s, "）", ")");
}

// Both sides are normalised, so "甲（乙）" matches "甲 (乙)".
bool SamePayeeName(const std::string& a, const std::string& b) {
    return sameText(NormalisedPayeeName(a), NormalisedPayeeName(b));
}

std::int32_t AutoFeedbackSeconds(std::int32_t configured) { return configured > 0 ? configured : 30; }

// Multiplies in 64 bits before dividing and truncates: 10 of 30 gives 33. The result is not
// capped, so counts beyond the total exceed 100.
std::int32_t AutoFeedbackPercent(std::int32_t ticks, std::int32_t total) {
    const std::int32_t t = AutoFeedbackSeconds(total);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(ticks) * 100 / t);
}

ComPtr<IProgressView> NewProgressView() {
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    return progress;
}

// Measures the GBK form because UTF-8 would count three bytes for a common Chinese character.
std::size_t AnsiLength(const std::string& utf8) { return toGbk(utf8).size(); }

}  // namespace qwt::pay::widgets
