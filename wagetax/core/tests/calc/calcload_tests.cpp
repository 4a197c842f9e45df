// Loading the month for calculation: the results of each item read back into calculation rows,
// the labour modes, the payees without a register record, the refusal of codes that are no item,
// the row factory, and the payees still to calculate.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "testing/support/progress.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/splititem.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::TestEnv;

namespace {

// One LoadData call's answer and its two lists. The result starts at -1, the value a refused load
// returns, so an untouched Loaded never passes for a success.
struct Loaded {
    std::int32_t result = -1;
    ComPtr<IYKYJCalcItems> items, withoutPayee;
};

// A null params calls the form without a parameter string; any other pointer, even to an empty
// string, calls the second form. Both list pointers go in empty, so a caller that reads a list's
// count relies on LoadData having created it.
Loaded load(TYKYJTaxCalcManager& manager, const std::string& code, const std::string* params,
            IProgressView* view = nullptr) {
    Loaded out;
    out.result = params ? manager.LoadData(code, out.items, *params, view, out.withoutPayee)
                        : manager.LoadData(code, out.items, view, out.withoutPayee);
    return out;
}

// Copies the list into a vector so that tests can use a range loop. The list check stands in the
// loop condition, so a null list gives an empty vector instead of a crash.
std::vector<ComPtr<IYKYJCalcItem>> rowsOf(IYKYJCalcItems* list) {
    std::vector<ComPtr<IYKYJCalcItem>> rows;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IYKYJCalcItem> item;
        list->GetItem(i, item);
        rows.push_back(item);
    }
    return rows;
}

// Turns a getter that writes to an out parameter into a value that fits inside an expectation. The
// getter is passed as a member pointer, so one helper serves SDXM, SDZM and WYID alike.
std::string text(IYKYJCalcItem* item, void (IYKYJCalcItem::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}
std::string monthOf(IYKYJCalcItem* item) {
    std::string out;
    item->GetSDYF(out);
    return out;
}
std::string nsridOf(IYKYJCalcItem* item) {
    std::string out;
    item->GetNSRID(out);
    return out;
}

// "payee/sub-item/row id" of every row, sorted.
std::set<std::string> keysOf(IYKYJCalcItems* list) {
    // A row without a row id gives a key that ends in a slash, such as P001/0402/. Being a set,
    // the result folds equal keys into one, so it shows which rows are present but not whether one
    // came twice.
    std::set<std::string> keys;
    for (const auto& row : rowsOf(list))
        keys.insert(nsridOf(row.get()) + "/" + text(row.get(), &IYKYJCalcItem::GetSDZM) + "/" +
                    text(row.get(), &IYKYJCalcItem::GetWYID));
    return keys;
}

// Two continuous and two one-off labour results, and an author's result in the same table.
void InsertLabourResults() {
    // All four payees are registered, so none of these rows belongs in the list of rows without a
    // payee.
    for (const char* id : {"P001", "P002", "P003", "P004"}) AddPayee(id);
    // The continuous results carry their own SRE and FY and get no detail row here, so the 6000
    // expected for P001 can only come from the result table.
    InsertResult(kFgzxjLjJsb, "P001", {{"SDXM", std::string("0402")}, {"SRE", money("30000")}, {"FY", money("6000")},
                                       {"YNSE", money("480.5")}});
    InsertResult(kFgzxjLjJsb, "P002", {{"SDXM", std::string("0403")}, {"SRE", money("20000")}});
    // Both one-off rows belong to P003 and have the same SRE and YNSE. They differ in sub-item,
    // row id and FY (800 against 1000), so a join on the payee alone would mix up their
    // deductions.
    for (const auto& [sdxm, wyid, fy] : {std::tuple{"0401", "W1", "800"}, std::tuple{"0499", "W2", "1000"}}) {
        InsertDetail("QWT_YKYJ_FGZXJB", "P003", sdxm,
                     {{"WYID", std::string(wyid)}, {"SRE", money("5000")}, {"FY", money(fy)}});
        InsertResult(kFgzxjJsb, "P003", {{"SDXM", std::string(sdxm)}, {"WYID", std::string(wyid)},
                                         {"YNSE", money("840.25")}});
    }
    // The author's row lies in the same detail and result tables as P003's labour rows. Only its
    // sub-item 0500 tells it apart, so a labour load has to leave it out and an author load has to
    // pick it.
    InsertDetail("QWT_YKYJ_FGZXJB", "P004", "0500", {{"WYID", std::string("W3")}, {"SRE", money("4000")}});
    InsertResult(kFgzxjJsb, "P004", {{"SDXM", std::string("0500")}, {"WYID", std::string("W3")}});
}

TEST(CalcLoadTest, LabourModesReadTheirOwnTableAndNoModeReadsBoth) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    InsertLabourResults();
    const std::set<std::string> continuous{"P001/0402/", "P002/0403/"};
    const std::set<std::string> oneOff{"P003/0401/W1", "P003/0499/W2"};
    std::set<std::string> both = continuous;
    both.insert(oneOff.begin(), oneOff.end());
    // The third string is not empty but has no LWBC entry. It has to behave like the form without
    // parameters and read both tables.
    const std::string accumulate = "LWBC=ACCUMULATE;", individual = "LWBC=INDIVIDUAL;", none = "SAVETYPE=X;";
    const struct {
        const std::string* params;  // none: the first form
        std::set<std::string> keys;
    } cases[] = {{&accumulate, continuous}, {&individual, oneOff}, {&none, both}, {nullptr, both}};
    // One manager serves all four cases, so a mode chosen by one load must not carry over into the
    // next.
    auto manager = makeCom<TYKYJTaxCalcManager>();
    const std::string labour = ItemCodeOf(CalcItemKind::Labor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params ? *c.params : std::string("first form"));
        auto loaded = load(*manager, labour, c.params);
        // The lambda runs only when the assertion fails, since gtest evaluates the streamed text
        // only then. It fetches the manager's own error message for the report.
        ASSERT_EQ(loaded.result, 0) << [&] { std::string m; manager->errorInfo()->GetErrorMsg(m); return m; }();
        EXPECT_EQ(keysOf(loaded.items.get()), c.keys);
        EXPECT_EQ(loaded.withoutPayee->GetCount(), 0);
        for (const auto& row : rowsOf(loaded.items.get())) {
            // Every row is a labour row of the declaration month, whatever its sub-item.
            EXPECT_EQ(text(row.get(), &IYKYJCalcItem::GetSDXM), labour);
            EXPECT_EQ(monthOf(row.get()), "201901");
            // Payee and row id joined without a separator. A continuous row has an empty row id,
            // so P001 stays P001, while the second one-off row of P003 becomes P003W2.
            const std::string id = nsridOf(row.get()) + text(row.get(), &IYKYJCalcItem::GetWYID);
            if (id == "P001") {
                EXPECT_EQ(row->GetFY(), money("6000"));
                EXPECT_EQ(row->GetYNSE(), money("480.5"));
            }
            if (id == "P003W2") {
                EXPECT_EQ(row->GetFY(), money("1000"));  // from the detail row of its own row id
                // The tax comes from the result row while FY above comes from the detail row, so
                // this row proves both halves of the join.
                EXPECT_EQ(row->GetYNSE(), money("840.25"));
            }
        }
    }
}

TEST(CalcLoadTest, AuthorsRemunerationReadsOnlyItsOwnOneOffRows) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    InsertLabourResults();
    auto manager = makeCom<TYKYJTaxCalcManager>();
    const std::string author = ItemCodeOf(CalcItemKind::Royalty);
    auto loaded = load(*manager, author, nullptr);
    ASSERT_EQ(loaded.result, 0);
    EXPECT_EQ(keysOf(loaded.items.get()), (std::set<std::string>{"P004/0500/W3"}));
    // The count is checked besides the keys because the key set would hide a row that was read
    // twice.
    ASSERT_EQ(loaded.items->GetCount(), 1);
    ComPtr<IYKYJCalcItem> row;
    loaded.items->GetItem(0, row);
    EXPECT_EQ(text(row.get(), &IYKYJCalcItem::GetSDXM), author);
    EXPECT_EQ(row->GetSRE(), money("4000"));
}

// Every other item: its result joined with its detail row, read into a row of the item's class.
TEST(CalcLoadTest, EveryItemReadsItsResultJoinedWithItsDetail) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    using K = CalcItemKind;
    // Wages, labour and author's remuneration are absent because the other tests here load them.
    // An item added to this list needs a detail table, a result table and a code that LoadData
    // accepts.
    for (K kind : {K::QNJ, K::NJLQ, K::JCLDHTYCXBC, K::TQTX, K::GQJL, K::YQFZRSR, K::DWDJXZGSF, K::NTBC,
                   K::SSDYXSYYLJ}) {
        const std::string code = ItemCodeOf(kind);
        SCOPED_TRACE(code);
        // The amounts differ from column to column, so a value read from the wrong column shows up
        // as a wrong number.
        InsertDetail(DetailTableOf(kind), "P001", code,
                     {{"SRE", money("12000.34")}, {"MSSD", money("100")}, {"JMSE", money("1.5")},
                      {"YKJSE", money("20.01")}, {"ZYKCDJZE", money("3")}});
        // These results are stored as given and must come back unchanged. The 7 of YBTSE does not
        // follow from the other amounts (357.01 less 1.5 and 20.01 would be 335.50), so a load
        // that recalculated would fail here.
        Row result{{"SDXM", code}, {"YNSSDE", money("11900.34")}, {"YNSE", money("357.01")}, {"YBTSE", money("7")}};
        // The annual bonus keeps its own deduction with its result; the others read the detail's.
        if (kind == K::QNJ) result.emplace_back("ZYKCDJZE", money("4"));
        InsertResult(ResultTableOf(kind), "P001", result);
        auto manager = makeCom<TYKYJTaxCalcManager>();
        auto loaded = load(*manager, code, nullptr);
        ASSERT_EQ(loaded.result, 0) << [&] { std::string m; manager->errorInfo()->GetErrorMsg(m); return m; }();
        ASSERT_EQ(loaded.items->GetCount(), 1);
        ComPtr<IYKYJCalcItem> row;
        loaded.items->GetItem(0, row);
        EXPECT_EQ(text(row.get(), &IYKYJCalcItem::GetSDXM), code);
        EXPECT_EQ(nsridOf(row.get()), "P001");
        EXPECT_EQ(row->GetSRE(), money("12000.34"));
        // The MSSD column of the detail row is read back through GetMSSR; the two names differ.
        EXPECT_EQ(row->GetMSSR(), money("100"));
        EXPECT_EQ(row->GetYKJSE(), money("20.01"));
        EXPECT_EQ(row->GetZYKCDJZE(), money(kind == K::QNJ ? "4" : "3"));
        EXPECT_EQ(row->GetYNSSDE(), money("11900.34"));
        EXPECT_EQ(row->GetYNSE(), money("357.01"));
        EXPECT_EQ(row->GetYBTSE(), money("7"));
        // No LJSRE is inserted for this item, so the sum equals SRE alone, 12000.34. JMSE is
        // compared for the other items only.
        if (kind == K::GQJL) {
            EXPECT_EQ(row->GetSREHJ(), money("12000.34"));  // SRE + LJSRE
        } else {
            EXPECT_EQ(row->GetJMSE(), money("1.5"));
        }
    }
}

TEST(CalcLoadTest, WageRowsOfPayeesNoLongerRegisteredGoToTheirOwnList) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertResult(kGzxjJsb, "P001", {{"SRE", money("8000.01")}, {"JCFY", money("5000")}, {"YBTSE", money("90.03")}});
    // P009 gets a result but is never added as a payee, which is what sends its row to the second
    // list.
    InsertResult(kGzxjJsb, "P009", {{"SRE", money("6000")}});
    // Another month's and another agent's rows stay out.
    InsertRow(kGzxjJsb, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"SDYF", std::string("201902")},
                         {"NSRID", std::string("P001")}});
    // This row has the right month and a registered payee and differs only in the agent id, so the
    // agent filter alone keeps it out.
    InsertRow(kGzxjJsb, {{"KJYWRID", std::int64_t{TestEnv::AgentId + 1}}, {"SDYF", std::string(TestEnv::Month)},
                         {"NSRID", std::string("P001")}});
    auto manager = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<RecordingProgressView>();
    // Lists the caller hands in are emptied first.
    Loaded loaded;
    manager->NewCalcItems(loaded.items);
    manager->NewCalcItems(loaded.withoutPayee);
    ComPtr<IYKYJCalcItem> stale;
    manager->NewCalcItem(ItemCodeOf(CalcItemKind::Wage), stale);
    // The same stale row goes into both lists. If LoadData appended instead of emptying, each
    // count below would be 2 instead of 1.
    loaded.items->Add(stale.get());
    loaded.withoutPayee->Add(stale.get());
    // Even an empty parameter string selects the second form, because the overload is chosen by
    // the argument and not by its content.
    const std::string params;
    ASSERT_EQ(manager->LoadData(ItemCodeOf(CalcItemKind::Wage), loaded.items, params, view.get(), loaded.withoutPayee), 0);
    ASSERT_EQ(loaded.items->GetCount(), 1);
    ASSERT_EQ(loaded.withoutPayee->GetCount(), 1);
    ComPtr<IYKYJCalcItem> row;
    loaded.items->GetItem(0, row);
    EXPECT_EQ(nsridOf(row.get()), "P001");
    EXPECT_EQ(row->GetSRE(), money("8000.01"));
    EXPECT_EQ(row->GetJCFY(), money("5000"));
    EXPECT_EQ(row->GetYBTSE(), money("90.03"));
    loaded.withoutPayee->GetItem(0, row);
    EXPECT_EQ(row->GetSRE(), money("6000"));
    // The second form starts the view and leaves it to the caller to end.
    ASSERT_EQ(view->starts.size(), 1u);
    EXPECT_EQ(view->starts[0].text, "正在加载数据...");
    EXPECT_EQ(view->starts[0].caption, "进度");
    EXPECT_EQ(view->finishes, 0);
    // The first form ends what it started.
    auto first = makeCom<RecordingProgressView>();
    // The lists still hold the rows of the load before and are handed in again, this time to the
    // first form.
    ASSERT_EQ(manager->LoadData(ItemCodeOf(CalcItemKind::Wage), loaded.items, first.get(), loaded.withoutPayee), 0);
    EXPECT_TRUE(first->balanced());
    EXPECT_EQ(first->starts.size(), 1u);
}

TEST(CalcLoadTest, CodesThatAreNoIncomeItemAreRefusedWithTheirCode) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto manager = makeCom<TYKYJTaxCalcManager>();
    // 0101 and 0402 are sub-item codes, and LoadData takes item codes only. The empty code is
    // refused too, and its message simply has nothing between the comma and the rest. The last
    // code contains quotes and must appear in the message exactly as it was given.
    for (const std::string code : {"0101", "0402", "", "0100' OR '1'='1"}) {
        SCOPED_TRACE(code);
        auto view = makeCom<RecordingProgressView>();
        Loaded loaded;
        EXPECT_EQ(manager->LoadData(code, loaded.items, std::string("LWBC=INDIVIDUAL;"), view.get(), loaded.withoutPayee),
                  -1);
        EXPECT_EQ(manager->errorInfo()->GetErrorCode(), 1);
        std::string message;
        manager->errorInfo()->GetErrorMsg(message);
        EXPECT_EQ(message, "加载税款数据失败，" + code + "不是有效的所得项目代码。");
        // The code is checked before the progress view is started, so a refusal leaves no open
        // progress for the caller to end.
        EXPECT_TRUE(view->starts.empty());
    }
}

TEST(CalcLoadTest, AFailingStatementAnswersTheDatabaseMessage) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The detail table's name comes from the item's manager, so changing it in the double makes
    // the load's own statement fail inside the database.
    env.qnj->tableName = "QWT_YKYJ_NO_SUCH_TABLE";
    auto manager = makeCom<TYKYJTaxCalcManager>();
    auto loaded = load(*manager, ItemCodeOf(CalcItemKind::QNJ), nullptr);
    EXPECT_EQ(loaded.result, -1);
    EXPECT_EQ(manager->errorInfo()->GetErrorCode(), 1);
    std::string message;
    manager->errorInfo()->GetErrorMsg(message);
    EXPECT_EQ(message, DbRefused("no such table: QWT_YKYJ_NO_SUCH_TABLE"));
}

TEST(CalcLoadTest, NewCalcItemMakesTheItemsClassForTheDeclarationMonth) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The month is moved away from the environment's 201901, so a row can carry 201903 only by
    // taking it from the declaration.
    env.setMonth("201903");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    const std::string labour = ItemCodeOf(CalcItemKind::Labor);
    // Labour sub-items are accepted here and give a row with the labour item's code, although
    // LoadData refuses 0402. The wage sub-item 0101 is not folded in this way and gives no row.
    const struct {
        std::string code;
        std::string sdxm;  // empty: no row
    } cases[] = {
        {"0100", "0100"}, {"0402", labour}, {"0401", labour}, {labour, labour}, {"0500", "0500"}, {"0600", "0600"},
        {"0107", "0107"}, {"0114", "0114"}, {"0101", ""},     {"", ""},         {"0601", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ComPtr<IYKYJCalcItem> item;
        manager->NewCalcItem(c.code, item);
        if (c.sdxm.empty()) {
            EXPECT_FALSE(item);
            continue;
        }
        ASSERT_TRUE(item);
        EXPECT_EQ(text(item.get(), &IYKYJCalcItem::GetSDXM), c.sdxm);
        EXPECT_EQ(monthOf(item.get()), "201903");
    }
}

TEST(CalcLoadTest, InitStartsAndEndsItsViewAndCleansStaleResults) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", money("8000")}});
    InsertResult(kGzxjJsb, "P001", {});
    // P002 has a result without a wage row in the month, so Init must delete it. P001 has both and
    // keeps its result.
    InsertResult(kGzxjJsb, "P002", {});  // his wage row is gone
    auto manager = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<RecordingProgressView>();
    EXPECT_TRUE(manager->Init(view.get()));
    ASSERT_EQ(view->starts.size(), 1u);
    EXPECT_EQ(view->starts[0].text, "正在初始化数据...");
    EXPECT_EQ(view->starts[0].max, 100);
    EXPECT_EQ(view->starts[0].caption, "进度");
    EXPECT_TRUE(view->balanced());
    auto rows = QueryRows(std::string("SELECT NSRID FROM ") + kGzxjJsb);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["NSRID"], "P001");
    // Init also has to work without a progress view.
    EXPECT_TRUE(manager->Init(nullptr));
}

TEST(CalcLoadTest, UnCalcClerkListHoldsTheRegisteredPayeesFlaggedAnywhere) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    for (const char* id : {"P001", "P002", "P003", "P004", "P005"}) AddPayee(id);
    // Detail rows inserted without a GXBZ value count as flagged here; a row that should not be
    // pending sets it to 0 explicitly, as P004 does below.
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {});
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0102", {});  // twice flagged, listed once
    // P002 is flagged only in the previous-period rows, which count as well as the detail tables.
    InsertPrevious("P002", "0101");
    InsertDetail("QWT_YKYJ_SSDYXSYYLJMXB", "P003", "0114", {});
    InsertDetail("QWT_YKYJ_QNJMXB", "P004", "0103", {{"GXBZ", std::int64_t{0}}});  // calculated already
    InsertDetail("QWT_YKYJ_NTBCMXB", "P009", "0107", {});                         // not in the register
    InsertRow("QWT_YKYJ_FGZXJB", {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"SDYF", std::string("201902")},
                                  {"NSRID", std::string("P005")}, {"SDXM", std::string("0401")},
                                  {"GXBZ", std::int64_t{1}}});  // another month
    auto manager = makeCom<TYKYJTaxCalcManager>();
    ComPtr<INsrItems> payees;
    manager->UnCalcClerkList(payees);
    ASSERT_TRUE(payees);
    std::set<std::string> ids;
    for (int i = 0; i < payees->GetCount(); ++i) {
        ComPtr<INsrItem> payee;
        payees->GetItem(i, payee);
        std::string id;
        payee->GetNSRID(id);
        ids.insert(id);
    }
    EXPECT_EQ(ids, (std::set<std::string>{"P001", "P002", "P003"}));
    // The set above would hide P001 being listed twice, once for each flagged wage row; the list's
    // own count would then be 4.
    EXPECT_EQ(payees->GetCount(), 3);
}

TEST(CalcLoadTest, ThePendingCountHoldsEachFlaggedIdOnceWhereverItIsFlagged) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // Flagged rows overlap across tables on purpose: P001 has three of them and P003 two, and each
    // id may add only one to the count. P004 has a row that is not flagged and adds nothing.
    const struct {
        const char* table;
        const char* nsrid;
        const char* sdxm;
        bool flagged;
    } rows[] = {
        {"QWT_YKYJ_GZXJB", "P003", "0101", true},  {"QWT_YKYJ_GZXJB", "P001", "0101", true},
        {"QWT_YKYJ_GZXJB", "P001", "0102", true},  {"QWT_YKYJ_QNJMXB", "P001", "0103", true},
        {"QWT_YKYJ_QNJMXB", "P002", "0103", true}, {"QWT_YKYJ_QNJMXB", "p001", "0103", true},  // another id
        {"QWT_YKYJ_NTBCMXB", "P009", "0107", true},  // counted though not in the register
        {"QWT_YKYJ_NTBCMXB", "P004", "0107", false},
        {"QWT_YKYJ_SSDYXSYYLJMXB", "P003", "0114", true},
    };
    for (const auto& r : rows)
        InsertDetail(r.table, r.nsrid, r.sdxm, {{"GXBZ", std::int64_t{r.flagged ? 1 : 0}}});
    // P002 is already flagged in a detail table, so this row adds nothing. P005 is flagged nowhere
    // else and adds one.
    InsertPrevious("P002", "0101");
    InsertPrevious("P005", "0101");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    // Each call uses a new CalcRun but the same manager, so anything the manager keeps between
    // counts is put to the test. The count starts at -1 to show when it was not written. EXPECT is
    // used because gtest's ASSERT macros need a function that returns void.
    auto pending = [&] {
        CalcRun run;
        std::int32_t count = -1;
        EXPECT_TRUE(manager->PendingPayees(run, {}, &count));
        return count;
    };
    // P001, p001, P002, P003, P005, P009.
    EXPECT_EQ(pending(), 6);
    // Rows without an id count once, as the empty id does, wherever they are flagged.
    InsertDetail("QWT_YKYJ_GZXJB", "", "0101", {});
    // The row is inserted under a placeholder id and then set to NULL by the update, because the
    // id is passed to the helper as text.
    InsertDetail("QWT_YKYJ_QNJMXB", "NULL-1", "0103", {});
    ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_QNJMXB SET NSRID = NULL WHERE NSRID = 'NULL-1'"));
    // The empty id in one table and the NULL id in another fold into a single entry: 6 + 1 = 7,
    // not 8.
    EXPECT_EQ(pending(), 7);
    InsertDetail("QWT_YKYJ_NTBCMXB", "NULL-2", "0107", {});
    ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_NTBCMXB SET NSRID = NULL WHERE NSRID = 'NULL-2'"));
    // With the empty id deleted, two NULL ids in different tables remain. They still count as one
    // entry, so the total stays 7.
    ASSERT_TRUE(Execute("DELETE FROM QWT_YKYJ_GZXJB WHERE NSRID = ''"));
    EXPECT_EQ(pending(), 7) << "NULL ids only";
    // The wage table's part comes from the month's wage rows the manager holds for the wage
    // accumulation: rows written since are read again, not taken as they were.
    InsertDetail("QWT_YKYJ_GZXJB", "P007", "0101", {});
    EXPECT_EQ(pending(), 8) << "a wage row flagged since the last count";
    ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_GZXJB SET GXBZ = 0 WHERE NSRID = 'P003'"));
    EXPECT_EQ(pending(), 8) << "P003 is flagged in another table still";
    ASSERT_TRUE(Execute("UPDATE QWT_YKYJ_GZXJB SET GXBZ = 0 WHERE NSRID = 'P007'"));
    EXPECT_EQ(pending(), 7) << "a wage row cleared since";
}

TEST(CalcLoadTest, QueryNsrNeedCalcTaxAddsThePreviousPeriodFlagsOfTheItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    InsertDetail("QWT_YKYJ_QNJMXB", "P001", "0103", {});
    // P005 and, further down, P006 are not flagged, one in the detail table and the other in the
    // previous-period rows. Neither may appear in a result.
    InsertDetail("QWT_YKYJ_QNJMXB", "P005", "0103", {{"GXBZ", std::int64_t{0}}});
    InsertDetail("QWT_YKYJ_GZXJB", "P004", "0101", {});
    InsertPrevious("P002", "0400");
    InsertPrevious("P003", "0101");
    InsertPrevious("P006", "0101", {{"GXBZ", std::int64_t{0}}});
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    const struct {
        std::string table;
        // A std::set keeps its ids sorted and unique, so the vectors built from it below check the
        // order and the absence of duplicates along with the content.
        std::set<std::string> ids;
    } cases[] = {
        // Any item's previous-period flag counts for the other items ...
        {"QWT_YKYJ_QNJMXB", {"P001", "P002", "P003"}},
        // ... while wages take only the normal-wage previous-period rows.
        {"QWT_YKYJ_GZXJB", {"P004", "P003"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        std::vector<std::string> ids;
        ASSERT_TRUE(manager->QueryNsrNeedCalcTax(run, c.table, ids));
        // Each payee once, in order.
        EXPECT_EQ(ids, std::vector<std::string>(c.ids.begin(), c.ids.end()));
        // A list handed in is emptied first.
        ASSERT_TRUE(manager->QueryNsrNeedCalcTax(run, c.table, ids));
        EXPECT_EQ(ids, std::vector<std::string>(c.ids.begin(), c.ids.end()));
    }
    std::vector<std::string> ids;
    // The detail table's flagged payees, when the caller has them, are taken instead of queried.
    std::vector<std::string> flagged{"P007", "P001"};
    ASSERT_TRUE(manager->QueryNsrNeedCalcTax(run, "QWT_YKYJ_QNJMXB", ids, &flagged));
    EXPECT_EQ(ids, (std::vector<std::string>{"P001", "P002", "P003", "P007"}));
    // A table argument that is more than a plain table name is refused with false and must not be
    // executed. The count below is 2 because it includes P005, whose row is not flagged.
    EXPECT_FALSE(manager->QueryNsrNeedCalcTax(run, "QWT_YKYJ_QNJMXB; DELETE FROM QWT_YKYJ_QNJMXB", ids));
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM QWT_YKYJ_QNJMXB"), "2");
}

TEST(CalcLoadTest, FilteMinSDXMTakesTheSmallestSubItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto manager = makeCom<TYKYJTaxCalcManager>();
    auto splits = makeCom<TYKYJSplitItems>();
    // The string starts with a value so that the checks can tell a cleared result from an
    // untouched one. An empty list and a null list both have to clear it.
    std::string code = "X";
    manager->FilteMinSDXM(splits.get(), code);
    EXPECT_EQ(code, "");
    code = "X";
    manager->FilteMinSDXM(nullptr, code);
    EXPECT_EQ(code, "");
    // The smallest code is added in the middle, so taking simply the first or the last entry would
    // give 0104 or 0102.
    for (const char* sdxm : {"0104", "0101", "0102"}) {
        auto split = makeCom<TYKYJSplitItem>();
        split->SetSDXM(sdxm);
        splits->Add(static_cast<IYKYJSplitItem*>(split.get()));
    }
    manager->FilteMinSDXM(splits.get(), code);
    EXPECT_EQ(code, "0101");
}

}  // namespace
}  // namespace qwt::wagetax::test
