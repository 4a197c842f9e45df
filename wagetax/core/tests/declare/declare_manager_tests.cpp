// The declaration manager: the month's record made and stored on first request, stored and
// loaded field for field, the latest return per month, the month switch, the next-month test
// and the refusals; the declaration record's payment text and amended returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/rtl/datetime.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/schema.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TextRow;

namespace declare_manager_cases {  // named: batched compilation puts other files beside this one

using Row = TextRow;

// Values come back as text keyed by column name, which is why numbers are compared as strings such
// as "-1".
std::vector<Row> rows(const std::string& sql) { return QueryRows(TestEnv::get().db().get(), sql); }

// Text and code are read from the same error object. Without one the text is empty and the code 0,
// so a code of 1 proves that the manager did hand out an error object.
std::string errorText(IYKYJDeclareManager* m, std::int32_t* code = nullptr) {
    ComPtr<IErrorInfo> e;
    m->GetErrorInfo(e);
    std::string text;
    if (e) e->GetErrorMsg(text);
    if (code) *code = e ? e->GetErrorCode() : 0;
    return text;
}

// Builds a record in memory only; a test has to pass it to save() before the manager can load it.
// Month and count go into WYSBH, as in "SB0701_201903_2", so the returns of one test stay
// distinct.
ComPtr<TYKYJDeclareInfo> record(const std::string& sdyf, std::int32_t sbcs, std::int32_t sbbz = 0,
                                std::int32_t sblx = 0) {
    auto r = makeCom<TYKYJDeclareInfo>();
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetSDYF(sdyf);
    r->SetSBCS(sbcs);
    r->SetSBBZ(sbbz);
    r->SetSBLX(sblx);
    r->SetWYSBH("SB0701_" + sdyf + "_" + std::to_string(sbcs));
    return r;
}

// A declaration manager that only counts the months it is asked to load.
class CountingDeclare : public FakeDeclareManager {
public:
    // Kept in the order of the calls, so a test can check both which months were asked for and
    // that nothing else was.
    std::vector<std::string> loaded;
    void LoadData(const std::string& month, ComPtr<IQWT_DeclareInfo>& out) override {
        loaded.push_back(month);
        // A null record tells the caller that the month has no return.
        out = nullptr;
    }
};

class DeclareManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        // The table has to exist before it can be emptied. Emptying it lets the tests count rows
        // without seeing those of another test.
        EnsureDeclareSchema(TestEnv::get().db().get());
        exec("DELETE FROM QWT_YKYJ_SBZB");
        manager_ = makeCom<TYKYJDeclareManager>();
    }
    void TearDown() override {
        // The December test registers a constructor of its own. It is taken out before the
        // managers are released, so the counting manager does not reach later tests.
        SetManagerConstructor(YkyjManagerKind::Declare, nullptr);
        ReleaseCategoryManagers();
        // TearDown also runs when SetUp stopped for want of the environment, so the database is
        // touched only if that is up.
        if (TestEnv::get().ok()) exec("DELETE FROM QWT_YKYJ_SBZB");
    }
    // Returns 0 when the record was written and -1 when it was refused.
    std::int32_t save(IQWT_DeclareInfo* r) { return manager_->SaveDeclareInfo(r); }

    // Made anew for each test, because the manager keeps the record and the month between calls.
    ComPtr<TYKYJDeclareManager> manager_;
};

TEST_F(DeclareManagerTest, TheFirstRequestOfAMonthStoresANewReturnAndLaterOnesKeepIt) {
    // Taken ahead of the request, so that the record's SCSJ can be bounded from both sides.
    const TDateTime before = now();
    ComPtr<IQWT_DeclareInfo> info;
    // One call does three steps: it looks for a stored return of the month, makes a new one when
    // there is none, and stores that at once.
    manager_->GetDeclareInfo(info);
    ASSERT_TRUE(info) << errorText(manager_.get());
    auto ykyj = info.as<IYKYJDeclareInfo>();
    ASSERT_TRUE(ykyj);
    std::string text;
    info->GetSDYF(text);
    EXPECT_EQ(text, TestEnv::Month);
    info->GetKJYF(text);
    EXPECT_EQ(text, "201902");
    info->GetBBLB(text);
    EXPECT_EQ(text, "SB0701");
    EXPECT_EQ(info->GetKJYWRID(), TestEnv::AgentId);
    EXPECT_EQ(info->GetSBCS(), 1);
    EXPECT_EQ(info->GetZFBZ(), -2);
    EXPECT_EQ(info->GetSBBZ(), 0);
    EXPECT_EQ(info->GetSBLX(), 0);
    EXPECT_EQ(ykyj->GetExtValue(), 0);
    // The value counts in days, so 1e-6 is a little under a tenth of a second, which leaves room
    // for rounding.
    EXPECT_GE(ykyj->GetSCSJ().value + 1e-6, before.value);
    EXPECT_LE(ykyj->GetSCSJ().value, now().value + 1e-6);
    info->GetWYSBH(text);
    // The parts are the kind, the agent's code, a time of 17 digits down to the millisecond, SBLX,
    // and the count padded to two digits, so the first return ends in "_0_01".
    EXPECT_TRUE(std::regex_match(text, std::regex("SB0701_KJ0012_20[0-9]{15}_0_01"))) << text;
    // The load found nothing; its message stays.
    std::int32_t code = 0;
    EXPECT_EQ(errorText(manager_.get(), &code), "加载当前所得月份申报记录异常，请联系主管税务机关。");

    auto stored = rows("SELECT * FROM QWT_YKYJ_SBZB");
    ASSERT_EQ(stored.size(), 1u);
    // MARK is -1 only for the return the manager stored by itself; saves through SaveDeclareInfo
    // write 0.
    EXPECT_EQ(stored[0]["MARK"], "-1");
    EXPECT_EQ(stored[0]["SBCS"], "1");
    EXPECT_EQ(stored[0]["ZFBZ"], "-2");
    EXPECT_EQ(stored[0]["QDSY"], "1");
    EXPECT_EQ(stored[0]["WYSBH"], text);

    // Cached: the row's removal goes unnoticed and nothing is written again.
    exec("DELETE FROM QWT_YKYJ_SBZB");
    ComPtr<IQWT_DeclareInfo> again;
    manager_->GetDeclareInfo(again);
    // The same object comes back, not an equal one, so the second request did not go to the table.
    EXPECT_EQ(again.get(), info.get());
    EXPECT_TRUE(rows("SELECT * FROM QWT_YKYJ_SBZB").empty());
    EXPECT_FALSE(manager_->IsDeclared());

    // Any later save is an ordinary write.
    ASSERT_EQ(save(info.get()), 0);
    // The row had been deleted, so finding one here also shows that the save inserts when there is
    // nothing to replace.
    EXPECT_EQ(rows("SELECT MARK FROM QWT_YKYJ_SBZB")[0]["MARK"], "0");
}

TEST_F(DeclareManagerTest, SavingAndLoadingKeepsEveryFieldAndTakesQuotesLiterally) {
    auto r = makeCom<TYKYJDeclareInfo>();
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetSDYF("201905");
    r->SetKJYF("201906");
    r->SetWYSBH("SB0701_KJ0012_20190601101010123_0_03");
    r->SetSBRS(7);
    r->SetSBRC(9);
    r->SetSBCS(3);
    r->SetSRE(money("123456.78"));
    r->SetYNSE(money("2345.60"));
    r->SetYINGKJSE(money("2000.01"));
    r->SetYKJSE(money("1000.00"));
    // A negative amount below one tests that both the sign and the cents survive.
    r->SetYBTSE(money("-0.05"));
    r->SetSBLX(1);
    r->SetSBBZ(2);
    r->SetSBSJ(encodeDateTime(2019, 6, 10, 9, 8, 7));
    r->SetSBFKBZ(3);
    r->SetFKSJ(encodeDateTime(2019, 6, 11, 23, 59, 58));
    // If this text were spliced into the statement, its quote would end the string and the rest
    // would run as SQL. It has to come back unchanged. The quote in ZFPCH and the signs in YZPZXH
    // and YHDZSPHM test the same for other fields.
    r->SetSBFKXX("申报成功'); DROP TABLE QWT_YKYJ_SBZB; --");
    r->SetZFBZ(0);
    r->SetZFPCH("ZF'01");
    r->SetKKFKBZ(6);
    r->SetKKFKXX("缴款状态不明");
    r->SetYZPZXH("YZ%_1");
    r->SetYHDZSPHM("YH\"2");
    r->SetMD5BM("d41d8cd98f00b204e9800998ecf8427e");
    r->SetSBLSH("LSH1");
    r->SetYBLSH("YBLSH2");
    r->SetSBXH("XH3");
    r->SetYSBLSH("YSB4");
    r->SetSYBZ(1);
    r->SetSCSJ(encodeDateTime(2019, 6, 1, 10, 10, 10));
    r->SetZFSJ(encodeDateTime(2019, 6, 12, 1, 2, 3));
    // Set to a value other than the default, so that the 0 after loading shows it was not stored.
    r->SetExtValue(42);
    ASSERT_EQ(save(r.get()), 0) << errorText(manager_.get());

    ComPtr<IQWT_DeclareInfo> loaded;
    manager_->LoadData("201905", loaded);
    ASSERT_TRUE(loaded) << errorText(manager_.get());
    // The loop reads both records by the index of the first, so unequal counts have to stop the
    // test here.
    ASSERT_EQ(loaded->GetPropCount(), r->GetPropCount());
    // Going through the published properties covers a newly added one without a change here.
    // ExtValue cannot be among them, as 42 against 0 would fail.
    for (int i = 0; i < r->GetPropCount(); ++i) {
        std::string name, want, got;
        r->GetPropName(i, name);
        r->GetPropValue(i, want);
        loaded->GetPropValue(i, got);
        EXPECT_EQ(got, want) << name;
    }
    auto ykyj = loaded.as<IYKYJDeclareInfo>();
    ASSERT_TRUE(ykyj);
    EXPECT_EQ(ykyj->GetSCSJ(), r->GetSCSJ());
    EXPECT_EQ(ykyj->GetZFSJ(), r->GetZFSJ());
    EXPECT_EQ(loaded->GetSBSJ(), r->GetSBSJ());
    EXPECT_EQ(loaded->GetYBTSE(), money("-0.05"));
    EXPECT_EQ(ykyj->GetExtValue(), 0) << "held in memory only";
    std::string text;
    loaded->GetSBFKXX(text);
    EXPECT_EQ(text, "申报成功'); DROP TABLE QWT_YKYJ_SBZB; --");
    EXPECT_EQ(rows("SELECT MARK FROM QWT_YKYJ_SBZB")[0]["MARK"], "0");

    // The replace keeps one row per agent, month and count.
    r->SetSBRS(8);
    ASSERT_EQ(save(r.get()), 0);
    auto stored = rows("SELECT SBRS FROM QWT_YKYJ_SBZB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SBRS"], "8");
}

TEST_F(DeclareManagerTest, TheEmptyDateOfATakenBackSendIsKept) {
    auto r = record("201904", 1);
    // This large negative day count stands for an empty date. It must come back exactly and not be
    // turned into zero or dropped on the way.
    r->SetSBSJ(TDateTime(-657434.0));
    ASSERT_EQ(save(r.get()), 0);
    ComPtr<IQWT_DeclareInfo> loaded;
    manager_->LoadData("201904", loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetSBSJ().value, -657434.0);
}

TEST_F(DeclareManagerTest, TheLatestReturnOfEachMonthIsLoaded) {
    // The order is mixed on purpose: for 201902 count 3 is saved before count 1, so a load that
    // took the last written row would give 1 where 3 is right.
    for (auto [month, count] : std::vector<std::pair<const char*, int>>{
             {"201903", 1}, {"201903", 2}, {"201904", 1}, {"201902", 3}, {"201902", 1}})
        ASSERT_EQ(save(record(month, count).get()), 0);
    // Another agent's later return is not this agent's.
    auto other = record("201903", 5);
    other->SetKJYWRID(TestEnv::AgentId + 1);
    ASSERT_EQ(save(other.get()), 0);

    ComPtr<IQWT_DeclareInfo> one;
    manager_->LoadData("201903", one);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetSBCS(), 2);

    ComPtr<IQWT_DeclareInfos> list;  // none yet: made by the load
    ASSERT_EQ(manager_->LoadDataList(0, list), 0);
    ASSERT_TRUE(list);
    std::vector<std::string> got;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<IQWT_DeclareInfo> item;
        list->GetItem(i, item);
        std::string month;
        item->GetSDYF(month);
        got.push_back(month + "/" + std::to_string(item->GetSBCS()));
    }
    // One entry for each month, the newest month first, each with its highest count.
    EXPECT_EQ(got, (std::vector<std::string>{"201904/1", "201903/2", "201902/3"}));

    // A failed load leaves the caller's list as it was.
    exec("ALTER TABLE QWT_YKYJ_SBZB RENAME TO QWT_YKYJ_SBZB_AWAY");
    EXPECT_EQ(manager_->LoadDataList(0, list), -1);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_THAT(errorText(manager_.get()), ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    ComPtr<IQWT_DeclareInfo> none;
    manager_->LoadData("201903", none);
    EXPECT_FALSE(none);
    exec("ALTER TABLE QWT_YKYJ_SBZB_AWAY RENAME TO QWT_YKYJ_SBZB");

    // A month without a return gives null just as a failed query does; only the error text tells
    // the two apart.
    manager_->LoadData("201812", none);
    EXPECT_FALSE(none);
    EXPECT_EQ(errorText(manager_.get()), "加载当前所得月份申报记录异常，请联系主管税务机关。");
}

TEST_F(DeclareManagerTest, SwitchingTheMonthReloadsItsRecord) {
    // SBBZ is 2 here, which is what makes IsDeclared true for March further down.
    ASSERT_EQ(save(record("201903", 1, 2).get()), 0);
    std::string month;
    manager_->GetSDYF(month);
    EXPECT_EQ(month, TestEnv::Month);
    ComPtr<IQWT_DeclareInfo> first;
    manager_->GetDeclareInfo(first);
    ASSERT_TRUE(first);

    manager_->SetSDYF("201903");
    // Asked before any GetDeclareInfo for March, so the answer has to come from the new month's
    // record and not from the one cached for the month before.
    EXPECT_TRUE(manager_->IsDeclared());
    ComPtr<IQWT_DeclareInfo> march;
    manager_->GetDeclareInfo(march);
    ASSERT_TRUE(march);
    march->GetSDYF(month);
    EXPECT_EQ(month, "201903");

    // The same month in other letters changes nothing; a month without a return gets its first.
    manager_->SetSDYF("201903");
    ComPtr<IQWT_DeclareInfo> same;
    manager_->GetDeclareInfo(same);
    // An unchanged month keeps the cached object; a reload would have produced another one.
    EXPECT_EQ(same.get(), march.get());
    manager_->SetSDYF("201907");
    ComPtr<IQWT_DeclareInfo> july;
    manager_->GetDeclareInfo(july);
    ASSERT_TRUE(july);
    july->GetSDYF(month);
    EXPECT_EQ(month, "201907");
    // July had no row, so the manager stored its first return itself, as the -1 shows.
    EXPECT_EQ(rows("SELECT MARK FROM QWT_YKYJ_SBZB WHERE SDYF = '201907'").at(0)["MARK"], "-1");

    // A reset forgets the record and the month: the tax periods' month comes back.
    manager_->ResetDeclareInfo();
    manager_->GetSDYF(month);
    EXPECT_EQ(month, TestEnv::Month);
    ComPtr<IQWT_DeclareInfo> back;
    manager_->GetDeclareInfo(back);
    ASSERT_TRUE(back);
    // The test still holds the first record, so its address cannot have been used again and a
    // different pointer does mean a different object.
    EXPECT_NE(back.get(), first.get()) << "loaded again, not the forgotten one";
    std::string a, b;
    back->GetWYSBH(a);
    first->GetWYSBH(b);
    // A newly made return would carry a new time in WYSBH. The equal value shows that the object
    // was read from the stored row.
    EXPECT_EQ(a, b);
}

TEST_F(DeclareManagerTest, DecemberAnswersTheNextMonthTestWithoutAsking) {
    auto counting = makeCom<CountingDeclare>();
    // The load of the following month goes through the registered declaration manager, so the
    // counting one sees each request.
    SetManagerConstructor(YkyjManagerKind::Declare, handOut(counting));
    // The test for the next month stays within the year: December gives 0 with no load at all,
    // while November asks once, for 201912. Neither record needs to be stored, as only its month
    // is used.
    EXPECT_EQ(manager_->IsDeclaredNextSDYF(record("201912", 1).get()), 0);
    EXPECT_TRUE(counting->loaded.empty());
    EXPECT_EQ(manager_->IsDeclaredNextSDYF(record("201911", 1).get()), 0);
    EXPECT_EQ(counting->loaded, (std::vector<std::string>{"201912"}));
}

struct NextRow {
    const char* month;
    bool stored;  // a return of the following month exists
    // These belong to the stored return of the following month, not to the record passed in, which
    // keeps both at 0.
    std::int32_t sbbz, sblx;
    std::int32_t expected;
};

TEST_F(DeclareManagerTest, TheNextMonthCountsWhenDeclaredOrAmended) {
    // Either condition is enough: SBBZ 2 with SBLX 0 counts as declared, and SBLX 1 counts even
    // with SBBZ 1. The last row gives 0 although 202001 is stored with SBBZ 2, because December
    // does not look into the next year.
    const NextRow cases[] = {
        {"201910", true, 2, 0, 1}, {"201910", true, 1, 1, 1}, {"201910", true, 0, 0, 0},
        {"201910", false, 0, 0, 0}, {"201912", true, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << " stored " << c.stored << " SBBZ " << c.sbbz << " SBLX " << c.sblx);
        exec("DELETE FROM QWT_YKYJ_SBZB");
        if (c.stored) {
            // Both following months are stored each time, 201911 for the cases of October and
            // 202001 for the one of December, so the December case has a return it could wrongly
            // find.
            ASSERT_EQ(save(record("201911", 1, c.sbbz, c.sblx).get()), 0);
            ASSERT_EQ(save(record("202001", 1, c.sbbz, c.sblx).get()), 0);
        }
        EXPECT_EQ(manager_->IsDeclaredNextSDYF(record(c.month, 1).get()), c.expected);
        std::int32_t code = 0;
        // After a success the manager still holds an error object, with an empty text and code 1.
        EXPECT_EQ(errorText(manager_.get(), &code), "");
        EXPECT_EQ(code, 1);
    }
    // A month that is none fails, whatever the table holds.
    for (const char* bad : {"2019ab", "201913", "", "2019-1"}) {
        EXPECT_EQ(manager_->IsDeclaredNextSDYF(record(bad, 1).get()), -1) << bad;
        std::int32_t code = 0;
        errorText(manager_.get(), &code);
        EXPECT_EQ(code, 1000001) << bad;
    }
    EXPECT_EQ(manager_->IsDeclaredNextSDYF(nullptr), -1);
}

TEST_F(DeclareManagerTest, TheNormalReturnBehindAnAmendmentIsTheLatestEarlierOne) {
    // June has a normal return 1, an amendment 2 and a normal return 3; July has just an
    // amendment.
    ASSERT_EQ(save(record("201906", 1, 2, 0).get()), 0);
    ASSERT_EQ(save(record("201906", 2, 2, 1).get()), 0);
    ASSERT_EQ(save(record("201906", 3, 2, 0).get()), 0);
    ASSERT_EQ(save(record("201907", 1, 2, 1).get()), 0);
    ComPtr<IQWT_DeclareInfo> normal;
    // The record passed in is not stored; its month, count and type steer the search. From count 4
    // downwards the first normal return is 3.
    manager_->GetNormalDeclareByAmend(record("201906", 4, 0, 1).get(), normal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->GetSBCS(), 3);
    // Only counts below the given one are considered, so return 3 itself does not qualify.
    manager_->GetNormalDeclareByAmend(record("201906", 3, 0, 1).get(), normal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->GetSBCS(), 1) << "the amendment between is passed over";

    // Only amendments before it: none, and no error.
    auto fresh = makeCom<TYKYJDeclareManager>();
    fresh->GetNormalDeclareByAmend(record("201907", 2, 0, 1).get(), normal);
    // The variable still held return 1 from the call before, so the method must clear it when it
    // finds nothing.
    EXPECT_FALSE(normal);
    EXPECT_EQ(errorText(fresh.get()), "");

    // SBLX 0 makes this a normal return, which is refused with a text of its own, different from
    // the one for a null record.
    manager_->GetNormalDeclareByAmend(record("201906", 2, 0, 0).get(), normal);
    EXPECT_FALSE(normal);
    EXPECT_EQ(errorText(manager_.get()), "参数异常：申报记录非更正申报。");
    manager_->GetNormalDeclareByAmend(nullptr, normal);
    EXPECT_EQ(errorText(manager_.get()), "参数异常：申报记录为空。");
}

TEST_F(DeclareManagerTest, TheMonthsPayeesAreListedOnceWithoutTheReservedOnes) {
    EnsureWagetaxSchema(TestEnv::get().db().get());
    ComPtr<IZZLXCodeDict> types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    std::string reserved;
    types->GetNCXYSKey(reserved);
    // With an empty key the row for the reserved payee would prove nothing, so the test stops
    // here.
    ASSERT_FALSE(reserved.empty());
    const char* tables[] = {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_QNJMXB", "QWT_YKYJ_SSDYXSYYLJMXB"};
    for (const char* t : tables) exec(std::string("DELETE FROM ") + t);
    // Values are bound by position, counted from 1, so the quote in P3' needs no escaping. A table
    // name cannot be bound and is joined into the text.
    auto put = [](const char* table, std::int32_t agent, const std::string& nsrid, const char* month) {
        exec(std::string("INSERT INTO ") + table + " (KJYWRID, NSRID, SDYF) VALUES (?, ?, ?)", [&](IDBCommand* c) {
            c->BindInt64(1, agent);
            c->BindText(2, nsrid);
            c->BindText(3, month);
        });
    };
    // P1 stands in two tables and must appear once. The reserved payee, P4 of another month and P5
    // of another agent must be missing, which leaves P1, P2 and P3'.
    put("QWT_YKYJ_GZXJB", TestEnv::AgentId, "P1", "201905");
    put("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "P1", "201905");
    put("QWT_YKYJ_FGZXJB", TestEnv::AgentId, "P2", "201905");
    put("QWT_YKYJ_QNJMXB", TestEnv::AgentId, "P3'", "201905");
    put("QWT_YKYJ_SSDYXSYYLJMXB", TestEnv::AgentId, reserved, "201905");
    put("QWT_YKYJ_GZXJB", TestEnv::AgentId, "P4", "201906");
    put("QWT_YKYJ_GZXJB", TestEnv::AgentId + 1, "P5", "201905");

    ComPtr<IStringList> list;  // none: made by the call
    ASSERT_EQ(manager_->LoadAllNsridListBySDYF("201905", list, nullptr), 0) << errorText(manager_.get());
    ASSERT_TRUE(list);
    std::vector<std::string> got;
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string id;
        list->GetString(i, id);
        got.push_back(id);
    }
    // Sorted first because the test does not depend on the order in which the tables are read.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"P1", "P2", "P3'"}));

    // One unreadable table out of the four fails the whole call; no partial list is reported as a
    // success. The code differs from the 1000001 given for a malformed month.
    exec("ALTER TABLE QWT_YKYJ_QNJMXB RENAME TO QWT_YKYJ_QNJMXB_AWAY");
    std::int32_t code = 0;
    EXPECT_EQ(manager_->LoadAllNsridListBySDYF("201905", list, nullptr), -1);
    EXPECT_THAT(errorText(manager_.get(), &code), ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    EXPECT_EQ(code, 1000002);
    // The name has to be back before the loop below, which empties all four tables. TearDown
    // clears only the table of returns.
    exec("ALTER TABLE QWT_YKYJ_QNJMXB_AWAY RENAME TO QWT_YKYJ_QNJMXB");
    for (const char* t : tables) exec(std::string("DELETE FROM ") + t);
}

// Another family's record: the shared record under another kind.
class OtherFamilyRecord : public TQWT_DeclareInfo {
public:
    // Both the class and the kind differ from those of the manager's own records, so the test does
    // not tell which of the two leads to the refusal.
    OtherFamilyRecord() { setBBLB("SB0702"); }
};

TEST_F(DeclareManagerTest, RecordsOfOtherFamiliesAreRefused) {
    auto other = makeCom<OtherFamilyRecord>();
    EXPECT_EQ(save(other.get()), -1);
    std::int32_t code = 0;
    EXPECT_EQ(errorText(manager_.get(), &code), "参数异常，非预扣预缴报表不可保存。");
    // Code 1 also stands after a success, so a caller has to go by the returned -1 and not by the
    // code.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(save(nullptr), -1);
    EXPECT_TRUE(rows("SELECT * FROM QWT_YKYJ_SBZB").empty());

    EXPECT_FALSE(manager_->CanDeclare());
}

struct PaymentRow {
    std::int32_t sybz;
    const char* ybtse;
    const char* stored;
    const char* read;
};

TEST(DeclareInfoReading, AZeroAmountPaymentReadsAsPlainSuccessOnlyWithTaxToPay) {
    // The amount is cut from the text only if SYBZ is 1, there is tax to pay and the amount reads
    // 0.00. The last three rows each break one of these and keep the text. The second row shows
    // that just the amount part goes, while the bank's name and the full stop stay.
    const PaymentRow cases[] = {
        {1, "10.00", "缴款成功，扣款金额[0.00]", "缴款成功"},
        {1, "10.00", "银行：缴款成功，扣款金额[0.00]。", "银行：缴款成功。"},
        {0, "10.00", "缴款成功，扣款金额[0.00]", "缴款成功，扣款金额[0.00]"},
        {1, "0.00", "缴款成功，扣款金额[0.00]", "缴款成功，扣款金额[0.00]"},
        {1, "10.00", "缴款成功，扣款金额[5.00]", "缴款成功，扣款金额[5.00]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto r = makeCom<TYKYJDeclareInfo>();
        r->SetSYBZ(c.sybz);
        r->SetYBTSE(money(c.ybtse));
        r->SetKKFKXX(c.stored);
        std::string text;
        r->GetKKFKXX(text);
        EXPECT_EQ(text, c.read);
        // Reading by property name gives the stored text untouched, so saving a record does not
        // write the shortened form back.
        r->GetPropValueByName("KKFKXX", text);
        EXPECT_EQ(text, c.stored) << "what a save writes";
    }
}

TEST(DeclareInfoReading, APlainRecordHoldsOnlyItsKindAndAnAmendedOneItsTypeAndCount) {
    QWT_REQUIRE_TESTENV();
    auto plain = makeCom<TYKYJDeclareInfo>();
    std::string text;
    plain->GetBBLB(text);
    EXPECT_EQ(text, "SB0701");
    EXPECT_EQ(plain->GetSBCS(), 0);
    EXPECT_EQ(plain->GetZFBZ(), 0);
    plain->GetWYSBH(text);
    EXPECT_EQ(text, "");
    // SCSJ and ZFSJ close the published list, the columns of every write.
    const int count = plain->GetPropCount();
    // Counted from the end, so properties added further forward do not upset the check.
    plain->GetPropName(count - 2, text);
    EXPECT_EQ(text, "SCSJ");
    plain->GetPropName(count - 1, text);
    EXPECT_EQ(text, "ZFSJ");

    auto amended = makeCom<TYKYJDeclareInfo>();
    // The arguments are the month, the type and the count. Unlike the plain record, this one also
    // gets its ZFBZ of -2 and its WYSBH.
    amended->InitialiseForAmend("201905", 1, 12);
    EXPECT_EQ(amended->GetSBLX(), 1);
    EXPECT_EQ(amended->GetSBCS(), 12);
    EXPECT_EQ(amended->GetZFBZ(), -2);
    amended->GetKJYF(text);
    // KJYF follows the clock and not the month passed in, so it is compared with the current
    // month.
    EXPECT_EQ(text, formatDateTime("yyyymm", now()));
    amended->GetWYSBH(text);
    // The 1 is the type and 12 the count, which already has two digits and gets no padding.
    EXPECT_TRUE(std::regex_match(text, std::regex("SB0701_KJ0012_[0-9]{17}_1_12"))) << text;
}

TEST(DeclareSchema, BothTablesAreTheCompanysAndOwnedOnce) {
    QWT_REQUIRE_TESTENV();
    auto db = TestEnv::get().db();
    // The schema may already exist from other tests, so this call has to stand being repeated.
    EnsureDeclareSchema(db.get());
    const auto tables = CompanyTables(db.get());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "QWT_YKYJ_SBZB"), tables.end());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "QWT_YKYJ_SBCB"), tables.end());
    // The version recorded in the database must equal the one in the code once the schema has been
    // ensured.
    EXPECT_EQ(RecordedSchemaVersion(db.get(), kDeclareSchemaName), kDeclareSchemaVersion);
}

}  // namespace declare_manager_cases
}  // namespace qwt::wagetax::test
