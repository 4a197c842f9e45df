// Income items: the 50 built-in rows, tax-item codes, the non-wage set, the category names and
// the fixed getters, loaded only once the company's income-item rules are present.
#include <gtest/gtest.h>

#include <algorithm>

#include "codedict/factories.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

using test::DictEnv;

class Sdxm : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DictEnv::get().hasDatabase()) GTEST_SKIP() << "no database component in the program folder";
        DictEnv::get().clearRules();
        DictEnv::get().setAgent(7, "K0007");
        DictEnv::get().addRule("sdxxGz", 7, R"({"sdxm":[]})", "2024-01-01");
        dict = NewSDXMCodeDict();
        ASSERT_EQ(dict->UpdateDict(0), 0);
    }
    template <class C>
    std::string call(void (C::*op)(const std::string&, std::string&), const std::string& arg) {
        std::string out = "<unset>";
        (static_cast<C*>(dict.get())->*op)(arg, out);
        return out;
    }
    ComPtr<ISDXMCodeDict> dict;
};

TEST_F(Sdxm, FiftyRowsSortedByCode) {
    std::string codes;
    dict->GetCodesText(codes);
    auto list = split(codes, "\r\n", true);
    ASSERT_EQ(list.size(), 50u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(list.front(), "0100");
    EXPECT_EQ(list.back(), "1099");
    for (const char* absent : {"0105", "0106", "0301", "9901", "9999"}) EXPECT_EQ(dict->IndexOfCode(absent), -1) << absent;
    std::string names, aliases;
    dict->GetNamesText(names);
    dict->GetAliasesText(aliases);
    EXPECT_EQ(names, aliases);
    EXPECT_EQ(call(&IBaseCodeDict::GetNameByCode, "0701"), "上市公司股息红利所得(沪市、深市、创业板)");
    EXPECT_EQ(call(&IBaseCodeDict::GetNameByCode, "0708"), "税收递延型商业养老金（已失效）");
}

TEST_F(Sdxm, SecondLoadGivesTheSameRows) {
    ASSERT_EQ(dict->UpdateDict(0), 0);
    std::string codes;
    dict->GetCodesText(codes);
    EXPECT_EQ(split(codes, "\r\n", true).size(), 50u);
}

TEST_F(Sdxm, NamesFallBackToTheCategories) {
    struct Case {
        const char* code;
        const char* name;
    } cases[] = {
        {"0301", "承包经营、承租经营"}, {"0100", "工资薪金所得"}, {"9901", ""}, {"0105", ""}, {"0400", "劳务报酬"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(&IBaseCodeDict::GetNameByCode, c.code), c.name) << c.code;
}

TEST_F(Sdxm, TaxItemCodes) {
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0707"), "101060701");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0708"), "101060799");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0200"), "");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0901"), "101060904");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByName, "股权转让所得"), "101060905");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByAny, "0903"), "101060901");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByAny, "稿酬所得"), "101060500");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByAny, "nothing"), "");
    EXPECT_EQ(call(&ISDXMCodeDict::GetSDXMDMNew, "0489"), "0489");
    EXPECT_EQ(call(&ISDXMCodeDict::GetSDXMDMNew, "0301"), "");
}

TEST_F(Sdxm, NonWageSetHas36Codes) {
    EXPECT_FALSE(dict->IsFGZSDXM("0101"));
    EXPECT_FALSE(dict->IsFGZSDXM("0100"));
    EXPECT_FALSE(dict->IsFGZSDXM("0903"));
    EXPECT_TRUE(dict->IsFGZSDXM("0400"));
    EXPECT_TRUE(dict->IsFGZSDXM("1099"));
    std::string codes;
    dict->GetFGZSDXMDMText(",", "'", codes);
    auto list = split(codes, ",");
    ASSERT_EQ(list.size(), 36u);
    EXPECT_EQ(list[0], "'0200'");
    EXPECT_EQ(list[1], "'0400'");
    EXPECT_EQ(list[2], "'0401'");
    EXPECT_EQ(list[34], "'1008'");
    EXPECT_EQ(list[35], "'1099'");
    std::string names;
    dict->GetFGZSDXMMCText("|", "", names);
    auto nameList = split(names, "|");
    ASSERT_EQ(nameList.size(), 36u);
    EXPECT_EQ(nameList[0], "经营所得");
    EXPECT_EQ(nameList[35], "其他偶然所得");
}

TEST_F(Sdxm, NamesOfACodeList) {
    EXPECT_EQ(call(&ISDXMCodeDict::GetMCByDMList, "0101,9901,0400"), "正常工资薪金,劳务报酬");
    EXPECT_EQ(call(&ISDXMCodeDict::GetMCByDMList, "0500"), "稿酬所得");
    EXPECT_EQ(call(&ISDXMCodeDict::GetMCByDMList, ""), "");
}

TEST_F(Sdxm, BuiltInRowsHaveNoSubItems) {
    std::string codes;
    dict->GetCodesText(codes);
    for (const auto& code : split(codes, "\r\n", true)) {
        std::string out = "x";
        dict->GetZMMCText(code, out);
        EXPECT_EQ(out, "");
        dict->GetZMDMText(code, out);
        EXPECT_EQ(out, "");
        dict->GetZMMCByDM(code, "01", out);
        EXPECT_EQ(out, "");
        dict->GetZMDMByMC(code, "x", out);
        EXPECT_EQ(out, "");
        EXPECT_EQ(dict->GetZMCount(code), 0);
        EXPECT_EQ(dict->IndexOfZMDM(code, "01"), -1);
        EXPECT_EQ(dict->IndexOfZMMC(code, "x"), -1);
    }
    EXPECT_EQ(dict->GetZMCount("9999"), 0);
}

TEST_F(Sdxm, FixedGettersAfterALoad) {
    using Getter = void (ISDXMCodeDict::*)(std::string&);
    struct Case {
        Getter getter;
        const char* value;
    } cases[] = {
        {&ISDXMCodeDict::Get0400DM, "0400"},       {&ISDXMCodeDict::Get0400MC, "劳务报酬"},
        {&ISDXMCodeDict::Get0200DM, "0200"},       {&ISDXMCodeDict::Get0200MC, "经营所得"},
        {&ISDXMCodeDict::Get0301DM, "0301"},       {&ISDXMCodeDict::Get0301MC, "承包经营、承租经营"},
        {&ISDXMCodeDict::Get9901DM, "9901"},       {&ISDXMCodeDict::Get9901MC, ""},
        {&ISDXMCodeDict::Get0105DM, "0105"},       {&ISDXMCodeDict::Get0105MC, ""},
        {&ISDXMCodeDict::GetQYNJDM, "0112"},       {&ISDXMCodeDict::GetQYNJMC, "央企负责人绩效薪金延期兑现收入和任期奖励"},
        {&ISDXMCodeDict::GetZYNJDM, "0113"},       {&ISDXMCodeDict::GetZYNJMC, "单位低价向职工售房"},
        {&ISDXMCodeDict::Get0903DM, "0903"},       {&ISDXMCodeDict::Get0903MC, "限售股转让所得"},
        {&ISDXMCodeDict::Get0489DM, "0489"},       {&ISDXMCodeDict::Get0489MC, "其他连续劳务报酬"},
        {&ISDXMCodeDict::Get0499MC, "其他非连续劳务报酬"}, {&ISDXMCodeDict::Get0902MC, "个人房屋转让所得"},
        {&ISDXMCodeDict::Get0701MC, "上市公司股息红利所得(沪市、深市、创业板)"},
    };
    for (const auto& c : cases) {
        std::string out = "<unset>";
        (dict.get()->*c.getter)(out);
        EXPECT_EQ(out, c.value);
    }
}

TEST_F(Sdxm, FixedFieldsBeforeTheFirstLoad) {
    auto fresh = NewSDXMCodeDict();
    std::string out;
    fresh->Get0400DM(out);
    EXPECT_EQ(out, "0401");
    fresh->Get0901DM(out);
    EXPECT_EQ(out, "0907");
    fresh->Get0801DM(out);
    EXPECT_EQ(out, "");
    fresh->Get0101DM(out);
    EXPECT_EQ(out, "0101");
    fresh->Get0101MC(out);
    EXPECT_EQ(out, "");
    fresh->Get1099MC(out);
    EXPECT_EQ(out, "其他偶然所得");
}

TEST_F(Sdxm, WithoutRulesTheLoadFailsEmptyAndKeepsTheFixedFields) {
    DictEnv::get().clearRules();
    EXPECT_EQ(dict->UpdateDict(0), -1);
    ComPtr<IErrorInfo> err;
    dict->GetErrorInfo(err);
    EXPECT_EQ(err->GetErrorCode(), 1000001);
    std::string msg;
    err->GetErrorMsg(msg);
    EXPECT_TRUE(startsText(msg, "[TSDXMCodeDict.PraseGzxx_NZ]")) << msg;
    std::string out = "x";
    dict->GetCodesText(out);
    EXPECT_EQ(out, "");
    dict->GetNameByCode("0301", out);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(dict->IsFGZSDXM("0400"));
    dict->Get0400DM(out);
    EXPECT_EQ(out, "0400");  // from the earlier load

    DictEnv::get().addRule("sdxxGz", 7, "not json", "2024-01-01");
    EXPECT_EQ(dict->UpdateDict(0), -1);
}

}  // namespace
}  // namespace qwt
