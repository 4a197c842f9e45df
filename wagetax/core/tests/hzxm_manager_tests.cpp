// The reading half of the summary-item manager: initialisation, new records, the load, the
// look-up of a saved record, the totals, the rate lists, the grid texts and the page size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rendezvous.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/hzxm_item.h"
#include "wagetax/core/records/hzxm_manager.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxquery.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/taxitems.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;


namespace {

namespace fs = std::filesystem;

// One database row for insert(). Tests name just the columns they care about through designated
// initialisers; the rest falls back to the environment's month 201901, a rate of 10 %, zero
// amounts and the test agent.
struct Row {
    const char* sdxm;
    const char* sdyf = "201901";
    const char* sl = "10";
    const char* sre = "0";
    const char* ljsre = "0";
    const char* ynse = "0";
    const char* jmse = "0";
    const char* ykjse = "0";
    const char* ybtse = "0";
    const char* wyid = "";
    // Set to 13 in some rows to show that another agent's data is neither loaded nor counted.
    std::int64_t agent = TestEnv::AgentId;
};

// Gives each test an empty summary table, three enabled items and a new manager that has not been
// initialised. Rows are written straight to the table with insert(), so the reading side is tested
// without the saving side, apart from the one round-trip test.
class HzxmManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        EnsureParameterRules();
        db_ = TestEnv::get().db();
        ASSERT_TRUE(db_);
        // Has to come before the DELETE, which would fail on a table that does not exist yet.
        EnsureWagetaxSchema(db_.get());
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
        // Item 0101 is left out on purpose and serves in the tests as the item that is not
        // enabled.
        enable(R"({"hzsbktxxLb":["0402","0403","0500"]})");
        manager_ = makeCom<TQWT_YKYJ_TaxItemManagerHZXM>();
    }
    // Back to the state the environment starts in: no summary rows and no enabled items.
    void TearDown() override {
        // TearDown runs even when SetUp stopped early; without a database there is nothing to
        // restore.
        if (!db_) return;
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
        removeRule("hzsbktxx");
        ComPtr<IHZSBKTXXCodeDict> dict;
        GetCodeDictService()->GetHZSBKTXXCodeDict(dict);
        // The dictionary keeps what it loaded, so dropping the rule is not enough: without this
        // reload later tests would still see the three items as enabled.
        if (dict) dict->UpdateDict(1);
    }

    // The agent's items enabled for summary declaration.
    void enable(const std::string& rules) {
        ASSERT_NO_FATAL_FAILURE(writeRule("hzsbktxx", rules));
        ComPtr<IHZSBKTXXCodeDict> dict;
        GetCodeDictService()->GetHZSBKTXXCodeDict(dict);
        ASSERT_TRUE(dict);
        // Makes the new rule take effect at once. A test may call enable() again midway, and the
        // manager already created then follows the new list.
        dict->UpdateDict(1);
    }
    void insert(const Row& r) {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        // Bind positions start at 1 and must follow the column list of the INSERT: three keys,
        // seven numbers, then WYID, which makes the eleven placeholders. The columns after those
        // have fixed values that the load test expects to read back.
        int i = 1;
        cmd->BindInt64(i++, r.agent);
        cmd->BindText(i++, r.sdxm);
        cmd->BindText(i++, r.sdyf);
        // The order of this list is the order of the columns SL to YBTSE; swapping two entries
        // would silently store amounts in the wrong columns.
        for (const char* v : {r.sl, r.sre, r.ljsre, r.ynse, r.jmse, r.ykjse, r.ybtse}) cmd->BindFloat(i++, std::stod(v));
        cmd->BindText(i++, r.wyid);
        ASSERT_TRUE(cmd->ExecSQL(
            "INSERT INTO QWT_YKYJ_HZSJMXB (KJYWRID, SDXM, SDYF, SL, SRE, LJSRE, YNSE, JMSE, YKJSE, YBTSE, WYID, "
            "KJYF, QSRQ, ZZRQ, GXBZ, BZ, ZNJYZCLJ, QT, JBYLAOBXF) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '201902', '2019-01-01', '2019-01-31', 1, '备注', 1000, 50.5, 300)"));
    }
    // Reads the manager's error state as code and message, so that a test can compare both at
    // once. Call it right after the failing call, before another one can change the state.
    std::pair<std::int32_t, std::string> error() {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string msg;
        e->GetErrorMsg(msg);
        return {e->GetErrorCode(), msg};
    }
    // The record's text getters fill an out parameter; passing the getter as a member pointer lets
    // them be used inside an expectation.
    static std::string text(IQWT_YKYJ_TaxItem* r, void (IQWT_YKYJ_TaxItem::*get)(std::string&)) {
        std::string out;
        (r->*get)(out);
        return out;
    }
    static ComPtr<IQWT_YKYJ_TaxItemHZXM> summary(IQWT_YKYJ_TaxItems* items, int index) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        items->GetTaxItem(index, r);
        return r.as<IQWT_YKYJ_TaxItemHZXM>();
    }
    std::string columnFile() const {
        return TestEnv::get().programFolder() + "AppModules/RAZERO/Configs/ColumnInfos/QWT_YKYJ_HZSBMXB.dat";
    }

    // Members are destroyed in reverse order, so the manager is released first and the doubles
    // last. Keep this one declared above the manager.
    ManagerDoubles doubles_;
    ComPtr<IDBMechanism> db_;
    ComPtr<TQWT_YKYJ_TaxItemManagerHZXM> manager_;
};

TEST_F(HzxmManagerTest, InitLoadsTheShippedColumnsAndFailsWithoutTheFile) {
    EXPECT_FALSE(manager_->IsInitialized());
    // A new manager is not initialised until Init has read its column file.
    ASSERT_EQ(manager_->Init(), 0) << error().second;
    EXPECT_TRUE(manager_->IsInitialized());
    ComPtr<IColumnInfos> columns;
    manager_->GetColumnInfos(columns);
    ASSERT_GT(columns->GetCount(), 10);
    // Every column names a property the record publishes.
    auto record = makeCom<TQWT_YKYJ_TaxItemHZXM>();
    for (int i = 0; i < columns->GetCount(); ++i) {
        ComPtr<IColumnInfo> c;
        columns->GetColumn(i, c);
        std::string prop;
        c->GetPropName(prop);
        // A column whose property the record lacks would not fail when the file is loaded, it
        // would merely show an empty-looking cell, so the match is checked here.
        EXPECT_TRUE(record->HasProperty(prop)) << prop;
    }

    const std::string file = columnFile();
    // The file is moved aside, not deleted, because the other tests need it back at the end.
    fs::rename(file, file + ".away");
    EXPECT_EQ(manager_->Init(), -1);
    // A failed Init withdraws the earlier success; the manager does not go on with the columns it
    // had.
    EXPECT_FALSE(manager_->IsInitialized());
    EXPECT_EQ(error(), std::make_pair(1, std::string("[汇总申报]的列信息配置不存在，请检查系统环境是否完整。")));
    ComPtr<IQWT_YKYJ_TaxItems> items;
    // Other tests call LoadObjects with no Init before it and succeed, so the missing column file
    // is what makes it fail here.
    EXPECT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, 0), -1);
    std::string rowId;
    EXPECT_EQ(manager_->VerifyObject(record.get(), rowId), -1);

    // A file that is no column file.
    {
        // The inner block closes the stream, which writes the text to disk before Init reads the
        // file. A damaged file gives a different message from a missing one.
        std::ofstream bad(file);
        bad << "not enciphered";
    }
    EXPECT_EQ(manager_->Init(), -1);
    EXPECT_EQ(error().second, "[汇总申报]的列信息配置初始化出错。");
    // The rename replaces the bad file with the shipped one, and the same manager can then be
    // initialised again.
    fs::rename(file + ".away", file);
    EXPECT_EQ(manager_->Init(), 0);
}

TEST_F(HzxmManagerTest, NewTaxItemFillsTheMonthAndTakesTheRateInPercent) {
    ComPtr<IQWT_YKYJ_TaxItem> r;
    EXPECT_EQ(manager_->NewTaxItem(r, "0101"), -1);
    // A refused item leaves the out parameter empty, so callers must look at the result before
    // using the record.
    EXPECT_FALSE(r);
    EXPECT_EQ(error(), std::make_pair(1, std::string("传入的所得项目没开通汇总申报")));

    ComPtr<IJSGSCodeDict> formulas;
    GetCodeDictService()->GetJSGSCodeDict(formulas);
    ASSERT_TRUE(formulas);
    const Currency fraction = formulas->GetItemTaxRate("0500", "201912");
    // Makes sure the dictionary really holds a fraction; otherwise the factor of 100 expected
    // below would prove nothing.
    ASSERT_LE(fraction, Currency::fromInt(1));

    // The new record takes its month from the declaration double, and the first and last day of
    // the period are derived from it.
    doubles_.declare->sdyf = "201912";
    ASSERT_EQ(manager_->NewTaxItem(r, "0500"), 0);
    auto s = r.as<IQWT_YKYJ_TaxItemHZXM>();
    ASSERT_TRUE(s);
    EXPECT_EQ(r->GetKJYWRID(), TestEnv::AgentId);
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetSDXM), "0500");
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetSDYF), "201912");
    // KJYF does not follow the changed month: SDYF moves to 201912 while this stays at 201902.
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetKJYF), "201902");
    EXPECT_EQ(r->GetGXBZ(), 1);
    EXPECT_DOUBLE_EQ(r->GetQSRQ().value, 43800.0);  // 2019-12-01
    EXPECT_DOUBLE_EQ(r->GetZZRQ().value, 43830.0);  // 2019-12-31
    // The dictionary's fraction becomes percent, as the record's checks and lists hold rates.
    EXPECT_EQ(s->GetSL(), fraction.mulInt(100));
    // Values up to and including 1 are taken as fractions and multiplied by 100, larger ones are
    // taken as percent already. So 0.004 becomes 0.4 and 20 stays 20, but 1 becomes 100, which
    // means one percent has to be given as 0.01.
    for (auto [given, percent] : {std::pair{"0.03", "3"}, {"0.2", "20"}, {"0.004", "0.4"}, {"1", "100"}, {"0", "0"},
                                  {"20", "20"}})
        EXPECT_EQ(PercentOfRate(money(given)), money(percent)) << given;
}

TEST_F(HzxmManagerTest, LoadReadsTheMonthInRowOrderAndSkipsRowsItCannotHold) {
    // Item 0403 goes in before 0402, so the order expected later can only be that of the rows and
    // not that of the item codes.
    insert({.sdxm = "0403", .sl = "20", .sre = "5000", .wyid = "A"});
    insert({.sdxm = "0101", .sl = "3", .sre = "7000"});   // not enabled
    insert({.sdxm = "", .sl = "3", .sre = "7000"});        // no item
    insert({.sdxm = "0402", .sdyf = "201812", .sre = "1"});  // another month
    insert({.sdxm = "0402", .sl = "10", .sre = "8000.25", .wyid = "B"});
    insert({.sdxm = "0402", .sre = "9", .agent = 13});     // another agent

    ComPtr<IQWT_YKYJ_TaxItems> items;
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, 0), 0) << error().second;
    ASSERT_TRUE(items);
    // Four of the six rows drop out: one item that is not enabled, one empty item, one other month
    // and one other agent.
    ASSERT_EQ(items->GetCount(), 2);
    auto first = summary(items.get(), 0);
    auto second = summary(items.get(), 1);
    EXPECT_EQ(text(first.get(), &IQWT_YKYJ_TaxItem::GetSDXM), "0403");
    EXPECT_EQ(first->GetSL(), money("20"));
    EXPECT_EQ(first->GetSRE(), money("5000"));
    EXPECT_EQ(text(second.get(), &IQWT_YKYJ_TaxItem::GetWYID), "B");
    EXPECT_EQ(second->GetSRE(), money("8000.25"));
    EXPECT_EQ(text(second.get(), &IQWT_YKYJ_TaxItem::GetBZ), "备注");
    // The stored text 2019-01-31 comes back as a day number, 43496.
    EXPECT_DOUBLE_EQ(second->GetZZRQ().value, 43496.0);
    ComPtr<IQWT_YKYJ_BQZXFJKC> accumulated;
    second->GetLJZXFJKC(accumulated);
    // The 1000 was written to the column ZNJYZCLJ and must arrive in the accumulated deductions.
    EXPECT_EQ(accumulated->GetZNJYZC(), money("1000"));
    EXPECT_EQ(second->GetQTJE(), money("50.5"));
    ComPtr<IQWT_YKYJ_BQZXKC> insurance;
    second->GetBQZXKC(insurance);
    EXPECT_EQ(insurance->GetJBYLAOBXF(), money("300"));

    // Without the clear flag the loaded records are appended.
    ASSERT_EQ(manager_->LoadObjects(items, false, nullptr, nullptr, 0), 0);
    EXPECT_EQ(items->GetCount(), 4);
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, 0), 0);
    EXPECT_EQ(items->GetCount(), 2);

    // A condition of another month, item and rate.
    auto condition = makeCom<TQWT_YKYJ_TaxQueryCondition>("201812");
    // The same month as both ends of the range limits the query to that single month.
    condition->SetSDYF_Q("201812");
    condition->SetSDYF_Z("201812");
    condition->SetSDXM("0402");
    condition->SetSL(money("10"));
    ASSERT_EQ(manager_->LoadObjects(items, true, condition.get(), nullptr, 0), 0);
    ASSERT_EQ(items->GetCount(), 1);
    EXPECT_EQ(summary(items.get(), 0)->GetSRE(), money("1"));
    // The row was stored at 10 %, so asking for 20 % must find nothing: the rate takes part in the
    // filter.
    condition->SetSL(money("20"));
    ASSERT_EQ(manager_->LoadObjects(items, true, condition.get(), nullptr, 0), 0);
    EXPECT_EQ(items->GetCount(), 0);
    // A value with a quote is a value, not SQL.
    condition->SetSL(Currency::fromInt(-1));
    condition->SetSDXM("0402' OR '1'='1");
    ASSERT_EQ(manager_->LoadObjects(items, true, condition.get(), nullptr, 0), 0);
    EXPECT_EQ(items->GetCount(), 0);
}

// What the saving half writes, the load reads back into the same fields: the accumulated
// additional deductions from their "LJ" columns, the dates, the rate and every amount.
TEST_F(HzxmManagerTest, ASavedRecordLoadsBackWhole) {
    ComPtr<IQWT_YKYJ_TaxItem> made;
    ASSERT_EQ(manager_->NewTaxItem(made, "0403"), 0);
    auto r = made.as<IQWT_YKYJ_TaxItemHZXM>();
    // A rate with a decimal, because it goes into the key and would show any rounding on the way
    // through the database.
    r->SetSL(money("2.5"));
    r->SetSRE(money("9000.12"));
    // The apostrophe would end a text literal in SQL, so it must survive both saving and loading.
    r->SetBZ("O'Brien");
    // Pairs each setter with its getter, so one table serves both for filling the record and for
    // comparing it. A new amount field needs just one more line here.
    const std::vector<std::pair<void (IQWT_YKYJ_TaxItemHZXM::*)(Currency), Currency (IQWT_YKYJ_TaxItemHZXM::*)()>>
        own = {{&IQWT_YKYJ_TaxItemHZXM::SetFY, &IQWT_YKYJ_TaxItemHZXM::GetFY},
               {&IQWT_YKYJ_TaxItemHZXM::SetLJSRE, &IQWT_YKYJ_TaxItemHZXM::GetLJSRE},
               {&IQWT_YKYJ_TaxItemHZXM::SetLJFY, &IQWT_YKYJ_TaxItemHZXM::GetLJFY},
               {&IQWT_YKYJ_TaxItemHZXM::SetLJJCFY, &IQWT_YKYJ_TaxItemHZXM::GetLJJCFY},
               {&IQWT_YKYJ_TaxItemHZXM::SetLJZXKC, &IQWT_YKYJ_TaxItemHZXM::GetLJZXKC},
               {&IQWT_YKYJ_TaxItemHZXM::SetLJQTKC, &IQWT_YKYJ_TaxItemHZXM::GetLJQTKC},
               {&IQWT_YKYJ_TaxItemHZXM::SetLJZYKCDJZE, &IQWT_YKYJ_TaxItemHZXM::GetLJZYKCDJZE},
               {&IQWT_YKYJ_TaxItemHZXM::SetYNSSDE, &IQWT_YKYJ_TaxItemHZXM::GetYNSSDE},
               {&IQWT_YKYJ_TaxItemHZXM::SetSSKCS, &IQWT_YKYJ_TaxItemHZXM::GetSSKCS},
               {&IQWT_YKYJ_TaxItemHZXM::SetYNSE, &IQWT_YKYJ_TaxItemHZXM::GetYNSE},
               {&IQWT_YKYJ_TaxItemHZXM::SetYBTSE, &IQWT_YKYJ_TaxItemHZXM::GetYBTSE}};
    // The eleven fields get 100 to 110, all different, so two columns mixed up in saving or
    // loading cannot go unnoticed.
    for (std::size_t i = 0; i < own.size(); ++i) (r.get()->*own[i].first)(Currency::fromInt(100 + int(i)));
    ComPtr<IQWT_YKYJ_BQZXKC> zx;
    r->GetBQZXKC(zx);
    zx->SetZFGJJ(money("24"));
    ComPtr<IQWT_YKYJ_BQQTKC> qt;
    r->GetBQQTKC(qt);
    qt->SetQT(money("35"));
    qt->SetYXKCDSF(money("36"));
    ComPtr<IQWT_YKYJ_BQZXFJKC> fj;
    r->GetLJZXFJKC(fj);
    fj->SetZNJYZC(money("41"));
    fj->SetSYLRZC(money("44"));
    fj->SetZFZJZC(money("46"));
    // Tells SaveObject to write a new row; the table is empty at this point.
    std::string params = "SAVETYPE=INSERT;";
    ASSERT_EQ(manager_->SaveObject(made.get(), params), 0) << error().second;

    ComPtr<IQWT_YKYJ_TaxItems> items;
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, 0), 0) << error().second;
    ASSERT_EQ(items->GetCount(), 1);
    auto back = summary(items.get(), 0);
    std::string key, savedKey;
    back->GetKey(key);
    r->GetKey(savedKey);
    EXPECT_EQ(key, savedKey);
    // Built from the loaded fields, so it confirms agent, rate, month and item in one step.
    EXPECT_EQ(key, "12_2.5_201901_0403");
    EXPECT_EQ(back->GetSRE(), money("9000.12"));
    EXPECT_EQ(text(back.get(), &IQWT_YKYJ_TaxItem::GetBZ), "O'Brien");
    EXPECT_DOUBLE_EQ(back->GetQSRQ().value, r->GetQSRQ().value);
    EXPECT_DOUBLE_EQ(back->GetZZRQ().value, r->GetZZRQ().value);
    EXPECT_EQ(back->GetYJCFY(), r->GetYJCFY());
    // Compared with the record as it stands after the save, not with the constants set above.
    for (const auto& [set, get] : own) EXPECT_EQ((back.get()->*get)(), (r.get()->*get)());
    ComPtr<IQWT_YKYJ_BQZXKC> zx2;
    back->GetBQZXKC(zx2);
    EXPECT_EQ(zx2->GetBQZXKCHJ(), money("24"));
    ComPtr<IQWT_YKYJ_BQQTKC> qt2;
    back->GetBQQTKC(qt2);
    // 35 + 36 = 71. The monthly deduction JCFY is held in the same object but does not enter this
    // total.
    EXPECT_EQ(qt2->GetBQQTKCHJ(), money("71"));
    EXPECT_EQ(qt2->GetJCFY(), qt->GetJCFY());
    ComPtr<IQWT_YKYJ_BQZXFJKC> fj2;
    back->GetLJZXFJKC(fj2);
    EXPECT_EQ(fj2->GetZNJYZC(), money("41"));
    EXPECT_EQ(fj2->GetSYLRZC(), money("44"));
    EXPECT_EQ(fj2->GetZFZJZC(), money("46"));
    // 41 + 44 + 46 = 131, so no other part of the accumulated deductions picked up a value.
    EXPECT_EQ(fj2->GetBQZXFJKCHJ(), money("131"));
}

TEST_F(HzxmManagerTest, GetItemsAndPagesFollowTheLoadAndReset) {
    for (int i = 0; i < 3; ++i) insert({.sdxm = "0402", .sre = "1"});
    ComPtr<IQWT_YKYJ_TaxItems> all;
    ASSERT_EQ(manager_->Init(), 0);
    // This is the manager's own list. Loading into it is what the page below is expected to
    // reflect.
    manager_->GetItems(all);
    ASSERT_TRUE(all);
    ASSERT_EQ(manager_->LoadObjects(all, true, nullptr, nullptr, 0), 0);
    ComPtr<IQWT_YKYJ_TaxItems> page;
    manager_->GetPageItems(page);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetCount(), 3);
    std::string table;
    all->GetTableName(table);
    EXPECT_EQ(table, "QWT_YKYJ_HZSJMXB");
    // Empties the list that the caller still holds, but keeps the columns: no new Init is needed
    // afterwards.
    manager_->Reset();
    EXPECT_EQ(all->GetCount(), 0);
    EXPECT_TRUE(manager_->IsInitialized());
}

TEST_F(HzxmManagerTest, LoadExistDataFindsASavedRecordOfAnotherWyid) {
    insert({.sdxm = "0402", .sl = "10", .sre = "8000", .wyid = "SAVED"});
    ComPtr<IQWT_YKYJ_TaxItem> r;
    ASSERT_EQ(manager_->NewTaxItem(r, "0402"), 0);
    auto s = r.as<IQWT_YKYJ_TaxItemHZXM>();
    s->SetSL(money("10"));
    // The same WYID as the stored row means the record is that row, so it does not count as an
    // existing duplicate.
    s->SetWYID("SAVED");
    // Starts at true so that the expectation proves the manager writes false.
    bool found = true;
    EXPECT_EQ(manager_->LoadExistData(r.get(), found), 0);
    EXPECT_FALSE(found);

    // Item, month and rate still match the stored row but the WYID differs, so now it is found.
    // The record passed in is overwritten with the stored values, its WYID included.
    s->SetWYID("NEW");
    EXPECT_EQ(manager_->LoadExistData(r.get(), found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(r->GetSRE(), money("8000"));
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetWYID), "SAVED");

    // Another rate: nothing.
    s->SetWYID("NEW");
    // The look-up above replaced the WYID with SAVED, so it had to be set anew; otherwise the miss
    // could come from the WYID and not from the rate.
    s->SetSL(money("20"));
    EXPECT_EQ(manager_->LoadExistData(r.get(), found), 0);
    EXPECT_FALSE(found);

    // A plain tax item without the summary interface is refused with an error instead of being
    // reported as not found.
    auto plain = NewRecord(nullptr, "0402", money("1"));
    EXPECT_EQ(manager_->LoadExistData(plain.get(), found), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("传入的税收对象不支持汇总申报接口。")));
}

TEST_F(HzxmManagerTest, TotalsOfTheMonthClampOnlyTheTaxes) {
    // The negative amounts are chosen so that the sums of both rows fall below zero, which
    // separates the totals that may go negative from those cut off at zero.
    insert({.sdxm = "0402", .sre = "-100", .ljsre = "-50", .ynse = "10", .jmse = "30", .ykjse = "-5", .ybtse = "-40"});
    insert({.sdxm = "0403", .sre = "30", .ljsre = "20", .ynse = "-20", .jmse = "0", .ykjse = "2", .ybtse = "15"});
    insert({.sdxm = "0101", .sre = "1000", .ynse = "1000", .ybtse = "1000"});  // not enabled
    insert({.sdxm = "0402", .sdyf = "201812", .sre = "1000"});                // another month
    insert({.sdxm = "0402", .sre = "1000", .agent = 13});                     // another agent

    // An empty item means the enabled items together: two of the five rows qualify.
    EXPECT_EQ(manager_->GetCount(""), 2);
    EXPECT_EQ(manager_->GetCount("0402"), 1);
    // The row for 0101 exists in this month, yet asking for it by name does not get round the
    // enabled list.
    EXPECT_EQ(manager_->GetCount("0101"), 0);
    // -100 + 30 = -70. Income totals and the tax withheld are handed out with their sign.
    EXPECT_EQ(manager_->GetSRE(""), money("-70"));
    EXPECT_EQ(manager_->GetLJSRE(""), money("-30"));
    EXPECT_EQ(manager_->GetYKJSE(""), money("-3"));
    // The cut at zero comes after adding up. Cutting off each row first would give 15 here, not 0.
    EXPECT_EQ(manager_->GetYBTSE(""), Currency());  // -25
    EXPECT_EQ(manager_->GetYNSE(""), Currency());   // -10
    EXPECT_EQ(manager_->GetYingKJSE(""), Currency());
    EXPECT_EQ(manager_->GetYBTSE("0403"), money("15"));
    EXPECT_EQ(manager_->GetSRE("0402"), money("-100"));
    EXPECT_EQ(manager_->GetSRE("0500"), Currency());  // enabled, no rows: a sum of none
    EXPECT_EQ(manager_->GetSRE("0402' OR '1'='1"), Currency());

    // With no item enabled the count and the sum are zero although the rows are still in the
    // table.
    enable(R"({"hzsbktxxLb":[]})");
    EXPECT_EQ(manager_->GetCount(""), 0);
    EXPECT_EQ(manager_->GetSRE(""), Currency());
}

TEST_F(HzxmManagerTest, RateListsByItemGroup) {
    ComPtr<IStringList> rates, deductions;
    // The two lists run in parallel: entry i of the deductions belongs to entry i of the rates,
    // here 30 % with 2000. Sorting or filtering one without the other would break the pairing.
    ASSERT_TRUE(manager_->GetSLSSKCSListFromSDXM("0499", "201901", rates, deductions));
    std::string all;
    rates->GetText(all);
    EXPECT_EQ(all, "20.00\r\n30.00\r\n40.00\r\n");
    deductions->GetText(all);
    EXPECT_EQ(all, "0.00\r\n2000.00\r\n7000.00\r\n");

    // An empty month is accepted as well, and seven rates must come with seven deductions.
    ASSERT_TRUE(manager_->GetSLSSKCSListFromSDXM("0112", "", rates, deductions));
    EXPECT_EQ(rates->GetCount(), 7);
    deductions->GetText(all);
    EXPECT_EQ(all, "0.00\r\n210.00\r\n1410.00\r\n2660.00\r\n4410.00\r\n7160.00\r\n15160.00\r\n");

    // An item without a rate table is no failure: the call returns true with both lists empty, so
    // callers must check the count before picking an entry.
    ASSERT_TRUE(manager_->GetSLSSKCSListFromSDXM("0801", "", rates, deductions));
    EXPECT_EQ(rates->GetCount(), 0);
    EXPECT_EQ(deductions->GetCount(), 0);
}

// A column set of the given columns (caption, property, type).
ComPtr<IColumnInfos> columnsOf(std::initializer_list<std::tuple<const char*, const char*, int>> list) {
    ComPtr<IColumnInfos> set;
    NewColumnInfos(set);
    for (const auto& [caption, prop, type] : list) {
        ComPtr<IColumnInfo> c, same;
        NewColumnInfo(c);
        // The property name is passed twice, and the type number decides how the column's texts
        // are formatted and read back. The empty pointer goes in as the last argument.
        c->Setup(caption, true, false, false, true, true, type, prop, prop, 0, "", 0, false, 80, true, "", same);
        set->Add(c.get());
    }
    return set;
}

TEST_F(HzxmManagerTest, ColumnTextsFormatMonthsItemsAndYesNo) {
    ASSERT_EQ(manager_->Init(), 0);
    // Eleven columns, so valid indexes are 0 to 10. The three XYZ entries have a column but no
    // property in the record, which shows the text of an absent value by type: 0.00, 0 and a bare
    // percent sign.
    auto set = columnsOf({{"所得月份", "SDYF", 0},
                          {"所得项目", "SDXM", 0},
                          {"标记", "BZ", 11},
                          {"税率", "SL", 10},
                          {"收入", "SRE", 2},
                          {"无此项", "XYZ", 2},
                          {"无此整数", "XYZN", 1},
                          {"无此比例", "XYZR", 10},
                          {"其他", "BQQTKC.QT", 2},
                          {"扣缴月份", "KJYF", 0},
                          {"起始日期", "QSRQ", 6}});
    // Replaces the columns loaded by Init, so the look-ups by caption, property or index below
    // work on this set.
    manager_->AssignColumnInfos(set.get());
    ComPtr<IQWT_YKYJ_TaxItem> r;
    ASSERT_EQ(manager_->NewTaxItem(r, "0402"), 0);
    // A remark stands in as the value of a yes/no column: "t" reads as yes, while the text 是否
    // reads as no even though it begins with the word for yes.
    r->SetBZ("t");
    r->SetSRE(money("1234.5"));
    std::string out;
    manager_->GetTextByPropName(r.get(), "SDYF", out);
    EXPECT_EQ(out, "2019年01月");
    manager_->GetTextByColumnName(r.get(), "所得项目", out);
    std::string name;
    // The expected name comes from the dictionary, so the test does not depend on the wording of
    // the item list.
    IncomeItemDict()->GetNameByCode("0402", name);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(out, name);
    manager_->GetTextByPropName(r.get(), "BZ", out);
    EXPECT_EQ(out, "是");
    r->SetBZ("是否");
    manager_->GetTextByPropName(r.get(), "BZ", out);
    EXPECT_EQ(out, "否");
    std::string sre;
    // For a property that exists, the grid shows the record's own property text unchanged.
    r->GetPropValueByName("SRE", sre);
    manager_->GetTextByPropName(r.get(), "SRE", out);
    EXPECT_EQ(out, sre);
    manager_->GetTextByPropName(r.get(), "XYZ", out);
    EXPECT_EQ(out, "0.00");
    manager_->GetTextByPropName(r.get(), "XYZN", out);
    EXPECT_EQ(out, "0");
    manager_->GetTextByPropName(r.get(), "XYZR", out);
    EXPECT_EQ(out, "%");
    // A month text of six bytes but two characters is no "yyyyMM" and stays whole.
    r->SetKJYF("一二");
    manager_->GetTextByPropName(r.get(), "KJYF", out);
    EXPECT_EQ(out, "一二");
    r->SetKJYF("201902");
    manager_->GetTextByColumnName(r.get(), "扣缴月份", out);
    EXPECT_EQ(out, "2019年02月");
    // One below the first and one past the last of the eleven columns.
    for (int index : {-1, 11}) {
        // Filled beforehand to prove that the call clears the text and does not just leave it
        // alone.
        out = "x";
        manager_->GetTextByColumn(r.get(), index, out);
        EXPECT_EQ(out, "") << index;
    }
    manager_->GetTextByColumn(nullptr, 0, out);
    EXPECT_EQ(out, "");
    // Unlike XYZ this name has no column at all, so there is no type to format by and the text is
    // empty.
    manager_->GetTextByPropName(r.get(), "NOSUCH", out);
    EXPECT_EQ(out, "");

    // The setters convert the grid's texts back.
    manager_->SetTextByPropName(r.get(), "SDYF", "2019年02月");
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetSDYF), "201902");
    // The plain six-digit form is accepted too, next to the one the grid displays.
    manager_->SetTextByPropName(r.get(), "SDYF", "201903");
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetSDYF), "201903");
    try {
        // Months need two digits in the displayed form. The setter throws before it touches the
        // record, so the 201903 set above must still be there.
        manager_->SetTextByPropName(r.get(), "SDYF", "2019年3月");
        ADD_FAILURE() << "a seven-character month was taken";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "[2019年3月]不是正确的月份数据格式。");
    }
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetSDYF), "201903");
    manager_->SetTextByColumnName(r.get(), "所得项目", name);
    // The caption and the property name lead to the same column, and the displayed name is turned
    // back into its code 0402.
    manager_->SetTextByPropName(r.get(), "SDXM", name);
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetSDXM), "0402");
    try {
        manager_->SetTextByPropName(r.get(), "SDXM", "不存在的项目");
        ADD_FAILURE() << "an unknown item was taken";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "[不存在的项目]为不支持的所得项目。");
    }
    // Yes/no columns store "1" or "0", not the words, and other words than the displayed 是 are
    // taken as yes.
    manager_->SetTextByPropName(r.get(), "BZ", "正确");
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetBZ), "1");
    manager_->SetTextByPropName(r.get(), "BZ", "否");
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItem::GetBZ), "0");
    // The percent sign is dropped and the number kept as percent, so the record holds 45 and not
    // 0.45.
    manager_->SetTextByPropName(r.get(), "SL", "45%");
    EXPECT_EQ(r.as<IQWT_YKYJ_TaxItemHZXM>()->GetSL(), money("45"));
    // The dotted name reaches into the nested deductions, whose amount the record then reports as
    // GetQTJE.
    manager_->SetTextByPropName(r.get(), "BQQTKC.QT", "12.34");
    EXPECT_EQ(r->GetQTJE(), money("12.34"));
    manager_->SetTextByPropName(r.get(), "QSRQ", "20190115");  // a date column takes "yyyymmdd"
    EXPECT_DOUBLE_EQ(r->GetQSRQ().value, 43480.0);
    manager_->SetTextByPropName(r.get(), "XYZ", "1");  // no such property: nothing happens
}

TEST_F(HzxmManagerTest, PerUserPageSizeWinsUnlessZero) {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ASSERT_TRUE(subApp);
    ComPtr<IPageInfo> page;
    // Fetched once, before any Init, and read after each one: the manager updates this same
    // object.
    manager_->GetPageInfo(page);

    // Zero means that the user has no setting of their own, and the size is then 1000.
    subApp->WriteUserIniString("SysConfig", "PageSize", "0");
    ASSERT_EQ(manager_->Init(), 0);
    EXPECT_EQ(page->GetPageSize(), 1000);
    subApp->WriteUserIniString("SysConfig", "PageSize", "500");
    ASSERT_EQ(manager_->Init(), 0);
    EXPECT_EQ(page->GetPageSize(), 500);
    // A setting that is no number makes the whole Init fail, with a code other than the 1 used for
    // the manager's own messages.
    subApp->WriteUserIniString("SysConfig", "PageSize", "abc");
    EXPECT_EQ(manager_->Init(), -1);
    EXPECT_EQ(error().first, 1000001);
    // The setting is stored outside the fixture and TearDown does not touch it, so it has to be
    // put back here or later Init calls would fail.
    subApp->WriteUserIniString("SysConfig", "PageSize", "0");
}

// Global because the callback is a plain function, which has nowhere else to keep the unit it
// receives.
ServiceUnit g_unit{};
// Keeps the unit last registered, replacing an earlier one.
void keepUnit(const ServiceUnit& unit) { g_unit = unit; }

TEST_F(HzxmManagerTest, UnitMakesTheCategoryManagerHandOutTheManager) {
    AddSummaryUnits(&keepUnit);
    ASSERT_TRUE(g_unit.init && g_unit.final);
    // From here on a category manager can hand out the summary manager; the unit's init must run
    // before the first request.
    g_unit.init();
    ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> got;
    // The category manager is a temporary and gone after this line, while the pointer received
    // keeps its own reference.
    makeCom<TQWT_YKYJ_CategoryManager>()->GetHZXMManager(got);
    ASSERT_TRUE(got);
    std::string table;
    got->GetTableName(table);
    EXPECT_EQ(table, "QWT_YKYJ_HZSJMXB");
    // The order matters: give up the test's own reference, release the managers held by the
    // category side, and only then run the unit's final step.
    got = nullptr;
    ReleaseCategoryManagers();
    g_unit.final();
    // After the final step a newly created category manager answers with an empty pointer, so
    // callers have to check it.
    makeCom<TQWT_YKYJ_CategoryManager>()->GetHZXMManager(got);
    EXPECT_FALSE(got);
}

}  // namespace
}  // namespace qwt::wagetax::test
