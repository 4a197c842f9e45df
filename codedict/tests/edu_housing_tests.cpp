// House certificates, loan and lessor kinds, elder-support sharing, only-child status, the
// deduction-item codes and the yearly housing-rent amounts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "codedict/factories_edu.h"
#include "codedict/tests/dict_checks.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/test_host.h"

namespace qwt {
namespace {

namespace fs = std::filesystem;
using test::DictEnv;

using test::textOf;

// Builds the expected list text: "1,2,3" becomes three entries, each ending with a line break. An
// empty list would still give one line break, so missing aliases are compared with "" directly.
std::string crlf(std::string commaList) { return replaceAll(commaList, ",", "\r\n") + "\r\n"; }

TEST(HousingDicts, BuiltInRowsCaptionsAndAliases) {
    struct Case {
        const char* label;
        ComPtr<IBaseCodeDict> dict;
        const char* caption;
        const char* typeId;
        const char* codes;
        const char* names;
        // True when the alias list repeats the names, false when it stays empty.
        bool aliases;
    } cases[] = {
        {"FWZSLX", ComPtr<IBaseCodeDict>(NewFWZSLXCodeDict()), "房屋证书类型", "fwzslxGz", "01,02,03,04",
         "房屋所有权证,不动产权证,房屋买卖合同,房屋预售合同", true},
        {"DKFS", ComPtr<IBaseCodeDict>(NewDKFSCodeDict()), "贷款方式", "dkfsGz", "1,2,3", "公积金贷款,商业贷款,组合贷款",
         true},
        {"CZFLX", ComPtr<IBaseCodeDict>(NewCZFLXCodeDict()), "住房租赁出租方类型", "CZFLX", "0,1", "个人,组织", true},
        {"SYLRFTFS", ComPtr<IBaseCodeDict>(NewSYLRFTFSCodeDict()), "赡养老人分摊方式", "SYLRFTFS", "1,2,3",
         "赡养人平均分摊,赡养人约定分摊,被赡养人指定分摊", false},
        {"NSRSF", ComPtr<IBaseCodeDict>(NewNSRSFCodeDict()), "纳税人身份", "NSRSF", "10,20", "独生子女,非独生子女", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The table owns the dictionary, so the plain pointer stays valid for the whole pass.
        IBaseCodeDict* d = c.dict.get();
        // A fatal check inside the helper only leaves the helper; this wrapper ends the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(test::expectLoadsTwiceFromEmpty(d));  // a reload clears first
        EXPECT_EQ(textOf(d, &IBaseCodeDict::GetCodesText), crlf(c.codes));
        EXPECT_EQ(textOf(d, &IBaseCodeDict::GetNamesText), crlf(c.names));
        EXPECT_EQ(textOf(d, &IBaseCodeDict::GetAliasesText), c.aliases ? crlf(c.names) : "");
        test::expectCaptionAndTypeId(d, c.caption, c.typeId);
    }
}

// Both dictionaries have a row with code "2", but only the loan kinds fill their aliases. The same
// call therefore gives an empty text for one and the name for the other.
TEST(HousingDicts, AliasLookUpsFollowTheAliasList) {
    auto sharing = NewSYLRFTFSCodeDict();
    auto loans = NewDKFSCodeDict();
    ASSERT_EQ(sharing->UpdateDict(0), 0);
    ASSERT_EQ(loans->UpdateDict(0), 0);
    std::string out = "x";
    sharing->GetAliasByCode("2", out);
    EXPECT_EQ(out, "");
    loans->GetAliasByCode("2", out);
    EXPECT_EQ(out, "商业贷款");
    sharing->GetCodeByNameEx("赡养人约定分摊", out);  // names still match
    EXPECT_EQ(out, "2");
    // The alias list is empty, so even a text that is a valid name has no alias index.
    EXPECT_EQ(sharing->IndexOfAlias("赡养人约定分摊"), -1);
}

// The two loan codes are kept apart from the rows. Setting one to "9" changes only what its getter
// returns: code "9" still has no name and "1" keeps its own. The next load puts both back to "1"
// and "2".
TEST(HousingDicts, LoanCodesAreResetByEveryLoad) {
    auto d = NewDKFSCodeDict();
    std::string out;
    // The default is there before any load, unlike the lessor codes in the next test.
    d->GetProvidentFundLoanCode(out);
    EXPECT_EQ(out, "1");
    ASSERT_EQ(d->UpdateDict(0), 0);
    d->SetProvidentFundLoanCode("9");
    d->SetCommercialLoanCode("8");
    d->GetProvidentFundLoanCode(out);
    EXPECT_EQ(out, "9");
    d->GetCommercialLoanCode(out);
    EXPECT_EQ(out, "8");
    d->GetNameByCode("9", out);  // the rows stay as loaded
    EXPECT_EQ(out, "");
    d->GetNameByCode("1", out);
    EXPECT_EQ(out, "公积金贷款");
    ASSERT_EQ(d->UpdateDict(0), 0);
    d->GetProvidentFundLoanCode(out);
    EXPECT_EQ(out, "1");
    d->GetCommercialLoanCode(out);
    EXPECT_EQ(out, "2");
}

// Only the lessor codes need a load first. The sharing, status and deduction-item dictionaries are
// never loaded here, so their getters must answer from the start.
TEST(HousingDicts, FixedCodes) {
    auto lessors = NewCZFLXCodeDict();
    std::string out = "x";
    lessors->GetPersonLessorCode(out);
    EXPECT_EQ(out, "");  // set by the load
    ASSERT_EQ(lessors->UpdateDict(0), 0);

    auto sharing = NewSYLRFTFSCodeDict();
    auto status = NewNSRSFCodeDict();
    auto items = NewZXFJKCCodeDict();
    using Op = std::function<void(std::string&)>;
    struct Case {
        Op op;
        const char* value;
    } cases[] = {
        {[&](std::string& s) { lessors->GetPersonLessorCode(s); }, "0"},
        {[&](std::string& s) { lessors->GetOrganizationLessorCode(s); }, "1"},
        {[&](std::string& s) { sharing->GetAverageShareCode(s); }, "1"},
        {[&](std::string& s) { sharing->GetAverageShareName(s); }, "赡养人平均分摊"},
        {[&](std::string& s) { sharing->GetAgreedShareCode(s); }, "2"},
        {[&](std::string& s) { sharing->GetAgreedShareName(s); }, "赡养人约定分摊"},
        {[&](std::string& s) { sharing->GetDesignatedShareCode(s); }, "3"},
        {[&](std::string& s) { sharing->GetDesignatedShareName(s); }, "被赡养人指定分摊"},
        {[&](std::string& s) { status->GetOnlyChildCode(s); }, "10"},
        {[&](std::string& s) { status->GetOnlyChildName(s); }, "独生子女"},
        {[&](std::string& s) { status->GetNonOnlyChildCode(s); }, "20"},
        {[&](std::string& s) { status->GetNonOnlyChildName(s); }, "非独生子女"},
        {[&](std::string& s) { items->Get0203DM(s); }, "0203"},
        {[&](std::string& s) { items->Get0204DM(s); }, "0204"},
        {[&](std::string& s) { items->Get0202DM(s); }, "0202"},
        {[&](std::string& s) { items->Get0206DM(s); }, "0206"},
        {[&](std::string& s) { items->Get0205DM(s); }, "0205"},
        {[&](std::string& s) { items->Get0201DM(s); }, "0201"},
    };
    for (const auto& c : cases) {
        // A fresh text for each case, so a getter that writes nothing cannot pass on the previous
        // value.
        std::string value;
        c.op(value);
        EXPECT_EQ(value, c.value);
    }
    // The deduction-item codes have no rows and no source of their own.
    EXPECT_EQ(textOf(items.get(), &IBaseCodeDict::GetCodesText), "");
    std::string caption = "x";
    items->GetDictName(caption);
    EXPECT_EQ(caption, "");
}

// ---- Housing-rent amounts ----------------------------------------------------------------------

class RentAmounts : public ::testing::Test {
protected:
    // The search goes through several years, so a file left by an earlier test could be picked up;
    // each test starts with an empty folder.
    void SetUp() override { configs_ = DictEnv::get().freshConfigs(); }

    // Binary mode keeps the bytes as given, which matters for the line breaks and the GBK text.
    // The file is closed when the statement ends, so a load may follow at once.
    void writeYear(const std::string& year, const std::string& bytes) {
        std::ofstream(configs_ + "ZFZJDKJE_" + year + ".dat", std::ios::binary) << bytes;
    }
    // The factory takes a function that supplies the year. The lambda keeps its own copy because
    // the dictionary may call it after this parameter is gone.
    static ComPtr<IZFZJDKJECodeDict> dictFor(const std::string& year) {
        return NewZFZJDKJECodeDict([year] { return year; });
    }
    static Currency amount(IZFZJDKJECodeDict* d, const std::string& code) { return d->GetDeductionAmount(code); }

    std::string configs_;
};

// For 2021 the search steps back over the missing years to 2019 and gives 1500; the 9999 of 2018
// would show a wrong choice. Once a 2020 file exists it wins with 1200. The file of 2021 then
// serves alone: it lacks 110100, so that amount is zero and is not filled in from an older year.
TEST_F(RentAmounts, FallsBackToTheNewestEarlierYear) {
    writeYear("2019", "北京市|110100|1500\r\n");
    writeYear("2018", "北京市|110100|9999\r\n");
    auto d = dictFor("2021");
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(amount(d.get(), "110100"), Currency::fromInt(1500));

    writeYear("2020", "北京市|110100|1200\r\n");
    auto newer = dictFor("2021");
    ASSERT_EQ(newer->UpdateDict(0), 0);
    EXPECT_EQ(amount(newer.get(), "110100"), Currency::fromInt(1200));

    writeYear("2021", "上海市|310100|1500\r\n");
    auto own = dictFor("2021");
    ASSERT_EQ(own->UpdateDict(0), 0);
    EXPECT_EQ(amount(own.get(), "110100"), Currency());
    EXPECT_EQ(amount(own.get(), "310100"), Currency::fromInt(1500));
}

TEST_F(RentAmounts, NoFileFromTheYearDownTo2019FailsQuietly) {
    writeYear("2018", "北京市|110100|1500\r\n");  // older than any rent year: never read
    auto d = dictFor("2021");
    EXPECT_EQ(d->UpdateDict(0), -1);
    // With no rows both the single amount and the maximum are zero, so callers get a usable value
    // after a failed load.
    EXPECT_EQ(amount(d.get(), "110100"), Currency());
    EXPECT_EQ(d->GetMaxDeductionAmount(), Currency());
    EXPECT_EQ(textOf(d.get(), &IBaseCodeDict::GetCodesText), "");
    ComPtr<IErrorInfo> error;
    d->GetErrorInfo(error);
    std::string message = "x";
    error->GetErrorMsg(message);
    EXPECT_EQ(message, "");  // no message, no error code recorded
    EXPECT_NE(error->GetErrorCode(), 1000001);

    auto noYear = dictFor("");  // no income year at all
    EXPECT_EQ(noYear->UpdateDict(0), -1);
}

// Six lines give five rows. The blank line is skipped, a line whose amount is no number keeps its
// row with amount zero, and the last line counts although no line break follows it.
TEST_F(RentAmounts, LinesGiveNameCodeAndAmount) {
    writeYear("2022",
              "北京市|110100|1500\r\n"
              "苏州市|320500|1100.50\r\n"
              "\r\n"
              "某市|999900|不详\r\n"
              "北京市重复|110100|800\r\n"
              "嘉峪关市|620200|800");
    auto d = dictFor("2022");
    ASSERT_EQ(d->UpdateDict(0), 0);
    std::string out;
    d->GetNameByCode("110100", out);
    EXPECT_EQ(out, "北京市");
    d->GetCodeByName("苏州市", out);
    EXPECT_EQ(out, "320500");
    d->GetAliasByCode("110100", out);
    EXPECT_EQ(out, "");

    struct Case {
        const char* code;
        // Ten-thousandths of a unit: 1100.50 is 11005000.
        std::int64_t raw;
    } cases[] = {
        {"110100", 15000000},  // the first of two rows with one code
        {"320500", 11005000},
        {"999900", 0},  // no number
        {"620200", 8000000},
        {"000000", 0},  // no such city
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(amount(d.get(), c.code).raw(), c.raw) << c.code;
    EXPECT_EQ(d->GetMaxDeductionAmount(), Currency::fromInt(1500));
    // A repeated code keeps its row in the list, although look-ups stop at the first one.
    EXPECT_EQ(textOf(d.get(), &IBaseCodeDict::GetCodesText), "110100\r\n320500\r\n999900\r\n110100\r\n620200\r\n");

    // Loading again replaces the rows rather than adding them twice.
    ASSERT_EQ(d->UpdateDict(0), 0);
    // Index 4 is the fifth row. Rows added twice would still give 4, since the first match wins,
    // so the length check on the names is what would reveal them.
    EXPECT_EQ(d->IndexOfCode("620200"), 4);
    EXPECT_EQ(textOf(d.get(), &IBaseCodeDict::GetNamesText).size(),
              std::string("北京市\r\n苏州市\r\n某市\r\n北京市重复\r\n嘉峪关市\r\n").size());
}

TEST_F(RentAmounts, ReadsGbkFiles) {
    // The source text is converted first, and the name must come back equal to the unconverted
    // literal.
    writeYear("2019", toGbk("广州市|440100|1500\r\n"));
    auto d = dictFor("2019");
    ASSERT_EQ(d->UpdateDict(0), 0);
    std::string out;
    d->GetNameByCode("440100", out);
    EXPECT_EQ(out, "广州市");
}

TEST_F(RentAmounts, ShippedFileServesEveryYear) {
    const std::string shipped = test::appDir() + "/AppModules/RAZERO/Configs/ZFZJDKJE_2019.dat";
    ASSERT_TRUE(fs::exists(shipped)) << shipped;
    // This copy throws when the target exists, so it relies on the folder emptied in SetUp.
    fs::copy_file(shipped, configs_ + "ZFZJDKJE_2019.dat");
    // No file for 2025 is there, so the search has to go all the way back to 2019.
    auto d = dictFor("2025");
    ASSERT_EQ(d->UpdateDict(0), 0);
    const auto codes = split(textOf(d.get(), &IBaseCodeDict::GetCodesText), "\r\n", true);
    // Without rows the loop below would pass without checking anything.
    ASSERT_FALSE(codes.empty());
    for (const auto& code : codes) {
        // The loop variable must stay a reference, because its address gives the position in the
        // vector. A look-up returns the first match, so a repeated code would yield an index
        // smaller than its own position.
        EXPECT_EQ(d->IndexOfCode(code), static_cast<int>(&code - codes.data())) << "code twice: " << code;
        EXPECT_GT(amount(d.get(), code), Currency()) << code;
    }
    EXPECT_EQ(amount(d.get(), "110100"), Currency::fromInt(1500));
    EXPECT_EQ(d->GetMaxDeductionAmount(), Currency::fromInt(1500));
}

}  // namespace
}  // namespace qwt
