// The extended code lists: the in-use flag as each dictionary reads it, trimming, the sources of
// banks and education degrees with their errors, the relationships and the special deductions.
#include <gtest/gtest.h>

#include "codedict/factories_deduct.h"
#include "codedict/tests/dict_checks.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

// The cast to IBaseCodeDict lets one member pointer of the base interface serve dictionaries of
// different interfaces. Every row ends in a line break, so "01\r\n02\r\n" reads "01|02|", blanks
// around a code stay visible and an empty list gives "".
template <class D>
std::string lines(D* d, void (IBaseCodeDict::*op)(std::string&)) {
    std::string out;
    (static_cast<IBaseCodeDict*>(d)->*op)(out);
    return replaceAll(out, "\r\n", "|");
}

// Same conversion for the getters that IBaseCodeDictEx declares; their member pointers have
// another type, so they need their own cast.
template <class D>
std::string inUse(D* d, void (IBaseCodeDictEx::*op)(std::string&)) {
    std::string out;
    (static_cast<IBaseCodeDictEx*>(d)->*op)(out);
    return replaceAll(out, "\r\n", "|");
}

// Reads the error the dictionary holds after its latest call. The dictionary must hand out an
// error object even when nothing went wrong, in which case the message is "". The code is fetched
// only if the caller passes a place for it.
std::string errorOf(ICodeDict* d, std::int32_t* code = nullptr) {
    ComPtr<IErrorInfo> info;
    d->GetErrorInfo(info);
    std::string msg;
    info->GetErrorMsg(msg);
    if (code) *code = info->GetErrorCode();
    return msg;
}

// Three rows whose flags are a lower-case y, an upper-case Y between blanks and N; the codes
// carry blanks around them.
constexpr const char* kFlaggedRows = R"({"gzLb":[
    {"dm":" 01 ","mc":" 甲 ","xybz":"y"},
    {"dm":"02","mc":"乙","xybz":" Y "},
    {"dm":"03","mc":"丙","xybz":"N"}]})";

using DeductExDb = test::AgentDictTest;

// One set of rows goes to all three dictionaries, so the differing results below come from how
// each one reads the rows and not from the data.
TEST_F(DeductExDb, InUseFlagIsReadDifferentlyByBanksDeductionsAndDegrees) {
    // Agent 7 is the one the fixture sets; rules are stored per agent.
    env().addRule("khyhGz", 7, kFlaggedRows, "2024-01-01");
    env().addRule("zxkcdmGz", 7, kFlaggedRows, "2024-01-01");
    // Degrees take their rows from the Configs folder, so the rows go there and not into the
    // rules.
    writeConfig("xlGz.dat", kFlaggedRows);
    auto banks = NewBanksCodeDict();
    auto deduct = NewTaxDeductCodeDict();
    auto degrees = NewXELICodeDict();
    ASSERT_EQ(banks->UpdateDict(0), 0);
    ASSERT_EQ(deduct->UpdateDict(0), 0);
    ASSERT_EQ(degrees->UpdateDict(0), 0);

    // Banks: flag trimmed and upper-cased; texts trimmed; rows and in-use rows alike.
    EXPECT_EQ(lines(banks.get(), &IBaseCodeDict::GetCodesText), "01|02|");
    EXPECT_EQ(lines(banks.get(), &IBaseCodeDict::GetNamesText), "甲|乙|");
    EXPECT_EQ(lines(banks.get(), &IBaseCodeDict::GetAliasesText), "甲|乙|");
    EXPECT_EQ(inUse(banks.get(), &IBaseCodeDictEx::GetInUseCodeList), "01|02|");
    // The row of "乙" carries the flag " Y ", so finding it at position 1 shows that the blanks
    // were trimmed before the comparison.
    EXPECT_EQ(banks->IndexOfInUseName("乙"), 1);

    // Special deductions: every top-level row as it stands; in use only with the flag "Y" in
    // any case and without blanks.
    EXPECT_EQ(lines(deduct.get(), &IBaseCodeDict::GetCodesText), " 01 |02|03|");
    // The lower-case "y" of the first row counts, while " Y " of the second does not, because
    // blanks are kept in the comparison.
    EXPECT_EQ(inUse(deduct.get(), &IBaseCodeDictEx::GetInUseCodeList), " 01 |");
    EXPECT_EQ(inUse(deduct.get(), &IBaseCodeDictEx::GetInUseNameList), " 甲 |");
    // "02" is among the codes above, but the in-use look-up searches only the in-use rows.
    EXPECT_EQ(deduct->IndexOfInUseCode("02"), -1);

    // Degrees: every row as the file gives it; the in-use lists stay empty.
    EXPECT_EQ(lines(degrees.get(), &IBaseCodeDict::GetCodesText), " 01 |02|03|");
    // The in-use getters are reached by asking for the extended interface, and the assertion ends
    // the test before a null pointer could be used.
    auto degreesEx = degrees.as<IBaseCodeDictEx>();
    ASSERT_TRUE(degreesEx);
    EXPECT_EQ(inUse(degreesEx.get(), &IBaseCodeDictEx::GetInUseCodeList), "");
}

TEST_F(DeductExDb, SpecialDeductionsKeepTopLevelRowsAndNameTheirFixedItems) {
    auto d = NewTaxDeductCodeDict();
    // Starts as "x" so that a getter which leaves its output untouched fails the comparison.
    std::string out = "x";
    d->ZNJYZCDM(out);
    EXPECT_EQ(out, "0100");  // fixed before any load
    d->DBYLCZDM(out);
    EXPECT_EQ(out, "0200");
    EXPECT_EQ(d->UpdateDict(0), -1);  // no rules yet
    // The output still holds "0200" from the call before, so "" proves that the getter clears it
    // when no row is loaded.
    d->ZNJYZCMC(out);
    EXPECT_EQ(out, "");

    // "0101" names a parent in sjdm and is dropped although its flag is "Y". "0200" has no parent
    // and is kept, but its "N" leaves it out of the in-use list.
    env().addRule("zxkcdmGz", 7, R"({"gzLb":[
        {"dm":"0100","mc":"子女教育","xybz":"Y"},
        {"dm":"0101","mc":"学前教育","sjdm":"0100","xybz":"Y"},
        {"dm":"0200","mc":"大病医疗","xybz":"N"}]})",
                  "2024-01-01");
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetCodesText), "0100|0200|");
    EXPECT_EQ(inUse(d.get(), &IBaseCodeDictEx::GetInUseCodeList), "0100|");
    d->ZNJYZCMC(out);
    EXPECT_EQ(out, "子女教育");
    // The name is found among all kept rows, so the flag "N" of "0200" does not hide it.
    d->DBYLCZMC(out);
    EXPECT_EQ(out, "大病医疗");
    auto bo = d.as<IBusinessObject>();
    bo->GetPropValueByName("DBYLCZMC", out);
    EXPECT_EQ(out, "大病医疗");
}

// The same dictionary goes through no data, rules only, a good file and a bad file, so each load
// must also replace what the one before left behind.
TEST_F(DeductExDb, BanksPreferTheirFileAndFailQuietlyWithoutData) {
    auto d = NewBanksCodeDict();
    std::int32_t code = -1;
    EXPECT_EQ(d->UpdateDict(0), -1);  // neither file nor rules: no error recorded
    EXPECT_EQ(errorOf(d.get()), "");

    env().addRule("khyhGz", 7, R"({"gzLb":[{"dm":"102","mc":"工商银行","xybz":"Y"}]})", "2024-01-01");
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetNamesText), "工商银行|");

    // The rule added above stays in the table, so getting only "农业银行" shows that the file wins and
    // that the two sources are not merged.
    writeConfig("khyhGz.dat", R"({"gzLb":[{"dm":"103","mc":"农业银行","xybz":"Y"}]})");
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetNamesText), "农业银行|");

    // Valid JSON without the "gzLb" list counts as a broken file. The load does not fall back on
    // the rule that is still there, and the rows of the previous load are gone as well.
    writeConfig("khyhGz.dat", R"({"rows":[]})");
    EXPECT_EQ(d->UpdateDict(0), -1);
    EXPECT_EQ(errorOf(d.get(), &code), "解析开户银行信息文件异常，请联系主管税务机关。");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetCodesText), "");
}

TEST_F(DeductExDb, DegreesNeedTheirFile) {
    auto d = NewXELICodeDict();
    env().addRule("xlGz", 7, kFlaggedRows, "2024-01-01");  // never read
    struct Case {
        const char* file;  // null: no file
        const char* message;
    } cases[] = {
        {nullptr, "学历字典文件丢失，请联系主管税务机关。"},
        {"not json", "解析学历字典文件异常，请联系主管税务机关。"},
        {R"({"gzLb":{"dm":"10"}})", "解析学历字典文件异常，请联系主管税务机关。"},
    };
    // All cases run on one dictionary, so each failing load must record its own message: the
    // missing file is told apart from the two that cannot be parsed, the last of which has an
    // object where the list is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A new empty folder keeps the file of the previous case out of this one; configs_ must
        // follow it, because writeConfig writes there.
        configs_ = env().freshConfigs();
        if (c.file) writeConfig("xlGz.dat", c.file);
        std::int32_t code = 0;
        EXPECT_EQ(d->UpdateDict(0), -1);
        EXPECT_EQ(errorOf(d.get(), &code), c.message);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetCodesText), "");
    }
    writeConfig("xlGz.dat", R"({"gzLb":[{"dm":"10","mc":"研究生"},{"dm":"20","mc":"大学本科"}]})");
    ASSERT_EQ(d->UpdateDict(0), 0);
    // The last failing case left a message, so "" shows that a successful load resets the error.
    EXPECT_EQ(errorOf(d.get()), "");
    std::string out;
    // The text given is a name, and the answer is the code of its row.
    d->GetCodeByAny("大学本科", out);
    EXPECT_EQ(out, "20");
}

// Runs without the database fixture, as the rows need neither rules nor files.
TEST(DeductEx, RelationshipsAreBuiltIn) {
    auto d = NewRelationShipCodeDict();
    ASSERT_EQ(d->UpdateDict(0), 0);
    // A second load must leave nine rows; rows added again would show in the lists below.
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(lines(d.get(), &IBaseCodeDict::GetCodesText), "0|1|2|3|4|5|6|7|8|");
    EXPECT_EQ(inUse(d.get(), &IBaseCodeDictEx::GetInUseCodeList), "0|1|2|3|4|5|6|7|8|");
    std::string out;
    d->GetNameByCode("3", out);
    EXPECT_EQ(out, "女");
    d->GetAliasByCode("3", out);
    EXPECT_EQ(out, "女");
    d->GetNameByCode("4", out);
    EXPECT_EQ(out, "孙子、孙女，或外孙子、外孙女");

    using Op = void (IRelationShipCodeDict::*)(std::string&);
    const std::pair<Op, const char*> fixed[] = {
        {&IRelationShipCodeDict::GetSelfCode, "0"},     {&IRelationShipCodeDict::GetSpouseCode, "1"},
        {&IRelationShipCodeDict::GetSonCode, "2"},      {&IRelationShipCodeDict::GetDaughterCode, "3"},
        {&IRelationShipCodeDict::GetGrandparentCode, "6"}, {&IRelationShipCodeDict::GetParentCode, "5"},
        {&IRelationShipCodeDict::GetSiblingCode, "7"},  {&IRelationShipCodeDict::GetElderCodeList, "5\r\n8\r\n"},
        {&IRelationShipCodeDict::GetChildCodeList, "2\r\n3\r\n"}, {&IRelationShipCodeDict::GetOtherCodeList, ""},
        {&IRelationShipCodeDict::GetElderNameList, "父母\r\n其他\r\n"},
    };
    // The output is reused from one call to the next, so the empty list of other codes also shows
    // that a getter overwrites an earlier result.
    for (const auto& [op, expected] : fixed) {
        ((*d).*op)(out);
        EXPECT_EQ(out, expected);
    }
    EXPECT_EQ(d->IndexOfElderCode("6"), -1);  // grandparents are not elders here
    // The position counts within the elder list "5", "8", not within all rows, where "8" would be
    // at 8.
    EXPECT_EQ(d->IndexOfElderCode("8"), 1);
    // Clearing drops the derived lists along with the rows.
    d->Clear();
    d->GetElderCodeList(out);
    EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace qwt
