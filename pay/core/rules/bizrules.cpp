/*
 * Decides what the payment views should do from plain values and item states: which records to ask
 * about, what to name exports, and when a query must go back to the servers. The functions keep no
 * state between calls, so the caller passes in the previous query and result.
 */
#include "pay/core/rules/bizrules.h"

#include "kernel/intf/pay.h"

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt::pay::biz {

bool UnionPayWantsArrears(ISCJYTaxPayItem* item) {
    if (!item) return false;
    // The lock flag counts only for PayNone; a failed record is asked even while its flag is set.
    return item->GetJKZT() == PayFailed || (item->GetJKZT() == PayNone && item->GetLockFlag() == 0);
}

ArrearsStep StepAfterArrears(ISCJYArrears* arrears) {
    if (!arrears) return ArrearsStep::Keep;
    if (arrears->GetStatus() == kArrearsNothingHere) return ArrearsStep::Drop;
    if (arrears->GetStatus() == PayUnclear) return ArrearsStep::AskResultThenDrop;
    return ArrearsStep::Keep;
}

std::vector<std::int32_t> StatesOfChoice(int index, const std::string& related) {
    if (index < 1) return {PayNone, PayFailed, PayPending, PayUnclear};
    const std::string t = trim(related);
    // At most nine digits, so the largest input, 999999999, fits an int and std::stoi cannot
    // overflow.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return {-1};
    return {std::stoi(t)};
}

std::string DownloadXYKey(std::int32_t kjywrid) { return "DownloadXY" + std::to_string(kjywrid); }

std::string QRFolderName(std::int32_t bblb, const std::string& day) {
    return (bblb == 1 ? "经营所得个人所得税预缴纳税申报扫码缴税凭证_" : "经营所得个人所得税年度汇缴申报扫码缴税凭证_") + day;
}

std::string QRFileName(const std::string& skssqz, const std::string& xm, const std::string& zzhm) {
    // The suffix is joined on after the cleaning, so it is kept whole.
    return SafePathComponent(skssqz + "_" + xm + "_" + zzhm, 200) + "_二维码缴税.png";
}

std::string ExpiryText(const std::string& sxsj) {
    if (trim(sxsj).empty()) return {};
    TDateTime when;
    if (!tryStrToDateTime(trim(sxsj), moduleDateSettings(), when)) return {};
    return formatDateTime("yyyy-MM-dd hh:nn:ss", when);
}

std::optional<PeriodRefusal> RecordsPeriodRefusal(const std::string& from, const std::string& to) {
    if (from.empty()) return PeriodRefusal{"请选择税款所属期起", true};
    if (to.empty()) return PeriodRefusal{"请选择税款所属期止", false};
    if (from.substr(0, 4) != to.substr(0, 4)) return PeriodRefusal{"税款所属期起止必须为同一年度", false};
    // Comparing text works because yyyyMM has fixed width: "202309" sorts before "202311".
    if (from > to) return PeriodRefusal{"税款所属期起不能大于税款所属期止", true};
    return std::nullopt;
}

RecordsStep NextRecordsStep(const RecordsQuery& last, std::int32_t lastResult, const std::string& shownNsrid,
                            const RecordsQuery& now) {
    const bool sameQuery = sameText(last.from, now.from) && sameText(last.to, now.to) && last.bblb == now.bblb;
    // The payee is left out of sameQuery, so changing it alone can lead to Filter; a nonzero last
    // result always asks again.
    if (!sameQuery || lastResult != 0) return RecordsStep::Ask;
    return sameText(shownNsrid, now.nsrid) ? RecordsStep::Keep : RecordsStep::Filter;
}

bool PassesPayee(const std::string& recordNsrid, const std::string& nsrid) {
    return nsrid.empty() || sameText(recordNsrid, nsrid);
}

}  // namespace qwt::pay::biz
