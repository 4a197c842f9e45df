/*
 * Builds and takes down the world in which the checks before declaring run: one agent's empty
 * tables, the staff register, the item managers' units and one declaration manager that the
 * category manager is made to hand out. SetUp prepares the schemas and clears the agent's rows
 * before it starts the units and installs the manager; TearDown undoes this in reverse. The
 * helpers then write payees, detail rows and declaration records straight into the tables or
 * through the manager, and reload whatever keeps them in memory. A test sets its months first,
 * because the detail rows take their month from the last call of months().
 */
#include "wagetax/core/tests/declare/precheck_fixture.h"

#include <sys/stat.h>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "testing/support/checks.h"
#include "wagetax/core/declare/amend_schema.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::TestEnv;

namespace {

// The functions that add units take a plain function pointer, which cannot carry the fixture
// along, so the target list is passed through this pointer. It is set only while SetUp gathers the
// units.
std::vector<ServiceUnit>* g_collecting = nullptr;

void collectUnit(const ServiceUnit& unit) { g_collecting->push_back(unit); }

}  // namespace

// SetUp and TearDown both clear by this list. A table added here needs an amendment pair as well,
// or SetUp stops at its assertion.
const std::vector<std::string>& DeclareCheckTest::detailTables() {
    static const std::vector<std::string> tables = {
        "QWT_YKYJ_GZXJB",   "QWT_YKYJ_FGZXJB",   "QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_JCLDHTYCXBCB",
        "QWT_YKYJ_NJLQMXB", "QWT_YKYJ_QNJMXB",   "QWT_YKYJ_NTBCMXB",     "QWT_YKYJ_TQTXMXB",
        "QWT_YKYJ_YQFZRSRMXB", "QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_SSDYXSYYLJMXB",
    };
    return tables;
}

void DeclareCheckTest::SetUp() {
    QWT_REQUIRE_TESTENV();
    TestEnv::get().useAgent(Agent, AgentCode);
    db_ = TestEnv::get().db();
    ASSERT_TRUE(db_);
    EnsureWagetaxSchema(db_.get());
    EnsureDeclareSchema(db_.get());
    // Only this agent's rows go; what other agents have in the shared database stays.
    auto clear = [](const std::string& table) {
        exec("DELETE FROM " + table + " WHERE KJYWRID=?", [](IDBCommand* c) { c->BindInt64(1, Agent); });
    };
    // The amendment backups stand empty beside their tables, made by their owner's schema helper
    // (a copy made here would carry other column types into the tests after these).
    EnsureAmendBackupSchema(db_.get());
    for (const auto& table : detailTables()) {
        clear(table);
        const AmendTablePair* pair = FindAmendPair(table);
        ASSERT_TRUE(pair) << table;
        clear(pair->backup);
    }
    clear("QWT_YKYJ_SBZB");
    // The register makes its table when it first loads.
    register_ = TestEnv::get().payees();
    ASSERT_TRUE(register_);
    // The order matters: Init makes the register's table, so the delete after it has a table to
    // work on, and the Refresh then drops the payees loaded before the delete.
    register_->ReSet();
    ASSERT_EQ(register_->Init("", 0), 0);
    clear("QWT_NSRJCXXZB");
    ASSERT_EQ(register_->Refresh(nullptr), 0);

    g_collecting = &units_;
    AddWageUnits(&collectUnit);
    AddLabourUnits(&collectUnit);
    AddOtherItemUnits(&collectUnit);
    AddBonusManagerUnits(&collectUnit);
    g_collecting = nullptr;
    // The units start in the order they were added; TearDown ends them in the opposite order.
    for (const auto& unit : units_) unit.init();
    manager_ = makeCom<TYKYJDeclareManager>();
    // The lambda captures a reference of its own, so whoever asks for the declaration manager gets
    // the very instance the tests question.
    auto manager = manager_;
    SetManagerConstructor(YkyjManagerKind::Declare, [manager]() -> ComPtr<IInterface> {
        return ComPtr<IInterface>(static_cast<IYKYJDeclareManager*>(manager.get()));
    });
    // Managers made earlier would keep their old declaration manager; once released, they are made
    // again through the constructor just set.
    ReleaseCategoryManagers();
    months("202008", "202008");
}

// GoogleTest runs this even when SetUp stopped early, so the units may be none, the register may
// be null, and the database is left alone when the environment is not ready.
void DeclareCheckTest::TearDown() {
    for (auto it = units_.rbegin(); it != units_.rend(); ++it) it->final();
    units_.clear();
    // Taken out before the managers are released, so that none made later receives this test's
    // declaration manager.
    SetManagerConstructor(YkyjManagerKind::Declare, nullptr);
    ReleaseCategoryManagers();
    if (!TestEnv::get().ok()) return;
    for (const auto& table : detailTables())
        exec("DELETE FROM " + table + " WHERE KJYWRID=?", [](IDBCommand* c) { c->BindInt64(1, Agent); });
    exec("DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID=?", [](IDBCommand* c) { c->BindInt64(1, Agent); });
    exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID=?", [](IDBCommand* c) { c->BindInt64(1, Agent); });
    TestEnv::get().resetDefaults();
    if (register_) register_->ReSet();
}

void DeclareCheckTest::months(const std::string& kjyf, const std::string& sdyf) {
    TestEnv::get().setMonths(kjyf, sdyf);
    // Remembered for detail(), which stamps its rows with it. The manager drops its declaration
    // info because that belonged to the month before the change.
    sdyf_ = sdyf;
    manager_->ResetDeclareInfo();
}

// Adds to the payees already there and removes none, so a test that enrols several times needs a
// new id for each payee.
void DeclareCheckTest::enrol(const std::vector<CheckPayee>& payees) {
    for (const auto& p : payees)
        exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, GJ, NSRZT, RZSGLX, RZSGRQ, LZRQ, ZRRDZDAH, "
             "ZRRDJXH) VALUES (?, ?, ?, ?, ?, '156', ?, ?, ?, ?, ?, ?)",
             [&](IDBCommand* c) {
                 c->BindInt64(1, Agent);
                 c->BindText(2, p.nsrid);
                 c->BindText(3, name(p.nsrid));
                 c->BindText(4, p.zzlx);
                 c->BindText(5, number(p.nsrid));
                 c->BindInt64(6, p.nsrzt);
                 c->BindInt64(7, p.rzsglx);
                 c->BindText(8, p.rzsgrq);
                 // No leaving date is stored as null, not as empty text.
                 if (p.lzrq.empty()) c->BindNull(9);
                 else c->BindText(9, p.lzrq);
                 // Reported and registered are told by these two numbers: P01 gets DAP01 and
                 // DJP01, or an empty text when the flag is off.
                 c->BindText(10, p.reported ? "DA" + p.nsrid : "");
                 c->BindText(11, p.registered ? "DJ" + p.nsrid : "");
             });
    ASSERT_EQ(register_->Refresh(nullptr), 0);
}

void DeclareCheckTest::detail(const std::string& table, const std::string& nsrid, const std::string& sdxm, int gxbz,
                              const std::string& wyid) {
    // The row's withholding month equals its income month even when the system's withholding month
    // is later. The income is a fixed 100, as the checks look at the flags and codes.
    exec("INSERT INTO " + table + " (KJYWRID, NSRID, WYID, SDYF, SDXM, KJYF, SRE, GXBZ) VALUES (?, ?, ?, ?, ?, ?, 100, ?)",
         [&](IDBCommand* c) {
             c->BindInt64(1, Agent);
             c->BindText(2, nsrid);
             c->BindText(3, wyid);
             c->BindText(4, sdyf_);
             c->BindText(5, sdxm);
             c->BindText(6, sdyf_);
             c->BindInt64(7, gxbz);
         });
}

void DeclareCheckTest::declaration(const std::string& sdyf, std::int32_t sblx, std::int32_t sbbz) {
    auto r = makeCom<TYKYJDeclareInfo>();
    r->SetKJYWRID(Agent);
    r->SetSDYF(sdyf);
    r->SetKJYF(sdyf);
    r->SetSBCS(1);
    r->SetSBLX(sblx);
    r->SetSBBZ(sbbz);
    r->SetWYSBH("SB0701_" + std::string(AgentCode) + "_" + sdyf);
    ASSERT_EQ(manager_->SaveDeclareInfo(r.get()), 0) << errorText();
    // Saving goes through the manager under test, so its info is dropped again and the next
    // question reads the stored record.
    manager_->ResetDeclareInfo();
}

std::string DeclareCheckTest::line(const std::string& nsrid) const {
    // The document type is fixed text, so this fits payees whose document was not changed from the
    // default.
    return "姓名【" + name(nsrid) + "】证件类型【居民身份证】证件号码【" + number(nsrid) + "】";
}

std::int32_t DeclareCheckTest::errorCode() {
    ComPtr<IErrorInfo> e;
    manager_->GetErrorInfo(e);
    return e ? e->GetErrorCode() : 0;
}

std::string DeclareCheckTest::errorText() {
    ComPtr<IErrorInfo> e;
    manager_->GetErrorInfo(e);
    std::string text;
    if (e) e->GetErrorMsg(text);
    return text;
}

std::string DeclareCheckTest::messageFile() {
    EXPECT_EQ(errorCode(), 2) << errorText();
    const std::string path = errorText();
    // The suffix has five characters; the length is asked first so that the subtraction cannot run
    // below zero.
    EXPECT_TRUE(path.size() > 5 && path.substr(path.size() - 5) == ".~tmp") << path;
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    const std::string bytes = LoadFileToString(path);
    // GBK without a byte-order mark: the bytes read back are what the text encodes to.
    EXPECT_EQ(toGbk(fromGbk(bytes)), bytes);
    // These three bytes are the UTF-8 byte-order mark.
    EXPECT_NE(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    return fromGbk(bytes);
}

}  // namespace qwt::wagetax::test
