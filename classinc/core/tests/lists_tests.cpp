// The record list and the library's shared routines: look-ups, insertion, sorting, totals; the
// collective payees, the declaration file name and the relief texts.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/records/items.h"
#include "classinc/core/records/taxitems.h"
#include "classinc/core/tests/support/cienv.h"
#include "kernel/db/sqlbind.h"

namespace qwt::classinc::test {
namespace {

// Exercises the record lists in memory, the list that fills itself from a query, and a set of free
// routines for payees, file names and texts. The plain list is fed with small records and checked
// through look-ups after each change of order, since a position found earlier may no longer hold.
// The query list is given a count and a factory first and reads rows only when one is asked for.
// The fixture cleans no tables, so the test that uses the database empties its table itself.
class ListsTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_CIENV(); }
    // SRE and SREHS get the same amount and YBTSE is 1, so a list's YBTSE total equals its number
    // of records.
    static ComPtr<TQWT_FLSD_TaxItemLGH> rec(const char* nsrid, const char* sre, bool ncxys = false) {
        auto r = newRecord<TQWT_FLSD_TaxItemLGH>("0701", sre);
        r->SetNSRID(nsrid);
        r->SetNCXYS(ncxys);
        r->SetSREHS(money(sre));
        r->SetYBTSE(money("1"));
        return r;
    }
    // Reads one property from every row in list order, so a whole ordering can be compared at
    // once.
    static std::vector<std::string> column(TQWT_FLSD_TaxItems& list, const char* prop) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) out.push_back(textOf(list.taxItem(i), prop));
        return out;
    }
};

// The two payee ids differ in letter case alone, and each step changes the list before looking up
// again.
TEST_F(ListsTest, LookupsInsertionAndTotals) {
    auto list = makeCom<TQWT_FLSD_TaxItems>();
    auto a = rec("P1", "100");
    auto b = rec("p1", "200");
    EXPECT_EQ(list->AddTaxItem(a.get()), 0);
    EXPECT_EQ(list->AddTaxItem(b.get()), 1);
    // The payee's later record is found, letters without case.
    EXPECT_EQ(list->IndexOfNSRID("P1"), 1);
    // After the swap the record "P1" stands at 1 and "p1" at 0. Searching "p1" still gives 1, so
    // the later position wins over the exact spelling.
    list->Exchange(0, 1);
    EXPECT_EQ(list->IndexOfNSRID("p1"), 1);
    std::string wyid;
    a->GetWYID(wyid);
    // The position found by WYID follows the record from 0 to 1.
    EXPECT_EQ(list->IndexOfKey(wyid), 1);
    EXPECT_EQ(list->GetTotalSREHS(), money("300"));
    EXPECT_EQ(list->GetTotalYBTSE(), money("2"));
    // A second record of the same WYID is not inserted.
    auto twin = rec("P2", "5");
    twin->SetWYID(wyid);
    list->InsertTaxItem(0, twin.get());
    EXPECT_EQ(list->GetCount(), 2);
    // Both rows have item 0701. Starting at 1 the search gives 1; starting at 2, past the last
    // row, it gives -1.
    EXPECT_EQ(list->IndexOfSDXM("0701", 1), 1);
    EXPECT_EQ(list->IndexOfNsrSDXM("P1", "0701", 2), -1);
    // Returns the position the record had; the 200 of the other record is then the whole total.
    EXPECT_EQ(list->Remove(a.get()), 1);
    EXPECT_EQ(list->GetTotalSREHS(), money("200"));

    // IsUnique changes only on an empty list; a list that is not unique finds nothing by WYID.
    EXPECT_THROW(list->SetIsUnique(false), std::logic_error);
    // Emptying the list is what makes the following change of IsUnique acceptable. The record
    // itself lives on through its own pointer and is added again.
    list->Clear();
    list->SetIsUnique(false);
    list->AddTaxItem(a.get());
    EXPECT_EQ(list->IndexOfKey(wyid), -1);
    // The views reach the rows through the import-row face.
    ComPtr<IQWT_FLSD_ImportRow> row;
    list->GetTaxItem(0, row);
    EXPECT_TRUE(row);
    EXPECT_TRUE(list->IsTaxItemList());
}

// Sorting must use the property's type, not its text, and must leave the list alone when it cannot
// be done.
TEST_F(ListsTest, SortingByAmountBooleanAndMissingProperty) {
    auto list = makeCom<TQWT_FLSD_TaxItems>();
    list->AddTaxItem(rec("A", "20", true).get());
    list->AddTaxItem(rec("B", "1.5", false).get());
    list->AddTaxItem(rec("C", "300", true).get());
    list->AddTaxItem(rec("D", "7", false).get());
    // As text, 300 would come before 7; the order 1.50, 7.00, 20.00, 300.00 shows that amounts are
    // compared as numbers.
    EXPECT_EQ(list->SortBy("SRE", "", true, 0), 0);
    EXPECT_EQ(column(*list, "SRE"), (std::vector<std::string>{"1.50", "7.00", "20.00", "300.00"}));
    // A look-up after the sort must give the new position: C moved from 2 to 3.
    EXPECT_EQ(list->IndexOfNSRID("C"), 3);
    // Booleans order as integers: false before true.
    EXPECT_EQ(list->SortBy(" NCXYS ", "XM", false, 0), 0);
    EXPECT_EQ(column(*list, "NCXYS"), (std::vector<std::string>{"1", "1", "0", "0"}));
    // rec() does not set this property, yet the sort succeeds: a property counts as missing only
    // if the records do not have it.
    EXPECT_EQ(list->SortBy("CGYFS", "", true, 0), 0);
    // A property the records lack: nothing moves.
    const auto before = column(*list, "NSRID");
    EXPECT_EQ(list->SortBy("NOSUCH", "", true, 0), -1);
    // A missing second property also refuses the sort, even though the first one is valid.
    EXPECT_EQ(list->SortBy("SRE", "NOSUCH", true, 0), -1);
    EXPECT_EQ(column(*list, "NSRID"), before);
}

// Follows the query list through its whole life: set up, loaded by one access, changed, cleared,
// and finally failing on a row.
TEST_F(ListsTest, QueryListLoadsWholePagesOnDemandAndKeepsTotalsSetFromOutside) {
    auto db = TestEnv::get().db();
    EnsureClassincSchema(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    // Rows left by an earlier run would spoil the counts, so the table is emptied first.
    ASSERT_TRUE(ExecCommand(command.get(), "DELETE FROM QWT_FLSD_MXB", {}, reason)) << reason;
    // Generates 3000 rows in one statement, payee P1 with income 1 up to P3000 with 3000. Ordered
    // by SRE, the row at index i is therefore payee P(i + 1).
    ASSERT_TRUE(ExecCommand(command.get(),
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO QWT_FLSD_MXB (KJYWRID, NSRID, SDXM, SDYF, SRE) "
                            "SELECT 12, 'P' || i, '1001', '201901', i FROM n",
                            {}, reason))
        << reason;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    ASSERT_TRUE(OpenQuery(query.get(), "SELECT NSRID, SDXM, SRE FROM QWT_FLSD_MXB WHERE KJYWRID = ? ORDER BY SRE",
                          {std::int64_t{12}}, reason))
        << reason;
    // The second argument is the page size, 1000 rows.
    auto list = makeCom<TQWT_FLSD_QueryTaxItems>(nullptr, 1000);
    int made = 0;
    // The factory makes a bare record carrying just the item code; the list then fills in the
    // properties named in SetQueryWithProps. Counting the calls shows how many records were really
    // made.
    list->SetOnNewTaxItem([&made](ComPtr<IQWT_FLSD_TaxItem>& out, const std::string& sdxm, std::string&,
                                  std::int32_t, const std::string&) {
        ++made;
        auto r = makeCom<TQWT_FLSD_TaxItemORSD>();
        r->SetSDXM(sdxm);
        out = ComPtr<IQWT_FLSD_TaxItem>(static_cast<IQWT_FLSD_TaxItem*>(r.get()));
        return 0;
    });
    // The count is supplied by the caller, which lets GetCount answer 3000 while nothing is
    // loaded.
    list->SetQueryWithProps(query.get(), 3000, {"NSRID", "SRE"});
    // Deliberately not the real sum, which would be 4501500, so a total computed from the rows
    // could not pass for it.
    list->SetTotals(money("12345"), money("6"));
    EXPECT_EQ(list->GetCount(), 3000);
    EXPECT_EQ(list->loadedCount(), 0);
    ComPtr<IQWT_FLSD_TaxItem> r;
    // Index 2500 lies in the third page. The two pages before it are loaded as well, which brings
    // the loaded count to 3000.
    list->GetTaxItem(2500, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(list->loadedCount(), 3000);  // three whole pages
    EXPECT_EQ(made, 3000);
    EXPECT_EQ(textOf(r.get(), "NSRID"), "P2501");
    EXPECT_EQ(textOf(r.get(), "SRE"), "2501.00");
    EXPECT_EQ(textOf(r.get(), "SDXM"), "1001");
    // One past the last index: the pointer still holding the earlier record must come back null,
    // with no exception.
    list->GetTaxItem(3000, r);
    EXPECT_FALSE(r);
    // The totals set from outside hold after the list changed.
    list->Exchange(0, 1);
    EXPECT_EQ(list->IndexOfNSRID("P1"), 1);
    EXPECT_EQ(list->GetTotalSREHS(), money("12345"));
    EXPECT_EQ(list->GetTotalYBTSE(), money("6"));
    // Cleared, the list sums what it holds again.
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetTotalSREHS(), Currency());

    // A row that cannot become a record stops the load with the row's item named.
    ASSERT_TRUE(OpenQuery(query.get(), "SELECT NSRID, SDXM FROM QWT_FLSD_MXB WHERE NSRID IN ('P1', 'P2')", {}, reason));
    // This factory refuses each row and gives its reason through the error argument.
    list->SetOnNewTaxItem([](ComPtr<IQWT_FLSD_TaxItem>&, const std::string&, std::string& error, std::int32_t,
                             const std::string&) {
        error = "无此所得项目";
        return -1;
    });
    list->SetQuery(query.get(), 2);
    try {
        // The failure surfaces here and not in SetQuery, because rows are read on first access.
        // The exception joins the item code with the factory's reason.
        list->GetTaxItem(0, r);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TQueryTaxItems从数据集获取[1001]数据出错：无此所得项目");
    }
    list->Clear();
    ASSERT_TRUE(ExecCommand(command.get(), "DELETE FROM QWT_FLSD_MXB", {}, reason)) << reason;
}

// Each collective id is "50_" followed by the payee's ZZHM, and the 50 comes back as ZZLX. The
// shareholders' id is built from the agent code, so it differs between agents.
TEST_F(ListsTest, CollectivePayeesAndTheirTag) {
    const std::string rural = "50_NCXYS0000000000";
    const std::string summary = "50_HZSB0000000000";
    const std::string shareholders = std::string("50_XX") + TestEnv::AgentCode;
    struct Case {
        std::string id;
        const char* xm;
        std::string zzhm;
    } cases[] = {{rural, "农村信用社", "NCXYS0000000000"},
                 {summary, "汇总申报", "HZSB0000000000"},
                 {shareholders, "上市公司股东组", std::string("XX") + TestEnv::AgentCode}};
    for (const auto& c : cases) {
        ComPtr<INsrItem> p;
        FindNsrItem(c.id, p);
        ASSERT_TRUE(p) << c.id;
        std::string v;
        p->GetXM(v);
        EXPECT_EQ(v, c.xm);
        p->GetZZHM(v);
        EXPECT_EQ(v, c.zzhm);
        p->GetZZLX(v);
        EXPECT_EQ(v, "50");
        EXPECT_TRUE(IsVirtualNsr(p.get())) << c.id;
    }
    ComPtr<INsrItem> none;
    FindNsrItem("NO-SUCH-PAYEE", none);
    EXPECT_FALSE(none);
    // The 50_ prefix is not enough: an unknown remainder creates no payee.
    NewVirtualNsr("50_OTHER", none);
    EXPECT_FALSE(none);
    EXPECT_FALSE(IsVirtualNsr(NewPayee("P9", "丙").get()));
}

TEST_F(ListsTest, DeclarationFileNameAndReliefTexts) {
    const std::string name = MakeDeclareFileName(0, 1);
    EXPECT_TRUE(std::regex_match(name, std::regex(std::string("SB0702_") + TestEnv::AgentCode + "_[0-9]{17}_0_01")))
        << name;
    // The second number is padded to two digits, so 1 gives 01 and 12 stays as it is.
    EXPECT_TRUE(std::regex_match(MakeDeclareFileName(1, 12), std::regex(".*_1_12")));
    EXPECT_EQ(GetJMLXText(true), "免税收入");
    EXPECT_EQ(GetJMLXText(false), "减免税额");
    EXPECT_EQ(GetReliefFillStateText(1), "未填写");
    EXPECT_EQ(GetReliefFillStateText(3), "填写不完整");
    // A state outside the known ones gives an empty text, not an error.
    EXPECT_EQ(GetReliefFillStateText(4), "");
    EXPECT_EQ(ReliefKindCode(7), 7);
    EXPECT_EQ(FLSDCurrentSDYF(), TestEnv::Month);
    // No manager of this library is registered yet: none, and a GUID of none of them gives none.
    ComPtr<IBusinessObject> manager;
    GetFLSDItemManagerObject(Guid::parse("{00000000-0000-0000-0000-000000000001}"), manager);
    EXPECT_FALSE(manager);
}

}  // namespace
}  // namespace qwt::classinc::test
