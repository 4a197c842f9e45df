// The managers of labour remuneration, author's remuneration and royalties over their shared
// table, and the cumulative labour manager derived from the labour one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/managers/lwbc_accumulate.h"
#include "wagetax/core/managers/lwbc_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace lwbc_cases {  // named: batched compilation puts other files beside this one

// The managers tested here all store their records in this one table, so a row is told apart by
// its SDXM code. That is why some tests count rows by SDXM and also in total.
constexpr const char* kFeeTable = "QWT_YKYJ_FGZXJB";

// Every column a fee record writes, as stored.
constexpr const char* kStoredColumns =
    "SELECT KJYWRID, NSRID, QSRQ, ZZRQ, SDYF, SDXM, KJYF, SJLY, SRE, MSSD, NJ, SYJKBX, SYYLBX, JCFY, QT, QTJE, "
    "BQQTKCHJ, KCJJCHJ, JMSE, YKJSE, GXBZ, BZ, ZYKCDJZE, FY, YXKCDSF, ZYCB, WYID FROM QWT_YKYJ_FGZXJB ";

// Extends the payee fixture with the record table and its two result tables. The tests save
// through real managers, then look at the stored rows with plain SQL and at the sub-table double
// for the totals that were passed on.
class FeeManagerTest : public RegisterPayeeTest {
protected:
    // The base goes first because it opens the database and creates the schema that the deletes
    // rely on.
    void SetUp() override {
        RegisterPayeeTest::SetUp();
        clearTables();
    }
    // db_ is still empty when the base SetUp stopped before assigning it, and then there is
    // nothing to clear. The base teardown has the same guard.
    void TearDown() override {
        if (db_) clearTables();
        RegisterPayeeTest::TearDown();
    }
    // The base fixture clears the wage table but not these three. QWT_YKYJ_FGZXJJSB holds results
    // tied to a record by WYID, QWT_YKYJ_FGZXJLJJSB the cumulative results, which are stored
    // without one.
    void clearTables() {
        for (const char* t : {kFeeTable, "QWT_YKYJ_FGZXJJSB", "QWT_YKYJ_FGZXJLJJSB"}) exec(std::string("DELETE FROM ") + t);
    }

    // A payee of the register's loaded list, of an employment type and state.
    ComPtr<INsrItem> person(const std::string& nsrid, std::int32_t type, std::int32_t nsrzt = 0) {
        // The name is derived from the id, so a message about payee Z10 must show 某Z10. Since
        // enrol replaces a payee with the same id, a loop may call this again with another type.
        auto p = NewPayee(nsrid, "某" + nsrid);
        p->SetRZSGLX(type);
        p->SetNSRZT(nsrzt);
        return enrol(p);
    }

    // Builds an unsaved record through the manager under test, so that its month, period and id
    // are whatever that manager gives. Takes the income as text to keep it an exact decimal.
    template <class M>
    ComPtr<IQWT_YKYJ_TaxItem> fee(M& m, const std::string& sdxm, const std::string& nsrid, const char* sre) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value. The empty pointer is handed back and the caller has to cope with it.
        EXPECT_EQ(m.NewTaxItem(r, sdxm), 0) << errorOf(m).second;
        if (!r) return r;
        r->SetNSRID(nsrid);
        r->SetXM(nsrid);
        r->SetSRE(money(sre));
        return r;
    }
    // Returns code and text as a pair so that one comparison covers both. For kItemMgrReportFile
    // the text is the path of a report file, not a message.
    template <class M>
    std::pair<std::int32_t, std::string> errorOf(M& m) {
        ComPtr<IErrorInfo> e;
        m.GetErrorInfo(e);
        std::string msg;
        e->GetErrorMsg(msg);
        return {e->GetErrorCode(), msg};
    }
    // Accepts no records at all, which gives an empty list that a manager can fill.
    ComPtr<IQWT_YKYJ_TaxItems> feeList(std::initializer_list<IQWT_YKYJ_TaxItem*> records) {
        auto l = makeCom<TQWT_YKYJ_TaxItems>();
        l->SetTableName(kFeeTable);
        for (auto* r : records) l->AddTaxItem(r);
        return l;
    }
    // The default order is that of insertion, so the tests can address rows by index. An argument
    // replaces this ordering along with adding a condition, and must then bring its own ORDER BY
    // if order matters.
    std::vector<Row> stored(const std::string& where = "ORDER BY rowid") { return rows(kStoredColumns + where); }
};

// Has the shape of a plain function pointer, so each table row below can name a different
// interface to ask for. A manager that lacks the interface yields an empty pointer and thus false.
template <class I>
bool answers(TQWT_YKYJ_TaxItemManager* m) {
    return static_cast<bool>(queryAs<I>(m));
}

// ---- what each manager says of itself ---------------------------------------------------------------

TEST_F(FeeManagerTest, EachManagerNamesItsTablesColumnsCodesAndItemCondition) {
    struct Case {
        ComPtr<TQWT_YKYJ_TaxItemManager> manager;
        bool (*own)(TQWT_YKYJ_TaxItemManager*);  // the manager answers its own interface
        const char* caption;
        const char* columns;
        // The code the manager goes by as a whole. For labour it is 0400, which is not a code of
        // its records: IsMySDXM refuses it, while the sub-table row is kept under it.
        const char* sdxm;
        // Compared literally, including the leading blank that the lists with IN have and the
        // single-code conditions lack.
        const char* condition;
        std::vector<std::string> values;
        const char* quotedList;
        std::int32_t listCount;
        // Codes paired with the expected answer, with at least one foreign code for each manager.
        std::vector<std::pair<const char*, bool>> mine;
        bool wyid;  // new records get their own id
    };
    // One entry per manager. The first three give new records an id; the cumulative manager leaves
    // it empty, which decides how its rows are found again on update and delete.
    const Case cases[] = {
        {makeCom<TQWT_YKYJ_TaxItemManagerLWBC>(), answers<IQWT_YKYJ_TaxItemManagerLWBC>,
         "劳务报酬(一般劳务、其他非连续劳务)", "QWT_YKYJ_LWBCMXB", "0400", " AND SDXM IN (?,?)", {"0401", "0499"},
         "'0401','0499'", 2, {{"0401", true}, {"0499", true}, {"0402", false}, {"0400", false}}, true},
        {makeCom<TQWT_YKYJ_TaxItemManagerGCSD>(), answers<IQWT_YKYJ_TaxItemManagerGCSD>, "稿酬所得", "QWT_YKYJ_GCSDMXB",
         "0500", "AND SDXM=?", {"0500"}, "'0500'", 1, {{"0500", true}, {"0600", false}}, true},
        {makeCom<TQWT_YKYJ_TaxItemManagerTXQSYFSD>(), answers<IQWT_YKYJ_TaxItemManagerTXQSYFSD>, "特许权使用费所得",
         "QWT_YKYJ_TXQSYFMXB", "0600", "AND SDXM=?", {"0600"}, "'0600'", 1, {{"0600", true}, {"0500", false}}, true},
        {makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>(), answers<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>,
         "劳务报酬(保险营销员、证券经纪人、其他连续劳务)", "QWT_YKYJ_LWBCAccumulateMXB", "0402",
         " AND SDXM IN (?,?,?)", {"0402", "0403", "0489"}, "'0402','0403','0489'", 3,
         {{"0402", true}, {"0403", true}, {"0489", true}, {"0401", false}}, false},
    };
    for (const auto& c : cases) {
        auto& m = *c.manager;
        SCOPED_TRACE(c.caption);
        EXPECT_TRUE(c.own(c.manager.get()));
        std::string text;
        m.GetTableName(text);
        EXPECT_EQ(text, kFeeTable);
        m.GetBGTableName(text);
        EXPECT_EQ(text, "QWT_YKYJ_FGZXJBBG");
        m.GetSDXMMC(text);
        EXPECT_EQ(text, c.caption);
        m.GetColumnInfoName(text);
        EXPECT_EQ(text, c.columns);
        m.GetSDXM(text);
        EXPECT_EQ(text, c.sdxm);
        ASSERT_EQ(m.Init(), 0) << errorOf(m).second;  // the column file is there and readable
        ComPtr<IColumnInfos> columns;
        m.GetColumnInfos(columns);
        // Just a lower bound, so that adding a column to a column file does not break the test.
        EXPECT_GT(columns->GetCount(), 10);

        BoundValues values;
        // The condition has one placeholder for each code and the codes come back separately, in
        // the same order, ready to be bound.
        m.GetSDXMCondition(text, values);
        EXPECT_EQ(text, c.condition);
        std::vector<std::string> bound;
        for (const auto& v : values) bound.push_back(std::get<std::string>(v));
        EXPECT_EQ(bound, c.values);
        EXPECT_EQ(m.GetSDXMList(text, true), c.listCount);
        EXPECT_EQ(text, c.quotedList);
        for (const auto& [code, mine] : c.mine) EXPECT_EQ(m.IsMySDXM(code), mine) << code;

        ComPtr<IQWT_YKYJ_TaxItem> r;
        // Takes the first record code rather than c.sdxm, because 0400 names the labour group and
        // is not an item a record can have.
        ASSERT_EQ(m.NewTaxItem(r, c.values.front()), 0);
        r->GetWYID(text);
        EXPECT_EQ(!text.empty(), c.wyid);
    }
    // Labour codes are matched without regard to case; the one-item managers compare exactly.
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto author = makeCom<TQWT_YKYJ_TaxItemManagerGCSD>();
    EXPECT_TRUE(labour->IsMySDXM("0401"));
    // One leading blank is enough to make the code a foreign one; nothing is trimmed before
    // comparing.
    EXPECT_FALSE(author->IsMySDXM(" 0500"));
}

// ---- the statements -----------------------------------------------------------------------------------

TEST_F(FeeManagerTest, AnInsertWritesEveryColumnAndLabourAddsItsOwnDeductionsAndBasicDeduction) {
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto author = makeCom<TQWT_YKYJ_TaxItemManagerGCSD>();
    auto royalty = makeCom<TQWT_YKYJ_TaxItemManagerTXQSYFSD>();

    // Gives the labour and the author's record the same amounts, so that differences between their
    // rows come from the managers. The other deductions are passed in because the two record types
    // hand them out through different interfaces.
    auto fill = [&](IQWT_YKYJ_TaxItem* r, ComPtr<IQWT_YKYJ_BQQTKC> other) {
        r->SetMSSD(money("10.005"));  // two decimals, halves away from zero
        r->SetSJLY(3);
        r->SetBZ("它's 备注");
        r->SetJMSE(money("1.10"));
        r->SetYKJSE(money("2.20"));
        r->SetZYKCDJZE(money("3.30"));
        other->SetNJ(money("4.40"));
        other->SetSYJKBX(money("5.50"));
        other->SetSYYLBX(money("6.60"));
        other->SetQT(money("7.70"));
        other->SetJCFY(money("8.80"));
        other->SetYXKCDSF(money("9.90"));
        other->SetZYCB(money("11.11"));
    };
    auto l = fee(*labour, "0401", "P1", "5000");
    auto lr = l.as<IQWT_YKYJ_TaxItemLWBC>();
    ComPtr<IQWT_YKYJ_BQQTKC> lo;
    lr->GetBQQTKC(lo);
    fill(l.get(), lo);
    lr->SetFY(money("1000"));
    // Differs on purpose from the 8.80 that fill put into the other deductions: the labour row
    // must show 12.12, the author's row 8.8.
    lr->SetJCFY(money("12.12"));  // the labour record's own basic deduction is what is written
    auto g = fee(*author, "0500", "P1", "800");
    ComPtr<IQWT_YKYJ_BQQTKC> go;
    g.as<IQWT_YKYJ_TaxItemGCSD>()->GetBQQTKC(go);
    fill(g.get(), go);
    auto t = fee(*royalty, "0600", "P2", "900.99");

    // Saved one by one through the manager each belongs to, in the order in which the rows are
    // indexed below.
    for (auto [m, r] : {std::pair<TQWT_YKYJ_TaxItemManager*, IQWT_YKYJ_TaxItem*>{labour.get(), l.get()},
                        {author.get(), g.get()}, {royalty.get(), t.get()}})
        ASSERT_EQ(SaveAlone(*m, r, "SAVETYPE=INSERT;"), 0) << errorOf(*m).second;

    std::string lw, gw, tw;
    l->GetWYID(lw);
    g->GetWYID(gw);
    t->GetWYID(tw);
    auto all = stored();
    ASSERT_EQ(all.size(), 3u);
    // Amounts are written as the column returns them, without trailing zeros: 4.40 reads back as
    // 4.4. KJYF is 201902 while SDYF is 201901, so a swap of the two months would show.
    const Row labourRow = {{"KJYWRID", "12"},   {"NSRID", "P1"},     {"QSRQ", "2019-01-01"}, {"ZZRQ", "2019-01-31"},
                           {"SDYF", "201901"},  {"SDXM", "0401"},    {"KJYF", "201902"},     {"SJLY", "3"},
                           {"SRE", "5000"},   {"MSSD", "10.01"},   {"NJ", "4.4"},          {"SYJKBX", "5.5"},
                           {"SYYLBX", "6.6"},   {"JCFY", "12.12"},   {"QT", "7.7"},          {"QTJE", ""},
                           {"BQQTKCHJ", ""},    {"KCJJCHJ", ""},     {"JMSE", "1.1"},        {"YKJSE", "2.2"},
                           {"GXBZ", "1"},       {"BZ", "它's 备注"}, {"ZYKCDJZE", "3.3"},    {"FY", "1000"},
                           {"YXKCDSF", "9.9"},  {"ZYCB", "11.11"},   {"WYID", lw}};
    // The derived totals are the record's own; compared against its readers below.
    Row got = all[0];
    for (const auto& [column, value] : labourRow) {
        // An empty value marks a derived column, which the loop passes over; the three checks
        // after it cover those.
        if (!value.empty()) {
            EXPECT_EQ(got[column], value) << column;
        }
    }
    // The record's totals are rounded to two decimals first, as the stored amounts are, before
    // both sides are compared as doubles.
    EXPECT_DOUBLE_EQ(std::stod(got["QTJE"]), l->GetQTJE().round2().toDouble());
    EXPECT_DOUBLE_EQ(std::stod(got["BQQTKCHJ"]), lo->GetBQQTKCHJ().round2().toDouble());
    EXPECT_DOUBLE_EQ(std::stod(got["KCJJCHJ"]), l->GetKCJJCHJ().round2().toDouble());

    // Author's remuneration: its basic deduction comes from the other deductions, and the two
    // labour-only deductions stay at the table's default.
    got = all[1];
    EXPECT_EQ(got["SDXM"], "0500");
    EXPECT_EQ(got["JCFY"], "8.8");
    // fill set 9.90 and 11.11 on this record too, so the two zeros show that the author's manager
    // does not write these columns.
    EXPECT_EQ(got["YXKCDSF"], "0");
    EXPECT_EQ(got["ZYCB"], "0");
    EXPECT_EQ(got["WYID"], gw);
    EXPECT_EQ(got["MSSD"], "10.01");
    EXPECT_EQ(all[2]["SRE"], "900.99");
    EXPECT_EQ(all[2]["WYID"], tw);
    EXPECT_FALSE(lw.empty() || gw.empty() || tw.empty() || lw == gw);

    // Each save refreshed the item's sub-table row: labour counts both of its codes only.
    ASSERT_TRUE(sbcb_->row("201901", "0400"));
    // One labour record was saved, with code 0401, and it is counted under the group code 0400.
    // The author's record has its own row, with its income of 800.
    EXPECT_EQ(sbcb_->row("201901", "0400")->sbrc, 1);
    EXPECT_EQ(sbcb_->row("201901", "0500")->sre, money("800"));
}

// Uses records that agree in payee, month and item, so that nothing but WYID can tell their rows
// apart. A statement that left the id out would change or remove a neighbour, and the amounts of
// the other rows would show it.
TEST_F(FeeManagerTest, TwoRecordsOfOnePayeeAreKeptApartByTheirIds) {
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto first = fee(*labour, "0401", "P1", "100");
    auto second = fee(*labour, "0401", "P1", "200");
    auto third = fee(*labour, "0499", "P1", "300");
    // Three records in one save must give three rows, although the first two share payee, month
    // and code 0401.
    ASSERT_EQ(labour->SaveObjects(feeList({first.get(), second.get(), third.get()}).get(), "SAVETYPE=INSERT;",
                                  nullptr),
              0);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_FGZXJB WHERE NSRID='P1'"), 3);

    // Saved again with INSERT, a stored record is updated in place, not written twice.
    second->SetSRE(money("250"));
    // The caller still asks for INSERT; the manager finds the row by its id and changes the
    // record's SAVETYPE tag to UPDATE, which the next check reads.
    ASSERT_EQ(labour->SaveObjects(feeList({second.get()}).get(), "SAVETYPE=INSERT;", nullptr), 0);
    EXPECT_EQ(tag(second.get(), "SAVETYPE"), "UPDATE");
    std::string w1, w2, w3;
    first->GetWYID(w1);
    second->GetWYID(w2);
    third->GetWYID(w3);
    // Answers with the row count as text when there is not exactly one match, so a deleted record
    // reads as "rows: 0" and a duplicate would be visible in the failure output.
    auto sreOf = [&](const std::string& wyid) {
        auto r = rows("SELECT SRE FROM QWT_YKYJ_FGZXJB WHERE WYID='" + wyid + "'");
        return r.size() == 1 ? r[0]["SRE"] : "rows: " + std::to_string(r.size());
    };
    EXPECT_EQ(sreOf(w1), "100");
    EXPECT_EQ(sreOf(w2), "250");
    EXPECT_EQ(sreOf(w3), "300");

    first->SetSRE(money("111.11"));
    // The row of the second record is read again after this, to show that an update of the first
    // leaves it at 250.
    ASSERT_EQ(SaveAlone(*labour, first.get(), "SAVETYPE=UPDATE;"), 0);
    EXPECT_EQ(sreOf(w1), "111.11");
    EXPECT_EQ(sreOf(w2), "250");

    ASSERT_EQ(SaveAlone(*labour, second.get(), "SAVETYPE=DELETE;"), 0);
    EXPECT_EQ(sreOf(w2), "rows: 0");
    EXPECT_EQ(sreOf(w1), "111.11");
    EXPECT_EQ(sreOf(w3), "300");
    // Two rows are left, 111.11 and 300, which add up to 411.11. sbrc is 2 although both belong to
    // payee P1.
    EXPECT_EQ(sbcb_->row("201901", "0400")->sbrc, 2);
    EXPECT_EQ(sbcb_->row("201901", "0400")->sre, money("411.11"));

    // The author's-remuneration delete names the whole key as well as the id.
    auto author = makeCom<TQWT_YKYJ_TaxItemManagerGCSD>();
    auto a1 = fee(*author, "0500", "P1", "10");
    auto a2 = fee(*author, "0500", "P1", "20");
    ASSERT_EQ(author->SaveObjects(feeList({a1.get(), a2.get()}).get(), "SAVETYPE=INSERT;", nullptr), 0);
    ASSERT_EQ(SaveAlone(*author, a2.get(), "SAVETYPE=DELETE;"), 0);
    // Of the two author's records one remains. The total of 3 is that one plus the two labour
    // rows, which the delete must not have touched.
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_FGZXJB WHERE SDXM='0500'"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_FGZXJB"), 3);
}

// Covers three ways for a save to fail: the wrong kind of record, an unknown save type and an
// error from the database. After each, neither the table nor the sub-table may have changed.
TEST_F(FeeManagerTest, SavingRefusesRecordsOfAnotherItemAndSaveTypesItDoesNotKnow) {
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto royalty = makeCom<TQWT_YKYJ_TaxItemManagerTXQSYFSD>();
    auto r = fee(*royalty, "0600", "P1", "1");
    // A royalty record does not offer the labour interface, and the labour manager refuses it for
    // that reason before writing anything.
    EXPECT_EQ(SaveAlone(*labour, r.get(), "SAVETYPE=INSERT;"), -1);
    EXPECT_EQ(errorOf(*labour), std::make_pair(1, std::string("传入的税收对象不支持劳务报酬接口。")));
    SaveStatement s;
    // Asked directly for the statement, the manager gives the same refusal and leaves the
    // statement empty, so there is nothing a caller could run by mistake.
    EXPECT_EQ(labour->DoGetSaveSQL(s, r.get()), -1);
    EXPECT_TRUE(s.empty());
    // The record is now with its proper manager, so the save type alone is what gets refused.
    EXPECT_EQ(SaveAlone(*royalty, r.get(), "SAVETYPE=MERGE;"), -1);
    EXPECT_EQ(errorOf(*royalty).first, kItemMgrBadSaveType);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_FGZXJB"), 0);
    EXPECT_EQ(sbcb_->saves, 0);

    // A failing statement leaves the table and the sub-table as they were.
    exec("CREATE TRIGGER fee_refuse BEFORE INSERT ON QWT_YKYJ_FGZXJB BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_EQ(SaveAlone(*royalty, r.get(), "SAVETYPE=INSERT;"), -1);
    // Dropped here because the fixture's teardown removes wage_refuse but not this trigger; left
    // behind, it would make inserts in later tests fail. The check before it is non-fatal so that
    // this line is reached.
    exec("DROP TRIGGER fee_refuse");
    EXPECT_EQ(errorOf(*royalty), std::make_pair(1, std::string("数据保存出错。原因：no")));
    // Still zero: the sub-table is refreshed after a successful write, not before it.
    EXPECT_EQ(sbcb_->saves, 0);
}

// Saves one record, loads the month afresh and compares the new object with the old one. Each
// amount is different, so a column read into the wrong field would be noticed.
TEST_F(FeeManagerTest, ALoadedRecordCarriesTheStoredColumns) {
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto r = fee(*labour, "0499", "P1", "4321.5");
    auto lr = r.as<IQWT_YKYJ_TaxItemLWBC>();
    ComPtr<IQWT_YKYJ_BQQTKC> o;
    lr->GetBQQTKC(o);
    o->SetNJ(money("1.5"));
    o->SetJCFY(money("9"));  // labour writes its own basic deduction, and loads it into these
    lr->SetJCFY(money("2.5"));
    o->SetYXKCDSF(money("3.5"));
    lr->SetFY(money("864.3"));
    r->SetBZ("b");
    ASSERT_EQ(SaveAlone(*labour, r.get(), "SAVETYPE=INSERT;"), 0);

    ComPtr<IQWT_YKYJ_TaxItems> items;
    // Starts from an empty pointer, which the manager fills with a new list. With the table
    // cleared in SetUp, the one saved record is all there is to find.
    ASSERT_EQ(labour->LoadObjects(items, true, nullptr, nullptr, nullptr, false), 0);
    ASSERT_EQ(items->GetCount(), 1);
    ComPtr<IQWT_YKYJ_TaxItem> back;
    items->GetTaxItem(0, back);
    auto lb = back.as<IQWT_YKYJ_TaxItemLWBC>();
    ComPtr<IQWT_YKYJ_BQQTKC> ob;
    lb->GetBQQTKC(ob);
    std::string text, wyid;
    back->GetWYID(text);
    r->GetWYID(wyid);
    EXPECT_EQ(text, wyid);
    back->GetSDXM(text);
    EXPECT_EQ(text, "0499");
    EXPECT_EQ(back->GetSRE(), money("4321.5"));
    EXPECT_EQ(lb->GetFY(), money("864.3"));
    EXPECT_EQ(ob->GetNJ(), money("1.5"));
    // 2.5 was set on the labour record and 9 on the other deductions; the 9 was never stored, so
    // reading 2.5 here shows which of the two was written.
    EXPECT_EQ(ob->GetJCFY(), money("2.5"));   // the stored basic deduction goes to the other deductions
    EXPECT_EQ(ob->GetYXKCDSF(), money("3.5"));
    EXPECT_EQ(back->GetQSRQ(), r->GetQSRQ());
    back->GetBZ(text);
    EXPECT_EQ(text, "b");
}

// ---- the totals ---------------------------------------------------------------------------------------

TEST_F(FeeManagerTest, TotalsSumTheMonthsResultsOfTheManagersOwnCodes) {
    // One result row; the cumulative results have no id but their own income and tax withheld.
    auto result = [&](const std::string& table, const std::string& nsrid, const std::string& sdxm,
                      const std::string& wyid, const std::string& sre, const std::string& tax) {
        // The cumulative table carries the income in the result itself, while the other one has a
        // WYID that leads to the record holding the income. An empty sre is passed for the latter,
        // as it is not used.
        const bool cumulative = table == "QWT_YKYJ_FGZXJLJJSB";
        // The same amount goes into YNSE, YINGKJSE and YBTSE, so those three totals must come out
        // equal. Cumulative rows also get a fixed YKJSE of 1.
        exec("INSERT INTO " + table + " (KJYWRID, SDYF, NSRID, SDXM, YNSE, YINGKJSE, YBTSE" +
             (cumulative ? ", SRE, YKJSE" : ", WYID") + ") VALUES (12, '201901', '" + nsrid + "', '" + sdxm + "', " +
             tax + ", " + tax + ", " + tax + (cumulative ? ", " + sre + ", 1" : ", '" + wyid + "'") + ")");
    };
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto author = makeCom<TQWT_YKYJ_TaxItemManagerGCSD>();
    auto cumulative = makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>();
    // With records but no results nothing is counted.
    auto a = fee(*labour, "0401", "P1", "1000");
    auto b = fee(*labour, "0499", "P1", "500.5");
    auto c = fee(*labour, "0401", "P2", "70");  // no result of its own
    auto g = fee(*author, "0500", "P1", "300");
    ASSERT_EQ(labour->SaveObjects(feeList({a.get(), b.get(), c.get()}).get(), "SAVETYPE=INSERT;", nullptr), 0);
    ASSERT_EQ(SaveAlone(*author, g.get(), "SAVETYPE=INSERT;"), 0);
    // The records are already stored, yet the total is zero: income counts once a result exists
    // for it.
    EXPECT_EQ(labour->GetTotalLJSRE(), Currency());
    EXPECT_EQ(cumulative->GetTotalYNSE(), Currency());

    std::string wa, wb, wg;
    a->GetWYID(wa);
    b->GetWYID(wb);
    g->GetWYID(wg);
    result("QWT_YKYJ_FGZXJJSB", "P1", "0401", wa, "", "10.10");
    result("QWT_YKYJ_FGZXJJSB", "P1", "0499", wb, "", "20.20");
    result("QWT_YKYJ_FGZXJJSB", "P1", "0500", wg, "", "5.05");
    // Adds 1 to the labour tax, but no income, since no record has this id. The tax totals
    // therefore read the result table on its own: 10.10 + 20.20 + 1 = 31.30.
    result("QWT_YKYJ_FGZXJJSB", "P3", "0401", "OTHER", "", "1");  // a result without its record
    result("QWT_YKYJ_FGZXJLJJSB", "P4", "0402", "", "3000", "30");
    result("QWT_YKYJ_FGZXJLJJSB", "P5", "0489", "", "2000.5", "20");
    // Has to be missing from both managers' totals: labour does not read this table, and the
    // cumulative manager does not own 0401.
    result("QWT_YKYJ_FGZXJLJJSB", "P6", "0401", "", "999", "99");  // not a continuous code

    // 1000 + 500.5. The 70 of P2 is left out for want of a result, and the 300 of the author's
    // record because of its code.
    EXPECT_EQ(labour->GetTotalLJSRE(), money("1500.5"));  // records matched by id, P2 has no result
    EXPECT_EQ(labour->GetTotalYingKJSE(), money("31.30"));
    EXPECT_EQ(labour->GetTotalYBTSE(), money("31.30"));
    EXPECT_EQ(labour->GetTotalYNSE(), money("31.30"));
    EXPECT_EQ(labour->GetTotalYKJSE(), Currency());
    EXPECT_EQ(author->GetTotalLJSRE(), money("300"));
    EXPECT_EQ(author->GetTotalYNSE(), money("5.05"));
    // 3000 + 2000.5 from the two rows with continuous codes; their tax is 30 + 20, and the fixed
    // YKJSE of 1 counts twice.
    EXPECT_EQ(cumulative->GetTotalLJSRE(), money("5000.5"));
    EXPECT_EQ(cumulative->GetTotalYNSE(), money("50"));
    EXPECT_EQ(cumulative->GetTotalYKJSE(), money("2"));

    // Another month counts nothing.
    doubles_->declare->sdyf = "201902";
    EXPECT_EQ(labour->GetTotalYNSE(), Currency());
}

// ---- payees --------------------------------------------------------------------------------------------

TEST_F(FeeManagerTest, EmployeesMayNotHaveLabourAndInternsNoneOfTheThreeItems) {
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto author = makeCom<TQWT_YKYJ_TaxItemManagerGCSD>();
    struct Case {
        const char* kjyf;
        std::int32_t type;
        // Expected return values of DoFilterNsr: 0 lets the payee pass, -1 refuses it.
        std::int32_t labour, author;
    };
    const Case cases[] = {
        {"201901", 10, -1, 0},   // current month: an employee may not have labour remuneration
        {"201901", 23, -1, -1},  // an intern none of them
        {"201901", 21, 0, 0},
        {"201902", 10, 0, 0},  // a past month lets everyone pass
    };
    for (const auto& c : cases) {
        // Sets KJYF first, then SDYF. Where the two are equal the month is current and the type is
        // checked; with 201902 against 201901 it is past, and even type 10 gets through.
        TestEnv::get().setMonths(c.kjyf, "201901");
        auto p = person("E1", c.type);
        std::string field;
        EXPECT_EQ(labour->DoFilterNsr(p.get(), field, nullptr), c.labour) << c.type << " " << c.kjyf;
        if (c.labour != 0) {
            // On refusal the manager names the field at fault, so that a caller can point to it.
            EXPECT_EQ(field, "SFGY");
            auto [code, msg] = errorOf(*labour);
            EXPECT_EQ(code, 2002027);
            EXPECT_EQ(msg, c.type == 10 ? "雇员不允许填写劳务报酬所得" : "实习学生（全日制学历教育）不允许填写劳务报酬所得");
        }
        EXPECT_EQ(author->DoFilterNsr(p.get(), field, nullptr), c.author) << c.type;
        if (c.author != 0) {
            EXPECT_EQ(errorOf(*author).second, "实习学生（全日制学历教育）不允许填写稿酬所得");
        }
    }
}

// ---- the cumulative labour manager ---------------------------------------------------------------

TEST_F(FeeManagerTest, ContinuousLabourPayeesAreCheckedByTheirEmploymentTypeAndItem) {
    auto m = makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>();
    struct Case {
        const char* kjyf;
        const char* sdyf;
        std::int32_t type;
        std::int32_t nsrzt;
        // Without a record just the state and the employment type can be judged; with one, its
        // code is matched against the type as well.
        const char* item;  // none: no record given
        std::int32_t result;
        const char* field;
        const char* message;
    };
    // Neighbouring rows differ in one thing where possible. Type 23 with 0489 is refused for
    // 202006 and accepted for 202007, so July 2020 is the first month allowed; type 22 fails with
    // 0402 and passes with 0403.
    const Case cases[] = {
        {"202003", "202003", 21, 1, nullptr, -1, "NSRZT", "状态不能为[非正常]。"},
        {"202004", "202003", 21, 1, nullptr, 0, "", ""},  // a past month: state and type not checked
        {"202004", "202003", 10, 0, nullptr, 0, "", ""},
        {"202003", "202003", 10, 0, nullptr, -1, "XM",
         "任职受雇从业类型[雇员]不允许填写劳务报酬(保险营销员、证券经纪人、其他连续劳务)"},
        {"202006", "202006", 23, 0, "0489", -1, "XM", "2020年7月之前的税款所属期不能申报其他连续劳务报酬。"},
        {"202007", "202007", 23, 0, "0489", 0, "", ""},
        {"202007", "202007", 23, 0, "0402", -1, "XM", "任职受雇从业类型[实习学生（全日制学历教育）]不允许填写[保险营销员佣金收入]"},
        {"202007", "202007", 21, 0, "0489", -1, "XM", "任职受雇从业类型[保险营销员]不允许填写[其他连续劳务报酬]"},
        {"202007", "202007", 22, 0, "0402", -1, "XM",
         "【人员信息采集】中人员的任职受雇从业类型为[保险营销员]才允许填写该所得项目。"},
        {"202007", "202007", 22, 0, "0403", 0, "", ""},
        {"202007", "202007", 21, 0, nullptr, 0, "", ""},
    };
    for (const auto& c : cases) {
        // The month is held both by the environment and by the declaration double. Both are moved
        // together, so that the manager sees one month whichever it asks.
        TestEnv::get().setMonths(c.kjyf, c.sdyf);
        doubles_->declare->sdyf = c.sdyf;
        auto p = person("C1", c.type, c.nsrzt);
        ComPtr<IQWT_YKYJ_TaxItem> r;
        // Left empty for rows without an item, which passes a null record to the filter.
        if (c.item) r = fee(*m, c.item, "C1", "0");
        std::string field = "";
        EXPECT_EQ(m->DoFilterNsr(p.get(), field, r.get()), c.result) << c.sdyf << " " << c.type << " " << (c.item ? c.item : "-");
        // Checked for accepted payees too: the field must then still be empty.
        EXPECT_EQ(field, c.field) << c.sdyf << " " << c.type;
        if (c.result != 0) {
            EXPECT_EQ(errorOf(*m).second, c.message) << c.sdyf << " " << c.type;
        }
    }
}

TEST_F(FeeManagerTest, ContinuousRecordsHaveNoIdOfTheirOwnAndKeepTheirDeductionsThroughASaveAndLoad) {
    auto m = makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>();
    auto r = fee(*m, "0402", "C1", "10000");
    auto lr = r.as<IQWT_YKYJ_TaxItemLWBC>();
    ComPtr<IQWT_YKYJ_BQQTKC> o;
    lr->GetBQQTKC(o);
    lr->SetJCFY(money("5000"));
    lr->SetFY(money("2000"));
    o->SetZYCB(money("2000"));
    o->SetYXKCDSF(money("66.6"));
    ASSERT_EQ(SaveAlone(*m, r.get(), "SAVETYPE=INSERT;"), 0) << errorOf(*m).second;
    auto row = stored();
    ASSERT_EQ(row.size(), 1u);
    // With an empty id in the row, a record of this manager is identified by payee, period, month
    // and item instead.
    EXPECT_EQ(row[0]["WYID"], "");
    EXPECT_EQ(row[0]["JCFY"], "5000");
    EXPECT_EQ(row[0]["ZYCB"], "2000");
    // The sub-table row is under 0402, the code this manager goes by as a whole.
    EXPECT_EQ(sbcb_->row("201901", "0402")->sre, money("10000"));

    ComPtr<IQWT_YKYJ_TaxItems> items;
    ASSERT_EQ(m->LoadObjects(items, true, nullptr, nullptr, nullptr, false), 0);
    ASSERT_EQ(items->GetCount(), 1);
    ComPtr<IQWT_YKYJ_TaxItem> back;
    items->GetTaxItem(0, back);
    auto lb = back.as<IQWT_YKYJ_TaxItemLWBC>();
    ComPtr<IQWT_YKYJ_BQQTKC> ob;
    lb->GetBQQTKC(ob);
    // Here the basic deduction returns to the labour record itself, unlike with the ordinary
    // labour manager, whose load puts it into the other deductions.
    EXPECT_EQ(lb->GetJCFY(), money("5000"));
    EXPECT_EQ(ob->GetZYCB(), money("2000"));
    EXPECT_EQ(ob->GetYXKCDSF(), money("66.6"));

    // Its delete names the payee, period, month and item, with the empty id.
    exec("INSERT INTO QWT_YKYJ_FGZXJB (KJYWRID, NSRID, SDYF, SDXM, QSRQ, ZZRQ, WYID) "
         "VALUES (12, 'C1', '201901', '0403', '2019-01-01', '2019-01-31', '')");
    // Deletes through the loaded copy, which shows that a load brings back all the values the
    // delete needs to find its row.
    ASSERT_EQ(SaveAlone(*m, back.get(), "SAVETYPE=DELETE;"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_FGZXJB WHERE SDXM='0402'"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_YKYJ_FGZXJB WHERE SDXM='0403'"), 1);

    EXPECT_EQ(m->ImportFromPreMonth("201812", 0, nullptr, nullptr), -1);
    EXPECT_EQ(errorOf(*m), std::make_pair(1, std::string("暂不支持该功能。")));
}

TEST_F(FeeManagerTest, ABulkEditOfIncomeSetsTheExpenseAndForCommissionsTheBusinessCost) {
    auto labour = makeCom<TQWT_YKYJ_TaxItemManagerLWBC>();
    auto cumulative = makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>();
    auto one = fee(*labour, "0401", "P1", "3000");
    auto commission = fee(*cumulative, "0402", "P1", "10000.03");
    // Both records start with a business cost of 1, so that a value left alone can be told from
    // one that was set.
    for (auto* r : {one.get(), commission.get()}) {
        ComPtr<IQWT_YKYJ_BQQTKC> o;
        queryAs<IQWT_YKYJ_TaxItemLWBC>(r)->GetBQQTKC(o);
        o->SetZYCB(money("1"));
    }
    labour->DoAfterModifyColumn(one.get(), "BZ");  // another column: nothing
    EXPECT_EQ(one.as<IQWT_YKYJ_TaxItemLWBC>()->GetFY(), Currency());
    labour->DoAfterModifyColumn(one.get(), "SRE");
    cumulative->DoAfterModifyColumn(commission.get(), "SRE");
    auto zycb = [](IQWT_YKYJ_TaxItem* r) {
        ComPtr<IQWT_YKYJ_BQQTKC> o;
        queryAs<IQWT_YKYJ_TaxItemLWBC>(r)->GetBQQTKC(o);
        return o->GetZYCB();
    };
    // An income of 3,000 gets the flat expense of 800 and not 20 %, which would be 600. The
    // business cost keeps its 1, since 0401 is not a commission.
    EXPECT_EQ(one.as<IQWT_YKYJ_TaxItemLWBC>()->GetFY(), money("800"));
    EXPECT_EQ(zycb(one.get()), money("1"));
    // 20 % of 10,000.03 is 2,000.01 (2,000.006 rounded); a quarter of 8,000.02 is 2,000.005 -> 2,000.01.
    EXPECT_EQ(commission.as<IQWT_YKYJ_TaxItemLWBC>()->GetFY(), money("2000.01"));
    EXPECT_EQ(zycb(commission.get()), money("2000.01"));
}

// Five payees go in: three get a record matching their type, one is reported as not allowed, and
// one is passed over because of the hiring date.
TEST_F(FeeManagerTest, ZeroIncomeRecordsFollowEachPayeesEmploymentType) {
    auto m = makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>();
    TestEnv::get().setMonths("201901", "201901");
    ComPtr<INsrItems> payees;
    TestEnv::get().payees()->NewNsrItems(payees);
    for (auto [id, type] : {std::pair<const char*, std::int32_t>{"Z21", 21}, {"Z22", 22}, {"Z23", 23}, {"Z10", 10}})
        payees->AddNsr(person(id, type).get());
    auto later = person("ZLATE", 21);  // hired after the month: no record
    // February 1 is the first day after the month 201901, the earliest date that must be left out.
    later->SetRZSGRQ(encodeDate(2019, 2, 1));
    payees->AddNsr(later.get());

    auto target = feeList({});
    // SJLY is taken from this string, but the SDXM in it is not: type 21 gets 0402, type 22 gets
    // 0403 and type 23 gets 0489. The call returns 0 although one payee is refused, so a caller
    // has to look at the error info for the report.
    ASSERT_EQ(m->GenerateZeroSRObjects(payees.get(), target.get(), nullptr, "SJLY=7;SDXM=0101;"), 0)
        << errorOf(*m).second;
    EXPECT_EQ(target->GetCount(), 3);
    // Sorted by payee id, which fixes the order for the indexes below whatever order the records
    // were written in.
    const auto made = rows("SELECT NSRID, SDXM, SRE, SJLY, GXBZ FROM QWT_YKYJ_FGZXJB ORDER BY NSRID");
    ASSERT_EQ(made.size(), 3u) << made.back().at("NSRID");
    EXPECT_EQ(made[0].at("NSRID") + made[0].at("SDXM"), "Z210402");
    EXPECT_EQ(made[1].at("NSRID") + made[1].at("SDXM"), "Z220403");
    EXPECT_EQ(made[2].at("NSRID") + made[2].at("SDXM"), "Z230489");
    EXPECT_EQ(made[0].at("SRE"), "0");
    EXPECT_EQ(made[0].at("SJLY"), "7");
    EXPECT_EQ(made[0].at("GXBZ"), "1");

    // The payee of another type is named in the report.
    auto [code, path] = errorOf(*m);
    ASSERT_EQ(code, kItemMgrReportFile);
    const std::string text = LoadFileToString(path);
    // Compares the whole text, so it also proves that ZLATE is left out without being mentioned.
    EXPECT_EQ(text, "\r\n姓名【某Z10】证件类型【居民身份证】证件号码【110101199003070011】任职受雇从业类型【雇员】不可填写"
                    "劳务报酬(保险营销员、证券经纪人、其他连续劳务)。");

    // A declared month is refused.
    struct Declared : FakeDeclareManager {
        bool IsDeclared() override { return true; }
    };
    auto declared = makeCom<Declared>();
    SetManagerConstructor(YkyjManagerKind::Declare, handOut(declared));
    // Follows the change of constructor so that the next request for the declaration manager gets
    // this double and not the one used above.
    ReleaseCategoryManagers();
    // The same payees that just produced records now give an error, so the declared state alone
    // makes the difference.
    EXPECT_EQ(m->GenerateZeroSRObjects(payees.get(), nullptr, nullptr, ""), -1);
    EXPECT_EQ(errorOf(*m), std::make_pair(2002004, std::string("发放月份[201901]的数据已经正常申报，不能再重新生成数据！")));
}

TEST_F(FeeManagerTest, EarlierMonthsAreThoseDeclaredWithSuccessBeforeTheCurrentOne) {
    // The declarations of the agent: month and state (2 is a declaration that succeeded).
    struct Declarations : FakeDeclareManager {
        std::vector<std::pair<std::string, std::int32_t>> stored;
        std::string current = "201904";
        void NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) override { out = makeCom<TQWT_DeclareInfos>(); }
        // Adds to the caller's list and creates one only when none was given.
        std::int32_t LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) override {
            if (!list) NewDeclareInfos(list);
            for (const auto& [month, sbbz] : stored) list->Add(info(month, sbbz).get());
            return 0;
        }
        // Supplies the current month against which the others are measured; its own state is 0.
        void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = info(current, 0); }
        static ComPtr<IQWT_DeclareInfo> info(const std::string& month, std::int32_t sbbz) {
            auto i = makeCom<TQWT_DeclareInfo>();
            i->SetSDYF(month);
            i->SetSBBZ(sbbz);
            return i;
        }
    };
    auto declarations = makeCom<Declarations>();
    // Covers the reasons for leaving a month out: 201903 comes twice, 201902 has state 1, 201904
    // is the current month and 201905 lies after it. 201903 and 201901 remain.
    declarations->stored = {{"201903", 2}, {"201901", 2}, {"201902", 1}, {"201903", 2}, {"201904", 2}, {"201905", 2}};
    SetManagerConstructor(YkyjManagerKind::Declare, handOut(declarations));
    ReleaseCategoryManagers();
    auto m = makeCom<TQWT_YKYJ_TaxItemManagerAccumulateLWBC>();
    // Filled beforehand to show that the result replaces the text and is not appended to it.
    std::string months = "stale";
    m->GetHistorySBYFList(months);
    EXPECT_EQ(months, "201903\r\n201901");  // in the order met, each once
}

}  // namespace lwbc_cases
}  // namespace qwt::wagetax::test
