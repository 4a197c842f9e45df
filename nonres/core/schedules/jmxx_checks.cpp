// The exemption manager's checks: a summary before it is saved, a list, and the gate the main
// view asks before the month is declared.
#include <exception>
#include <string>
#include <vector>

#include "kernel/bo/relief/jm_rules.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schedules/jmxx_support.h"

namespace qwt::nonres {

namespace {

// JMFS 0 means relief of tax, any other value exempt income; the messages need the matching name
// for the amount.
const char* amountLabel(std::int32_t jmfs) { return jmfs != 0 ? "免税收入" : "减免税额"; }

std::string itemName(const std::string& sdxm) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, out);
    return out;
}

// "证件类型[..] 证件号码[..] 姓名[..] 原因：[<item>]所得项目的<reason>".
std::string gateLine(INsrItem* payee, const std::string& sdxm, const char* reason) {
    // Without a payee the three texts stay empty and the line is still written, so the income item
    // and the reason are reported all the same.
    std::string zzlx, zzhm, xm, typeName;
    if (payee) {
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        payee->GetXM(xm);
    }
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, typeName);
    return Format("证件类型[%s] 证件号码[%s] 姓名[%s] 原因：[%s]所得项目的%s", typeName, zzhm, xm, itemName(sdxm), reason);
}

}  // namespace

// The ceiling rule is the shared one; this class lends its own error object, so a caller that gets
// a non-zero result, such as VerifyJMSummary, leaves error_ as it is and just returns -1.
std::int32_t TQWT_FJM_JMXXManager::CheckCJLSGLJMSE(IQWT_JMSummary* summary) {
    return JMCheckCJLSGLCeiling(summary, error_.get(), JMXXOperation("CheckCJLSGLJMSE"));
}

// Stops at the first rule broken and leaves that one reason in error_. The rules for single lines
// and pairs run first, then the ceiling, then the total. A summary without lines skips the loop
// and is judged by the last two alone.
std::int32_t TQWT_FJM_JMXXManager::VerifyJMSummary(IQWT_FJM_JMSummary* summary) {
    TraceScope trace(JMXXOperation("VerifyJMSummary"));
    try {
        error_->Reset();
        if (!summary) {
            error_->SetError(1, "没有需要检查的减免事项。");
            return -1;
        }
        ComPtr<IQWT_JMItems> lines;
        summary->GetJMItems(lines);
        const int count = lines ? lines->GetCount() : 0;
        // The lines are fetched once because the duplicate test goes through them again for each
        // line. Empty entries keep their place, so that i + 1 in the messages is still the
        // position in the list.
        std::vector<ComPtr<IQWT_JMItem>> items(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) lines->GetItem(i, items[static_cast<std::size_t>(i)]);
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        const std::string cjlsgl = JMCJLSGLItemCode();
        for (int i = 0; i < count; ++i) {
            IQWT_JMItem* line = items[static_cast<std::size_t>(i)].get();
            if (!line) continue;
            const std::string jmsx = JMText(line, &IQWT_JMItem::GetJMSX);
            const std::string jmxz = JMText(line, &IQWT_JMItem::GetJMXZ);
            if (jmsx.empty() || jmxz.empty()) {
                error_->SetError(1, Format("第%d行减免事项、减免性质不能为空，请检查。", i + 1));
                return -1;
            }
            // This relief item depends on data held with the payee, so the line is refused when
            // the payee has no such record, however well the line itself is filled in.
            if (sameText(jmsx, cjlsgl) && !JMHasCJLSGLRecord(payee.get())) {
                error_->SetError(1, "该人员在【人员信息采集】中未采集对应的残孤烈信息，不能享受该项减免。"
                                    "如确认符合政策要求，请先修改并报送人员信息。");
                return -1;
            }
            if (line->GetJMJE().isZero()) {
                error_->SetError(1, Format("第%d行%s不能为0，请检查。", i + 1, amountLabel(line->GetJMFS())));
                return -1;
            }
            // Only the pair of item and nature must be unique; the same item with another nature
            // is allowed. If the second and fifth lines match, the pass for the second finds the
            // fifth and the message names 2 and 5, the lower position first.
            for (int k = 0; k < count; ++k) {
                IQWT_JMItem* other = items[static_cast<std::size_t>(k)].get();
                if (k == i || !other) continue;
                if (JMText(other, &IQWT_JMItem::GetJMSX) == jmsx && JMText(other, &IQWT_JMItem::GetJMXZ) == jmxz) {
                    error_->SetError(1, Format("第%d行与第%d行减免事项与性质均相同，请检查。", i + 1, k + 1));
                    return -1;
                }
            }
        }
        if (CheckCJLSGLJMSE(summary) != 0) return -1;
        // The comparison is exact, with no tolerance: lines adding up to 500.00 against a summary
        // amount of 500.01 are refused, and the message shows both figures.
        const Currency lineTotal = summary->GetMXJMJE();
        if (lineTotal != summary->GetJMJE()) {
            const char* label = amountLabel(summary->GetJMFS());
            error_->SetError(1, Format("共填写了【%d】条减免事项，但总%s[%s]元与【%s】中的%s[%s]元不一致，请修改。", count,
                                       label, lineTotal.toString(2), itemName(JMText(summary, &IQWT_JMSummary::GetSDXM)),
                                       label, summary->GetJMJE().toString(2)));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("VerifyJMSummary", e.what());
    }
}

// The return value tells whether the run finished, not whether the summaries passed: a refusal by
// the check below does not turn the 0 into -1. A null list also gives 0 and leaves the message
// untouched.
std::int32_t TQWT_FJM_JMXXManager::VerifyJMSummarys(IQWT_FJM_JMSummarys* list, std::string& message) {
    TraceScope trace(JMXXOperation("VerifyJMSummarys"));
    try {
        error_->Reset();
        if (!list) return 0;
        JMDropRefused(list, message, error_.get(), [this](IQWT_JMSummary* summary) {
            // An entry that does not offer the non-resident interface counts as passed.
            // VerifyJMSummary resets error_ at each call, so a reason left there by one summary is
            // gone when the next is checked.
            auto typed = queryAs<IQWT_FJM_JMSummary>(summary);
            return typed ? VerifyJMSummary(typed.get()) : 0;
        });
        return 0;
    } catch (const std::exception& e) {
        return Caught("VerifyJMSummarys", e.what());
    }
}

// Answers in two stages. An unfilled schedule ends the check at once with a general message;
// inconsistent ones are gone through entry by entry, so that the agent sees all the payees
// concerned together. Any exception answers false.
bool TQWT_FJM_JMXXManager::GetCanDeclare() {
    TraceScope trace(JMXXOperation("GetCanDeclare"));
    try {
        error_->Reset();
        // The month is loaded only when all three lists are empty; if one of them holds anything,
        // the lists are judged as they stand in memory.
        if (jsList_->GetCount() == 0 && msList_->GetCount() == 0 && treaties_->Count() == 0 &&
            InitDeclareMonth() != 0) {
            // A month that cannot be read is no month without relief: it must not pass unchecked.
            std::string reason;
            // The loader's reason has to be read before SetError below puts the combined message
            // in its place.
            error_->GetErrorMsg(reason);
            error_->SetError(1, "加载减免事项附表失败，不能申报。" + reason);
            return false;
        }
        const std::int32_t js = jsList_->GetVerifyState();
        const std::int32_t ms = msList_->GetVerifyState();
        const std::int32_t xd = treaties_->GetVerifyState();
        if (js == kJMStateUnfilled || ms == kJMStateUnfilled || xd == kJMStateUnfilled) {
            error_->SetError(1, "减免事项附表未填写，请完成后再进行申报。");
            return false;
        }
        std::vector<std::string> lines;
        // A list that is not inconsistent as a whole adds nothing. In one that is, each entry not
        // marked consistent gives a line, with the reason that fits the list: relief of tax or
        // exempt income.
        auto summaries = [&](IQWT_FJM_JMSummarys* list, std::int32_t state, const char* reason) {
            if (state != kJMStateInconsistent) return;
            for (int i = 0; i < list->GetCount(); ++i) {
                ComPtr<IQWT_JMSummary> summary;
                list->GetItem(i, summary);
                if (!summary || summary->GetVerifyState() == kJMStateConsistent) continue;
                ComPtr<INsrItem> payee;
                summary->GetNsrItem(payee);
                lines.push_back(gateLine(payee.get(), JMText(summary.get(), &IQWT_JMSummary::GetSDXM), reason));
            }
        };
        summaries(jsList_.get(), js, "减免税额和减免附表中的减免税额不一致。");
        summaries(msList_.get(), ms, "免税收入和免税附表中的免税收入不一致。");
        // Treaty items are of another type and keep their state in TXZT, so they need a loop of
        // their own, but their lines join the same message.
        if (xd == kJMStateInconsistent) {
            for (int i = 0; i < treaties_->Count(); ++i) {
                ComPtr<IQWT_FJM_SSXDItem> item;
                treaties_->GetItem(i, item);
                if (!item || item->GetTXZT() == kJMStateConsistent) continue;
                ComPtr<INsrItem> payee;
                item->GetNsrItem(payee);
                std::string sdxm;
                item->GetSDXM(sdxm);
                lines.push_back(gateLine(payee.get(), sdxm, "税收协定明细未填写。"));
            }
        }
        // One inconsistent relief summary and two open treaty items, for example, give three lines
        // in a single error and the answer false.
        if (lines.empty()) return true;
        error_->SetError(1, join(lines, "\r\n"));
        return false;
    } catch (const std::exception& e) {
        Caught("GetCanDeclare", e.what());
        return false;
    }
}

}  // namespace qwt::nonres
