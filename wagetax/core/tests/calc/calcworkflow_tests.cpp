// The calculation step's run: when the earlier months' amounts are fetched, what a failed fetch
// or step stops, the basic-deduction question of a past-period correction, and what was done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/rendezvous.h"
#include "testing/support/env.h"
#include "wagetax/core/calc/calcworkflow.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

// Runs the calculation workflow against in-memory fakes and checks which steps it takes, in what
// order, and what it reports. FlowWorld holds the answers the fakes give and records the steps
// called; each FlowCase row adjusts a fresh world and states the expected steps, result and done
// flags. The parameterised test compares all three after one run. Two separate tests follow the
// basic-deduction parameter through successive runs and the download's message back to the caller.
struct FlowWorld {
    // Year and month as YYYYMM. May, with the other defaults, makes an opening run take the full
    // path: download, init, calc, summarize.
    std::string month = "201905";
    bool accumulating = true;
    bool previousService = true;
    bool downloaded = false;
    // In the cases below, 0 and 1 let the run go on, 1 being a warning, while -1 stops the
    // calculation.
    std::int32_t downloadResult = 0;
    std::string downloadNotice;
    bool initOk = true;
    std::int32_t flagged = 0;
    std::int32_t calcResult = 0;
    bool summarizeOk = true;
    std::vector<std::string> steps;
    // Hold only the latest calcTax call's arguments, so a test that runs several times must check
    // them after each run.
    std::string calcParams, calcItem;

    // The lambdas capture this, so the world must outlive the returned sources. They read its
    // fields when called, not when built, and only the four working steps are recorded; the
    // queries leave no trace in steps.
    CalcWorkflowSources sources() {
        CalcWorkflowSources s;
        s.month = [this] { return month; };
        s.hasAccumulatingRecords = [this] { return accumulating; };
        s.previousAvailable = [this] { return previousService; };
        s.previousDownloaded = [this] { return downloaded; };
        s.downloadPrevious = [this](std::string& notice) {
            // Recorded before the outcome is returned, so a failing step still appears in the
            // expected list.
            steps.push_back("download");
            notice = downloadNotice;
            return downloadResult;
        };
        s.init = [this] {
            steps.push_back("init");
            return initOk;
        };
        s.flaggedPayees = [this] { return flagged; };
        s.calcTax = [this](IStringList*, const std::string& sdxm, const std::string& params) {
            steps.push_back("calc");
            calcItem = sdxm;
            calcParams = params;
            return calcResult;
        };
        s.summarize = [this] {
            steps.push_back("summarize");
            return summarizeOk;
        };
        return s;
    }
};

using Steps = std::vector<std::string>;

struct FlowCase {
    const char* name;
    CalcWorkflowMode mode;
    // A plain function pointer: the table's lambdas can convert to it only because they capture
    // nothing.
    void (*arrange)(FlowWorld&);
    bool listedPayees;
    bool pastPeriodCorrection;
    Steps steps;
    std::int32_t result;
    // Bit flags of the work completed, kept apart from result: a failed summary gives result -1
    // yet still reports kCalcDoneCalculated.
    std::int32_t done;
};

constexpr std::int32_t kAll = kCalcDoneCalculated | kCalcDoneSummarised;

// A failed fetch is not an error result: both modes return 0 with done 0, and only Open still runs
// init. A failed init, calculation or summary returns -1. Listing payees matters to a correction:
// with amounts already downloaded, a listed set skips the fetch, while no list fetches again.
const FlowCase kFlows[] = {
    {"openFetchesThenCalculates", CalcWorkflowMode::Open, [](FlowWorld&) {}, false, false,
     {"download", "init", "calc", "summarize"}, 0, kAll},
    {"januaryNeverFetches", CalcWorkflowMode::Open, [](FlowWorld& w) { w.month = "201901"; }, false, false,
     {"init", "calc", "summarize"}, 0, kAll},
    {"openWithoutWagesOrContinuousLabourDoesNotFetch", CalcWorkflowMode::Open,
     [](FlowWorld& w) { w.accumulating = false; }, false, false, {"init", "calc", "summarize"}, 0, kAll},
    {"openWithAmountsFetchedDoesNotFetchAgain", CalcWorkflowMode::Open, [](FlowWorld& w) { w.downloaded = true; },
     false, false, {"init", "calc", "summarize"}, 0, kAll},
    {"failedFetchStillInitsButCalculatesNothing", CalcWorkflowMode::Open,
     [](FlowWorld& w) { w.downloadResult = -1; }, false, false, {"download", "init"}, 0, 0},
    {"fetchWarningGoesOn", CalcWorkflowMode::Open, [](FlowWorld& w) { w.downloadResult = 1; }, false, false,
     {"download", "init", "calc", "summarize"}, 0, kAll},
    {"failedInitStops", CalcWorkflowMode::Open, [](FlowWorld& w) { w.initOk = false; }, false, false,
     {"download", "init"}, -1, 0},
    {"failedCalculationStops", CalcWorkflowMode::Open, [](FlowWorld& w) { w.calcResult = 1; }, false, false,
     {"download", "init", "calc"}, -1, 0},
    {"failedSummaryKeepsTheCalculation", CalcWorkflowMode::Open, [](FlowWorld& w) { w.summarizeOk = false; }, false,
     false, {"download", "init", "calc", "summarize"}, -1, kCalcDoneCalculated},
    {"recalcFetchesInAnyMonthButJanuary", CalcWorkflowMode::Recalc, [](FlowWorld& w) { w.accumulating = false; },
     false, false, {"download", "calc", "summarize"}, 0, kAll},
    {"recalcInJanuary", CalcWorkflowMode::Recalc, [](FlowWorld& w) { w.month = "202001"; }, false, false,
     {"calc", "summarize"}, 0, kAll},
    {"correctionOfListedPayeesKeepsFetchedAmounts", CalcWorkflowMode::Recalc,
     [](FlowWorld& w) { w.downloaded = true; }, true, true, {"calc", "summarize"}, 0, kAll},
    {"correctionOfEveryPayeeFetchesAgain", CalcWorkflowMode::Recalc, [](FlowWorld& w) { w.downloaded = true; }, false,
     true, {"download", "calc", "summarize"}, 0, kAll},
    {"recalcWithFailedFetchDoesNothingMore", CalcWorkflowMode::Recalc, [](FlowWorld& w) { w.downloadResult = -1; },
     false, false, {"download"}, 0, 0},
    {"withoutPreviousServiceNothingIsFetched", CalcWorkflowMode::Open,
     [](FlowWorld& w) { w.previousService = false; }, false, false, {"init", "calc", "summarize"}, 0, kAll},
};

class CalcWorkflowTest : public ::testing::TestWithParam<FlowCase> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestEnv::get().ok()) << TestEnv::get().error(); }
};

TEST_P(CalcWorkflowTest, RunsTheStepsTheMonthNeeds) {
    const FlowCase& c = GetParam();
    FlowWorld world;
    c.arrange(world);
    ComPtr<IStringList> ids;
    if (c.listedPayees) {
        GetListFactory()->NewStringList(ids);
        ASSERT_NE(ids, nullptr);
        ids->Add("NSR1");
    }
    CalcWorkflowRequest request;
    request.mode = c.mode;
    // Null when no payees are listed, which stands for every payee. The request takes a raw
    // pointer, so ids has to stay alive through the run.
    request.nsrids = ids.get();
    request.sdxm = "0101";
    request.params = "JCFY=0;";
    request.pastPeriodCorrection = c.pastPeriodCorrection;
    const auto result = RunCalcWorkflow(world.sources(), request);
    // Comparing the whole vector catches a skipped, repeated or reordered step as well as an
    // unexpected one.
    EXPECT_EQ(world.steps, c.steps);
    EXPECT_EQ(result.result, c.result);
    EXPECT_EQ(result.done, c.done);
}

// The row's name becomes the test's suffix, so names must be unique and limited to characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Flows, CalcWorkflowTest, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST(CalcWorkflowParams, OpeningDecidesTheBasicDeductionAndRecalcKeepsTheViewsChoice) {
    FlowWorld world;
    CalcWorkflowRequest open;
    int asked = 0;
    open.askUpdateJcfy = [&asked] {
        ++asked;
        return true;
    };
    // No correction: always computed anew, nobody asked, the whole month (no item).
    RunCalcWorkflow(world.sources(), open);
    EXPECT_EQ(world.calcParams, "JCFY=1;");
    EXPECT_EQ(world.calcItem, "");
    EXPECT_EQ(asked, 0);
    // A correction without flagged payees keeps the deduction, without asking.
    open.pastPeriodCorrection = true;
    // The same world serves every run here; asked is a running total, so 0 now covers both runs so
    // far.
    RunCalcWorkflow(world.sources(), open);
    EXPECT_EQ(world.calcParams, "JCFY=0;");
    EXPECT_EQ(asked, 0);
    // With flagged payees the user decides.
    world.flagged = 3;
    RunCalcWorkflow(world.sources(), open);
    EXPECT_EQ(world.calcParams, "JCFY=1;");
    // Three flagged payees still lead to a single question.
    EXPECT_EQ(asked, 1);
    // A recalculation passes the view's parameters and item on.
    CalcWorkflowRequest recalc;
    recalc.mode = CalcWorkflowMode::Recalc;
    recalc.sdxm = "0400";
    recalc.params = "JCFY=0;";
    RunCalcWorkflow(world.sources(), recalc);
    // The previous run left JCFY=1; in the world, so this value can only come from the
    // recalculation's own call.
    EXPECT_EQ(world.calcParams, "JCFY=0;");
    EXPECT_EQ(world.calcItem, "0400");
}

TEST(CalcWorkflowNotice, TheFetchsMessageIsHandedBack) {
    FlowWorld world;
    // A warning rather than a failure: the run continues, and the message must survive the later
    // steps.
    world.downloadResult = 1;
    world.downloadNotice = "部分人员往月数据下载失败";
    EXPECT_EQ(RunCalcWorkflow(world.sources(), {}).notice, "部分人员往月数据下载失败");
}

}  // namespace
}  // namespace qwt::wagetax::test
