// The summary-declaration items (the agent's own rules row, categories opening their items), the
// mobile app's addresses from the enciphered file and the built-in system parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedict/factories_match.h"
#include "codedict/tests/dict_checks.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/test_host.h"

namespace qwt {
namespace {

using test::DictEnv;

using test::textOf;

// The error object comes back through an out-parameter and is read at once, so this helper suits
// dictionaries that hand one over even when they have nothing to report, in which case the code is
// 0.
std::int32_t errorCodeOf(ICodeDict* d) {
    ComPtr<IErrorInfo> err;
    d->GetErrorInfo(err);
    return err->GetErrorCode();
}

// ---- system parameters ------------------------------------------------------------------------

TEST(SystemParams, OnlyTheForcedDeclarationFlagIsKnown) {
    auto dict = NewXTCSCodeDict();
    // The out-string starts as "x" so that a getter that leaves it untouched fails the comparison
    // with "" below.
    std::string s = "x";
    dict->GetQZSBBSValue(s);
    EXPECT_EQ(s, "");  // nothing until loaded
    ASSERT_EQ(dict->UpdateDict(0), 0);
    ASSERT_EQ(dict->UpdateDict(0), 0);  // a reload does not add the row twice
    dict->GetDictName(s);
    EXPECT_EQ(s, "系统参数字典");
    dict->GetDictKey(s);
    EXPECT_EQ(s, "xtcsGz");
    struct Case {
        // Pointers to members let a single loop read code, name and value for each parameter. Just
        // the first case has a name and a value; the other four getters groups still give their
        // code but leave name and value empty.
        void (IXTCSCodeDict::*code)(std::string&);
        void (IXTCSCodeDict::*name)(std::string&);
        void (IXTCSCodeDict::*value)(std::string&);
        const char* codeText;
        const char* nameText;
        const char* valueText;
    } cases[] = {
        {&IXTCSCodeDict::GetQZSBBSCode, &IXTCSCodeDict::GetQZSBBSName, &IXTCSCodeDict::GetQZSBBSValue, "qzsbbs",
         "强制申报标识", "N"},
        {&IXTCSCodeDict::GetHQSBCode, &IXTCSCodeDict::GetHQSBName, &IXTCSCodeDict::GetHQSBValue, "hqsb", "", ""},
        {&IXTCSCodeDict::GetSFRZCode, &IXTCSCodeDict::GetSFRZName, &IXTCSCodeDict::GetSFRZValue, "sfrz", "", ""},
        {&IXTCSCodeDict::GetSBCSQZCode, &IXTCSCodeDict::GetSBCSQZName, &IXTCSCodeDict::GetSBCSQZValue, "sbcsqz", "",
         ""},
        {&IXTCSCodeDict::GetSFYZCXKGCode, &IXTCSCodeDict::GetSFYZCXKGName, &IXTCSCodeDict::GetSFYZCXKGValue,
         "GZ_SFYZCXKG", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codeText);
        std::string code, name, value;
        (dict.get()->*c.code)(code);
        (dict.get()->*c.name)(name);
        (dict.get()->*c.value)(value);
        EXPECT_EQ(code, c.codeText);
        EXPECT_EQ(name, c.nameText);
        EXPECT_EQ(value, c.valueText);
    }
    // List texts end each row with CR LF, so "\r\n" means one row with an empty extra, while ""
    // would mean no row at all. A row doubled by the second UpdateDict would show here as two line
    // ends.
    dict->GetExtraList(s);
    EXPECT_EQ(s, "\r\n");
    dict->GetValueList(s);
    EXPECT_EQ(s, "N\r\n");
    // The row holds "N", and "n" still finds it at index 0, so values compare without regard to
    // case. An empty search text matches the empty extra; -1 means no match.
    EXPECT_EQ(dict->IndexOfValue("n"), 0);
    EXPECT_EQ(dict->IndexOfExtra(""), 0);
    EXPECT_EQ(dict->IndexOfExtra("x"), -1);
    // The code is matched without regard to case too: the row's code is "qzsbbs".
    dict->GetNRByCode("QZSBBS", s);
    EXPECT_EQ(s, "N");
    dict->Clear();
    dict->GetValueList(s);
    EXPECT_EQ(s, "");
}

// ---- mobile app addresses ---------------------------------------------------------------------

class AppAddresses : public ::testing::Test {
protected:
    // File names are appended directly to this path, so it has to end with a separator. The
    // missing-file test relies on the folder holding no AppDownLoad.dat at the start.
    void SetUp() override { configs_ = DictEnv::get().freshConfigs(); }

    // Enciphering works from file to file, so the text passes through a plain file in the temp
    // folder that is removed afterwards. The helper has to return void because ASSERT_TRUE leaves
    // the enclosing function with a bare return.
    void writeEnciphered(const std::string& text) {
        const std::string plain = DictEnv::get().tempBase() + "/appdownload.json";
        // The stream is a temporary, closed and flushed at the end of this statement, so the whole
        // text is on disk before it is enciphered. Binary mode keeps the bytes as given.
        std::ofstream(plain, std::ios::binary | std::ios::trunc) << text;
        ASSERT_TRUE(DictEnv::get().baseFuncs()->CommonEncryptFile(plain, configs_ + "AppDownLoad.dat",
                                                                  DictEnv::get().fileKey(), 0));
        std::filesystem::remove(plain);
    }
    // Both strings start as "unset", so an address counts as empty only if the getter really wrote
    // an empty string.
    static std::pair<std::string, std::string> urls(IQHAPPDownLoadUrlCodeDict* d) {
        std::pair<std::string, std::string> r{"unset", "unset"};
        d->GetAppUrl("", r.first);
        d->GetWebUrl("", r.second);
        return r;
    }

    std::string configs_;
};

TEST_F(AppAddresses, ReadFromTheEncipheredFile) {
    writeEnciphered(R"({"AppUrl":"https://a.example/app.apk","WebUrl":"https://a.example/"})");
    auto dict = NewQHAPPDownLoadUrlCodeDict();
    EXPECT_EQ(urls(dict.get()), std::make_pair(std::string(), std::string()));
    ASSERT_EQ(dict->UpdateDict(0), 0);
    EXPECT_EQ(urls(dict.get()), std::make_pair(std::string("https://a.example/app.apk"), std::string("https://a.example/")));
    std::string s;
    dict->GetDictKey(s);
    EXPECT_EQ(s, "AppDownLoad");
}

TEST_F(AppAddresses, MissingEmptyOrBrokenFileGivesNoAddress) {
    auto dict = NewQHAPPDownLoadUrlCodeDict();
    // The same object goes through no file, an empty file, JSON of the wrong shape and an
    // unenciphered file. Each load has to fail with -1, and the addresses stay empty strings.
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_EQ(urls(dict.get()), std::make_pair(std::string(), std::string()));
    writeEnciphered("");
    EXPECT_EQ(dict->UpdateDict(0), -1);
    writeEnciphered("[\"not an object\"]");
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_EQ(errorCodeOf(dict.get()), 0);  // this load reports through the log only
    EXPECT_EQ(urls(dict.get()), std::make_pair(std::string(), std::string()));
    // A file not enciphered with the installation's key is no address either.
    std::ofstream(configs_ + "AppDownLoad.dat", std::ios::binary | std::ios::trunc) << R"({"AppUrl":"x"})";
    EXPECT_EQ(dict->UpdateDict(0), -1);
}

TEST_F(AppAddresses, TheShippedFileDeciphers) {
    const std::string shipped = test::appDir() + "/AppModules/RAZERO/Configs/AppDownLoad.dat";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the build did not assemble the program folder: " << shipped;
    const std::string plain = DictEnv::get().tempBase() + "/shipped_app.json";
    ASSERT_TRUE(DictEnv::get().baseFuncs()->DecryptFile(shipped, plain, DefaultSecuritySettings().fileKey, 0));
    const std::string text = LoadFileToString(plain);
    std::filesystem::remove(plain);
    // Only the field names are looked for, so the addresses in the shipped file can change without
    // touching this test. Finding them shows that the default key fits the file.
    EXPECT_NE(text.find("\"AppUrl\""), std::string::npos);
    EXPECT_NE(text.find("\"WebUrl\""), std::string::npos);
}

// ---- summary-declaration items ----------------------------------------------------------------

class SummaryItems : public ::testing::Test {
protected:
    void SetUp() override {
        auto& env = DictEnv::get();
        ASSERT_TRUE(env.hasDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
        ASSERT_TRUE(test::TestHost::start().loadModule("globalsvc.so"));
        // Old rows go first so that rules left by another test cannot decide the result. Agent 7
        // is the one whose rows count from here on; the tests add their "hzsbktxx" rows for the
        // same number.
        env.clearRules();
        env.setAgent(7, "K0007");
        env.addRule("sdxxGz", 7, "{}", "2024-01-01");
        // The income items come from the service: have it build them for these rules.
        items_ = nullptr;
        auto service = GetCodeDictService();
        ASSERT_TRUE(service);
        // The rebuild has to come after the "sdxxGz" row is written and before the item dictionary
        // is fetched, or name() would not reflect the rules set up here.
        service->UpdateAllDict(0);
        service->GetSDXMCodeDict(items_);
        ASSERT_TRUE(items_);
    }

    // Asks the service's item dictionary, not the dictionary under test, so that the expected
    // names come from a second source.
    std::string name(const std::string& code) {
        std::string s;
        items_->GetNameByCode(code, s);
        return s;
    }

    ComPtr<ISDXMCodeDict> items_;
};

TEST_F(SummaryItems, ACategoryOpensItsItems) {
    // The rule names a single category, yet the load has to give five rows: 0400 itself first,
    // then 0401, 0402, 0403 and 0499.
    DictEnv::get().addRule("hzsbktxx", 7, R"({"hzsbktxxLb":["0400"]})", "2024-01-01");
    auto dict = NewHZSBKTXXCodeDict();
    ASSERT_EQ(dict->UpdateDict(0), 0);
    EXPECT_EQ(textOf(dict.get(), &IBaseCodeDict::GetCodesText), "0400\r\n0401\r\n0402\r\n0403\r\n0499\r\n");
    const std::string names = textOf(dict.get(), &IBaseCodeDict::GetNamesText);
    EXPECT_EQ(names, name("0400") + "\r\n" + name("0401") + "\r\n" + name("0402") + "\r\n" + name("0403") + "\r\n" +
                         name("0499") + "\r\n");
    // Without this check the comparison above could pass on five empty names, since both sides
    // would then be nothing but line ends.
    EXPECT_FALSE(name("0401").empty());
    EXPECT_EQ(textOf(dict.get(), &IBaseCodeDict::GetAliasesText), names);
    EXPECT_TRUE(dict->IsSummaryOpened("0402"));
    EXPECT_FALSE(dict->IsSummaryOpened("0100"));
}

TEST_F(SummaryItems, EachCategoryAndPlainCode) {
    struct Case {
        const char* rules;
        const char* codes;
    } cases[] = {
        {R"({"hzsbktxxLb":["0100"]})",
         "0100,0101,0102,0103,0104,0105,0106,0107,0108,0109,0110,0112,0113,0111,0114,"},
        {R"({"hzsbktxxLb":["0500"]})", "0500,0500,"},  // the category is its own item
        {R"({"hzsbktxxLb":["0600","0801"]})", "0600,0600,0801,"},
        {R"({"hzsbktxxLb":[]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        // The rules are not cleared between cases, and agent, key and date repeat, so the expected
        // lists hold only if the rule added last is the one the load uses.
        DictEnv::get().addRule("hzsbktxx", 7, c.rules, "2024-01-01");
        auto dict = NewHZSBKTXXCodeDict();
        // An empty array is a valid rule: the load returns 0 with no rows, whereas a rule without
        // the array returns -1 in the next test.
        ASSERT_EQ(dict->UpdateDict(0), 0);
        EXPECT_EQ(replaceAll(textOf(dict.get(), &IBaseCodeDict::GetCodesText), "\r\n", ","), c.codes);
    }
}

TEST_F(SummaryItems, OnlyTheAgentsOwnRowCounts) {
    // Another agent's row stands in for nobody, even when this agent has no row at all.
    DictEnv::get().clearRules();
    // The row for agent 8 would open 0400 if the agent number were ignored, so the -1 below shows
    // that the load filters by agent.
    DictEnv::get().addRule("hzsbktxx", 8, R"({"hzsbktxxLb":["0400"]})", "2024-01-01");
    auto dict = NewHZSBKTXXCodeDict();
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_FALSE(dict->IsSummaryOpened("0400"));
    EXPECT_EQ(textOf(dict.get(), &IBaseCodeDict::GetCodesText), "");

    // A rule that is no JSON, or lacks the array, opens nothing.
    DictEnv::get().addRule("hzsbktxx", 7, "not json", "2024-01-01");
    // The object that failed before is used again, so a bad rule must neither open a category nor
    // leave one open.
    EXPECT_EQ(dict->UpdateDict(0), -1);
    DictEnv::get().addRule("hzsbktxx", 7, R"({"other":["0400"]})", "2024-01-01");
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_FALSE(dict->IsSummaryOpened("0400"));
}

}  // namespace
}  // namespace qwt
