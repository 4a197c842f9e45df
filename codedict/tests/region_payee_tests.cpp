// Countries or regions (the file in Configs, the short name of "158", the lists per document
// type, failures), administrative divisions (the file in the reports folder), payee states and
// sexes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedict/factories_region.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"

namespace qwt {
namespace {

using test::DictEnv;
namespace fs = std::filesystem;

using test::writeFile;

// Reads the code of the last reported error; the dictionary has to hand over an error object, as
// it is used without a check.
std::int32_t errorCode(ICodeDict* d) {
    ComPtr<IErrorInfo> e;
    d->GetErrorInfo(e);
    return e->GetErrorCode();
}

// Turns a getter with an out-parameter into a value, so that the fixed short names can be compared
// in one line. The pointer to member picks the getter, for instance Get158JC.
std::string text(IGJDQCodeDict* d, void (IGJDQCodeDict::*op)(std::string&)) {
    std::string out;
    (d->*op)(out);
    return out;
}

// Builds one JSON object, for instance {"gjdm":"392","gjmc":"日本国","gjjc":"日本"}. The texts are
// pasted in without escaping, so they must not contain quotes or backslashes.
std::string countryRow(const char* code, const char* name, const char* alias) {
    return std::string(R"({"gjdm":")") + code + R"(","gjmc":")" + name + R"(","gjjc":")" + alias + R"("})";
}

// China and its regions among foreign countries, in an order that shows the lists keep it.
std::string countryFile(bool withTaiwan = true, const char* chinaAlias = "中国") {
    std::string rows = countryRow("840", "美利坚合众国", "美国") + "," + countryRow("446", "中国澳门特别行政区", "中国澳门") +
                       "," + countryRow("156", "中华人民共和国", chinaAlias) + "," +
                       countryRow("344", "中国香港特别行政区", "中国香港") + "," + countryRow("392", "日本国", "日本");
    // "158" goes last, so leaving it out does not move the other rows: "392" stays at index 4
    // either way.
    if (withTaiwan) rows += "," + countryRow("158", "中国台湾地区", "台湾");
    return R"({"gjhdqxxLb":[)" + rows + "]}";
}

class Countries : public ::testing::Test {
protected:
    void SetUp() override {
        configs = DictEnv::get().freshConfigs();
        dict = NewGJDQCodeDict();
    }
    // Unlike the enciphered dictionaries, this file is written as plain JSON.
    void writeCountries(const std::string& json) { writeFile(configs + "gjhdqGz.dat", json); }
    std::string configs;
    ComPtr<IGJDQCodeDict> dict;
};

TEST_F(Countries, TaiwanCarriesItsAliasAndTheFixedShortNamesFollowTheLoad) {
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get158JC), "");  // nothing before a load
    writeCountries("\xEF\xBB\xBF" + countryFile());  // a byte-order mark is tolerated
    ASSERT_EQ(dict->UpdateDict(0), 0);
    std::string alias;
    dict->GetAliasByCode("158", alias);
    EXPECT_EQ(alias, "中国台湾");  // the file says "台湾"
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get158JC), "中国台湾");
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get156JC), "中国");
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get344JC), "中国香港");
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get446JC), "中国澳门");
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get158DM), "158");
    std::string code;
    // The search text is neither the row's full name nor the alias in the file. It is found
    // because the load has replaced the alias of "158" in the row itself, not just in the fixed
    // short name.
    dict->GetCodeByNameEx("中国台湾", code);
    EXPECT_EQ(code, "158");
    dict->GetCodeByAny("美国", code);
    EXPECT_EQ(code, "840");

    EXPECT_TRUE(dict->IsZGDM("156"));
    EXPECT_TRUE(dict->IsZGDM("158"));
    // Codes are compared as given: the leading blank is not trimmed away, so " 156" is not
    // recognised.
    EXPECT_FALSE(dict->IsZGDM(" 156"));
    EXPECT_FALSE(dict->IsZGDM("840"));
    EXPECT_TRUE(dict->IsZGMC("中国香港特别行政区"));
    EXPECT_FALSE(dict->IsZGMC("日本国"));
    // A name that is in no row gives false, just like a foreign one.
    EXPECT_FALSE(dict->IsZGMC("火星"));
}

TEST_F(Countries, NationalityListsPerDocumentType) {
    writeCountries(countryFile());
    ASSERT_EQ(dict->UpdateDict(0), 0);
    const struct {
        // Types 210 and 237 give just Macao and Hong Kong, and 208 and 233 give the rows outside
        // China, without 156, 158, 344 and 446. For 201 and for an empty type the full list is
        // expected.
        const char* documentType;
        const char* lines;
    } cases[] = {
        {"210", "中国澳门\r\n中国香港\r\n"},  // file order
        {"237", "中国澳门\r\n中国香港\r\n"},
        {"208", "美国\r\n日本\r\n"},
        {"233", "美国\r\n日本\r\n"},
        {"201", "美国\r\n中国澳门\r\n中国\r\n中国香港\r\n日本\r\n中国台湾\r\n"},
        {"", "美国\r\n中国澳门\r\n中国\r\n中国香港\r\n日本\r\n中国台湾\r\n"},
    };
    for (const auto& c : cases) {
        std::string out = "<unset>";
        dict->GetGJJCTextByZZLX(c.documentType, out);
        EXPECT_EQ(out, c.lines) << c.documentType;
    }
    // The scratch list is refilled, never appended to.
    std::string again;
    // The last call in the loop produced the full list of six names. Had the list been appended
    // to, this call would give eight lines instead of two.
    dict->GetGJJCTextByZZLX("210", again);
    EXPECT_EQ(again, "中国澳门\r\n中国香港\r\n");
}

TEST_F(Countries, FileWithoutTaiwanKeepsRowsButFailsAndKeepsTheFixedShortNames) {
    writeCountries(countryFile());
    ASSERT_EQ(dict->UpdateDict(0), 0);
    // The second file differs twice: it lacks "158" and gives China another alias. The load takes
    // over the rows, then fails for want of "158" without touching the short names, so both
    // changes are needed to tell the two steps apart.
    writeCountries(countryFile(false, "中华"));
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_EQ(errorCode(dict.get()), 1000001);
    EXPECT_TRUE(startsText(test::ErrorText(dict.get()), "[TGJDQCodeDict.DoUpdateDict]"));
    // File order is 840, 446, 156, 344, 392, counted from 0, which puts "392" at 4.
    EXPECT_EQ(dict->IndexOfCode("392"), 4);  // the rows stay loaded
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get156JC), "中国");  // not "中华"
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get158JC), "中国台湾");

    auto fresh = NewGJDQCodeDict();
    // The same file fails for a new object as well, which has no short names from an earlier load
    // to fall back on.
    EXPECT_EQ(fresh->UpdateDict(0), -1);
    EXPECT_EQ(text(fresh.get(), &IGJDQCodeDict::Get158JC), "");
}

TEST_F(Countries, MissingOrDamagedFileIsReportedWithCodeOne) {
    const struct {
        const char* label;
        const char* content;  // null: no file
        const char* message;
    } cases[] = {
        {"missing", nullptr, "国籍或地区文件丢失，请联系主管税务机关。"},
        {"no JSON", "gjdm=156", "解析国籍或地区文件异常，请联系主管税务机关。"},
        {"no array", R"({"gjhdqxxLb":{"gjdm":"156"}})", "解析国籍或地区文件异常，请联系主管税务机关。"},
        {"other node", R"({"gjhdqxx":[]})", "解析国籍或地区文件异常，请联系主管税务机关。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own folder, so the file of the case before cannot stand in for a
        // missing one.
        configs = DictEnv::get().freshConfigs();
        if (c.content) writeCountries(c.content);
        auto d = NewGJDQCodeDict();
        EXPECT_EQ(d->UpdateDict(0), -1);
        // These failures report code 1 and a message for the user, while a file that merely lacks
        // "158" reports 1000001. Only a missing file has its own message; the other three share
        // one.
        EXPECT_EQ(errorCode(d.get()), 1);
        EXPECT_EQ(test::ErrorText(d.get()), c.message);
        std::string codes = "<unset>";
        d->GetCodesText(codes);
        EXPECT_EQ(codes, "");
    }
}

TEST_F(Countries, ShippedFileLoads) {
    const std::string shipped = test::appDir() + "/AppModules/RAZERO/Configs/gjhdqGz.dat";
    ASSERT_TRUE(fs::exists(shipped));
    fs::copy_file(shipped, configs + "gjhdqGz.dat", fs::copy_options::overwrite_existing);
    // The load returns 0 only if the shipped file contains "158", so this also checks the content
    // of the file.
    ASSERT_EQ(dict->UpdateDict(0), 0);
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get158JC), "中国台湾");
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get156JC), "中国");
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get344JC), "中国香港");
    EXPECT_EQ(text(dict.get(), &IGJDQCodeDict::Get446JC), "中国澳门");
}

// ---- administrative divisions -----------------------------------------------------------------

class Divisions : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string configs = DictEnv::get().freshConfigs();
        // The divisions file lies in a folder next to Configs. The path has to end in exactly
        // "Configs/", which is cut off and replaced: "x/Configs/" becomes "x/Report/".
        reports = configs.substr(0, configs.size() - std::string("Configs/").size()) + "Report/";
        fs::create_directories(reports);
        dict = NewXZQHDMCodeDict();
    }
    std::string ssmc(const std::string& code) {
        std::string out = "<unset>";
        dict->GetSSMCByDM(code, out);
        return out;
    }
    std::string reports;
    ComPtr<IXZQHDMCodeDict> dict;
};

TEST_F(Divisions, ProvinceAndCityNames) {
    // Each line is a four-digit code followed directly by the name. The blank after 深圳市 and the
    // bare line feed at the end check that trailing blanks and both kinds of line end are handled.
    writeFile(reports + "CantonCode4.dat", "4400广东省\r\n4403深圳市 \r\n1100北京市\r\n9901孤立市\n");
    ASSERT_EQ(dict->UpdateDict(0), 0);
    // The province is the row whose code has the same first two digits followed by "00": 4403
    // leads to 4400, and the names are joined by two blanks. 4400 leads to itself and so gives its
    // name twice, and 4499, which has no row, gives the province alone.
    EXPECT_EQ(ssmc("4403"), "广东省  深圳市");
    EXPECT_EQ(ssmc("4400"), "广东省  广东省");
    EXPECT_EQ(ssmc("9901"), "孤立市");  // no province: the leading blanks go
    EXPECT_EQ(ssmc("4499"), "广东省");
    EXPECT_EQ(ssmc(""), "");
    std::string name, alias;
    dict->GetNameByCode("4403", name);
    dict->GetAliasByCode("4403", alias);
    EXPECT_EQ(name, "深圳市");
    EXPECT_EQ(alias, "深圳市");

    ASSERT_EQ(dict->UpdateDict(0), 0);  // a reload keeps one row per line
    std::string codes;
    dict->GetCodesText(codes);
    EXPECT_EQ(codes, "4400\r\n4403\r\n1100\r\n9901\r\n");
}

TEST_F(Divisions, FileInTheLegacyEncodingIsRead) {
    // Same layout, but in GBK bytes. The names have to come out equal to the UTF-8 literals, so
    // the load must recognise the encoding and convert it.
    writeFile(reports + "CantonCode4.dat", toGbk("3200江苏省\r\n3201南京市\r\n"));
    ASSERT_EQ(dict->UpdateDict(0), 0);
    EXPECT_EQ(ssmc("3201"), "江苏省  南京市");
}

TEST_F(Divisions, MissingFileGivesAnEmptyDictionary) {
    // A missing file is no failure here: the load returns 0 with no rows, whereas the countries
    // dictionary returns -1.
    ASSERT_EQ(dict->UpdateDict(0), 0);
    std::string codes = "<unset>";
    dict->GetCodesText(codes);
    EXPECT_EQ(codes, "");
    EXPECT_EQ(dict->IndexOfCode("4400"), -1);
}

TEST_F(Divisions, ShippedFileLoads) {
    const std::string shipped = test::appDir() + "/AppModules/RAZERO/Report/CantonCode4.dat";
    ASSERT_TRUE(fs::exists(shipped));
    fs::copy_file(shipped, reports + "CantonCode4.dat", fs::copy_options::overwrite_existing);
    ASSERT_EQ(dict->UpdateDict(0), 0);
    EXPECT_EQ(ssmc("4403"), "广东省  深圳市");
    EXPECT_EQ(ssmc("1100"), "北京市  北京市");
}

// ---- payee state and sex ----------------------------------------------------------------------

TEST(PayeeStateAndSex, BuiltInRows) {
    // Both dictionaries carry their rows in the code, so no folder or file is prepared before the
    // load.
    auto state = NewNSRZTCodeDict();
    auto sex = NewNSRXBCodeDict();
    ASSERT_EQ(state->UpdateDict(0), 0);
    ASSERT_EQ(sex->UpdateDict(0), 0);
    std::string out;
    state->GetCodesText(out);
    EXPECT_EQ(out, "0\r\n1\r\n");
    state->GetAliasesText(out);
    EXPECT_EQ(out, "正常\r\n非正常\r\n");
    state->GetDictKey(out);
    EXPECT_EQ(out, "9003");
    // The prompt "please choose" is an ordinary row with code "-1". It comes first and also
    // appears in the list of codes, so callers that list the codes get it too.
    sex->GetNameByCode("-1", out);
    EXPECT_EQ(out, "－请选择－");
    sex->GetCodeByName("女", out);
    EXPECT_EQ(out, "2");
    sex->GetCodesText(out);
    EXPECT_EQ(out, "-1\r\n1\r\n2\r\n");
    sex->GetDictName(out);
    EXPECT_EQ(out, "性别");
    sex->GetDictKey(out);
    EXPECT_EQ(out, "9004");
}

}  // namespace
}  // namespace qwt
