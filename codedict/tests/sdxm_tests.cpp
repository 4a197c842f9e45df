// Income items: the 50 built-in rows, tax-item codes, the non-wage set, the category names and
// the fixed getters, loaded only once the company's income-item rules are present.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "codedict/factories.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

using test::DictEnv;

// Gives each test a dictionary already loaded under one known rule for agent 7. Tests about an
// unloaded dictionary or a failing load create their own instance or change the rules themselves.
class Sdxm : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use the
        // still empty dict pointer.
        ASSERT_TRUE(DictEnv::get().hasDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
        // The environment object is shared between tests, so rules left by an earlier test have to
        // go before this one adds its own.
        DictEnv::get().clearRules();
        DictEnv::get().setAgent(7, "K0007");
        // The rule's item list is empty and the load still succeeds with 50 rows: the rule must be
        // present, but the rows do not come from it. Its number is the one given to setAgent just
        // above.
        DictEnv::get().addRule("sdxxGz", 7, R"({"sdxm":[]})", "2024-01-01");
        dict = NewSDXMCodeDict();
        ASSERT_EQ(dict->UpdateDict(0), 0);
    }
    // C is deduced from the member pointer, so the same helper takes methods declared in
    // IBaseCodeDict as well as those of ISDXMCodeDict. The cast then picks the matching base of
    // the dictionary.
    template <class C>
    std::string call(void (C::*op)(const std::string&, std::string&), const std::string& arg) {
        // The marker tells a getter that wrote an empty text from one that wrote nothing.
        std::string out = "<unset>";
        (static_cast<C*>(dict.get())->*op)(arg, out);
        return out;
    }
    // gtest builds a new fixture object for each test, so a dictionary that one test reloads or
    // empties does not reach the next.
    ComPtr<ISDXMCodeDict> dict;
};

TEST_F(Sdxm, FiftyRowsSortedByCode) {
    std::string codes;
    dict->GetCodesText(codes);
    auto list = split(codes, "\r\n", true);
    ASSERT_EQ(list.size(), 50u);
    // The comparison is between strings. With four digits and leading zeros, string order is also
    // number order, from "0100" to "1099".
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(list.front(), "0100");
    EXPECT_EQ(list.back(), "1099");
    // These five codes have fixed getters of their own and yet no row, so a code returned by a
    // fixed getter need not be found by IndexOfCode.
    for (const char* absent : {"0105", "0106", "0301", "9901", "9999"}) EXPECT_EQ(dict->IndexOfCode(absent), -1) << absent;
    std::string names, aliases;
    dict->GetNamesText(names);
    dict->GetAliasesText(aliases);
    // The built-in rows carry the same text as name and alias, so the two lists are equal as a
    // whole, order included.
    EXPECT_EQ(names, aliases);
    EXPECT_EQ(call(&IBaseCodeDict::GetNameByCode, "0701"), "上市公司股息红利所得(沪市、深市、创业板)");
    EXPECT_EQ(call(&IBaseCodeDict::GetNameByCode, "0708"), "税收递延型商业养老金（已失效）");
}

// SetUp has already loaded once, so this is the second load on the same instance. Rows that were
// added instead of replaced would show up as 100.
TEST_F(Sdxm, SecondLoadGivesTheSameRows) {
    ASSERT_EQ(dict->UpdateDict(0), 0);
    std::string codes;
    dict->GetCodesText(codes);
    EXPECT_EQ(split(codes, "\r\n", true).size(), 50u);
}

TEST_F(Sdxm, NamesFallBackToTheCategories) {
    // Code 0301 has no row, yet it gets a name from the categories. 9901 and 0105 have neither row
    // nor category name and give an empty text.
    struct Case {
        const char* code;
        const char* name;
    } cases[] = {
        {"0301", "承包经营、承租经营"}, {"0100", "工资薪金所得"}, {"9901", ""}, {"0105", ""}, {"0400", "劳务报酬"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(&IBaseCodeDict::GetNameByCode, c.code), c.name) << c.code;
}

TEST_F(Sdxm, TaxItemCodes) {
    // The tax-item code cannot be computed from the item code. 0707 gives an ending of 0701, but
    // 0708 ends in 0799, and 0901 and 0903 end in 0904 and 0901. A new item needs its own entry in
    // the mapping.
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0707"), "101060701");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0708"), "101060799");
    // A known item may have no tax-item code: 0200 has a name and belongs to the non-wage set, but
    // the answer is empty. Callers have to expect that.
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0200"), "");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByCode, "0901"), "101060904");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByName, "股权转让所得"), "101060905");
    // GetZSPMDMByAny accepts an item code or an item name; a text that is neither gives an empty
    // result instead of an error.
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByAny, "0903"), "101060901");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByAny, "稿酬所得"), "101060500");
    EXPECT_EQ(call(&ISDXMCodeDict::GetZSPMDMByAny, "nothing"), "");
    // A code with a row comes back unchanged. 0301, known merely as a category name, gives an
    // empty text, so a name found for a code does not mean that GetSDXMDMNew accepts it.
    EXPECT_EQ(call(&ISDXMCodeDict::GetSDXMDMNew, "0489"), "0489");
    EXPECT_EQ(call(&ISDXMCodeDict::GetSDXMDMNew, "0301"), "");
}

TEST_F(Sdxm, NonWageSetHas36Codes) {
    EXPECT_FALSE(dict->IsFGZSDXM("0101"));
    EXPECT_FALSE(dict->IsFGZSDXM("0100"));
    // 0903 is no wage item by its number and is still outside the set. Membership cannot be
    // derived from the leading digits; 36 of the 50 rows belong to it.
    EXPECT_FALSE(dict->IsFGZSDXM("0903"));
    EXPECT_TRUE(dict->IsFGZSDXM("0400"));
    EXPECT_TRUE(dict->IsFGZSDXM("1099"));
    std::string codes;
    // The first argument goes between the codes and the second on both sides of each code. No
    // separator follows the last code, so a plain split gives exactly 36 parts.
    dict->GetFGZSDXMDMText(",", "'", codes);
    auto list = split(codes, ",");
    ASSERT_EQ(list.size(), 36u);
    EXPECT_EQ(list[0], "'0200'");
    EXPECT_EQ(list[1], "'0400'");
    EXPECT_EQ(list[2], "'0401'");
    // Checking the last two places as well as the first three shows that the set keeps ascending
    // code order to its end.
    EXPECT_EQ(list[34], "'1008'");
    EXPECT_EQ(list[35], "'1099'");
    std::string names;
    dict->GetFGZSDXMMCText("|", "", names);
    auto nameList = split(names, "|");
    ASSERT_EQ(nameList.size(), 36u);
    // Names come in the same order as the codes: place 0 is the name of 0200 and place 35 that of
    // 1099. An empty second argument leaves the names bare.
    EXPECT_EQ(nameList[0], "经营所得");
    EXPECT_EQ(nameList[35], "其他偶然所得");
}

TEST_F(Sdxm, NamesOfACodeList) {
    // The code without a name is dropped together with its separator: three codes go in and two
    // names come out. The results therefore cannot be matched to the input by position.
    EXPECT_EQ(call(&ISDXMCodeDict::GetMCByDMList, "0101,9901,0400"), "正常工资薪金,劳务报酬");
    EXPECT_EQ(call(&ISDXMCodeDict::GetMCByDMList, "0500"), "稿酬所得");
    EXPECT_EQ(call(&ISDXMCodeDict::GetMCByDMList, "0101, "), "正常工资薪金");  // no empty last element
    EXPECT_EQ(call(&ISDXMCodeDict::GetMCByDMList, ""), "");
}

TEST_F(Sdxm, BuiltInRowsHaveNoSubItems) {
    std::string codes;
    dict->GetCodesText(codes);
    for (const auto& code : split(codes, "\r\n", true)) {
        // The start value shows that GetZMMCText really clears the output. The other text getters
        // reuse the string, which is already empty by then.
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
    // An unknown item code counts as having no sub-items and gives 0, not -1 as the index searches
    // do.
    EXPECT_EQ(dict->GetZMCount("9999"), 0);
}

// Every fixed getter, in slot order, with the value a load leaves in it.
TEST_F(Sdxm, FixedGettersAfterALoad) {
    using Getter = void (ISDXMCodeDict::*)(std::string&);
    // The code getters return their own number even where no row exists: 0105, 0106, 9901 and 9999
    // have a code but an empty name. 0301 has no row either, but its name comes from the
    // categories. The QYNJ and ZYNJ getters give the same values as those for 0112 and 0113.
    struct Case {
        Getter getter;
        const char* value;
    } cases[] = {
        {&ISDXMCodeDict::Get0800DM, "0800"},
        {&ISDXMCodeDict::Get0800MC, "财产租赁所得"},
        {&ISDXMCodeDict::Get0900DM, "0900"},
        {&ISDXMCodeDict::Get0900MC, "财产转让所得"},
        {&ISDXMCodeDict::Get0500DM, "0500"},
        {&ISDXMCodeDict::Get0500MC, "稿酬所得"},
        {&ISDXMCodeDict::Get0701DM, "0701"},
        {&ISDXMCodeDict::Get0701MC, "上市公司股息红利所得(沪市、深市、创业板)"},
        {&ISDXMCodeDict::Get0400DM, "0400"},
        {&ISDXMCodeDict::Get1001DM, "1001"},
        {&ISDXMCodeDict::Get1001MC, "省级、部级、军级奖金"},
        {&ISDXMCodeDict::Get0904DM, "0904"},
        {&ISDXMCodeDict::Get0904MC, "财产拍卖所得及回流文物拍卖所得"},
        {&ISDXMCodeDict::Get9901DM, "9901"},
        {&ISDXMCodeDict::Get9901MC, ""},
        {&ISDXMCodeDict::Get0600DM, "0600"},
        {&ISDXMCodeDict::Get0600MC, "特许权使用费所得"},
        {&ISDXMCodeDict::Get0400MC, "劳务报酬"},
        {&ISDXMCodeDict::Get0101DM, "0101"},
        {&ISDXMCodeDict::Get0101MC, "正常工资薪金"},
        {&ISDXMCodeDict::Get0102DM, "0102"},
        {&ISDXMCodeDict::Get0102MC, "无住所个人正常工资薪金"},
        {&ISDXMCodeDict::Get0103DM, "0103"},
        {&ISDXMCodeDict::Get0103MC, "全年一次性奖金收入"},
        {&ISDXMCodeDict::Get0104DM, "0104"},
        {&ISDXMCodeDict::Get0104MC, "无住所个人数月奖金"},
        {&ISDXMCodeDict::Get0105DM, "0105"},
        {&ISDXMCodeDict::Get0105MC, ""},
        {&ISDXMCodeDict::Get0106DM, "0106"},
        {&ISDXMCodeDict::Get0106MC, ""},
        {&ISDXMCodeDict::Get0107DM, "0107"},
        {&ISDXMCodeDict::Get0107MC, "内退一次性补偿金"},
        {&ISDXMCodeDict::Get0108DM, "0108"},
        {&ISDXMCodeDict::Get0108MC, "解除劳动合同一次性补偿金"},
        {&ISDXMCodeDict::Get0109DM, "0109"},
        {&ISDXMCodeDict::Get0109MC, "个人股权激励收入"},
        {&ISDXMCodeDict::Get0110DM, "0110"},
        {&ISDXMCodeDict::Get0110MC, "年金领取"},
        {&ISDXMCodeDict::Get0111DM, "0111"},
        {&ISDXMCodeDict::Get0111MC, "提前退休一次性补贴"},
        {&ISDXMCodeDict::Get0903DM, "0903"},
        {&ISDXMCodeDict::Get0903MC, "限售股转让所得"},
        {&ISDXMCodeDict::GetQYNJDM, "0112"},
        {&ISDXMCodeDict::GetQYNJMC, "央企负责人绩效薪金延期兑现收入和任期奖励"},
        {&ISDXMCodeDict::GetZYNJDM, "0113"},
        {&ISDXMCodeDict::GetZYNJMC, "单位低价向职工售房"},
        {&ISDXMCodeDict::Get0100DM, "0100"},
        {&ISDXMCodeDict::Get0100MC, "工资薪金所得"},
        {&ISDXMCodeDict::Get0200DM, "0200"},
        {&ISDXMCodeDict::Get0200MC, "经营所得"},
        {&ISDXMCodeDict::Get0301DM, "0301"},
        {&ISDXMCodeDict::Get0301MC, "承包经营、承租经营"},
        {&ISDXMCodeDict::Get0902DM, "0902"},
        {&ISDXMCodeDict::Get0902MC, "个人房屋转让所得"},
        {&ISDXMCodeDict::Get0801DM, "0801"},
        {&ISDXMCodeDict::Get0801MC, "个人房屋出租所得"},
        {&ISDXMCodeDict::Get0899DM, "0899"},
        {&ISDXMCodeDict::Get0899MC, "其他财产租赁所得"},
        {&ISDXMCodeDict::Get0905DM, "0905"},
        {&ISDXMCodeDict::Get0905MC, "股权转让所得"},
        {&ISDXMCodeDict::Get0901DM, "0901"},
        {&ISDXMCodeDict::Get0901MC, "股票转让所得"},
        {&ISDXMCodeDict::Get0999DM, "0999"},
        {&ISDXMCodeDict::Get0999MC, "其他财产转让所得"},
        {&ISDXMCodeDict::Get9999DM, "9999"},
        {&ISDXMCodeDict::Get9999MC, ""},
        {&ISDXMCodeDict::Get0702DM, "0702"},
        {&ISDXMCodeDict::Get0702MC, "三板市场股息红利所得"},
        {&ISDXMCodeDict::Get0703DM, "0703"},
        {&ISDXMCodeDict::Get0703MC, "证券资金利息所得"},
        {&ISDXMCodeDict::Get0704DM, "0704"},
        {&ISDXMCodeDict::Get0704MC, "国债利息"},
        {&ISDXMCodeDict::Get0705DM, "0705"},
        {&ISDXMCodeDict::Get0705MC, "国家发行的金融债券利息"},
        {&ISDXMCodeDict::Get0706DM, "0706"},
        {&ISDXMCodeDict::Get0706MC, "地方政府债券利息"},
        {&ISDXMCodeDict::Get0707DM, "0707"},
        {&ISDXMCodeDict::Get0707MC, "储蓄存款利息所得"},
        {&ISDXMCodeDict::Get0799DM, "0799"},
        {&ISDXMCodeDict::Get0799MC, "其他利息、股息、红利所得"},
        {&ISDXMCodeDict::Get1002DM, "1002"},
        {&ISDXMCodeDict::Get1002MC, "外国组织和国际组织奖金"},
        {&ISDXMCodeDict::Get1003DM, "1003"},
        {&ISDXMCodeDict::Get1003MC, "见义勇为奖金"},
        {&ISDXMCodeDict::Get1004DM, "1004"},
        {&ISDXMCodeDict::Get1004MC, "举报、协查违法犯罪奖金"},
        {&ISDXMCodeDict::Get1005DM, "1005"},
        {&ISDXMCodeDict::Get1005MC, "社会福利募捐奖金、体彩奖金"},
        {&ISDXMCodeDict::Get1006DM, "1006"},
        {&ISDXMCodeDict::Get1006MC, "有奖发票奖金"},
        {&ISDXMCodeDict::Get1099DM, "1099"},
        {&ISDXMCodeDict::Get1099MC, "其他偶然所得"},
        {&ISDXMCodeDict::Get0401DM, "0401"},
        {&ISDXMCodeDict::Get0402DM, "0402"},
        {&ISDXMCodeDict::Get0403DM, "0403"},
        {&ISDXMCodeDict::Get0499DM, "0499"},
        {&ISDXMCodeDict::Get0401MC, "一般劳务报酬所得"},
        {&ISDXMCodeDict::Get0402MC, "保险营销员佣金收入"},
        {&ISDXMCodeDict::Get0403MC, "证券经纪人佣金收入"},
        {&ISDXMCodeDict::Get0499MC, "其他非连续劳务报酬"},
        {&ISDXMCodeDict::Get0708DM, "0708"},
        {&ISDXMCodeDict::Get0708MC, "税收递延型商业养老金（已失效）"},
        {&ISDXMCodeDict::Get0112DM, "0112"},
        {&ISDXMCodeDict::Get0112MC, "央企负责人绩效薪金延期兑现收入和任期奖励"},
        {&ISDXMCodeDict::Get0113DM, "0113"},
        {&ISDXMCodeDict::Get0113MC, "单位低价向职工售房"},
        {&ISDXMCodeDict::Get0709DM, "0709"},
        {&ISDXMCodeDict::Get0709MC, "持有创新企业境内发行存托凭证"},
        {&ISDXMCodeDict::Get0114DM, "0114"},
        {&ISDXMCodeDict::Get0114MC, "税收递延型商业养老金"},
        {&ISDXMCodeDict::Get1008DM, "1008"},
        {&ISDXMCodeDict::Get1008MC, "随机赠送礼品"},
        {&ISDXMCodeDict::Get0489DM, "0489"},
        {&ISDXMCodeDict::Get0489MC, "其他连续劳务报酬"},
    };
    for (const auto& c : cases) {
        std::string out = "<unset>";
        (dict.get()->*c.getter)(out);
        // The loop variable is a reference into the array, so its address minus the array start is
        // the index of the failing case.
        EXPECT_EQ(out, c.value) << "case " << (&c - cases);
    }
}

// A new instance already has start values, and some differ from those after a load: 0400 reads
// "0401" and 0901 reads "0907" until UpdateDict sets them. Some are empty, such as the code of
// 0801 and the name of 0101, while the name of 1099 is there from the start. Code that reads fixed
// getters before a load gets these values.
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
    // SetUp has filled the dictionary, so this shows what a failed load does to existing content:
    // the rows go and the fixed fields stay.
    EXPECT_EQ(dict->UpdateDict(0), -1);
    ComPtr<IErrorInfo> err;
    dict->GetErrorInfo(err);
    EXPECT_EQ(err->GetErrorCode(), 1000001);
    std::string msg;
    err->GetErrorMsg(msg);
    // Just the start of the message is compared; the text after the prefix may change freely.
    EXPECT_TRUE(startsText(msg, "[TSDXMCodeDict.PraseGzxx_NZ]")) << msg;
    std::string out = "x";
    dict->GetCodesText(out);
    EXPECT_EQ(out, "");
    dict->GetNameByCode("0301", out);
    // The category names are gone as well: 0301 had a name after the successful load and has none
    // now.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(dict->IsFGZSDXM("0400"));
    dict->Get0400DM(out);
    EXPECT_EQ(out, "0400");  // from the earlier load

    // A rule that is present but is not JSON fails in the same way as a missing one.
    DictEnv::get().addRule("sdxxGz", 7, "not json", "2024-01-01");
    EXPECT_EQ(dict->UpdateDict(0), -1);
}

// A fresh installation, before the tax servers delivered any rules: the program folder's Configs
// files are enough for the item names every list and return shows.
TEST_F(Sdxm, TheProgramFolderGivesTheWageItemItsName) {
    namespace fs = std::filesystem;
    // With the rules cleared, the files copied below are the one source this load is given.
    DictEnv::get().clearRules();
    const std::string configs = DictEnv::get().freshConfigs();
    const fs::path shipped = fs::path(QWT_APP_DIR) / "AppModules/RAZERO/Configs";
    // Checked beforehand because fs::copy without an error_code argument throws on a missing
    // source, which would hide the path that was expected.
    ASSERT_TRUE(fs::is_directory(shipped)) << shipped;
    // Without overwrite_existing the copy would throw as soon as the target already held a file of
    // the same name.
    fs::copy(shipped, configs, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto fresh = NewSDXMCodeDict();
    ASSERT_EQ(fresh->UpdateDict(0), 0);
    std::string out;
    fresh->Get0101MC(out);
    EXPECT_EQ(out, "正常工资薪金");
    fresh->Get0101DM(out);
    EXPECT_EQ(out, "0101");
    EXPECT_EQ(call(&IBaseCodeDict::GetNameByCode, "0400"), "劳务报酬");

    // The servers' rules, once delivered, stand in for the file; a broken file alone is no rules.
    DictEnv::get().freshConfigs();
    test::writeFile(DictEnv::get().configsPath() + "sdxxGz.dat", "{ broken");
    EXPECT_EQ(fresh->UpdateDict(0), -1);
    // The broken file is still in place, so the load that now succeeds shows that a delivered rule
    // comes before the file. An empty JSON object is enough for that.
    DictEnv::get().addRule("sdxxGz", 7, "{}", "2024-01-01");
    EXPECT_EQ(fresh->UpdateDict(0), 0);
}

}  // namespace
}  // namespace qwt
