/*
 * Builds the surroundings in which the calculation engine runs under test: managers replaced by
 * doubles, payees in the staff register, and rows in the engine's tables. A CalcEnv has to exist
 * before a test adds payees or rows, because its constructor empties both, and its destructor does
 * so again. Inserts and queries go through a common database access that sees to the schema first
 * and raises std::runtime_error on failure. The ids of added payees and the mark that the services
 * are registered belong to the process and outlive each CalcEnv.
 */
#include "wagetax/core/tests/support/calcenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/sqltext.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/calc/pretax.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax::test {

using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace {

// One fake serves each item interface; the table, code and caption tell the doubles apart. The
// table alone is not enough: codes 0400, 0500 and 0600 share QWT_YKYJ_FGZXJB.
template <class I>
ItemDouble<I> itemDouble(const char* table, const char* code, const char* caption) {
    auto m = makeCom<FakeItemManager<I>>();
    m->tableName = table;
    m->itemCode = code;
    m->caption = caption;
    return m;
}

// The schema is ensured on each call, so a row helper does not depend on another helper having run
// first.
ComPtr<IDBMechanism> database() {
    auto db = TestEnv::get().db();
    if (!db) throw std::runtime_error("无法取得数据库连接");
    EnsureWagetaxSchema(db.get());
    return db;
}

// The payees this process put into the register's loaded list.
std::vector<std::string>& addedPayees() {
    // Ids are kept rather than positions, because positions shift with each deletion; removal
    // looks them up again.
    static std::vector<std::string> ids;
    return ids;
}

void removeAddedPayees() {
    auto list = RegisterPayees();
    // Last added first: the payees sit at the end of the list, where a deletion is cheap.
    for (auto it = addedPayees().rbegin(); it != addedPayees().rend(); ++it) {
        // An id may be recorded twice while the list holds it once: after AddPayee("A") twice, the
        // first pass deletes the payee and the second finds none and goes on.
        int at = list->IndexOfNSRID(*it);
        if (at >= 0) list->Delete(at);
    }
    addedPayees().clear();
}

// The mark is set after both registrations, so a call that ends in an exception leaves it unset
// and the next CalcEnv tries again.
void registerServicesOnce() {
    static bool done = false;
    if (done) return;
    auto factory = GetServiceFactory();
    if (!factory) throw std::runtime_error("服务工厂未启动");
    factory->RegisterService(IYKYJPreviousTaxManager::IID,
                             queryAs<IInterface>(makeCom<TYKYJPreviousTaxManager>().get()).get());
    factory->RegisterService(IQWT_YKYJ_Jcfy6wManager::IID,
                             queryAs<IInterface>(makeCom<TQWT_YKYJ_Jcfy6wManager>().get()).get());
    done = true;
}

}  // namespace

// The register is initialised only if it is not yet, so payees already loaded are not disturbed by
// a second Init. A list pointer still empty after GetNsrItems is treated as an error here, which
// spares the callers a null check. The trailing underscore is needed because "register" is a
// reserved word.
ComPtr<INsrItems> RegisterPayees() {
    auto register_ = TestEnv::get().payees();
    if (!register_) throw std::runtime_error("无法取得纳税人管理接口");
    if (!register_->IsInitialized()) register_->Init("", 0);
    ComPtr<INsrItems> list;
    register_->GetNsrItems(list);
    if (!list) throw std::runtime_error("纳税人管理接口未初始化");
    return list;
}


// The error object is created once and handed out by GetErrorInfo for the life of the manager. The
// record gets the environment's agent and month, so the engine finds a current declaration without
// further setup.
CalcDeclareManager::CalcDeclareManager() : error(CreateErrorInfo()) {
    auto record = makeCom<TQWT_DeclareInfo>();
    record->SetKJYWRID(TestEnv::AgentId);
    record->SetSDYF(TestEnv::Month);
    info = record;
}

// On the simulated failure the caller's pointer is emptied as well, so a record it held before
// cannot pass for a new one.
void CalcDeclareManager::NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    if (newInfoFails) {
        error->SetError(1, "创建申报信息失败");
        out = nullptr;
        return;
    }
    out = makeCom<TQWT_DeclareInfo>();
}

// The counter goes up before the result is decided, so refused saves count too; lastSaved changes
// only on success.
std::int32_t CalcDeclareManager::SaveDeclareInfo(IQWT_DeclareInfo* record) {
    ++saves;
    if (saveResult != 0) {
        error->SetError(1, "保存申报信息失败");
        return saveResult;
    }
    // A copy is kept because the engine still holds the record it passed in; later changes to that
    // record must not alter what the test compares.
    auto copy = makeCom<TQWT_DeclareInfo>();
    copy->CopyFrom(record);
    lastSaved = copy;
    return 0;
}

// A month without an entry gives an empty pointer and no error. find is used so that asking does
// not add the month to the map.
void CalcDeclareManager::LoadData(const std::string& month, ComPtr<IQWT_DeclareInfo>& out) {
    auto it = otherMonths.find(month);
    out = it == otherMonths.end() ? nullptr : it->second;
}

// The month is ignored: monthPayees answers for any month. On the simulated failure the list is
// left as the caller gave it; otherwise a given list is cleared and refilled, and one is created
// only where none was passed.
std::int32_t CalcDeclareManager::LoadAllNsridListBySDYF(const std::string&, ComPtr<IStringList>& list,
                                                        IProgressView*) {
    if (loadPayeesResult != 0) {
        error->SetError(1000002, "执行数据库操作失败，请联系主管税务机关。");
        return loadPayeesResult;
    }
    if (!list) GetListFactory()->NewStringList(list);
    list->Clear();
    for (const auto& id : monthPayees) list->Add(id);
    return 0;
}

// Each double is a member, so a test can set it up or inspect it through the CalcEnv. The body
// then makes the category manager hand out these same objects.
CalcEnv::CalcEnv()
    : declare(makeCom<CalcDeclareManager>()),
      syylbx(makeCom<FakeSyylbxManager>()),
      gzxj(itemDouble<IQWT_YKYJ_TaxItemManagerGZXJ>("QWT_YKYJ_GZXJB", "0101", "正常工资薪金")),
      lwbc(itemDouble<IQWT_YKYJ_TaxItemManagerLWBC>("QWT_YKYJ_FGZXJB", "0400", "劳务报酬")),
      gcsd(itemDouble<IQWT_YKYJ_TaxItemManagerGCSD>("QWT_YKYJ_FGZXJB", "0500", "稿酬所得")),
      txqsyfsd(itemDouble<IQWT_YKYJ_TaxItemManagerTXQSYFSD>("QWT_YKYJ_FGZXJB", "0600", "特许权使用费所得")),
      qnj(itemDouble<IQWT_YKYJ_TaxItemManagerQNJ>("QWT_YKYJ_QNJMXB", "0103", "全年一次性奖金收入")),
      njlq(itemDouble<IQWT_YKYJ_TaxItemManagerNJLQ>("QWT_YKYJ_NJLQMXB", "0110", "年金领取")),
      tqtx(itemDouble<IQWT_YKYJ_TaxItemManagerTQTX>("QWT_YKYJ_TQTXMXB", "0111", "提前退休一次性补贴")),
      jcht(itemDouble<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>("QWT_YKYJ_JCLDHTYCXBCB", "0108",
                                                           "解除劳动合同一次性补偿金")),
      gqjl(itemDouble<IQWT_YKYJ_TaxItemManagerGQJL>("QWT_YKYJ_GRGQJLSRMXB", "0109", "个人股权激励收入")),
      yqfzrsr(itemDouble<IQWT_YKYJ_TaxItemManagerYQFZRSR>("QWT_YKYJ_YQFZRSRMXB", "0112",
                                                          "央企负责人绩效薪金延期兑现收入和任期奖励")),
      dwdjxzgsf(itemDouble<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>("QWT_YKYJ_DWDJXZGSFMXB", "0113",
                                                              "单位低价向职工售房")),
      ntbc(itemDouble<IQWT_YKYJ_TaxItemManagerNTBC>("QWT_YKYJ_NTBCMXB", "0107", "内退一次性补偿金")),
      ssdyxsyylj(itemDouble<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>("QWT_YKYJ_SSDYXSYYLJMXB", "0114",
                                                                "税收递延型商业养老保险")) {
    using K = YkyjManagerKind;
    registerServicesOnce();
    // Managers held from before are released first, so that later requests go to the constructors
    // set below.
    ReleaseCategoryManagers();
    // Each kind is cleared before the doubles are set. A kind without a double then has no
    // constructor, instead of one left from earlier.
    for (int i = 0; i < kYkyjManagerKindCount; ++i) SetManagerConstructor(static_cast<K>(i), nullptr);
    SetManagerConstructor(K::Declare, handOut(declare));
    SetManagerConstructor(K::SYYLBX, handOut(syylbx));
    SetManagerConstructor(K::GZXJ, handOut(gzxj));
    SetManagerConstructor(K::LWBC, handOut(lwbc));
    SetManagerConstructor(K::GCSD, handOut(gcsd));
    SetManagerConstructor(K::TXQSYFSD, handOut(txqsyfsd));
    SetManagerConstructor(K::QNJ, handOut(qnj));
    SetManagerConstructor(K::NJLQ, handOut(njlq));
    SetManagerConstructor(K::TQTX, handOut(tqtx));
    SetManagerConstructor(K::JCLDHTYCXBC, handOut(jcht));
    SetManagerConstructor(K::GQJL, handOut(gqjl));
    SetManagerConstructor(K::YQFZRSR, handOut(yqfzrsr));
    SetManagerConstructor(K::DWDJXZGSF, handOut(dwdjxzgsf));
    SetManagerConstructor(K::NTBC, handOut(ntbc));
    SetManagerConstructor(K::SSDYXSYYLJ, handOut(ssdyxsyylj));
    // The destructor swallows failures of its own cleaning, so a test cannot rely on the one
    // before it and starts by emptying payees and tables itself.
    removeAddedPayees();
    ClearCalcTables();
}

CalcEnv::~CalcEnv() {
    // The constructors go before the managers are released, so that no request in between can
    // bring a double of this environment back.
    for (int i = 0; i < kYkyjManagerKindCount; ++i) SetManagerConstructor(static_cast<YkyjManagerKind>(i), nullptr);
    ReleaseCategoryManagers();
    // Both cleaning steps can throw, and an exception leaving a destructor would end the whole
    // test program.
    try {
        removeAddedPayees();
        ClearCalcTables();
    } catch (...) {
        // A test that broke the environment has already failed.
    }
}

// Both steps are needed: without the release, a double requested earlier could still be in use
// after its constructor is gone.
void CalcEnv::remove(YkyjManagerKind kind) {
    SetManagerConstructor(kind, nullptr);
    ReleaseCategoryManagers();
}

// The method is const because only the objects behind the pointers change. The record may have
// been taken away by a test, hence the check. InsertDetail follows the new month; InsertResult,
// InsertPrevious and KeyedRow stay with TestEnv::Month, so the rows of the first two need their
// own SDYF after a change.
void CalcEnv::setMonth(const std::string& sdyf) const {
    declare->sdyf = sdyf;
    if (declare->info) declare->info->SetSDYF(sdyf);
    TestEnv::get().setMonths(sdyf, sdyf);
}

ComPtr<INsrItem> AddPayee(const std::string& nsrid, const std::string& xm, const std::string& zzhm) {
    auto payee = NewPayee(nsrid, xm, "", "201", zzhm);
    payee->SetNSRZT(0);
    payee->SetSBZT(2);
    payee->SetRZSGLX(10);
    payee->SetSFKCJCFY(1);
    payee->SetRZSGRQ(encodeDate(2018, 1, 1));
    auto list = RegisterPayees();
    // A payee already listed under this id is taken out first, so a second call replaces the
    // earlier payee instead of leaving two entries for one id.
    int at = list->IndexOfNSRID(nsrid);
    if (at >= 0) list->Delete(at);
    list->AddNsr(payee.get());
    addedPayees().push_back(nsrid);
    return payee;
}

void InsertRow(const std::string& table, const Row& row) {
    std::string columns, marks;
    SqlValues values;
    // Names, marks and values grow in the same pass, which keeps each value at the position of its
    // mark. The row {NSRID: "A", GXBZ: 1} gives "(NSRID, GXBZ) VALUES (?, ?)" with "A" and 1
    // bound. Table and column names go into the text as they stand.
    for (const auto& [name, value] : row) {
        columns += (columns.empty() ? "" : ", ") + name;
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    ComPtr<IDBCommand> cmd;
    database()->NewCommand(0, cmd);
    std::string error;
    if (!ExecBound(cmd.get(), "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values, error))
        throw std::runtime_error("插入" + table + "失败：" + error);
}

namespace {

// The base columns with the given ones on top: a column given again replaces its base value.
Row withColumns(Row row, const Row& more) {
    // Naming a column twice would make the INSERT invalid, so an override changes the base value
    // in place. With GXBZ 1 in the base, the columns GXBZ 0 and SRE 5 give one GXBZ with 0 and an
    // added SRE. A name repeated within the given columns ends with its last value, since added
    // columns are searched too.
    for (const auto& [name, value] : more) {
        bool replaced = false;
        for (auto& [n, v] : row)
            if (n == name) v = value, replaced = true;
        if (!replaced) row.emplace_back(name, value);
    }
    return row;
}

}  // namespace

// The month is taken from CalcMonth(), so these rows move with CalcEnv::setMonth.
void InsertDetail(const std::string& table, const std::string& nsrid, const std::string& sdxm, const Row& more) {
    InsertRow(table, withColumns({{"KJYWRID", std::int64_t{TestEnv::AgentId}},
                                  {"SDYF", CalcMonth()},
                                  {"NSRID", nsrid},
                                  {"SDXM", sdxm},
                                  {"GXBZ", std::int64_t{1}}},
                                 more));
}

std::vector<std::map<std::string, std::string>> QueryRows(const std::string& sql, const SqlValues& values) {
    ComPtr<IDBQuery> query;
    database()->NewQuery(0, query);
    std::string error;
    if (!OpenBound(query.get(), sql, values, error)) throw std::runtime_error("查询失败：" + error + " " + sql);
    std::vector<std::map<std::string, std::string>> rows;
    // The record is fetched once and read again after each Next(), so it shows the row the query
    // stands on.
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    while (!query->Eof()) {
        std::map<std::string, std::string> row;
        for (int i = 0; i < record->GetFieldCount(); ++i) {
            std::string name;
            record->GetFieldName(i, name);
            // Columns are stored by name, so two result columns of the same name leave only the
            // later one; a statement that joins tables needs aliases.
            row[name] = TextAt(record.get(), i);
        }
        rows.push_back(std::move(row));
        query->Next();
    }
    query->Close();
    return rows;
}

std::string QueryText(const std::string& sql, const SqlValues& values) {
    ComPtr<IDBQuery> query;
    database()->NewQuery(0, query);
    std::string error;
    if (!OpenBound(query.get(), sql, values, error)) throw std::runtime_error("查询失败：" + error + " " + sql);
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    // No row and an empty value both read as an empty text; a test that must tell them apart uses
    // QueryRows.
    std::string text = query->Eof() ? std::string() : TextAt(record.get(), 0);
    query->Close();
    return text;
}

void ClearCalcTables() {
    // A table the engine comes to use has to be added here, or its rows stay behind for the
    // following tests.
    static const char* const tables[] = {
        "QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_QNJMXB", "QWT_YKYJ_NJLQMXB", "QWT_YKYJ_JCLDHTYCXBCB",
        "QWT_YKYJ_TQTXMXB", "QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_YQFZRSRMXB", "QWT_YKYJ_DWDJXZGSFMXB",
        "QWT_YKYJ_NTBCMXB", "QWT_YKYJ_SSDYXSYYLJMXB", kGzxjJsb, kGzxjFcb, kFgzxjJsb, kFgzxjLjJsb, kQnjJsb,
        kNjlqJsb, kJchtJsb, kTqtxJsb, kGqjlJsb, kYqfzrsrJsb, kDwdjxzgsfJsb, kNtbcJsb, kSsdyxsyyljJsb, kWyljb, kKc6w,
    };
    auto db = database();
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    // One transaction: a commit per table would make every test wait for the disk.
    if (!db->BeginTrans()) throw std::runtime_error("开始事务失败");
    for (const char* table : tables) {
        std::string error;
        // A refused deletion rolls back the ones before it, so the tables are never left half
        // emptied, and the exception names the table concerned.
        if (!ExecBound(cmd.get(), std::string("DELETE FROM ") + table, {}, error)) {
            db->RollbackTrans();
            throw std::runtime_error(std::string("清空") + table + "失败：" + error);
        }
    }
    if (!db->CommitTrans()) throw std::runtime_error("提交事务失败");
}

// SDYF is the environment's fixed month here, not the declaration manager's; a result of another
// month is given through the further columns.
void InsertResult(const std::string& table, const std::string& nsrid, const Row& more) {
    InsertRow(table, withColumns({{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"SDYF", std::string(TestEnv::Month)},
                                  {"NSRID", nsrid}},
                                 more));
}

// Detail rows and these rows have the same key columns, but this row always goes to kWyljb and
// takes the fixed month.
void InsertPrevious(const std::string& nsrid, const std::string& sdxm, const Row& more) {
    InsertRow(kWyljb, withColumns({{"KJYWRID", std::int64_t{TestEnv::AgentId}},
                                   {"SDYF", std::string(TestEnv::Month)},
                                   {"NSRID", nsrid},
                                   {"SDXM", sdxm},
                                   {"GXBZ", std::int64_t{1}}},
                                  more));
}

// The statement goes to the engine's own connection from CalcDB(). A missing command skips the
// execution and fails with an empty reason. EXPECT is used because the fatal assertions of gtest
// need a function returning void; the caller gets false and decides whether to go on.
bool Execute(const std::string& sql) {
    ComPtr<IDBCommand> command;
    CalcDB()->NewCommand(0, command);
    std::string error;
    const bool ok = command && ExecBound(command.get(), sql, {}, error);
    EXPECT_TRUE(ok) << sql << ": " << error;
    return ok;
}

// The manager writes a source only when it differs from the one it read last, so the stored
// setting is read first: a fresh manager would otherwise take "local" for already stored.
TaxBaseSourceScope::TaxBaseSourceScope(TTaxBaseSource source) {
    auto manager = GetPreviousTaxManager();
    // The result is dropped on purpose; the call is made so that the manager knows the stored
    // setting before it compares.
    manager->GetTaxBaseSource();
    manager->SetTaxBaseSource(source);
}
// The source always ends as local, whatever it was before the scope. With one scope inside
// another, the end of the inner one therefore also ends the outer one's setting.
TaxBaseSourceScope::~TaxBaseSourceScope() {
    auto manager = GetPreviousTaxManager();
    manager->GetTaxBaseSource();
    manager->SetTaxBaseSource(TTaxBaseSource::tbsLocal);
}

// The marker is unlike the amounts tests expect, so a misspelt column fails a comparison instead
// of passing as 0.
Currency amountOf(const std::map<std::string, std::string>& row, const std::string& column) {
    auto it = row.find(column);
    if (it == row.end()) return Currency::fromInt(-999999);
    auto parsed = Currency::parse(it->second.empty() ? "0" : it->second);
    return parsed ? *parsed : Currency::fromInt(-999999);
}

ComPtr<IStringList> IdList(std::initializer_list<const char*> ids) {
    ComPtr<IStringList> list;
    GetListFactory()->NewStringList(list);
    for (const char* id : ids) list->Add(id);
    return list;
}

// The item code goes through the constructor and the rest through setters. The month is
// TestEnv::Month even after setMonth.
ComPtr<PlainRow> KeyedRow(const std::string& nsrid, const std::string& sdxm, const std::string& sdzm,
                          const std::string& wyid) {
    auto row = makeCom<PlainRow>(sdxm);
    row->SetKJYWRID(TestEnv::AgentId);
    row->SetSDYF(TestEnv::Month);
    row->SetNSRID(nsrid);
    row->SetSDZM(sdzm);
    row->SetWYID(wyid);
    return row;
}

// A null row and a row without an error both give an empty text, so the result can go straight
// into a comparison.
std::string ErrorText(TYKYJCalcItem* row) {
    std::string text;
    if (row && row->lastError()) row->lastError()->GetErrorMsg(text);
    return text;
}

// Binary mode leaves line ends untouched. On a stream that did not open, the first iterator
// already equals the end, which gives the empty result.
std::string ReadFile(const std::string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qwt::wagetax::test
