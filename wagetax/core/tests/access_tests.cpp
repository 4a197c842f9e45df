// How the library reaches its services: cached getters, guarded getters of other libraries'
// services, the shortcuts to the global variables and the creators of fresh kernel objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel/bo/items.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "testing/support/env.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

class AccessTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }
};

TEST_F(AccessTest, GettersHandOutTheSameRegisteredInstances) {
    ComPtr<IGlobalVars> gv1, gv2;
    gv1 = GetGlobalVars();
    gv2 = GetGlobalVars();
    ASSERT_TRUE(gv1);
    EXPECT_EQ(gv1.get(), gv2.get());
    // The instance the factory holds is the one handed out.
    ComPtr<IInterface> live;
    GetServiceFactory()->GetService(IGlobalVars::IID, live);
    EXPECT_EQ(live.as<IGlobalVars>().get(), gv1.get());

    ComPtr<ITaxNsrManager> m1, m2;
    m1 = TryGetTaxNsrManager();
    m2 = TryGetTaxNsrManager();
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1.get(), m2.get());

    ComPtr<IBaseFuncs> bf1, bf2;
    bf1 = GetBaseFuncs();
    bf2 = GetGlobalBaseFuncs();
    ASSERT_TRUE(bf1);
    EXPECT_TRUE(bf2);
}

TEST_F(AccessTest, ServicesNoLibraryOffersYieldNoneWithoutRaising) {
    ComPtr<ICZYManager> czy;  // appcore is not loaded here
    EXPECT_NO_THROW(GetCZYManager(czy));
    EXPECT_FALSE(czy);
}

TEST_F(AccessTest, ServiceAnotherLibraryRegisteredIsTakenAsItIs) {
    // Another library's service, registered live before the first request.
    auto op = makeCom<TItems>();
    GetServiceFactory()->RegisterService(Jcfy6wManagerIID, static_cast<IItems*>(op.get()));
    ComPtr<IInterface> got;
    GetJcfy6wManager(got);
    ASSERT_TRUE(got);
    ComPtr<IItems> typed;
    As(got, typed);
    EXPECT_EQ(typed.get(), static_cast<IItems*>(op.get()));
}

TEST_F(AccessTest, ShortcutsReachTheMembersOfTheGlobalVariables) {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    EXPECT_TRUE(db);
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->GetKJYWRID(), TestEnv::AgentId);
    ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
    ASSERT_TRUE(periods);
    std::string sdyf;
    periods->GetSDYF(sdyf);
    EXPECT_EQ(sdyf, TestEnv::Month);
    ComPtr<ISubAppInfo> app = GetGlobalSubAppInfo();
    EXPECT_TRUE(app);
    ComPtr<ISysConfig> sys = GetGlobalSysConfig();
    EXPECT_TRUE(sys);
    ComPtr<IUserConfig> user = GetGlobalUserConfig();
    EXPECT_TRUE(user);
    ComPtr<IDBQuery> shared;
    EXPECT_NO_THROW(shared = GetGlobalDBQuery());
    // The busy state comes from the host's base functions, which may offer none here.
    ComPtr<IShareDataInf> busy;
    EXPECT_NO_THROW(GetBusyIndicator(busy));
}

TEST_F(AccessTest, CreatorsMakeFreshObjectsEachTime) {
    ComPtr<IColumnInfos> c1, c2;
    NewColumnInfos(c1);
    NewColumnInfos(c2);
    ASSERT_TRUE(c1);  // although asked for under the item list's GUID
    EXPECT_NE(c1.get(), c2.get());
    ComPtr<IPageInfo> page;
    NewPageInfo(page);
    EXPECT_TRUE(page);
    ComPtr<IExportInfo> exp;
    NewExportInfo(exp);
    EXPECT_TRUE(exp);
    ComPtr<IErrorInfo> e1, e2;
    CreateErrorInfo(e1);
    CreateErrorInfo(e2);
    ASSERT_TRUE(e1);
    EXPECT_NE(e1.get(), e2.get());
}

// An amount is rounded without the host up to fifteen digits: the same as the host's rounding of
// the amount in currency units, at every half and its neighbours, either sign, every place.
TEST_F(AccessTest, RoundMoneyAgreesWithTheHostsRoundingOfTheUnits) {
    const std::int64_t bases[] = {0, 10000, 26750, 99999'9950, 123456789'0000, 99999999999'0000, 99999999999'9999};
    const std::int64_t offsets[] = {-51, -50, -49, -5, -1, 0, 1, 4, 5, 6, 49, 50, 51, 500, 4999, 5000, 5001};
    for (std::int64_t base : bases)
        for (std::int64_t offset : offsets)
            for (int sign : {1, -1})
                for (int digits : {-1, 0, 1, 2, 3, 4, 6}) {
                    const std::int64_t raw = sign * (base + offset);
                    if (raw <= -1'000'000'000'000'000 || raw >= 1'000'000'000'000'000) continue;
                    const Currency amount = Currency::fromRaw(raw);
                    EXPECT_EQ(RoundMoney(amount, digits),
                              RoundAmount(static_cast<double>(raw) / Currency::Scale, digits))
                        << raw << " to " << digits;
                }
}

// A value already within the places is given back without asking the host: exactly what the
// host gives, for values on and off the places, near the limits and at either sign.
TEST_F(AccessTest, RoundAmountAgreesWithTheHostWhereItDoesNotAskIt) {
    auto host = [](double units, int digits) {
        return Currency::fromDouble(RequireBaseFuncs()->RoundTo(units, std::min(digits, 4)), RoundMode::HalfUp);
    };
    std::vector<double> values{0.0, -0.0, 0.1 + 0.2, 2.675, 1.005, 1e14 + 0.5, 99999999999999.99, -123.45, 0.05, 5e-5};
    for (std::int64_t k = -2000; k <= 2000; k += 7) {
        values.push_back(static_cast<double>(k) / 100);
        values.push_back(static_cast<double>(k) / 10000);
        values.push_back(static_cast<double>(k) * 0.03);
        values.push_back(static_cast<double>(k * 123456789) / 1000);
    }
    for (double units : values)
        for (int digits : {-1, 0, 1, 2, 3, 4, 6})
            EXPECT_EQ(RoundAmount(units, digits), host(units, digits)) << units << " to " << digits;
}

TEST_F(AccessTest, HostFunctionsRoundAndKeepKeyValues) {
    struct Case {
        const char* in;
        int digits;
        const char* out;
    } cases[] = {{"2.675", 2, "2.68"}, {"-2.675", 2, "-2.68"}, {"800.0049", 2, "800"}, {"1.0005", 3, "1.001"},
                 {"9999999999.995", 2, "10000000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundMoney(*Currency::parse(c.in), c.digits), *Currency::parse(c.out)) << c.in;
    std::string params = "A=1;SAVETYPE=INSERT;B=2;";
    SetParam(params, "C", "3");
    EXPECT_EQ(ParamOf(params, "savetype"), "INSERT");
    DeleteParam(params, "SaveType");
    EXPECT_EQ(params, "A=1;B=2;C=3;");
    EXPECT_FALSE(HasParam(params, "SAVETYPE"));
    DeleteParam(params, "A");
    DeleteParam(params, "NONE");
    EXPECT_EQ(params, "B=2;C=3;");
    EXPECT_EQ(BoolText(true), "1");
    EXPECT_EQ(BoolText(false), "0");
    EXPECT_LT(CompareStaffNumbers("9", "10"), 0);
}

}  // namespace
}  // namespace qwt::wagetax::test
