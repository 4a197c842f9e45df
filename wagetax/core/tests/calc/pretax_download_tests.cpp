// The earlier months' accumulated amounts: rebuilt from the previous month's local results, and
// downloaded from the tax servers (the stand-in's ND001), with their change marks, the manager's
// storing, warnings and source switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/text.h"
#include "testing/support/net.h"
#include "testing/support/progress.h"
#include "wagetax/core/calc/accutax.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/fastjson.h"
#include "wagetax/core/calc/pretax.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::RefusedWrites;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace pretax_download_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* kMonth = "201910";  // the income month of most tests
// Results to be rebuilt are seeded under this month, while the stored previous-period rows sit
// under kMonth: the accumulated amounts belong to the month being calculated, not to the month
// they come from.
constexpr const char* kPrev = "201909";

// Text that does not parse fails the test but does not stop it, and the amount becomes the default
// Currency. EXPECT is used because the ASSERT macros of GoogleTest cannot return from a function
// that gives back a value.
Currency money(const std::string& text) {
    auto value = Currency::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : Currency();
}

// A stored previous-period row of the current month.
void Stored(const std::string& nsrid, const std::string& sdxm, const char* sre, std::int64_t gxbz,
            const Row& more = {}) {
    // The row carries the month being calculated, so CalcEnv::setMonth has to come before this
    // call. Amounts not given through more are left to InsertPrevious.
    Row row{{"SDYF", CalcMonth()}, {"SRE", money(sre)}, {"GXBZ", gxbz}};
    row.insert(row.end(), more.begin(), more.end());
    InsertPrevious(nsrid, sdxm, row);
}

// Marks the month before as declared, so that its results stay as they are.
void DeclarePrevious(CalcEnv& env, const std::string& month = kPrev) {
    // The entry is keyed by month, so a second call for the same month replaces the first. Tests
    // that seed results without a matching wage row depend on it: for an undeclared month such
    // results are removed before the rebuilding, and the download would find nothing.
    auto info = makeCom<TQWT_DeclareInfo>();
    info->SetKJYWRID(TestEnv::AgentId);
    info->SetSDYF(month);
    info->SetSBBZ(2);
    env.declare->otherMonths[month] = info;
}

// The answer of FindItem is ignored; a missing record shows as an empty pointer. Callers therefore
// assert the pointer before using it, unless the record is certain to be there.
ComPtr<IYKYJPreviousTaxItem> Find(IYKYJPreviousTaxItems* items, const std::string& nsrid, const std::string& sdxm) {
    ComPtr<IYKYJPreviousTaxItem> found;
    items->FindItem(nsrid, sdxm, found);
    return found;
}

// Holds what a run left behind after its downloader is gone: the result, the change flag, the
// own-department flag, the error text and the list, which is shared by reference count and so
// stays usable.
struct Outcome {
    bool ok = false;
    bool changed = false;
    bool ownDept = false;
    std::string error;
    ComPtr<IYKYJPreviousTaxItems> items;
};

// One run of the facade for the current month.
Outcome Download(TTaxBaseSource source, IProgressView* view = nullptr) {
    // The downloader is driven directly, without the manager, so a test sees the raw flags instead
    // of the manager's 0, 1 or -1. The list is created here and filled by the run; the error text
    // stays empty when the downloader has no error object.
    Outcome run;
    run.items = makeCom<TYKYJPreviousTaxItems>();
    TQWT_YKYJ_AccuTax_Downloader downloader;
    run.ok = downloader.Download(CalcMonth(), run.items.get(), run.ownDept, view, source);
    run.changed = downloader.changed();
    run.error.clear();
    if (downloader.errorInfo()) downloader.errorInfo()->GetErrorMsg(run.error);
    return run;
}

std::vector<std::map<std::string, std::string>> StoredRows() {
    // The sorting by payee and then item lets tests address rows by index: P1/0101 comes before
    // P1/0402, and both before P2. Restricting the query to the agent and the current month keeps
    // foreign rows out of the counts.
    return QueryRows("SELECT NSRID, SDXM, SRE, MSSR, ZXKC, QTKC, JMSE, YKJSE, ZYKCDJZE, FY, JCFY, GXBZ FROM " +
                         std::string(kWyljb) + " WHERE KJYWRID = ? AND SDYF = ? ORDER BY NSRID, SDXM",
                     {std::int64_t{TestEnv::AgentId}, CalcMonth()});
}

ComPtr<IYKYJPreviousTaxManager> Manager() {
    // Creation is checked with EXPECT, as in money(), because this function returns a value. A
    // test that gets an empty manager fails here first, before its own calls go through the
    // pointer.
    auto manager = GetPreviousTaxManager();
    EXPECT_TRUE(manager);
    return manager;
}

// ---- the local source ---------------------------------------------------------------------------

TEST(PreTaxLocalTest, WithheldAndDueAmountsOfTheWageSplitAndAccumulatedResultsGiveOneRecordPerItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth(kMonth);
    // P1 gets results for 201909 below but no wage row of that month. Without the declaration his
    // results would count as orphaned and be deleted before they are read.
    DeclarePrevious(env);
    AddPayee("P1");
    const Row prev{{"SDYF", std::string(kPrev)}};
    // Puts the previous month in front of a row's own columns. The row is taken by value, so the
    // braces at the call build a temporary that can be extended and handed back.
    auto with = [&](Row more) {
        more.insert(more.begin(), prev.begin(), prev.end());
        return more;
    };
    // The withheld and the due tax are stored apart here and joined in the record: 1200.25 +
    // 300.50 gives the YKJSE of 1500.75 expected below. The other amounts pass through unchanged.
    InsertResult(kGzxjFcb, "P1",
                 with({{"SDXM", std::string("0101")}, {"SRE", money("90000.00")}, {"MSSR", money("100.00")},
                       {"ZXKC", money("2000.00")}, {"QTKC", money("300.00")}, {"JMSE", money("40.00")},
                       {"YKJSE", money("1200.25")}, {"YBTSE", money("300.50")}, {"ZYKCDJZE", money("50.00")},
                       {"JCFY", money("45000.00")}}));
    // Only the normal-wage split counts among the wage splits.
    InsertResult(kGzxjFcb, "P1", with({{"SDXM", std::string("0113")}, {"SRE", money("700.00")}}));
    // The second source of records, the accumulated results, follows the same rule: 100.00 + 0.01
    // gives 100.01. ZXKC is left out on purpose of the row and has to arrive as 0, not as a
    // missing value.
    InsertResult(kFgzxjLjJsb, "P1",
                 with({{"SDXM", std::string("0402")}, {"SRE", money("8000.00")}, {"MSSR", money("10.00")},
                       {"QTKC", money("20.00")}, {"JMSE", money("5.00")}, {"YKJSE", money("100.00")},
                       {"YBTSE", money("0.01")}, {"ZYKCDJZE", money("30.00")}, {"FY", money("1600.00")},
                       {"JCFY", money("45000.00")}}));
    // A payee the register does not hold, another month and another agent give nothing.
    InsertResult(kGzxjFcb, "P9", with({{"SDXM", std::string("0101")}, {"SRE", money("1.00")}}));
    // This row names its own month and so does not go through with(), which would add a second
    // SDYF. Were it counted, P1/0101 would no longer match the amounts expected below.
    InsertResult(kGzxjFcb, "P1", {{"SDYF", std::string("201908")}, {"SDXM", std::string("0101")}});
    InsertResult(kFgzxjLjJsb, "P1", with({{"KJYWRID", std::int64_t{TestEnv::AgentId + 1}}, {"SDXM", std::string("0403")}}));

    // Five of the rows above could give records, but two remain: P1/0101 and P1/0402. The progress
    // view must have been started once and closed again, or a real window would stay open after
    // the download.
    auto manager = Manager();
    ComPtr<IYKYJPreviousTaxItems> items;
    auto view = makeCom<RecordingProgressView>();
    ASSERT_EQ(manager->Download("tbsLocal", items, view.get()), 0) << ErrorText(manager.get());
    ASSERT_EQ(items->GetCount(), 2);
    EXPECT_EQ(view->starts.size(), 1u);
    EXPECT_EQ(view->starts.front().text, "正在下载累计数据，请稍候...");
    EXPECT_TRUE(view->balanced());

    const auto rows = StoredRows();
    ASSERT_EQ(rows.size(), 2u);
    const std::map<std::string, std::string> wage{{"NSRID", "P1"},     {"SDXM", "0101"},   {"SRE", "90000"},
                                                  {"MSSR", "100"},     {"ZXKC", "2000"},   {"QTKC", "300"},
                                                  {"JMSE", "40"},      {"YKJSE", "1500.75"}, {"ZYKCDJZE", "50"},
                                                  {"FY", "0"},         {"JCFY", "45000"},  {"GXBZ", "1"}};
    const std::map<std::string, std::string> labour{{"NSRID", "P1"},   {"SDXM", "0402"},   {"SRE", "8000"},
                                                    {"MSSR", "10"},    {"ZXKC", "0"},      {"QTKC", "20"},
                                                    {"JMSE", "5"},     {"YKJSE", "100.01"}, {"ZYKCDJZE", "30"},
                                                    {"FY", "1600"},    {"JCFY", "45000"},  {"GXBZ", "1"}};
    // Identifiers and the mark are compared as text, because "0101" must keep its leading zero.
    // Amounts are compared as Currency, so that 90000 and 90000.00 are equal whatever form the
    // database returns.
    for (const auto& [expected, row] : {std::pair{wage, rows[0]}, std::pair{labour, rows[1]}})
        for (const auto& [column, value] : expected) {
            SCOPED_TRACE(column);
            if (column == "NSRID" || column == "SDXM" || column == "GXBZ") EXPECT_EQ(row.at(column), value);
            else EXPECT_EQ(amountOf(row, column), money(value));
        }
}

// Covers the comparison between freshly rebuilt records and the stored ones. The mark of a record
// says whether its payee has to be recalculated, and the run's changed flag sums this up for the
// list.
TEST(PreTaxLocalTest, ChangeMarksFollowTheStoredRecords) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth(kMonth);
    DeclarePrevious(env);
    for (const char* id : {"P1", "P2", "P3", "P4"}) AddPayee(id);
    for (const char* id : {"P1", "P2", "P3"})
        InsertResult(kGzxjFcb, id, {{"SDYF", std::string(kPrev)}, {"SDXM", std::string("0101")}, {"SRE", money("100.00")}});
    Stored("P1", "0101", "100.00", 0);  // equal and settled
    Stored("P2", "0101", "100.00", 1);  // equal but still waiting for its recalculation
    Stored("P3", "0101", "99.99", 0);   // different
    Stored("P4", "0402", "500.00", 0);  // no longer delivered
    Stored("P5", "0101", "100.00", 0);  // the register no longer holds him

    Outcome run = Download(TTaxBaseSource::tbsLocal);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.changed);
    // Three delivered records and a zero record for P4 make four. P5 has a stored row but no entry
    // in the register, so he is dropped instead of getting a zero record.
    ASSERT_EQ(run.items->GetCount(), 4);
    struct Case {
        const char* nsrid;
        const char* sdxm;
        std::uint32_t gxbz;
        const char* sre;
    };
    // P1 equals his stored 100.00 and stays settled; P2 is equal too but keeps the 1 he had. P3
    // differs by 0.01 and is marked. P4's stored 500.00 has no counterpart any more, so he gets a
    // record of 0 with mark 1, which carries the disappearance to the calculation.
    for (const Case& c : {Case{"P1", "0101", 0, "100"}, Case{"P2", "0101", 1, "100"}, Case{"P3", "0101", 1, "100"},
                          Case{"P4", "0402", 1, "0"}}) {
        SCOPED_TRACE(c.nsrid);
        auto record = Find(run.items.get(), c.nsrid, c.sdxm);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->GetGXBZ(), c.gxbz);
        EXPECT_EQ(record->GetSRE(), money(c.sre));
        std::string sdyf;
        // The records bear the month being calculated, 201910, although their amounts were read
        // from results of 201909.
        record->GetSDYF(sdyf);
        EXPECT_EQ(sdyf, kMonth);
    }

    // A second run over settled records marks nothing.
    ASSERT_TRUE(Execute("DELETE FROM QWT_YKYJ_WYLJB"));
    // All three stored amounts now equal the rebuilt ones and no mark is set. P4's row is not
    // stored again, so no vanished record can raise the changed flag.
    Stored("P1", "0101", "100.00", 0);
    Stored("P2", "0101", "100.00", 0);
    Stored("P3", "0101", "100.00", 0);
    run = Download(TTaxBaseSource::tbsLocal);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_FALSE(run.changed);
    for (int i = 0; i < run.items->GetCount(); ++i) {
        ComPtr<IYKYJPreviousTaxItem> record;
        run.items->GetPreTaxItem(i, record);
        EXPECT_EQ(record->GetGXBZ(), 0u);
    }
    // A stored record still waiting for its recalculation counts as changed on its own.
    ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_WYLJB SET GXBZ = 1 WHERE NSRID = 'P2'"));
    run = Download(TTaxBaseSource::tbsLocal);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.changed);
    EXPECT_EQ(Find(run.items.get(), "P2", "0101")->GetGXBZ(), 1u);
}

// Results whose wage row was deleted must not flow into the next month. For an undeclared month
// they are removed before the rebuilding; once a month is declared its results stand, even without
// the wage row.
TEST(PreTaxLocalTest, AnUndeclaredPreviousMonthLosesItsOrphanedResultsFirst) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        const char* name;
        bool declared;
        int records;
    };
    for (const Case& c : {Case{"undeclared", false, 1}, Case{"declared", true, 2}}) {
        SCOPED_TRACE(c.name);
        // A fresh environment for both cases, since the undeclared run deletes result rows that
        // the declared one has to find.
        CalcEnv env;
        env.setMonth(kMonth);
        if (c.declared) DeclarePrevious(env);
        AddPayee("P1");
        AddPayee("P2");
        // P1 still has his wage row of the month before, P2's is gone.
        InsertDetail(env.gzxj->tableName, "P1", "0101", {{"SDYF", std::string(kPrev)}});
        // Both payees have a result, but only P1 has the wage row behind it. Undeclared, P2's
        // result goes and one record is left; declared, both survive.
        for (const char* id : {"P1", "P2"})
            InsertResult(kGzxjFcb, id, {{"SDYF", std::string(kPrev)}, {"SDXM", std::string("0101")}, {"SRE", money("1.00")}});
        Outcome run = Download(TTaxBaseSource::tbsLocal);
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.items->GetCount(), c.records);
        EXPECT_TRUE(Find(run.items.get(), "P1", "0101"));
    }
}

// ---- the manager's storing and warnings --------------------------------------------------------

TEST(PreTaxManagerDownloadTest, DownloadStartsWithSeptember2019) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto manager = Manager();
    ComPtr<IYKYJPreviousTaxItems> items;
    // The limit applies to the month being calculated, not to the month the amounts come from:
    // 201908 is refused with -1, while 201909 is accepted and reads the results of 201908.
    env.setMonth("201908");
    EXPECT_EQ(manager->Download("tbsLocal", items, nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "当前系统已不支持下载2019年8月及之前属期的累计数据。");
    env.setMonth("201909");
    DeclarePrevious(env, "201908");
    AddPayee("P1");
    InsertResult(kGzxjFcb, "P1", {{"SDYF", std::string("201908")}, {"SDXM", std::string("0101")}, {"SRE", money("1.00")}});
    EXPECT_EQ(manager->Download("tbsLocal", items, nullptr), 0) << ErrorText(manager.get());
    EXPECT_EQ(items->GetCount(), 1);
}

// An empty result is a warning and not a failure: the manager answers 1 instead of -1, and still
// hands back a list, which holds no records. The caller can go on after showing the text.
TEST(PreTaxManagerDownloadTest, NothingFoundAnswersTheWarningNamingTheMonthBefore) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        const char* month;
        const char* prev;
    };
    // January finds nothing by rule; its warning names the December before.
    for (const Case& c : {Case{"202105", "202104"}, Case{"202101", "202012"}, Case{"201909", "201908"}}) {
        SCOPED_TRACE(c.month);
        CalcEnv env;
        env.setMonth(c.month);
        // Declares the month that the warning will name. For January that lies in the year before:
        // 202101 leads to 202012, which plain subtraction of one from the number would miss.
        DeclarePrevious(env, c.prev);
        auto manager = Manager();
        ComPtr<IYKYJPreviousTaxItems> items;
        // The source name is written in capitals here and still selects the local source, as the
        // warning shows: it advises changing to the online calculation.
        EXPECT_EQ(manager->Download("TBSLOCAL", items, nullptr), 1);
        ComPtr<IErrorInfo> error;
        manager->GetErrorInfo(error);
        EXPECT_EQ(error->GetErrorCode(), 1);
        EXPECT_EQ(ErrorText(manager.get()),
                  std::string("系统没有") + c.prev + "月份的申报信息，如果是新登记注册单位，可忽略本提示；如果不是，请先填写" +
                      c.prev + "月申报表数据，然后再点击【重新计算】按钮重新算税，或者您也可以改为【在线算税】算税");
        EXPECT_EQ(items->GetCount(), 0);
    }
}

// Downloading replaces the stored rows of the month as a whole instead of merging into them, and
// totals read earlier must not survive it.
TEST(PreTaxManagerDownloadTest, ADownloadReplacesTheMonthAndRefreshesTheTotals) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth(kMonth);
    DeclarePrevious(env);
    AddPayee("P1");
    Stored("P1", "0101", "5.00", 0);
    Stored("P7", "0101", "7.00", 0);  // no longer in the register: gone after the download
    auto manager = Manager();
    Currency total;
    // Reading the total before the download matters: 5.00 + 7.00 = 12.00 is then known to the
    // manager, and the second reading shows whether it was renewed. Without this call a total left
    // over from before could not be noticed.
    ASSERT_TRUE(manager->Summary("0101", "SRE", total));
    EXPECT_EQ(total, money("12.00"));

    InsertResult(kGzxjFcb, "P1", {{"SDYF", std::string(kPrev)}, {"SDXM", std::string("0101")}, {"SRE", money("300.00")}});
    ComPtr<IYKYJPreviousTaxItems> items;
    ASSERT_EQ(manager->Download("tbsLocal", items, nullptr), 0) << ErrorText(manager.get());
    // P1's 5.00 became 300.00 and P7's 7.00 is gone, so the total is 300.00. An outdated total
    // would still give 12.00, a merged month 307.00.
    ASSERT_TRUE(manager->Summary("0101", "SRE", total));
    EXPECT_EQ(total, money("300.00"));
    EXPECT_EQ(StoredRows().size(), 1u);
}

// Replacing the month removes old rows and writes new ones. When a write is refused both have to
// be undone, or the month would be left empty or half filled.
TEST(PreTaxManagerDownloadTest, AFailedStoreKeepsTheStoredMonth) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth(kMonth);
    DeclarePrevious(env);
    AddPayee("P1");
    Stored("P1", "0101", "5.00", 0);
    InsertResult(kGzxjFcb, "P1", {{"SDYF", std::string(kPrev)}, {"SDXM", std::string("0101")}, {"SRE", money("300.00")}});
    auto manager = Manager();
    ComPtr<IYKYJPreviousTaxItems> items;
    {
        // The refusal is bound to the inner block, so writes work again before the stored rows are
        // checked.
        RefusedWrites refused(kWyljb, "P1");
        EXPECT_EQ(manager->Download("tbsLocal", items, nullptr), -1);
    }
    EXPECT_EQ(ErrorText(manager.get()), "往期申报数据获取失败：" + DbRefused());
    const auto rows = StoredRows();
    // The old row is back with its 5.00. The 300.00 of the refused write must not appear, neither
    // in its place nor beside it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(amountOf(rows[0], "SRE"), money("5.00"));
}

// Saved for the calculation that follows, the earlier months' wage row of a payee whose month's
// wage row is flagged goes in clear (that calculation clears both), whatever the list's order;
// every other row keeps its flag.
TEST(PreTaxManagerDownloadTest, TheRowsTheCalculationClearsGoInClearInAnyOrder) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth(kMonth);
    // P2 is the counter-example: his wage row of the month is not flagged, so the calculation will
    // not clear his earlier months' row and it must keep its mark.
    const std::pair<const char*, std::int64_t> wages[] = {{"P1", 1}, {"P2", 0}, {"P3", 1}, {"P4", 1}};
    for (const auto& [nsrid, gxbz] : wages) {
        AddPayee(nsrid);
        InsertDetail("QWT_YKYJ_GZXJB", nsrid, "0101", {{"SDYF", std::string(kMonth)}, {"GXBZ", gxbz}});
    }
    auto list = makeCom<TYKYJPreviousTaxItems>();
    // The payees are neither sorted nor in the order of the wage rows, so a matching that relies
    // on equal order would miss some. P1/0402 belongs to a flagged payee but is no wage row.
    for (const auto& [nsrid, sdxm] : {std::pair{"P3", "0101"}, {"P4", "0101"}, {"P1", "0101"}, {"P2", "0101"},
                                      {"P1", "0402"}}) {
        auto record = makeCom<TYKYJPreviousTaxItem>(TestEnv::AgentId);
        record->SetNSRID(nsrid);
        record->SetSDYF(kMonth);
        record->SetSDXM(sdxm);
        // Every record enters the save marked, so a 0 read back afterwards can only come from the
        // save itself.
        record->SetGXBZ(1);
        list->Add(static_cast<IYKYJPreviousTaxItem*>(record.get()));
    }
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    // This mode makes the save look up the flagged wage rows. It has to be set before SaveObjects,
    // which decides about the marks while writing.
    manager->setCalculationFollows(true);
    ASSERT_EQ(manager->SaveObjects(list.get(), true, nullptr), 0) << ErrorText(manager.get());
    std::string flags;
    // Joins payee, item and mark of the sorted rows into one text, so a single comparison covers
    // the number of rows, their identity and their marks, and a failure prints the whole picture.
    for (const auto& row : StoredRows()) flags += row.at("NSRID") + "/" + row.at("SDXM") + "/" + row.at("GXBZ") + " ";
    EXPECT_EQ(flags, "P1/0101/0 P1/0402/1 P2/0101/1 P3/0101/0 P4/0101/0 ");
}

// Checks the question whether the base has changed, together with its side effect: a change found
// switches the stored source setting to online, even when the question named the local source.
TEST(PreTaxManagerDownloadTest, AChangedBaseMakesTheOnlineSourceTheSetting) {
    QWT_REQUIRE_TESTNET();
    CalcEnv env;
    TaxBaseSourceScope local(TTaxBaseSource::tbsLocal);
    auto manager = Manager();
    // Starts as true so that the false expected for January must have been written by the call.
    bool changed = true;
    // January: no comparison, no request.
    env.setMonth("202001");
    EXPECT_EQ(manager->HasTaxBaseChanged("tbsOnline", changed, nullptr), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(TestNet::get().postCount("ND001"), 0);

    env.setMonth(kMonth);
    DeclarePrevious(env);
    AddPayee("P1");
    InsertResult(kGzxjFcb, "P1", {{"SDYF", std::string(kPrev)}, {"SDXM", std::string("0101")}, {"SRE", money("1.00")}});
    Stored("P1", "0101", "1.00", 0);
    // The stored 1.00 equals the result of 1.00, so nothing has changed and the setting must stay
    // local. This also shows that asking alone does not switch it.
    EXPECT_EQ(manager->HasTaxBaseChanged("tbsLocal", changed, nullptr), 0) << ErrorText(manager.get());
    EXPECT_FALSE(changed);
    EXPECT_EQ(manager->GetTaxBaseSource(), TTaxBaseSource::tbsLocal);

    // The result is now 2 against the stored 1.00. The changed answer and the switch to online
    // have to come together.
    ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_GZXJFCB SET SRE = 2"));
    EXPECT_EQ(manager->HasTaxBaseChanged("tbsLocal", changed, nullptr), 0) << ErrorText(manager.get());
    EXPECT_TRUE(changed);
    EXPECT_EQ(manager->GetTaxBaseSource(), TTaxBaseSource::tbsOnline);
}

// ---- the online source --------------------------------------------------------------------------

json Part(const std::string& zrrdah, const std::string& sdxm, const char* sre, const char* jcfy = nullptr) {
    // Apart from the income the amounts are fixed and all different, so a mix-up of two columns
    // shows in the records. The withheld 6.00 and the due 0.50 together give a YKJSE of 6.50 for
    // one part. Without jcfy the member is left out altogether, which the parser must accept.
    json part = {{"zrrdah", zrrdah}, {"sdxmDm", sdxm},      {"ljsre", sre},      {"ljfy", "0.00"},
                 {"ljmssr", "1.00"}, {"ljzxkchj", "2.00"},  {"ljqtkchj", "3.00"}, {"ljzykcdjze", "4.00"},
                 {"ljjmse", "5.00"}, {"ljyyjse", "6.00"},   {"ybtse", "0.50"}};
    if (jcfy) part["ljjbjcfy"] = jcfy;
    return part;
}

std::string StateKey(const std::string& month = kMonth) { return std::string("nd001.") + TestNet::Djxh + "." + month; }

// A payee has two identities here: nsrid is his key in the register and in the stored rows, zrrdah
// the file number by which the servers' answer names him. The bound numbers are further file
// numbers in one text, separated by commas.
ComPtr<INsrItem> Payee(const std::string& nsrid, const std::string& zrrdah, const std::string& bound = "") {
    auto payee = AddPayee(nsrid);
    payee->SetZRRDZDAH(zrrdah);
    payee->SetBDDAH(bound);
    return payee;
}

class PreTaxOnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        env_ = std::make_unique<CalcEnv>();
        env_->setMonth(kMonth);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests below
        // need not check the connection again.
        ASSERT_TRUE(TestNet::get().cloud());
    }
    // Runs even after SetUp gave up early; resetting an empty pointer does nothing.
    void TearDown() override { env_.reset(); }
    std::unique_ptr<CalcEnv> env_;
};

// Follows one answer the whole way: the request sent, the matching of file numbers to payees and
// the mapping of the members to the record. As only the own department has rows, one request is
// enough.
TEST_F(PreTaxOnlineTest, OneDepartmentsAnswerGivesARecordPerItemFromTheRequestedMonth) {
    Payee("P1", "Z1");
    Payee("P2", "Z2");
    ASSERT_TRUE(TestNet::get().putState(
        StateKey(), {{TestNet::Bmbh, {Part("Z1", "0101", "1000.00"), Part("Z1", "0402", "200.10"), Part("Z8", "0101", "1")}}}));
    Outcome run = Download(TTaxBaseSource::tbsOnline);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.ownDept);
    EXPECT_TRUE(run.changed);
    EXPECT_EQ(TestNet::get().postCount("ND001"), 1);

    // Every member a text, in this order.
    EXPECT_EQ(nlohmann::ordered_json::parse(TestNet::get().lastRequest().value("body", "{}")).dump(),
              std::string(R"({"djxh":")") + TestNet::Djxh + R"(","bmbh":")" + TestNet::Bmbh +
                  R"(","sftshqqtbmsj":"Y","skssqq":"2019-10-01","skssqz":"2019-10-31"})");

    // Z8 is no payee of the register; without "ljjbjcfy" the basic deduction is 0.
    ASSERT_EQ(run.items->GetCount(), 2);
    // Z1 in the answer has become P1 in the list. P2 is registered as well but the answer holds
    // nothing for him, and no empty record is made up for him.
    auto wage = Find(run.items.get(), "P1", "0101");
    auto labour = Find(run.items.get(), "P1", "0402");
    ASSERT_TRUE(wage && labour);
    EXPECT_EQ(wage->GetSRE(), money("1000.00"));
    EXPECT_EQ(labour->GetSRE(), money("200.10"));
    EXPECT_EQ(wage->GetMSSR(), money("1.00"));
    EXPECT_EQ(wage->GetZXKC(), money("2.00"));
    EXPECT_EQ(wage->GetQTKC(), money("3.00"));
    EXPECT_EQ(wage->GetZYKCDJZE(), money("4.00"));
    EXPECT_EQ(wage->GetJMSE(), money("5.00"));
    EXPECT_EQ(wage->GetYKJSE(), money("6.50"));
    EXPECT_EQ(wage->GetJCFY(), Currency());
    // Nothing was stored for this month before, so a new record counts as changed.
    EXPECT_EQ(wage->GetGXBZ(), 1u);
}

// The period sent runs from the first to the last day of the income month, so the last day depends
// on the month's length and on leap years: 29 for February 2020, 28 for February 2021. December
// must stay within its year.
TEST_F(PreTaxOnlineTest, TheMonthsOfTheRequestFollowTheIncomeMonth) {
    struct Case {
        const char* month;
        const char* first;
        const char* last;
    };
    for (const Case& c : {Case{"202002", "2020-02-01", "2020-02-29"}, Case{"202102", "2021-02-01", "2021-02-28"},
                          Case{"201912", "2019-12-01", "2019-12-31"}}) {
        SCOPED_TRACE(c.month);
        env_->setMonth(c.month);
        // No answer data is prepared for these months. The run succeeds all the same: an answer
        // without rows is no error at this level.
        Outcome run = Download(TTaxBaseSource::tbsOnline);
        ASSERT_TRUE(run.ok) << run.error;
        const json request = json::parse(TestNet::get().lastRequest().value("body", "{}"));
        EXPECT_EQ(request.value("skssqq", ""), c.first);
        EXPECT_EQ(request.value("skssqz", ""), c.last);
    }
}

// An answer also names other departments that have rows, and each of these is asked with a request
// of its own. Amounts are added across departments; the basic deduction belongs to the person, so
// the largest one is taken instead of the sum.
TEST_F(PreTaxOnlineTest, DepartmentsAreSummedWithTheLargestBasicDeduction) {
    Payee("P1", "Z1");
    Payee("P2", "Z2");
    ASSERT_TRUE(TestNet::get().putState(
        StateKey(), {{TestNet::Bmbh, {Part("Z1", "0101", "1000.00", "25000.00")}},
                     {"BM002", {Part("Z1", "0101", "2000.25", "45000.00"), Part("Z2", "0101", "300.00")}},
                     {"BM003", {Part("Z1", "0101", "0.75", "5000.00")}}}));
    Outcome run = Download(TTaxBaseSource::tbsOnline);
    ASSERT_TRUE(run.ok) << run.error;
    // One request for the own department and one for BM002 and BM003 each. The follow-up requests
    // carry "N", so they do not ask for the list of other departments again.
    EXPECT_EQ(TestNet::get().postCount("ND001"), 3);
    EXPECT_EQ(json::parse(TestNet::get().lastRequest().value("body", "{}")).value("sftshqqtbmsj", ""), "N");
    auto p1 = Find(run.items.get(), "P1", "0101");
    ASSERT_TRUE(p1);
    // 1000.00 + 2000.25 + 0.75 = 3001.00. The fixed amounts of Part() come in three times: 3 x
    // 1.00 = 3.00 and 3 x (6.00 + 0.50) = 19.50.
    EXPECT_EQ(p1->GetSRE(), money("3001.00"));
    EXPECT_EQ(p1->GetMSSR(), money("3.00"));
    EXPECT_EQ(p1->GetYKJSE(), money("19.50"));
    // The largest value stands in the middle department, so neither keeping the first nor the last
    // one would give 45000.00.
    EXPECT_EQ(p1->GetJCFY(), money("45000.00"));
    // P2 appears in BM002 alone: a payee unknown to the first answer is added by a later one.
    auto p2 = Find(run.items.get(), "P2", "0101");
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->GetSRE(), money("300.00"));
    EXPECT_EQ(run.items->GetCount(), 2);
}

// P1's own number Z1-NEW does not occur in the answer, but the second of his bound numbers does,
// so the whole list has to be searched. P2 has no own number at all and is found through his bound
// one.
TEST_F(PreTaxOnlineTest, APayeeIsFoundThroughALaterBoundFileNumber) {
    Payee("P1", "Z1-NEW", "Z1-A,Z1-B");
    Payee("P2", "", "Z2");
    ASSERT_TRUE(TestNet::get().putState(StateKey(), {{TestNet::Bmbh, {Part("Z1-B", "0101", "10.00"), Part("Z2", "0101", "20.00")}}}));
    Outcome run = Download(TTaxBaseSource::tbsOnline);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_TRUE(Find(run.items.get(), "P1", "0101"));
    EXPECT_EQ(Find(run.items.get(), "P1", "0101")->GetSRE(), money("10.00"));
    ASSERT_TRUE(Find(run.items.get(), "P2", "0101"));
}

// The answer need not list the payees in the register's order, nor a payee's items one after
// another; a later department adds to a payee's item or gives him another.
TEST_F(PreTaxOnlineTest, EachPayeeGetsHisOwnItemsWhateverTheOrderOfTheAnswer) {
    // Registers P1 to P4 with the file numbers Z1 to Z4, so that the expected keys can be read
    // directly from the parts below.
    for (const char* n : {"1", "2", "3", "4"}) Payee(std::string("P") + n, std::string("Z") + n);
    ASSERT_TRUE(TestNet::get().putState(
        StateKey(), {{TestNet::Bmbh,
                      {Part("Z3", "0101", "30.00"), Part("Z1", "0101", "10.00"), Part("Z2", "0101", "20.00"),
                       Part("Z1", "0402", "11.00"), Part("Z4", "0101", "40.00")}},
                     {"BM002", {Part("Z4", "0101", "4.00"), Part("Z1", "0402", "1.00"), Part("Z2", "0402", "5.00")}}}));
    Outcome run = Download(TTaxBaseSource::tbsOnline);
    ASSERT_TRUE(run.ok) << run.error;
    // P1/0402 is 11.00 + 1.00 and P4/0101 is 40.00 + 4.00, added across the departments. P2/0402
    // comes from the second department alone and must not be added to his 0101.
    const std::map<std::string, std::string> expected{{"P1/0101", "10.00"}, {"P1/0402", "12.00"}, {"P2/0101", "20.00"},
                                                      {"P2/0402", "5.00"},  {"P3/0101", "30.00"}, {"P4/0101", "44.00"}};
    std::map<std::string, std::string> found;
    for (int i = 0; i < run.items->GetCount(); ++i) {
        ComPtr<IYKYJPreviousTaxItem> item;
        run.items->GetPreTaxItem(i, item);
        std::string nsrid, sdxm;
        item->GetNSRID(nsrid);
        item->GetSDXM(sdxm);
        found[nsrid + "/" + sdxm] = item->GetSRE().toString(2);
    }
    EXPECT_EQ(found, expected);
    // The map above would hide a record that appears twice under the same key; the count of the
    // list itself shows it.
    EXPECT_EQ(run.items->GetCount(), 6);
}

// The envelope's "data" is read as JSON text, escapes and all, wherever it stands; anything else
// there is no archive.
TEST_F(PreTaxOnlineTest, TheArchiveIsTheEnvelopesDataTextAndNothingElse) {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    std::string temp;
    subApp->GetTempPath(temp);
    ASSERT_FALSE(temp.empty());
    const fs::path work = fs::path(temp) / "pretax-envelope-check";
    fs::remove_all(work);
    fs::create_directories(work);
    // Content whose archive's Base64 has slashes, which a server may write escaped.
    std::string data;
    // Base64 text contains a slash only by chance, so the content is varied with a counter until
    // one turns up. The loop stops after 64 attempts, and the assertion after it catches the case
    // that none did.
    for (int k = 0; k < 64 && data.find('/') == std::string::npos; ++k) {
        const std::string content = R"({"wqsbljslbDTOList":[],"n":")" + std::to_string(k) + R"("})";
        {
            // The inner block closes the file, so its content is written out before it is zipped.
            std::ofstream out(work / "answer.json", std::ios::binary | std::ios::trunc);
            out << content;
        }
        fs::remove(work / "a.zip");
        ASSERT_TRUE(GetGlobalBaseFuncs()->ZipFiles((work / "answer.json").string(), (work / "a.zip").string()));
        data = Base64EncodeStr(ReadFile((work / "a.zip").string()));
    }
    ASSERT_NE(data.find('/'), std::string::npos);
    // Reads back the content of the last attempt, the one whose archive is in data, for comparison
    // with the decoded text.
    const std::string content = ReadFile((work / "answer.json").string());
    fs::remove_all(work);
    struct Case {
        const char* name;
        std::string envelope;
        bool archive;
    };
    // JSON allows a slash to be written as \/ and a decoder must undo that before the Base64 step.
    // A "data" inside another object and the similar name "datum" hold a good archive on purpose:
    // a mere search through the text would accept them.
    const Case cases[] = {
        {"data last", R"({"type":"SUCCESS","data":")" + data + R"("})", true},
        {"data first, slashes escaped", R"({"data":")" + replaceAll(data, "/", "\\/") + R"(","type":"SUCCESS"})", true},
        {"a number", R"({"type":"SUCCESS","data":123})", false},
        {"null", R"({"type":"SUCCESS","data":null})", false},
        {"an object", R"({"type":"SUCCESS","data":{"data":")" + data + R"("}})", false},
        {"none", R"({"type":"SUCCESS","datum":")" + data + R"("})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new downloader per case, so that the error of one case cannot be taken for that of the
        // next.
        TServerDownloader downloader(kMonth);
        std::string envelope = c.envelope;
        // The filled output shows that a failed decoding empties it; a caller can then not go on
        // with the text of an earlier answer.
        std::string text = "stale";
        const bool decoded = downloader.DecodeNetResponse(envelope, text);
        std::string error;
        downloader.errorInfo()->GetErrorMsg(error);
        if (c.archive) {
            ASSERT_TRUE(decoded) << error;
            EXPECT_EQ(text, content);
        } else {
            EXPECT_FALSE(decoded);
            EXPECT_EQ(text, "");
            EXPECT_EQ(error, "解析反馈文件失败。原因：解压缩失败。");
        }
    }
}

// Two rules apply here that differ from the local source. A record that is equal but still waiting
// keeps its mark without making the run count as changed, and a stored record missing from the
// answer is marked only if it had income.
TEST_F(PreTaxOnlineTest, StoredRecordsKeepTheirMarkAndAVanishedOneCountsOnlyWithIncome) {
    Payee("P1", "Z1");
    Payee("P2", "Z2");
    Payee("P3", "Z3");
    ASSERT_TRUE(TestNet::get().putState(StateKey(), {{TestNet::Bmbh, {Part("Z1", "0101", "10.00"), Part("Z3", "0101", "30.00")}}}));
    // The same fixed amounts as in Part(), with 6.00 + 0.50 already joined to 6.5. If one of them
    // were changed there and not here, P1 and P3 would no longer equal their stored rows and would
    // be marked.
    const Row same{{"MSSR", money("1")},  {"ZXKC", money("2")},   {"QTKC", money("3")},
                   {"ZYKCDJZE", money("4")}, {"JMSE", money("5")}, {"YKJSE", money("6.5")}};
    struct Case {
        const char* name;
        const char* vanishedSre;
        std::uint32_t vanishedMark;
        bool changed;
    };
    for (const Case& c : {Case{"without income", "0.00", 0, false}, Case{"with income", "8.00", 1, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Execute("DELETE FROM QWT_YKYJ_WYLJB"));
        Stored("P1", "0101", "10.00", 0, same);
        Stored("P3", "0101", "30.00", 1, same);  // equal, still waiting: keeps its mark, no change
        Stored("P2", "0402", c.vanishedSre, 0);
        Outcome run = Download(TTaxBaseSource::tbsOnline);
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_EQ(run.changed, c.changed);
        EXPECT_EQ(Find(run.items.get(), "P1", "0101")->GetGXBZ(), 0u);
        EXPECT_EQ(Find(run.items.get(), "P3", "0101")->GetGXBZ(), 1u);
        // In both cases the vanished item comes back as a record with income 0. With a stored 0.00
        // that is no difference and the mark stays 0; with 8.00 it is one, so the mark becomes 1
        // and the run counts as changed.
        auto vanished = Find(run.items.get(), "P2", "0402");
        ASSERT_TRUE(vanished);
        EXPECT_EQ(vanished->GetSRE(), Currency());
        EXPECT_EQ(vanished->GetGXBZ(), c.vanishedMark);
    }
}

// When departments declare separately, rows from other departments do not show that the own one
// has declared. The manager then answers 1 with a warning, yet the rows it did receive are stored.
TEST_F(PreTaxOnlineTest, PerDepartmentDeclarationWarnsWhenOnlyOtherDepartmentsHaveRows) {
    Payee("P1", "Z1");
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    // The setting belongs to the agent's global object, not to this test's manager, and is
    // therefore switched off again at the end.
    agent->SetFBMSBSFQY(true);
    ASSERT_TRUE(TestNet::get().putState(StateKey(), {{"BM002", {Part("Z1", "0101", "10.00")}}}));
    auto manager = Manager();
    ComPtr<IYKYJPreviousTaxItems> items;
    EXPECT_EQ(manager->Download("tbsOnline", items, nullptr), 1) << ErrorText(manager.get());
    EXPECT_EQ(ErrorText(manager.get()),
              "未获取到201909月份的申报信息，如果是新登记注册单位，可忽略本提示；如果不是，请先确认201909月申报表已申报成功，"
              "然后再点击【重新计算】按钮重新算税，或者您也可以改为【离线算税】算税");
    EXPECT_EQ(StoredRows().size(), 1u);

    // With the agent's own department reporting too, the download is complete; without a source
    // named, the stored setting chooses.
    TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
    ASSERT_TRUE(TestNet::get().putState(StateKey(), {{TestNet::Bmbh, {Part("Z1", "0402", "1.00")}},
                                                   {"BM002", {Part("Z1", "0101", "10.00")}}}));
    EXPECT_EQ(manager->Download("", items, nullptr), 0) << ErrorText(manager.get());
    EXPECT_EQ(StoredRows().size(), 2u);
    agent->SetFBMSBSFQY(false);
}

// All failures of the exchange, from the refusal of the server to an archive with the wrong number
// of files, must end in -1 with a telling message and leave the stored month untouched.
TEST_F(PreTaxOnlineTest, FailuresOfTheExchangeAreReportedAndStoreNothing) {
    Payee("P1", "Z1");
    Stored("P1", "0101", "5.00", 0);
    // An archive with an entry that would leave its folder, and text that is no archive.
    const std::string escaping =
        "UEsDBBQAAAAAAI+ijV1Dv6ajAgAAAAIAAAAMAAAALi4vZXZpbC5qc29ue31QSwECFAMUAAAAAACPoo1dQ7+mowIAAAACAAAADAAAAAAAAAAAAAAA"
        "gAEAAAAALi4vZXZpbC5qc29uUEsFBgAAAAABAAEAOgAAACwAAAAAAA==";
    ASSERT_FALSE(escaping.empty());
    // An archive of two files: the answer is one.
    std::string twoFiles;
    {
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        std::string temp;
        subApp->GetTempPath(temp);
        const fs::path work = fs::path(temp) / "pretax-two-files";
        fs::remove_all(work);
        fs::create_directories(work);
        // The streams are temporaries and close at the end of the statement, so both files are
        // complete when they are zipped. ZipFiles takes several names in one text, separated by
        // line breaks.
        for (const char* name : {"a.json", "b.json"}) std::ofstream(work / name) << "{}";
        ASSERT_TRUE(GetGlobalBaseFuncs()->ZipFiles((work / "a.json").string() + "\n" + (work / "b.json").string(),
                                                   (work / "two.zip").string()));
        twoFiles = Base64EncodeStr(ReadFile((work / "two.zip").string()));
        fs::remove_all(work);
    }
    struct Case {
        const char* name;
        const char* key;
        json value;
        const char* message;
    };
    // The messages tell two stages apart: what cannot be unpacked fails with the unpacking error,
    // while a readable archive with two files or none fails at the count. The "no file" text is
    // built with explicit lengths, because a zero byte would otherwise end it.
    const Case cases[] = {
        {"server refusal", "nd001.fail", {{"code", "10301"}, {"message", "您还未取得该单位的办税授权。"}},
         "您还未取得该单位的办税授权。"},
        {"entry outside its folder", "nd001.data", escaping, "解析反馈文件失败。原因：解压缩失败。"},
        {"no archive", "nd001.data", Base64EncodeStr("not a zip"), "解析反馈文件失败。原因：解压缩失败。"},
        {"two files", "nd001.data", twoFiles, "解析反馈文件失败。原因：解压缩后文件的数量不等于1。"},
        {"no file", "nd001.data", Base64EncodeStr(std::string("PK\x05\x06", 4) + std::string(18, '\0')),
         "解析反馈文件失败。原因：解压缩后文件的数量不等于1。"},
    };
    // With the calculation following, the save's read of the waiting payees runs beside the
    // exchange: its failure still stores nothing.
    InsertDetail("QWT_YKYJ_GZXJB", "P1", "0101", {{"SDYF", std::string(kMonth)}, {"GXBZ", std::int64_t{1}}});
    // Both modes must fail alike, although the second one has a read under way while the exchange
    // fails.
    for (const bool follows : {false, true}) {
        auto manager = makeCom<TYKYJPreviousTaxManager>();
        manager->setCalculationFollows(follows);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (follows ? ", calculation follows" : ""));
            TestNet::get().reset();
            ASSERT_TRUE(TestNet::get().putState(c.key, c.value));
            ComPtr<IYKYJPreviousTaxItems> items;
            EXPECT_EQ(manager->Download("tbsOnline", items, nullptr), -1);
            // The text is searched and not compared as a whole, since the manager may put its own
            // words around the message of the exchange.
            EXPECT_NE(ErrorText(manager.get()).find(c.message), std::string::npos) << ErrorText(manager.get());
            const auto rows = StoredRows();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(amountOf(rows[0], "SRE"), money("5.00"));
        }
    }
}

// Downloaded for the calculation that follows, the payees whose month's wage row waits (read
// while the answer is awaited) get their earlier months' wage row clear, as a save of the same
// list would give them; every other row keeps its mark.
TEST_F(PreTaxOnlineTest, TheRowsTheCalculationClearsGoInClearFromTheServersAnswer) {
    const std::pair<const char*, std::int64_t> wages[] = {{"P1", 1}, {"P2", 0}, {"P3", 1}};
    json parts = json::array();
    for (const auto& [nsrid, gxbz] : wages) {
        // nsrid points to characters, so adding 1 skips the "P": "P1" gives "1" and so the file
        // number "Z1".
        const std::string zrrdah = std::string("Z") + (nsrid + 1);
        Payee(nsrid, zrrdah);
        InsertDetail("QWT_YKYJ_GZXJB", nsrid, "0101", {{"SDYF", std::string(kMonth)}, {"GXBZ", gxbz}});
        parts.push_back(Part(zrrdah, "0101", "100.00"));
    }
    // A second item for P1, whose wage row waits. It must keep its mark, since only the earlier
    // months' wage row is cleared.
    parts.push_back(Part("Z1", "0402", "20.00"));
    ASSERT_TRUE(TestNet::get().putState(StateKey(), {{TestNet::Bmbh, parts}}));
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    manager->setCalculationFollows(true);
    ComPtr<IYKYJPreviousTaxItems> items;
    ASSERT_EQ(manager->Download("tbsOnline", items, nullptr), 0) << ErrorText(manager.get());
    EXPECT_EQ(TestNet::get().postCount("ND001"), 1);
    std::string flags;
    for (const auto& row : StoredRows()) flags += row.at("NSRID") + "/" + row.at("SDXM") + "/" + row.at("GXBZ") + " ";
    // The month starts without stored rows, so all four records arrive as changed. P1 and P3 have
    // a waiting wage row and go in with 0; P2, whose wage row is settled, and P1's other item keep
    // the 1.
    EXPECT_EQ(flags, "P1/0101/0 P1/0402/1 P2/0101/1 P3/0101/0 ");
}

// The first half unpacks an answer by hand to fix the format the client relies on: JSON envelope,
// Base64 text, zip, one JSON file. The second half checks that the client, doing the same through
// the temporary folder, clears up after itself.
TEST_F(PreTaxOnlineTest, TheAnswerIsOneJsonFileInABase64ZipAndLeavesNoFilesBehind) {
    Payee("P1", "Z1");
    ASSERT_TRUE(TestNet::get().putState(StateKey(), {{TestNet::Bmbh, {Part("Z1", "0101", "10.00")}}}));
    // The stand-in's answer as the exchange returns it.
    auto cloud = TestNet::get().cloud();
    ComPtr<INetInfo> info;
    cloud->NewNetInfo("ND001", info);
    info->SetRequestData(json{{"djxh", TestNet::Djxh}, {"bmbh", TestNet::Bmbh}, {"sftshqqtbmsj", "Y"},
                              {"skssqq", "2019-10-01"}, {"skssqz", "2019-10-31"}}
                             .dump());
    ASSERT_EQ(cloud->HttpPost(info.get()), 0);
    std::string envelope;
    info->GetResponseData(envelope);
    // A missing "data" member gives an empty text here instead of an exception, and the assertion
    // that follows reports it.
    const std::string zip = Base64DecodeStr(json::parse(envelope).value("data", ""));
    ASSERT_FALSE(zip.empty());
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    std::string temp;
    subApp->GetTempPath(temp);
    ASSERT_FALSE(temp.empty());
    const fs::path work = fs::path(temp) / "pretax-answer-check";
    fs::remove_all(work);
    fs::create_directories(work);
    {
        // The block closes the stream, so the archive is complete on disk before it is unpacked.
        std::ofstream out(work / "a.zip", std::ios::binary);
        out << zip;
    }
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    std::string list;
    ASSERT_TRUE(funcs->UnzipFile((work / "a.zip").string(), (work / "out/").string(), list));
    // The unpacked files come back as one text with a name per line. The names can be opened as
    // they are, without adding the folder.
    const auto files = split(list, "\r\n", true);
    ASSERT_EQ(files.size(), 1u);
    const json content = json::parse(ReadFile(files.front()));
    EXPECT_EQ(content["wqsbljslbDTOList"][0].value("bmbh", ""), TestNet::Bmbh);
    // With rows in the own department alone, the list that would lead to further requests is
    // empty.
    EXPECT_EQ(content["wqsbWfhbmbhDTOList"].size(), 0u);
    fs::remove_all(work);

    // The client's download removes its archive and unpacked folder.
    auto before = [&] {
        // Lists the temporary folder with everything below it. The order of directory iteration is
        // not specified, so the names are sorted; otherwise two equal listings could differ.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(temp)) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken after this test has removed its own work folder and before the client runs, so any
    // difference afterwards was left by the download.
    const auto earlier = before();
    Outcome run = Download(TTaxBaseSource::tbsOnline);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(before(), earlier);
}

// ---- the parser of the answers ------------------------------------------------------------------

// The income part ("wqsbljslbDTOList") of an answer text, parsed from a copy that the part keeps;
// none when the text or the part is missing.
ComPtr<IFastJson> IncomePartOf(std::string text) {
    // A text that cannot be parsed leaves parsed empty, and then rows stays empty too; callers
    // assert the result before handing it to the parser.
    ComPtr<IFastJson> parsed, rows;
    CreateFastJson(text, true, true, parsed);
    if (parsed) parsed->SubJson("wqsbljslbDTOList", rows);
    return rows;
}

// Departments are summed within one answer by the same rules as across several. The parts also
// name their members in different order, so the parser must not rely on a fixed sequence.
TEST(PreTaxAnswerTest, SeveralDepartmentRowsOfOneAnswerAreSummed) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // Three parts for the same payee and item: incomes of 1.10, "abc" and 2.20 give 3.30. The part
    // with the unreadable income still takes part in the rest and supplies the largest basic
    // deduction, 10000.00 against 5000.00 and 1.00.
    std::string text =
        R"({"wqsbljslbDTOList":[{"xh":"1","bmbh":"BMX","yspzzyxx":"","sbwqsjDTOList":[{"zrrdah":"Z1","sdxmDm":"0101",)"
        R"("ljsre":"1.10","ljfy":"0","ljmssr":"0","ljzxkchj":"0","ljqtkchj":"0","ljzykcdjze":"0","ljjmse":"0",)"
        R"("ljyyjse":"0","ybtse":"0","ljjbjcfy":"5000.00"}]},{"xh":"2","bmbh":"BMY","yspzzyxx":"",)"
        R"("sbwqsjDTOList":[{"sdxmDm":"0101","zrrdah":"Z1","ljsre":"abc","ljfy":"0","ljmssr":"0","ljzxkchj":"0",)"
        R"("ljqtkchj":"0","ljzykcdjze":"0","ljjmse":"0","ljyyjse":"0","ybtse":"0","ljjbjcfy":"10000.00"},)"
        R"({"sdxmDm":"0101","zrrdah":"Z1","ljsre":"2.20","ljfy":"0","ljmssr":"0","ljzxkchj":"0",)"
        R"("ljqtkchj":"0","ljzykcdjze":"0","ljjmse":"0","ljyyjse":"0","ybtse":"0","ljjbjcfy":"1.00"}]}],)"
        R"("wqsbWfhbmbhDTOList":[]})";
    const ComPtr<IFastJson> rows = IncomePartOf(text);
    ASSERT_TRUE(rows);
    TServerDownloader downloader(kMonth);
    TMainNodes nodes;
    ASSERT_TRUE(downloader.DoParseIncomePart(rows.get(), nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);
    ASSERT_EQ(nodes.nodes[0].subNodes.size(), 1u);
    const auto& sub = nodes.nodes[0].subNodes[0];
    EXPECT_EQ(sub.ljsre, money("3.30"));  // text that is no amount counts 0
    EXPECT_EQ(sub.ljjbjcfy, money("10000.00"));
    // Neither BMX nor BMY is the agent's own department, so rows being present is not enough to
    // set this flag.
    EXPECT_FALSE(downloader.ownDeptHasData());
}

// A missing member is treated differently from an unreadable one. Text that is no amount counts 0,
// but without "ljfy" the whole answer fails, since a silent 0 would give wrong totals. "ljjbjcfy"
// is missing here too, which is allowed.
TEST(PreTaxAnswerTest, AnIncomePartWithoutARequiredAmountFailsTheAnswer) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    std::string text =
        R"({"wqsbljslbDTOList":[{"xh":"1","bmbh":"BMX","yspzzyxx":"","sbwqsjDTOList":[{"zrrdah":"Z1","sdxmDm":"0101",)"
        R"("ljsre":"1.10","ljmssr":"0","ljzxkchj":"0","ljqtkchj":"0","ljzykcdjze":"0","ljjmse":"0",)"
        R"("ljyyjse":"0","ybtse":"0"}]}]})";
    const ComPtr<IFastJson> rows = IncomePartOf(text);
    ASSERT_TRUE(rows);
    TServerDownloader downloader(kMonth);
    TMainNodes nodes;
    EXPECT_FALSE(downloader.DoParseIncomePart(rows.get(), nodes));
    EXPECT_EQ(downloader.errorInfo()->GetErrorCode(), 1000001);
    std::string message;
    downloader.errorInfo()->GetErrorMsg(message);
    // Looking for the prefix at position 0 alone checks that the message begins with the method's
    // name; the next check asks that it names the missing member.
    EXPECT_EQ(message.rfind("[TServerDownloader.DoParseIncomePart]", 0), 0u) << message;
    EXPECT_NE(message.find("ljfy"), std::string::npos) << message;
}

// Each amount text as the answer's reader takes it: the servers' plain form read in one pass,
// every other form as Currency reads it (what is no amount counts 0).
TEST(PreTaxAnswerTest, EachAmountTextReadsAsCurrencyReadsIt) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The table pins the limits of the reading: four decimals with ties going to the even digit,
    // so 1.23455 and 1.23465 both give 1.2346; no exponents; no trailing letters. A leading blank
    // or plus is accepted, as are a missing digit before or after the point.
    const std::pair<const char*, const char*> cases[] = {
        {"1.10", "1.10"},          {"-2.5", "-2.50"},         {"0", "0"},
        {"12345678901234.5678", "12345678901234.5678"},       {"123456789012345.25", "123456789012345.25"},
        {"1.23455", "1.2346"},     {"1.23465", "1.2346"},     {" 3.00", "3.00"},
        {"+4.00", "4.00"},         {"abc", "0"},              {"", "0"},
        {"-", "0"},                {"1.", "1"},               {".5", "0.5"},
        {"-0.00", "0"},            {"1e3", "0"},              {"7.0001", "7.0001"},
        {"00012.30", "12.30"},     {"5.00x", "0"},            {"-99999999999999.9999", "-99999999999999.9999"},
    };
    static_assert(std::size(cases) % 10 == 0, "ten amounts a part");
    // The names are in the same order as the fields in got[] further down, so a text and its
    // result share the same index. A change in one list needs the same change in the other.
    const char* const amounts[] = {"ljsre", "ljmssr", "ljzxkchj", "ljqtkchj", "ljjmse",
                                   "ljzykcdjze", "ljfy", "ljyyjse", "ybtse", "ljjbjcfy"};
    std::string text = R"({"wqsbljslbDTOList":[{"xh":"1","bmbh":"BMX","sbwqsjDTOList":[)";
    // Each group of ten texts becomes one part with its own file number, Z0 and Z1. Separate
    // payees keep the amounts from being added together, so each field shows the reading of a
    // single text.
    for (std::size_t part = 0; part < std::size(cases) / 10; ++part) {
        text += std::string(part ? "," : "") + R"({"zrrdah":"Z)" + std::to_string(part) + R"(","sdxmDm":"0101")";
        for (std::size_t a = 0; a < 10; ++a)
            text += std::string(",\"") + amounts[a] + "\":\"" + cases[part * 10 + a].first + "\"";
        text += "}";
    }
    text += R"(]}],"wqsbWfhbmbhDTOList":[]})";
    const ComPtr<IFastJson> rows = IncomePartOf(text);
    ASSERT_TRUE(rows);
    TServerDownloader downloader(kMonth);
    TMainNodes nodes;
    ASSERT_TRUE(downloader.DoParseIncomePart(rows.get(), nodes));
    ASSERT_EQ(nodes.nodes.size(), std::size(cases) / 10);
    // In the second part the negative amount falls on the basic deduction. It is expected
    // unchanged, so the search for the largest value has to start from the first one found and not
    // from 0.
    for (std::size_t part = 0; part < nodes.nodes.size(); ++part) {
        ASSERT_EQ(nodes.nodes[part].subNodes.size(), 1u);
        const auto& sub = nodes.nodes[part].subNodes[0];
        const Currency got[] = {sub.ljsre, sub.ljmssr, sub.ljzxkchj, sub.ljqtkchj, sub.ljjmse,
                                sub.ljzykcdjze, sub.ljfy, sub.ljyyjse, sub.ybtse, sub.ljjbjcfy};
        for (std::size_t a = 0; a < 10; ++a)
            EXPECT_EQ(got[a], money(cases[part * 10 + a].second)) << "\"" << cases[part * 10 + a].first << "\"";
    }
}

// Payees past the index's first size, a first department's and then another's in the reverse
// order: every payee one node, found by its number, its two departments' amounts summed.
TEST(PreTaxAnswerTest, ManyPayeesOfTwoDepartmentsAreEachOneNodeFoundByNumber) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    constexpr int kPayees = 3000;
    // Builds the answer of one department with all payees; payee i has the income i.00. In reverse
    // the first part written is payee 2999 and the last is payee 0, with number and amount still
    // belonging together.
    auto answer = [&](const char* dept, bool reverse) {
        std::string text = std::string(R"({"wqsbljslbDTOList":[{"xh":"1","bmbh":")") + dept + R"(","sbwqsjDTOList":[)";
        for (int n = 0; n < kPayees; ++n) {
            const int i = reverse ? kPayees - 1 - n : n;
            text += std::string(n ? "," : "") + R"({"zrrdah":"ZRR)" + std::to_string(100000 + i) +
                    R"(","sdxmDm":"0101","ljsre":")" + std::to_string(i) + R"(.00","ljmssr":"0","ljzxkchj":"0",)" +
                    R"("ljqtkchj":"0","ljjmse":"0","ljzykcdjze":"0","ljfy":"0","ljyyjse":"0","ybtse":"0","ljjbjcfy":"0"})";
        }
        return text + R"(]}],"wqsbWfhbmbhDTOList":[]})";
    };
    // The same nodes go through both calls: the parser adds to what is there and does not start
    // afresh, which is how several departments come together.
    TServerDownloader downloader(kMonth);
    TMainNodes nodes;
    const ComPtr<IFastJson> first = IncomePartOf(answer("BMX", false));
    ASSERT_TRUE(downloader.DoParseIncomePart(first.get(), nodes));
    const ComPtr<IFastJson> second = IncomePartOf(answer("BMY", true));
    ASSERT_TRUE(downloader.DoParseIncomePart(second.get(), nodes));
    ASSERT_EQ(nodes.nodes.size(), static_cast<std::size_t>(kPayees));
    for (int i = 0; i < kPayees; ++i) {
        const std::string number = "ZRR" + std::to_string(100000 + i);
        const std::size_t at = nodes.find(number);
        // A node's position is that of its payee's first appearance. The reversed second answer
        // must not move any, so payee i is still found at index i, with i + i as his income.
        ASSERT_EQ(at, static_cast<std::size_t>(i)) << number;
        ASSERT_EQ(nodes.nodes[at].subNodes.size(), 1u) << number;
        EXPECT_EQ(nodes.nodes[at].subNodes[0].ljsre, Currency::fromInt(2 * i)) << number;
    }
    // The number just past the last payee and the empty number are both unknown; the search has to
    // end with npos even in a well-filled index.
    EXPECT_EQ(nodes.find("ZRR" + std::to_string(100000 + kPayees)), TMainNodes::npos);
    EXPECT_EQ(nodes.find(""), TMainNodes::npos);
}

}  // namespace pretax_download_cases
}  // namespace qwt::wagetax::test
