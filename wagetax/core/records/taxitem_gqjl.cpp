#include "wagetax/core/records/taxitem_gqjl.h"

#include <stdexcept>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kGqjlClass = "TQWT_YKYJ_TaxItemGQJL";

std::string opName(const char* operation) { return std::string(kGqjlClass) + "." + operation; }

void logFailure(const char* operation, const std::string& message) {
    LogError("[" + opName(operation) + "]" + message);
}

// The table name as an SQL identifier: it names a table whatever it holds.
std::string quotedIdentifier(const std::string& name) { return "\"" + replaceAll(name, "\"", "\"\"") + "\""; }

// The detail table the equity-incentive item manager keeps its records in.
std::string detailTable() {
    std::string table;
    auto category = makeCom<TQWT_YKYJ_CategoryManager>();
    ComPtr<IQWT_YKYJ_TaxItemManagerGQJL> manager;
    category->GetGQJLManager(manager);
    if (manager) manager->GetTableName(table);
    return table.empty() ? std::string(kGqjlDetailTable) : table;
}

// An amount of the current row; NULL (a missing joined row) reads as 0.
Currency amountAt(IDBRecord* record, int index) {
    ComPtr<IDBValue> value;
    if (!record || !record->GetValueByIndex(index, value) || !value || value->IsNull()) return Currency();
    std::string text;
    value->AsText(text);
    if (auto parsed = Currency::parse(text)) return *parsed;
    return Currency::fromDouble(value->AsFloat());  // a real the engine writes with an exponent
}

// The months of the year before the current one, for one payee of the current agent.
struct EarlierMonths {
    std::int64_t agent = 0;
    std::string nsrid;
    std::string from;  // January of the declaration manager's year
    std::string to;    // the system's income month, not included
};

EarlierMonths earlierMonths(const std::string& nsrid) {
    EarlierMonths m;
    const std::string month = DeclarationMonth();
    if (month.size() < 4) throw std::runtime_error("无法取得申报所属月份。");
    m.from = month.substr(0, 4) + "01";
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw std::runtime_error("无法取得扣缴义务人信息。");
    m.agent = agent->GetKJYWRID();
    ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
    if (!periods) throw std::runtime_error("无法取得所得月份。");
    periods->GetSDYF(m.to);
    m.nsrid = nsrid;
    return m;
}

// Runs a statement whose six parameters are agent, payee, agent, payee, first and end month.
// None when the statement failed; the failure is logged under the operation's name.
ComPtr<IDBQuery> openForEarlierMonths(const char* operation, const std::string& sql, const EarlierMonths& m) {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureWagetaxSchema(db.get());
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("无法创建数据库查询。");
    std::string error;
    if (!OpenQuery(query.get(), sql,
                   {std::int64_t{m.agent}, m.nsrid, std::int64_t{m.agent}, m.nsrid, m.from, m.to}, error)) {
        LogError(opName(operation) + " " + Format("执行SQL【%s】异常，原因：%s。", sql, error));
        return nullptr;
    }
    return query;
}

// Runs the body; every exception is logged under the operation's bracketed name.
template <class F>
void guarded(const char* operation, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        logFailure(operation, e.what());
    } catch (...) {
        logFailure(operation, "未知异常");
    }
}

}  // namespace

void TQWT_YKYJ_TaxItemGQJL::Calc(const std::string& /*params*/) {
    CalcTrace trace(kGqjlClass);
    guarded("Calc", [this] {
        const ApportionRule rule = ApportionRuleOf(sygs_);
        SetSRE(ApportionedIncome(rule, jnts_, jwts_, jnzf_, jwzf_, GetSRE()));
    });
}

std::int32_t TQWT_YKYJ_TaxItemGQJL::Verify(const std::string& rowId) {
    TraceScope trace(opName("Verify"));
    std::int32_t result = 0;
    guarded("Verify", [&] { result = TQWT_YKYJ_TaxItem::Verify(rowId); });
    RecordChecks checks(this, rowId, result);
    guarded("Verify", [&] { verifyOwn(checks); });
    return checks.result();
}

void TQWT_YKYJ_TaxItemGQJL::verifyOwn(RecordChecks& checks) {
    const Currency yearIncome = GetSRE() + ljsre_;
    if (ljsre_ < Currency()) checks.error("LJSRE", "[本年累计股权激励收入（不含本月）]不能小于零，请检查。");
    if (GetMSSD() > yearIncome)
        checks.error("MSSD",
                     "[本年累计免税收入]不能大于[本月股权激励收入]+[本年累计股权激励收入（不含本月）]，请检查。");
    if (qt_ < Currency()) checks.negative("QT", "本年累计其他");
    if (qt_ > MaxRecordAmount) checks.tooLarge("QT", "本年累计其他");
    if (qt_ > Currency()) {
        std::string bz;
        GetBZ(bz);
        if (bz.empty())
            checks.error("BZ", "根据政策要求，填写[本年累计其他]项，需在备注中写明具体扣除项目名称。");
    }
    if (qt_ > yearIncome)
        checks.error("QT", "[本年累计其他]不能大于[本月股权激励收入]+[本年累计股权激励收入（不含本月）]，请检查。");

    if (!ApportionChecked(sygs_)) return;
    if (srze() <= Currency()) {
        checks.error("JNZF", "项目[收入总额]不能小于等于零，请检查。");
        checks.error("JWZF", "项目[收入总额]不能小于等于零，请检查。");
    }
    CheckApportionment(checks, jnts_, jwts_, jnzf_, jwzf_);
}

void TQWT_YKYJ_TaxItemGQJL::LoadPreMonthLJSRE() {
    TraceScope trace(opName("LoadPreMonthLJSRE"));
    guarded("LoadPreMonthLJSRE", [this] { loadLjsre(); });
}

void TQWT_YKYJ_TaxItemGQJL::loadLjsre() {
    std::string nsrid;
    GetNSRID(nsrid);
    const EarlierMonths months = earlierMonths(nsrid);
    const std::string table = quotedIdentifier(detailTable());
    // The two amounts are read apart and added exactly, so no binary fraction creeps in.
    const std::string sql = " select LJSRE, SRE from " + table +
                            " where kjywrid = ? and nsrid = ?  and sdyf = (select Max(sdyf) from " + table +
                            " where kjywrid = ? and nsrid = ? and sdyf >= ? and sdyf < ?) ";
    auto query = openForEarlierMonths("LoadPreMonthLJSRE", sql, months);
    if (!query || query->Eof()) return;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    ljsre_ = amountAt(row.get(), 0) + amountAt(row.get(), 1);
}

void TQWT_YKYJ_TaxItemGQJL::LoadPreMonthYKJSE() {
    TraceScope trace(opName("LoadPreMonthYKJSE"));
    guarded("LoadPreMonthYKJSE", [this] { loadYkjse(); });
}

void TQWT_YKYJ_TaxItemGQJL::loadYkjse() {
    std::string nsrid;
    GetNSRID(nsrid);
    const EarlierMonths months = earlierMonths(nsrid);
    const std::string results = kGqjlResultTable;
    const std::string details = kGqjlDetailTable;
    const std::string sql = "SELECT A.YBTSE, B.YKJSE FROM " + results + " A LEFT JOIN " + details +
                            " B ON A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID "
                            "WHERE A.KJYWRID = ? AND A.NSRID = ? AND A.SDYF = (select Max(SDYF) FROM " +
                            results + " WHERE KJYWRID = ? and NSRID = ? and SDYF >= ? and SDYF < ?) ";
    auto query = openForEarlierMonths("LoadPreMonthYKJSE", sql, months);
    if (!query || query->Eof()) return;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    SetYKJSE(amountAt(row.get(), 0) + amountAt(row.get(), 1));
}

}  // namespace qwt::wagetax
