#include "query/core/paymentrecords.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "query/core/persondata.h"

namespace qwt::query {

namespace payment_records {

using pay_json = nlohmann::ordered_json;

[[noreturn]] void refuse(const std::string& what) { throw AnswerRefused(what + "，查询结果未采用。"); }

std::string nameOf(const std::function<std::string(const std::string&)>& namer, const std::string& code) {
    return namer ? namer(code) : std::string();
}

// How a message names a record: its month, report, kind and receipt number, as the grid shows them.
std::string labelOf(const PaymentRecord& r, std::size_t index) {
    std::string label = "第" + std::to_string(index + 1) + "条缴税记录（";
    if (!r.SDYF.empty()) label += r.SDYF;
    if (!r.BBLX.empty()) label += "【" + r.BBLX + "】";
    label += r.SKZL.empty() ? r.SKZLDM : r.SKZL;
    if (!r.DZSPHM.empty()) label += "，电子税票号" + r.DZSPHM;
    return label + "）";
}

}  // namespace payment_records

PaymentRecords PaymentRecordsOf(const std::string& answer, const PaymentNames& names) {
    using namespace payment_records;
    bool tooDeep = false;
    const auto list = ParseBoundedJson<pay_json>(answer, &tooDeep);
    if (list.is_discarded()) throw AnswerRefused(JsonRefusedText("缴税记录报文异常，查询结果未采用。", tooDeep));
    PaymentRecords out;
    if (!list.is_array()) return out;
    out.Records.reserve(list.size());
    for (const auto& r : list) {
        if (!r.is_object()) refuse("第" + std::to_string(out.Records.size() + 1) + "条缴税记录不是有效的记录");
        PaymentRecord p;
        p.SDYF = PeriodMonthText(AnswerMemberText(r, "skssqq"));
        p.YZPZZLDM = AnswerMemberText(r, "yzpzzlDm");
        p.SKZLDM = AnswerMemberText(r, "skzlDm");
        // A tax line names its own return; any other line (a late fee) the return it was charged
        // on, and the surcharge notice's line shows that return's report.
        std::string form = p.YZPZZLDM;
        if (sameText(p.SKZLDM, kTaxKindCode)) {
            p.SBXH = AnswerMemberText(r, "sbxh");
        } else {
            p.SBXH = AnswerMemberText(r, "zsSbxh");
            if (sameText(p.YZPZZLDM, kLateFeeNoticeForm)) form = AnswerMemberText(r, "zsYzpzzlDm");
        }
        p.BBLX = nameOf(names.formName, form);
        p.DZSPHM = AnswerMemberText(r, "dzsphm");
        p.JKRQ = AnswerMemberText(r, "jkrq");
        p.SKZL = nameOf(names.kindName, p.SKZLDM);
        p.JKFS = AnswerMemberText(r, "skjnfsmc");
        // An amount the answer leaves out or empty is none; one it gives must read, or a wrong
        // total would be shown as the company's payments.
        const std::string amount = trim(AnswerMemberText(r, "sjje"));
        if (!amount.empty()) {
            const auto value = Currency::parse(amount);
            if (!value) refuse(labelOf(p, out.Records.size()) + "的缴税金额【" + amount + "】不是有效的金额");
            // Shown to the cent, and the totals add what is shown.
            p.JKJE = value->round2(RoundMode::HalfUp);
        }
        try {
            out.Total += p.JKJE;
            if (sameText(p.SKZLDM, kTaxKindCode)) out.Tax += p.JKJE;
            else if (sameText(p.SKZLDM, kLateFeeKindCode)) out.LateFee += p.JKJE;
        } catch (const std::overflow_error&) {
            refuse("缴税记录的缴税金额合计超出可计算的范围");
        }
        out.Records.push_back(std::move(p));
    }
    return out;
}

}  // namespace qwt::query
