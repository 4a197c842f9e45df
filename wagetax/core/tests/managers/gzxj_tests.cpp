// The wage manager over the base: its names and item condition, the rows it writes and reads
// back, the change flags after a deletion, its totals, the employee rule and the zero-income
// records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/info/progress.h"
#include "wagetax/core/records/wagewyid.h"
#include "wagetax/core/tests/managers/gzxj_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestEnv;

namespace gzxj_cases {  // named: batched compilation puts other files beside this one

using WageTest = WageManagerTest;

// The names and the item condition are asked for before this test calls Init; only the column
// checks at the end come after it.
TEST_F(WageTest, NamesColumnFileAndItemCondition) {
    std::string text;
    wages_->GetTableName(text);
    EXPECT_EQ(text, "QWT_YKYJ_GZXJB");
    wages_->GetBGTableName(text);
    EXPECT_EQ(text, "QWT_YKYJ_GZXJBBG");
    wages_->GetColumnInfoName(text);
    EXPECT_EQ(text, "QWT_YKYJ_GZXJMXB");
    wages_->GetSDXMMC(text);
    EXPECT_EQ(text, "正常工资薪金所得");
    wages_->GetSDXM(text);
    EXPECT_EQ(text, "0101");
    EXPECT_TRUE(wages_->IsMySDXM("0101"));
    EXPECT_FALSE(wages_->IsMySDXM("0103"));
    // The condition is a fragment that starts with AND, so it can only follow another term of a
    // WHERE clause. Its one placeholder takes the one value in values, bound as text so that the
    // leading zero of 0101 is kept.
    BoundValues values;
    wages_->GetSDXMCondition(text, values);
    EXPECT_EQ(text, "AND SDXM=?");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(std::get<std::string>(values[0]), "0101");
    // The column file is read: the manager initialises on the program folder's columns.
    ASSERT_EQ(wages_->Init(), 0);
    ComPtr<IColumnInfos> columns;
    wages_->GetColumnInfos(columns);
    ASSERT_TRUE(columns);
    EXPECT_GT(columns->GetCount(), 30);
    // Properties of a record's parts are found by a dotted path, part name first. A result of 0 or
    // more is the index of a column that was found.
    EXPECT_GE(columns->IndexOfPropName("LJZXFJKC.ZNJYZC"), 0);
}

// A record with a different value in every column, saved as a new row and read back.
TEST_F(WageTest, InsertWritesAll48ColumnsRoundedWithANewRowIdAndReadsThemBack) {
    payee("P0001");
    ComPtr<IQWT_YKYJ_TaxItem> r;
    ASSERT_EQ(wages_->NewTaxItem(r, "0101"), 0);
    r->SetNSRID("P0001");
    r->SetWYID("OWN-ID");
    r->SetSRE(money("10000.115"));  // half away from zero: 10000.12
    r->SetMSSD(money("1.01"));
    r->SetJMSE(money("16.16"));
    r->SetYKJSE(money("17.17"));
    // A second amount that ends on a half cent: 18.185 is expected back from the table as 18.19.
    r->SetZYKCDJZE(money("18.185"));
    r->SetBZ("备注");
    r->SetSJLY(3);
    // The same record seen through its wage interface. The fields set through wage and through r
    // belong to one object, so saving r stores both.
    auto wage = r.as<IQWT_YKYJ_TaxItemGZXJ>();
    ASSERT_TRUE(wage);
    wage->SetSYGS("7");
    wage->SetJNTS(money("20"));
    wage->SetJWTS(money("10"));
    wage->SetJNZF(money("1000.5"));
    wage->SetJWZF(money("500.25"));
    ComPtr<IQWT_YKYJ_BQZXKC> zx;
    // The getter hands out the record's own part and not a copy: nothing sets zx back into the
    // record, yet its amounts are expected in the saved row.
    wage->GetBQZXKC(zx);
    zx->SetJBYLAOBXF(money("2.02"));
    zx->SetJBYLBXF(money("3.03"));
    zx->SetSYBXF(money("4.04"));
    zx->SetZFGJJ(money("5.05"));
    // The deductions of the month and the accumulated ones share one interface and the same setter
    // names. In the table the accumulated ones have columns ending in LJ, so different amounts in
    // m and lj show up a mix-up of the two.
    ComPtr<IQWT_YKYJ_BQZXFJKC> m, lj;
    wage->GetBQZXFJKC(m);
    wage->GetLJZXFJKC(lj);
    m->SetZNJYZC(money("6.06"));
    m->SetDBYLZC(money("7.07"));
    m->SetJXJYZC(money("8.08"));
    m->SetSYLRZC(money("9.09"));
    m->SetZFDKLXZC(money("10.10"));
    m->SetZFZJZC(money("11.11"));
    lj->SetZNJYZC(money("100.01"));
    lj->SetDBYLZC(money("200.02"));
    lj->SetJXJYZC(money("300.03"));
    lj->SetSYLRZC(money("400.04"));
    lj->SetZFDKLXZC(money("500.05"));
    lj->SetZFZJZC(money("600.06"));
    ComPtr<IQWT_YKYJ_BQQTKC> qt;
    wage->GetBQQTKC(qt);
    qt->SetNJ(money("12.12"));
    qt->SetSYJKBX(money("13.13"));
    qt->SetSYYLBX(money("14.14"));
    qt->SetJCFY(money("5000"));
    qt->SetQT(money("15.15"));

    auto l = newList();
    l->AddTaxItem(r.get());
    ASSERT_EQ(wages_->SaveObjects(l.get(), "SAVETYPE=INSERT;", nullptr), 0) << wageError().second;
    auto stored = monthRowsOf("201901");
    ASSERT_EQ(stored.size(), 1u);
    auto& row = stored[0];
    // The totals are never set above; they come from the parts. BQZXKCHJ is
    // 2.02+3.03+4.04+5.05=14.14, BQZXFJKCHJ is 51.51 and ZXFJKCHJLJ is 2100.21. BQQTKCHJ is
    // 12.12+13.13+14.14+15.15=54.54, without the 5000 of JCFY. KCJJCHJ adds that in:
    // 14.14+51.51+54.54+5000=5120.19. The accumulated amounts do not enter KCJJCHJ.
    const std::vector<std::pair<const char*, const char*>> amounts = {
        {"SRE", "10000.12"},    {"MSSD", "1.01"},        {"JBYLAOBXF", "2.02"},  {"JBYLBXF", "3.03"},
        {"SYBXF", "4.04"},      {"ZFGJJ", "5.05"},       {"BQZXKCHJ", "14.14"},  {"ZNJYZC", "6.06"},
        {"DBYLZC", "7.07"},     {"JXJYZC", "8.08"},      {"SYLRZC", "9.09"},     {"ZFDKLXZC", "10.10"},
        {"ZFZJZC", "11.11"},    {"BQZXFJKCHJ", "51.51"}, {"NJ", "12.12"},        {"SYJKBX", "13.13"},
        {"SYYLBX", "14.14"},    {"JCFY", "5000"},        {"QT", "15.15"},        {"QTJE", "15.15"},
        {"BQQTKCHJ", "54.54"},  {"KCJJCHJ", "5120.19"},  {"JMSE", "16.16"},      {"YKJSE", "17.17"},
        {"ZNJYZCLJ", "100.01"}, {"DBYLZCLJ", "200.02"},  {"JXJYZCLJ", "300.03"}, {"SYLRZCLJ", "400.04"},
        {"ZFDKLXZCLJ", "500.05"}, {"ZFZJZCLJ", "600.06"}, {"ZXFJKCHJLJ", "2100.21"}, {"ZYKCDJZE", "18.19"},
        {"JNTS", "20"},         {"JWTS", "10"},          {"JNZF", "1000.5"},     {"JWZF", "500.25"}};
    for (const auto& [column, value] : amounts) EXPECT_EQ(amountOf(row, column), money(value)) << column;
    EXPECT_EQ(row["KJYWRID"], std::to_string(TestEnv::AgentId));
    EXPECT_EQ(row["NSRID"], "P0001");
    // The test sets no dates or months on the record. The dates expected are the first and last
    // day of the income month 201901, while KJYF is the month after it.
    EXPECT_EQ(row["QSRQ"], "2019-01-01");
    EXPECT_EQ(row["ZZRQ"], "2019-01-31");
    EXPECT_EQ(row["SDYF"], "201901");
    EXPECT_EQ(row["SDXM"], "0101");
    EXPECT_EQ(row["KJYF"], "201902");
    EXPECT_EQ(row["SJLY"], "3");
    EXPECT_EQ(row["GXBZ"], "1");
    EXPECT_EQ(row["BZ"], "备注");
    EXPECT_EQ(row["SYGS"], "7");
    // The row id is made at the insert, never the record's own, and passes the integrity check.
    EXPECT_NE(row["WYID"], "OWN-ID");
    EXPECT_TRUE(IsWageWYID(row["WYID"])) << row["WYID"];
    EXPECT_FALSE(IsWageWYID("OWN-ID"));

    ComPtr<IQWT_YKYJ_TaxItems> back;
    ASSERT_EQ(wages_->LoadObjects(back, true, nullptr, nullptr, nullptr, false), 0);
    ASSERT_EQ(back->GetCount(), 1);
    ComPtr<IQWT_YKYJ_TaxItem> b;
    back->GetTaxItem(0, b);
    auto bw = b.as<IQWT_YKYJ_TaxItemGZXJ>();
    ASSERT_TRUE(bw);
    // Every column comes back into its property; the totals are the record's own sums again.
    for (const char* path : {"BQZXKC.BQZXKCHJ", "BQZXFJKC.BQZXFJKCHJ", "LJZXFJKC.BQZXFJKCHJ", "BQQTKC.BQQTKCHJ",
                             "BQQTKC.JCFY", "KCJJCHJ", "QTJE", "JNTS", "JWZF", "SYGS", "BZ", "SJLY", "MSSD", "JMSE",
                             "YKJSE", "KJYF"}) {
        // Both sides are read as text through the same property path, so an amount and a string
        // can be compared in one loop without knowing the type of each property.
        std::string mine, theirs;
        r->GetPropValueByName(path, mine);
        b->GetPropValueByName(path, theirs);
        EXPECT_EQ(theirs, mine) << path;
    }
    // SRE was set with three decimals and stored with two, so it is compared with the rounded
    // amount instead of with the property of r.
    EXPECT_EQ(b->GetSRE(), money("10000.12"));
    EXPECT_EQ(dateToStr(b->GetZZRQ()), "2019-01-31");
    std::string id;
    b->GetWYID(id);
    EXPECT_EQ(id, row["WYID"]);
}

TEST_F(WageTest, UpdateKeepsTheStoredAccumulatedDeductionsOnlyForAFilteredRecord) {
    payee("P0001");
    wageRow("P0001", "201901", "100");
    exec("UPDATE QWT_YKYJ_GZXJB SET QSRQ='2019-01-01', ZZRQ='2019-01-31'");
    // The filtered pass has to run first. It leaves the seeded 600 in the table, and the
    // unfiltered pass then overwrites it with 1; the other way round the filtered pass would find
    // 1 and not 600.
    for (const bool filtered : {true, false}) {
        ComPtr<IQWT_YKYJ_TaxItems> loaded;
        ASSERT_EQ(wages_->LoadObjects(loaded, true, nullptr, nullptr, nullptr, false), 0);
        ASSERT_EQ(loaded->GetCount(), 1);
        ComPtr<IQWT_YKYJ_TaxItem> r;
        loaded->GetTaxItem(0, r);
        r->SetSRE(money(filtered ? "200" : "300"));
        ComPtr<IQWT_YKYJ_BQZXFJKC> lj;
        r.as<IQWT_YKYJ_TaxItemGZXJ>()->GetLJZXFJKC(lj);
        lj->SetZNJYZC(money("1"));
        // The tag sits on the single record, not in the save options. With it the new SRE is still
        // written, but the 1 set in the accumulated part is not.
        if (filtered) r->SetTagValue("FIELDFILTER", "1");
        ASSERT_EQ(wages_->SaveObjects(loaded.get(), "SAVETYPE=UPDATE;", nullptr), 0) << wageError().second;
        auto row = monthRowsOf("201901").at(0);
        EXPECT_EQ(amountOf(row, "SRE"), money(filtered ? "200" : "300"));
        EXPECT_EQ(amountOf(row, "ZNJYZCLJ"), money(filtered ? "600" : "1")) << filtered;
        // The accumulated total goes with its parts: it stays at 600 when they are kept and
        // becomes 1 when they are written. A total taken from the record while the parts were kept
        // would no longer match them.
        EXPECT_EQ(amountOf(row, "ZXFJKCHJLJ"), money(filtered ? "600" : "1")) << filtered;
    }
}

// Deleting a payee's row marks his other rows of the month (other items of the table) as to be
// calculated, once per payee however many of his rows went.
TEST_F(WageTest, DeletingRowsMarksThePayeesOtherRowsOfTheMonth) {
    payee("P0001");
    payee("P0002");
    for (const char* id : {"P0001", "P0002"}) wageRow(id, "201901", "100");
    exec("UPDATE QWT_YKYJ_GZXJB SET QSRQ='2019-01-01', ZZRQ='2019-01-31'");
    // These rows have the same payees and month but item 0102, and their flag starts at 0. The
    // load below returns the wage rows only, hence two records out of four rows.
    exec("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, GXBZ) VALUES (?, 'P0001', '201901', '0102', 0), "
         "(?, 'P0002', '201901', '0102', 0)",
         [](IDBCommand* c) {
             c->BindInt64(1, TestEnv::AgentId);
             c->BindInt64(2, TestEnv::AgentId);
         });
    ComPtr<IQWT_YKYJ_TaxItems> loaded;
    ASSERT_EQ(wages_->LoadObjects(loaded, true, nullptr, nullptr, nullptr, false), 0);
    ASSERT_EQ(loaded->GetCount(), 2);
    ComPtr<IQWT_YKYJ_TaxItem> first;
    // The first record loaded has to be the one of P0001, since the expectations below name the
    // payees.
    loaded->GetTaxItem(0, first);
    auto l = newList();
    l->AddTaxItem(first.get());
    l->AddTaxItem(first.get());  // the same payee twice
    ASSERT_EQ(wages_->SaveObjects(l.get(), "SAVETYPE=DELETE;", nullptr), 0) << wageError().second;
    auto left = rows(Format("SELECT NSRID, SDXM, GXBZ FROM QWT_YKYJ_GZXJB WHERE KJYWRID=%d ORDER BY NSRID, SDXM",
                            TestEnv::AgentId));
    // Four rows less the one deleted. The second entry for the same payee removes nothing more and
    // does not make the save fail.
    ASSERT_EQ(left.size(), 3u);
    // Payee, item and flag joined without separators: P0001, 0102 and 1. Only this row changes its
    // flag; both rows of P0002 keep 0 because none of his rows was deleted.
    EXPECT_EQ(left[0]["NSRID"] + left[0]["SDXM"] + left[0]["GXBZ"], "P000101021");
    EXPECT_EQ(left[1]["NSRID"] + left[1]["SDXM"] + left[1]["GXBZ"], "P000201010");
    EXPECT_EQ(left[2]["NSRID"] + left[2]["SDXM"] + left[2]["GXBZ"], "P000201020");
}

// The insert reads a wage record's deductions through its parts as its class hands them out: a
// record of a class of its own that answers another part is saved with that part's amounts.
TEST_F(WageTest, AnInsertStoresTheDeductionsTheRecordsOwnClassAnswers) {
    // The override returns a part that the base class does not know of. A save that read the
    // base's own part directly, without the virtual getter, would miss the 7 set in it below.
    struct OtherPartRecord : TQWT_YKYJ_TaxItemGZXJ {
        ComPtr<TQWT_YKYJ_BQZXKC> other = makeCom<TQWT_YKYJ_BQZXKC>();
        void GetBQZXKC(ComPtr<IQWT_YKYJ_BQZXKC>& out) override { out = other; }
    };
    payee("P0001");
    payee("P0002");
    auto plain = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
    auto own = makeCom<OtherPartRecord>();
    own->other->SetJBYLAOBXF(money("7"));
    ComPtr<IQWT_YKYJ_BQZXKC> part;
    plain->GetBQZXKC(part);
    part->SetJBYLAOBXF(money("5"));
    auto l = newList();
    for (const auto& [r, id] : {std::pair<IQWT_YKYJ_TaxItem*, const char*>{plain.get(), "P0001"}, {own.get(), "P0002"}}) {
        // These records are made directly and not by NewTaxItem, so the agent, month and item that
        // identify the row are set by hand.
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetNSRID(id);
        r->SetSDYF("201901");
        r->SetSDXM("0101");
        r->SetSRE(money("100"));
        l->AddTaxItem(r);
    }
    ASSERT_EQ(wages_->SaveObjects(l.get(), "SAVETYPE=INSERT;", nullptr), 0) << wageError().second;
    const auto stored = monthRowsOf("201901");
    ASSERT_EQ(stored.size(), 2u);
    // The expected amount is chosen by the payee id in the row, so the check does not depend on
    // the order in which the rows come back.
    for (const auto& row : stored)
        EXPECT_EQ(amountOf(row, "JBYLAOBXF"), money(row.at("NSRID") == "P0001" ? "5" : "7")) << row.at("NSRID");
}

// A record that never made its additional-deduction parts is saved as one whose parts hold
// nothing, without the save making them; one whose parts hold amounts is saved with them.
TEST_F(WageTest, AnInsertStoresARecordWithoutAdditionalPartsAsOneWithBlankParts) {
    const char* ids[] = {"P0001", "P0002", "P0003"};
    // Three states of the additional parts: never asked for, asked for but left empty, and filled.
    // The getters make the parts on demand, so nothing may call them on unmade before the check
    // after the save.
    auto unmade = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
    auto blank = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
    auto valued = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
    ComPtr<IQWT_YKYJ_BQZXFJKC> month, accumulated;
    blank->GetBQZXFJKC(month);
    blank->GetLJZXFJKC(accumulated);
    // The same two pointers are bound again, now to the parts of valued. The amounts set next
    // therefore go to that record and blank stays empty.
    valued->GetBQZXFJKC(month);
    valued->GetLJZXFJKC(accumulated);
    month->SetSYLRZC(money("200"));
    accumulated->SetZNJYZC(money("1000"));
    auto l = newList();
    int i = 0;
    for (TQWT_YKYJ_TaxItemGZXJ* r : {unmade.get(), blank.get(), valued.get()}) {
        payee(ids[i]);
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetNSRID(ids[i++]);
        r->SetSDYF("201901");
        r->SetSDXM("0101");
        r->SetSRE(money("100"));
        l->AddTaxItem(r);
    }
    ASSERT_EQ(wages_->SaveObjects(l.get(), "SAVETYPE=INSERT;", nullptr), 0) << wageError().second;
    // This has to be asked after the save, since it shows that writing the row did not create the
    // parts as a side effect.
    EXPECT_FALSE(unmade->hasAdditionalParts());
    const auto stored = monthRowsOf("201901");
    // The indexes used below take the rows to be in payee order: 0 is unmade, 1 is blank and 2 is
    // valued.
    ASSERT_EQ(stored.size(), 3u);
    const char* columns[] = {"ZNJYZC",   "DBYLZC",   "JXJYZC",   "SYLRZC",     "ZFDKLXZC",   "ZFZJZC",
                             "BQZXFJKCHJ", "ZNJYZCLJ", "DBYLZCLJ", "JXJYZCLJ", "SYLRZCLJ", "ZFDKLXZCLJ",
                             "ZFZJZCLJ", "ZXFJKCHJLJ", "KCJJCHJ"};
    for (const char* column : columns) {
        EXPECT_EQ(amountOf(stored[0], column), amountOf(stored[1], column)) << column;
        // Each amount set shows in its own column and in the total of its group: 200 for the
        // month, 1000 accumulated. A null pointer means that the column must be zero, except for
        // KCJJCHJ, which is checked by difference after the loop.
        const char* expected = std::string(column) == "SYLRZC" || std::string(column) == "BQZXFJKCHJ" ? "200"
                               : std::string(column) == "ZNJYZCLJ" || std::string(column) == "ZXFJKCHJLJ" ? "1000"
                                                                                                            : nullptr;
        if (expected) EXPECT_EQ(amountOf(stored[2], column), money(expected)) << column;
        else if (std::string(column) != "KCJJCHJ") EXPECT_EQ(amountOf(stored[2], column), Currency()) << column;
    }
    // The two records differ here by the 200 of the month alone. The accumulated 1000 does not
    // count towards KCJJCHJ.
    EXPECT_EQ(amountOf(stored[2], "KCJJCHJ") - amountOf(stored[0], "KCJJCHJ"), money("200"));
}

// An insert or an update marks the rows it writes as to be calculated, whatever flag the record
// carried, and leaves the payee's other rows of the month alone: only a deletion marks those.
TEST_F(WageTest, SavingMarksTheWrittenRowsAndOnlyADeletionThePayeesOtherRows) {
    payee("P0001");
    exec("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, GXBZ) VALUES (?, 'P0001', '201901', '0102', 0)",
         [](IDBCommand* c) { c->BindInt64(1, TestEnv::AgentId); });
    // Gives the agent's rows as item=flag pairs in item order, each followed by a space, so the
    // expected texts end in a space too.
    auto flags = [&] {
        std::string out;
        for (auto& row : rows(Format("SELECT SDXM, GXBZ FROM QWT_YKYJ_GZXJB WHERE KJYWRID=%d ORDER BY SDXM",
                                     TestEnv::AgentId)))
            out += row["SDXM"] + "=" + row["GXBZ"] + " ";
        return out;
    };
    ComPtr<IQWT_YKYJ_TaxItem> r;
    ASSERT_EQ(wages_->NewTaxItem(r, "0101"), 0);
    r->SetNSRID("P0001");
    r->SetSRE(money("100"));
    for (const char* saveType : {"INSERT", "UPDATE"}) {
        // The record carries 0 into each save, so a 1 in the table can only come from the save
        // itself.
        r->SetGXBZ(0);
        auto l = newList();
        l->AddTaxItem(r.get());
        ASSERT_EQ(wages_->SaveObjects(l.get(), Format("SAVETYPE=%s;", saveType), nullptr), 0) << wageError().second;
        EXPECT_EQ(flags(), "0101=1 0102=0 ") << saveType;
        // Puts the stored flag back to 0. Without this the update pass would find the 1 left by
        // the insert and prove nothing.
        exec("UPDATE QWT_YKYJ_GZXJB SET GXBZ=0 WHERE SDXM='0101'");
    }
    auto l = newList();
    l->AddTaxItem(r.get());
    ASSERT_EQ(wages_->SaveObjects(l.get(), "SAVETYPE=DELETE;", nullptr), 0) << wageError().second;
    // The wage row is gone, and the row of item 0102, which stayed at 0 through the insert and the
    // update, is now marked.
    EXPECT_EQ(flags(), "0102=1 ");
}

TEST_F(WageTest, TotalsReadTheResultsOfTheMonthAndOnlyTheSplitOnesTakeTheItemCondition) {
    // This table is filled without an item, so its total is limited by month only:
    // 100.25+200.5=300.75, and the 999 of 201812 stays out.
    exec("INSERT INTO QWT_YKYJ_GZXJJSB (KJYWRID, SDYF, NSRID, SRE) VALUES (?, '201901', 'A', 100.25), "
         "(?, '201901', 'B', 200.5), (?, '201812', 'A', 999)",
         [](IDBCommand* c) {
             for (int i = 1; i <= 3; ++i) c->BindInt64(i, TestEnv::AgentId);
         });
    // Here the rows carry an item. For YBTSE only 1.1+1=2.1 counts; the 50 belongs to item 0102
    // and the 70 to another month. The other three columns add up in the same way.
    exec("INSERT INTO QWT_YKYJ_GZXJFCB (KJYWRID, SDYF, NSRID, SDXM, YBTSE, YINGKJSE, YKJSE, YNSE) VALUES "
         "(?, '201901', 'A', '0101', 1.1, 2.2, 3.3, 4.4), (?, '201901', 'B', '0101', 1, 2, 3, 4), "
         "(?, '201901', 'A', '0102', 50, 50, 50, 50), (?, '201812', 'A', '0101', 70, 70, 70, 70)",
         [](IDBCommand* c) {
             for (int i = 1; i <= 4; ++i) c->BindInt64(i, TestEnv::AgentId);
         });
    EXPECT_EQ(wages_->GetTotalLJSRE(), money("300.75"));
    EXPECT_EQ(wages_->GetTotalYBTSE(), money("2.1"));
    EXPECT_EQ(wages_->GetTotalYingKJSE(), money("4.2"));
    EXPECT_EQ(wages_->GetTotalYKJSE(), money("6.3"));
    EXPECT_EQ(wages_->GetTotalYNSE(), money("8.4"));
    exec("DELETE FROM QWT_YKYJ_GZXJFCB");
    EXPECT_EQ(wages_->GetTotalYBTSE(), Currency());  // no rows: 0
}

TEST_F(WageTest, OnlyEmployeesPassForTheCurrentPeriod) {
    struct Case {
        const char* kjyf;
        std::int32_t rzsglx;
        std::int32_t nsrzt;
        std::int32_t result;
        const char* field;
        std::int32_t code;
    };
    // The period is the current one when the withholding month kjyf equals the income month, which
    // is 201901 in all cases. The last case differs from the second only in kjyf, and that alone
    // turns the refusal into a pass.
    const Case cases[] = {
        {"201901", 10, 0, 0, "", 0},
        {"201901", 20, 0, -1, "SFGY", 2002027},
        {"201901", 10, 1, -1, "NSRZT", 2002023},  // the base's rule comes first
        {"201902", 20, 0, 0, "", 0},              // a past period: any employment type
    };
    for (const auto& c : cases) {
        TestEnv::get().setMonths(c.kjyf, "201901");
        auto p = payee("P0001", c.rzsglx, c.nsrzt);
        std::string field;
        EXPECT_EQ(wages_->DoFilterNsr(p.get(), field, nullptr), c.result) << c.kjyf << " " << c.rzsglx;
        // On success the field comes back empty; on a refusal it names the property that failed.
        EXPECT_EQ(field, c.field);
        if (c.result != 0) {
            EXPECT_EQ(wageError().first, c.code);
            // Only the text of the employee rule is compared; for the base's rule the code is
            // enough here.
            if (c.code == 2002027) {
                EXPECT_EQ(wageError().second, "纳税人需为[雇员]。");
            }
        }
    }
}

// The payees without a wage row of the month: rows of other items of the table do not count.
TEST_F(WageTest, PayeesWithoutWageRowsCountOnlyWageRecordsAndRows) {
    payee("P0001");
    payee("P0002");
    exec("INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM) VALUES (?, 'P0001', '201901', '0102')",
         [](IDBCommand* c) { c->BindInt64(1, TestEnv::AgentId); });
    wageRow("P0002", "201901", "1");
    // A null list counts as not having the payee. The positive check on the other payee next to
    // each negative one makes sure that a list really came back.
    auto has = [](INsrItems* list, const char* id) { return list && list->IndexOfNSRID(id) >= 0; };
    ComPtr<INsrItems> list;
    ASSERT_EQ(wages_->LoadNsrByOption(list, true, nullptr, nullptr, 0, ""), 0);
    EXPECT_TRUE(has(list.get(), "P0001"));
    EXPECT_FALSE(has(list.get(), "P0002"));
    // From records: one of another item does not make its payee one with a wage record.
    ComPtr<IQWT_YKYJ_TaxItem> other, wage;
    ASSERT_EQ(wages_->NewTaxItem(wage, "0101"), 0);
    wage->SetNSRID("P0001");
    other = makeCom<TTestTaxItem>();
    other->SetNSRID("P0002");
    other->SetSDXM("0102");
    auto records = makeCom<TQWT_YKYJ_TaxItems>();
    records->AddTaxItem(wage.get());
    records->AddTaxItem(other.get());
    // When records are given they replace the table as the source, so the answer is reversed.
    // P0002 still has a wage row in the table, but his only record given is of item 0102; P0001
    // has a wage record given and no wage row.
    ASSERT_EQ(wages_->LoadNsrByOption(list, true, records.get(), nullptr, 0, ""), 0);
    EXPECT_FALSE(has(list.get(), "P0001"));
    EXPECT_TRUE(has(list.get(), "P0002"));
}

// Zero-income records by income month (the current period: normal employees hired by then) and
// by withholding month (a past period: every employee).
TEST_F(WageTest, ZeroIncomeRecordsFollowThePeriodTheEmploymentTypeStateAndHireDate) {
    struct Case {
        const char* kjyf;
        std::vector<std::string> made;
    };
    const Case cases[] = {{"201901", {"P0001"}}, {"201902", {"P0001", "P0003", "P0004"}}};
    for (const auto& c : cases) {
        // Removes the rows the previous case generated, because both cases generate for the same
        // income month.
        exec("DELETE FROM QWT_YKYJ_GZXJB");
        TestEnv::get().setMonths(c.kjyf, "201901");
        ComPtr<INsrItems> list;
        TestEnv::get().payees()->NewNsrItems(list);
        list->AddNsr(payee("P0001").get());                                  // normal employee
        list->AddNsr(payee("P0002", 20).get());                              // not an employee
        list->AddNsr(payee("P0003", 10, 1).get());                           // abnormal
        list->AddNsr(payee("P0004", 10, 0, encodeDate(2019, 2, 1)).get());  // hired after the month
        auto target = newList();
        // The options give the item and the source mark for the new records; SJLY=4 is expected
        // back in each row below.
        ASSERT_EQ(wages_->GenerateZeroSRObjects(list.get(), target.get(), nullptr, "SDXM=0101;SJLY=4;"), 0)
            << wageError().second;
        std::vector<std::string> made;
        // The rows are read from the table, so this shows that generation also saves the records
        // and does not only add them to target.
        for (auto& row : monthRowsOf("201901")) {
            made.push_back(row["NSRID"]);
            EXPECT_EQ(amountOf(row, "SRE"), Currency());
            EXPECT_EQ(row["SJLY"], "4");
            EXPECT_EQ(row["GXBZ"], "1");
        }
        EXPECT_EQ(made, c.made) << c.kjyf;
        EXPECT_EQ(target->GetCount(), static_cast<int>(c.made.size()));
    }
}

TEST_F(WageTest, ZeroIncomeGenerationWithoutEmployeesOrInADeclaredMonth) {
    ComPtr<INsrItems> list;
    TestEnv::get().payees()->NewNsrItems(list);
    // The only payee is not an employee, so there is nothing to generate. That counts as success
    // with an empty target, not as an error.
    list->AddNsr(payee("P0002", 20).get());
    auto target = newList();
    EXPECT_EQ(wages_->GenerateZeroSRObjects(list.get(), target.get(), nullptr, "SDXM=0101;"), 0);
    EXPECT_EQ(target->GetCount(), 0);
    EXPECT_TRUE(monthRowsOf("201901").empty());

    // The same list that just gave 0 now gives -1: a declared month is refused even when no
    // employee would have got a record.
    doubles_->declare->declared = true;
    EXPECT_EQ(wages_->GenerateZeroSRObjects(list.get(), target.get(), nullptr, "SDXM=0101;"), -1);
    EXPECT_EQ(wageError(), std::make_pair(2002004, std::string("发放月份[201901]的数据已经正常申报，不能再重新生成数据！")));
}

}  // namespace gzxj_cases
}  // namespace qwt::wagetax::test
