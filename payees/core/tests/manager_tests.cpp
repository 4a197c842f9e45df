// The register service on a real database: initialisation, scoping to the agent, look-ups,
// the declaration checks, saving, deleting, paging and spreadsheets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include <nlohmann/json.hpp>

#include "kernel/info/progress.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/company_tables.h"
#include "kernel/tests/support/hostile_text.h"
#include "payees/core/nsrdao.h"
#include "payees/core/tests/payees_env.h"
#include "platform/hostsvc/excel/register.h"

namespace qwt::payees::test {
namespace {

// Whether a log file of the service library holds the text.
bool LogHolds(const std::string& text) {
    // Reads every file in the log folder whole until one contains the text. Logs of earlier runs
    // may be there too, so a caller should look for a text that is unique to its own run.
    std::string folder;
    GetDebugger()->GetLogFolder(folder);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        if (content.find(text) != std::string::npos) return true;
    }
    return false;
}

// Both tables hold rows of several agents. The first check finds no such table left unregistered,
// the second pins the exact list, so a new table keyed by the agent has to be added here as well.
TEST(PayeeSchema, BothTablesAreRegisteredAsKeyedByTheAgent) {
    auto db = FreshDatabase();
    ASSERT_TRUE(db) << "database component not available";
    EnsurePayeeSchema(db.get());
    EXPECT_TRUE(qwt::test::UnregisteredCompanyTables(db.get()).empty());
    EXPECT_EQ(CompanyTables(db.get()), (std::vector<std::string>{kSupplementTable, kMainTable}));  // by name
}

// Two registers share one database. After SetUp agent 1 holds n1, N2 and n3, and agent 2 holds x1:
// three rows for agent 1 and four in all, the numbers that the tests compare with. The ids are in
// mixed case on purpose, for the look-ups that ignore case.
class ManagerTest : public ::testing::Test {
protected:
    // The register exported to a workbook of its own, opened for editing in `excel`.
    void exportRegister(std::string& file, IExcelService* excel, ComPtr<IExcelCells>& cells) {
        // The register gets a spreadsheet service of its own, apart from the one through which the
        // test edits the file. With the payees of SetUp the header is row 0 and the payees are
        // rows 1 to 3, so tests add theirs from row 4. Call this inside ASSERT_NO_FATAL_FAILURE,
        // since an assertion here ends only the helper.
        m->excel = NewExcelService();
        file = FreshFolder() + "payees.xlsx";
        ComPtr<INsrItems> items;
        m->GetNsrItems(items);
        ASSERT_EQ(m->ExportToExcel(items.get(), file, nullptr), 0) << error(m.get());
        cells = qwt::test::OpenWorkbookCells(excel, file);
        ASSERT_NE(cells, nullptr);
    }

    void SetUp() override {
        db = FreshDatabase();
        ASSERT_TRUE(db) << "database component not available";
        EnsurePayeeSchema(db.get());
        // Agent 1 and agent 2 both know the document 110101199003070011; agent 2's payee must
        // never show up for agent 1.
        m = NewTestManager(db.get(), 1);
        other = NewTestManager(db.get(), 2);
        // Both registers are initialised before anything is saved, as a save also updates the list
        // that Init loaded.
        ASSERT_EQ(m->Init("", 0), 0);
        ASSERT_EQ(other->Init("", 0), 0);
        auto list = NewItems(m.get());
        list->AddNsr(NewPayee(m.get(), "n1", "张三", id1).get());
        list->AddNsr(NewPayee(m.get(), "N2", "李四", id2).get());
        // The odd one out: another document type, nationality 840 and SBZT 0. It is the single
        // match for the foreigner filter and for the SBZT filter, and the one known payee that
        // fails the declaration check.
        auto third = NewPayee(m.get(), "n3", "王五", "E1234567", "208");
        third->SetSBZT(0);
        third->SetGJ("840");
        list->AddNsr(third.get());
        ASSERT_EQ(m->SaveObjects(list.get(), nullptr), 0) << error(m.get());
        auto theirs = NewItems(other.get());
        theirs->AddNsr(NewPayee(other.get(), "x1", "赵六", id1).get());
        ASSERT_EQ(other->SaveObjects(theirs.get(), nullptr), 0) << error(other.get());
    }

    static ComPtr<INsrItems> NewItems(ITaxNsrManager* mgr) {
        ComPtr<INsrItems> items;
        mgr->NewNsrItems(items);
        return items;
    }
    static std::string error(ITaxNsrManager* mgr) { return qwt::test::ErrorText(mgr); }
    static std::string nameOf(INsrItem* item) {
        // A missing record gives an empty name, so a failed look-up shows as a wrong name and not
        // as a crash.
        std::string xm;
        if (item) item->GetXM(xm);
        return xm;
    }

    // The register exported to a fresh workbook (file) and that workbook's cells opened in excel,
    // with its header checked: the sheet an import test writes its rows into.
    const std::string id1 = IdCard("11010119900307001");
    // IdCard takes the first 17 digits and appends the check digit. For this number the weighted
    // sum is 168, the remainder by 11 is 3 and the digit is 9, giving 110101198505120029.
    const std::string id2 = IdCard("11010119850512002");
    // Declared before the registers, so the fixture lets go of the database after it has let go of
    // them.
    ComPtr<IDBMechanism> db;
    ComPtr<TestManager> m, other;
};

// Follows one register through its states: before Init, loaded, loaded for another company, after
// ReSet, and with no database. The steps build on each other, so their order matters.
TEST(ManagerInitTest, ListBeforeInitIsNoneWithTheMessage) {
    auto db = FreshDatabase();
    ASSERT_TRUE(db);
    auto m = NewTestManager(db.get(), 1);
    ComPtr<INsrItems> items;
    m->GetNsrItems(items);
    EXPECT_FALSE(items);
    ComPtr<IErrorInfo> e;
    m->GetErrorInfo(e);
    std::string msg;
    e->GetErrorMsg(msg);
    EXPECT_EQ(msg, "请先调用TTaxNsrManager.Init函数");
    EXPECT_NE(e->GetErrorCode(), 0);
    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("n1", item);
    EXPECT_FALSE(item);
    EXPECT_TRUE(m->HasDeclareFailData(Strings({"n1"}).get(), nullptr));  // the failure counts as true

    // Init creates the tables, works once until ReSet, and a database failure is reported.
    EXPECT_EQ(m->Init("", 0), 0);
    EXPECT_EQ(QueryText(db.get(), "SELECT VERSION FROM SCHEMA_VERSION WHERE COMPONENT='payees'"), "1");
    // The rows are written past the register, so it cannot know of them until it loads again. Both
    // agents get the same document, which also shows that the tables allow this across agents.
    ASSERT_TRUE(Exec(db.get(), "INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM) VALUES (1, 'a', '甲', '208', 'A1')"));
    ASSERT_TRUE(Exec(db.get(), "INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM) VALUES (2, 'b', '乙', '208', 'A1')"));
    EXPECT_EQ(m->Init("", 0), 0);
    EXPECT_EQ(m->GetNsrCount(), 0);  // loaded once: the new row waits for ReSet or Refresh
    // The company changed without a ReSet: the new company's payees replace the old ones.
    m->context.kjywrid = 2;
    EXPECT_EQ(m->Init("", 0), 0);
    m->GetNsrItems(items);
    // One payee and not two: the list was replaced, not extended. The context changed from agent 1
    // to agent 2, and only b belongs to the latter.
    ASSERT_EQ(items->GetCount(), 1);
    EXPECT_EQ(items->IndexOfNSRID("b"), 0);
    m->ReSet();
    EXPECT_FALSE(m->IsInitialized());
    m->GetNsrItems(items);
    EXPECT_FALSE(items);
    // Without a database Init must answer -1 and leave the register uninitialised, so that later
    // calls do not work on an empty list as if it had been loaded.
    m->context.db = nullptr;
    EXPECT_EQ(m->Init("", 0), -1);
    EXPECT_FALSE(m->IsInitialized());
}

TEST_F(ManagerTest, LoadedListHoldsTheAgentsPayeesOnly) {
    // Forces a read from the tables. Otherwise the checks would see the list that the saves of
    // SetUp had kept up in memory.
    m->ReSet();
    ASSERT_EQ(m->Init("", 0), 0);
    ComPtr<INsrItems> items;
    m->GetNsrItems(items);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetCount(), 3);
    EXPECT_EQ(items->IndexOfNSRID("x1"), -1);
    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("x1", item);
    EXPECT_FALSE(item);
    // The same document belongs to a different payee in each agent.
    m->GetNsrItemByDocument("201", id1, item);
    EXPECT_EQ(nameOf(item.get()), "张三");
    other->GetNsrItemByDocument("201", id1, item);
    EXPECT_EQ(nameOf(item.get()), "赵六");
    // Agent 2's row does exist, so its absence above is the work of the scoping and not of a
    // failed save.
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM QWT_NSRJCXXZB"), "4");
}

TEST_F(ManagerTest, LookUpsIgnoreCaseAndMissUnknownKeys) {
    ComPtr<INsrItem> item;
    // Stored as N2 and asked as n2; the next look-up goes the other way, from n1 to N1. Both sides
    // of the comparison have to be folded.
    m->GetNsrItemByNsrid("n2", item);
    EXPECT_EQ(nameOf(item.get()), "李四");
    m->GetNsrItemByNsrid("N1", item);
    EXPECT_EQ(nameOf(item.get()), "张三");
    m->GetNsrItemByNsrid("nobody", item);
    EXPECT_FALSE(item);
    m->GetNsrItemByDocument("208", "e1234567", item);
    EXPECT_EQ(nameOf(item.get()), "王五");
    // The number exists, but under type 208. A document is found by type and number together, so
    // this must miss.
    m->GetNsrItemByDocument("201", "E1234567", item);
    EXPECT_FALSE(item);
    ComPtr<INsrItems> items;
    m->GetNsrItems(items);
    EXPECT_EQ(items->IndexOfNSRID("unknown"), -1);
    EXPECT_EQ(items->IndexOfDocument("201", "000"), -1);
    // Loaded values are what was saved.
    m->GetNsrItemByNsrid("n3", item);
    EXPECT_TRUE(item->IsJWRY());
    std::string py;
    item->GetXM_PY(py);
    // A character with more than one reading gives one string of initials for each, separated by
    // commas: 王五 becomes ww and yw.
    EXPECT_EQ(py, "ww,yw");
}

TEST_F(ManagerTest, DeclareFailCheck) {
    // Nothing to check means nothing failed, whereas an id that the register does not know counts
    // as a failure below.
    EXPECT_FALSE(m->HasDeclareFailData(Strings({}).get(), nullptr));
    EXPECT_FALSE(m->HasDeclareFailData(Strings({"n1", "N2"}).get(), nullptr));
    EXPECT_TRUE(m->HasDeclareFailData(Strings({"n1", "n3"}).get(), nullptr));   // SBZT 0
    // The process id keeps this text apart from those that earlier runs left in the log folder,
    // where LogHolds would find them too.
    const std::string ghost = "ghost-" + std::to_string(::getpid());
    EXPECT_TRUE(m->HasDeclareFailData(Strings({"n1", ghost}).get(), nullptr));
    // The answer is true both for an undeclared payee and for an unknown id. Only the log entry
    // tells the second case from the first.
    EXPECT_TRUE(LogHolds("[TTaxNsrManager.HasDeclareFailData]无效NSRID：" + ghost));
    EXPECT_TRUE(m->HasDeclareFailData(Strings({"x1"}).get(), nullptr));          // another agent's payee
}

TEST_F(ManagerTest, DeclareFailCheckReportsItsProgress) {
    // Records what the check reports. The maximum starts at -1, which no real list length can be,
    // so a Start that never came would be noticed.
    struct View : TDefaultProgressView {
        std::string text, caption;
        int max = -1, finished = 0;
        void Start(const std::string& t, std::int32_t m, const std::string& c) override {
            text = t;
            max = m;
            caption = c;
        }
        void Finish() override { ++finished; }
    };
    auto view = makeCom<View>();
    m->HasDeclareFailData(Strings({"n1", "N2"}).get(), view.get());
    EXPECT_EQ(view->text, "正在检查纳税人状态。。");
    EXPECT_EQ(view->caption, "进度");
    // The length of the bar is the number of ids passed in, here two, and not the size of the
    // register.
    EXPECT_EQ(view->max, 2);
    EXPECT_EQ(view->finished, 1);
}

TEST_F(ManagerTest, VerificationAndPhoneChecks) {
    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("n2", item);
    // RZZT 3 stands for a failed verification. It is the only value that these checks count among
    // the three payees.
    item->SetRZZT(3);
    item->SetLXDH("13800000000");
    ASSERT_EQ(m->SaveNsrItem(item.get()), 0) << error(m.get());
    m->GetNsrItemByNsrid("n1", item);
    // The same number as N2's but with spaces around it. The phone check below must still see the
    // two as equal.
    item->SetLXDH(" 13800000000 ");
    ASSERT_EQ(m->SaveNsrItem(item.get()), 0);

    auto failed = Strings({});
    // All three ids are asked for, and only the failing one is put into the list. The call finds
    // its id in the register's spelling or the caller's, which differ in case, and the caller's n2
    // is what comes back.
    EXPECT_TRUE(m->HasVerifiedFailData(Strings({"n1", "n2", "n3"}).get(), failed.get(), nullptr));
    ASSERT_EQ(failed->GetCount(), 1);
    std::string id;
    failed->GetString(0, id);
    EXPECT_EQ(id, "n2");
    EXPECT_EQ(m->GetVerifyFailCount(), 1);

    EXPECT_EQ(m->CheckErrorData(), 2);
    // After this result the error text is not a message but the path of a report file. The caller
    // has to delete it, as the test does below.
    std::string file = error(m.get());
    EXPECT_TRUE(file.ends_with(".~tmp"));
    // The report names payees, so the mode is compared as a whole: owner read and write, and one
    // further bit for the group or others would fail the test.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(content.find("李四"), std::string::npos);
    std::filesystem::remove(file);

    std::int32_t count = 0;
    // The count is of payees and not of numbers: one phone number shared by n1 and n2 gives 2.
    std::string text;
    EXPECT_EQ(m->CheckMobilePhoneBeforDeclare(Strings({"n1", "n2", "n3"}).get(), count, text), 1);
    EXPECT_EQ(count, 2);
    EXPECT_NE(text.find("手机号码为[13800000000]相同人员信息如下："), std::string::npos);
    // N2 still has the same number in the register but is not among the ids given. The check
    // compares only the payees it is asked about.
    EXPECT_EQ(m->CheckMobilePhoneBeforDeclare(Strings({"n1", "n3"}).get(), count, text), 0);
}

TEST_F(ManagerTest, StatisticsOfTheMonth) {
    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("n1", item);
    // A leaving date alone leaves NSRZT as it was. So n1 stays in the normal list but drops out of
    // the month's list, while n3 below leaves both through NSRZT 1.
    item->SetLZRQ(encodeDate(2024, 3, 31));  // left before the month
    ASSERT_EQ(m->SaveNsrItem(item.get()), 0);
    m->GetNsrItemByNsrid("n3", item);
    item->SetNSRZT(1);
    ASSERT_EQ(m->SaveNsrItem(item.get()), 0);
    ComPtr<INsrItems> normal, month;
    m->GetNormalNsrItems(normal);
    m->GetCurrSdyfNsrItems(month);
    // Normal are n1 and N2; present in the month is N2 alone, as n1 left on 2024-03-31 and n3 is
    // no longer normal.
    EXPECT_EQ(normal->GetCount(), 2);
    EXPECT_EQ(month->GetCount(), 1);
    EXPECT_EQ(month->IndexOfNSRID("n2"), 0);
    EXPECT_EQ(m->GetNormalEmployeeCount(), 1);
    EXPECT_EQ(m->GetUnSubmitCount(), 0);  // n3: SBZT 0 but not normal and never filed
}

// The statistics a save keeps up by itself (without looking at the whole register) are those a
// fresh load of the register counts, lists in the same order included.
TEST_F(ManagerTest, StatisticsKeptUpBySavesMatchAFreshLoad) {
    // The ids of the month's list or of the normal list, in list order. A register that gives no
    // list yields no ids.
    auto idsOf = [](ITaxNsrManager* mgr, bool month) {
        ComPtr<INsrItems> list;
        month ? mgr->GetCurrSdyfNsrItems(list) : mgr->GetNormalNsrItems(list);
        std::vector<std::string> ids;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<INsrItem> p;
            list->GetItem(i, p);
            std::string id;
            p->GetNSRID(id);
            ids.push_back(id);
        }
        return ids;
    };
    // A change made on a copy of a registered payee, or a new payee, saved alone.
    auto edited = [&](const char* nsrid, const std::function<void(INsrItem*)>& change) {
        ComPtr<INsrItem> held, copy;
        m->GetNsrItemByNsrid(nsrid, held);
        // The change is made on a clone, so the record the register holds keeps its old values
        // until the save. The save then has to work out the statistics from the difference between
        // the two.
        held->Clone(copy);
        change(copy.get());
        return copy;
    };
    // The steps run in this order on one register and build on each other: n1 leaves and then
    // comes back, N2 fails verification, stops being an employee and is then reported. Each record
    // is a function so that the clone is taken when its turn comes and includes the earlier
    // changes.
    struct Step {
        const char* what;
        std::function<ComPtr<INsrItem>()> record;
    } steps[] = {
        {"a new employee", [&] { return NewPayee(m.get(), "", "新人", IdCard("11010120000101003")); }},
        {"a new payee hired after the month",
         [&] {
             auto p = NewPayee(m.get(), "", "后来", IdCard("11010120000101004"));
             p->SetRZSGRQ(encodeDate(2024, 7, 1));
             return p;
         }},
        {"a new payee no longer normal",
         [&] {
             auto p = NewPayee(m.get(), "", "离开", IdCard("11010120000101005"));
             p->SetNSRZT(1);
             return p;
         }},
        {"a phone number", [&] { return edited("n1", [](INsrItem* p) { p->SetLXDH("13900000000"); }); }},
        {"a failed verification", [&] { return edited("N2", [](INsrItem* p) { p->SetRZZT(3); }); }},
        {"a payee leaving", [&] { return edited("n1", [](INsrItem* p) { p->SetNSRZT(1); }); }},
        {"a payee back", [&] { return edited("n1", [](INsrItem* p) { p->SetNSRZT(0); }); }},
        {"a payee left before the month", [&] { return edited("n3", [](INsrItem* p) { p->SetLZRQ(encodeDate(2024, 3, 31)); }); }},
        {"no longer an employee", [&] { return edited("N2", [](INsrItem* p) { p->SetRZSGLX(20); }); }},
        {"reported", [&] { return edited("N2", [](INsrItem* p) { p->SetSBZT(2); }); }},
    };
    for (const auto& step : steps) {
        ComPtr<INsrItem> record = step.record();
        ASSERT_EQ(m->SaveNsrItem(record.get()), 0) << step.what << ": " << error(m.get());
        // A second register loads everything from the same database after each step. Its figures
        // come from the whole table and serve as the expected values, so none has to be written
        // down here.
        auto fresh = NewTestManager(db.get(), 1);
        ASSERT_EQ(fresh->Init("", 0), 0);
        EXPECT_EQ(m->GetNsrCount(), fresh->GetNsrCount()) << step.what;
        EXPECT_EQ(m->GetNormalEmployeeCount(), fresh->GetNormalEmployeeCount()) << step.what;
        EXPECT_EQ(m->GetVerifyFailCount(), fresh->GetVerifyFailCount()) << step.what;
        EXPECT_EQ(m->GetUnSubmitCount(), fresh->GetUnSubmitCount()) << step.what;
        // The register keeps its loaded order with new payees last; so do its lists.
        auto order = [&](ITaxNsrManager* mgr, bool month) {
            // Sorted because the two registers may hold the same payees in different orders: a new
            // payee stands last in the register that saved it, but not necessarily after a fresh
            // load. The order itself is checked in the loop below.
            std::vector<std::string> ids = idsOf(mgr, month);
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        EXPECT_EQ(order(m.get(), false), order(fresh.get(), false)) << step.what;
        EXPECT_EQ(order(m.get(), true), order(fresh.get(), true)) << step.what;
        ComPtr<INsrItems> all, normal;
        m->GetNsrItems(all);
        m->GetNormalNsrItems(normal);
        // Each payee of the normal list must stand further down the full list than the one before.
        // Positions 0, 1, 3 pass, while 0, 3, 1 fail at the last. A payee missing from the full
        // list has position -1 and fails too.
        int last = -1;
        for (int i = 0; i < normal->GetCount(); ++i) {
            ComPtr<INsrItem> p;
            normal->GetItem(i, p);
            std::string id;
            p->GetNSRID(id);
            const int at = all->IndexOfNSRID(id);
            EXPECT_GT(at, last) << step.what << ": the normal list out of the register's order at " << id;
            last = at;
        }
    }
}

TEST_F(ManagerTest, SaveChecksEverythingFirstAndWritesAllOrNothing) {
    auto list = NewItems(m.get());
    // The good record comes first and the bad one second. If each record were checked just before
    // it was written, this one would already be in the table when the other is refused.
    auto fresh = NewPayee(m.get(), "", "新人", IdCard("11010120000101003"));
    list->AddNsr(fresh.get());
    auto bad = NewPayee(m.get(), "", "坏#人", IdCard("11010120000101004"));
    list->AddNsr(bad.get());
    EXPECT_EQ(m->SaveObjects(list.get(), nullptr), -1);
    EXPECT_NE(error(m.get()).find("特殊字符"), std::string::npos);
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM QWT_NSRJCXXZB WHERE KJYWRID=1"), "3");

    // Each entry gives a record and the text that its refusal must contain. For 丙 the weighted sum
    // of the first 17 digits is 53, the remainder by 11 is 9 and the check digit should be 3, not
    // 0.
    struct Case {
        const char* xm;
        std::string zzlx, zzhm;
        const char* finding;
    } rejected[] = {
        {"", "201", IdCard("11010120000101005"), "姓名不能为空"},
        {"甲", "", "X1", "证件类型不能为空"},
        {"乙", "201", "", "证件号码不能为空"},
        {"丙", "201", "110101200001010050", "居民身份证号码不正确"},  // wrong check digit
        {"丁", "201", "11010120001301005X", "居民身份证号码不正确"},  // month 13
    };
    for (const auto& c : rejected) {
        // VerifyNsrItem only checks the record, so these attempts leave the row counts of this
        // test as they are.
        auto p = NewPayee(m.get(), "", c.xm, c.zzhm, c.zzlx);
        EXPECT_EQ(m->VerifyNsrItem(p.get()), -1) << c.xm;
        EXPECT_NE(error(m.get()).find(c.finding), std::string::npos) << c.xm << error(m.get());
    }

    // A name or remark no return could hold is refused where it can still be mended, naming
    // its field; what a document can hold passes this check.
    for (const auto& c : qwt::test::HostileTexts()) {
        auto named = NewPayee(m.get(), "", c.text, IdCard("11010120000101007"));
        auto remarked = NewPayee(m.get(), "", "戊", IdCard("11010120000101008"));
        remarked->SetBZ(c.text);
        for (auto [payee, field] : {std::pair{named.get(), "姓名"}, std::pair{remarked.get(), "备注"}}) {
            // The result is not looked at, because such a text may be refused for another reason,
            // for example a special character in the name. What counts is whether this one message
            // appears, and it must do so exactly when c.xml is false.
            m->VerifyNsrItem(payee);
            EXPECT_EQ(error(m.get()).find(Format(kNotXmlTextMsg, field)) == std::string::npos, c.xml)
                << c.what << " " << field << " " << error(m.get());
        }
    }

    // Another payee of the agent already holds this document: the whole batch fails.
    list->Clear();
    // N2 already holds id2, so n9 is refused. The payee added next is in order and must still not
    // be written, either to the table or to the loaded list.
    list->AddNsr(NewPayee(m.get(), "n9", "重复", id2).get());
    list->AddNsr(NewPayee(m.get(), "n10", "好人", IdCard("11010120000101006")).get());
    EXPECT_EQ(m->SaveObjects(list.get(), nullptr), -1);
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM QWT_NSRJCXXZB WHERE KJYWRID=1"), "3");
    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("n10", item);
    EXPECT_FALSE(item);

    // A new record gets an id and joins the loaded list.
    list->Clear();
    // The record from the first, refused batch is used again: a refusal does not spoil it for a
    // later save. The new id is written into this same object, which is how the caller learns it.
    list->AddNsr(fresh.get());
    ASSERT_EQ(m->SaveObjects(list.get(), nullptr), 0) << error(m.get());
    std::string id;
    fresh->GetNSRID(id);
    EXPECT_FALSE(id.empty());
    m->GetNsrItemByNsrid(id, item);
    EXPECT_EQ(nameOf(item.get()), "新人");
    EXPECT_EQ(m->GetNsrCount(), 4);
}

TEST_F(ManagerTest, DeleteRemovesOnlyTheAgentsRows) {
    auto list = NewItems(m.get());
    auto gone = NewPayee(m.get(), "n1", "张三", id1);
    list->AddNsr(gone.get());
    // Deleting a payee that the agent does not have is no error: the call answers 0 and removes
    // nothing. Agent 1's n1 must survive it, so the total stays at 4.
    ASSERT_EQ(other->DeleteObjects(list.get(), nullptr), 0);  // agent 2 has no payee n1
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM QWT_NSRJCXXZB"), "4");
    ASSERT_EQ(m->DeleteObjects(list.get(), nullptr), 0);
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM QWT_NSRJCXXZB WHERE KJYWRID=1"), "2");
    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("n1", item);
    EXPECT_FALSE(item);
    // Agent 2's payee with the very same document is untouched, as the delete is limited to agent
    // 1.
    other->GetNsrItemByDocument("201", id1, item);
    EXPECT_EQ(nameOf(item.get()), "赵六");
}

TEST_F(ManagerTest, DeletingASelectionOutOfOrderKeepsTheOthersFound) {
    // The first and the last payee, the last named twice: the one between stays found by id and
    // by document, with nothing else removed.
    auto list = NewItems(m.get());
    list->AddNsr(NewPayee(m.get(), "n3", "王五", "E1234567", "208").get());
    list->AddNsr(NewPayee(m.get(), "n1", "张三", id1).get());
    list->AddNsr(NewPayee(m.get(), "n3", "王五", "E1234567", "208").get());
    // Taking out n1 at position 0 moves N2 from 1 to 0, so positions kept for look-ups have to
    // follow. The second mention of n3 finds it already gone and must neither fail the call nor
    // take another payee with it.
    ASSERT_EQ(m->DeleteObjects(list.get(), nullptr), 0) << error(m.get());
    EXPECT_EQ(m->GetNsrCount(), 1);
    ComPtr<INsrItem> item;
    for (const char* gone : {"n1", "n3"}) {
        m->GetNsrItemByNsrid(gone, item);
        EXPECT_FALSE(item) << gone;
    }
    m->GetNsrItemByNsrid("N2", item);
    EXPECT_EQ(nameOf(item.get()), "李四");
    m->GetNsrItemByDocument("201", id2, item);
    EXPECT_EQ(nameOf(item.get()), "李四");
}

TEST_F(ManagerTest, QuotesInConditionsAreData) {
    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("n3", item);
    item->SetXM("O'Brien");
    ASSERT_EQ(m->SaveNsrItem(item.get()), 0) << error(m.get());
    ComPtr<INsrQueryCondition> c;
    m->NewQueryCondition(c);
    auto found = NewItems(m.get());
    // The quotes must neither break the statement nor widen it. A lone percent sign finds nobody,
    // so it is taken as a character and not as a wildcard. The initials zs find 张三, as an
    // imprecise search also covers the pinyin.
    struct Case {
        const char* xm;
        bool precise;
        int count;
    } cases[] = {{"O'Brien", true, 1}, {"'Bri", false, 1}, {"x' OR '1'='1", false, 0},
                 {"' OR 1=1 --", true, 0}, {"%", false, 0}, {"zs", false, 1}};
    for (const auto& k : cases) {
        // Clears the previous case from the shared condition. The result list is shared as well,
        // so the counts hold only if each load empties it first.
        c->InitDefaults();
        c->SetXM(k.xm);
        c->SetPreciseQuery(k.precise);
        ASSERT_EQ(m->LoadObjects(found.get(), true, nullptr, c.get()), 0) << error(m.get());
        EXPECT_EQ(found->GetCount(), k.count) << k.xm;
    }
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM QWT_NSRJCXXZB"), "4");
}

TEST_F(ManagerTest, ConditionFilters) {
    ComPtr<INsrQueryCondition> c;
    m->NewQueryCondition(c);
    auto found = NewItems(m.get());
    // Counts and loads with the same condition and expects both to agree, so that a filter built
    // into one query but not into the other is caught. The start value -1 shows a count that was
    // never filled in.
    auto count = [&] {
        std::int32_t n = -1;
        EXPECT_EQ(m->QueryCount(c.get(), n), 0) << error(m.get());
        EXPECT_EQ(m->LoadObjects(found.get(), true, nullptr, c.get()), 0);
        EXPECT_EQ(found->GetCount(), n);
        return n;
    };
    EXPECT_EQ(count(), 3);
    c->SetSFWJR(1);
    EXPECT_EQ(count(), 1);
    c->SetSFWJR(0);
    EXPECT_EQ(count(), 2);
    // SFWJR is still 0 at this point, so getting all three back shows that the switch makes the
    // query ignore the advanced filter although it is set.
    c->SetHasAdvOption(false);  // advanced filters off
    EXPECT_EQ(count(), 3);
    c->InitDefaults();
    // A lower-case part of E1234567: the number is matched in part and without regard to case.
    c->SetZZHM("e12");
    EXPECT_EQ(count(), 1);
    c->InitDefaults();
    c->SetSBZT("0");
    EXPECT_EQ(count(), 1);
}

// Ten pages of 500: the first, the last, one past it; then the whole register at once.
TEST(ManagerPagingTest, FiveThousandPayeesLoadInPages) {
    auto db = FreshDatabase();
    ASSERT_TRUE(db);
    auto m = NewTestManager(db.get(), 7);
    ASSERT_EQ(m->Init("", 0), 0);
    constexpr int kCount = 5000;
    // Rows written in one statement: this test is about reading them.
    ASSERT_TRUE(Exec(db.get(),
                     "WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < 4999) "
                     "INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, GH, XM, ZZLX, ZZHM, GJ, NSRZT, SBZT, RZSGLX) "
                     "SELECT 7, 'P' || i, printf('G%05d', i), '员工', '201', printf('ID%06d', i), '156', 0, 2, 10 "
                     "FROM seq"));
    // Another agent's row with the same id and number as one of agent 7's. It would make the total
    // 5001 if a query forgot the agent.
    ASSERT_TRUE(Exec(db.get(), "INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, GH, XM, ZZLX, ZZHM) "
                               "VALUES (8, 'P1', 'G00000', '别家', '201', 'ID000001')"));
    // The rows were written past the register after its Init, so they have to be read in
    // explicitly.
    ASSERT_EQ(m->Refresh(nullptr), 0);
    EXPECT_EQ(m->GetNsrCount(), kCount);

    ComPtr<INsrQueryCondition> c;
    m->NewQueryCondition(c);
    ComPtr<INsrItems> page;
    m->NewNsrItems(page);
    std::int32_t total = 0;
    ASSERT_EQ(m->LoadObjectsByPage(page.get(), true, nullptr, c.get(), 0, 500, total), 0);
    // The total counts everything that meets the condition, not just the rows of this page.
    EXPECT_EQ(total, kCount);
    ASSERT_EQ(page->GetCount(), 500);
    ComPtr<INsrItem> first;
    page->GetItem(0, first);
    std::string gh;
    first->GetGH(gh);
    EXPECT_EQ(gh, "G00000");
    ASSERT_EQ(m->LoadObjectsByPage(page.get(), true, nullptr, c.get(), 9, 500, total), 0);
    // Pages count from 0, so the last item of page 9 is row 9 * 500 + 499 = 4999, the last of the
    // 5000. Page 10 is past the end, which gives an empty list and no error, while a page size of
    // 0 is refused.
    page->GetItem(499, first);
    first->GetGH(gh);
    EXPECT_EQ(gh, "G04999");
    ASSERT_EQ(m->LoadObjectsByPage(page.get(), true, nullptr, c.get(), 10, 500, total), 0);
    EXPECT_EQ(page->GetCount(), 0);
    EXPECT_EQ(m->LoadObjectsByPage(page.get(), true, nullptr, c.get(), 0, 0, total), -1);

    // A fresh register loads them all and finds each by id.
    m->ReSet();
    ASSERT_EQ(m->Init("", 0), 0);
    ComPtr<INsrItems> all;
    m->GetNsrItems(all);
    ASSERT_EQ(all->GetCount(), kCount);
    ComPtr<INsrItem> last;
    all->GetItem(kCount - 1, last);
    std::string id;
    last->GetNSRID(id);
    // With 5000 payees, the last position found by id shows that the look-up gives the place in
    // the list itself. The document look-up after it ignores case once more.
    EXPECT_EQ(all->IndexOfNSRID(id), kCount - 1);
    EXPECT_EQ(all->IndexOfDocument("201", "id000001"), 1);
    std::string py;
    last->GetXM_PY(py);
    EXPECT_EQ(py, "yg");  // made on load for rows stored without it
    EXPECT_EQ(last->GetSFKCJCFY(), 1);  // a row stored without the flag takes the basic deduction
}

TEST_F(ManagerTest, SpreadsheetExportAndImport) {
    std::string file;
    auto excel = NewExcelService();
    ComPtr<IExcelCells> cells;
    ASSERT_NO_FATAL_FAILURE(exportRegister(file, excel.get(), cells));
    // Edit the workbook: change a name, add a good row, a bad row and a duplicate row.
    ASSERT_EQ(cells->RowCount(), 4);
    std::string caption;
    cells->GetText(1, 0, caption);
    EXPECT_EQ(caption, "姓名");
    // The row of 张三 is searched for by document, as the test does not rely on the order of the
    // export. The start value -1 would fail the assertion after the loop.
    int row = -1;
    for (int r = 1; r < 4; ++r) {
        std::string v;
        cells->GetText(3, r, v);
        if (v == id1) row = r;
    }
    ASSERT_GT(row, 0);
    cells->SetText(1, row, "张三丰");
    // The digit before the check digit is 7, and odd stands for male, so the 男 written into this
    // row agrees with the card.
    const std::string newId = IdCard("11010119950101007");
    cells->SetText(1, 4, "新员工");
    cells->SetText(2, 4, "居民身份证");
    cells->SetText(3, 4, newId);
    // The names a person reads on the screen stand for the codes the register keeps.
    cells->SetText(4, 4, "中国");
    cells->SetText(5, 4, "男");
    cells->SetText(7, 4, "正常");
    cells->SetText(8, 4, "雇员");
    // Row 5 has a number that is no identity card number, and row 6 repeats the document of row 4.
    // Each must be refused by itself without holding back the others.
    cells->SetText(1, 5, "坏人");
    cells->SetText(2, 5, "201");
    cells->SetText(3, 5, "12345");
    cells->SetText(1, 6, "又一个");
    cells->SetText(2, 6, "201");
    cells->SetText(3, 6, newId);
    ASSERT_TRUE(excel->SaveAs(file));

    auto ok = NewItems(m.get());
    auto failed = NewItems(m.get());
    ASSERT_EQ(m->ImportFromExcel(file, true, ok.get(), failed.get(), nullptr), 0) << error(m.get());
    // Accepted are the three exported payees and the new one in row 4; refused are rows 5 and 6.
    // The call itself answers 0, since refused rows are reported in the list and not as a failure
    // of the import.
    EXPECT_EQ(ok->GetCount(), 4);
    ASSERT_EQ(failed->GetCount(), 2);
    ComPtr<INsrItem> bad;
    failed->GetItem(0, bad);
    std::string msg, content;
    bad->GetErrorMsg(msg);
    bad->GetExcelContent(content);
    auto errors = nlohmann::json::parse(msg);
    ASSERT_FALSE(errors.empty());
    // Row 5 counted from zero is reported as 6, the number a person sees at the edge of the sheet.
    // Columns stay counted from zero: colId 3 below is the document number.
    EXPECT_EQ(errors[0]["rowId"], 6);
    EXPECT_EQ(errors[0]["propName"], "ZZHM");
    auto cellsJson = nlohmann::json::parse(content);
    EXPECT_EQ(cellsJson[3]["value"], "12345");
    EXPECT_EQ(cellsJson[3]["colId"], 3);

    ComPtr<INsrItem> item;
    m->GetNsrItemByNsrid("n1", item);  // same document: same payee, updated
    EXPECT_EQ(nameOf(item.get()), "张三丰");
    m->GetNsrItemByDocument("201", newId, item);
    EXPECT_EQ(nameOf(item.get()), "新员工");
    EXPECT_EQ(item->GetSFKCJCFY(), 1);  // the flag's cell was left empty
    std::string gj, xb;
    item->GetGJ(gj);
    item->GetXB(xb);
    EXPECT_EQ(gj, "156");
    EXPECT_EQ(xb, "1");
    EXPECT_EQ(item->GetRZSGLX(), 10);
    EXPECT_EQ(item->GetNSRZT(), 0);
    // The export writes the names back, so that its workbook imports again unchanged.
    ComPtr<INsrItems> one = NewItems(m.get());
    // Only the new payee is exported, so it is found in row 1 of the second workbook.
    one->Add(item.get());
    const std::string again = FreshFolder() + "again.xlsx";
    ASSERT_EQ(m->ExportToExcel(one.get(), again, nullptr), 0) << error(m.get());
    auto reread = NewExcelService();
    ComPtr<IExcelCells> againCells = qwt::test::OpenWorkbookCells(reread.get(), again);
    ASSERT_NE(againCells, nullptr);
    std::vector<std::string> named(4);
    // Reads columns 4, 5, 7 and 8: the first two are c + 4, the others c + 5, which skips the
    // birth date in column 6.
    for (int c = 0; c < 4; ++c) againCells->GetText(c + (c < 2 ? 4 : 5), 1, named[static_cast<std::size_t>(c)]);
    EXPECT_EQ(named, (std::vector<std::string>{"中国", "男", "正常", "雇员"}));
    // Three payees and one new one. The changed name updated n1 and did not add a second record
    // for the same document.
    EXPECT_EQ(m->GetNsrCount(), 4);
    EXPECT_EQ(QueryText(db.get(), "SELECT COUNT(*) FROM QWT_NSRJCXXZB WHERE KJYWRID=1"), "4");

    // A workbook without the name column is refused as a whole.
    excel->Close();
    ComPtr<IExcelSheet> s2;
    excel->GetActiveSheet(s2);
    s2->GetCells(cells);
    cells->SetText(0, 0, "证件类型");
    cells->SetText(1, 0, "证件号码");
    ASSERT_TRUE(excel->SaveAs(file));
    // A missing column concerns every row, so the import answers -1 and names the column instead
    // of refusing the rows one at a time.
    EXPECT_EQ(m->ImportFromExcel(file, true, ok.get(), failed.get(), nullptr), -1);
    EXPECT_NE(error(m.get()).find("[姓名]"), std::string::npos);
}

TEST(ManagerTextTest, SpecialCharactersAndPinyin) {
    // These text helpers need neither Init nor a database, so a bare register is enough.
    auto m = makeCom<TTaxNsrManager>();
    std::string text;
    m->GetSpecialCharsText(text);
    EXPECT_EQ(text, "'~','!','@','#','$','%','^','&','*','(',')'等");
    EXPECT_TRUE(m->HasSpecialChar("张#三"));
    // The full-width bracket counts as special as well, although the text shown to the user lists
    // only ASCII signs. Spaces, hyphens and the middle dot occur in real names and must pass.
    EXPECT_TRUE(m->HasSpecialChar("张【三"));
    EXPECT_FALSE(m->HasSpecialChar("John Smith-Lee·王"));
    m->GetPinyinInitials("长江", text);
    EXPECT_EQ(text, "zj,cj");
}


// A workbook without sex and birth date: a resident identity card carries both, as for a payee
// added by hand; a sex that contradicts the card refuses the row.
TEST_F(ManagerTest, ImportTakesSexAndBirthFromAResidentIdCard) {
    std::string file;
    auto excel = NewExcelService();
    ComPtr<IExcelCells> cells;
    ASSERT_NO_FATAL_FAILURE(exportRegister(file, excel.get(), cells));
    std::string caption;
    // The rows below are written by column number, so the headers are checked first: a moved
    // column then fails here and not with a puzzling import error.
    cells->GetText(5, 0, caption);
    ASSERT_EQ(caption, "性别");
    cells->GetText(6, 0, caption);
    ASSERT_EQ(caption, "出生日期");
    // The sex is in the 17th digit, even for female and odd for male: here 4, in the next number
    // 3. Digits 7 to 14 are the birth date, 19920228 in this one.
    const std::string female = IdCard("11010119920228004");
    const std::string male = IdCard("11010119850612003");
    const struct {
        const char* name;
        const char* type;
        std::string number;
        const char* sex;
    } rows[] = {{"李四", "居民身份证", female, ""}, {"王五", "居民身份证", male, "女"}};
    int r = 4;
    for (const auto& row : rows) {
        cells->SetText(1, r, row.name);
        cells->SetText(2, r, row.type);
        cells->SetText(3, r, row.number);
        cells->SetText(4, r, "中国");
        // The first row leaves this cell empty and takes the sex from its card. The second says 女
        // against a male number. Column 6, the birth date, is not written in either row.
        cells->SetText(5, r, row.sex);
        cells->SetText(7, r, "正常");
        cells->SetText(8, r, "雇员");
        ++r;
    }
    ASSERT_TRUE(excel->SaveAs(file));

    auto ok = NewItems(m.get());
    auto failed = NewItems(m.get());
    ASSERT_EQ(m->ImportFromExcel(file, true, ok.get(), failed.get(), nullptr), 0) << error(m.get());
    ComPtr<INsrItem> item;
    m->GetNsrItemByDocument("201", female, item);
    ASSERT_TRUE(item);
    std::string xb;
    item->GetXB(xb);
    EXPECT_EQ(xb, "2");
    EXPECT_EQ(dateToStr(item->GetCSNY()), "1992-02-28");

    ComPtr<INsrItem> bad;
    failed->GetItem(0, bad);
    std::string msg;
    // The list may be empty, and then bad is none. The assertion on it comes only after the loop,
    // so that other refused rows have been reported with their messages by then.
    if (bad) bad->GetErrorMsg(msg);
    for (int i = 1; i < failed->GetCount(); ++i) {
        ComPtr<INsrItem> other;
        failed->GetItem(i, other);
        std::string more;
        other->GetErrorMsg(more);
        ADD_FAILURE() << "refused too: " << more;
    }
    ASSERT_TRUE(bad);
    const auto errors = nlohmann::json::parse(msg);
    // Exactly one finding: the contradiction must not be joined by complaints about the birth date
    // that was left out.
    ASSERT_EQ(errors.size(), 1u) << msg;
    EXPECT_EQ(errors[0]["propName"], "XB");
    EXPECT_EQ(errors[0]["errorMsg"], "性别与居民身份证号码不一致。");
}

// A cell that cannot be read is refused with the column it stands in: a row has several dates and
// amounts, and the clerk must know which one to correct.
TEST_F(ManagerTest, ARefusedCellNamesItsColumn) {
    std::string file;
    auto excel = NewExcelService();
    ComPtr<IExcelCells> cells;
    ASSERT_NO_FATAL_FAILURE(exportRegister(file, excel.get(), cells));
    const int r = 4;
    cells->SetText(1, r, "赵六");
    cells->SetText(2, r, "居民身份证");
    cells->SetText(3, r, IdCard("11010119920228004"));
    cells->SetText(4, r, "中国");
    // There is no month 13. The card in this row carries a valid birth date, yet the import must
    // refuse the cell and not quietly take the card's date in its place.
    cells->SetText(6, r, "2020-13-45");
    cells->SetText(7, r, "正常");
    cells->SetText(8, r, "雇员");
    ASSERT_TRUE(excel->SaveAs(file));

    auto ok = NewItems(m.get());
    auto failed = NewItems(m.get());
    ASSERT_EQ(m->ImportFromExcel(file, true, ok.get(), failed.get(), nullptr), 0) << error(m.get());
    ASSERT_EQ(failed->GetCount(), 1);
    ComPtr<INsrItem> bad;
    failed->GetItem(0, bad);
    ASSERT_TRUE(bad);
    std::string msg;
    bad->GetErrorMsg(msg);
    const auto errors = nlohmann::json::parse(msg);
    // One finding only, with the field's name for the program and a message that quotes the column
    // and the cell's text for the clerk.
    ASSERT_EQ(errors.size(), 1u) << msg;
    EXPECT_EQ(errors[0]["propName"], "CSNY");
    EXPECT_EQ(errors[0]["errorMsg"], "出生日期[2020-13-45]不是正确的日期。");
}

}  // namespace
}  // namespace qwt::payees::test
