// The system configuration: defaults, shared keys, rules, caches, computed switches and the
// enciphered "SysConfig.dat" it reads through the sub-application information.
#if defined(QWT_HAVE_HOSTSVC_BASE)
#include <filesystem>
#include <stdexcept>

#include "kernel/globalvars/sysconfig_rules.h"
#include "kernel/globalvars/tests/config_env.h"
#include "kernel/rtl/datetime.h"

namespace qwt::test {
namespace {

// Checks how the system configuration turns stored texts into typed values. Values go in through
// the sub-application's SysConfig.dat and come out through TSysConfig getters, which apply
// defaults, edition and area rules and, for some, a cache that lasts until Init. Tests therefore
// make a fresh object, or call Init, when a cached value must be read again. Month rules take
// their date from a clock set by the test, and SysConfig.cfg is a separate JSON file that Init
// loads.
class SysConfigTest : public ConfigTest {
protected:
    void writeDat(const char* key, const std::string& value) {
        // The read comes first because a write fails while the file does not exist. A failed
        // assertion here leaves just this helper, and the calling test goes on.
        openDat();
        ASSERT_TRUE(owner->subApp->WriteSysConfigDat("SysConfig", key, value));
    }
    void setAgentAuthority(const std::string& zgswjg) {
        // A new agent object replaces the owner's, so the next area-dependent getter sees the new
        // authority code without a new configuration object.
        auto agent = NewKjywrInfoObject(*owner);
        agent->SetIsTemp(true);
        agent->SetZGSWJG(zgswjg);
        owner->agent = agent;
    }
};

TEST_F(SysConfigTest, EmptyFileGivesDefaultsAndIsCreatedEnciphered) {
    auto cfg = newSysConfig();
    EXPECT_EQ(cfg->GetMainListShowCount(), 9);
    EXPECT_EQ(cfg->GetMaxPrompt(), 10000);
    EXPECT_EQ(cfg->GetBlockSize(), 2000);
    EXPECT_EQ(cfg->GetPageSize(), 1000);
    EXPECT_EQ(cfg->GetAutoGetFeedbackWaittingTime(), 30);
    EXPECT_EQ(cfg->GetSSLMethod(), TSSLMethod::smTLSv1);
    // Currency counts ten-thousandths, so raw 1200 is 0.12.
    EXPECT_EQ(cfg->GetZFGJJSXCS(), Currency::fromRaw(1200));
    EXPECT_FALSE(cfg->GetHideSBExport());
    std::string text;
    cfg->GetChannelID_DL(text);
    EXPECT_EQ(text, "GDDS.ZJNB.GSQD");
    cfg->GetFakeCANumber(text);
    EXPECT_EQ(text, "123456789");
    cfg->GetXWTSMsg(text);
    EXPECT_EQ(text, "具体流程请咨询主管税务机关。");

    // Nothing wrote to the file in this test: the getters' reads alone created it.
    const std::string dat = appPath() + "SysConfig.dat";
    ASSERT_TRUE(std::filesystem::exists(dat));
    std::string bytes = readFile(dat);
    EXPECT_EQ(bytes.find("[SysConfig]"), std::string::npos) << "stored enciphered, not in the clear";
    EXPECT_EQ(fileCount(appPath() + "temp/"), 0) << "no plain copy is left behind";
}

TEST_F(SysConfigTest, BlockSizeAndMaxPromptShareOneKeyAndConstantsIgnoreWrites) {
    openDat();
    auto cfg = newSysConfig();
    // With no stored value the two getters have different defaults, 10000 and 2000. Once the
    // shared key holds 500, both return 500.
    cfg->SetBlockSize(500);
    EXPECT_EQ(cfg->GetMaxPrompt(), 500);
    EXPECT_EQ(cfg->GetBlockSize(), 500);
    // These setters accept a value and drop it: 60 still reads as 30, and 3 years still as 10.
    cfg->SetFkInterval(60);
    EXPECT_EQ(cfg->GetFkInterval(), 30);
    cfg->SetBLYearCount(3);
    EXPECT_EQ(cfg->GetBLYearCount(), 10);
    // Written values survive in the enciphered file for the next reader.
    cfg->SetPageSize(77);
    // Replacing the sub-application object forces the next read to decipher the file, proving that
    // 77 was stored and not just remembered.
    owner->subApp = nullptr;
    writePlatform("");
    EXPECT_EQ(newSysConfig()->GetPageSize(), 77);
    // Without the file a write reports failure and makes nothing.
    std::filesystem::remove(appPath() + "SysConfig.dat");
    owner->subApp = nullptr;
    writePlatform("");
    EXPECT_FALSE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "5"));
    EXPECT_FALSE(std::filesystem::exists(appPath() + "SysConfig.dat"));
}

TEST_F(SysConfigTest, RulesOfStoredTexts) {
    struct Case {
        const char* key;
        const char* value;
        bool (TSysConfig::*get)();
        bool expected;
    };
    // Each switch has its own reading of the text. "0" turns HideSBExport on, SBCheck15SFZ is off
    // at "1" and on at "2", and "true" counts for CheckKjywrRevenueFile where "1" does not.
    // SDXMEnable reads the key ASDXM, whose name differs from the getter's.
    const Case cases[] = {
        {"HideSBExport", "0", &TSysConfig::GetHideSBExport, true},
        {"HideSBExport", "1", &TSysConfig::GetHideSBExport, false},
        {"SBCheck15SFZ", "1", &TSysConfig::GetSBCheck15SFZ, false},
        {"SBCheck15SFZ", "2", &TSysConfig::GetSBCheck15SFZ, true},
        {"CheckKjywrRevenueFile", "true", &TSysConfig::GetCheckKjywrRevenueFile, true},
        {"CheckKjywrRevenueFile", "1", &TSysConfig::GetCheckKjywrRevenueFile, false},
        {"ShowBalloon", "True", &TSysConfig::GetShowBalloon, false},
        {"ASDXM", "0", &TSysConfig::SDXMEnable, true},
    };
    for (const auto& c : cases) {
        writeDat(c.key, c.value);
        auto cfg = newSysConfig();  // a fresh object: some of these are cached
        EXPECT_EQ(((*cfg).*c.get)(), c.expected) << c.key << "=" << c.value;
    }
    // The same bad number is handled in two ways: PageSize throws, while ZCMS falls back to 0.
    // Callers of GetPageSize must expect the exception.
    writeDat("PageSize", "abc");
    writeDat("ZCMS", "abc");
    auto cfg = newSysConfig();
    EXPECT_THROW(cfg->GetPageSize(), std::invalid_argument);
    EXPECT_EQ(cfg->GetZCMS(), 0);
}

TEST_F(SysConfigTest, CachedValueKeepsItsFirstReadUntilInit) {
    // Init returns -1 when this file is missing, so an empty JSON object is enough for the
    // successful Init further down.
    writeFile(appPath() + "SysConfig.cfg", "{}");
    auto cfg = newSysConfig();
    EXPECT_TRUE(cfg->GetShowXnNsr());
    writeDat("ShowXnNsr", "0");
    EXPECT_TRUE(cfg->GetShowXnNsr());
    // The double negative simply requires GetShowBalloon to be true, its value before anything is
    // stored.
    EXPECT_FALSE(cfg->GetShowBalloon() == false);  // unmarked values are read again
    writeDat("ShowBalloon", "0");
    EXPECT_FALSE(cfg->GetShowBalloon());
    // Init drops the cached first read, so the "0" stored earlier finally shows.
    ASSERT_EQ(cfg->Init("", ""), 0);
    EXPECT_FALSE(cfg->GetShowXnNsr());
}

TEST_F(SysConfigTest, EditionRuleFixesValuesOnVod2) {
    writeDat("FXMFSLTJ", "0");
    writeDat("HideKJBGBQuery", "1");
    EXPECT_EQ(newSysConfig()->GetFXMFSLTJ(), 0);
    EXPECT_TRUE(newSysConfig()->GetHideKJBGBQuery());
    // Only Platform.ini is rewritten. The stored "0" and "1" are still in SysConfig.dat, yet under
    // VOD2 the getters return 1 and false.
    owner->subApp = nullptr;
    writePlatform("VOD2");
    EXPECT_EQ(newSysConfig()->GetFXMFSLTJ(), 1);
    EXPECT_FALSE(newSysConfig()->GetHideKJBGBQuery());
}

TEST_F(SysConfigTest, FirstWorkableMonth) {
    struct Case {
        const char* stored;
        const char* expected;
    };
    // Seen from May 2019, "201901|-2" gives 201903, two months back, while an offset of 3 gives
    // 201905 and not August. "000000" needs an offset to mean anything: with "|0" it yields the
    // current month, alone it yields nothing. A five-digit month is rejected as empty.
    const Case cases[] = {
        {"201901|-2", "201903"}, {"000000|0", "201905"}, {"201906", "201906"}, {"000000", ""},
        {"20190", ""},           {"201901|3", "201905"}, {"", ""},
    };
    // One object serves all the cases, which works because this value is read again on each call
    // instead of being cached.
    auto cfg = newSysConfig();
    cfg->setClock([] { return encodeDate(2019, 5, 15); });
    for (const auto& c : cases) {
        writeDat("XTZXKYYF", c.stored);
        std::string out;
        cfg->GetXTZXKYNY(out);
        EXPECT_EQ(out, c.expected) << c.stored;
    }
}

TEST_F(SysConfigTest, HintAfterDeclarationWithinItsMonths) {
    struct Case {
        const char* stored;
        int year, month, day;
        const char* expected;
    };
    // The layout is from|to|text, with "000000" leaving a side open. The end month is excluded:
    // 201901 to 201902 covers all of January and stops on 1 February. Unquoted text ends at the
    // first space, so a hint with spaces must be quoted.
    const Case cases[] = {
        {"000000|000000|提示", 2030, 1, 1, "提示"},
        {"201901|201902|提示", 2019, 1, 1, "提示"},
        {"201901|201902|提示", 2019, 1, 31, "提示"},
        {"201901|201902|提示", 2019, 2, 1, ""},
        {"201901|201902|提示", 2018, 12, 31, ""},
        {"000000|000000|first second", 2019, 1, 1, "first"},
        {"000000|000000|\"first second\"", 2019, 1, 1, "first second"},
        {"000000|000000", 2019, 1, 1, ""},
        {"20190|000000|x", 2019, 1, 1, ""},
    };
    auto cfg = newSysConfig();
    for (const auto& c : cases) {
        cfg->setClock([&] { return encodeDate(c.year, c.month, c.day); });
        writeDat("HintAfterWLSBSuccess", c.stored);
        std::string out;
        cfg->GetHintAfterWLSBSuccess(out);
        EXPECT_EQ(out, c.expected) << c.stored << " on " << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(SysConfigTest, PayTaxThirdFromTheJsonFileByAreaCode) {
    auto cfg = newSysConfig();
    EXPECT_EQ(cfg->Init("", ""), -1) << "SysConfig.cfg is missing";
    // The getter still answers after the failed Init, with the switch off.
    EXPECT_FALSE(cfg->GetIsPayTaxThird());
    writeFile(appPath() + "SysConfig.cfg", R"({"IsPayTaxThird": ["35", "44"]})");
    ASSERT_EQ(cfg->Init("", ""), 0);
    // The area is taken from the digits after the first: "14400000000" is area 44, which the JSON
    // list contains. With "14403..." the four-digit area 4403 counts as itself and is not covered
    // by the entry "44".
    setAgentAuthority("14400000000");
    EXPECT_TRUE(cfg->GetIsPayTaxThird());
    setAgentAuthority("14403000000");
    EXPECT_FALSE(cfg->GetIsPayTaxThird()) << "area 4403 is a city of its own";
    setAgentAuthority("13100000000");
    EXPECT_TRUE(cfg->GetShowZBXSYJKBX());
    EXPECT_TRUE(cfg->GetCanSyylbxUse());
    // Without comprehensive parameters the fund rule is absent: decided by area.
    setAgentAuthority("13702000000");
    EXPECT_TRUE(cfg->GetCXGJJYXKC());
    EXPECT_FALSE(cfg->GetCheckZFGJJSX());
}

TEST_F(SysConfigTest, PropertiesByName) {
    auto cfg = newSysConfig();
    std::string text;
    cfg->GetPropValueByName("MainListShowCount", text);
    EXPECT_EQ(text, "9");
    cfg->SetPropValueByName("PageSize", "50");
    EXPECT_EQ(cfg->GetPageSize(), 50);
    cfg->SetPropValueByName("ShowCZTFYJSE", "0");
    EXPECT_FALSE(cfg->GetShowCZTFYJSE());
    // The computed switch is published by name but is read-only, whereas SDXMEnable is not
    // published at all and gets a negative index.
    int idx = cfg->IndexOfProp("CheckZFGJJSX");
    ASSERT_GE(idx, 0);
    EXPECT_FALSE(cfg->props().at(idx).writable());
    EXPECT_LT(cfg->IndexOfProp("SDXMEnable"), 0);
}

TEST(SysConfigRules, SplitPartsAndDecimalText) {
    using sysconfig_rules::splitParts;
    // A trailing bar yields an empty last part. Outside quotes spaces separate parts too, but a
    // space next to a bar adds no empty part; inside quotes a doubled quote stands for one.
    EXPECT_EQ(splitParts("a|b|"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(splitParts(" a b |\"c \"\"d\"\"\""), (std::vector<std::string>{"a", "b", "c \"d\""}));
    EXPECT_EQ(sysconfig_rules::decimalText(Currency::fromRaw(1200)), "0.12");
    EXPECT_EQ(sysconfig_rules::decimalText(Currency::fromInt(3)), "3");
}

}  // namespace
}  // namespace qwt::test
#endif
