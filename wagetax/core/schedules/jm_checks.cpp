// The exemption manager's checks of a summary before it is saved: complete codes, the
// disabled/elderly/bereaved record and ceiling, no item and nature twice, lines adding up.
#include <exception>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "kernel/bo/relief/jm_records.h"
#include "wagetax/core/schedules/jm_support.h"

namespace qwt::wagetax {

namespace {
constexpr const char* kJMNoCJLSGLRecord =
    "该人员在【人员信息采集】中未采集对应的残孤烈信息，不能享受该项减免。如确认符合政策要求，请先修改并报送人员信息。";
}  // namespace

// Stops at the first failed check, leaves its message in error_ and answers -1; 0 means that the
// checks passed. The lines are examined one by one before the ceiling and the total, so a faulty
// line is reported ahead of a wrong sum.
std::int32_t TQWT_YKYJ_JMXXManager::VerifyJMSummary(IQWT_JMSummary* summary) {
    TraceScope trace(JMOperation("VerifyJMSummary"));
    try {
        error_->Reset();
        if (!summary) {
            error_->SetError(1, "没有需要检查的减免事项。");
            return -1;
        }
        ComPtr<IQWT_JMItems> lines;
        summary->GetJMItems(lines);
        // Without a line list the count is 0: the loops do nothing, and just the ceiling and the
        // total are checked.
        const int count = lines ? lines->GetCount() : 0;
        // The codes are read once into arrays, so the pairwise comparison below need not fetch
        // lines again.
        std::vector<std::string> items(count), natures(count);
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_JMItem> line;
            lines->GetItem(i, line);
            items[i] = JMText(line.get(), &IQWT_JMItem::GetJMSX);
            natures[i] = JMText(line.get(), &IQWT_JMItem::GetJMXZ);
        }
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        const std::string cjlsgl = JMCJLSGLItemCode();
        for (int i = 0; i < count; ++i) {
            // Has to come before the comparison of pairs; otherwise two lines with empty codes
            // would be reported as duplicates. The message counts lines from 1.
            if (items[i].empty() || natures[i].empty()) {
                error_->SetError(1, Format("第%d行减免事项、减免性质不能为空，请检查。", i + 1));
                return -1;
            }
            if (sameText(items[i], cjlsgl) && !JMHasCJLSGLRecord(payee.get())) {
                error_->SetError(1, kJMNoCJLSGLRecord);
                return -1;
            }
            for (int j = 0; j < count; ++j) {
                if (j != i && items[j] == items[i] && natures[j] == natures[i]) {
                    error_->SetError(1, Format("第%d行与第%d行减免事项与性质均相同，请检查。", i + 1, j + 1));
                    return -1;
                }
            }
        }
        if (CheckCJLSGLJMSE(summary) != 0) return -1;
        // The amounts must be equal exactly: lines adding up to 150.00 under a total of 149.99 are
        // refused.
        if (summary->GetMXJMJE() != summary->GetJMJE()) {
            error_->SetError(1, "明细减免事项的汇总减免税额与总减免税额不一致，请检查。");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("VerifyJMSummary", e.what());
    }
}

// Removes the summaries that fail from the caller's list and appends their messages to message,
// separated by line breaks. The answer is 0 even when some were removed, so the caller must look
// at message to learn of them.
std::int32_t TQWT_YKYJ_JMXXManager::VerifyJMSummarys(IQWT_JMSummarys* list, std::string& message) {
    TraceScope trace(JMOperation("VerifyJMSummarys"));
    try {
        error_->Reset();
        if (!list) {
            error_->SetError(1, "没有需要检查的减免事项。");
            return -1;
        }
        // Runs backwards because Delete moves later entries down. With 0 and 2 of three failing, 2
        // goes first, 0 keeps its place, and the messages come in that order.
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            ComPtr<IQWT_JMSummary> summary;
            list->GetItem(i, summary);
            if (VerifyJMSummary(summary.get()) == 0) continue;
            std::string text;
            error_->GetErrorMsg(text);
            message += (message.empty() ? "" : "\r\n") + text;
            list->Delete(i);
            // The failure has been passed on in message, so it must not remain as the manager's
            // error.
            error_->Reset();
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("VerifyJMSummarys", e.what());
    }
}

std::int32_t TQWT_YKYJ_JMXXManager::CheckCJLSGLJMSE(IQWT_JMSummary* summary) {
    return JMCheckCJLSGLCeiling(summary, error_.get(), JMOperation("CheckCJLSGLJMSE"));
}

}  // namespace qwt::wagetax
