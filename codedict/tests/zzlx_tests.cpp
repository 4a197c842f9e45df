// Identity-document types: the built-in rows, type "50", registration types and
// the lists of non-resident-card types.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "codedict/factories.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

// Gives every test a freshly loaded dictionary and a known current agent, since some of the
// answers are built from the agent's number.
class Zzlx : public ::testing::Test {
protected:
    void SetUp() override {
        test::DictEnv::get().setAgent(7, "K0007");
        dict = NewZZLXCodeDict();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on an
        // unloaded dictionary.
        ASSERT_EQ(dict->UpdateDict(0), 0);  // built in: no rules needed
    }
    using Op = std::function<void(IZZLXCodeDict*, const std::string&, std::string&)>;
    // Runs any getter of the shape "text in, text out". Op also accepts pointers to IBaseCodeDict
    // members, as the interface derives from it, and the marker tells an untouched output from an
    // empty one.
    std::string call(const Op& op, const std::string& arg) {
        std::string out = "<unset>";
        op(dict.get(), arg, out);
        return out;
    }
    ComPtr<IZZLXCodeDict> dict;
};

// Look-ups by name accept aliases as well, and unknown input gives an empty string. GetCodeByAny
// also works the other way round: given the code "227" it answers with the name.
TEST_F(Zzlx, LookUpsByCodeAndName) {
    struct Case {
        Op op;
        const char* arg;
        const char* result;
    } cases[] = {
        {&IBaseCodeDict::GetCodeByName, "居民身份证", "201"},
        {&IBaseCodeDict::GetCodeByName, "身份证", "201"},
        {&IBaseCodeDict::GetCodeByName, "港澳居民居住证", "237"},  // by alias through the Ex look-up
        {&IBaseCodeDict::GetCodeByName, "特殊证件类型", "50"},
        {&IBaseCodeDict::GetCodeByName, "驾驶证", ""},
        {&IBaseCodeDict::GetNameByCode, "50", "特殊证件类型"},
        {&IBaseCodeDict::GetNameByCode, "208", "外国护照"},
        {&IBaseCodeDict::GetNameByCode, "999", ""},
        {&IBaseCodeDict::GetCodeByAny, "特别证件", "50"},
        {&IBaseCodeDict::GetCodeByAny, "上市公司股东组", "50"},
        {&IBaseCodeDict::GetCodeByAny, "227", "中国护照"},
        {&IBaseCodeDict::GetCodeByNameEx, "外国人工作许可证（B类）", "240"},
        {&IBaseCodeDict::GetAliasByCode, "238", "台湾居民居住证"},
        {&IZZLXCodeDict::GetNewDMByDM, "213", "213"},
        {&IZZLXCodeDict::GetDMByNewDM, "241", "241"},
        {&IZZLXCodeDict::GetNewDMByDM, "30", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.op, c.arg), c.result) << c.arg;
    // The alias and the code must lead to the same row.
    EXPECT_EQ(dict->IndexOfName("身份证"), dict->IndexOfCode("201"));
    // Type "50" is the last of the thirteen rows, hence index 12.
    EXPECT_EQ(dict->IndexOfName("特别证件"), 12);
    EXPECT_EQ(dict->IndexOfName("外国人永久居留身份证"), 7);  // an alias
    EXPECT_EQ(dict->IndexOfAlias("特别证件"), 12);
    EXPECT_EQ(dict->IndexOfNewDM("299"), 8);
    EXPECT_EQ(dict->IndexOfNewDM("30"), -1);
}

// The names text has twelve lines while the codes text has thirteen, because type "50" is missing
// from the names only. Line positions in the names text match row indexes just because that row
// comes last.
TEST_F(Zzlx, NamesTextLeavesOutType50) {
    std::string names;
    dict->GetNamesText(names);
    auto lines = split(names, "\r\n");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "居民身份证");
    EXPECT_EQ(lines.back(), "中华人民共和国外国人工作许可证（C类）");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "特殊证件类型"), 0);
    std::string codes;
    dict->GetCodesText(codes);
    EXPECT_EQ(split(codes, "\r\n", true).size(), 13u);
}

// An empty code is treated like "50" and "201" and gives "431". "299" maps to itself, while "240"
// and the unknown "777" give an empty string.
TEST_F(Zzlx, RegistrationTypes) {
    struct Case {
        const char* code;
        const char* type;
    } cases[] = {{"", "431"}, {"50", "431"}, {"99", "433"}, {"201", "431"}, {"227", "431"}, {"237", "432"},
                 {"213", "432"}, {"233", "433"}, {"299", "299"}, {"240", ""}, {"777", ""}};
    for (const auto& c : cases) EXPECT_EQ(call(&IZZLXCodeDict::GetZRRDJZCLXByCode, c.code), c.type) << c.code;
}

// Empty text and "-1" count as no choice and answer false, as does "201"; "50" answers true
// although it is absent from the list of codes checked below.
TEST_F(Zzlx, ResidentCardTests) {
    EXPECT_FALSE(dict->IsFJMSFZ(""));
    EXPECT_FALSE(dict->IsFJMSFZ("-1"));
    EXPECT_FALSE(dict->IsFJMSFZ("201"));
    EXPECT_TRUE(dict->IsFJMSFZ("208"));
    EXPECT_TRUE(dict->IsFJMSFZ("50"));
    std::string out;
    dict->GetFSFZZZLXDMText(",", "'", out);
    // Each code is wrapped in the given quote and joined by the separator, with none at the end.
    // "201", "299" and "50" are not in this list.
    EXPECT_EQ(out, "'227','210','213','237','238','208','233','239','240','241'");
    dict->GetJMSFZDMText(",", "'", out);
    EXPECT_EQ(out, "'201'");
    dict->GetFSFZZZLXMCText(out);
    auto names = split(out, "\r\n");
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "中国护照");
    dict->GetHXSCBZText(out);
    // This list does contain "299", unlike the one above, and it ends every code with CRLF, the
    // last one included.
    EXPECT_EQ(out, "227\r\n210\r\n213\r\n237\r\n238\r\n208\r\n233\r\n299\r\n");
}

TEST_F(Zzlx, PseudoIdentitiesOfCollectivePayees) {
    // The agent changes after SetUp has loaded the dictionary, so the expected "XXK12345" proves
    // that the number is read at call time and not kept from the load.
    test::DictEnv::get().setAgent(7, "K12345");
    std::string out;
    dict->GetSSGSGDZZJHM(out);
    EXPECT_EQ(out, "XXK12345");
    dict->GetSSGSGDZKey(out);
    EXPECT_EQ(out, "50_XXK12345");
    // The keys have the form type, underscore, number. Here the number is fixed text and does not
    // depend on the agent.
    dict->GetNCXYSKey(out);
    EXPECT_EQ(out, "50_NCXYS0000000000");
    dict->GetHZSBKey(out);
    EXPECT_EQ(out, "50_HZSB0000000000");
    dict->GetYJJLZMC(out);
    EXPECT_EQ(out, "外国人永久居留身份证（外国人永久居留证）");
    dict->Get99MC(out);
    EXPECT_EQ(out, "外籍人编码");
}

// A type can be related to itself, as the Chinese passport is, or to nothing, as the resident
// identity card is. The foreign passport is related to five lines, so the relation is not one to
// one.
TEST_F(Zzlx, RelatedNames) {
    struct Case {
        const char* name;
        const char* related;
    } cases[] = {
        {"港澳居民来往内地通行证", "中华人民共和国港澳居民居住证"},
        {"中华人民共和国台湾居民居住证", "台湾居民来往大陆通行证"},
        {"中华人民共和国外国人工作许可证（A类）", "外国护照"},
        {"中国护照", "中国护照"},
        {"居民身份证", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(call(&IZZLXCodeDict::GetRelatedZZLXMC, c.name), c.related) << c.name;
    EXPECT_EQ(split(call(&IZZLXCodeDict::GetRelatedZZLXMC, "外国护照"), "\r\n").size(), 5u);
}

// The dictionary hands out its own list object, and a reload empties and refills that object, so
// holders see the new content.
TEST_F(Zzlx, SfdsfjyListIsOwnedAndRefilledInPlace) {
    ComPtr<IStringList> list;
    dict->GetSFDSFJYList(list);
    ASSERT_TRUE(list);
    std::string text;
    list->GetText(text);
    EXPECT_EQ(text, "201\r\n227\r\n210\r\n213\r\n237\r\n238\r\n233\r\n50\r\n");
    ASSERT_EQ(dict->UpdateDict(0), 0);
    ComPtr<IStringList> again;
    dict->GetSFDSFJYList(again);
    // The first pointer still holds a reference, so equal addresses can only mean the same object.
    // The count of 8 instead of 16 shows that the reload did not append.
    EXPECT_EQ(list.get(), again.get());
    EXPECT_EQ(again->GetCount(), 8);
}

}  // namespace
}  // namespace qwt
