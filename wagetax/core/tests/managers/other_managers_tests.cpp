// The managers of the six separately taxed items against the environment's database: what each
// names, the statements that write and delete one record read back column by column, the load,
// the payee rules, the single save's transaction, the month's totals and each item's own rule.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/managers/other_managers.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/taxitem_others.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/managers/mgrfixture.h"
#include "wagetax/core/tests/support/taxitems.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace other_managers_cases {  // named: batched compilation puts other files beside this one

using Maker = std::function<ComPtr<TQWT_YKYJ_OtherItemManager>()>;

// Each instantiation names one manager class and hands back a maker, so a table row can carry the
// class as a plain value. A maker builds a fresh manager at every call. That lets a test hold two
// managers at once, as the wrong-record test does with its neighbour.
template <class M>
Maker makerOf() {
    return [] { return ComPtr<TQWT_YKYJ_OtherItemManager>(makeCom<M>().get()); };
}

// An interface type can't be stored in a table row, but the address of an instantiation can. The
// query yields an empty pointer where the manager lacks the interface, and the cast turns that
// into false.
template <class I>
bool answers(TQWT_YKYJ_OtherItemManager* manager) {
    return static_cast<bool>(queryAs<I>(manager));
}

// What a record of the item carries besides the common fields, and where it lands in the table.
enum class Extra { Deductions, EarlyRetirement, Plain, InternalRetirement };

// One row describes one item. The tests take their expectations from here and branch on the flags
// below, so a rule that differs between items belongs in this table.
struct ItemCase {
    const char* label;
    Maker make;
    // Points at an instantiation of answers for the interface this item alone is expected to
    // offer.
    bool (*answersOwnInterface)(TQWT_YKYJ_OtherItemManager* manager);
    const char* code;
    const char* name;
    const char* table;
    const char* backup;
    const char* columnFile;
    int columnCount;
    const char* results;
    // The results table. The totals test joins its rows by hand with those of the record table,
    // and both are emptied around each test.
    Extra extra;
    // True where the delete statement also compares the period, so that a record with a changed
    // start date no longer finds its row.
    bool deleteByPeriod;
    // True where payee type 21 is refused as well as 23. It also selects which refusal text is
    // expected for 23.
    bool employeesOnly;
    // Expected when the statement builder is called directly with a record of another item. The
    // single save reports the other text, because it refuses the record at a different point.
    const char* wrongRecordText;
    const char* wrongRecordSaveText;
};

// The static is built on the first call, so the registration of the suite can use it whatever the
// order of initialisation. The order of the rows matters to the wrong-record test, which borrows
// the next row's item, and labels must differ because that test finds its own row by label.
const std::vector<ItemCase>& cases() {
    static const std::vector<ItemCase> all = {
        {"JCLDHTYCXBC", makerOf<TQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>(), &answers<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>, "0108",
         "解除劳动合同一次性补偿金", "QWT_YKYJ_JCLDHTYCXBCB", "QWT_YKYJ_JCLDHTYCXBCBBG", "QWT_YKYJ_JCLDHTYCXBC", 18,
         "QWT_YKYJ_JCLDHTYCXBCJSB", Extra::Deductions, true, true, "解除劳动合同一次性补偿。",
         "传入的税收对象不支持解除劳动合同一次补偿金接口。"},
        {"TQTX", makerOf<TQWT_YKYJ_TaxItemManagerTQTX>(), &answers<IQWT_YKYJ_TaxItemManagerTQTX>, "0111", "提前退休一次性补贴",
         "QWT_YKYJ_TQTXMXB", "QWT_YKYJ_TQTXMXBBG", "QWT_YKYJ_TQTXMXB", 17, "QWT_YKYJ_TQTXJSB", Extra::EarlyRetirement,
         true, true, "提前退休一次性补偿。", "传入的税收对象不支持提前退休一次性补贴接口。"},
        {"YQFZRSR", makerOf<TQWT_YKYJ_TaxItemManagerYQFZRSR>(), &answers<IQWT_YKYJ_TaxItemManagerYQFZRSR>, "0112",
         "央企负责人绩效薪金延期兑现收入和任期奖励", "QWT_YKYJ_YQFZRSRMXB", "QWT_YKYJ_YQFZRSRMXBBG",
         "QWT_YKYJ_YQFZRSRMXB", 18, "QWT_YKYJ_YQFZRSRJSB", Extra::Deductions, true, true, "央企负责人收入。",
         "传入的税收对象不支持央企负责人收入接口。"},
        {"DWDJXZGSF", makerOf<TQWT_YKYJ_TaxItemManagerDWDJXZGSF>(), &answers<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>, "0113",
         "单位低价向职工售房", "QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_DWDJXZGSFMXBBG", "QWT_YKYJ_DWDJXZGSFMXB", 15,
         "QWT_YKYJ_DWDJXZGSFJSB", Extra::Plain, false, true, "[单位低价向职工售房]接口不支持。",
         "传入的税收对象不支持[单位低价向职工售房]接口。"},
        {"NTBC", makerOf<TQWT_YKYJ_TaxItemManagerNTBC>(), &answers<IQWT_YKYJ_TaxItemManagerNTBC>, "0107", "内退一次性补偿金",
         "QWT_YKYJ_NTBCMXB", "QWT_YKYJ_NTBCMXBBG", "QWT_YKYJ_NTBCMXB", 17, "QWT_YKYJ_NTBCJSB",
         Extra::InternalRetirement, false, true, "[内退补偿]接口不支持。", "传入的税收对象不支持[内退补偿]接口。"},
        {"SSDYXSYYLJ", makerOf<TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>(), &answers<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>, "0114",
         "税收递延型商业养老金", "QWT_YKYJ_SSDYXSYYLJMXB", "QWT_YKYJ_SSDYXSYYLJMXBBG", "QWT_YKYJ_SSDYXSYYLJMXB", 15,
         "QWT_YKYJ_SSDYXSYYLJJSB", Extra::Plain, false, false, "[税收递延型商业养老金]接口不支持。",
         "传入的税收对象不支持[税收递延型商业养老金]接口。"},
    };
    return all;
}

// The label becomes the last part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and needs each name once, so a new row's label has to keep to that.
std::string nameOf(const ::testing::TestParamInfo<ItemCase>& info) { return info.param.label; }

// The getter is reached through each item's own interface, so the record is asked for one after
// the other until one answers. The result is null for a record of any other kind. What is set
// through the returned object belongs to the record: filled sets 44 as QT this way and the load
// test reads 44 back from the table.
ComPtr<IQWT_YKYJ_BQQTKC> deductionsOf(IQWT_YKYJ_TaxItem* r) {
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    if (auto t = queryAs<IQWT_YKYJ_TaxItemJCLDHTYCXBC>(r)) t->GetBQQTKC(other);
    else if (auto e = queryAs<IQWT_YKYJ_TaxItemTQTX>(r)) e->GetBQQTKC(other);
    else if (auto y = queryAs<IQWT_YKYJ_TaxItemYQFZRSR>(r)) y->GetBQQTKC(other);
    else if (auto d = queryAs<IQWT_YKYJ_TaxItemDWDJXZGSF>(r)) d->GetBQQTKC(other);
    else if (auto n = queryAs<IQWT_YKYJ_TaxItemNTBC>(r)) n->GetBQQTKC(other);
    else if (auto p = queryAs<IQWT_YKYJ_TaxItemSSDYXSYYLJ>(r)) p->GetBQQTKC(other);
    return other;
}

// Runs each test body once per table row, with the row at hand through GetParam. The manager under
// test is other_; the fixture's own manager_ stays the wage manager and plays no part in these
// checks.
class OtherManagerTest : public ItemManagerTest, public ::testing::WithParamInterface<ItemCase> {
protected:
    void SetUp() override {
        ItemManagerTest::SetUp();
        // A fatal failure inside the base's SetUp returns from that function only, so without this
        // check the lines below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        clearTables();
        other_ = GetParam().make();
        ASSERT_TRUE(other_);
    }
    void TearDown() override {
        // The database pointer is still empty if the base's SetUp failed early, and then there is
        // nothing to clear.
        if (db_) {
            // A failed assertion can end the failed-save test before it drops its trigger. Left in
            // place, the trigger would refuse P1 in the tests that follow on the same table.
            exec(std::string("DROP TRIGGER IF EXISTS other_refuse"));
            clearTables();
        }
        ItemManagerTest::TearDown();
    }
    // Deletes without a condition, since the totals test also leaves rows of another agent and of
    // another month.
    void clearTables() {
        exec(std::string("DELETE FROM ") + GetParam().table);
        exec(std::string("DELETE FROM ") + GetParam().results);
    }

    // A record of the item for a payee with every field the statements write set to its own value.
    ComPtr<IQWT_YKYJ_TaxItem> filled(const std::string& nsrid) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        // An EXPECT, because a fatal assertion can't be used in a function that returns a value.
        // On failure the caller gets a null record.
        EXPECT_EQ(other_->NewTaxItem(r, GetParam().code), 0) << otherError().second;
        if (!r) return r;
        r->SetNSRID(nsrid);
        r->SetXM("某" + nsrid);
        r->SetSJLY(3);
        r->SetSRE(money("10000.555"));  // written half up: 10000.56
        r->SetMSSD(money("1000.25"));
        r->SetZYKCDJZE(money("7.5"));
        r->SetJMSE(money("8.25"));
        r->SetYKJSE(money("9.75"));
        r->SetGXBZ(0);
        // An apostrophe ends a text literal in SQL, so this remark comes back whole only if the
        // statement carries it as a value or escapes it.
        r->SetBZ("备注'一");
        auto other = deductionsOf(r.get());
        // Each deduction gets an amount of its own, so a statement that swaps two columns shows up
        // as a wrong number rather than passing by chance.
        other->SetNJ(money("11"));
        other->SetSYJKBX(money("22"));
        other->SetSYYLBX(money("33"));
        other->SetQT(money("44"));
        other->SetJCFY(money("55"));
        // This record has a basic deduction of its own beside the one in its deductions object.
        // With 66 here and 55 there, the stored value tells which of the two was written.
        if (auto early = queryAs<IQWT_YKYJ_TaxItemTQTX>(r.get())) {
            early->SetYearNum(3);
            early->SetJCFY(money("66"));
        }
        if (auto internal = queryAs<IQWT_YKYJ_TaxItemNTBC>(r.get())) internal->SetFTYFS(12);
        return r;
    }

    // Saves through the single-record path, where the type travels in the parameter text, for
    // example "SAVETYPE=INSERT;". The result is 0 on success, also when a delete matched no row.
    std::int32_t save(IQWT_YKYJ_TaxItem* r, const char* saveType) {
        return SaveAlone(*other_, r, std::string("SAVETYPE=") + saveType + ";");
    }

    // Sorted by payee, so tests may address rows by position: with P0 and P2 stored, index 1 is
    // P2.
    std::vector<Row> stored() {
        return rows(std::string("SELECT * FROM ") + GetParam().table + " ORDER BY NSRID");
    }

    // Reads the error from other_, whose state is separate from that of the fixture's manager. A
    // pair lets a test compare code and text in one expectation.
    std::pair<std::int32_t, std::string> otherError() {
        ComPtr<IErrorInfo> e;
        other_->GetErrorInfo(e);
        std::string msg;
        e->GetErrorMsg(msg);
        return {e->GetErrorCode(), msg};
    }

    // The stored row against the record: every column the item writes, and the deductions it
    // does not write left at the table's default.
    void expectRow(const Row& row, IQWT_YKYJ_TaxItem* r) {
        // Compares amounts as numbers, so that the way the database prints them doesn't matter. A
        // column missing from the row makes at throw, which fails the test instead of passing as
        // zero.
        auto amount = [&](const char* column) { return money(row.at(column).c_str()); };
        std::string text;
        EXPECT_EQ(row.at("KJYWRID"), std::to_string(TestEnv::AgentId));
        r->GetNSRID(text);
        EXPECT_EQ(row.at("NSRID"), text);
        EXPECT_EQ(row.at("QSRQ"), dateToStr(r->GetQSRQ()));
        EXPECT_EQ(row.at("ZZRQ"), dateToStr(r->GetZZRQ()));
        EXPECT_EQ(row.at("SDYF"), "201901");
        EXPECT_EQ(row.at("SDXM"), GetParam().code);
        r->GetKJYF(text);
        EXPECT_EQ(row.at("KJYF"), text);
        EXPECT_EQ(row.at("SJLY"), std::to_string(r->GetSJLY()));
        // The record keeps 10000.555 in memory while the table holds 10000.56, so the record's
        // side is rounded before the comparison. Amounts compared without rounding are set with
        // two places at most.
        EXPECT_EQ(amount("SRE"), r->GetSRE().round2()) << row.at("SRE");
        EXPECT_EQ(amount("MSSD"), r->GetMSSD());
        EXPECT_EQ(amount("ZYKCDJZE"), r->GetZYKCDJZE());
        EXPECT_EQ(amount("JMSE"), r->GetJMSE());
        EXPECT_EQ(amount("YKJSE"), r->GetYKJSE());
        EXPECT_EQ(amount("QTJE"), r->GetQTJE().round2());
        EXPECT_EQ(amount("KCJJCHJ"), r->GetKCJJCHJ().round2());
        // Compared with the record as it stands after the save, not with the 0 that filled gave
        // it; the load test finds 1 for such a record.
        EXPECT_EQ(row.at("GXBZ"), std::to_string(r->GetGXBZ()));
        r->GetBZ(text);
        EXPECT_EQ(row.at("BZ"), text);
        auto other = deductionsOf(r);
        EXPECT_EQ(amount("QT"), other->GetQT());
        EXPECT_EQ(amount("BQQTKCHJ"), other->GetBQQTKCHJ().round2());
        EXPECT_EQ(row.at("WYID"), "");  // these items keep no record id

        const Extra extra = GetParam().extra;
        const bool deductions = extra == Extra::Deductions;
        // For items outside the Deductions group the expected amount is zero although filled set
        // 11 in the record, which proves that the statement leaves the column alone.
        EXPECT_EQ(amount("NJ"), deductions ? other->GetNJ() : Currency());
        EXPECT_EQ(amount("SYJKBX"), deductions ? other->GetSYJKBX() : Currency());
        EXPECT_EQ(amount("SYYLBX"), deductions ? other->GetSYYLBX() : Currency());
        // The column has three possible sources. After filled, the expected value is 55 for the
        // Deductions and InternalRetirement items, 66 for the early retirement item from the
        // record itself, and zero for the Plain ones.
        Currency jcfy;
        if (deductions || extra == Extra::InternalRetirement) jcfy = other->GetJCFY();
        if (auto early = queryAs<IQWT_YKYJ_TaxItemTQTX>(r)) jcfy = early->GetJCFY();  // its own, not BQQTKC's
        EXPECT_EQ(amount("JCFY"), jcfy);
        if (auto early = queryAs<IQWT_YKYJ_TaxItemTQTX>(r)) {
            EXPECT_EQ(row.at("YearNum"), std::to_string(early->GetYearNum()));
        }
        if (auto internal = queryAs<IQWT_YKYJ_TaxItemNTBC>(r)) {
            EXPECT_EQ(row.at("FTYFS"), std::to_string(internal->GetFTYFS()));
        }
    }

    ComPtr<TQWT_YKYJ_OtherItemManager> other_;
};

// ---- what each manager names ---------------------------------------------------------------------

TEST_P(OtherManagerTest, NamesItsTablesCodeAndColumnFileAndAnswersItsInterface) {
    const ItemCase& c = GetParam();
    std::string text;
    other_->GetTableName(text);
    EXPECT_EQ(text, c.table);
    other_->GetBGTableName(text);
    EXPECT_EQ(text, c.backup);
    other_->GetColumnInfoName(text);
    EXPECT_EQ(text, c.columnFile);
    other_->GetSDXM(text);
    EXPECT_EQ(text, c.code);
    other_->GetSDXMMC(text);
    EXPECT_EQ(text, c.name);

    EXPECT_TRUE(other_->IsMySDXM(c.code));
    // The code must match exactly; a trailing blank is enough to make it foreign.
    EXPECT_FALSE(other_->IsMySDXM(std::string(c.code) + " "));
    EXPECT_FALSE(other_->IsMySDXM("0101"));

    std::string condition;
    BoundValues values;
    other_->GetSDXMCondition(condition, values);
    // The condition starts with AND so that it can be appended to an existing WHERE clause, and
    // the code travels as a bound value instead of standing in the text.
    EXPECT_EQ(condition, " AND SDXM=?");
    EXPECT_EQ(values, BoundValues{std::string(c.code)});

    EXPECT_TRUE(c.answersOwnInterface(other_.get()));
    // The wage interface serves as the counter-check: a manager that answered every query would
    // pass the line above but not this one.
    EXPECT_FALSE(answers<IQWT_YKYJ_TaxItemManagerGZXJ>(other_.get()));

    // The shipped column file loads, and the records it makes are the item's.
    ASSERT_EQ(other_->Init(), 0) << otherError().second;
    ComPtr<IColumnInfos> columns;
    other_->GetColumnInfos(columns);
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->GetCount(), c.columnCount);
    ComPtr<IQWT_YKYJ_TaxItem> r;
    // The manager makes records for its own code only, so the wage code has to fail here before
    // the item's code succeeds.
    EXPECT_NE(other_->NewTaxItem(r, "0101"), 0);
    ASSERT_EQ(other_->NewTaxItem(r, c.code), 0);
    EXPECT_TRUE(deductionsOf(r.get()));
}

// ---- one record written, updated, loaded and deleted ---------------------------------------------

TEST_P(OtherManagerTest, SaveObjectWritesUpdatesAndDeletesEveryColumn) {
    // One record passes through all three save types in turn, and after each step both the item's
    // table and the sub-table are read back.
    auto r = filled("P1");
    ASSERT_TRUE(r);
    ASSERT_EQ(save(r.get(), "INSERT"), 0) << otherError().second;
    auto saved = stored();
    ASSERT_EQ(saved.size(), 1u);
    expectRow(saved[0], r.get());
    // expectRow rounds the record by the same method the code may use, so this line pins the
    // result to a literal number.
    EXPECT_EQ(money(saved[0]["SRE"].c_str()), money("10000.56"));
    // The sub-table row of the item follows the save.
    auto* sub = sbcb_->row("201901", GetParam().code);
    // Fatal, because the pointer is dereferenced next.
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->sre, money("10000.56"));

    // Changes the fields to values unlike the first ones, so a column missing from the UPDATE
    // statement would still show its old value.
    r->SetSRE(money("2000"));
    r->SetSJLY(1);
    r->SetGXBZ(1);
    r->SetBZ("改");
    auto other = deductionsOf(r.get());
    other->SetNJ(money("1"));
    other->SetQT(money("2"));
    other->SetJCFY(money("3"));
    if (auto early = queryAs<IQWT_YKYJ_TaxItemTQTX>(r.get())) {
        early->SetYearNum(5);
        early->SetJCFY(money("4"));
    }
    if (auto internal = queryAs<IQWT_YKYJ_TaxItemNTBC>(r.get())) internal->SetFTYFS(24);
    ASSERT_EQ(save(r.get(), "UPDATE"), 0) << otherError().second;
    saved = stored();
    ASSERT_EQ(saved.size(), 1u);
    expectRow(saved[0], r.get());
    // The sub-table holds 2000 and not 12000.56: its figure follows the current state of the month
    // and is not added to at each save.
    EXPECT_EQ(sbcb_->row("201901", GetParam().code)->sre, money("2000"));

    ASSERT_EQ(save(r.get(), "DELETE"), 0) << otherError().second;
    EXPECT_TRUE(stored().empty());
    // The row for the item still exists after its last record is gone, with an amount of zero.
    EXPECT_EQ(sbcb_->row("201901", GetParam().code)->sre, Currency());
}

TEST_P(OtherManagerTest, TheListSaveWritesThroughTheItemsStatements) {
    auto r = filled("P1");
    auto list = makeCom<TQWT_YKYJ_TaxItems>();
    list->SetTableName(GetParam().table);
    list->AddTaxItem(r.get());
    // The save type in the parameters covers the whole list; the tag read next shows the type the
    // manager settled on for this record.
    ASSERT_EQ(other_->SaveObjects(list.get(), "SAVETYPE=INSERT;", nullptr), 0) << otherError().second;
    EXPECT_EQ(tag(r.get(), "SAVETYPE"), "INSERT");
    // Saved again, the stored record is updated in place.
    r->SetSRE(money("123.45"));
    ASSERT_EQ(other_->SaveObjects(list.get(), "SAVETYPE=INSERT;", nullptr), 0) << otherError().second;
    // The call asked for INSERT again, yet the record is marked UPDATE because its row is already
    // stored. The row count below confirms that no second row was added.
    EXPECT_EQ(tag(r.get(), "SAVETYPE"), "UPDATE");
    auto saved = stored();
    ASSERT_EQ(saved.size(), 1u);
    expectRow(saved[0], r.get());
}

// Saves a record, alters its row behind the manager's back and loads it into a new object, so the
// values checked must come from the table.
TEST_P(OtherManagerTest, LoadFillsTheRecordAndItsOtherDeductions) {
    auto r = filled("P1");
    ASSERT_EQ(save(r.get(), "INSERT"), 0) << otherError().second;
    // A column the item does not write still reaches only the records that read it.
    exec(std::string("UPDATE ") + GetParam().table + " SET NJ = 99, WYID = 'W1'");

    ComPtr<IQWT_YKYJ_TaxItems> items;
    ASSERT_EQ(other_->LoadObjects(items, true, nullptr, nullptr, nullptr, false), 0) << otherError().second;
    ASSERT_EQ(items->GetCount(), 1);
    ComPtr<IQWT_YKYJ_TaxItem> loaded;
    items->GetTaxItem(0, loaded);
    std::string text;
    loaded->GetNSRID(text);
    EXPECT_EQ(text, "P1");
    EXPECT_EQ(loaded->GetSRE(), money("10000.56"));
    EXPECT_EQ(loaded->GetMSSD(), money("1000.25"));
    EXPECT_EQ(loaded->GetSJLY(), 3);
    EXPECT_EQ(loaded->GetGXBZ(), 1) << "a saved record waits for the calculation";
    EXPECT_EQ(dateToStr(loaded->GetQSRQ()), "2019-01-01");
    EXPECT_EQ(dateToStr(loaded->GetZZRQ()), "2019-01-31");
    loaded->GetBZ(text);
    EXPECT_EQ(text, "备注'一");
    auto other = deductionsOf(loaded.get());
    EXPECT_EQ(other->GetQT(), money("44"));

    const Extra extra = GetParam().extra;
    // The record was filled with 11, and 99 was put straight into the table. Seeing 99 proves the
    // read; zero proves that the item ignores the column even when it holds something.
    EXPECT_EQ(other->GetNJ(), extra == Extra::Deductions ? money("99") : Currency());
    loaded->GetWYID(text);
    // Reading the id is wider than writing it: the early retirement item picks it up too, though
    // no item here stores one.
    EXPECT_EQ(text, extra == Extra::Deductions || extra == Extra::EarlyRetirement ? "W1" : "");
    if (extra == Extra::Deductions) {
        EXPECT_EQ(other->GetSYJKBX(), money("22"));
        EXPECT_EQ(other->GetSYYLBX(), money("33"));
        EXPECT_EQ(other->GetJCFY(), money("55"));
    }
    if (auto early = queryAs<IQWT_YKYJ_TaxItemTQTX>(loaded.get())) {
        // The stored basic deduction is the record's own and counts among its deductions as well.
        EXPECT_EQ(early->GetYearNum(), 3);
        EXPECT_EQ(early->GetJCFY(), money("66"));
        EXPECT_EQ(other->GetJCFY(), money("66"));
    }
    // The basic deduction lands in the deductions object here, unlike the early retirement case
    // above, where the record has its own field as well.
    if (auto internal = queryAs<IQWT_YKYJ_TaxItemNTBC>(loaded.get())) {
        EXPECT_EQ(internal->GetFTYFS(), 12);
        EXPECT_EQ(other->GetJCFY(), money("55"));
    }
}

// The row is stored with a start date of 1 January and the record is then moved to 2 January. An
// item that compares the period finds nothing and its row stays; the others match without it and
// delete the row.
TEST_P(OtherManagerTest, DeleteMatchesThePeriodOnlyWhereTheItemKeysByIt) {
    auto r = filled("P1");
    ASSERT_EQ(save(r.get(), "INSERT"), 0) << otherError().second;
    r->SetQSRQ(encodeDate(2019, 1, 2));
    ASSERT_EQ(save(r.get(), "DELETE"), 0) << otherError().second;  // no row matched is no failure
    EXPECT_EQ(stored().size(), GetParam().deleteByPeriod ? 1u : 0u);
}

// ---- refusals ----------------------------------------------------------------------------------------

TEST_P(OtherManagerTest, RecordsOfAnotherItemAreRefusedBeforeAnythingIsWritten) {
    const ItemCase& c = GetParam();
    // A record of the neighbouring item in the table.
    std::size_t at = 0;
    while (std::string(cases()[at].label) != c.label) ++at;
    // The remainder wraps the last row round to the first: with six rows, index 5 gives (5 + 1) %
    // 6 = 0.
    const ItemCase& neighbour = cases()[(at + 1) % cases().size()];
    auto stranger = neighbour.make();
    ComPtr<IQWT_YKYJ_TaxItem> r;
    ASSERT_EQ(stranger->NewTaxItem(r, neighbour.code), 0);
    r->SetNSRID("P1");
    // The statement builder is called directly further down, without a save to set the type, so
    // the tag has to be on the record already.
    r->SetTagValue("SAVETYPE", "INSERT");

    EXPECT_EQ(save(r.get(), "INSERT"), -1);
    EXPECT_EQ(otherError(), std::make_pair(1, std::string(c.wrongRecordSaveText)));
    SaveStatement statement;
    EXPECT_EQ(other_->DoGetSaveSQL(statement, r.get()), -1);
    EXPECT_EQ(otherError(), std::make_pair(1, std::string(c.wrongRecordText)));
    // A refused record must not leave part of a statement behind that a caller could run.
    EXPECT_TRUE(statement.empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(sbcb_->saves, 0);
}

TEST_P(OtherManagerTest, SaveTypesWithoutAStatement) {
    auto r = filled("P1");
    // The month deletions of the list save have no statement of one record.
    r->SetTagValue("SAVETYPE", "DELFFYF");
    SaveStatement statement;
    // An empty statement with result 0 means there is nothing to run for this record. It is not an
    // error, so callers have to look at the statement as well as at the result.
    EXPECT_EQ(other_->DoGetSaveSQL(statement, r.get()), 0);
    EXPECT_TRUE(statement.empty());
    r->SetTagValue("SAVETYPE", "INSERT");
    EXPECT_EQ(other_->DoGetSaveSQL(statement, r.get()), 0);
    EXPECT_FALSE(statement.empty());

    // A single save of an unknown type writes nothing and leaves the sub-table alone.
    EXPECT_EQ(save(r.get(), "MERGE"), -1);
    EXPECT_EQ(otherError(), std::make_pair(kItemMgrBadSaveType, std::string("设置保存数据集出错，不支持的保存类型参数[MERGE]！")));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(sbcb_->saves, 0);
}

TEST_P(OtherManagerTest, AFailedSaveLeavesTheDatabaseAsItWas) {
    const ItemCase& c = GetParam();
    // P0 is stored before anything fails and must survive all the failures below. The trigger
    // names P1 alone, so it can't disturb this payee.
    auto kept = filled("P0");
    ASSERT_EQ(save(kept.get(), "INSERT"), 0) << otherError().second;

    // The database refuses the statement.
    exec(Format("CREATE TRIGGER other_refuse BEFORE INSERT ON %s WHEN NEW.NSRID = 'P1' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                c.table));
    auto refused = filled("P1");
    // The save of P0 has already counted, so the test compares with this number and not with zero.
    const int savesBefore = sbcb_->saves;
    EXPECT_EQ(save(refused.get(), "INSERT"), -1);
    // The reason at the end is the text raised by the trigger, so the database's own message
    // reaches the user.
    EXPECT_EQ(otherError(), std::make_pair(1, std::string("数据保存出错。原因：refused")));
    EXPECT_EQ(sbcb_->saves, savesBefore);

    // The sub-table cannot be written: the record's row goes back with it.
    exec("DROP TRIGGER other_refuse");
    // With the trigger gone the record's insert succeeds, and the failure comes from the sub-table
    // afterwards. The row must therefore be undone rather than never written.
    sbcb_->saveResult = -1;
    EXPECT_EQ(save(refused.get(), "INSERT"), -1);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]["NSRID"], "P0");

    // Inside the caller's transaction a failure takes back only its own work.
    sbcb_->saveResult = 0;
    // The outer transaction belongs to the test. P2 is saved inside it before P1 fails, and the
    // commit must still succeed and keep P2, so the failed save may not roll back the whole
    // transaction.
    ASSERT_TRUE(db_->BeginTrans());
    auto second = filled("P2");
    EXPECT_EQ(save(second.get(), "INSERT"), 0) << otherError().second;
    sbcb_->saveResult = -1;
    EXPECT_EQ(save(refused.get(), "INSERT"), -1);
    ASSERT_TRUE(db_->CommitTrans());
    auto after = stored();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1]["NSRID"], "P2");
}

// ---- payees ---------------------------------------------------------------------------------------------

TEST_P(OtherManagerTest, PayeeRulesOnceTheMonthIsDue) {
    // The type and the state of a payee are varied separately. Type 10 with state 0 passes for
    // every item, which makes it the neutral value when the state is under test.
    const ItemCase& c = GetParam();
    auto payee = [](std::int32_t type, std::int32_t state = 0) {
        auto p = NewPayee("N1", "某人");
        p->SetRZSGLX(type);
        p->SetNSRZT(state);
        return p;
    };
    std::string field;
    auto& env = TestEnv::get();

    // A month declared late keeps any payee the base keeps.
    env.setMonths("202002", "202001");
    EXPECT_EQ(other_->DoFilterNsr(payee(21).get(), field, nullptr), 0);
    EXPECT_EQ(other_->DoFilterNsr(payee(23).get(), field, nullptr), 0);

    // With both months equal the employment rule applies, and the same types 21 and 23 that just
    // passed are judged by it.
    env.setMonths("202002", "202002");
    EXPECT_EQ(other_->DoFilterNsr(payee(10).get(), field, nullptr), 0);
    // Cleared before each call that may refuse, so that a name found afterwards was set by that
    // call and is no leftover.
    field.clear();
    EXPECT_EQ(other_->DoFilterNsr(payee(21).get(), field, nullptr), c.employeesOnly ? -1 : 0);
    if (c.employeesOnly) {
        EXPECT_EQ(field, "SFGY");
        EXPECT_EQ(otherError(), std::make_pair(kItemMgrPayeeRefused, std::string("纳税人需为[雇员]。")));
    }
    field.clear();
    // Type 23 is refused by every item, but the pension item, which accepts 21, gives a reason of
    // its own.
    EXPECT_EQ(other_->DoFilterNsr(payee(23).get(), field, nullptr), -1);
    EXPECT_EQ(field, "SFGY");
    EXPECT_EQ(otherError(),
              std::make_pair(kItemMgrPayeeRefused, std::string(c.employeesOnly ? "纳税人需为[雇员]。"
                                                                                : "实习学生（全日制学历教育）不允许填写税收递延型商业养老金")));

    // The base's refusal stands with its own field and code.
    EXPECT_EQ(other_->DoFilterNsr(payee(10, 1).get(), field, nullptr), -1);
    EXPECT_EQ(field, "NSRZT");
    EXPECT_EQ(otherError().first, kItemMgrPayeeAbnormal);
}

// ---- totals ---------------------------------------------------------------------------------------------

TEST_P(OtherManagerTest, TotalsCoverTheAgentsMonthOfTheItem) {
    const ItemCase& c = GetParam();
    auto detail = [&](const char* nsrid, const char* sdyf, std::int32_t agent, const char* sre) {
        exec(Format("INSERT INTO %s (KJYWRID, NSRID, SDYF, SDXM, SRE) VALUES (%d, '%s', '%s', '%s', %s)", c.table, agent,
                    nsrid, sdyf, c.code, sre));
    };
    // The three tax columns are set to the tax, the tax plus 1 and the tax plus 2, so a total that
    // reads the wrong column is off by a visible amount.
    auto result = [&](const char* nsrid, const char* sdyf, std::int32_t agent, const char* sdxm, const char* tax) {
        exec(Format("INSERT INTO %s (KJYWRID, NSRID, SDYF, SDXM, YINGKJSE, YBTSE, YNSE) VALUES (%d, '%s', '%s', '%s', "
                    "%s, %s + 1, %s + 2)",
                    c.results, agent, nsrid, sdyf, sdxm, tax, tax, tax));
    };
    // Records without results count for nothing.
    detail("P1", "201901", TestEnv::AgentId, "100.10");
    detail("P2", "201901", TestEnv::AgentId, "200.20");
    // Income counts only for records that have a result, so two stored records without one still
    // give zero.
    EXPECT_EQ(other_->GetTotalLJSRE(), Currency());
    EXPECT_EQ(other_->GetTotalYNSE(), Currency());

    ASSERT_TRUE(db_->BeginTrans());  // one commit for the rows below
    result("P1", "201901", TestEnv::AgentId, c.code, "10.01");
    result("P2", "201901", TestEnv::AgentId, c.code, "20.02");
    detail("P3", "201901", TestEnv::AgentId, "300.30");  // no result
    result("P4", "201901", TestEnv::AgentId, c.code, "40.04");  // no record
    detail("P5", "201902", TestEnv::AgentId, "500");  // another month
    result("P5", "201902", TestEnv::AgentId, c.code, "50");
    detail("P6", "201901", TestEnv::AgentId + 1, "600");  // another agent
    result("P6", "201901", TestEnv::AgentId + 1, c.code, "60");
    result("P7", "201901", TestEnv::AgentId, "0101", "70");  // another item
    ASSERT_TRUE(db_->CommitTrans());

    // P1 and P2 have both a record and a result: 100.10 + 200.20 = 300.30. Counting P3, which has
    // no result, would give 600.60.
    EXPECT_EQ(other_->GetTotalLJSRE(), money("300.30"));
    // The tax totals need no record, so P4 counts: 10.01 + 20.02 + 40.04 = 70.07. The next two add
    // 1 and 2 for each of the three results, giving 73.07 and 76.07.
    EXPECT_EQ(other_->GetTotalYingKJSE(), money("70.07"));
    EXPECT_EQ(other_->GetTotalYBTSE(), money("73.07"));
    EXPECT_EQ(other_->GetTotalYNSE(), money("76.07"));
    EXPECT_EQ(other_->GetTotalYKJSE(), Currency());
}

// Registers every parameterised test once per row, under names such as
// Items/OtherManagerTest.LoadFillsTheRecordAndItsOtherDeductions/TQTX.
INSTANTIATE_TEST_SUITE_P(Items, OtherManagerTest, ::testing::ValuesIn(cases()), nameOf);

// ---- each item's own rule ----------------------------------------------------------------------------------

class OwnRuleTest : public ItemManagerTest {};

TEST_F(OwnRuleTest, InternalRetirementMonthsFromACell) {
    auto manager = makeCom<TQWT_YKYJ_TaxItemManagerNTBC>();
    ComPtr<IQWT_YKYJ_TaxItem> r;
    ASSERT_EQ(manager->NewTaxItem(r, "0107"), 0);
    auto internal = queryAs<IQWT_YKYJ_TaxItemNTBC>(r.get());
    // The hook looks at the property name of the column, so a bare column with nothing else set is
    // enough.
    auto column = [](const char* prop) {
        ComPtr<IColumnInfo> c;
        NewColumnInfo(c);
        c->SetPropName(prop);
        return c;
    };
    struct Cell {
        const char* prop;
        const char* text;
        std::int32_t months;
    };
    // The text is trimmed, blank text counts as 0 months, and the property name matches in any
    // letter case.
    for (const Cell& cell : {Cell{"FTYFS", " 7 ", 7}, Cell{"FTYFS", "", 0}, Cell{"ftyfs", "12", 12},
                             Cell{"FtYfS", "   ", 0}}) {
        SCOPED_TRACE(std::string(cell.prop) + "=[" + cell.text + "]");
        // A start value no case expects, so that the 0 for blank text is seen to be written and
        // not just left over.
        internal->SetFTYFS(99);
        EXPECT_TRUE(manager->DoSetTextByColumn(r.get(), column(cell.prop).get(), cell.text));
        EXPECT_EQ(internal->GetFTYFS(), cell.months);
    }
    // Any other column is the base's affair.
    EXPECT_FALSE(manager->DoSetTextByColumn(r.get(), column("SRE").get(), "5"));
    EXPECT_EQ(r->GetSRE(), Currency());
}

// An edit of SRE sets MSSD to a quarter of the income, up or down. An edit of MSSD itself only
// lifts it to that quarter when it is lower. Any other column leaves it alone.
TEST_F(OwnRuleTest, PensionKeepsItsTaxFreeQuarter) {
    auto manager = makeCom<TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>();
    ComPtr<IQWT_YKYJ_TaxItem> r;
    ASSERT_EQ(manager->NewTaxItem(r, "0114"), 0);
    struct Step {
        const char* sre;
        const char* mssd;
        const char* prop;
        const char* expected;
    };
    // With an income of 1000 the quarter is 250. Editing MSSD lifts 100 to 250 but keeps 300,
    // while editing SRE brings 300 down to 250. A quarter of 1000.02 is 250.005, which becomes
    // 250.01.
    for (const Step& s : {Step{"1000", "0", "SRE", "250"}, Step{"1000", "100", "MSSD", "250"},
                          Step{"1000", "300", "MSSD", "300"}, Step{"1000", "100", "BZ", "100"},
                          Step{"1000.02", "0", "SRE", "250.01"}, Step{"1000", "300", "SRE", "250"}}) {
        SCOPED_TRACE(std::string(s.prop) + " SRE " + s.sre + " MSSD " + s.mssd);
        r->SetSRE(money(s.sre));
        r->SetMSSD(money(s.mssd));
        manager->DoAfterModifyColumn(r.get(), s.prop);
        EXPECT_EQ(r->GetMSSD(), money(s.expected));
    }
    // A record of another item is left alone.
    auto wage = makeCom<TTestTaxItem>();
    // A quarter of this income would be 250, so the zero expected below shows that the hook checks
    // the kind of record first.
    wage->SetSRE(money("1000"));
    manager->DoAfterModifyColumn(wage.get(), "SRE");
    EXPECT_EQ(wage->GetMSSD(), Currency());
}

// ---- the unit ---------------------------------------------------------------------------------------------------

ServiceUnit g_unit{};
// Passed as the callback that receives the unit. It stores the unit in a global so that the test
// can run the unit's start and end itself.
void keepUnit(const ServiceUnit& unit) { g_unit = unit; }

TEST_F(OwnRuleTest, TheCategoryManagerMakesEachManagerOnce) {
    AddOtherItemUnits(&keepUnit);
    ASSERT_TRUE(g_unit.init);
    // The getters below depend on this step, which makes the managers available to the category
    // manager.
    g_unit.init();
    TQWT_YKYJ_CategoryManager category;
    ComPtr<IQWT_YKYJ_TaxItemManagerTQTX> early, again;
    category.GetTQTXManager(early);
    category.GetTQTXManager(again);
    ASSERT_TRUE(early);
    // Both calls yield the same object, so state kept in a manager is shared by all who ask for
    // it.
    EXPECT_EQ(early.get(), again.get());
    std::string code;
    early->GetSDXM(code);
    EXPECT_EQ(code, "0111");
    ComPtr<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC> termination;
    ComPtr<IQWT_YKYJ_TaxItemManagerYQFZRSR> heads;
    ComPtr<IQWT_YKYJ_TaxItemManagerDWDJXZGSF> housing;
    ComPtr<IQWT_YKYJ_TaxItemManagerNTBC> internal;
    ComPtr<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ> pension;
    category.GetJCLDHTYCXBCManager(termination);
    category.GetYQFZRSRManager(heads);
    category.GetDWDJXZGSFManager(housing);
    category.GetNTBCManager(internal);
    category.GetSSDYXSYYLJManager(pension);
    EXPECT_TRUE(termination && heads && housing && internal && pension);
    EXPECT_EQ(category.ReSet(), 0);

    // The unit is ended first and the managers already made are released afterwards; a request
    // after both steps gets an empty pointer.
    g_unit.final();
    ReleaseCategoryManagers();
    ComPtr<IQWT_YKYJ_TaxItemManagerNTBC> none;
    category.GetNTBCManager(none);
    EXPECT_FALSE(none);
}

}  // namespace other_managers_cases
}  // namespace qwt::wagetax::test
