// The exempt-income lines of author's remuneration that the system computes: 30 % of the income
// net of expenses, proposed for each payee whose records of the month carry exempt income and who
// has no stored line of that item yet, and stored once the agent confirms them.
#include <exception>
#include <string>
#include <unordered_set>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/relief/jm_rules.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/core/schema.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schedules/jmxx_support.h"
#include "nonres/core/schedules/sched_schema.h"

namespace qwt::nonres {

namespace {
constexpr const char* kGcsdJMSX = "SXA031999999";  // the item of the automatic lines
constexpr const char* kGcsdJMXZ = "0005129999";    // and its nature

// The dictionary's code of author's remuneration ("0501" built in, "0500" from the rules), so that
// the proposal finds the records the item managers store under the loaded code.
std::string gcsdCode() {
    std::string code;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->Get0500DM(code);
    return code;
}
}  // namespace

// Proposes lines without storing anything. The list is created before the first query, so after a
// failed query the caller holds an empty list and finds the reason in error_, the method itself
// returning nothing. Income is summed per payee first, then payees with stored lines are left out
// in memory.
void TQWT_FJM_JMXXManager::GetNeedAutoCreateJMItemsForGCSD(const std::string& sdyf, ComPtr<IQWT_FJM_JMItems>& out) {
    TraceScope trace(JMXXOperation("GetNeedAutoCreateJMItemsForGCSD"));
    out = NewFJMJMItems();
    try {
        error_->Reset();
        const std::int64_t agent = RequiredAgentId();
        // Both queries and the new lines use this one code, so the income read, the stored lines
        // looked for and the lines proposed belong to the same item.
        const std::string item = gcsdCode();
        ComPtr<IDBMechanism> db = JMXXDatabase();
        ComPtr<IDBQuery> income, stored;
        db->NewQuery(0, income);
        db->NewQuery(0, stored);
        std::string reason;
        // Grouping by payee turns several records of the month into one row and so into one
        // proposed line. MSSD <> 0 keeps records without exempt income out of both sums, so their
        // income and expenses do not enter the 30 %.
        if (!OpenQuery(income.get(),
                       std::string("SELECT KJYWRID, NSRID, SDYF, SDXM, SJLY, SUM(SRE)*1.00 AS SRE, SUM(FY)*1.00 AS FY  "
                                   "FROM ") + kLabourTable +
                           " WHERE KJYWRID=? AND SDYF=? AND SDXM=? AND MSSD <> 0 GROUP BY NSRID, SDXM ",
                       {agent, sdyf, item}, reason)) {
            error_->SetError(1, "查询稿酬所得数据失败。");
            JMXXLogFailure("GetNeedAutoCreateJMItemsForGCSD", " 查询稿酬所得数据失败", reason);
            return;
        }
        // The look-up does not ask for the relief item or nature: any stored line of this income
        // item in the month, whatever its JMSX, keeps the payee out of the proposal.
        if (!OpenQuery(stored.get(),
                       std::string("SELECT NSRID FROM ") + kJMDetailTable + " WHERE KJYWRID=? AND SDYF=? AND SDXM=? ",
                       {agent, sdyf, item}, reason)) {
            error_->SetError(1, "查询减免附表数据失败。");
            JMXXLogFailure("GetNeedAutoCreateJMItemsForGCSD", " 查询减免附表数据失败", reason);
            return;
        }
        // Payee ids are held as text, read through StoredText here and for the income rows below,
        // so that both sides compare in the same form.
        std::unordered_set<std::string> hasLines;
        for (; !stored->Eof(); stored->Next()) {
            ComPtr<IDBRecord> row;
            stored->GetRecord(row);
            ComPtr<IDBValue> value;
            row->GetValueByName("NSRID", value);
            hasLines.insert(StoredText(value.get()));
        }
        stored->Close();
        for (; !income->Eof(); income->Next()) {
            ComPtr<IDBRecord> row;
            income->GetRecord(row);
            ComPtr<IDBValue> nsrid, sre, fy;
            row->GetValueByName("NSRID", nsrid);
            row->GetValueByName("SRE", sre);
            row->GetValueByName("FY", fy);
            const std::string id = StoredText(nsrid.get());
            // Running the proposal again after a save therefore does not offer the same payee a
            // second line.
            if (hasLines.count(id)) continue;
            ComPtr<IQWT_FJM_JMItem> line = NewFJMJMItem();
            line->SetKJYWRID(static_cast<std::int32_t>(agent));
            line->SetNSRID(id);
            line->SetSDYF(sdyf);
            line->SetSDXM(item);
            line->SetJMSX(kGcsdJMSX);
            line->SetJMXZ(kGcsdJMXZ);
            // Expenses come off before the 30 % is taken. Income 1500.00 less expenses 265.44 is
            // 1234.56, raw 12345600; times 3 and divided by 10 that is 3703680, or 370.368, stored
            // as 370.37. Multiplying first keeps the digits that dividing first could cut off.
            const Currency net = StoredAmount(sre.get()) - StoredAmount(fy.get());
            // Exact: 30 % of a count of ten-thousandths, then two decimals.
            line->SetJMJE(RoundMoney(Currency::fromRaw(net.raw() * 3 / 10), 2));
            // A JMFS other than 0 marks the amount as exempt income, not as relief of tax; the
            // checks in VerifyJMSummary word their messages by it.
            line->SetJMFS(1);
            line->SetSJLY(0);
            out->Add(line.get());
        }
        income->Close();
    } catch (const std::exception& e) {
        Caught("GetNeedAutoCreateJMItemsForGCSD", e.what());
    }
}

// Stores the confirmed lines in one transaction, all or none, and returns 0 or -1. It does not
// itself look again for payees who already have lines; that test belongs to
// GetNeedAutoCreateJMItemsForGCSD, so the list should come from a current proposal.
std::int32_t TQWT_FJM_JMXXManager::SaveAutoCreateJMItemsForGCSD(IQWT_FJM_JMItems* items, IProgressView* progress) {
    TraceScope trace(JMXXOperation("SaveAutoCreateJMItemsForGCSD"));
    try {
        error_->Reset();
        if (!items) return -1;
        // With a default view in place of a null one, the calls below need no test for a missing
        // progress view.
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        ComPtr<IDBMechanism> db = JMXXDatabase();
        TransactionGuard transaction(db.get());
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        const int count = items->GetCount();
        ProgressRun run(view.get());
        run.finishOnExit();
        view->Prepare();
        view->SetMax(count);
        // Up to 100 lines are stored without showing the view; position and text are still set on
        // it.
        if (count > 100) view->Show();
        std::string reason;
        for (int i = 0; i < count; ++i) {
            view->SetText(Format("正在生成[%d/%d]", i + 1, count));
            view->SetPosition(i + 1);
            view->ProcessMessages();
            ComPtr<IQWT_JMItem> line;
            items->GetItem(i, line);
            // An empty entry is passed over without failing the save, though it still counts in
            // the progress shown.
            if (!line) continue;
            if (!JMInsertLineRow(command.get(), kJMDetailTable, JMRowKeyOfLine(line.get()), line.get(), reason)) {
                error_->SetError(1, "保存稿酬所得免税收入数据失败。");
                JMXXLogFailure("SaveAutoCreateJMItemsForGCSD", " 保存稿酬所得免税收入数据失败", reason);
                return -1;  // the guard rolls every line back
            }
        }
        // The commit can fail after every insert has succeeded, so success is reported only once
        // it has returned true.
        if (!transaction.commit()) {
            error_->SetError(1, transaction.failureMessage("保存稿酬所得免税收入数据失败。"));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("SaveAutoCreateJMItemsForGCSD", e.what());
    }
}

}  // namespace qwt::nonres
