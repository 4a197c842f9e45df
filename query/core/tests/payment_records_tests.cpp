// The payment record query's answer as the servers give it: a deduction's tax and the late fee it
// took are two records, each under its own kind, the late fee naming the return it was charged
// on; the totals add both to the cent; an amount present that does not read, an answer that is no
// JSON and totals past the range of money refuse the answer with a message naming what failed.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "query/core/paymentrecords.h"

namespace qwt::query::test {
namespace {

using nlohmann::ordered_json;

ordered_json taxLine(const char* sbxh, const char* form, const char* amount) {
    return {{"skssqq", "2026-01-01"}, {"yzpzzlDm", form}, {"sbxh", sbxh},  {"dzsphm", std::string("3") + sbxh},
            {"sjje", amount},         {"jkrq", "2026-12-18"}, {"skzlDm", "10"}, {"skjnfsmc", "三方协议缴款"}};
}

ordered_json feeLine(const char* sbxh, const char* form, const char* amount) {
    return {{"skssqq", "2026-01-01"}, {"yzpzzlDm", "BDA0010003"}, {"sbxh", std::string("ZN") + sbxh},
            {"zsSbxh", sbxh},         {"zsYzpzzlDm", form},        {"dzsphm", std::string("3") + sbxh},
            {"sjje", amount},         {"jkrq", "2026-12-18"},      {"skzlDm", "20"},
            {"skjnfsmc", "三方协议缴款"}};
}

// The names as the query manager and the tax-kind dictionary give them.
PaymentNames names() {
    PaymentNames n;
    n.formName = [](const std::string& code) -> std::string {
        if (code == "BDA0611062") return "综合所得预扣预缴表";
        if (code == "BDA0611068") return "非居民代扣代缴表";
        if (code == "BDA0010003") return "加收滞纳金通知书";
        return {};
    };
    n.kindName = [](const std::string& code) -> std::string {
        return code == "10" ? "正税" : code == "20" ? "滞纳金" : "";
    };
    return n;
}

std::string refusalOf(const std::string& answer) {
    try {
        PaymentRecordsOf(answer, names());
    } catch (const AnswerRefused& e) {
        return e.what();
    }
    return "(taken)";
}

TEST(PaymentRecords, ADeductionsTaxAndLateFeeAreTwoLinesUnderTheirKindsAndTheTotalsAddBoth) {
    const ordered_json answer = ordered_json::array(
        {taxLine("S1", "BDA0611062", "600.00"), feeLine("S1", "BDA0611062", "91.80"),
         taxLine("S2", "BDA0611068", "4180.00"), feeLine("S2", "BDA0611068", "639.54")});
    const PaymentRecords got = PaymentRecordsOf(answer.dump(), names());
    ASSERT_EQ(got.Records.size(), 4u);
    struct Row {
        const char* sbxh;
        const char* bblx;
        const char* kind;
        const char* amount;
    } const rows[] = {
        {"S1", "综合所得预扣预缴表", "正税", "600.00"},
        {"S1", "综合所得预扣预缴表", "滞纳金", "91.80"},  // the return it was charged on, not the notice
        {"S2", "非居民代扣代缴表", "正税", "4180.00"},
        {"S2", "非居民代扣代缴表", "滞纳金", "639.54"},
    };
    for (std::size_t i = 0; i < got.Records.size(); ++i) {
        const PaymentRecord& r = got.Records[i];
        EXPECT_EQ(r.SBXH, rows[i].sbxh) << i;
        EXPECT_EQ(r.BBLX, rows[i].bblx) << i;
        EXPECT_EQ(r.SKZL, rows[i].kind) << i;
        EXPECT_EQ(r.JKJE.toString(2), rows[i].amount) << i;
        EXPECT_EQ(r.SDYF, "2026年01月") << i;
    }
    EXPECT_EQ(got.Records[1].YZPZZLDM, "BDA0010003");
    EXPECT_EQ(got.Tax.toString(2), "4780.00");
    EXPECT_EQ(got.LateFee.toString(2), "731.34");
    EXPECT_EQ(got.Total.toString(2), "5511.34");
}

TEST(PaymentRecords, ALineOfAnotherKindNamesItsReturnBySerialAndTheNoticesByItsReturnsForm) {
    // Not of kind "10": the serial is "zsSbxh"; the report is the charged return's only when the
    // line's own form is the surcharge notice.
    ordered_json other = feeLine("S3", "BDA0611062", "5.00");
    other["yzpzzlDm"] = "BDA0611068";
    ordered_json noKind = taxLine("S4", "BDA0611062", "");
    noKind.erase("skzlDm");
    noKind["zsSbxh"] = "Z4";
    const ordered_json answer = ordered_json::array({other, noKind});
    const PaymentRecords got = PaymentRecordsOf(answer.dump(), names());
    ASSERT_EQ(got.Records.size(), 2u);
    EXPECT_EQ(got.Records[0].SBXH, "S3");
    EXPECT_EQ(got.Records[0].BBLX, "非居民代扣代缴表");
    EXPECT_EQ(got.Records[1].SBXH, "Z4");
    EXPECT_EQ(got.Records[1].SKZL, "");
    EXPECT_EQ(got.Records[1].JKJE.toString(2), "0.00") << "an amount left empty is none";
    EXPECT_EQ(got.LateFee.toString(2), "5.00");
    EXPECT_EQ(got.Total.toString(2), "5.00");
}

TEST(PaymentRecords, TheTaxPeriodTheServersSendAsADateShowsAsItsMonth) {
    struct Case {
        const char* skssqq;
        const char* shown;
    } const cases[] = {
        {"2026-01-01", "2026年01月"},  // as the servers send it
        {"2026/1/1", "2026年01月"},    // the local short date
        {"", ""},
        {"not a date", ""},
    };
    for (const auto& c : cases) {
        ordered_json record = taxLine("X1", "BDA0611062", "390.00");
        record["skssqq"] = c.skssqq;
        const auto got = PaymentRecordsOf(ordered_json::array({record}).dump());
        ASSERT_EQ(got.Records.size(), 1u);
        EXPECT_EQ(got.Records[0].SDYF, c.shown) << c.skssqq;
    }
}

TEST(PaymentRecords, AnAnswerThatCannotBeReadWholeIsRefusedNamingWhatFailed) {
    const std::string tail = "，查询结果未采用。";
    ordered_json unreadable = feeLine("S1", "BDA0611062", "12O.72");
    ordered_json high = taxLine("S2", "BDA0611062", "900000000000000.00");
    struct Case {
        std::string answer;
        std::string refusal;
    } const cases[] = {
        {ordered_json::array({taxLine("S1", "BDA0611062", "600.00"), unreadable}).dump(),
         "第2条缴税记录（2026年01月【综合所得预扣预缴表】滞纳金，电子税票号3S1）的缴税金额【12O.72】不是有效的金额" + tail},
        {ordered_json::array({high, high}).dump(), "缴税记录的缴税金额合计超出可计算的范围" + tail},
        {ordered_json::array({taxLine("S1", "BDA0611062", "1.00"), "text"}).dump(), "第2条缴税记录不是有效的记录" + tail},
        {"[{\"sjje\": ", "缴税记录报文异常" + tail},
    };
    for (const auto& c : cases) EXPECT_EQ(refusalOf(c.answer), c.refusal) << c.answer;
    // Two amounts just inside the range still add.
    ordered_json half = taxLine("S3", "BDA0611062", "450000000000000.00");
    EXPECT_EQ(PaymentRecordsOf(ordered_json::array({half, half}).dump()).Total.toString(2), "900000000000000.00");
}

TEST(PaymentRecords, NoArrayOrAnEmptyOneHoldsNoRecords) {
    for (const char* answer : {"[]", "null", "{}", "\"\""})
        EXPECT_TRUE(PaymentRecordsOf(answer).Records.empty()) << answer;
}

}  // namespace
}  // namespace qwt::query::test
