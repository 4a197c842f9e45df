/*
 * Brings a test to a chosen point in a return's life and reads back what was stored. SetUp leaves
 * login doubles, schema, empty tables and a fresh manager; fillMonth then supplies the wage rows a
 * send needs, and newReturn or acceptedReturn the record. Checks mostly go round the manager: rows
 * and storedRow query the database, statusCount and statusValues read the status file, while
 * errorText asks manager_ for its last message.
 */
#include "wagetax/core/tests/declare/workflow_fixture.h"

#include <filesystem>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/servicefactory.h"
#include "platform/win/ini.h"
#include "testing/support/net.h"
#include "wagetax/core/declare/declare_schema.h"

namespace qwt::wagetax::test::workflow_fixture {

using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;
using qwt::testsupport::TextRow;

namespace fs = std::filesystem;

namespace {

void clearWorkflowTables() {
    for (const char* table : {"QWT_YKYJ_SBZB", "JKZB"}) reportgen_fixture::exec(std::string("DELETE FROM ") + table);
}

}  // namespace

void WorkflowTest::SetUp() {
    ReportGenTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so the failure has to
    // be tested here before going on.
    if (HasFatalFailure()) return;
    // After the return fixture: it starts the agent afresh, the stand-in's settings go on top.
    ASSERT_TRUE(TestNet::get().ok()) << TestNet::get().error();
    TestNet::get().reset();
    ASSERT_TRUE(TestNet::get().cloud()) << "the cloud channel is pointed at the stand-in when it is initialised";
    // One set of login doubles serves both the return and the stand-in: the return fixture's, which
    // its own cases find registered again after these. A send needs them online.
    auto factory = GetServiceFactory();
    factory->RegisterService(IDKDJCompanyManager::IID,
                             static_cast<IDKDJCompanyManager*>(reportgen_fixture::company().get()));
    factory->RegisterService(IIdentityManager::IID, static_cast<IIdentityManager*>(reportgen_fixture::identity().get()));
    reportgen_fixture::company()->method = TIdentifyMethod::imAccount;
    reportgen_fixture::identity()->loginToken = "good-token";
    reportgen_fixture::identity()->authCompanies = {TestNet::Djxh};
    // The schema comes before the clearing, because a DELETE on a table that does not exist yet
    // would fail.
    EnsureDeclareSchema(TestEnv::get().db().get());
    clearWorkflowTables();
    // Removing a file that does not exist is no error, and without the file statusCount starts
    // from nothing in each case.
    fs::remove(statusFile());
    manager_ = makeCom<TYKYJDeclareManager>();
}

// GoogleTest calls this even when SetUp stopped early, hence the check of the environment before
// the database is touched. The base fixture goes last, as the tables are cleared through what it
// set up.
void WorkflowTest::TearDown() {
    manager_ = nullptr;
    if (TestEnv::get().ok()) {
        clearWorkflowTables();
        fs::remove(statusFile());
    }
    ReportGenTest::TearDown();
}

void WorkflowTest::fillMonth(const std::string& ybtse) {
    for (const char* id : {"W0001", "W0002"}) {
        // id + 1 skips the leading W: W0001 gives 110101199001010001, an 18-character number that
        // differs between the two payees.
        payee(id, std::string("员工") + id, std::string("11010119900101") + (id + 1));
        reportgen_fixture::insert("QWT_YKYJ_GZXJFCB",
                                  {{"NSRID", std::string(id)}, {"SDXM", std::string("0101")},
                                   {"SRE", std::string("6000.00")}, {"SL", std::int64_t{3}}, {"YBTSE", ybtse}},
                                  kMonth);
    }
}

// Only sblx 1 changes the record: it becomes an amendment naming an earlier return's serial. Any
// other value leaves what InitialiseNew set.
ComPtr<TYKYJDeclareInfo> WorkflowTest::newReturn(std::int32_t sblx) {
    auto info = makeCom<TYKYJDeclareInfo>();
    info->InitialiseNew(kMonth);
    if (sblx == 1) {
        info->SetSBLX(1);
        info->SetYSBLSH("1001201910OLD");
    }
    storeAsIs(info.get());
    return info;
}

ComPtr<TYKYJDeclareInfo> WorkflowTest::acceptedReturn(std::int32_t sblx) {
    // With no polls to wait for, the first feedback already brings the decision, so one FeedBack
    // call is enough.
    TestNet::get().putState("nd003.polls", "0");
    auto info = newReturn(sblx);
    // ASSERT needs a void function, so these are EXPECTs and the record is returned even after a
    // failed step.
    EXPECT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBFKBZ(), 3);
    return info;
}

// A second manager does the saving, so the message errorText reads from manager_ is still that of
// the call under test.
void WorkflowTest::storeAsIs(IQWT_DeclareInfo* record) {
    auto other = makeCom<TYKYJDeclareManager>();
    ASSERT_EQ(other->SaveDeclareInfo(record), 0);
}

std::vector<TextRow> WorkflowTest::rows(const std::string& sql) const { return QueryRows(TestEnv::get().db().get(), sql); }

// Looks the row up by the month and count the record holds now, so a changed month searches under
// the new one. Anything but exactly one match gives an empty row.
TextRow WorkflowTest::storedRow(IQWT_DeclareInfo* record) const {
    std::string sdyf;
    record->GetSDYF(sdyf);
    auto found = rows("SELECT * FROM QWT_YKYJ_SBZB WHERE SDYF = '" + sdyf +
                      "' AND SBCS = " + std::to_string(record->GetSBCS()));
    return found.size() == 1 ? found[0] : TextRow{};
}

std::string WorkflowTest::errorText(std::int32_t* code) const {
    ComPtr<IErrorInfo> e;
    manager_->GetErrorInfo(e);
    std::string text;
    if (e) e->GetErrorMsg(text);
    // Without error information the text is empty and the code 0. A code alone does not mean
    // failure: a successful feedback leaves its summary here with code 2.
    if (code) *code = e ? e->GetErrorCode() : 0;
    return text;
}

bool WorkflowTest::forceCryptSet() {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    return values && values->IndexOf("Force_Crypt") >= 0;
}

std::string WorkflowTest::statusFile() {
    std::string root;
    GetGlobalPlatformManager()->GetPlatformRoot(root);
    if (!root.empty() && root.back() != '/') root += '/';
    return root + "Common/dkdjinfo.ini";
}

std::size_t WorkflowTest::statusCount() { return win::ReadIniKeys(statusFile(), TestEnv::AgentCode).size(); }

std::vector<nlohmann::ordered_json> WorkflowTest::statusValues() const {
    std::vector<nlohmann::ordered_json> values;
    if (!fs::exists(statusFile())) return values;
    // A reader of our own would share our mistakes: python3's INI and Base64 readers decode it.
    const std::string out = reportgen_fixture::python(
        "import sys, configparser, base64\n"
        "p = configparser.RawConfigParser(strict=True)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='gbk')\n"
        "for k, v in p.items(sys.argv[2]): print(base64.b64decode(v, validate=True).decode('utf-8'))",
        {statusFile(), TestEnv::AgentCode});
    for (const auto& line : split(out, "\n", true)) {
        auto value = nlohmann::ordered_json::parse(line, nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << out;
        if (!value.is_discarded()) values.push_back(value);
    }
    return values;
}

}  // namespace qwt::wagetax::test::workflow_fixture
