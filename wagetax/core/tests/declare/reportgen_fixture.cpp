/*
 * Builds and clears the surroundings in which a return is generated, and hands what was written
 * back to the test as text. SetUp empties the tables, installs schedule managers the case can
 * fill, and resets the login doubles and the agent. The case then adds payees and rows and calls
 * generate, which returns the document and stores a copy of it. Copies pile up in a process-wide
 * list that is parsed only after the last case, so a malformed document fails the run's teardown,
 * not the case that wrote it. TearDown undoes the changes to the shared staff list and manager
 * constructors, which outlive a case.
 */
#include "wagetax/core/tests/declare/reportgen_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/tests/support/files.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax::test::reportgen_fixture {

using qwt::testsupport::EnsureParameterRules;
using qwt::testsupport::NewPayee;
using qwt::testsupport::removeRule;
using qwt::testsupport::TestEnv;

namespace fs = std::filesystem;

namespace {

// The tables a return reads, emptied before and after every case.
constexpr const char* kTables[] = {
    "QWT_YKYJ_GZXJFCB",      "QWT_YKYJ_GZXJB",         "QWT_YKYJ_GZXJJSB",     "QWT_YKYJ_FGZXJJSB",
    "QWT_YKYJ_FGZXJB",       "QWT_YKYJ_FGZXJLJJSB",    "QWT_YKYJ_QNJMXJSB",    "QWT_YKYJ_QNJMXB",
    "QWT_YKYJ_NJLQJSB",      "QWT_YKYJ_NJLQMXB",       "QWT_YKYJ_JCLDHTYCXBCJSB", "QWT_YKYJ_JCLDHTYCXBCB",
    "QWT_YKYJ_TQTXJSB",      "QWT_YKYJ_TQTXMXB",       "QWT_YKYJ_GRGQJLSRJSB", "QWT_YKYJ_GRGQJLSRMXB",
    "QWT_YKYJ_YQFZRSRJSB",   "QWT_YKYJ_YQFZRSRMXB",    "QWT_YKYJ_DWDJXZGSFJSB", "QWT_YKYJ_DWDJXZGSFMXB",
    "QWT_YKYJ_NTBCJSB",      "QWT_YKYJ_NTBCMXB",       "QWT_YKYJ_SSDYXSYYLJJSB", "QWT_YKYJ_SSDYXSYYLJMXB",
    "QWT_YKYJ_HZSJMXB",
};

// Empty when every file is well-formed XML to python3's parser, else its complaint.
std::string xmlProblems(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    // Each file gets its own parser, because an expat parser takes one document only. The first
    // malformed file raises, so later files go unparsed in that run.
    return python("import sys, xml.parsers.expat as e\nfor f in sys.argv[1:]: e.ParserCreate().ParseFile(open(f, 'rb'))",
                  files);
}

// Every document the cases wrote, parsed once at the end of the run: one interpreter start for
// all of them instead of one per case.
class WrittenDocuments : public ::testing::Environment {
public:
    static std::vector<std::string>& files() {
        static std::vector<std::string> list;
        return list;
    }
    static std::string keep(const std::string& file) {
        const fs::path folder = fs::temp_directory_path() / ("reportgen_checks_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The list's length numbers the copy: the first is document0.xml, the next document1.xml.
        // Nothing may leave the list before the end of the run, or a number would be used again
        // and overwrite a copy.
        const std::string copy = (folder / ("document" + std::to_string(files().size()) + ".xml")).string();
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        files().push_back(copy);
        return copy;
    }
    void TearDown() override {
        EXPECT_EQ(xmlProblems(files()), "");
        // All copies share one folder, so the first one's parent is removed whole, also after a
        // failed parse. The check for an empty list comes first because front() needs an element.
        if (!files().empty()) fs::remove_all(fs::path(files().front()).parent_path());
        files().clear();
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may.
const ::testing::Environment* const kWrittenDocuments = ::testing::AddGlobalTestEnvironment(new WrittenDocuments);

}  // namespace

ComPtr<qwt::test::FakeCompanyManager>& company() {
    static ComPtr<qwt::test::FakeCompanyManager> c;
    return c;
}
ComPtr<qwt::test::FakeIdentityManager>& identity() {
    static ComPtr<qwt::test::FakeIdentityManager> i;
    return i;
}

// A failed assertion leaves only this function: the caller carries on with its next statement,
// though the test is already marked as failed. With mayFail the error text is dropped.
void exec(const std::string& sql, const BoundValues& values, bool mayFail) {
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    std::string error;
    const bool ok = ExecCommand(cmd.get(), sql, values, error);
    if (!mayFail) {
        ASSERT_TRUE(ok) << error << "\n" << sql;
    }
}

void insert(const std::string& table, const std::vector<std::pair<std::string, BoundValue>>& columns,
            const std::string& month) {
    // Names, marks and values grow in step, so the positions match. One column A gives "(KJYWRID,
    // SDYF, A) VALUES (?, ?, ?)" with agent, month and A's value bound in that order. Table and
    // column names go into the SQL as they are; only values are bound.
    std::string names = "KJYWRID, SDYF", marks = "?, ?";
    BoundValues values{std::int64_t{TestEnv::AgentId}, month};
    for (const auto& [name, value] : columns) {
        names += ", " + name;
        marks += ", ?";
        values.push_back(value);
    }
    exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
}

std::string subAppFolder(void (ISubAppInfo::*getter)(std::string&)) {
    std::string folder;
    (GetGlobalSubAppInfo().get()->*getter)(folder);
    // Callers append a file name directly, hence the closing slash. An empty folder stays empty,
    // since a lone slash would point at the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string python(const std::string& script, const std::vector<std::string>& args) {
    const fs::path out = fs::temp_directory_path() / ("reportgen_py_" + std::to_string(::getpid()));
    // The script sits in shell double quotes and each argument in single quotes, so a script must
    // hold no double quote, dollar sign or backtick, and an argument no single quote.
    std::string cmd = "python3 -I -S -c \"" + script + "\"";
    for (const auto& a : args) cmd += " '" + a + "'";
    // Error output joins the normal output, so a Python traceback ends up in the returned text.
    cmd += " > '" + out.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::string text = qwt::test::readFile(out);
    fs::remove(out);
    return rc == 0 ? text : "python3 failed: " + text;
}

std::string zipListing(const std::vector<std::string>& archives) {
    return python("import sys, zipfile, hashlib\nfor a in sys.argv[1:]:\n for i in zipfile.ZipFile(a).infolist(): "
                  "print(i.filename + ':' + str(i.file_size) + ':' + hashlib.md5(zipfile.ZipFile(a).read(i)).hexdigest())",
                  archives);
}

std::vector<std::string> elementValues(const std::string& doc, const std::string& tag) {
    std::vector<std::string> out;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    // Only a start tag without attributes matches, and entities are not decoded. For "<a>1</a>"
    // the value starts at 3 and the close is found at 4, giving "1". Without a closing tag the
    // value runs to the end of the document.
    for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
        const std::size_t from = at + open.size();
        out.push_back(doc.substr(from, doc.find(close, from) - from));
    }
    return out;
}

void ReportGenTest::SetUp() {
    QWT_REQUIRE_TESTENV();
    EnsureParameterRules();
    auto db = TestEnv::get().db();
    EnsureWagetaxSchema(db.get());
    clearTables();
    // The schedule documents take their month from the category manager's declaration manager.
    SetManagerConstructor(YkyjManagerKind::Declare, [] {
        auto manager = makeCom<TYKYJDeclareManager>();
        return ComPtr<IInterface>(static_cast<IYKYJDeclareManager*>(manager.get()));
    });
    jmxx_ = makeCom<LoadedJMXXManager>();
    syjkbx_ = makeCom<LoadedSYJKBXManager>();
    syylbx_ = makeCom<LoadedSYYLBXManager>();
    // The lambda hands out the very instance held in the fixture, so what a case puts into it is
    // what the generator's side sees. The declaration constructor above makes a new manager on
    // each call instead.
    SetManagerConstructor(YkyjManagerKind::JMXX, [m = jmxx_] {
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_JMXXManager*>(m.get()));
    });
    SetManagerConstructor(YkyjManagerKind::SYJKBX, [m = syjkbx_] {
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYJKBXManager*>(m.get()));
    });
    SetManagerConstructor(YkyjManagerKind::SYYLBX, [m = syylbx_] {
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYYLBXManager*>(m.get()));
    });
    if (!company()) {
        company() = makeCom<qwt::test::FakeCompanyManager>();
        identity() = makeCom<qwt::test::FakeIdentityManager>();
        auto factory = GetServiceFactory();
        factory->RegisterService(IDKDJCompanyManager::IID, static_cast<IDKDJCompanyManager*>(company().get()));
        factory->RegisterService(IIdentityManager::IID, static_cast<IIdentityManager*>(identity().get()));
    }
    // The doubles are shared by all cases, so what an earlier case changed on them is set back
    // here.
    company()->method = TIdentifyMethod::imOffline;
    identity()->xm.clear();

    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    // The name carries &, < and > on purpose for XML: written unescaped, they would make the
    // document malformed.
    agent->SetKJYWRMC("测试&<科技>有限公司");
    agent->SetDJXH("10011234567890");
    agent->SetFRDB("赵法人");
    agent->SetBSRXM("");
    agent->SetBMBH("");
    agent->SetBMMC("");
    agent->SetFBMSBSFQY(false);
    agent->SetZGSWSKFJ_DM("11101000000");
    agent->SetZGSWSKFJ_MC("某某税务所");
    agent->SetJDXZDM("110101001");

    auto payees = TestEnv::get().payees();
    ASSERT_TRUE(payees);
    if (!payees->IsInitialized()) payees->Init("", 0);
    payees->GetNsrItems(loaded_);
    ASSERT_TRUE(loaded_);
}

void ReportGenTest::TearDown() {
    // Last added first: removing the list's last record keeps its look-up indexes valid.
    for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
        const std::string& id = *it;
        // The list can be null when SetUp stopped early, as TearDown still runs then. An id added
        // twice is found once and gives -1 the second time, which is skipped.
        const int at = loaded_ ? loaded_->IndexOfNSRID(id) : -1;
        if (at >= 0) loaded_->Delete(at);
    }
    for (YkyjManagerKind kind : {YkyjManagerKind::Declare, YkyjManagerKind::JMXX, YkyjManagerKind::SYJKBX,
                                 YkyjManagerKind::SYYLBX})
        SetManagerConstructor(kind, nullptr);
    ReleaseCategoryManagers();
    // What follows needs the database, while the clean-up above works in memory and must happen
    // either way.
    if (!TestEnv::get().ok()) return;
    clearTables();
    removeRule("hzsbktxx");
    if (ComPtr<ICodeDictService> service = GetCodeDictService()) {
        ComPtr<IHZSBKTXXCodeDict> dict;
        service->GetHZSBKTXXCodeDict(dict);
        if (dict) dict->UpdateDict(1);
    }
}

void ReportGenTest::clearTables() {
    auto db = TestEnv::get().db();
    TransactionGuard transaction(db.get());
    for (const char* t : kTables) exec(std::string("DELETE FROM ") + t);
    transaction.commit();
}

ComPtr<INsrItem> ReportGenTest::payee(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                                      std::int32_t sfkcjcfy) {
    ComPtr<INsrItem> p = NewPayee(nsrid, xm, "", "201", zzhm);
    p->SetSFKCJCFY(sfkcjcfy);
    p->SetZRRDJXH("DJ" + nsrid);
    p->SetZRRDZDAH("DA" + nsrid);
    const int at = loaded_->IndexOfNSRID(nsrid);
    // An entry with the same id goes first, so a look-up by id finds the new payee.
    if (at >= 0) loaded_->Delete(at);
    loaded_->AddNsr(p.get());
    added_.push_back(nsrid);
    return p;
}

ComPtr<TYKYJDeclareInfo> ReportGenTest::declaration(std::int32_t sybz) {
    auto info = makeCom<TYKYJDeclareInfo>();
    info->SetKJYWRID(TestEnv::AgentId);
    // Agent and month equal the defaults insert uses, so rows added without a month of their own
    // belong to this return.
    info->SetSDYF(kMonth);
    info->SetSBCS(1);
    info->SetSBLX(0);
    info->SetSYBZ(sybz);
    info->SetWYSBH("SB0701_KJ0012_20190310101010000_0_01");
    info->SetSBLSH("LSH201902001");
    return info;
}

std::string ReportGenTest::generate(std::int32_t sybz, std::string* failure, std::int32_t* code) {
    TReportFileGenerator generator;
    ComPtr<IStringList> files;
    GetListFactory()->NewStringList(files);
    auto info = declaration(sybz);
    if (!generator.GenerateReportFile(info.get(), files.get(), nullptr)) {
        ComPtr<IErrorInfo> e = generator.GetErrorInfo();
        std::string text;
        e->GetErrorMsg(text);
        // Passing failure means the case expects a refusal and checks the text itself; without it
        // a refusal fails the test. On success neither failure nor code is written.
        if (failure) *failure = text;
        else ADD_FAILURE() << "the generator failed: " << text;
        if (code) *code = e->GetErrorCode();
        return {};
    }
    EXPECT_EQ(files->GetCount(), 1);
    files->GetString(0, archive_);
    returnPath_ = subAppFolder(&ISubAppInfo::GetTempPath) + kReturnFileName;
    // The return has a fixed file name, so a later run would overwrite it; the copy is taken at
    // once.
    keepForCheck(returnPath_);
    return qwt::test::readFile(returnPath_);
}

void ReportGenTest::keepForCheck(const std::string& file) { WrittenDocuments::keep(file); }

}  // namespace qwt::wagetax::test::reportgen_fixture
