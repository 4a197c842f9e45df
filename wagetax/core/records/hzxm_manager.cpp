// The reading half of the summary-item manager: initialisation, paging, new records, the load,
// the totals of the declaration screens, the editor's rate lists and the grid texts.
#include "wagetax/core/records/hzxm_manager.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/hzxm_item.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/records/taxquery.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kColumnFile = "QWT_YKYJ_HZSBMXB.dat";
// The code reported for any exception that caught() records, which tells it apart from the small
// codes set for expected refusals.
constexpr std::int32_t kCaught = 1000001;
constexpr const char* kNotEnabledMsg = "传入的所得项目没开通汇总申报";
constexpr const char* kNotSummaryMsg = "传入的税收对象不支持汇总申报接口。";
constexpr const char* kQueryFailedMsg = "查询数据库信息失败！";

std::string tagOf(const char* operation) { return std::string("[TQWT_YKYJ_TaxItemManagerHZXM.") + operation + "]"; }

// An empty code is refused before the dictionary is asked, so callers need no test of their own.
bool isEnabled(const std::string& sdxm) {
    return !sdxm.empty() && GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict)->IsSummaryOpened(sdxm);
}

// The enabled codes in the dictionary's order, each once.
std::vector<std::string> enabledCodes() {
    // Splits the dictionary's text at commas and line ends and trims each piece: "0101, 0103", a
    // line end and "0101" again give 0101 and 0103. Empty pieces, such as the one between CR and
    // LF, are dropped.
    std::string text;
    GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict)->GetCodesText(text);
    std::vector<std::string> codes;
    std::string current;
    auto flush = [&] {
        std::string code = trim(current);
        current.clear();
        if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    };
    for (char ch : text) {
        if (ch == ',' || ch == '\r' || ch == '\n') flush();
        else current += ch;
    }
    // The last code has no separator after it and would be lost without this call.
    flush();
    return codes;
}

std::int32_t currentAgentId() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    // With no current agent the id is 0, and the queries built from it then select on KJYWRID = 0
    // instead of failing.
    return agent ? agent->GetKJYWRID() : 0;
}


ComPtr<IStringList> newStringList() {
    ComPtr<IStringList> list;
    GetListFactory()->NewStringList(list);
    if (!list) throw ServiceError("创建字符串列表失败！");
    return list;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    // The overload with an error code reports an unreadable path as false instead of raising. A
    // folder of that name is false too.
    return std::filesystem::is_regular_file(path, ec);
}


// ---- one row of the load -------------------------------------------------------------------

// A cell as read: none for NULL.
using Cell = std::optional<std::string>;

// NULL and blank cells count as zero. Plain decimals take the exact parse; a text such as "1.5E3"
// goes through floating point and gives 1500. A text that does not begin with a number makes stod
// raise, which ends the load in doLoad's handler.
Currency amountOf(const Cell& cell) {
    if (!cell) return Currency();
    const std::string t = trim(*cell);
    if (t.empty()) return Currency();
    if (auto parsed = Currency::parse(t)) return *parsed;
    return Currency::fromDouble(std::stod(t));  // a real the engine writes with an exponent
}

std::int32_t integerOf(const Cell& cell) {
    if (!cell || trim(*cell).empty()) return 0;
    return StrictInt(*cell);
}

// Accepts both forms a date may be stored in: a day serial or a date text. NULL and blank give the
// zero date.
TDateTime dateOf(const Cell& cell) {
    if (!cell || trim(*cell).empty()) return TDateTime(0.0);
    const std::string t = trim(*cell);
    std::size_t used = 0;
    try {
        const double serial = std::stod(t, &used);
        // The whole text must have been consumed. "45322" is a serial, but in "2024-01-31" stod
        // stops after 2024, so the text goes on to the date parser below.
        if (used == t.size()) return TDateTime(serial);
    } catch (const std::exception&) {
    }
    // Reached also when stod raised because the text does not start with a number; that exception
    // is swallowed on purpose so this reading gets its turn.
    return StrToDateTimeEx(t);
}

using ColumnSetter = std::function<void(IQWT_YKYJ_TaxItemHZXM*, const Cell&)>;

template <class Sub>
ColumnSetter subAmount(void (IQWT_YKYJ_TaxItemHZXM::*getSub)(ComPtr<Sub>&), void (Sub::*set)(Currency)) {
    // Captures just the two member pointers, so one setter serves every record: it asks the record
    // for its nested object and sets the amount there. A record without that object is passed
    // over.
    return [getSub, set](IQWT_YKYJ_TaxItemHZXM* r, const Cell& c) {
        ComPtr<Sub> sub;
        (r->*getSub)(sub);
        if (sub) (sub.get()->*set)(amountOf(c));
    };
}

// Each setter is called on the interface that declares it (the base record's or the summary's).
template <class C>
ColumnSetter amount(void (C::*set)(Currency)) {
    return [set](IQWT_YKYJ_TaxItemHZXM* r, const Cell& c) { (static_cast<C*>(r)->*set)(amountOf(c)); };
}
template <class C>
ColumnSetter integer(void (C::*set)(std::int32_t)) {
    return [set](IQWT_YKYJ_TaxItemHZXM* r, const Cell& c) { (static_cast<C*>(r)->*set)(integerOf(c)); };
}
template <class C>
ColumnSetter text(void (C::*set)(const std::string&)) {
    // A NULL becomes an empty string, so it overwrites any default the new record carried.
    return [set](IQWT_YKYJ_TaxItemHZXM* r, const Cell& c) { (static_cast<C*>(r)->*set)(c ? *c : std::string()); };
}
template <class C>
ColumnSetter date(void (C::*set)(TDateTime)) {
    return [set](IQWT_YKYJ_TaxItemHZXM* r, const Cell& c) { (static_cast<C*>(r)->*set)(dateOf(c)); };
}

// The table's columns that fill a record; the totals and the period's additional
// deductions the table also holds are not read back (the record derives or lacks them).
const std::unordered_map<std::string, ColumnSetter>& columnSetters() {
    using R = IQWT_YKYJ_TaxItemHZXM;
    using B = IQWT_YKYJ_TaxItem;
    // Built at first use and shared by later loads. The keys are upper case because readRows
    // converts the column names to match. SDXM is missing on purpose: NewTaxItem has already set
    // it. Names ending in LJ go to the accumulated deductions object, under the name without that
    // ending.
    static const std::unordered_map<std::string, ColumnSetter> setters = {
        {"KJYWRID", integer(&B::SetKJYWRID)},
        {"SJLY", integer(&B::SetSJLY)},
        {"GXBZ", integer(&B::SetGXBZ)},
        {"QSRQ", date(&B::SetQSRQ)},
        {"ZZRQ", date(&B::SetZZRQ)},
        {"SDYF", text(&B::SetSDYF)},
        {"KJYF", text(&B::SetKJYF)},
        {"BZ", text(&B::SetBZ)},
        {"WYID", text(&B::SetWYID)},
        {"SRE", amount(&B::SetSRE)},
        {"MSSD", amount(&B::SetMSSD)},
        {"JMSE", amount(&B::SetJMSE)},
        {"YKJSE", amount(&B::SetYKJSE)},
        {"ZYKCDJZE", amount(&B::SetZYKCDJZE)},
        {"YJCFY", amount(&R::SetYJCFY)},
        {"FY", amount(&R::SetFY)},
        {"LJSRE", amount(&R::SetLJSRE)},
        {"LJFY", amount(&R::SetLJFY)},
        {"LJJCFY", amount(&R::SetLJJCFY)},
        {"LJZXKC", amount(&R::SetLJZXKC)},
        {"LJQTKC", amount(&R::SetLJQTKC)},
        {"LJZYKCDJZE", amount(&R::SetLJZYKCDJZE)},
        {"YNSSDE", amount(&R::SetYNSSDE)},
        {"SL", amount(&R::SetSL)},
        {"SSKCS", amount(&R::SetSSKCS)},
        {"YNSE", amount(&R::SetYNSE)},
        {"YBTSE", amount(&R::SetYBTSE)},
        {"JBYLAOBXF", subAmount(&R::GetBQZXKC, &IQWT_YKYJ_BQZXKC::SetJBYLAOBXF)},
        {"JBYLBXF", subAmount(&R::GetBQZXKC, &IQWT_YKYJ_BQZXKC::SetJBYLBXF)},
        {"SYBXF", subAmount(&R::GetBQZXKC, &IQWT_YKYJ_BQZXKC::SetSYBXF)},
        {"ZFGJJ", subAmount(&R::GetBQZXKC, &IQWT_YKYJ_BQZXKC::SetZFGJJ)},
        {"ZNJYZCLJ", subAmount(&R::GetLJZXFJKC, &IQWT_YKYJ_BQZXFJKC::SetZNJYZC)},
        {"DBYLZCLJ", subAmount(&R::GetLJZXFJKC, &IQWT_YKYJ_BQZXFJKC::SetDBYLZC)},
        {"JXJYZCLJ", subAmount(&R::GetLJZXFJKC, &IQWT_YKYJ_BQZXFJKC::SetJXJYZC)},
        {"SYLRZCLJ", subAmount(&R::GetLJZXFJKC, &IQWT_YKYJ_BQZXFJKC::SetSYLRZC)},
        {"ZFDKLXZCLJ", subAmount(&R::GetLJZXFJKC, &IQWT_YKYJ_BQZXFJKC::SetZFDKLXZC)},
        {"ZFZJZCLJ", subAmount(&R::GetLJZXFJKC, &IQWT_YKYJ_BQZXFJKC::SetZFZJZC)},
        {"NJ", subAmount(&R::GetBQQTKC, &IQWT_YKYJ_BQQTKC::SetNJ)},
        {"SYJKBX", subAmount(&R::GetBQQTKC, &IQWT_YKYJ_BQQTKC::SetSYJKBX)},
        {"SYYLBX", subAmount(&R::GetBQQTKC, &IQWT_YKYJ_BQQTKC::SetSYYLBX)},
        {"YXKCDSF", subAmount(&R::GetBQQTKC, &IQWT_YKYJ_BQQTKC::SetYXKCDSF)},
        {"JCFY", subAmount(&R::GetBQQTKC, &IQWT_YKYJ_BQQTKC::SetJCFY)},
        {"QT", subAmount(&R::GetBQQTKC, &IQWT_YKYJ_BQQTKC::SetQT)},
    };
    return setters;
}

// The names and cells run in parallel, one index for both. The income item is also kept apart,
// because the record has to be created from it before any cell can be applied.
struct LoadedRow {
    std::vector<std::string> names;  // upper case
    std::vector<Cell> cells;
    std::string sdxm;
};

// A statement with its parameters, bound in order: outside texts never become SQL.
struct Statement {
    // The values are bound by position, so each "?" added to the text needs its value appended at
    // the same place in the order.
    std::string sql;
    BoundValues params;

    void bindTo(IDBQuery* q) const { BindValues(q, params); }
};

// Progress view guard: whatever way the load ends, the view is finished.
struct FinishProgress {
    // A borrowed pointer: the view must outlive this guard.
    IProgressView* view;
    ~FinishProgress() {
        // The destructor may run while an exception is already unwinding, and a second one leaving
        // it would end the program, so failures of the view are dropped here.
        try {
            view->Finish();
            view->ProcessMessages();
        } catch (...) {
        }
    }
};

}  // namespace

// Inner steps of the reading half; members so they reach the manager's fields.
struct HzxmReading {
    using M = TQWT_YKYJ_TaxItemManagerHZXM;

    // The common end of the manager's exception paths: the same tagged text goes to the log and to
    // the error object. The test is needed because the constructor does not check that the error
    // object was created.
    static void caught(M& m, const std::string& tag, const std::exception& e) {
        LogError(tag + e.what());
        if (m.error_) m.error_->SetError(kCaught, tag + e.what());
    }

    static std::int32_t loadColumns(M& m) {
        TraceScope trace("TQWT_YKYJ_TaxItemManagerHZXM.DoInitColumnInfos");
        // Emptied first, so a failed load leaves no columns of an earlier one behind.
        m.columns_->Clear();
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) throw ServiceError("创建全局访问接口失败！");
        std::string folder;
        subApp->GetColumnInfoPath(folder);
        // Joined without a separator, so the folder text has to end with one.
        const std::string file = folder + kColumnFile;
        if (!fileExists(file)) {
            m.error_->SetError(1, "[汇总申报]的列信息配置不存在，请检查系统环境是否完整。");
            return -1;
        }
        if (!m.columns_->Init(file)) {
            m.error_->SetError(1, "[汇总申报]的列信息配置初始化出错。");
            return -1;
        }
        return 0;
    }


    static ComPtr<IQWT_YKYJ_TaxQueryCondition> defaultCondition() {
        // Both month limits are the declaration month, which narrows the load to that one month.
        // The empty item code means no filter by item. LoadExistData starts from this condition
        // and adds its own limits.
        const std::string month = DeclarationMonth();
        auto condition = makeCom<TQWT_YKYJ_TaxQueryCondition>(month);
        condition->SetSDYF_Q(month);
        condition->SetSDYF_Z(month);
        condition->SetQSRQ(MinDateTime);
        condition->SetZZRQ(MinDateTime);
        condition->SetSDXM("");
        return condition;
    }

    // Starts from the current agent and adds one clause for each limit that is set, with its value
    // appended in the same step so text and parameters stay in line. An empty text leaves its
    // clause out. For month limits 202401 to 202403 and no other limit, the parameters are the
    // agent id, "202401" and "202403".
    static Statement loadStatement(IQWT_YKYJ_TaxQueryCondition* c) {
        TraceScope trace("TQWT_YKYJ_TaxItemManagerHZXM.DoGetLoadSQL");
        Statement s;
        s.sql = std::string("SELECT t.* FROM ") + kSummaryTable + " t  WHERE t.KJYWRID=?";
        s.params.emplace_back(static_cast<std::int64_t>(currentAgentId()));
        std::string v;
        c->GetSDYF_Q(v);
        if (!v.empty()) {
            s.sql += " AND t.SDYF>=? ";
            s.params.emplace_back(v);
        }
        c->GetSDYF_Z(v);
        if (!v.empty()) {
            s.sql += " AND t.SDYF<=? ";
            s.params.emplace_back(v);
        }
        c->GetSDXM(v);
        if (!v.empty()) {
            s.sql += " AND t.SDXM = ?";
            s.params.emplace_back(v);
        }
        c->GetWYID(v);
        if (!v.empty()) {
            // Excludes the given record instead of selecting it: LoadExistData passes the id of
            // the record being edited to find a different one with the same item and rate.
            s.sql += " AND t.WYID <> ?";
            s.params.emplace_back(v);
        }
        const Currency sl = c->GetSL();
        // -1 stands for "any rate". Zero is therefore a real filter that selects rows with rate 0.
        if (sl != Currency::fromInt(-1)) {
            // The column's numeric affinity turns the rate's text into the number it stores.
            s.sql += " AND t.SL = ?";
            s.params.emplace_back(RateKeyText(sl));
        }
        // A fixed order matters to LoadExistData, which takes the first row it gets.
        s.sql += " order by t.rowid asc";
        // The logged text shows the placeholders, not the bound values.
        LogInfo("查询SQL:" + s.sql);
        return s;
    }

    // Reads every row first, so that the progress knows the count as the rows are made.
    static std::vector<LoadedRow> readRows(IDBQuery* q) {
        std::vector<LoadedRow> rows;
        while (!q->Eof()) {
            ComPtr<IDBRecord> record;
            q->GetRecord(record);
            if (!record) break;
            LoadedRow row;
            const int n = record->GetFieldCount();
            for (int i = 0; i < n; ++i) {
                std::string name;
                record->GetFieldName(i, name);
                ComPtr<IDBValue> value;
                Cell cell;
                // The cell stays empty for a NULL and for a value that cannot be fetched; the
                // setters then turn it into zero, an empty text or the zero date.
                if (record->GetValueByIndex(i, value) && value && !value->IsNull()) {
                    std::string text;
                    value->AsText(text);
                    cell = std::move(text);
                }
                // Column names are matched by exact text in the setter map, so the case the engine
                // reports must not matter.
                name = upperCase(name);
                if (name == "SDXM" && cell) row.sdxm = *cell;
                row.names.push_back(std::move(name));
                row.cells.push_back(std::move(cell));
            }
            rows.push_back(std::move(row));
            q->Next();
        }
        return rows;
    }

    // Runs the query, reads the rows into memory, then makes one record per usable row and fills
    // it through the column setters. Rows without an item, or whose item NewTaxItem refuses, are
    // logged and skipped. On a false return the records added so far stay in the list, so the
    // caller must not take it as complete.
    static bool doLoad(M& m, IQWT_YKYJ_TaxItems* items, bool clear, IQWT_YKYJ_TaxQueryCondition* condition,
                       IProgressView* progress) {
        TraceScope trace("TQWT_YKYJ_TaxItemManagerHZXM.DoLoadObjects");
        const std::string tag = tagOf("DoLoadObjects");
        try {
            if (clear) items->Clear();
            ComPtr<IQWT_YKYJ_TaxQueryCondition> fallback;
            if (!condition) {
                // The local pointer keeps the default condition alive, because from here on it is
                // used through the raw pointer.
                fallback = defaultCondition();
                condition = fallback.get();
            }
            progress->Start("正在查询[汇总申报]数据，请稍等", 100, "进度");
            // Created after Start, so each return below and any exception finish a view that was
            // really started.
            FinishProgress finish{progress};

            const Statement statement = loadStatement(condition);
            auto db = WagetaxDatabase();
            ComPtr<IDBQuery> q;
            db->NewQuery(0, q);
            if (!q) throw std::runtime_error("创建数据库查询失败。");
            // The values are bound before OpenSQL receives the statement; keep this order.
            statement.bindTo(q.get());
            if (!q->OpenSQL(statement.sql)) {
                std::string why;
                q->GetLastError(why);
                LogError(tag + kQueryFailedMsg + why);
                m.error_->SetError(kHzxmQueryFailed, kQueryFailedMsg);
                return false;
            }
            std::vector<LoadedRow> rows = readRows(q.get());
            q->Close();
            // No rows is a success with nothing added. It also keeps the maximum below from
            // becoming -1.
            if (rows.empty()) return true;

            const int count = static_cast<int>(rows.size());
            // Positions count from 0, so three rows run from 0 to 2 and the last one fills the
            // bar.
            progress->SetMax(count - 1);
            const auto& setters = columnSetters();
            for (int i = 0; i < count; ++i) {
                const LoadedRow& row = rows[static_cast<std::size_t>(i)];
                progress->SetPosition(i);
                progress->SetText(Format("正在加载[汇总申报]信息[%d/%d]，请稍等", i + 1, count));
                progress->ProcessMessages();

                // Without an income item no record can be created, so the row is passed over and
                // the load goes on.
                if (row.sdxm.empty()) {
                    std::string text;
                    m.error_->GetErrorText(text);
                    LogInfo("[汇总申报]数据缺少所得项目，已跳过。" + text);
                    continue;
                }
                ComPtr<IQWT_YKYJ_TaxItem> made;
                // The new record arrives with the defaults of the declaration month, such as
                // period, month and rate. The cells applied below replace them with what was
                // stored.
                if (m.NewTaxItem(made, row.sdxm) != 0) {
                    std::string text;
                    m.error_->GetErrorMsg(text);
                    LogInfo(text + "[" + row.sdxm + "]");
                    m.error_->Reset();  // a skipped row is no failure of the load
                    continue;
                }
                if (!made) {
                    m.error_->SetError(kHzxmNoRecord, "未成功创建数据对象！");
                    return false;
                }
                auto record = made.as<IQWT_YKYJ_TaxItemHZXM>();
                // Unlike a refused item, this ends the load, because the setters need the summary
                // interface.
                if (!record) {
                    m.error_->SetError(1, kNotSummaryMsg);
                    return false;
                }
                for (std::size_t k = 0; k < row.names.size(); ++k) {
                    auto it = setters.find(row.names[k]);
                    // Columns without a setter are ignored. A NULL cell is applied too, so a NULL
                    // rate turns the default rate into 0.
                    if (it != setters.end()) it->second(record.get(), row.cells[k]);
                }
                items->AddTaxItem(made.get());
            }
            return true;
        } catch (const std::exception& e) {
            caught(m, tag, e);
            return false;
        }
    }

    // One total: the query for one enabled code or for the list of them; 0 without a query when
    // nothing is enabled.
    static std::optional<Statement> totalStatement(const char* expr, const std::string& sdxm) {
        // An empty result means there is nothing to ask, and the callers turn it into zero. The
        // given expression becomes part of the SQL text, so it must be a fixed text of this
        // program and not input.
        Statement s;
        const std::int64_t agent = currentAgentId();
        const std::string month = DeclarationMonth();
        if (!sdxm.empty()) {
            if (!isEnabled(sdxm)) return std::nullopt;
            s.sql = std::string("SELECT ") + expr + " FROM " + kSummaryTable + " WHERE KJYWRID=? AND SDXM=? AND SDYF=?";
            // The values follow the placeholders of this branch: agent, item, month. The branch
            // for several codes puts the month second.
            s.params = {agent, sdxm, month};
            return s;
        }
        const auto codes = enabledCodes();
        if (codes.empty()) return std::nullopt;
        std::string marks;
        // Three enabled codes give "?,?,?"; the codes themselves are appended to the parameters in
        // the same number below.
        for (std::size_t i = 0; i < codes.size(); ++i) marks += i == 0 ? "?" : ",?";
        s.sql = std::string("SELECT ") + expr + " FROM " + kSummaryTable + " WHERE KJYWRID=? AND SDYF=? AND SDXM in (" +
                marks + ")";
        s.params = {agent, month};
        for (const auto& code : codes) s.params.emplace_back(code);
        return s;
    }

    // The first column of the only row as text; none when the query yields no value.
    static std::optional<std::string> singleValue(M& m, const Statement& s) {
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        if (!q) throw std::runtime_error("创建数据库查询失败。");
        s.bindTo(q.get());
        if (!q->OpenSQL(s.sql)) {
            // The failure is recorded in the error object but the caller just gets no value, which
            // total and GetCount show as 0. The error object is what tells a failed query from an
            // empty one.
            m.error_->SetError(kHzxmQueryFailed, kQueryFailedMsg);
            return std::nullopt;
        }
        std::optional<std::string> out;
        if (!q->Eof()) {
            ComPtr<IDBRecord> record;
            q->GetRecord(record);
            ComPtr<IDBValue> value;
            std::string text;
            // A sum over no rows is NULL in SQL, so a month without records ends here as no value.
            if (record && record->GetValueByIndex(0, value) && value && !value->IsNull()) {
                value->AsText(text);
                out = text;
            }
            q->Next();
            if (!q->Eof()) out.reset();  // more than one row: no single answer
        }
        q->Close();
        return out;
    }

    static Currency total(M& m, const char* operation, bool traced, const char* expr, const std::string& sdxm,
                          bool notBelowZero) {
        // Optional so that the trace can be switched off by an argument and, when on, still lasts
        // until the function returns.
        std::optional<TraceScope> trace;
        if (traced) trace.emplace(std::string("TQWT_YKYJ_TaxItemManagerHZXM.") + operation);
        try {
            const auto statement = totalStatement(expr, sdxm);
            if (!statement) return Currency();
            const auto value = singleValue(m, *statement);
            const Currency sum = value ? amountOf(*value) : Currency();
            // The limit applies to the finished sum and not to single rows: -50 and 30 add up to
            // -20 and are shown as 0.
            return notBelowZero ? std::max(Currency(), sum) : sum;
        } catch (const std::exception& e) {
            caught(m, tagOf(operation), e);
            return Currency();
        }
    }

    static IColumnInfo* columnAt(M& m, int index, ComPtr<IColumnInfo>& holder) {
        // An index below 0 or past the end gives none, so the grid functions can pass on the
        // result of a name lookup untested. The returned pointer is valid as long as the caller's
        // holder keeps the column.
        if (!m.columns_ || index < 0 || index >= m.columns_->GetCount()) return nullptr;
        m.columns_->GetColumn(index, holder);
        return holder.get();
    }

    // The two month columns and the income item are recognised by property name before the column
    // type is looked at, so their type has no effect on the text.
    static std::string formatted(const std::string& propName, std::int32_t columnType, const std::string& value) {
        if (sameText(propName, "SDYF") || sameText(propName, "KJYF")) return MonthCaption(value);
        if (sameText(propName, "SDXM")) {
            std::string name;
            IncomeItemDict()->GetNameByCode(value, name);
            return name;
        }
        if (columnType == kColumnYesNo) return YesNoShown(value);
        return value;
    }

    // The text a setter stores for a column; raises with the user's message on a refused text.
    static std::string converted(const std::string& propName, std::int32_t columnType, const std::string& text) {
        if (sameText(propName, "SDYF")) return MonthOfCaption(text);
        if (sameText(propName, "SDXM")) {
            std::string code;
            IncomeItemDict()->GetCodeByName(text, code);
            // An unknown name is refused here, since an empty code would otherwise be stored as
            // the record's item.
            if (code.empty()) throw std::runtime_error(Format("[%s]为不支持的所得项目。", text));
            return code;
        }
        // A column type without a conversion of its own gives no value, and the text is stored as
        // typed.
        return StoredByColumnType(columnType, text).value_or(text);
    }
};

// ---- construction -----------------------------------------------------------------------------

TQWT_YKYJ_TaxItemManagerHZXM::TQWT_YKYJ_TaxItemManagerHZXM() {
    // Nothing is checked here and nothing is raised; Init tests these objects before it uses them.
    NewColumnInfos(columns_);
    NewPageInfo(pageInfo_);
    NewItems(pageItems_);
    error_ = CreateErrorInfo();
}

TQWT_YKYJ_TaxItemManagerHZXM::~TQWT_YKYJ_TaxItemManagerHZXM() = default;

void TQWT_YKYJ_TaxItemManagerHZXM::NewItems(ComPtr<IQWT_YKYJ_TaxItems>& out) {
    out = NewTaxItems();
    if (out) out->SetTableName(kSummaryTable);
}

void TQWT_YKYJ_TaxItemManagerHZXM::GetItems(ComPtr<IQWT_YKYJ_TaxItems>& out) {
    out = nullptr;
    // The list the page object works on comes first. The manager's own list is the fallback, and
    // it is still none before the first Init.
    if (pageInfo_) {
        ComPtr<IItems> source;
        pageInfo_->GetSource(source);
        if (source) out = source.as<IQWT_YKYJ_TaxItems>();
    }
    if (!out) out = allItems_;
}

void TQWT_YKYJ_TaxItemManagerHZXM::GetPageItems(ComPtr<IQWT_YKYJ_TaxItems>& out) {
    out = nullptr;
    if (pageInfo_) {
        ComPtr<IItems> page;
        pageInfo_->GetPageItems(page);
        if (page) out = page.as<IQWT_YKYJ_TaxItems>();
    }
    // Falls back to the list made in the constructor when the page object has no page list of the
    // right kind.
    if (!out) out = pageItems_;
}

// ---- initialisation ---------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::Init() {
    TraceScope trace("TQWT_YKYJ_TaxItemManagerHZXM.Init");
    try {
        if (!error_ || !columns_ || !pageInfo_ || !pageItems_) throw ServiceError("创建列信息或分页对象失败！");
        error_->SetError(1, "");
        // Cleared for the duration of the call, so a failed Init leaves the manager uninitialised
        // and the next load or check tries again.
        initialised_ = false;
        if (HzxmReading::loadColumns(*this) != 0) return -1;
        // A list from an earlier Init is kept, so it keeps its records and stays valid for those
        // who hold it.
        if (!allItems_) NewItems(allItems_);
        if (!allItems_) throw ServiceError("创建数据列表失败！");
        const std::int32_t size = ConfiguredPageSize();
        if (pageInfo_->Init(allItems_.get(), pageItems_.get(), size) != 0) {
            ComPtr<IErrorInfo> pageError;
            pageInfo_->GetErrorInfo(pageError);
            // The page object has its own error; it is copied so that callers find the reason in
            // the manager's error object.
            if (pageError) error_->Assign(pageError.get());
            return -1;
        }
        initialised_ = true;
        return 0;
    } catch (const std::exception& e) {
        HzxmReading::caught(*this, tagOf("Init"), e);
        return -1;
    }
}

void TQWT_YKYJ_TaxItemManagerHZXM::Reset() {
    // Before Init there is no list wired to the pages, so nothing is done. The column definitions
    // are kept in either case.
    if (!initialised_) return;
    if (allItems_) allItems_->Clear();
    if (pageItems_) pageItems_->Clear();
    if (pageInfo_) pageInfo_->SetCurrentPage(1);
}

void TQWT_YKYJ_TaxItemManagerHZXM::AssignColumnInfos(IColumnInfos* source) {
    if (!columns_) return;
    if (source) columns_->Assign(source);
    else columns_->Clear();
}

// ---- records ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::NewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) {
    // Refuses an item not enabled for summary declaration, then creates the record and fills in
    // agent, item, period and rate. On failure the output stays none and the error object holds
    // the reason. doLoad calls this for each stored row, so the defaults set here also underlie
    // loaded records.
    const std::string tag = tagOf("NewTaxItem");
    out = nullptr;
    try {
        if (!isEnabled(sdxm)) {
            error_->SetError(1, kNotEnabledMsg);
            return -1;
        }
    } catch (const std::exception& e) {
        HzxmReading::caught(*this, tag, e);
        return -1;
    }
    const std::string doTag = tagOf("DoNewTaxItem");
    try {
        error_->Reset();
        auto record = makeCom<TQWT_YKYJ_TaxItemHZXM>();
        const std::string month = DeclarationMonth();
        record->SetKJYWRID(currentAgentId());
        record->SetSDXM(sdxm);
        record->SetSDYF(month);

        auto funcs = RequireBaseFuncs();
        // Month 202402 gives 1 February 2024 as the first day, and the last becomes 29 February,
        // because daysInMonth takes the leap year into account. A zero date leaves both ends at
        // zero.
        const double first = funcs->MonthTextToDate(month);
        record->SetQSRQ(TDateTime(first));
        TDateTime last(first);
        // The length test guards the two substr calls: four digits of year, then two of month. For
        // a text of another length the period ends on the day it starts.
        if (first != 0.0 && month.size() == 6) {
            const int year = std::stoi(month.substr(0, 4));
            const int mon = std::stoi(month.substr(4, 2));
            tryEncodeDate(year, mon, daysInMonth(year, mon), last);
        }
        record->SetZZRQ(last);

        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        std::string kjyf;
        if (periods) periods->GetKJYF(kjyf);
        record->SetKJYF(kjyf);
        record->SetGXBZ(1);

        // The formula dictionary gives a fraction (0.03); summary records hold percent (3.00).
        auto formulas = GetCodeDict(&ICodeDictService::GetJSGSCodeDict);
        record->SetSL(PercentOfRate(formulas->GetItemTaxRate(sdxm, month)));

        // Assigned as the last step, so the caller gets a record with its fields filled in or
        // none.
        out = record;
        return 0;
    } catch (const std::exception& e) {
        HzxmReading::caught(*this, doTag, e);
        out = nullptr;
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                                       IQWT_YKYJ_TaxQueryCondition* condition,
                                                       IProgressView* progress, std::int32_t) {
    TraceScope trace("TQWT_YKYJ_TaxItemManagerHZXM.LoadObjects");
    try {
        if (error_) error_->Reset();
        // Initialises on first use, so callers may load without calling Init themselves. A failed
        // Init has already set the error.
        if (!initialised_ && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        // doLoad uses the view without testing it, so a caller without one gets the default view.
        if (!view) view = DefaultProgressView();
        // A list passed in is filled as it is, and with clear false the new records are appended.
        // Without one a new list is handed back.
        if (!items) NewItems(items);
        if (!items) throw ServiceError("创建数据列表失败！");
        return HzxmReading::doLoad(*this, items.get(), clear, condition, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        HzxmReading::caught(*this, tagOf("LoadObjects"), e);
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) {
    TraceScope trace("TQWT_YKYJ_TaxItemManagerHZXM.LoadExistData");
    found = false;
    try {
        auto record = queryAs<IQWT_YKYJ_TaxItemHZXM>(item);
        if (!record) {
            error_->SetError(1, kNotSummaryMsg);
            return -1;
        }
        // Looks in the declaration month for another stored record with the same item and rate.
        // The month comes from the default condition and not from the record itself.
        auto condition = HzxmReading::defaultCondition();
        std::string text;
        record->GetSDXM(text);
        condition->SetSDXM(text);
        condition->SetPreciseQuery(true);
        record->GetWYID(text);
        condition->SetWYID(text);
        condition->SetSL(record->GetSL());

        ComPtr<IQWT_YKYJ_TaxItems> loaded;
        NewItems(loaded);
        if (LoadObjects(loaded, true, condition.get(), nullptr, 0) != 0) {
            // Replaces the detailed error that LoadObjects has set; the exact cause remains in the
            // log when it was logged there.
            error_->SetError(1, "查询申报汇总相关信息出错。");
            return -1;
        }
        // No match is a success: the return is 0 and found stays false, so callers must look at
        // both.
        if (!loaded || loaded->GetCount() == 0) return 0;
        ComPtr<IQWT_YKYJ_TaxItem> first;
        loaded->GetTaxItem(0, first);
        if (!first) return 0;
        // Overwrites the caller's record with the stored one. When several match, the one with the
        // lowest rowid is taken.
        item->CopyFrom(first.get());
        found = true;
        return 0;
    } catch (const std::exception& e) {
        HzxmReading::caught(*this, tagOf("LoadExistData"), e);
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::VerifyObject(IQWT_YKYJ_TaxItem* item, std::string& rowId) {
    try {
        // The result mixes two meanings: -1 for a failed Init, a missing item or an exception,
        // otherwise whatever the record's own Verify returns.
        if (!initialised_ && Init() != 0) return -1;
        if (!item) return -1;
        return item->Verify(rowId);
    } catch (const std::exception& e) {
        HzxmReading::caught(*this, tagOf("VerifyObject"), e);
        return -1;
    }
}

// ---- totals -------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::GetCount(const std::string& sdxm) {
    try {
        // Uses the same conditions as the sums, so the count covers the rows that the totals for
        // this item add up.
        const auto statement = HzxmReading::totalStatement("count(1)", sdxm);
        if (!statement) return 0;
        const auto value = HzxmReading::singleValue(*this, *statement);
        return value ? StrictInt(*value) : 0;
    } catch (const std::exception& e) {
        HzxmReading::caught(*this, tagOf("GetCount"), e);
        return 0;
    }
}

Currency TQWT_YKYJ_TaxItemManagerHZXM::GetSRE(const std::string& sdxm) {
    return HzxmReading::total(*this, "GetSRE", false, "sum(SRE)", sdxm, false);
}
Currency TQWT_YKYJ_TaxItemManagerHZXM::GetLJSRE(const std::string& sdxm) {
    return HzxmReading::total(*this, "GetLJSRE", true, "sum(LJSRE)", sdxm, false);
}
Currency TQWT_YKYJ_TaxItemManagerHZXM::GetYingKJSE(const std::string& sdxm) {
    // Relief is subtracted in the query, but tax already paid is not. YNSE 1000 with JMSE 100
    // gives 900 whatever has been paid.
    return HzxmReading::total(*this, "GetYingKJSE", true, "sum(YNSE-JMSE)", sdxm, true);
}
Currency TQWT_YKYJ_TaxItemManagerHZXM::GetYKJSE(const std::string& sdxm) {
    return HzxmReading::total(*this, "GetYKJSE", true, "sum(YKJSE)", sdxm, false);
}
Currency TQWT_YKYJ_TaxItemManagerHZXM::GetYBTSE(const std::string& sdxm) {
    return HzxmReading::total(*this, "GetYBTSE", true, "sum(YBTSE)", sdxm, true);
}
Currency TQWT_YKYJ_TaxItemManagerHZXM::GetYNSE(const std::string& sdxm) {
    return HzxmReading::total(*this, "GetYNSE", true, "sum(YNSE)", sdxm, true);
}

bool TQWT_YKYJ_TaxItemManagerHZXM::GetSLSSKCSListFromSDXM(const std::string& sdxm, const std::string&,
                                                          ComPtr<IStringList>& rates,
                                                          ComPtr<IStringList>& quickDeductions) {
    try {
        if (!rates) rates = newStringList();
        if (!quickDeductions) quickDeductions = newStringList();
        rates->Clear();
        quickDeductions->Clear();
        // Fills both lists in step, so one index gives a rate and its quick deduction. An item
        // without a rate group yields two empty lists and still returns true.
        for (const auto& row : HzxmRateTable(HzxmRateGroupOf(sdxm))) {
            rates->Add(row.rate);
            quickDeductions->Add(row.quickDeduction);
        }
        return true;
    } catch (const std::exception& e) {
        LogError(tagOf("GetSLSSKCSListFromSDXM") + e.what());
        return false;
    }
}

// ---- grid texts ---------------------------------------------------------------------------------

void TQWT_YKYJ_TaxItemManagerHZXM::GetTextByColumnName(IQWT_YKYJ_TaxItem* item, const std::string& caption,
                                                       std::string& out) {
    out.clear();
    if (!item || caption.empty() || !columns_) return;
    // The caption is turned into an index, and GetTextByColumn deals with one that is out of range
    // by leaving the text empty.
    GetTextByColumn(item, columns_->IndexOfCaption(caption), out);
}

void TQWT_YKYJ_TaxItemManagerHZXM::GetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName,
                                                     std::string& out) {
    out.clear();
    try {
        if (!item || propName.empty() || !columns_) return;
        GetTextByColumn(item, columns_->IndexOfPropName(propName), out);
    } catch (const std::exception& e) {
        LogError(tagOf("GetTextByPropName") + e.what());
    }
}

// The reading path shared by the lookups by caption and by property name. It logs exceptions
// instead of raising, so one bad cell does not stop the grid from drawing.
void TQWT_YKYJ_TaxItemManagerHZXM::GetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, std::string& out) {
    out.clear();
    try {
        ComPtr<IColumnInfo> holder;
        IColumnInfo* column = HzxmReading::columnAt(*this, index, holder);
        if (!item || !column) return;
        std::string propName;
        column->GetPropName(propName);
        const std::int32_t type = column->GetColumnType();
        if (item->HasProperty(propName)) {
            item->GetPropValueByName(propName, out);
            try {
                // Assigned after the formatting has succeeded; if it raises, the inner handler
                // logs it and the cell shows the raw value.
                out = HzxmReading::formatted(propName, type, out);
            } catch (const std::exception& e) {
                LogError(tagOf("DoGetTextByColumn") + e.what());
            }
            return;
        }
        // Columns the record has no property for get a substitute text instead of staying blank.
        out = StandInText(item, propName, type);
    } catch (const std::exception& e) {
        LogError(tagOf("GetTextByColumn") + e.what());
    }
}

void TQWT_YKYJ_TaxItemManagerHZXM::SetTextByColumnName(IQWT_YKYJ_TaxItem* item, const std::string& caption,
                                                       const std::string& text) {
    if (!item || caption.empty() || !columns_) return;
    SetTextByColumn(item, columns_->IndexOfCaption(caption), text);
}

void TQWT_YKYJ_TaxItemManagerHZXM::SetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName,
                                                     const std::string& text) {
    if (!item || propName.empty() || !columns_) return;
    SetTextByColumn(item, columns_->IndexOfPropName(propName), text);
}

// Unlike the reading functions, this one lets exceptions through: the message converted raises for
// a refused text has to reach the caller, and the record then keeps its old value.
void TQWT_YKYJ_TaxItemManagerHZXM::SetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, const std::string& text) {
    ComPtr<IColumnInfo> holder;
    IColumnInfo* column = HzxmReading::columnAt(*this, index, holder);
    if (!item || !column) return;
    std::string propName;
    column->GetPropName(propName);
    // A column whose text was a substitute has no property to write to, so the input is ignored.
    if (!item->HasProperty(propName)) return;
    item->SetPropValueByName(propName, HzxmReading::converted(propName, column->GetColumnType(), text));
}

}  // namespace qwt::wagetax
