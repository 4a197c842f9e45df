// Per-user settings in the INI files and per-agent settings in USERPZB.
#if defined(QWT_HAVE_HOSTSVC_BASE)
#include "kernel/getters.h"
#include "kernel/globalvars/tests/config_env.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/installsecret.h"

namespace qwt::test {
namespace {

// Covers the settings kept per user and per agent by writing through the configuration object and
// then looking at what was stored. The first tests inspect the INI files named in Platform.ini,
// since which file and key a property uses matters as much as its value. The database tests query
// USERPZB directly, under the agent id that their fixture sets. Password tests also open the
// stored text with several keys to see which one sealed it.
TEST_F(ConfigTest, UserFileDefaultsAndKeys) {
    auto user = NewUserConfig(*owner);
    std::string text;
    user->GetExpNsrType(text);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(user->GetSendMethod(), 0);
    EXPECT_TRUE(user->GetVOD2ZDNSGL());
    EXPECT_FALSE(user->GetVOD2MRQD());
    // With nothing stored, the time reads as the far end of the calendar, so callers must not take
    // it for a real date.
    EXPECT_EQ(dateTimeToStr(user->GetLastSBFKTime()), "9999-12-31 23:59:59");

    const std::string userFile = dir_ + "users/03/User.ini";
    const std::string sysFile = appPath() + "Sys.ini";
    user->SetLastSBFKTime(encodeDateTime(2024, 3, 5, 6, 7, 8));
    EXPECT_EQ(dateTimeToStr(user->GetLastSBFKTime()), "2024-03-05 06:07:08");
    std::string ini = readFile(userFile);
    // The key in the file is LastSBTime although the property is named LastSBFKTime; renaming it
    // would lose the values users already have.
    EXPECT_NE(ini.find("LastSBTime=2024-03-05 06:07:08"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("LastSBFKTime"), std::string::npos);

    // A hand-written "true" is not read as true for this key; the setter writes a form that the
    // getter accepts.
    user->WriteString("SysConfig", "HideNsr", "true");
    EXPECT_FALSE(user->GetHideNsr());
    user->SetHideNsr(true);
    EXPECT_TRUE(user->GetHideNsr());

    user->SetNavBtnPosition("left");
    user->GetNavBtnPosition(text);
    EXPECT_EQ(text, "left");
    // This setting belongs to the sub-application's Sys.ini, not to the user's own file.
    EXPECT_NE(readFile(sysFile).find("NavBtnPosition=left"), std::string::npos);
    EXPECT_EQ(readFile(userFile).find("NavBtnPosition"), std::string::npos);

    user->SetImportRuleExcel("K", "rule");
    user->GetImportRuleExcel("K", text);
    EXPECT_EQ(text, "rule");
    // The Excel rule and the plain rule are stored apart, so the same name "K" has no plain rule
    // yet.
    user->GetImportRule("K", text);
    EXPECT_EQ(text, "");
    user->SetMorePanelHide("P1", true);
    EXPECT_TRUE(user->GetMorePanelHide("P1"));
}

TEST_F(ConfigTest, DeclarationHintShownOncePerCompany) {
    owner->userConfig = NewUserConfig(*owner);
    auto cfg = newSysConfig();
    openDat();
    ASSERT_TRUE(owner->subApp->WriteSysConfigDat("SysConfig", "JZSBHint", "第一行|第二行"));
    owner->agent->SetIsTemp(true);
    owner->agent->SetKJYWRBM("A1");
    std::string text;
    // The bar in the stored text becomes a line break. The first call for agent "A1" returns the
    // hint and marks it as shown, so the second is empty; changing to "B2" brings it back.
    cfg->GetJZSBFirstHint(text);
    EXPECT_EQ(text, "第一行\r\n第二行");
    cfg->GetJZSBFirstHint(text);
    EXPECT_EQ(text, "");
    owner->agent->SetKJYWRBM("B2");
    cfg->GetJZSBFirstHint(text);
    EXPECT_EQ(text, "第一行\r\n第二行");
}

class UserDBConfigTest : public ConfigTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, because the database is attached to the owner it makes.
        // If the assertion after it fails, the test body is skipped.
        ConfigTest::SetUp();
        ASSERT_TRUE(openDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
        owner->agent->SetIsTemp(true);
        owner->agent->SetKJYWRID(42);
    }
};

TEST_F(UserDBConfigTest, OneRowPerSettingAndInvalidRowsIgnored) {
    auto cfg = NewUserDBConfig(*owner);
    EXPECT_FALSE(cfg->GetSFJZSBMM());
    // Two writes of one setting must update a single row; the query expects type 0, value "0" for
    // false, and the valid flag 1.
    cfg->SetSFJZSBMM(true);
    cfg->SetSFJZSBMM(false);
    EXPECT_EQ(scalar("SELECT count(*) FROM USERPZB WHERE KJYWRID = 42 AND PZMC = 'SFJZSBMM'"), "1");
    EXPECT_EQ(scalar("SELECT PZLX || '/' || PZVALUE || '/' || YXBZ FROM USERPZB WHERE PZMC = 'SFJZSBMM'"), "0/0/1");
    // Quotes in both the name and the value show that they reach the database intact; the
    // hand-written SQL below has to double the one in the name.
    cfg->SetConfigParam(42, "X'Y", "说明", "9", "v'1");
    std::string value;
    cfg->GetConfigParam(42, "X'Y", "9", "def", value);
    EXPECT_EQ(value, "v'1");
    // Clearing YXBZ leaves the row in place but makes the reader return the caller's default.
    ASSERT_TRUE(exec("UPDATE USERPZB SET YXBZ = 0 WHERE PZMC = 'X''Y'"));
    cfg->GetConfigParam(42, "X'Y", "9", "def", value);
    EXPECT_EQ(value, "def");
}

TEST_F(UserDBConfigTest, DeclarationPasswordIsNotStoredInTheClear) {
    auto cfg = NewUserDBConfig(*owner);
    cfg->SetSBMMPWD("Pa55'密码");
    const std::string stored = scalar("SELECT PZVALUE FROM USERPZB WHERE PZMC = 'SBMMPWD' AND PZLX = '2'");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Pa55"), std::string::npos);
    std::string back;
    cfg->GetSBMMPWD(back);
    EXPECT_EQ(back, "Pa55'密码");
    // Sealed under the installation's key: neither another key nor the shipped one opens it.
    std::string out;
    EXPECT_FALSE(OpenSecret(stored, "other", out));
    EXPECT_FALSE(OpenSecret(stored, owner->fileKey, out));
    const std::string own = GetInstallationKey(owner->platform.get(), keypurpose::kLocalFiles);
    ASSERT_TRUE(OpenSecret(stored, own, out));
    EXPECT_EQ(out, "Pa55'密码");

    // Values stored before (in the clear, or under the shipped key) stay readable and are sealed
    // under the installation's key once read.
    const std::string before[] = {"plain", SealSecret("旧密码", owner->fileKey)};
    const std::string plainOf[] = {"plain", "旧密码"};
    for (int i = 0; i < 2; ++i) {
        // Plants an old value under id 42, the fixture's agent, so that GetSBMMPWD finds it. That
        // read both returns the plain text and reseals the row, which is why the query comes after
        // it.
        cfg->SetConfigParam(42, "SBMMPWD", "申报密码", "2", before[i]);
        cfg->GetSBMMPWD(back);
        EXPECT_EQ(back, plainOf[i]);
        const std::string now = scalar("SELECT PZVALUE FROM USERPZB WHERE PZMC = 'SBMMPWD' AND PZLX = '2'");
        EXPECT_NE(now, before[i]);
        ASSERT_TRUE(OpenSecret(now, own, out));
        EXPECT_EQ(out, plainOf[i]);
        EXPECT_FALSE(OpenSecret(now, owner->fileKey, out));
    }
}

}  // namespace
}  // namespace qwt::test
#endif
