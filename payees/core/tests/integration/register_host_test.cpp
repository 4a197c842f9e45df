// The register as the real host runs it: globalsvc and payeecore loaded through the service
// factory, the global-variables service started on a copy of the program folder, and the
// register taking its database, agent and month from that service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/testing/hosted_program.h"

namespace qwt::test {
namespace {

namespace fs = std::filesystem;

// One program folder copy per process: the service start writes its database and user data there.
class HostedRegister : public ::testing::Test {
protected:
    // Runs once before the first test, so the folder and the service reference are static and
    // shared by the tests. An exception from the start is turned into a failure that carries its
    // text.
    static void SetUpTestSuite() {
        ASSERT_NO_THROW(folder_ = MakeTempFolder("payeeshost"));
        try {
            gv_ = StartHostedProgram(folder_);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    static void TearDownTestSuite() {
        // The reference goes before the host stops, so that this suite holds no pointer into the
        // service while it shuts down.
        gv_ = nullptr;
        TestHost::stop();
        std::error_code ec;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the suite.
        fs::remove_all(folder_, ec);
    }
    static std::string gvError() { return gv_ ? ErrorText(gv_.get()) : std::string(); }
    static std::string error(ITaxNsrManager* m) { return ErrorText(m); }
    // Makes the agent current, as the company management does after a login.
    static void useAgent(std::int32_t id) {
        // Setting the agent does not by itself reload a register: the tests follow this call with
        // ReSet and Init. The assertion returns from this helper only, not from the calling test.
        ComPtr<IKjywrInfo> agent;
        gv_->NewKjywrInfo(agent);
        ASSERT_TRUE(agent);
        agent->SetKJYWRID(id);
        agent->SetKJYWRBM("A" + std::to_string(id));
        gv_->SetKjywrInfo(agent.get());
    }
    static ComPtr<INsrItem> payee(ITaxNsrManager* m, const std::string& xm, const std::string& zzlx,
                                  const std::string& zzhm) {
        // No NSRID is set here, so the register has to give each of these payees one when it saves
        // them.
        ComPtr<INsrItem> item;
        m->NewNsrItem(item);
        item->SetXM(xm);
        item->SetZZLX(zzlx);
        item->SetZZHM(zzhm);
        item->SetGJ("156");
        item->SetRZSGLX(10);
        return item;
    }

    static inline std::string folder_;
    static inline ComPtr<IGlobalVars> gv_;
};

TEST_F(HostedRegister, PayeesOfTheCurrentAgentSaveAndLoadThroughTheFactory) {
    ComPtr<ITaxNsrManager> m = GetTaxNsrManager();
    ASSERT_TRUE(m);
    useAgent(71);
    // Drops whatever list the register still holds, so that the following Init reads the payees of
    // the agent just set.
    m->ReSet();
    ASSERT_EQ(m->Init("", 0), 0) << error(m.get());
    EXPECT_EQ(m->GetKJYWRID(), 71);

    ComPtr<INsrItems> batch;
    m->NewNsrItems(batch);
    batch->AddNsr(payee(m.get(), "李四", "201", "110101199003070011").get());
    batch->AddNsr(payee(m.get(), "Anna Berg", "208", "E12345678").get());
    ASSERT_EQ(m->SaveObjects(batch.get(), nullptr), 0) << error(m.get());

    // A fresh load from the database of the global-variables service.
    m->ReSet();
    // After the ReSet the two payees can only come from the database, not from the objects saved
    // above.
    ASSERT_EQ(m->Init("", 0), 0) << error(m.get());
    ComPtr<INsrItems> loaded;
    m->GetNsrItems(loaded);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetCount(), 2);
    // Found by document because the test assumes nothing about the order in which the rows load.
    const int at = loaded->IndexOfDocument("201", "110101199003070011");
    ASSERT_GE(at, 0);
    ComPtr<INsrItem> li;
    loaded->GetItem(at, li);
    std::string id, xm;
    li->GetNSRID(id);
    ComPtr<INsrItem> byId;
    m->GetNsrItemByNsrid(id, byId);
    ASSERT_TRUE(byId);
    byId->GetXM(xm);
    EXPECT_EQ(xm, "李四");
    EXPECT_EQ(byId->GetKJYWRID(), 71);

    ComPtr<IDBMechanism> db;
    // Counting through the service's own database shows that the register wrote there and not to
    // some other file.
    gv_->GetGlobalDBMechanism(db);
    ASSERT_TRUE(db);
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    ASSERT_TRUE(q->OpenSQL("SELECT COUNT(*) FROM QWT_NSRJCXXZB WHERE KJYWRID = 71"));
    std::string rows;
    q->GetFirstText(rows);
    q->Close();
    EXPECT_EQ(rows, "2");

    // Another company sees none of them.
    useAgent(72);
    m->ReSet();
    ASSERT_EQ(m->Init("", 0), 0) << error(m.get());
    // Both loaded and byId still hold agent 71's results here, so the calls must replace the list
    // and clear the record, not just leave them alone.
    m->GetNsrItems(loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetCount(), 0);
    m->GetNsrItemByNsrid(id, byId);
    EXPECT_FALSE(byId);
}

TEST_F(HostedRegister, ExportNamesDocumentTypesByTheDictionaryAndImportReadsThemBack) {
    ComPtr<IZZLXCodeDict> dict;
    GetCodeDictService()->GetZZLXCodeDict(dict);
    ASSERT_TRUE(dict);
    // The expected name is read from the dictionary, so the test follows whatever text it has for
    // 201. An empty name would make the comparison with the cell pointless, hence the assertion.
    std::string idCardName;
    dict->GetNameByCode("201", idCardName);
    ASSERT_FALSE(idCardName.empty()) << "the shipped document-type dictionary names no code 201";

    ComPtr<ITaxNsrManager> m = GetTaxNsrManager();
    // The tests of this suite share one database. An agent of its own keeps this register at a
    // single payee, who is therefore in row 1 of the workbook.
    useAgent(73);
    m->ReSet();
    ASSERT_EQ(m->Init("", 0), 0) << error(m.get());
    ComPtr<INsrItems> batch;
    m->NewNsrItems(batch);
    batch->AddNsr(payee(m.get(), "王五", "201", "110101199203070016").get());
    ASSERT_EQ(m->SaveObjects(batch.get(), nullptr), 0) << error(m.get());

    const std::string file = folder_ + "/export.xlsx";
    ComPtr<INsrItems> all;
    m->GetNsrItems(all);
    ASSERT_EQ(m->ExportToExcel(all.get(), file, nullptr), 0) << error(m.get());
    auto excel = NewExcelService();
    ComPtr<IExcelCells> cells = qwt::test::OpenWorkbookCells(excel.get(), file);
    ASSERT_NE(cells, nullptr);
    std::string caption, shown;
    // Arguments are column, then row, both from zero: (2, 0) is the header and (2, 1) the first
    // payee.
    cells->GetText(2, 0, caption);
    cells->GetText(2, 1, shown);
    EXPECT_EQ(caption, "证件类型");
    EXPECT_EQ(shown, idCardName);
    // The workbook is closed before the import opens the same file.
    excel->Close();

    ComPtr<INsrItems> ok, failed;
    m->NewNsrItems(ok);
    m->NewNsrItems(failed);
    ASSERT_EQ(m->ImportFromExcel(file, false, ok.get(), failed.get(), nullptr), 0) << error(m.get());
    ASSERT_EQ(ok->GetCount(), 1);
    EXPECT_EQ(failed->GetCount(), 0);
    ComPtr<INsrItem> back;
    ok->GetItem(0, back);
    std::string zzlx;
    // The sheet held the dictionary's name, so reading 201 here shows that the import turned the
    // name back into its code.
    back->GetZZLX(zzlx);
    EXPECT_EQ(zzlx, "201");
}

}  // namespace
}  // namespace qwt::test
