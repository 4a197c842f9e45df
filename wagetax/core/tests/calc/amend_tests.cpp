// The past-period amendment (the saved basic deductions kept and handed to each row) and the
// flagging of internal-retirement compensation when the month's normal wage changed.
#include <gtest/gtest.h>

#include <string>

#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

// JCFY starts at 5000, an amount no test here saves, so reading it back after PrepareCalcParams
// shows whether a saved deduction replaced it.
ComPtr<PlainRow> row(const std::string& nsrid, const std::string& sdxm, const std::string& sdzm = "") {
    auto r = makeCom<PlainRow>(sdxm);
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetSDYF(TestEnv::Month);
    r->SetNSRID(nsrid);
    r->SetSDZM(sdzm);
    r->SetJCFY(Currency::fromInt(5000));  // what the formula would compute again
    return r;
}

void insertResult(const char* table, const std::string& nsrid, const std::string& sdxm, std::int64_t jcfy,
                  std::int32_t agent = TestEnv::AgentId, const std::string& month = TestEnv::Month) {
    Row r{{"KJYWRID", std::int64_t{agent}}, {"SDYF", month}, {"JCFY", Currency::fromInt(jcfy)}};
    // Rows for kGzxjJsb are written without SDXM, so the sdxm argument has no effect there and
    // callers pass an empty string. The std::string wrapper makes this a comparison of text, not
    // of pointers.
    if (std::string(table) != kGzxjJsb) r.emplace_back("SDXM", sdxm);
    InsertResult(table, nsrid, r);
}

ComPtr<IQWT_YKYJ_Jcfy6wItem> entry(std::int32_t sfkc) {
    auto e = makeCom<TQWT_YKTJ_Jcfy6wItem>();
    e->SetSFKC(sfkc);
    return e;
}

TEST(LoadAmendJcfyTest, KeepsTheSavedDeductionsOfTheAmendedMonthOnly) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    const std::string wage = ItemCodeOf(CalcItemKind::Wage);
    insertResult(kGzxjJsb, "P001", "", 30000);
    insertResult(kGzxjJsb, "P002", "", 25000);
    // P003 and P004 each differ from the run in one respect, agent or month. If either filter were
    // dropped, the count of two below would fail.
    insertResult(kGzxjJsb, "P003", "", 1, TestEnv::AgentId + 1);  // another agent
    insertResult(kGzxjJsb, "P004", "", 2, TestEnv::AgentId, "201812");
    insertResult(kFgzxjLjJsb, "P001", "0402", 15000);
    insertResult(kFgzxjLjJsb, "P002", "0403", 10000);
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;

    // Not an amendment: nothing is kept.
    EXPECT_TRUE(manager->LoadAmendJcfy(run, wage));
    // Loading outside an amendment still returns true, so an empty map here is a normal outcome,
    // not a failure.
    EXPECT_TRUE(run.amendJcfy().empty());

    run.setAmend(true);
    ASSERT_TRUE(manager->LoadAmendJcfy(run, wage));
    // This is a reference to the run's own map. The later loads are checked through it without
    // fetching it again.
    auto& kept = run.amendJcfy();
    ASSERT_EQ(kept.size(), 2u);
    // The key is the payee id followed directly by the item code, with no separator.
    EXPECT_EQ(kept.at("P001" + wage), Currency::fromInt(30000));
    EXPECT_EQ(kept.at("P002" + wage), Currency::fromInt(25000));

    // Asking for 0402 also brings in the saved 0403 row. Each row is keyed by its own code, giving
    // P0010402 and P0020403.
    ASSERT_TRUE(manager->LoadAmendJcfy(run, "0402"));
    ASSERT_EQ(kept.size(), 2u);  // refilled, not added to
    EXPECT_EQ(kept.at("P0010402"), Currency::fromInt(15000));
    EXPECT_EQ(kept.at("P0020403"), Currency::fromInt(10000));

    // Any other item keeps nothing.
    EXPECT_TRUE(manager->LoadAmendJcfy(run, ItemCodeOf(CalcItemKind::QNJ)));
    EXPECT_TRUE(kept.empty());
}

TEST(PrepareCalcParamsTest, AmendmentKeepsTheSavedDeductionOrComputesItAgain) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002");
    const std::string wage = ItemCodeOf(CalcItemKind::Wage);
    insertResult(kGzxjJsb, "P001", "", 30000);
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    run.setAmend(true);
    ASSERT_TRUE(manager->LoadAmendJcfy(run, wage));

    // P001 has a saved 30000, so with JCFY=0 the row goes from 5000 to 30000 and the parameter
    // stays 0.
    auto saved = row("P001", wage);
    std::string params = "JCFY=0;";
    manager->PrepareCalcParams(run, saved.get(), params, nullptr);
    EXPECT_EQ(saved->GetJCFY(), Currency::fromInt(30000));
    EXPECT_EQ(ParamOf(params, "JCFY"), "0");

    // Nothing was saved for P002. The row keeps its 5000 and the parameter is switched from 0 to
    // 1, which asks for the deduction to be computed.
    auto unsaved = row("P002", wage);
    params = "JCFY=0;";
    manager->PrepareCalcParams(run, unsaved.get(), params, nullptr);
    EXPECT_EQ(unsaved->GetJCFY(), Currency::fromInt(5000));
    EXPECT_EQ(ParamOf(params, "JCFY"), "1");

    // Asked to compute as usual, the saved value is not forced on the row.
    auto usual = row("P001", wage);
    // PrepareCalcParams edits the string it is given, so each case sets it afresh.
    params = "JCFY=1;";
    manager->PrepareCalcParams(run, usual.get(), params, nullptr);
    EXPECT_EQ(usual->GetJCFY(), Currency::fromInt(5000));
}

TEST(PrepareCalcParamsTest, ContinuousLabourIsKeyedBySubItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    insertResult(kFgzxjLjJsb, "P001", "0402", 15000);
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    run.setAmend(true);
    ASSERT_TRUE(manager->LoadAmendJcfy(run, "0402"));
    // The row carries the labour item in SDXM and 0402 in SDZM. The saved 15000 sits under
    // P0010402, so it is found only if the lookup uses SDZM for this item.
    auto labour = row("P001", ItemCodeOf(CalcItemKind::Labor), "0402");
    std::string params = "JCFY=0;";
    manager->PrepareCalcParams(run, labour.get(), params, nullptr);
    EXPECT_EQ(labour->GetJCFY(), Currency::fromInt(15000));
    EXPECT_EQ(ParamOf(params, "JCFY"), "0");
}

TEST(PrepareCalcParamsTest, FullDeductionEntryAddsItsOptionToThisRowsParametersOnly) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    auto manager = makeCom<TYKYJTaxCalcManager>();  // no amendment
    CalcRun run;
    const std::string wage = ItemCodeOf(CalcItemKind::Wage);
    const std::string shared = "LWBC=1;";

    // Each call gets its own copy, because an added option would otherwise carry over to the next
    // row.
    std::string taken = shared;
    // The temporary row and entry live until the end of this statement, so their raw pointers are
    // valid for the duration of the call.
    manager->PrepareCalcParams(run, row("P001", wage).get(), taken, entry(1).get());
    EXPECT_EQ(ParamOf(taken, "SFKC6W"), "1");
    EXPECT_FALSE(HasParam(taken, "JCFY"));

    std::string notTaken = shared;
    manager->PrepareCalcParams(run, row("P001", wage).get(), notTaken, entry(0).get());
    // An entry with SFKC 0 acts like no entry at all: the string comes back unchanged.
    EXPECT_EQ(notTaken, shared);
    std::string noEntry = shared;
    manager->PrepareCalcParams(run, row("P001", wage).get(), noEntry, nullptr);
    EXPECT_EQ(noEntry, shared);
}

TEST(SyncGXZJAndNTBCTest, FlagsCompensationOfPayeesWhoseNormalWageChanged) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    struct Payee {
        const char* nsrid;
        const char* wageCode;  // empty: no wage row
        std::int64_t wage;
        const char* expectedFlag;
    };
    const Payee payees[] = {
        {"P_CHANGED", "0101", 9000, "1"},
        {"P_EQUAL", "0101", 8000, "0"},
        {"P_NO_WAGE", "", 0, "0"},
        {"P_OTHER_SUBITEM", "0102", 9000, "0"},  // only the normal wage counts
    };
    for (const auto& p : payees) {
        // P_NO_WAGE gets no wage row, which checks that a missing wage is not taken as a change
        // from 8000 to zero.
        if (*p.wageCode) InsertDetail("QWT_YKYJ_GZXJB", p.nsrid, p.wageCode, {{"SRE", Currency::fromInt(p.wage)}});
        // GXBZ starts at 0, so a 1 read back at the end can only come from the sync.
        InsertDetail("QWT_YKYJ_NTBCMXB", p.nsrid, "0107", {{"GXBZ", std::int64_t{0}}});
        // DYGZ holds the wage to compare with. A current 9000 differs from 8000 and sets the flag,
        // while 8000 leaves it at 0.
        InsertRow(kNtbcJsb, {{"KJYWRID", std::int64_t{TestEnv::AgentId}},
                             {"SDYF", std::string(TestEnv::Month)},
                             {"NSRID", std::string(p.nsrid)},
                             {"SDXM", std::string("0107")},
                             {"DYGZ", *Currency::parse("8000.00")}});
    }
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    ASSERT_TRUE(manager->SyncGXZJAndNTBC(run));
    for (const auto& p : payees)
        EXPECT_EQ(QueryText("SELECT GXBZ FROM QWT_YKYJ_NTBCMXB WHERE NSRID = ?", {std::string(p.nsrid)}),
                  p.expectedFlag)
            << p.nsrid;
}

}  // namespace
}  // namespace qwt::wagetax::test
