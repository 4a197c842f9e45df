// The foreigners' formulas with the choice of formula, positions, treaty rates per income item and
// the yes/no choice.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "codedict/factories.h"
#include "codedict/factories_region.h"
#include "codedict/region_small.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/dicts_region.h"

namespace qwt {
namespace {

// Rows exist only after UpdateDict(0), so the load is asserted first; with a failed load the text
// checks below would tell nothing.
TEST(ForeignerFormulas, RowsAndFixedTexts) {
    auto d = NewSYGSCodeDict();
    ASSERT_EQ(d->UpdateDict(0), 0);
    std::string out;
    d->GetCodesText(out);
    // Nine codes in ascending order, with a line break after the last one too. The yes/no texts
    // further down are joined without that closing break.
    EXPECT_EQ(out, "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");
    d->GetNameByCode("6", out);
    EXPECT_EQ(out, "公式(2) 税收协定居民超过183天，但满183天的年度连续不满六年");
    d->GetAliasByCode("8", out);
    EXPECT_EQ(out, "公式(5) 有住所居民");
    // Every fixed getter agrees with its row.
    using Getter = std::function<void(ISYGSCodeDict*, std::string&)>;
    // Each pair holds a code getter and the matching name getter. The position in the list doubles
    // as the expected code, so the order of the entries matters: the pair at index 6 has to give
    // "6".
    const std::vector<std::pair<Getter, Getter>> getters = {
        {&ISYGSCodeDict::GetSYGS0DM, &ISYGSCodeDict::GetSYGS0MC}, {&ISYGSCodeDict::GetSYGS1DM, &ISYGSCodeDict::GetSYGS1MC},
        {&ISYGSCodeDict::GetSYGS2DM, &ISYGSCodeDict::GetSYGS2MC}, {&ISYGSCodeDict::GetSYGS3DM, &ISYGSCodeDict::GetSYGS3MC},
        {&ISYGSCodeDict::GetSYGS4DM, &ISYGSCodeDict::GetSYGS4MC}, {&ISYGSCodeDict::GetSYGS5DM, &ISYGSCodeDict::GetSYGS5MC},
        {&ISYGSCodeDict::GetSYGS6DM, &ISYGSCodeDict::GetSYGS6MC}, {&ISYGSCodeDict::GetSYGS7DM, &ISYGSCodeDict::GetSYGS7MC},
        {&ISYGSCodeDict::GetSYGS8DM, &ISYGSCodeDict::GetSYGS8MC},
    };
    for (std::size_t i = 0; i < getters.size(); ++i) {
        std::string code, name, rowName;
        getters[i].first(d.get(), code);
        getters[i].second(d.get(), name);
        EXPECT_EQ(code, std::to_string(i));
        // The name is looked up by the code just read, so a fixed text that drifts from its row is
        // caught without repeating the nine names here.
        d->GetNameByCode(code, rowName);
        EXPECT_EQ(name, rowName) << i;
    }
}

TEST(ForeignerFormulas, ChoiceOfFormula) {
    // The result is not used; the call is made for its effect, before the dictionary is created.
    // No UpdateDict follows, so GetSYGSDM has to answer without a load of the formula rows.
    test::DictEnv::get();
    auto d = NewSYGSCodeDict();
    // Domicile decides first and gives "8" even with an empty days code. Otherwise the treaty flag
    // selects the mapping: days "2" gives "4" with a treaty and nothing without, while days "4"
    // does the reverse, giving "7" without a treaty. The executive flag matters for days "0" and
    // "1" (formulas 0/1 and 2/3) but not for "3" or "4". A code that fits no formula, such as " 0"
    // with its leading blank, gives an empty text.
    const struct {
        bool domicile, treaty, executive;
        const char* days;
        const char* formula;
    } cases[] = {
        {true, true, true, "0", "8"},   {true, false, false, "", "8"},   {false, false, false, "0", "0"},
        {false, false, true, "0", "1"}, {false, false, false, "1", "2"}, {false, false, true, "1", "3"},
        {false, false, true, "3", "5"}, {false, false, false, "3", "5"}, {false, false, false, "4", "7"},
        {false, false, true, "4", "7"}, {false, false, false, "2", ""},  {false, false, false, "5", ""},
        {false, true, false, "2", "4"}, {false, true, true, "5", "6"},   {false, true, false, "0", ""},
        {false, true, false, "4", ""},  {false, false, false, " 0", ""}, {false, false, false, "", ""},
    };
    for (const auto& c : cases) {
        // The marker makes an expected empty text meaningful: the call must have overwritten it,
        // not just left the string alone.
        std::string out = "<unset>";
        d->GetSYGSDM(c.domicile, c.treaty, c.executive, c.days, out);
        EXPECT_EQ(out, c.formula) << c.domicile << c.treaty << c.executive << " [" << c.days << "]";
    }
}

TEST(ForeignerFormulas, CodesComeFromTheResidenceDaysDictionary) {
    // The lambda counts through a reference, so the counter is declared before the dictionary and
    // outlives it.
    int asked = 0;
    auto d = makeCom<TSYGSCodeDict>(TSYGSCodeDict::ResidenceDaysSource([&asked] {
        ++asked;
        return NewLJJZTSCodeDict();
    }));
    std::string out;
    d->GetSYGSDM(false, true, false, "2", out);
    EXPECT_EQ(out, "4");
    EXPECT_EQ(asked, 1);  // taken at each call
    d->GetSYGSDM(true, false, false, "2", out);
    EXPECT_EQ(asked, 1);  // a payee with domicile needs none
}

// Code 2 has its fixed code and name but no row. A lookup by code gives "" and the name list goes
// from the high to the ordinary level, while GetZCZWMC and GetZCZWDM still answer.
TEST(Positions, RowsAndTheMiddleLevel) {
    auto d = NewZIWUCodeDict();
    ASSERT_EQ(d->UpdateDict(0), 0);
    std::string out = "<unset>";
    d->GetNameByCode("2", out);
    EXPECT_EQ(out, "");
    d->GetZCZWMC(out);
    EXPECT_EQ(out, "中层");
    d->GetZCZWDM(out);
    EXPECT_EQ(out, "2");
    d->GetNamesText(out);
    EXPECT_EQ(out, "高层\r\n普通\r\n");
    d->GetCodeByName("普通", out);
    EXPECT_EQ(out, "3");
    d->GetGCZWMC(out);
    EXPECT_EQ(out, "高层");
    d->GetDictKey(out);
    EXPECT_EQ(out, "9002");
}

TEST(TreatyRates, RatesPerIncomeItem) {
    auto d = NewXDSLCodeDict();
    std::string out = "<unset>";
    d->GetXDSLText("0600", "2024", out);
    EXPECT_EQ(out, "");  // nothing before the load
    ASSERT_EQ(d->UpdateDict(0), 0);
    ASSERT_EQ(d->UpdateDict(0), 0);  // a reload replaces the records
    d->GetXDSLText("0707", "", out);
    // GetXDSLText puts commas between the rates, whereas GetXDSLLines ends each rate with a line
    // break, the last one included.
    EXPECT_EQ(out, "0.00,5.00,7.00,7.50,8.00,10.00,15.00,20.00");
    d->GetXDSLText("0600", "202401", out);
    EXPECT_EQ(out, "5.00,6.00,7.00,7.50,8.00,9.00,10.00,12.50,15.00,25.00");
    d->GetXDSLText("0400", "", out);
    EXPECT_EQ(out, "");
    d->GetXDSLLines("0709", "", out);
    EXPECT_EQ(out, "0.00\r\n5.00\r\n7.00\r\n7.50\r\n8.00\r\n10.00\r\n15.00\r\n20.00\r\n");
    d->GetXDSLLines("0400", "", out);
    EXPECT_EQ(out, "");
    // The index counts from zero within the item's own list: item 0600 has ten rates and "25.00"
    // is the last, hence 9. A rate missing from a list that exists gives -1.
    EXPECT_EQ(d->IndexOfXDSL("25.00", "0600", ""), 9);
    EXPECT_EQ(d->IndexOfXDSL("30.00", "0600", ""), -1);
    // Item 0400 has no rates, and then the answer is 0 and not -1. A result of 0 therefore does
    // not prove that the rate was found.
    EXPECT_EQ(d->IndexOfXDSL("5.00", "0400", ""), 0);
    EXPECT_EQ(d->IndexOfXDSL("20.00", "0799", ""), 7);
    d->GetDictName(out);
    EXPECT_EQ(out, "协定税率");
    // Clear brings back the state before the first load: the same query that gave eight rates now
    // gives an empty text.
    d->Clear();
    d->GetXDSLText("0707", "", out);
    EXPECT_EQ(out, "");
}

TEST(TreatyRates, BoundedRecordsChooseByPeriod) {
    // The concrete class is created directly because the records are put in through setRecords,
    // not by a load.
    auto d = makeCom<TXDSLCodeDict>();
    d->setRecords({
        {"0600", "", "", {"1.00"}},
        {"0600", "2019-01-01", "2020-12-31", {"2.00"}},  // bounded on every side: ends the walk
        {"0600", "2019-01-01", "", {"3.00"}},
        {"", "", "2018-12-31", {"4.00"}},  // no code: any income item
    });
    // A later match replaces an earlier one until the fully bounded record stops the walk. For
    // 2020 the second record ends it with 2.00, although the third would match as well. For 2021
    // the second no longer fits, so the third replaces the first and gives 3.00. For 2018 the
    // open-ended last record wins with 4.00, also for item 0707, which has no record of its own. A
    // bare year is accepted against full dates.
    const struct {
        const char* item;
        const char* period;
        const char* rates;
    } cases[] = {
        {"0600", "2020", "2.00"}, {"0600", "2019", "2.00"}, {"0600", "2021", "3.00"},
        {"0600", "2018", "4.00"}, {"0707", "2018", "4.00"}, {"0707", "2019", ""},
    };
    for (const auto& c : cases) {
        std::string out = "<unset>";
        d->GetXDSLText(c.item, c.period, out);
        EXPECT_EQ(out, c.rates) << c.item << " " << c.period;
    }
}

TEST(YesNo, ReadingYesNoTexts) {
    auto d = NewSIFUCodeDict();
    ASSERT_EQ(d->UpdateDict(0), 0);
    // The text is looked for inside the entries, not the other way round: "es" counts, but "是否"
    // contains both answers and is part of neither, so it gives -1. Case matters, as "Y" is 1 and
    // "y" is -1. The empty text gives -1 although it is formally part of any string.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"Y", 1},  {"OK", 1},     {"是", 1},  {"确定", 1}, {"es", 1},  // part of an entry counts
        {"N", 0},  {"Cancel", 0}, {"否", 0},  {"No", 0},   {"o", 0},
        {"y", -1}, {"maybe", -1}, {"", -1},   {"是否", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d->StrToSF(c.text), c.value) << c.text;
        EXPECT_EQ(d->StrToSFInt(c.text), c.value) << c.text;
    }
}

TEST(YesNo, TextsAndSetters) {
    auto d = NewSIFUCodeDict();
    std::string out = "<unset>";
    // An unknown code shows the prompt, but an empty code stays empty. "257" reads as yes, which
    // fits a value cut to one byte: 257 = 256 + 1 leaves 1.
    const struct {
        const char* code;
        const char* text;
    } byCode[] = {{"1", "是"}, {"0", "否"}, {"x", "－请选择－"}, {"-1", "－请选择－"}, {"257", "是"}, {"", ""}};
    for (const auto& c : byCode) {
        d->GetMCBySFDM(c.code, out);
        EXPECT_EQ(out, c.text) << c.code;
    }
    // Yes means exactly 1 here, not any non-zero number: 2 falls to the prompt.
    d->GetMCBySF(2, out);
    EXPECT_EQ(out, "－请选择－");
    d->GetSFDMText(out);
    // The prompt's code -1 comes first, then yes before no. GetAllSFMCText follows the same order,
    // so codes and names can be paired by position; GetSFMCText leaves the prompt out.
    EXPECT_EQ(out, "-1\r\n1\r\n0");
    d->GetAllSFMCText(out);
    EXPECT_EQ(out, "－请选择－\r\n是\r\n否");
    d->GetSFMCText(out);
    EXPECT_EQ(out, "是\r\n否");
    d->GetSFCaption(out);
    EXPECT_EQ(out, "是否");
    // The setters replace texts inside this instance, and both the joined list and the single
    // lookup have to show the new words afterwards.
    d->SetShiMC("有");
    d->SetFouMC("无");
    d->SetQXZMC("请选择");
    d->GetAllSFMCText(out);
    EXPECT_EQ(out, "请选择\r\n有\r\n无");
    d->GetMCBySF(1, out);
    EXPECT_EQ(out, "有");
    d->GetDictKey(out);
    EXPECT_EQ(out, "9006");
}

}  // namespace
}  // namespace qwt
