// The eleven small built-in lists: rows, aliases, fixed codes and the list conversions of the
// tax-related reasons.
#include <gtest/gtest.h>

#include <functional>

#include "codedict/factories.h"
#include "codedict/tests/dict_checks.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

using test::ListCase;
using test::textOf;

// Each row carries a label, a factory, the expected caption and type id, and the codes and names
// as comma lists. The factory runs inside the loop, so every row starts from a list that was just
// created.
TEST(SmallDicts, RowsCaptionsAndAliases) {
    const ListCase cases[] = {
        {"RZSGCYLX", [] { return ComPtr<IBaseCodeDict>(NewRZSGCYLXCodeDict()); }, "任职受雇从业类型", "RZSGCYLX",
         "10,21,22,23,29", "雇员,保险营销员,证券经纪人,实习学生（全日制学历教育）,其他"},
        {"SSSY", [] { return ComPtr<IBaseCodeDict>(NewSSSYCodeDict()); }, "涉税事由", "SSSY", "10,20,30,40,90",
         "任职受雇,提供临时劳务,转让财产,从事投资和经营活动,其他"},
        {"LJJZTS", [] { return ComPtr<IBaseCodeDict>(NewLJJZTSCodeDict()); }, "累计居住天数", "", "0,1,2,3,4,5",
         "不超过90天,超过90天不满183天,不超过183天,满183天的年度连续不满六年,满183天的年度连续满六年,"
         "税收协定居民超过183天，但满183天的年度连续不满六年"},
        {"SBFS", [] { return ComPtr<IBaseCodeDict>(NewSBFSCodeDict()); }, "申报方式类型", "SBFSLX", "1,2",
         "明细申报,汇总申报"},
        {"KCBL", [] { return ComPtr<IBaseCodeDict>(NewKCBLCodeDict()); }, "", "", "1,2", "30%,100%"},
        {"RZNDJYQK", [] { return ComPtr<IBaseCodeDict>(NewRZNDJYQKCodeDict()); }, "入职年度就业情况", "RZNDJYQK",
         "01,99", "当年首次入职学生,当年首次入职其他人员"},
        {"YQQRZT", [] { return ComPtr<IBaseCodeDict>(NewYQQRZTCodeDict()); }, "邀请确认状态", "YQQRZT", "0,1,2,3",
         "未发送,不同意,待确认,同意"},
        {"SKZL", [] { return ComPtr<IBaseCodeDict>(NewSKZLCodeDict()); }, "税款种类代码", "SKZLDM", "10,20",
         "正税,滞纳金"},
        {"XSXZFXXCLX", [] { return ComPtr<IBaseCodeDict>(NewXSXZFXXCLXCodeDict()); }, "线上询证风险消除类型代码",
         "XSXZFXXCLX", "0,1,2", "已消除,未消除,已撤销"},
        {"NJLQFS", [] { return ComPtr<IBaseCodeDict>(NewNJLQFSCodeDict()); }, "年金领取方式类型代码", "NJLQFS",
         "01,02,03", "按月,按季,按年"},
        {"NJLQYY", [] { return ComPtr<IBaseCodeDict>(NewNJLQYYCodeDict()); }, "年金领取原因类型代码", "NJLQYY",
         "01,02", "出国定居或个人死亡,其他"},
    };
    for (const auto& c : cases) {
        // The label goes into every failure message of this pass; without it a failed comparison
        // would not tell which of the lists was under test.
        SCOPED_TRACE(c.label);
        auto d = c.make();
        ASSERT_TRUE(d);
        // A fatal assertion inside the helper only leaves the helper. The macro ends this test
        // too, so the texts below are not compared on a list that failed to load.
        ASSERT_NO_FATAL_FAILURE(test::expectLoadsTwiceFromEmpty(d.get()));  // a reload re-adds the same rows
        // Every line of the text ends in CRLF, the last one included, so the expected value needs
        // a closing comma: for SBFS "1\r\n2\r\n" becomes "1,2,".
        EXPECT_EQ(replaceAll(textOf(d.get(), &IBaseCodeDict::GetCodesText), "\r\n", ","), std::string(c.codes) + ",");
        const std::string names = textOf(d.get(), &IBaseCodeDict::GetNamesText);
        EXPECT_EQ(replaceAll(names, "\r\n", ","), std::string(c.names) + ",");
        const std::string aliases = textOf(d.get(), &IBaseCodeDict::GetAliasesText);
        // Ten of the lists repeat their names as aliases. NJLQYY has none, and its alias text is
        // then wholly empty, not one blank line per row.
        EXPECT_EQ(aliases, std::string(c.label) == "NJLQYY" ? "" : names);
        test::expectCaptionAndTypeId(d.get(), c.caption, c.typeId);
    }
}

// Rows without an alias must answer with an empty string, and rows with one must answer with the
// name.
TEST(SmallDicts, AliasAndNameLookUps) {
    auto reason = NewNJLQYYCodeDict();
    auto mode = NewNJLQFSCodeDict();
    auto ratio = NewKCBLCodeDict();
    reason->UpdateDict(0);
    mode->UpdateDict(0);
    ratio->UpdateDict(0);
    // The string starts non-empty, so the first expectation holds only if the look-up really
    // clears it for a row without an alias.
    std::string out = "x";
    reason->GetAliasByCode("01", out);
    EXPECT_EQ(out, "");
    mode->GetAliasByCode("01", out);
    EXPECT_EQ(out, "按月");
    ratio->GetNameByCode("2", out);
    EXPECT_EQ(out, "100%");
}

// These getters answer from the built-in rows, so UpdateDict is left out on purpose. A reordered
// row would show up here as a wrong code, for instance "2" in place of "3" for agreed.
TEST(SmallDicts, FixedCodesInSlotOrder) {
    using Op = std::function<void(std::string&)>;
    auto invite = NewYQQRZTCodeDict();
    auto days = NewLJJZTSCodeDict();
    auto job = NewRZSGCYLXCodeDict();
    auto risk = NewXSXZFXXCLXCodeDict();
    // The lambdas hold the four dictionaries by reference, which works because those are declared
    // first and outlive the table.
    struct Case {
        Op op;
        const char* value;
    } cases[] = {
        {[&](std::string& s) { invite->GetNotSentCode(s); }, "0"},
        {[&](std::string& s) { invite->GetPendingCode(s); }, "2"},
        {[&](std::string& s) { invite->GetAgreedCode(s); }, "3"},
        {[&](std::string& s) { invite->GetDisagreedCode(s); }, "1"},
        {[&](std::string& s) { days->GetTreatyResidentCode(s); }, "5"},
        {[&](std::string& s) { days->GetOver90Under183Name(s); }, "超过90天不满183天"},
        {[&](std::string& s) { job->GetInternCode(s); }, "23"},
        {[&](std::string& s) { job->GetOtherEmploymentCode(s); }, "29"},
        {[&](std::string& s) { risk->GetNotClearedCode(s); }, "1"},
        {[&](std::string& s) { risk->GetRevokedCode(s); }, "2"},
    };
    for (const auto& c : cases) {
        std::string out;
        c.op(out);  // no load needed
        EXPECT_EQ(out, c.value);
    }
}

// Converts comma lists in both directions. The output keeps the order of the input, and an unknown
// entry is dropped without leaving an empty place: "20,99,40" gives two names with one comma
// between them.
TEST(SmallDicts, ReasonListConversions) {
    auto d = NewSSSYCodeDict();
    ASSERT_EQ(d->UpdateDict(0), 0);
    struct Case {
        bool byName;
        const char* in;
        const char* out;
    } cases[] = {
        {true, "转让财产,其他", "30,90"},
        {true, "无此事由,其他", "90"},
        {true, "无此事由", ""},
        {true, "", ""},
        {false, "10", "任职受雇"},
        {false, "20,99,40", "提供临时劳务,从事投资和经营活动"},
    };
    for (const auto& c : cases) {
        // The marker shows whether the call wrote at all; the cases that expect an empty result
        // would otherwise pass even if the output were left alone.
        std::string out = "<unset>";
        if (c.byName)
            d->CodeListByNameList(c.in, out);
        else
            d->NameListByCodeList(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
}  // namespace qwt
