// Saving one payee's results (the result row, the wage splits, the recalculation flags and the
// full-deduction remark), the past-period amendment's kept basic deductions and the flagging of
// internal-retirement compensation when the month's wage changed.
//
// Every value goes into the statements bound: the texts stay constant, so the connection reuses
// its prepared statements over a whole month's run, and no id, code or remark can change one.
// None of these operations begins or ends a transaction: the caller holds the payee's.
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/calc/pretaxitem.h"
#include "wagetax/core/records/category_manager.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kFullDeductionRemark = "上年各月均有申报且全年收入不超过6万元";

// The manager's error information; made when the manager has none yet.
IErrorInfo* errorOf(ComPtr<IErrorInfo>& slot) {
    if (!slot) slot = CreateErrorInfo();
    if (!slot) slot = makeCom<TErrorInfo>();  // without the host's export the kernel's class serves
    return slot.get();
}

void setError(ComPtr<IErrorInfo>& slot, std::int32_t code, const std::string& text) {
    if (auto* error = errorOf(slot)) error->SetError(code, text);
}

// The key of the amended-deduction map: payee id and code, the code's letters folded.
std::string amendKey(const std::string& nsrid, const std::string& code) { return nsrid + upperCase(code); }

// The items whose every row of the payee and month is cleared at once.
std::optional<CalcItemKind> wholePayeeItem(std::uint32_t codeKinds) {
    static constexpr CalcItemKind kinds[] = {
        CalcItemKind::QNJ,  CalcItemKind::NJLQ, CalcItemKind::JCLDHTYCXBC, CalcItemKind::YQFZRSR,
        CalcItemKind::TQTX, CalcItemKind::GQJL, CalcItemKind::DWDJXZGSF,   CalcItemKind::NTBC,
        CalcItemKind::SSDYXSYYLJ,
    };
    for (CalcItemKind kind : kinds)
        if (CalcRun::hasKind(codeKinds, kind)) return kind;
    return std::nullopt;
}

// The yes/no dictionary's flag of its own "yes" text; 1 when the dictionary cannot be had.
std::int32_t yesFlag() {
    auto service = GetCodeDictService();
    if (!service) return 1;
    ComPtr<ISIFUCodeDict> dict;
    service->GetSIFUCodeDict(dict);
    if (!dict) return 1;
    std::string yes;
    dict->GetShiMC(yes);
    return dict->StrToSFInt(yes.empty() ? std::string("是") : yes);
}

// The columns of one result table in the order its insert names them: the key's texts and the
// item's amounts, each bound straight from the item (no list of values built per row).
struct ResultLayout {
    // What a column holds: the agent, the month, the payee, the result's code, its row id, or an
    // amount of the item.
    enum class Field : std::uint8_t { Agent, Month, Payee, Code, RowId, Amount };
    using Amount = Currency (IYKYJCalcItem::*)();
    struct Column {
        Field field;
        Amount amount = nullptr;
    };
    const char* table = nullptr;
    std::string insertSql;
    std::vector<Column> columns;
};

// The item's amount getter of a result column.
ResultLayout::Amount amountGetter(std::string_view column) {
    using I = IYKYJCalcItem;
    static constexpr std::pair<std::string_view, ResultLayout::Amount> getters[] = {
        {"SRE", &I::GetSRE},         {"MSSR", &I::GetMSSR},       {"ZXKC", &I::GetZXKC},
        {"QTKC", &I::GetQTKC},       {"ZXFJKC", &I::GetZXFJKC},   {"KCXMHJ", &I::GetKCXMHJ},
        {"JCFY", &I::GetJCFY},       {"YNSSDE", &I::GetYNSSDE},   {"SL", &I::GetSL},
        {"SSKCS", &I::GetSSKCS},     {"YNSE", &I::GetYNSE},       {"JMSE", &I::GetJMSE},
        {"YINGKJSE", &I::GetYINGKJSE}, {"YKJSE", &I::GetYKJSE},   {"YBTSE", &I::GetYBTSE},
        {"ZYKCDJZE", &I::GetZYKCDJZE}, {"DYGZ", &I::GetDYGZ},     {"DYGZJCFY", &I::GetDYGZJCFY},
        {"YGZXJSDYJCFYECE", &I::GetYGZXJSDYJCFYECE},              {"FY", &I::GetFY},
    };
    for (const auto& [name, getter] : getters)
        if (name == column) return getter;
    throw std::logic_error("结果表无此金额列：" + std::string(column));
}

ResultLayout makeLayout(const char* table, std::initializer_list<std::string_view> names) {
    using F = ResultLayout::Field;
    ResultLayout layout;
    layout.table = table;
    std::string list, marks;
    for (std::string_view name : names) {
        list += (list.empty() ? "" : ", ") + std::string(name);
        marks += marks.empty() ? "?" : ", ?";
        if (name == "KJYWRID") layout.columns.push_back({F::Agent});
        else if (name == "SDYF") layout.columns.push_back({F::Month});
        else if (name == "NSRID") layout.columns.push_back({F::Payee});
        else if (name == "SDXM") layout.columns.push_back({F::Code});
        else if (name == "WYID") layout.columns.push_back({F::RowId});
        else layout.columns.push_back({F::Amount, amountGetter(name)});
    }
    layout.insertSql = std::string("INSERT INTO ") + table + " (" + list + ") VALUES(" + marks + ")";
    return layout;
}

// The layout of every result table, made once.
const ResultLayout& resultLayout(std::string_view table) {
    static const std::vector<ResultLayout> layouts = [] {
        std::vector<ResultLayout> all;
        all.push_back(makeLayout(kGzxjJsb, {"KJYWRID", "SDYF", "NSRID", "SRE", "MSSR", "ZXKC", "QTKC", "ZXFJKC",
                                            "KCXMHJ", "JCFY", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YINGKJSE",
                                            "YKJSE", "YBTSE", "ZYKCDJZE"}));
        all.push_back(makeLayout(kQnjJsb, {"KJYWRID", "SDYF", "NSRID", "SDXM", "KCXMHJ", "JCFY", "YNSSDE", "SL",
                                           "SSKCS", "YNSE", "YINGKJSE", "YBTSE", "ZYKCDJZE", "DYGZ", "DYGZJCFY",
                                           "YGZXJSDYJCFYECE"}));
        for (const char* table : {kNjlqJsb, kJchtJsb, kYqfzrsrJsb, kTqtxJsb})
            all.push_back(makeLayout(table, {"KJYWRID", "SDYF", "NSRID", "SDXM", "KCXMHJ", "JCFY", "YNSSDE", "SL",
                                             "SSKCS", "YNSE", "YINGKJSE", "YBTSE", "ZYKCDJZE"}));
        all.push_back(makeLayout(kGqjlJsb, {"KJYWRID", "SDYF", "NSRID", "SDXM", "YNSSDE", "SL", "SSKCS", "YNSE",
                                            "YBTSE", "YINGKJSE"}));
        for (const char* table : {kDwdjxzgsfJsb, kSsdyxsyyljJsb})
            all.push_back(makeLayout(table, {"KJYWRID", "NSRID", "SDYF", "SDXM", "KCXMHJ", "ZYKCDJZE", "YNSSDE", "SL",
                                             "SSKCS", "YNSE", "YINGKJSE", "YBTSE"}));
        all.push_back(makeLayout(kNtbcJsb, {"KJYWRID", "NSRID", "SDYF", "SDXM", "DYGZ", "KCXMHJ", "ZYKCDJZE",
                                            "YNSSDE", "SL", "SSKCS", "YNSE", "YINGKJSE", "YBTSE"}));
        all.push_back(makeLayout(kFgzxjLjJsb, {"KJYWRID", "SDYF", "SDXM", "NSRID", "SRE", "MSSR", "QTKC", "KCXMHJ",
                                               "JCFY", "YNSSDE", "SL", "SSKCS", "YNSE", "JMSE", "YINGKJSE", "YKJSE",
                                               "YBTSE", "ZYKCDJZE", "FY"}));
        // One-off labour, author's remuneration and royalties: one row per sub-item and row id.
        all.push_back(makeLayout(kFgzxjJsb, {"KJYWRID", "SDYF", "NSRID", "SDXM", "KCXMHJ", "JCFY", "YNSSDE", "SL",
                                             "SSKCS", "YNSE", "YINGKJSE", "YBTSE", "ZYKCDJZE", "WYID"}));
        return all;
    }();
    for (const ResultLayout& layout : layouts)
        if (table == layout.table) return layout;
    throw std::logic_error("未知的结果表：" + std::string(table));
}

// One result row: its table's layout and the key of the row. The row of the same key goes first
// (the result is replaced): a plain insert after a one-row delete spares the engine the statement
// journal an insert-or-replace needs, which doubled the cost of every result written in a run.
struct ResultStatement {
    const ResultLayout* layout = nullptr;
    IYKYJCalcItem* item = nullptr;
    std::int64_t agent = 0;
    // The key's texts, each read from the item once; the sub-item and the row id only where the
    // table needs them (labour).
    std::string sdxm, sdzm, sdyf, nsrid, wyid;
    // With the row id, what tells one result of the payee from another: sdxm, or sdzm.
    const std::string* code = nullptr;
};

// The row's values in the order of its table's columns.
void resultRow(std::vector<DBRowValue>& row, const ResultStatement& s) {
    using F = ResultLayout::Field;
    RowValues values(row);
    IYKYJCalcItem* item = s.item;
    for (const ResultLayout::Column& column : s.layout->columns) {
        switch (column.field) {
            case F::Agent: values.integer(s.agent); break;
            case F::Month: values.text(s.sdyf); break;
            case F::Payee: values.text(s.nsrid); break;
            case F::Code: values.text(*s.code); break;
            case F::RowId: values.text(s.wyid); break;
            case F::Amount: values.real(StoredReal((item->*column.amount)())); break;
        }
    }
}

// The one-row delete of the result's key, made only where a row of the key may stand.
void deleteStatement(const ResultStatement& s, std::string& sql, SqlValues& values) {
    const std::string_view table = s.layout->table;
    sql = "DELETE FROM " + std::string(table) + " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ?";
    values = {s.agent, s.sdyf, s.nsrid};
    if (table != kGzxjJsb && table != kGqjlJsb) {
        sql += " AND SDXM = ?";
        values.push_back(*s.code);
    }
    if (table == kFgzxjJsb) {
        sql += " AND WYID = ?";
        values.push_back(s.wyid);
    }
}

// The result table of the item's code; the labour kinds ask for the sub-item, read into `s` then.
const char* resultTableOf(CalcRun& run, ResultStatement& s) {
    static constexpr CalcItemKind order[] = {
        CalcItemKind::Wage, CalcItemKind::QNJ, CalcItemKind::NJLQ, CalcItemKind::JCLDHTYCXBC,
        CalcItemKind::YQFZRSR, CalcItemKind::TQTX, CalcItemKind::GQJL, CalcItemKind::DWDJXZGSF,
        CalcItemKind::NTBC,
    };
    const std::uint32_t kinds = run.kindsOf(s.sdxm);
    for (CalcItemKind kind : order)
        if (CalcRun::hasKind(kinds, kind)) return ResultTableOf(kind);
    s.item->GetSDZM(s.sdzm);
    if (CalcRun::hasKind(kinds, CalcItemKind::Labor) && run.isContinuousLabour(s.sdzm)) return kFgzxjLjJsb;
    if (CalcRun::hasKind(kinds, CalcItemKind::SSDYXSYYLJ)) return kSsdyxsyyljJsb;
    return kFgzxjJsb;
}

void readResultStatement(CalcRun& run, IYKYJCalcItem* item, ResultStatement& s) {
    s.item = item;
    item->GetSDXM(s.sdxm);
    const char* table = resultTableOf(run, s);
    const std::string_view name = table;
    // The key each result table has: agent, month, payee, and the code (and row id) that tell one
    // result of the payee from another.
    s.code = name == kFgzxjLjJsb ? &s.sdzm : name == kFgzxjJsb ? (s.sdzm.empty() ? &s.sdxm : &s.sdzm) : &s.sdxm;
    if (name == kFgzxjJsb) item->GetWYID(s.wyid);
    item->GetSDYF(s.sdyf);
    item->GetNSRID(s.nsrid);
    s.layout = &resultLayout(name);
    s.agent = item->GetKJYWRID();
}

// The split rows' insert.
const std::string& splitInsertSql() {
    static const std::string sql = std::string("INSERT INTO ") + kGzxjFcb +
                                   " (KJYWRID, SDYF, NSRID, SDXM, SRE, MSSR, ZXKC, ZXFJKC, QTKC, JCFY, YNSSDE, SL, "
                                   "SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, SBSJBZ, ZYKCDJZE) "
                                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    return sql;
}

// The payee's previous-period flags cleared at the block's end: with the list the run holds as
// the table stands, the row of the item by its rowid when its flag is raised (the list's rows lie
// side by side, so a block clears them as one range; a payee the list lacks has no row to clear);
// otherwise by payee and item code (none: every row of the payee).
void queuePreviousClear(CalcRun& run, const std::string& nsrid, const std::string* code) {
    if (IYKYJPreviousTaxItems* list = run.storedPrevious(); list && code) {
        ComPtr<IYKYJPreviousTaxItem> row;
        list->FindItem(nsrid, *code, row);
        auto* stored = dynamic_cast<TYKYJPreviousTaxItem*>(row.get());
        if (!row) return;
        if (stored && stored->storedRowid() > 0) {
            // Saved clear (the step's download carries a waiting payee's flag so), and a run never
            // raises one: nothing to clear.
            if (row->GetGXBZ() != 0) run.queueRowClear(kWyljb, stored->storedRowid());
            return;
        }
    }
    run.queueFlagClear(kWyljb, nsrid, code ? *code : std::string(), std::string());
}

}  // namespace

std::int32_t TYKYJTaxCalcManager::SaveCalcTax(CalcRun& run, IYKYJCalcItem* item) {
    run.noteWrite();
    try {
        if (!item) return -1;
        ResultStatement s;
        readResultStatement(run, item, s);
        const std::string& insertSql = s.layout->insertSql;  // the layout's, kept for the program's life
        std::vector<DBRowValue>& row = run.rowBuffer();
        resultRow(row, s);
        std::string error;
        // In a table that was empty when the run began the insert alone serves; a refused insert
        // (a row of the same key written earlier in the run) is done the usual way.
        if (run.freshAtStart(s.layout->table) && run.execKeptRow(insertSql, row, error)) return 0;
        std::string deleteSql;
        SqlValues deleteValues;
        deleteStatement(s, deleteSql, deleteValues);
        const bool deleted = run.exec(deleteSql, deleteValues, error);
        if (deleted && run.execKeptRow(insertSql, row, error)) return 0;
        setError(errorInfo_, 1, DbFailureMessage(kDbFailed, error));
        LogError(Format("TYKYJTaxCalcManager.SaveCalcTax 执行SQL【%s】异常，原因：%s。", deleted ? insertSql : deleteSql,
                        error));
    } catch (const std::exception& e) {
        ReportCaught(errorOf(errorInfo_), CalcTag("SaveCalcTax"), e.what());
    } catch (...) {
        ReportCaught(errorOf(errorInfo_), CalcTag("SaveCalcTax"), "未知异常");
    }
    return -1;
}

std::int32_t TYKYJTaxCalcManager::SaveSplitTax(CalcRun& run, IYKYJSplitItems* splits) {
    run.noteWrite();
    TraceScope trace("TYKYJTaxCalcManager.SaveSplitTax");
    std::string sql;
    try {
        if (!splits || splits->GetCount() == 0) return -1;
        ComPtr<IYKYJSplitItem> split;
        splits->GetSplitItem(0, split);
        if (!split) return -1;

        std::string error;
        const std::string* failedSql = &sql;
        // Every split row of the payee and month is replaced. Nothing to replace in a table that
        // held no split of the month when the run began, as the run writes each payee's splits once.
        bool done = run.freshAtStart(kGzxjFcb);
        if (!done) {
            std::string sdyf, nsrid;
            split->GetSDYF(sdyf);
            split->GetNSRID(nsrid);
            sql = std::string("DELETE FROM ") + kGzxjFcb + " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ?";
            done = run.exec(sql, {std::int64_t(split->GetKJYWRID()), sdyf, nsrid}, error);
        }
        // The texts of the row being run, read once per split into the same buffers.
        std::string sdyf, nsrid, sdxm;
        std::vector<DBRowValue>& row = run.rowBuffer();
        const int count = splits->GetCount();
        for (int i = 0; done && i < count; ++i) {
            if (i > 0) splits->GetSplitItem(i, split);
            if (!split) continue;
            IYKYJSplitItem* item = split.get();
            item->GetSDYF(sdyf);
            item->GetNSRID(nsrid);
            item->GetSDXM(sdxm);
            RowValues values(row);
            values.integer(item->GetKJYWRID()).text(sdyf).text(nsrid).text(sdxm);
            for (Currency amount : {item->GetSRE(), item->GetMSSR(), item->GetZXKC(), item->GetZXFJKC(),
                                    item->GetQTKC(), item->GetJCFY(), item->GetYNSSDE(), item->GetSL(),
                                    item->GetSSKCS(), item->GetYNSE(), item->GetJMSE(), item->GetYINGKJSE(),
                                    item->GetYKJSE(), item->GetYBTSE()})
                values.real(StoredReal(amount));
            values.integer(item->GetStatus()).real(StoredReal(item->GetZYKCDJZE()));
            failedSql = &splitInsertSql();
            done = run.execKeptRow(splitInsertSql(), row, error);
        }
        if (done) return 0;
        setError(errorInfo_, 1, DbFailureMessage(kDbFailed, error));
        LogError(Format("TYKYJTaxCalcManager.SaveSplitTax 执行SQL【%s】异常，原因：%s。", *failedSql, error));
    } catch (const std::exception& e) {
        ReportCaught(errorOf(errorInfo_), CalcTag("SaveSplitTax"), e.what());
    } catch (...) {
        ReportCaught(errorOf(errorInfo_), CalcTag("SaveSplitTax"), "未知异常");
    }
    return -1;
}

std::int32_t TYKYJTaxCalcManager::DoRelativeAction(CalcRun& run, const std::string& nsrid, const std::string& sdxm,
                                                   const std::string& sdzm, const std::string& wyid,
                                                   bool fullDeduction, const std::string& remark) {
    run.noteWrite();
    try {
        // The detail table, and the code that narrows the payee's previous-period flags (none:
        // all of them).
        const std::uint32_t kinds = run.kindsOf(sdxm);
        CalcItemKind kind = CalcItemKind::Labor;  // anything else: the labour table
        const std::string* previousCode = nullptr;
        // A labour record clears its own row only, so that a sibling row that failed keeps its
        // flag; without a sub-item (no labour row left) every labour flag of the payee goes.
        bool labourRow = false;
        if (CalcRun::hasKind(kinds, CalcItemKind::Wage)) {
            kind = CalcItemKind::Wage;
            previousCode = &run.normalWageCode();
        } else if (auto whole = wholePayeeItem(kinds)) {
            kind = *whole;
        } else if (!sdzm.empty()) {
            labourRow = true;
            previousCode = &sdzm;
        }
        const std::string& table = run.table(kind);

        std::string newRemark;
        UpdateFullDeductionRemark(run, nsrid, sdxm, sdzm, fullDeduction, remark, newRemark);
        const bool remarkChanged = newRemark != remark;

        // Inside a block the flags wait for the block's end, which clears them all with a few
        // statements; a changed remark is the payee's own and is written at once.
        if (run.blockMode() && !remarkChanged) {
            // The month's rows of the payee, read with their rowids, are the rows the statement
            // below would narrow to: the same sub-item and, where given, the same row id.
            const MonthRows* monthRows = run.monthRows(kind);
            if (monthRows && monthRows->hasRowids()) {
                for (const DetailRow& row : monthRows->of(nsrid)) {
                    if (labourRow && (row.text("SDXM") != sdzm || (!wyid.empty() && row.text("WYID") != wyid)))
                        continue;
                    run.queueRowClear(table, row.rowid());
                }
            } else {
                run.queueFlagClear(table, nsrid, labourRow ? sdzm : std::string(),
                                   labourRow ? wyid : std::string());
            }
            if (!run.freshAtStart(kWyljb)) queuePreviousClear(run, nsrid, previousCode);
            return 0;
        }
        std::string detailCondition;
        SqlValues detailValues;
        if (labourRow) {
            detailCondition = " AND SDXM = ?";
            detailValues.push_back(sdzm);
            if (!wyid.empty()) {
                detailCondition += " AND WYID = ?";
                detailValues.push_back(wyid);
            }
        }
        const std::int64_t agent = run.agent();
        const std::string& month = run.month();
        // Without a new remark a row whose flag is clear already is left as it is.
        SqlValues values{std::int64_t(0)};
        if (remarkChanged) values.push_back(newRemark);
        else values.push_back(std::int64_t(0));
        values.insert(values.end(), {agent, month, nsrid});
        values.insert(values.end(), detailValues.begin(), detailValues.end());
        std::string sql = "UPDATE " + table + " SET GXBZ = ? " + (remarkChanged ? " ,BZ = ? " : "") +
                          " WHERE " + (remarkChanged ? "" : "GXBZ IS NOT ? AND ") +
                          "KJYWRID = ? AND SDYF = ? AND NSRID = ? " + detailCondition;
        std::string error;
        bool done = run.exec(sql, values, error);
        // A run never adds previous-period rows: when the month had none at its start, there is
        // no flag of them to clear.
        if (done && !run.freshAtStart(kWyljb)) {
            values = {std::int64_t(0), std::int64_t(0), agent, month, nsrid};
            if (previousCode) values.push_back(*previousCode);
            sql = std::string("UPDATE ") + kWyljb +
                  " SET GXBZ = ? WHERE GXBZ IS NOT ? AND KJYWRID = ? AND SDYF = ? AND NSRID = ? " +
                  (previousCode ? " AND SDXM = ?" : "");
            done = run.exec(sql, values, error);
        }
        if (done) return 0;
        setError(errorInfo_, 1, DbFailureMessage(kDbFailed, error));
        LogError(Format("TYKYJTaxCalcManager.DoRelativeAction 执行SQL【%s】失败，原因：%s。", sql, error));
    } catch (const std::exception& e) {
        ReportCaught(errorOf(errorInfo_), CalcTag("DoRelativeAction"), e.what());
    } catch (...) {
        ReportCaught(errorOf(errorInfo_), CalcTag("DoRelativeAction"), "未知异常");
    }
    return -1;
}

void TYKYJTaxCalcManager::UpdateFullDeductionRemark(CalcRun& run, const std::string& nsrid, const std::string& sdxm,
                                                    const std::string& sdzm, bool fullDeduction,
                                                    const std::string& remark, std::string& out) {
    out = remark;
    const std::uint32_t kinds = run.kindsOf(sdxm);
    const bool applies = CalcRun::hasKind(kinds, CalcItemKind::Wage) ||
                         (CalcRun::hasKind(kinds, CalcItemKind::Labor) && run.isContinuousLabour(sdzm));
    if (!applies) return;
    auto payee = run.findPayee(nsrid);
    if (!payee) return;
    const std::string& month = run.systemMonth();
    const std::string yearStart = month.substr(0, 4) + "01";
    const TDateTime left = payee->GetLZRQ();
    const bool marked = fullDeduction && payee->GetSFKCJCFY() == yesFlag() &&
                        formatDateTime("yyyyMM", payee->GetRZSGRQ()) <= yearStart &&
                        (left.value <= 0 || formatDateTime("yyyyMM", left) >= yearStart);
    if (marked) {
        if (out.find(kFullDeductionRemark) == std::string::npos) out += kFullDeductionRemark;
    } else {
        out = replaceAll(out, kFullDeductionRemark, "");
    }
}

bool TYKYJTaxCalcManager::LoadAmendJcfy(CalcRun& run, const std::string& sdxm) {
    TraceScope trace("TYKYJTaxCalcManager.LoadAmendJcfy");
    auto& kept = run.amendJcfy();
    kept.clear();
    if (!run.amend()) return true;
    std::string sql;
    try {
        std::int64_t agent = run.agent();
        std::string month = run.month();
        if (auto category = GetYKYJCategoryManager()) {
            ComPtr<IYKYJDeclareManager> declare;
            category->GetDeclareManager(declare);
            ComPtr<IQWT_DeclareInfo> info;
            if (declare) declare->GetDeclareInfo(info);
            if (info) {
                agent = info->GetKJYWRID();
                info->GetSDYF(month);
            }
        }
        SqlValues values;
        if (run.isKind(sdxm, CalcItemKind::Wage)) {
            sql = std::string("SELECT NSRID, ? AS SDXM, JCFY FROM ") + kGzxjJsb + " WHERE KJYWRID = ? AND SDYF = ?";
            values = {run.code(CalcItemKind::Wage), agent, month};
        } else if (sameText(sdxm, ItemCode(&ISDXMCodeDict::Get0402DM))) {
            sql = std::string("SELECT NSRID, SDXM, JCFY FROM ") + kFgzxjLjJsb + " WHERE KJYWRID = ? AND SDYF = ?";
            values = {agent, month};
        } else {
            return true;
        }
        ComPtr<IDBQuery> query = run.newQuery();
        std::string error;
        if (!OpenBound(query.get(), sql, values, error)) {
            setError(errorInfo_, 1, DbFailureMessage(kDbFailed, error));
            LogError(Format("TYKYJTaxCalcManager.LoadAmendJcfy 执行SQL[%s]异常,原因：%s", sql, error));
            return false;
        }
        {
            RowReader row(query.get());
            for (; row.valid() && !query->Eof(); query->Next())
                kept[amendKey(row.text("NSRID"), row.text("SDXM"))] = row.amount("JCFY");
        }
        query->Close();
        return true;
    } catch (const std::exception& e) {
        ReportCaught(errorOf(errorInfo_), CalcTag("LoadAmendJcfy"), e.what());
    } catch (...) {
        ReportCaught(errorOf(errorInfo_), CalcTag("LoadAmendJcfy"), "未知异常");
    }
    return false;
}

void TYKYJTaxCalcManager::PrepareCalcParams(CalcRun& run, IYKYJCalcItem* item, std::string& params,
                                            IQWT_YKYJ_Jcfy6wItem* entry) {
    if (!item) return;
    if (run.amend()) {
        const auto& kept = run.amendJcfy();
        std::string nsrid, sdzm, sdxm;
        item->GetNSRID(nsrid);
        item->GetSDZM(sdzm);
        item->GetSDXM(sdxm);
        const auto found = kept.find(amendKey(nsrid, sdzm.empty() ? sdxm : sdzm));
        if (found == kept.end())
            SetParam(params, "JCFY", "1");  // nothing saved to keep: computed again
        else if (ParamOf(params, "JCFY") == "0")
            item->SetJCFY(found->second);
    }
    if (entry && entry->GetSFKC() == 1) SetParam(params, "SFKC6W", "1");
}

bool TYKYJTaxCalcManager::SyncGXZJAndNTBC(CalcRun& run) {
    TraceScope trace("TYKYJTaxCalcManager.SyncGXZJAndNTBC");
    std::string sql;
    try {
        const std::int64_t agent = run.agent();
        const std::string& month = run.month();
        // The payees whose normal wage of the month differs from the wage saved with their
        // internal-retirement compensation result.
        const std::string inner = "SELECT A.NSRID FROM (SELECT NSRID, SRE FROM " + run.table(CalcItemKind::Wage) +
                                  " WHERE KJYWRID =? AND SDYF =? AND SDXM =?) A, (SELECT NSRID, DYGZ FROM " +
                                  kNtbcJsb + " WHERE KJYWRID =? AND SDYF =?) B  WHERE A.NSRID = B.NSRID AND A.SRE <> B.DYGZ ";
        sql = "UPDATE " + run.table(CalcItemKind::NTBC) +
              " SET GXBZ =? WHERE KJYWRID =? AND SDYF =? AND NSRID IN (" + inner + ")";
        std::string error;
        if (run.exec(sql, {std::int64_t(1), agent, month, agent, month, run.normalWageCode(), agent, month}, error))
            return true;
        setError(errorInfo_, 1, kInitFailed);
        LogError(Format("TYKYJTaxCalcManager.SyncGXZJAndNTBC 执行SQL【%s】异常，原因：%s。", sql, error));
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJTaxCalcManager.SyncGXZJAndNTBC]") + e.what());
    } catch (...) {
        LogError("[TYKYJTaxCalcManager.SyncGXZJAndNTBC]未知异常");
    }
    return false;
}

}  // namespace qwt::wagetax
