// The tax periods at start-up and the switch of the income month.
#include <gtest/gtest.h>

#include <fstream>

#include "kernel/globalvars/periods.h"
#include "kernel/globalvars/tests/gv_env.h"
#include "kernel/rtl/securitysettings.h"

namespace qwt::test {
namespace {

// The clocks and parameter sources are plain functions, so their addresses can be handed to the
// service and the results don't depend on the day of the run.
TDateTime jan2026() { return encodeDateTime(2026, 1, 15, 10, 0, 0); }
TDateTime jun2018() { return encodeDateTime(2018, 6, 30, 23, 59, 0); }
std::string noParams() { return {}; }
std::string startIn201812() { return "USER=a;SDYF=201812;"; }

// Months are texts of the form yyyymm and sdnf is a year of four digits. Collecting them in one
// value lets a test compare all four at once.
struct Periods {
    std::string sdyf, kjyf, dqyf, sdnf;
    bool operator==(const Periods&) const = default;
};

Periods periodsOf(ISystemBusinessInfo* info) {
    Periods p;
    info->GetSDYF(p.sdyf);
    info->GetKJYF(p.kjyf);
    info->GetDQYF(p.dqyf);
    info->GetSDNF(p.sdnf);
    return p;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Periods. A failed comparison then prints readable months instead of raw bytes.
void PrintTo(const Periods& p, std::ostream* os) { *os << p.sdyf << "/" << p.kjyf << "/" << p.dqyf << "/" << p.sdnf; }

class PeriodsTest : public ::testing::Test {
protected:
    // The environment is shared between tests, so the failure switches are reset here and again in
    // TearDown. Clock and parameters must be set before the periods object is requested, because
    // it is filled at that point and kept. The call record is cleared last, so that a test sees
    // just the calls it causes.
    void SetUp() override {
        root = GvEnv::get().freshRoot();
        GvEnv::get().platform().codes = {"03"};
        GvEnv::get().platform().curSubApp = "03";
        GvEnv::get().failReload() = 0;
        GvEnv::get().throwReload() = false;
        gv = makeCom<TestGlobalVars>(DefaultSecuritySettings());
        gv->setClock(&jan2026);
        gv->setStartParamSource(&noParams);
        gv->GetGlobalSystemBusinessInfo(periods);
        ASSERT_TRUE(periods);
        GvEnv::get().calls().calls.clear();
    }
    void TearDown() override {
        GvEnv::get().failReload() = 0;
        GvEnv::get().throwReload() = false;
    }
    // Reads the error information of the periods object, not that of the service.
    std::pair<std::int32_t, std::string> error() {
        ComPtr<IErrorInfo> err;
        periods->GetErrorInfo(err);
        std::string msg;
        err->GetErrorMsg(msg);
        return {err->GetErrorCode(), msg};
    }

    std::string root;
    ComPtr<TestGlobalVars> gv;
    ComPtr<ISystemBusinessInfo> periods;
};

// In January 2026 the income month is the month before, 202512. June 2018 would give 201805, but
// 201901 is expected as the lower limit. A start month of 201812 is taken as it stands, while its
// year still becomes 2019 and kjyf keeps following the clock.
TEST_F(PeriodsTest, StartUpFillsThePeriodsFromTheClockAndTheStartMonth) {
    struct Case {
        PeriodClock clock;
        StartParamSource params;
        Periods expected;
    } cases[] = {
        {&jan2026, &noParams, {"202512", "202512", "202601", "2025"}},
        {&jun2018, &noParams, {"201901", "201901", "201806", "2019"}},
        {&jan2026, &startIn201812, {"201812", "202512", "202601", "2019"}},
    };
    for (const auto& c : cases) {
        auto info = NewSystemBusinessInfo(*gv, c.clock, c.params);
        ASSERT_EQ(info->Init("", ""), 0);
        EXPECT_EQ(periodsOf(info.get()), c.expected);
    }
    // The service's own object starts the same way and is kept.
    EXPECT_EQ(periodsOf(periods.get()), (Periods{"202512", "202512", "202601", "2025"}));
    ComPtr<ISystemBusinessInfo> again;
    gv->GetGlobalSystemBusinessInfo(again);
    EXPECT_EQ(again, periods);
}

TEST_F(PeriodsTest, SwitchReloadsDictionariesAndResetsTheLoadedFamilies) {
    ASSERT_TRUE(periods->SwitchSDYF("202403", nullptr));
    // Only the income month and its year move. The other two months stay where the clock put them.
    EXPECT_EQ(periodsOf(periods.get()), (Periods{"202403", "202512", "202601", "2024"}));
    // The non-resident family is not loaded: its manager is skipped, not called.
    EXPECT_EQ(GvEnv::get().calls().calls,
              (std::vector<std::string>{"UpdateAllDict(0)", "ReSet:YKYJ", "ReSet:FLSD"}));
}

TEST_F(PeriodsTest, FailedReloadKeepsTheOldMonthAndReloadsForIt) {
    GvEnv::get().failReload() = 1;
    EXPECT_FALSE(periods->SwitchSDYF("202403", nullptr));
    EXPECT_EQ(periodsOf(periods.get()), (Periods{"202512", "202512", "202601", "2025"}));
    EXPECT_EQ(error(), (std::pair<std::int32_t, std::string>{3100001, "加载编码字典失败"}));
    // The first reload is for the new month and fails, the second is for the old month after it is
    // back in force. No ReSet appears, since the families are reset after a successful reload.
    EXPECT_EQ(GvEnv::get().calls().calls, (std::vector<std::string>{"UpdateAllDict(0)", "UpdateAllDict(0)"}));
}

TEST_F(PeriodsTest, RaisedErrorKeepsTheOldMonth) {
    GvEnv::get().throwReload() = true;
    EXPECT_FALSE(periods->SwitchSDYF("202403", nullptr));
    std::string sdyf, sdnf;
    periods->GetSDYF(sdyf);
    periods->GetSDNF(sdnf);
    EXPECT_EQ(sdyf, "202512");
    EXPECT_EQ(sdnf, "2025");
    // A raised error is reported with its own code and the method name before the message, unlike
    // the 3100001 of a reload that returns failure.
    EXPECT_EQ(error(), (std::pair<std::int32_t, std::string>{1000001, "[TSystemBusinessInfo.SwitchSDYF]字典加载异常"}));
}

TEST_F(PeriodsTest, DeclareTimeFollowsTheIncomeMonthUnlessTheUserSaysSo) {
    ComPtr<IUserConfig> user;
    gv->GetGlobalUserConfig(user);
    ASSERT_TRUE(user);
    // The clock stands at January 2026, so 202512 and 202601 are accepted and 202602 lies too
    // late. An empty user flag leaves the decision to the month, and "1" lets even the later month
    // through.
    struct Case {
        const char* sdyf;
        const char* userFlag;  // per-user "SysConfig"/"IsInDeclareTime"
        bool expected;
    } cases[] = {{"202601", "", true}, {"202512", "", true}, {"202602", "", false},
                 {"202602", "0", false}, {"202602", "1", true}};
    for (const auto& c : cases) {
        user->WriteString("SysConfig", "IsInDeclareTime", c.userFlag);
        periods->SetSDYF(c.sdyf);
        EXPECT_EQ(periods->IsInDeclareTime(), c.expected) << c.sdyf << "/" << c.userFlag;
    }
    EXPECT_EQ(periods->GetServerCloudFlag(), 1);
    EXPECT_TRUE(periods->IsServerOnline());
}

}  // namespace
}  // namespace qwt::test
