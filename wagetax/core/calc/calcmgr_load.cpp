// The preparing and loading side of the calculation manager: the initialisation before results
// are shown or summarised, the loading of the month's saved results into calculation rows, the
// factories of rows and lists, and the payees whose data changed since their last calculation.
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

// Both Init and the shared loadData below pass this as the title of the progress window.
constexpr const char* kLoadTitle = "进度";

// " IN (?, ?, ...)" for the codes, which are bound after the other values.
std::string inMarks(std::size_t count) {
    // A count of 3 gives " IN (?, ?, ?)". The count is passed apart from the values, so it has to
    // equal the number of codes the caller appends to its value list, or placeholders and values
    // no longer match.
    std::string marks;
    for (std::size_t i = 0; i < count; ++i) marks += i ? ", ?" : "?";
    return " IN (" + marks + ")";
}

// One statement of a load with its values.
struct BoundStatement {
    // The values are bound by position, so their order has to follow the question marks in the
    // text. Adding a condition to a statement means adding its value at the same place.
    std::string sql;
    SqlValues values;
};

// The one-off labour statement (also author's remuneration and royalties), with the condition on
// the result row's item code appended.
std::string oneOffStatement(const std::string& detail, const std::string& condition) {
    // The text ends right after "A.SDXM", so the condition must begin with a space and an
    // operator, such as " = ?" for one code or " IN (?, ?)" for two. WYID is part of the join
    // because one payee can have several one-off payments of the same item in a month. Without it
    // each result would pair with each of those details. The values are expected as agent, month,
    // then the code or codes.
    return std::string(
               "SELECT A.KJYWRID, A.SDYF, A.NSRID, SRE, MSSD AS MSSR, 0.0 AS ZXKC, BQQTKCHJ AS QTKC, 0.0 AS ZXFJKC, "
               "KCXMHJ, B.JCFY, YNSSDE, SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, B.FY,B.ZYKCDJZE, B.SDXM AS SDZM, "
               "A.WYID FROM ") +
           kFgzxjJsb + " A, " + detail +
           " B WHERE A.KJYWRID  = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM AND "
           "A.KJYWRID = ? AND A.SDYF = ? AND A.WYID = B.WYID AND A.SDXM" +
           condition;
}

// The statements that load the item's results. Labour without a mode runs the continuous and
// the one-off statement one after the other: their column lists differ, so they cannot be one
// UNION ALL.
std::vector<BoundStatement> loadStatements(CalcItemKind kind, const std::string& code, const std::string& params,
                                           std::int64_t agent, const std::string& month) {
    const std::string detail = DetailTableOf(kind);
    const std::string result = ResultTableOf(kind);
    // Agent, month, code is the order in which the single-item statements below place their
    // conditions. Wage and labour build their own value lists.
    const SqlValues keyed{agent, month, code};
    switch (kind) {
    // The wage results hold all the columns needed, so there is no join with the detail table.
    // There is no condition on the item code either, hence two values instead of three.
    case CalcItemKind::Wage:
        return {{std::string("SELECT KJYWRID, SDYF, NSRID, SRE, MSSR, ZXKC, QTKC, ZXFJKC, KCXMHJ, JCFY, YNSSDE, SL, "
                             "SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE,ZYKCDJZE FROM ") +
                     kGzxjJsb + " WHERE KJYWRID = ? AND SDYF = ?",
                 {agent, month}}};
    // This kind brings three extra columns from the detail table, DYGZ, DYGZJCFY and
    // YGZXJSDYJCFYECE. ZYKCDJZE is read here from the result row, whereas the other joined
    // statements read it from the detail row. The aliases matter in all of these statements:
    // DoLoadData uses a column's name as the property name of the row.
    case CalcItemKind::QNJ:
        return {{"SELECT A.KJYWRID, A.SDYF, A.NSRID, SRE, MSSD AS MSSR, 0.0 AS ZXKC, BQQTKCHJ AS QTKC, 0.0 AS ZXFJKC, "
                 "KCXMHJ, B.JCFY, YNSSDE, SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, B.DYGZ, B.DYGZJCFY, "
                 "B.YGZXJSDYJCFYECE, A.ZYKCDJZE FROM " +
                     result + " A, " + detail +
                     " B WHERE A.KJYWRID  = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM "
                     "AND A.KJYWRID = ? AND A.SDYF = ? AND A.SDXM = ?",
                 keyed}};
    case CalcItemKind::NJLQ:
    case CalcItemKind::JCLDHTYCXBC:
    case CalcItemKind::YQFZRSR:
    case CalcItemKind::TQTX:
        return {{"SELECT A.KJYWRID, A.SDYF, A.NSRID, SRE, MSSD AS MSSR, 0.0 AS ZXKC, BQQTKCHJ AS QTKC, 0.0 AS ZXFJKC, "
                 "KCXMHJ, B.JCFY, YNSSDE, SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, B.ZYKCDJZE FROM " +
                     result + " A, " + detail +
                     " B ON A.KJYWRID  = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM "
                     "WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.SDXM = ?",
                 keyed}};
    // Here the income and deduction amounts come from the detail row and the computed tax figures
    // from the result row. SREHJ is no stored column but the sum of SRE and LJSRE, and adding 0.00
    // makes that sum a real number even when both parts are whole.
    case CalcItemKind::GQJL:
        return {{"SELECT A.KJYWRID, A.SDYF, A.NSRID, B.SRE, B.LJSRE,  (B.SRE + B.LJSRE + 0.00) as SREHJ, "
                 "B.MSSD AS MSSR, B.QT AS KCXMHJ, B.ZYKCDJZE, B.JMSE, B.YKJSE,  A.YNSSDE, A.SL, A.SSKCS, A.YNSE, "
                 "A.YBTSE, A.YINGKJSE FROM " +
                     result + " A, " + detail +
                     " B ON A.KJYWRID  = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM  "
                     "WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.SDXM = ? ",
                 keyed}};
    // The LWBC parameter chooses the statements: ACCUMULATE gives the continuous one, INDIVIDUAL
    // the one-off one, and an empty value both, in that order. With any other value the list stays
    // empty, and DoLoadData then ends with 0 and no rows.
    case CalcItemKind::Labor: {
        const std::string mode = ParamOf(params, "LWBC");
        std::vector<BoundStatement> out;
        if (mode.empty() || sameText(mode, "ACCUMULATE")) {
            // Five values result, agent and month followed by three codes, which is why the
            // statement uses inMarks(3). A code added to the loop needs the count raised with it.
            SqlValues values{agent, month};
            for (auto reader : {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM})
                values.emplace_back(ItemCode(reader));
            out.push_back({std::string("SELECT KJYWRID, SDYF, NSRID, SRE, FY, MSSR, 0.0 AS ZXKC, QTKC, 0.0 AS ZXFJKC, "
                                       "KCXMHJ, JCFY, YNSSDE, SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, "
                                       "ZYKCDJZE, SDXM AS SDZM FROM ") +
                               kFgzxjLjJsb + " WHERE KJYWRID = ? AND SDYF = ? AND SDXM" + inMarks(3),
                           std::move(values)});
        }
        if (mode.empty() || sameText(mode, "INDIVIDUAL")) {
            // The same pattern for the one-off labour codes: two codes after agent and month,
            // matched by inMarks(2). SDXM comes back as SDZM in both labour statements, so the
            // rows keep their sub-item.
            SqlValues values{agent, month};
            for (auto reader : {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM})
                values.emplace_back(ItemCode(reader));
            out.push_back({oneOffStatement(detail, inMarks(2)), std::move(values)});
        }
        return out;
    }
    // These two kinds get a constant 0 for JCFY instead of a value from the detail table, so their
    // rows still receive the property.
    case CalcItemKind::DWDJXZGSF:
    case CalcItemKind::SSDYXSYYLJ:
        return {{"SELECT A.KJYWRID, A.SDYF, A.NSRID, SRE, MSSD AS MSSR, 0.0 AS ZXKC, BQQTKCHJ AS QTKC, 0.0 AS ZXFJKC, "
                 "KCXMHJ, 0 AS JCFY, YNSSDE, SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, B.ZYKCDJZE FROM " +
                     result + " A, " + detail +
                     " B  WHERE A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM  "
                     "AND A.KJYWRID = ? AND A.SDYF = ? AND A.SDXM = ?",
                 keyed}};
    // Unlike the other kinds that share this join, DYGZ is selected as well.
    case CalcItemKind::NTBC:
        return {{"SELECT A.KJYWRID, A.SDYF, A.NSRID, SRE, MSSD AS MSSR, DYGZ, 0.0 AS ZXKC, BQQTKCHJ AS QTKC, 0.0 AS "
                 "ZXFJKC, KCXMHJ, B.JCFY AS JCFY, YNSSDE, SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, B.ZYKCDJZE "
                 "FROM " +
                     result + " A, " + detail +
                     " B  WHERE A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM  "
                     "AND A.KJYWRID = ? AND A.SDYF = ? AND A.SDXM = ?",
                 keyed}};
    // Both kinds leave the switch and use the one-off statement with a single code. That gives
    // three placeholders, which the three values in keyed fill.
    case CalcItemKind::Royalty:
    case CalcItemKind::Franchise:
        break;
    }
    return {{oneOffStatement(DetailTableOf(kind), " = ?"), keyed}};
}

// The position of the valid code, letters compared without case; -1 when it is none of them.
int indexOfCode(const std::vector<std::string>& codes, const std::string& code) {
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (sameText(codes[i], code)) return static_cast<int>(i);
    return -1;
}

// The shared body of the two LoadData overloads: it checks the code, starts the progress, readies
// both lists and leaves the reading to DoLoadData. The result is 0 on success and -1 on failure,
// with the cause in the manager's error info. endView decides whether the progress is finished
// here or left open for the caller.
std::int32_t loadData(TYKYJTaxCalcManager& manager, const std::string& sdxm, ComPtr<IYKYJCalcItems>& items,
                      const std::string& params, IProgressView* progress, ComPtr<IYKYJCalcItems>& withoutPayee,
                      bool endView) {
    TraceScope trace("TYKYJTaxCalcManager.LoadData");
    std::int32_t result = -1;
    ComPtr<IProgressView> view;
    bool started = false;
    try {
        // This check comes before the lists and the progress are touched, so a refused code leaves
        // the caller's old rows as they were.
        if (indexOfCode(manager.validCodes(), sdxm) < 0) {
            manager.errorInfo()->SetError(1, Format("加载税款数据失败，%s不是有效的所得项目代码。", sdxm));
            LogError(Format("TYKYJTaxCalcManager.LoadData 不支持所得项目代码：%s。", sdxm));
            return -1;
        }
        view = ViewOr(progress);
        view->Start("正在加载数据...", 100, kLoadTitle);
        // Set after Start has returned, so that Finish below is not called for a progress that
        // never began.
        started = true;
        // A list the caller already holds is emptied and reused, so its other holders see the new
        // rows. A missing one is created. Both must be ready before the load, because DoLoadData
        // only adds rows and would otherwise append to those of an earlier load.
        for (auto* list : {&items, &withoutPayee}) {
            if (*list)
                (*list)->Clear();
            else
                manager.NewCalcItems(*list);
        }
        // Rows are added while they are read, and nothing takes them out again on a failure. After
        // a -1 the lists can therefore hold part of the month and should not be shown as its
        // results.
        result = manager.DoLoadData(sdxm, items.get(), params, view.get(), withoutPayee.get());
    } catch (const std::exception& e) {
        ReportCaught(manager.errorInfo(), CalcTag("LoadData"), e.what());
        result = -1;
    } catch (...) {
        ReportCaught(manager.errorInfo(), CalcTag("LoadData"), "未知异常");
        result = -1;
    }
    // With endView false the progress stays open after success and failure alike, and the caller
    // has to finish it.
    if (started && endView) view->Finish();
    return result;
}

}  // namespace

// Wraps DoInit in a progress display and turns exceptions into false plus a recorded error. Finish
// is called on success, on a false answer and after an exception, provided a view was obtained.
bool TYKYJTaxCalcManager::Init(IProgressView* progress) {
    TraceScope trace("TYKYJTaxCalcManager.Init");
    bool result = false;
    ComPtr<IProgressView> view;
    try {
        view = ViewOr(progress);
        view->Start("正在初始化数据...", 100, kLoadTitle);
        result = DoInit(view.get());
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("Init"), e.what());
        result = false;
    } catch (...) {
        ReportCaught(errorInfo_.get(), CalcTag("Init"), "未知异常");
        result = false;
    }
    if (view) view->Finish();
    return result;
}

// Removes stale results of the current month first and then runs SyncGXZJAndNTBC. CleanDirtyData
// commits its own transaction before it answers true, so its deletions stay even if the second
// step fails. If it answers false, the second step is not started.
bool TYKYJTaxCalcManager::DoInit(IProgressView* progress) {
    TraceScope trace("TYKYJTaxCalcManager.DoInit");
    try {
        ComPtr<IProgressView> view = ViewOr(progress);
        if (!CleanDirtyData(CalcMonth(), view.get())) return false;
        CalcRun run;
        return SyncGXZJAndNTBC(run);
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoInit"), e.what());
    } catch (...) {
        ReportCaught(errorInfo_.get(), CalcTag("DoInit"), "未知异常");
    }
    return false;
}

// Makes an empty row for the item code and stamps it with the current calculation month. An
// unknown code leaves out null without recording an error, so callers have to test the pointer and
// not the error info.
void TYKYJTaxCalcManager::NewCalcItem(const std::string& sdxm, ComPtr<IYKYJCalcItem>& out) {
    out = nullptr;
    try {
        CalcItemKind kind;
        if (!KindOfCode(sdxm, kind)) return;
        ComPtr<TYKYJCalcItem> item = MakeCalcItem(kind);
        if (!item) return;
        item->SetSDYF(CalcMonth());
        out = ComPtr<IYKYJCalcItem>(static_cast<IYKYJCalcItem*>(item.get()));
    } catch (const std::exception& e) {
        out = nullptr;
        ReportCaught(errorInfo_.get(), CalcTag("NewCalcItem"), e.what());
    } catch (...) {
        out = nullptr;
        ReportCaught(errorInfo_.get(), CalcTag("NewCalcItem"), "未知异常");
    }
}

// Loads without parameters, which for labour means both the continuous and the one-off results,
// and finishes the progress itself.
std::int32_t TYKYJTaxCalcManager::LoadData(const std::string& sdxm, ComPtr<IYKYJCalcItems>& items,
                                           IProgressView* progress, ComPtr<IYKYJCalcItems>& withoutPayee) {
    return loadData(*this, sdxm, items, std::string(), progress, withoutPayee, true);
}

// Loads with parameters and leaves the progress open, so that the caller can go on using it for
// what follows. The caller must call Finish, also when the answer is -1.
std::int32_t TYKYJTaxCalcManager::LoadData(const std::string& sdxm, ComPtr<IYKYJCalcItems>& items,
                                           const std::string& params, IProgressView* progress,
                                           ComPtr<IYKYJCalcItems>& withoutPayee) {
    return loadData(*this, sdxm, items, params, progress, withoutPayee, false);
}

// loadData calls this for a list the caller did not supply. On an exception out is null and the
// error is recorded, so the caller learns of the failure by testing the pointer.
void TYKYJTaxCalcManager::NewCalcItems(ComPtr<IYKYJCalcItems>& out) {
    try {
        out = ComPtr<IYKYJCalcItems>(static_cast<IYKYJCalcItems*>(makeCom<TYKYJCalcItems>().get()));
    } catch (const std::exception& e) {
        out = nullptr;
        ReportCaught(errorInfo_.get(), CalcTag("NewCalcItems"), e.what());
    }
}

// Runs the statements of the item one after another and turns each result row into a calculation
// row. Rows with a payee go to items, the others to withoutPayee. It answers 0 when the statements
// ran, even if they gave no rows, and -1 on a failure.
std::int32_t TYKYJTaxCalcManager::DoLoadData(const std::string& sdxm, IYKYJCalcItems* items,
                                             const std::string& params, IProgressView* progress,
                                             IYKYJCalcItems* withoutPayee) {
    TraceScope trace("TYKYJTaxCalcManager.DoLoadData");
    try {
        CalcItemKind kind;
        if (!KindOfCode(sdxm, kind)) {
            errorInfo_->SetError(1, Format("加载税款数据失败，%s不是有效的所得项目代码。", sdxm));
            return -1;
        }
        // The valid code as the dictionary writes it (callers may differ in letter case).
        const int at = indexOfCode(validCodes_, sdxm);
        const std::string code = at >= 0 ? validCodes_[at] : sdxm;
        // The exception is caught at the end of this method, so the caller sees a recorded error
        // and -1, not an exception.
        if (!items) throw std::invalid_argument("未指定计算记录列表。");
        const std::string month = CalcMonth();
        // Month and agent are read once here. The statements and the rows made below therefore
        // agree on the month even when labour needs two queries.
        const auto statements = loadStatements(kind, code, params, CurrentAgentId(), month);
        ComPtr<IProgressView> view = ViewOr(progress);
        auto db = CalcDB();
        std::int64_t rows = 0;
        for (const auto& statement : statements) {
            ComPtr<IDBQuery> query;
            db->NewQuery(0, query);
            std::string error;
            if (!OpenBound(query.get(), statement.sql, statement.values, error)) {
                errorInfo_->SetError(1, DbFailureMessage(kDbFailed, error));
                LogError(Format("TYKYJTaxCalcManager.DoLoadData 执行SQL【%s】失败，原因：%s。", statement.sql, error));
                return -1;
            }
            ComPtr<IDBRecord> record;
            query->GetRecord(record);
            // Which columns are the rows' properties: asked once, since every row is of one class.
            std::vector<std::pair<int, std::string>> columns;
            // The column list is rebuilt for each statement, because the two labour statements
            // return different columns in different positions. A separate flag is used instead of
            // testing columns for being empty, so that a result without any matching column is not
            // examined again at every row.
            bool columnsKnown = false;
            for (; !query->Eof(); query->Next()) {
                // What NewCalcItem makes, without asking the dictionary again for every row.
                ComPtr<TYKYJCalcItem> item = MakeCalcItem(kind);
                if (!item) throw std::runtime_error(Format("创建所得项目【%s】的计算记录失败。", sdxm));
                // Set before the columns are copied, so the row has its month even if SDYF is not
                // among the matching columns.
                item->SetSDYF(month);
                if (!columnsKnown) {
                    for (int i = 0; i < record->GetFieldCount(); ++i) {
                        std::string name;
                        record->GetFieldName(i, name);
                        if (item->HasProperty(name)) columns.emplace_back(i, name);
                    }
                    columnsKnown = true;
                }
                // The values are handed over as text under the column's name or alias. That is how
                // MSSD selected as MSSR ends up in the row's MSSR property.
                for (const auto& [index, name] : columns) item->SetPropValueByName(name, TextAt(record.get(), index));
                auto* row = static_cast<IYKYJCalcItem*>(item.get());
                // Whether a row has a payee can be asked only after its columns, NSRID among them,
                // were copied. Rows without one are dropped when the caller gave no second list.
                if (item->payee())
                    items->Add(row);
                else if (withoutPayee)
                    withoutPayee->Add(row);
                ++rows;
                // The total is not known beforehand, so the bar moves one step per hundred rows
                // and stops at 99: after 250 rows it stands at 2, and from 9900 rows on at 99. The
                // count runs on across both labour statements.
                view->SetPosition(static_cast<std::int32_t>(std::min<std::int64_t>(99, rows / 100)));
                view->ProcessMessages();
            }
            query->Close();
        }
        return 0;
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoLoadData"), e.what());
    } catch (...) {
        ReportCaught(errorInfo_.get(), CalcTag("DoLoadData"), "未知异常");
    }
    return -1;
}

namespace {

// The first column of every row and the texts given, each text once, in the order of the texts
// (what a union of the database gives); the query is closed.
std::vector<std::string> distinctTexts(std::vector<std::string> texts) {
    // Most statements give their ids in order already (the month's index).
    if (!std::is_sorted(texts.begin(), texts.end())) std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

std::vector<std::string> distinctTexts(IDBQuery* query, std::vector<std::string> texts = {}) {
    std::string text;
    for (; !query->Eof(); query->Next()) {
        query->GetFirstText(text);
        texts.push_back(text);
    }
    query->Close();
    return distinctTexts(std::move(texts));
}

}  // namespace

// Gives the payees whose data is flagged as changed in the month. A null out means failure with
// the error recorded, while an empty list means that nobody is waiting for a calculation.
void TYKYJTaxCalcManager::UnCalcClerkList(ComPtr<INsrItems>& out) {
    TraceScope trace("TYKYJTaxCalcManager.UnCalcClerkList");
    out = nullptr;
    try {
        ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
        if (!register_) throw std::runtime_error("创建纳税人管理接口失败！");
        ComPtr<INsrItems> list;
        register_->NewNsrItems(list);
        if (!list) throw std::runtime_error("创建纳税人列表失败！");
        CalcRun run;
        // The list is handed out only after PendingPayees has succeeded, so a list that was filled
        // halfway does not reach the caller.
        if (PendingPayees(run, [&](INsrItem* payee) { list->AddNsr(payee); })) out = list;
    } catch (const std::exception& e) {
        out = nullptr;
        ReportCaught(errorInfo_.get(), CalcTag("UnCalcClerkList"), e.what());
    } catch (...) {
        out = nullptr;
        ReportCaught(errorInfo_.get(), CalcTag("UnCalcClerkList"), "未知异常");
    }
}

namespace {

// The number of distinct payee ids flagged in the month's tables; false with the error set on a
// failed query. `known` gives, for the table at the same place in `tables`, its flagged ids in
// order where the caller holds them already (null: asked of the table).
bool countPendingPayees(IErrorInfo* errorInfo, CalcRun& run, const std::vector<std::string>& tables,
                        const std::vector<const std::vector<std::string>*>& known, std::int32_t& count) {
    // Each table's ids in order (the month's index gives them so), merged: a payee pending in
    // several tables is met in all of them at once and counted once, with no set of the ids.
    struct Part {
        ComPtr<IDBQuery> query;
        std::string id;
        const std::vector<std::string>* ids = nullptr;  // held ids, in place of the query
        std::size_t next = 0;
        // The part's next id into `id`; false when it has no more.
        bool step() {
            if (ids) {
                if (next >= ids->size()) return false;
                id = (*ids)[next++];
                return true;
            }
            // Next tells whether a row is current: no Eof of its own per row (each takes the lock).
            if (!query->Next()) return false;
            query->GetFirstText(id);
            return true;
        }
    };
    std::vector<Part> parts;
    parts.reserve(tables.size());
    const SqlValues values{run.agent(), run.month(), std::int64_t{1}};
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::string& table = tables[t];
        if (t < known.size() && known[t]) {
            Part part;
            part.ids = known[t];
            if (part.step()) parts.push_back(std::move(part));
            continue;
        }
        const std::string sql = "SELECT NSRID FROM " + table +
                                " WHERE KJYWRID = ? AND SDYF = ? AND GXBZ = ? ORDER BY NSRID COLLATE BINARY";
        Part part{run.newQuery(), {}};
        std::string error;
        if (!OpenBound(part.query.get(), sql, values, error)) {
            errorInfo->SetError(1, DbFailureMessage(kDbFailed, error));
            LogError(Format("TYKYJTaxCalcManager.UnCalcClerkList 执行SQL异常【%s】，原因：%s。", sql, error));
            return false;
        }
        if (part.query->Eof()) {
            part.query->Close();
            continue;
        }
        part.query->GetFirstText(part.id);
        parts.push_back(std::move(part));
    }
    std::int32_t distinct = 0;
    std::string last;
    while (!parts.empty()) {
        std::size_t least = 0;
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (parts[i].id < parts[least].id) least = i;
        Part& part = parts[least];
        if (distinct == 0 || part.id != last) {
            ++distinct;
            last.swap(part.id);
        }
        if (!part.step()) {
            if (part.query) part.query->Close();
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(least));
        }
    }
    count = distinct;
    return true;
}

}  // namespace

HandedWageRows* TYKYJTaxCalcManager::monthWageRows(CalcRun& run) {
    const std::string& table = run.table(CalcItemKind::Wage);
    if (handedWageRows_ && handedWageRows_->fits(run.db(), run.agent(), run.month(), table))
        return handedWageRows_.get();
    handedWageRows_.reset();
    auto handed = std::make_unique<HandedWageRows>();
    std::string error;
    // A failed read is the accumulation's to report: it asks again with its own statement.
    if (!ReadWageMonthRows(run.db(), run.agent(), run.month(), handed->rows, error) || !handed->rows) return nullptr;
    handed->agent = run.agent();
    handed->month = run.month();
    handed->table = table;
    if (!handed->stamp(run.db())) return nullptr;
    handedWageRows_ = std::move(handed);
    return handedWageRows_.get();
}

bool TYKYJTaxCalcManager::PendingPayees(CalcRun& run, const std::function<void(INsrItem*)>& each,
                                        std::int32_t* count) {
    const std::int64_t agent = run.agent();
    const std::string& month = run.month();
    using K = CalcItemKind;
    std::vector<std::string> tables{run.table(K::Wage), run.table(K::Labor)};
    // Not the previous-period table when the list the run holds as it stands has no flag raised.
    if (!run.previousUnflagged(nullptr)) tables.push_back(kWyljb);
    for (K kind : {K::QNJ, K::NJLQ, K::YQFZRSR, K::JCLDHTYCXBC, K::GQJL, K::TQTX, K::DWDJXZGSF, K::NTBC,
                   K::SSDYXSYYLJ})
        tables.push_back(run.table(kind));
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    if (!register_) throw std::runtime_error("创建纳税人管理接口失败！");
    ComPtr<INsrItems> loaded;
    register_->GetNsrItems(loaded);
    if (!loaded) throw std::runtime_error("请先调用TTaxNsrManager.Init函数");
    if (count) {
        // The wage table's part from the month's wage rows, which the wage accumulation reads
        // whole next anyway: read here and handed to it (it takes them while the connection has
        // changed no row since), they spare the count a walk of the month's wage rows.
        std::vector<const std::vector<std::string>*> known(tables.size(), nullptr);
        std::vector<std::string> wagePayees;
        if (HandedWageRows* handed = monthWageRows(run)) {
            wagePayees = FlaggedWagePayees(*handed->rows);
            known[0] = &wagePayees;
        }
        if (countPendingPayees(errorInfo_.get(), run, tables, known, *count)) return true;
        handedWageRows_.reset();  // the run stops here: nothing takes them
        return false;
    }
    // Every part's ids, each payee kept once and in order here: the database's own union sorted
    // all of them through a temporary table, which cost more than the first payees' calculation.
    std::string sql;
    SqlValues values;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i) sql += " UNION ALL ";
        sql += "SELECT NSRID FROM " + tables[i] +
               (i ? " WHERE KJYWRID = ? AND SDYF = ? AND GXBZ = ?" : " WHERE KJYWRID = ? AND  SDYF = ? AND GXBZ = ?");
        values.insert(values.end(), {agent, month, std::int64_t{1}});
    }
    ComPtr<IDBQuery> query = run.newQuery();
    std::string error;
    if (!OpenBound(query.get(), sql, values, error)) {
        errorInfo_->SetError(1, DbFailureMessage(kDbFailed, error));
        LogError(Format("TYKYJTaxCalcManager.UnCalcClerkList 执行SQL异常【%s】，原因：%s。", sql, error));
        return false;
    }
    const std::vector<std::string> ids = distinctTexts(query.get());
    for (const auto& id : ids) {
        ComPtr<INsrItem> payee;
        loaded->GetNsrItemByNSRID(id, payee);
        if (payee) each(payee.get());
    }
    return true;
}

bool TYKYJTaxCalcManager::QueryNsrNeedCalcTax(CalcRun& run, const std::string& detailTable,
                                              std::vector<std::string>& nsrids,
                                              std::vector<std::string>* flagged) {
    TraceScope trace("TYKYJTaxCalcManager.QueryNsrNeedCalcTax");
    try {
        if (!IsPlainIdentifier(detailTable)) {
            errorInfo_->SetError(1, kDbFailed);
            LogError(Format("TYKYJTaxCalcManager.QueryNsrNeedCalcTax 无效的明细表名：%s。", detailTable));
            return false;
        }
        const std::int64_t agent = run.agent();
        const std::string& month = run.month();
        const bool wage = sameText(detailTable, run.table(CalcItemKind::Wage));
        // The previous-period table is not asked when the list the run holds as it stands had
        // none of its flags raised (the step's download saves a payee whose wage row waits with
        // his flag clear): the month's first calculation then reads no previous row for nothing.
        if (run.previousUnflagged(wage ? &run.normalWageCode() : nullptr)) {
            if (flagged) {
                nsrids = distinctTexts(std::move(*flagged));
                return true;
            }
            ComPtr<IDBQuery> query;
            if (!DoExecuteQuery(run, "SELECT NSRID FROM " + detailTable + " WHERE KJYWRID = ? AND  SDYF = ? AND GXBZ = ?",
                                {agent, month, std::int64_t{1}}, query) ||
                !query)
                return false;
            nsrids = distinctTexts(query.get());
            return true;
        }
        SqlValues values{agent, month, std::int64_t{1}};
        if (!flagged) values.insert(values.end(), {agent, month, std::int64_t{1}});
        std::string condition;
        if (wage) {
            condition = " AND SDXM = ?";
            values.emplace_back(run.normalWageCode());
        }
        // Each payee once and in order, kept here rather than by a union of the database. The
        // detail table's flagged payees, when the caller has them from the month's rows, are not
        // queried again.
        const std::string previous =
            std::string("SELECT NSRID FROM ") + kWyljb + " WHERE KJYWRID = ?  AND SDYF = ? AND GXBZ = ? " + condition;
        const std::string sql =
            flagged ? previous
                    : "SELECT NSRID FROM " + detailTable + " WHERE KJYWRID = ? AND  SDYF = ? AND GXBZ = ? UNION ALL " +
                          previous;
        ComPtr<IDBQuery> query;
        if (!DoExecuteQuery(run, sql, values, query) || !query) return false;
        nsrids = flagged ? distinctTexts(query.get(), std::move(*flagged)) : distinctTexts(query.get());
        return true;
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("QueryNsrNeedCalcTax"), e.what());
    } catch (...) {
        ReportCaught(errorInfo_.get(), CalcTag("QueryNsrNeedCalcTax"), "未知异常");
    }
    return false;
}

// Finds the smallest item code among the split items, compared as text: of "0489" and "0402" it
// gives "0402". A null or empty list leaves out empty and is logged, without an entry in the error
// info.
void TYKYJTaxCalcManager::FilteMinSDXM(IYKYJSplitItems* splits, std::string& out) {
    TraceScope trace("TYKYJTaxCalcManager.FilteMinSDXM");
    out.clear();
    try {
        if (!splits || splits->GetCount() == 0) {
            LogError("TYKYJTaxCalcManager.FilteMinSDXM 查询最小所得项目代码时参数异常。");
            return;
        }
        bool first = true;
        for (int i = 0; i < splits->GetCount(); ++i) {
            ComPtr<IYKYJSplitItem> split;
            splits->GetSplitItem(i, split);
            if (!split) continue;
            std::string code;
            split->GetSDXM(code);
            // The flag is needed because out starts empty, and an empty string is smaller than any
            // code. Without it no code would ever be taken over.
            if (first || code < out) out = code;
            first = false;
        }
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("FilteMinSDXM"), e.what());
    } catch (...) {
        ReportCaught(errorInfo_.get(), CalcTag("FilteMinSDXM"), "未知异常");
    }
}

}  // namespace qwt::wagetax
