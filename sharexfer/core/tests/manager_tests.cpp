// The item manager: the save with its report, the statements it makes, paging and totals, the
// payee checks and the month's declaration record that a save keeps up to date.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "kernel/rtl/files.h"
#include "sharexfer/core/managers/xsgmgr.h"
#include "sharexfer/core/tests/xsgenv.h"

namespace qwt::sharexfer::test {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class XsgManagerTest : public XsgTest {};

TEST_F(XsgManagerTest, ASaveWritesWhatItCanAndReportsTheRest) {
    enrol({{"P1", "张三", "110101199003070011"}, {"P2", "李四", "110101199003070022"}, {"P3", "王五", "110101199003070033"}});
    auto a = record("P1"), b = record("P2"), c = record("P3");
    // The second record takes the first one's id: the table refuses it.
    b->SetPropValueByName("WYID", TextOf(a.get(), "WYID"));
    ASSERT_EQ(insert({a, b, c}), 0);
    std::int32_t code = 0;
    const std::string report = fileText(lastError(&code));
    EXPECT_EQ(code, 2);
    EXPECT_NE(report.find("纳税人[李四]：新增出错:"), std::string::npos) << report;
    EXPECT_NE(report.find("共处理[3]条信息，其中新增[2]条，修改[0]条，删除[0]条。"), std::string::npos) << report;
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12").size(), 2u);
    // The month's declaration record follows the save: two payees, two records.
    const auto decl = QueryRows(TestEnv::get().db().get(), "SELECT SBRS, SBRC, SRE FROM QWT_FLSD_XSGZR_SBZB WHERE KJYWRID=12");
    ASSERT_EQ(decl.size(), 1u);
    EXPECT_EQ(decl[0].at("SBRS"), "2");
    EXPECT_EQ(decl[0].at("SBRC"), "2");
    EXPECT_EQ(mgr_->GetSBZRS(), 2);
    EXPECT_EQ(mgr_->GetSRZEHZ(), money("25000"));
}

TEST_F(XsgManagerTest, ASaveOfNothingWrittenFailsAndAnUnknownSaveTypeIsRefused) {
    enrol({{"P1", "张三", "110101199003070011"}});
    auto a = record("P1");
    ASSERT_EQ(insert({a}), 0);
    // The same record again: nothing written, the save fails and keeps its report.
    auto again = record("P1");
    again->SetPropValueByName("WYID", TextOf(a.get(), "WYID"));
    EXPECT_EQ(insert({again}), -1);
    std::int32_t code = 0;
    lastError(&code);
    EXPECT_EQ(code, 2);
    ComPtr<IQWT_FLSD_XSGItems> list;
    mgr_->NewTaxItems(list);
    list->AddTaxItem(a.get());
    for (const char* params : {"", "SAVETYPE=DELETE;"}) {
        EXPECT_EQ(mgr_->SaveObjects(list.get(), params, nullptr), -1);
        lastError(&code);
        EXPECT_EQ(code, 2002009) << params;
    }
    ComPtr<IQWT_FLSD_XSGItems> empty;
    mgr_->NewTaxItems(empty);
    EXPECT_EQ(mgr_->SaveObjects(empty.get(), "SAVETYPE=INSERT;", nullptr), 6);
}

TEST_F(XsgManagerTest, StatementsAreMadeFromTheColumnsWithEveryValueBound) {
    enrol({{"P1", "O'Brien", "110101199003070011"}});
    auto* mgr = dynamic_cast<TQWT_FLSD_XSGMgr*>(mgr_.get());
    ASSERT_TRUE(mgr);
    ASSERT_EQ(mgr->Init(), 0);
    auto r = record("P1");
    r->SetPropValueByName("BZ", "x'); DROP TABLE QWT_FLSD_XSGZRSDB; --");
    std::string sql;
    BoundValues values;
    r->SetContentValue("SAVETYPE", "UPDATE");
    ASSERT_TRUE(mgr->SaveStatementOf(r.get(), "", sql, values));
    EXPECT_EQ(sql.find("DROP"), std::string::npos);
    EXPECT_NE(sql.find("WHERE 1=1 and KJYWRID=? and WYID=?"), std::string::npos) << sql;
    // A column without a property takes its default.
    r->SetContentValue("SAVETYPE", "INSERT");
    ASSERT_TRUE(mgr->SaveStatementOf(r.get(), "SAVEBG=1;", sql, values));
    EXPECT_EQ(sql.rfind("INSERT INTO QWT_FLSD_XSGZRSDBBG(", 0), 0u) << sql;
    // Without key columns an update or a delete would reach every row: it is refused.
    for (int i = 0; i < mgr->columns()->GetCount(); ++i) {
        ComPtr<IColumnInfo> column;
        mgr->columns()->GetColumn(i, column);
        column->SetFieldKey(false);
    }
    // Asked outside a save, the statement follows the column set as it stands now, whatever an
    // earlier statement read (the backup table's first).
    for (const char* params : {"SAVEBG=1;", ""})
        for (const char* type : {"UPDATE", "DELETE"}) {
            r->SetContentValue("SAVETYPE", type);
            EXPECT_FALSE(mgr->SaveStatementOf(r.get(), params, sql, values)) << type << " " << params;
        }
}

// The page size is the configured one (the user's "PageSize" over the system's 1000): a page of
// 100 proves the same cuts with a tenth of the records made.
TEST_F(XsgManagerTest, PageTwoOfOneHundredFiftyRowsIsRowsOneHundredOneToOneHundredFifty) {
    struct PageSizeOfTheTest {
        PageSizeOfTheTest() { GetGlobalSubAppInfo()->WriteUserIniString("SysConfig", "PageSize", "100"); }
        ~PageSizeOfTheTest() { GetGlobalSubAppInfo()->WriteUserIniString("SysConfig", "PageSize", "0"); }
    } pageSize;
    enrol({{"P1", "张三", "110101199003070011"}, {"P2", "李四", "110101199003070022"}});
    Exec("WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 150) "
         "INSERT INTO QWT_FLSD_XSGZRSDB (KJYWRID, WYID, NSRID, SDYF, KJYF, SDXM, ZQZH, GPDM, GPMC, ZRGS, SRE, YNSE, "
         "SJYNSE, SL) SELECT 12, 'W' || i, CASE WHEN i <= 100 THEN 'P1' ELSE 'P2' END, ?, ?, '0904', 'A1', "
         "'600001', 'S', i, i * 1.0, 1, 1, 20 FROM seq",
         {std::string(kMonth), std::string(kMonth)});
    mgr_->SetQueryPage(2, 100);
    ComPtr<IQWT_FLSD_XSGItems> items;
    ASSERT_EQ(mgr_->LoadObjects(nullptr, items, nullptr, nullptr, "", true, true), 0) << lastError();
    ASSERT_EQ(items->GetCount(), 50);
    ComPtr<IQWT_FLSD_XSGItem> first, last;
    items->GetTaxItem(0, first);
    items->GetTaxItem(49, last);
    EXPECT_EQ(TextOf(first.get(), "WYID"), "W101");
    EXPECT_EQ(TextOf(last.get(), "WYID"), "W150");
    EXPECT_EQ(mgr_->GetRecordCount(), 150);
    EXPECT_EQ(mgr_->GetSBZRS(), 1);
    EXPECT_EQ(mgr_->GetSRZEHZ(), money("6275"));  // 101 + ... + 150
    // The page info tells the view where it is: the total of every page, the page, its size.
    ComPtr<IPageInfo> page;
    mgr_->GetPageInfo(page);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetTotalCount(), 150);
    EXPECT_EQ(page->GetPageSize(), 100);
    EXPECT_EQ(page->GetPageCount(), 2);
    EXPECT_EQ(page->GetCurrentPage(), 2);
    EXPECT_TRUE(page->IsLastPage());

    // Asked out of bounds: before the first page is the first page; a row limit of 0 or past the
    // page size is the page size; past the last page is the last page, and nothing is loaded.
    struct Case {
        std::int32_t page, limit;
        int rows;
        const char* firstWyid;
        std::int32_t shownPage;
    } cases[] = {{0, 100, 100, "W1", 1}, {-3, 0, 100, "W1", 1}, {2, 500, 50, "W101", 2}, {1, 10, 10, "W1", 1},
                 {9, 100, 0, "", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " limit " << c.limit);
        mgr_->SetQueryPage(c.page, c.limit);
        ASSERT_EQ(mgr_->LoadObjects(nullptr, items, nullptr, nullptr, "", true, true), 0) << lastError();
        ASSERT_EQ(items->GetCount(), c.rows);
        if (c.rows > 0) {
            items->GetTaxItem(0, first);
            EXPECT_EQ(TextOf(first.get(), "WYID"), c.firstWyid);
        }
        EXPECT_EQ(page->GetTotalCount(), 150);
        EXPECT_EQ(page->GetCurrentPage(), c.shownPage);
    }
}

TEST_F(XsgManagerTest, ALoadLeavesOutRowsWhosePayeeIsGoneOrNotNormal) {
    enrol({{"P1", "张三", "110101199003070011"}, {"P2", "李四", "110101199003070022", 1}});
    ASSERT_EQ(insert({record("P1"), record("P2")}), 0);
    Exec("INSERT INTO QWT_FLSD_XSGZRSDB (KJYWRID, WYID, NSRID, SDYF, SDXM, SRE) VALUES (12, 'W9', 'GONE', ?, '0904', 5)",
         {std::string(kMonth)});
    Exec("INSERT INTO QWT_FLSD_XSGZRSDB (KJYWRID, WYID, NSRID, SDYF, SDXM, SRE) VALUES (12, 'W8', ?, ?, '0904', 7)",
         {std::string("50_NCXYS0000000000"), std::string(kMonth)});
    ComPtr<IQWT_FLSD_XSGItems> items, refused;
    mgr_->NewTaxItems(refused);
    mgr_->SetQueryPage(1, 1000);
    ASSERT_EQ(mgr_->LoadObjects(nullptr, items, refused.get(), nullptr, "", true, true), 0) << lastError();
    EXPECT_EQ(items->GetCount(), 2);  // P1 and the rural credit cooperative
    ASSERT_EQ(refused->GetCount(), 2);
    ComPtr<IQWT_FLSD_XSGItem> gone;
    refused->GetTaxItem(1, gone);
    ComPtr<IErrorInfo> e;
    gone->GetErrorInfo(e);
    std::string text;
    e->GetErrorMsg(text);
    EXPECT_EQ(text, "当前企业没有证件号码为[GONE]的人员信息，请检查。");
    ComPtr<IQWT_FLSD_XSGItem> coop;
    items->GetTaxItem(1, coop);
    EXPECT_EQ(TextOf(coop.get(), "XM"), "农村信用社");
    // The payees that are not in normal state.
    ComPtr<INsrItems> abnormal;
    ASSERT_EQ(mgr_->LoadNsrByOption(abnormal, true, nullptr, 5, ""), 0);
    ASSERT_EQ(abnormal->GetCount(), 1);
    EXPECT_EQ(mgr_->LoadNsrByOption(abnormal, true, nullptr, 4, ""), -1);
    // A search by name finds the cooperative's rows too.
    ComPtr<IQWT_FLSD_XSGZRQueryCondition> byName;
    mgr_->NewQueryCondition(byName);
    byName->SetXM("信用");
    ASSERT_EQ(mgr_->LoadObjects(byName.get(), items, nullptr, nullptr, "", false, true), 0);
    EXPECT_EQ(items->GetCount(), 1);
}

// A stored transfer reads back without an error line for the table's columns the record does not
// publish (YSBSE, 已缴税额), so a clerk's log holds no failure for an ordinary list.
TEST_F(XsgManagerTest, ALoadReadsAStoredTransferWithoutAnErrorLine) {
    enrol({{"P1", "张三", "110101199003070011"}});
    ASSERT_EQ(insert({record("P1")}), 0);
    const std::size_t before = testsupport::logText().size();
    ComPtr<IQWT_FLSD_XSGItems> items;
    mgr_->SetQueryPage(1, 1000);
    ASSERT_EQ(mgr_->LoadObjects(nullptr, items, nullptr, nullptr, "", false, true), 0) << lastError();
    EXPECT_EQ(items->GetCount(), 1);
    const std::string log = testsupport::logText().substr(before);
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

TEST_F(XsgManagerTest, DeletingRecordsSummarisesTheMonthAgain) {
    enrol({{"P1", "张三", "110101199003070011"}, {"P2", "李四", "110101199003070022"}});
    auto a = record("P1"), b = record("P2");
    ASSERT_EQ(insert({a, b}), 0);
    ASSERT_EQ(mgr_->DeleteObjects({TextOf(a.get(), "WYID"), "NO-SUCH-ID"}, nullptr), 0) << lastError();
    const auto decl = QueryRows(TestEnv::get().db().get(), "SELECT SBRS, SRE FROM QWT_FLSD_XSGZR_SBZB WHERE KJYWRID=12");
    ASSERT_EQ(decl.size(), 1u);
    EXPECT_EQ(decl[0].at("SBRS"), "1");
    EXPECT_EQ(mgr_->GetSBZRS(), 1);
}

// The month's totals over two transfers: the largest total money holds is shown, one past it
// refuses the load and the summary naming the total, and no figure of the refused part is shown.
TEST_F(XsgManagerTest, TotalsPastTheRangeOfMoneyRefuseNamingTheTotal) {
    enrol({{"P1", "张三", "110101199003070011"}, {"P2", "李四", "110101199003070022"}});
    const std::string refusal = "金额合计超出范围：转让收入额的合计超过了最大范围，请检查！";
    struct Case {
        const char* second;
        bool fits;
    } cases[] = {{"22337203685477", true}, {"22337203685478", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Exec("DELETE FROM QWT_FLSD_XSGZRSDB");
        for (const auto& [wyid, nsrid, sre] : {std::tuple<const char*, const char*, std::string>{"W1", "P1", "900000000000000"},
                                               {"W2", "P2", c.second}})
            Exec("INSERT INTO QWT_FLSD_XSGZRSDB (KJYWRID, WYID, NSRID, SDYF, KJYF, SDXM, ZQZH, GPDM, GPMC, ZRGS, SRE, "
                 "YNSE, SJYNSE, SL) VALUES (12, ?, ?, ?, ?, '0904', 'A1', '600001', 'S', 1, CAST(? AS REAL), 1, 1, 20)",
                 {std::string(wyid), std::string(nsrid), std::string(kMonth), std::string(kMonth), sre});
        ComPtr<IQWT_FLSD_XSGItems> items;
        mgr_->SetQueryPage(1, 1000);
        const std::int32_t loaded = mgr_->LoadObjects(nullptr, items, nullptr, nullptr, "", true, true);
        const std::string loadError = lastError();
        const Currency loadTotal = mgr_->GetSRZEHZ();
        const std::int32_t summed = mgr_->QueryTotalInfo();
        if (c.fits) {
            EXPECT_EQ(loaded, 0) << loadError;
            EXPECT_EQ(summed, 0) << lastError();
            EXPECT_EQ(loadTotal, money("922337203685477"));
            EXPECT_EQ(mgr_->GetSRZEHZ(), money("922337203685477"));
            continue;
        }
        EXPECT_EQ(loaded, -1);
        EXPECT_EQ(loadError, refusal);
        EXPECT_EQ(loadTotal, Currency());
        EXPECT_EQ(summed, -1);
        EXPECT_EQ(lastError(), refusal);
        EXPECT_EQ(mgr_->GetSRZEHZ(), Currency());
    }
}

}  // namespace
}  // namespace qwt::sharexfer::test
