/*
 * Builds, once per process, a running service host on a temporary copy of the program folder, and
 * gives tests the helpers that work on it. The first TestEnv::get runs start, whose steps lean on
 * one another: folder, host, base services, modules, global variables, then defaults and rules. A
 * standard exception on the way becomes error_ instead of leaving the constructor, so a test has
 * to ask ok() before it uses anything else. The payee map and its call counter are shared by the
 * whole process, and resetDefaults empties them so that one test does not see another's.
 */
#include "testing/support/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/http/register.h"
#include "platform/hostsvc/schedule/register.h"
#include "testing/support/logs.h"
#ifdef QWT_HAVE_HOSTSVC_PRINT
#include "platform/hostsvc/print/register.h"
#endif

namespace qwt::testsupport {

namespace fs = std::filesystem;

namespace {

// A copy of the folder's path outside TestEnv, because an atexit handler takes no argument.
std::string g_tempRoot;

// Removal errors go into ec and are dropped: an exception leaving an exit handler would end the
// process through std::terminate.
void removeAtExit() {
    if (g_tempRoot.empty()) return;
    std::error_code ec;
    fs::remove_all(g_tempRoot, ec);
}

std::map<std::string, ComPtr<INsrItem>>& lookupPayees() {
    static std::map<std::string, ComPtr<INsrItem>> payees;
    return payees;
}
int g_lookupCalls = 0;

}  // namespace

TestEnv& TestEnv::get() {
    static TestEnv* env = new TestEnv();  // lives for the process: the factory keeps its services
    return *env;
}

TestEnv::TestEnv() {
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void TestEnv::start() {
    // mkdtemp writes the final name over the six X, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/qwtwtXXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("无法创建临时目录");
    tempRoot_ = pattern;
    g_tempRoot = tempRoot_;
    std::atexit(removeAtExit);
    setenv("QWT_LOCK_DIR", tempRoot_.c_str(), 1);
    programFolder_ = tempRoot_ + "/app/";
    // The program folder without the logs earlier runs left there (they can grow large).
    qwt::test::CopyProgramFolder(qwt::test::appDir(), programFolder_, {"Logs"});

    auto& host = qwt::test::TestHost::start();
    auto f = host.factory();
    if (!f) throw std::runtime_error("服务工厂未启动");
    RegisterBaseServices(f.get(), programFolder_);
    RegisterHttpClient(f.get(), programFolder_);
    RegisterExcelService(f.get());
    RegisterScheduleManager(f.get());
#ifdef QWT_HAVE_HOSTSVC_PRINT
    // The managers' printing goes to PDF files (no display in tests).
    RegisterReportPrinter(f.get());
#endif
    if (!f->LoadModule(programFolder_ + "globalsvc.so")) throw std::runtime_error("无法加载 globalsvc.so");
    if (!f->LoadModule(programFolder_ + "payeecore.so")) throw std::runtime_error("无法加载 payeecore.so");
    globalVars_ = qwt::GetGlobalVars();
    if (!globalVars_) throw std::runtime_error("无法取得全局访问接口");
    // Init reports failure by a nonzero result; its text is fetched separately and stays empty
    // when no error object comes back.
    if (globalVars_->Init("") != 0) {
        ComPtr<IErrorInfo> e;
        globalVars_->GetErrorInfo(e);
        std::string msg;
        if (e) e->GetErrorMsg(msg);
        throw std::runtime_error("全局访问接口初始化失败：" + msg);
    }
    resetDefaults();
    loadIncomeItems();
    // Last step: logText skips what the log files hold by now, so lines already written during
    // startup do not count against a test.
    MarkLogStart();
}

void TestEnv::loadIncomeItems() const {
    // The income-item dictionary knows the labour sub-items only once the agent's rules are in
    // the database, as after the first download.
    auto database = db();
    if (!database) throw std::runtime_error("无法取得数据库连接");
    ComPtr<IDBCommand> cmd;
    database->NewCommand(0, cmd);
    if (!cmd) throw std::runtime_error("无法创建数据库命令");
    cmd->BindText(1, R"({"sdxm":[]})");
    cmd->BindText(2, "sdxxGz");
    cmd->BindInt64(3, AgentId);
    cmd->BindText(4, "2024-01-01");
    // The four values are bound by position, 1 to 4, in the order of the column list. OR REPLACE
    // lets the call run over a copied database that already has a row of the same key.
    if (!cmd->ExecSQL("INSERT OR REPLACE INTO PZB_NEW (GZXX, LXID, Kjywrid, GXSJ) VALUES (?, ?, ?, ?)"))
        throw std::runtime_error("无法写入所得项目规则");
    ComPtr<ISDXMCodeDict> dict;
    GetCodeDictService()->GetSDXMCodeDict(dict);
    if (!dict || dict->UpdateDict(0) != 0) throw std::runtime_error("所得项目字典加载失败");
}

ComPtr<IDBMechanism> TestEnv::db() const {
    ComPtr<IDBMechanism> db;
    if (globalVars_) globalVars_->GetGlobalDBMechanism(db);
    return db;
}

ComPtr<ITaxNsrManager> TestEnv::payees() const { return qwt::GetTaxNsrManager(); }

void TestEnv::useAgent(std::int32_t id, const std::string& code) const {
    ComPtr<IKjywrInfo> agent;
    globalVars_->NewKjywrInfo(agent);
    if (!agent) throw std::runtime_error("无法创建扣缴义务人");
    agent->SetKJYWRID(id);
    agent->SetKJYWRBM(code);
    globalVars_->SetKjywrInfo(agent.get());
}

void TestEnv::setMonths(const std::string& kjyf, const std::string& sdyf) const {
    ComPtr<ISystemBusinessInfo> periods;
    globalVars_->GetGlobalSystemBusinessInfo(periods);
    if (!periods) throw std::runtime_error("无法取得所属期信息");
    periods->SetKJYF(kjyf);
    periods->SetSDYF(sdyf);
}

// Leaves agent 12 current with withholding month 201902 and income month 201901, and the look-up
// count at 0.
void TestEnv::resetDefaults() const {
    useAgent(AgentId, AgentCode);
    setMonths("201902", Month);
    ClearLookupPayees();
}

bool TestEnv::loadWagetaxCore() const {
    auto f = GetServiceFactory();
    return f && f->LoadModule(programFolder_ + "wagetaxcore.so");
}

ComPtr<INsrItem> NewPayee(const std::string& nsrid, const std::string& xm, const std::string& gh,
                          const std::string& zzlx, const std::string& zzhm) {
    auto m = TestEnv::get().payees();
    if (!m) throw std::runtime_error("无法取得纳税人管理接口");
    ComPtr<INsrItem> item;
    m->NewNsrItem(item);
    if (!item) throw std::runtime_error("无法创建纳税人");
    item->SetNSRID(nsrid);
    item->SetXM(xm);
    item->SetGH(gh);
    item->SetZZLX(zzlx);
    item->SetZZHM(zzhm);
    item->SetGJ("156");
    return item;
}

void RegisterLookupPayee(INsrItem* payee) {
    std::string id;
    payee->GetNSRID(id);
    // Ids are compared without case: ab1 and AB1 are one payee here, and registering the second
    // replaces the first.
    lookupPayees()[upperCase(id)] = payee;
}

void ClearLookupPayees() {
    lookupPayees().clear();
    g_lookupCalls = 0;
}

int LookupCalls() { return g_lookupCalls; }

void LookupPayee(const std::string& nsrid, ComPtr<INsrItem>& out) {
    // Counted before the search, so a look-up that finds nobody counts too.
    ++g_lookupCalls;
    auto it = lookupPayees().find(upperCase(nsrid));
    out = it == lookupPayees().end() ? nullptr : it->second;
}

std::vector<TextRow> QueryRows(IDBMechanism* db, const std::string& sql) {
    std::vector<TextRow> out;
    ComPtr<IDBQuery> q;
    if (db) db->NewQuery(0, q);
    EXPECT_TRUE(q && q->OpenSQL(sql)) << sql;
    if (!q) return out;
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    // rec is fetched once and read again after each Next: it is expected to follow the query's
    // current row.
    for (; rec && !q->Eof(); q->Next()) {
        TextRow row;
        for (int i = 0; i < rec->GetFieldCount(); ++i) {
            std::string name, value;
            rec->GetFieldName(i, name);
            ComPtr<IDBValue> v;
            // value starts empty and stays so when no value object comes, so the column is still
            // in the row and at() on its name does not throw.
            if (rec->GetValueByIndex(i, v) && v) v->AsText(value);
            row[name] = value;
        }
        out.push_back(row);
    }
    q->Close();
    return out;
}

}  // namespace qwt::testsupport
