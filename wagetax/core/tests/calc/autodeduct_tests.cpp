// The automatic fill of the special additional deductions: which declared deductions count for
// the month and how often, the overwrite and keep-entered fills over the normal-wage rows, the
// clearing before an overwrite, the fill options of the wage manager and the failures.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "testing/support/progress.h"
#include "wagetax/core/calc/autodeduct.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::NewPayee;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::RefusedWrites;
using qwt::testsupport::TestEnv;

namespace {

constexpr const char* kFilled1 = "专项附加扣除自动预填成功【%d】位人员，预填人员仅供参考，请自行确认无误后再申报。";

std::string filledMessage(int count) { return Format(kFilled1, count); }

TDateTime day(int y, int m, int d) { return encodeDate(y, m, d); }

// ---- which deductions count, and how often ------------------------------------------------------

TEST(AutoDeductRuleTest, ValidityAndMonthFactor) {
    const TDateTime none = MinDateTime;
    struct Case {
        const char* name;
        TDateTime hired, left, from, to;
        std::int64_t ydbz;
        const char* sdyf;
        bool valid;
        int factor;  // of a valid row
    };
    const Case cases[] = {
        {"hired 15 March, valid all year, July", day(2019, 3, 15), none, day(2019, 1, 1), day(2019, 12, 31), 1,
         "201907", true, 5},
        {"validity ended in May, July", day(2018, 1, 1), none, day(2019, 1, 1), day(2019, 5, 31), 1, "201907", true,
         5},
        {"validity from March, July", day(2018, 1, 1), none, day(2019, 3, 1), day(2019, 12, 31), 1, "201907", true,
         5},
        {"left in April, July", day(2018, 1, 1), day(2019, 4, 10), day(2019, 1, 1), day(2019, 12, 31), 1, "201907",
         true, 4},
        {"validity over several years, January", day(2015, 6, 1), none, day(2018, 1, 1), day(2021, 12, 31), 1,
         "201901", true, 1},
        {"amount taken as it is", day(2019, 3, 15), none, day(2019, 1, 1), day(2019, 12, 31), 0, "201907", true, 1},
        {"hire date not set", none, none, day(2019, 1, 1), day(2019, 12, 31), 1, "201912", true, 12},
        {"validity starts after the month", day(2018, 1, 1), none, day(2019, 9, 1), day(2019, 12, 31), 1, "201907",
         false, 0},
        {"validity ended in an earlier year", day(2017, 1, 1), none, day(2018, 1, 1), day(2018, 12, 31), 1,
         "201907", false, 0},
        {"hired after the month", day(2019, 8, 1), none, day(2019, 1, 1), day(2019, 12, 31), 1, "201907", false, 0},
        {"validity ended before the hire month", day(2019, 6, 1), none, day(2019, 1, 1), day(2019, 4, 30), 1,
         "201907", false, 0},
        {"left in an earlier year", day(2017, 1, 1), day(2018, 11, 30), day(2019, 1, 1), day(2019, 12, 31), 1,
         "201907", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeductionPeriod period{c.hired, c.left, c.from, c.to};
        EXPECT_EQ(DeductionValidFor(period, c.sdyf), c.valid);
        if (c.valid) {
            EXPECT_EQ(DeductionMonthFactor(period, c.ydbz, c.sdyf), c.factor);
        }
    }
    // A flag that is neither 0 nor 1 has no factor: the amount is not taken.
    const DeductionPeriod year{day(2018, 1, 1), none, day(2019, 1, 1), day(2019, 12, 31)};
    EXPECT_EQ(DeductionMonthFactor(year, 2, "201907"), 0);
    // A leave date before the start gives no months rather than a negative count.
    const DeductionPeriod gone{day(2019, 6, 1), day(2019, 3, 1), day(2019, 1, 1), day(2019, 12, 31)};
    EXPECT_EQ(DeductionMonthFactor(gone, 1, "201907"), 0);

    DeductionKind kind;
    EXPECT_FALSE(DeductionKindOf("0203", kind));  // serious illness is not filled
    ASSERT_TRUE(DeductionKindOf("0205", kind));
    EXPECT_EQ(kind, DeductionKind::HousingRent);
}

// ---- the fills over the database ---------------------------------------------------------------

const std::vector<std::string> kColumns{"ZNJYZCLJ", "ZFDKLXZCLJ", "ZFZJZCLJ", "SYLRZCLJ", "JXJYZCLJ", "ZXFJKCHJLJ"};

struct Amounts {
    std::int64_t znjy = 0, zfdklx = 0, zfzj = 0, sylr = 0, jxjy = 0, total = 0, gxbz = 0;
    bool operator==(const Amounts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Amounts& a) {
    return os << "{ZNJY " << a.znjy << ", ZFDKLX " << a.zfdklx << ", ZFZJ " << a.zfzj << ", SYLR " << a.sylr
              << ", JXJY " << a.jxjy << ", total " << a.total << ", GXBZ " << a.gxbz << "}";
}

class AutoDeductTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        env.emplace();
        env->setMonth("201907");
        Execute("DELETE FROM QWT_ZXFJKC_KCJEB");
        TestEnv::get().payees()->NewNsrItems(list);
    }
    void TearDown() override {
        if (env) Execute("DELETE FROM QWT_ZXFJKC_KCJEB");
    }

    // A payee of the list (hired at the start of 2018 unless told otherwise, not departed).
    void payee(const std::string& nsrid, TDateTime hired = encodeDate(2018, 1, 1), TDateTime left = MinDateTime) {
        auto item = NewPayee(nsrid, "李四");
        item->SetRZSGRQ(hired);
        item->SetLZRQ(left);
        list->AddNsr(item.get());
    }
    // The payee's normal-wage row of the month, with the accumulated amounts as given and GXBZ 0.
    static void wageRow(const std::string& nsrid, const Amounts& a = {}, const std::string& sdyf = "201907") {
        InsertDetail("QWT_YKYJ_GZXJB", nsrid, "0101",
                     {{"SDYF", sdyf},
                      {"ZNJYZCLJ", Currency::fromInt(a.znjy)},
                      {"ZFDKLXZCLJ", Currency::fromInt(a.zfdklx)},
                      {"ZFZJZCLJ", Currency::fromInt(a.zfzj)},
                      {"SYLRZCLJ", Currency::fromInt(a.sylr)},
                      {"JXJYZCLJ", Currency::fromInt(a.jxjy)},
                      {"ZXFJKCHJLJ", Currency::fromInt(a.total)},
                      {"GXBZ", std::int64_t{a.gxbz}}});
    }
    static void deduction(const std::string& nsrid, const std::string& kclx, const std::string& from,
                          const std::string& to, const SqlValue& kcje, std::int64_t ydbz,
                          const std::string& bsnd = "2019") {
        InsertRow("QWT_ZXFJKC_KCJEB", {{"kjywrid", std::int64_t{TestEnv::AgentId}},
                                       {"nsrid", nsrid},
                                       {"bsnd", bsnd},
                                       {"kclx", kclx},
                                       {"kcyxqq", from},
                                       {"kcyxqz", to},
                                       {"kcje", kcje},
                                       {"ydbz", ydbz}});
    }
    static void monthly(const std::string& nsrid, const std::string& kclx, std::int64_t amount) {
        deduction(nsrid, kclx, "2019-01-01", "2019-12-31", Currency::fromInt(amount), 1);
    }
    static Amounts stored(const std::string& nsrid, const std::string& sdyf = "201907") {
        const auto rows = QueryRows("SELECT * FROM QWT_YKYJ_GZXJB WHERE NSRID = ? AND SDYF = ?", {nsrid, sdyf});
        if (rows.size() != 1) {
            ADD_FAILURE() << nsrid << ": " << rows.size() << " rows";
            return {};
        }
        const auto& row = rows.front();
        auto units = [&](const char* column) {
            const Currency value = amountOf(row, column);
            EXPECT_EQ(value, value.round(0, RoundMode::HalfUp)) << column << " of " << nsrid;
            return value.toInt(RoundMode::HalfUp);
        };
        return {units("ZNJYZCLJ"), units("ZFDKLXZCLJ"), units("ZFZJZCLJ"), units("SYLRZCLJ"),
                units("JXJYZCLJ"), units("ZXFJKCHJLJ"), std::stoll(row.at("GXBZ"))};
    }
    static std::string message(TAutoCalcZXFJKC& fill, std::int32_t* code = nullptr) {
        ComPtr<IErrorInfo> error;
        fill.GetErrorInfo(error);
        if (code) *code = error->GetErrorCode();
        return MessageOf(error.get());
    }

    std::optional<CalcEnv> env;
    ComPtr<INsrItems> list;
};

TEST_F(AutoDeductTest, OverwriteFillsValidAmountsAndClearsTheRest) {
    // Both ranges: every row of the month, or the listed payees' rows only.
    for (bool allPayees : {true, false}) {
        SCOPED_TRACE(allPayees ? "all payees" : "listed payees");
        ClearCalcTables();
        Execute("DELETE FROM QWT_ZXFJKC_KCJEB");
        TestEnv::get().payees()->NewNsrItems(list);

        payee("A", encodeDate(2019, 3, 15));  // hired 15 March: five months to July
        wageRow("A");
        deduction("A", "0201", "2019-01-01 00:00:00", "20191231", Currency::fromInt(1000), 1);
        deduction("A", "0203", "2019-01-01", "2019-12-31", Currency::fromInt(9000), 0);  // not filled
        deduction("A", "0202", "2019-01-01", "2019-12-31", Currency::fromInt(500), 1, "2018");  // other year

        payee("B");  // loan interest and rent both declared: neither is filled
        wageRow("B", {.zfdklx = 300, .total = 300});
        monthly("B", "0204", 1000);
        monthly("B", "0205", 1500);
        monthly("B", "0206", 2000);

        payee("C");
        wageRow("C");
        // 1,200.125 a month for January to March: 3,600.375, written to the cent.
        deduction("C", "0202", "2019-01-01", "2019-03-31", std::string("1200.125"), 1);

        payee("D");  // nothing valid any more: the earlier fill is cleared
        wageRow("D", {.znjy = 500, .total = 500});
        deduction("D", "0201", "2019-09-01", "2019-12-31", Currency::fromInt(1000), 1);

        payee("F");  // a wage row without deductions and without a total stays untouched
        wageRow("F");

        wageRow("X", {.sylr = 300, .total = 300});  // not in the list
        monthly("X", "0206", 2000);
        wageRow("A", {.znjy = 700, .total = 700}, "201906");  // another month

        auto view = makeCom<RecordingProgressView>();
        TAutoCalcZXFJKC fill("201907", list.get(), view.get());
        fill.SetRangeOption(allPayees);
        ASSERT_EQ(fill.AutoDeduct(), 0) << message(fill);
        std::int32_t code = 0;
        EXPECT_EQ(message(fill, &code), filledMessage(3));
        EXPECT_EQ(code, 1);

        EXPECT_EQ(stored("A"), (Amounts{.znjy = 5000, .total = 5000, .gxbz = 1}));
        EXPECT_EQ(stored("B"), (Amounts{.sylr = 14000, .total = 14000, .gxbz = 1}));
        const auto c = QueryRows("SELECT JXJYZCLJ, ZXFJKCHJLJ, GXBZ FROM QWT_YKYJ_GZXJB WHERE NSRID = 'C'");
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(amountOf(c[0], "JXJYZCLJ"), Currency::fromRaw(36003800));
        EXPECT_EQ(amountOf(c[0], "ZXFJKCHJLJ"), Currency::fromRaw(36003800));
        EXPECT_EQ(c[0].at("GXBZ"), "1");
        EXPECT_EQ(stored("D"), (Amounts{.gxbz = 1}));
        EXPECT_EQ(stored("F"), Amounts{});
        const Amounts outside = allPayees ? Amounts{.gxbz = 1} : Amounts{.sylr = 300, .total = 300};
        EXPECT_EQ(stored("X"), outside);
        EXPECT_EQ(stored("A", "201906"), (Amounts{.znjy = 700, .total = 700}));

        ASSERT_EQ(view->starts.size(), 2u);
        EXPECT_EQ(view->starts[0].text, "正在准备专项附加扣除自动抵扣，请稍候...");
        EXPECT_EQ(view->starts[1].text, "正在进行专项附加扣除自动抵扣，请稍候...");
        EXPECT_EQ(view->starts[1].caption, "进度");
        EXPECT_TRUE(view->balanced());
        EXPECT_GT(view->messageCalls, 0);
    }
}

TEST_F(AutoDeductTest, NoCoverKeepsEnteredAmounts) {
    payee("A");  // children's education entered as 2,000 stays although 6,000 is computed
    wageRow("A", {.znjy = 2000, .total = 2000});
    deduction("A", "0201", "2019-01-01", "2019-12-31", Currency::fromInt(6000), 0);
    monthly("A", "0206", 1000);

    payee("B");  // loan interest entered: kept, rent becomes 0
    wageRow("B", {.zfdklx = 1000, .total = 1000});
    monthly("B", "0204", 1000);
    monthly("B", "0205", 1500);

    payee("C");  // rent entered: kept, loan interest becomes 0
    wageRow("C", {.zfzj = 1500, .total = 1500});
    monthly("C", "0204", 1000);

    payee("D");  // nothing entered: both computed amounts are written
    wageRow("D");
    monthly("D", "0204", 1000);
    monthly("D", "0205", 1500);

    payee("E");  // entered amounts without a deduction: untouched
    wageRow("E", {.jxjy = 800, .total = 800});

    payee("G");  // a deduction but no wage row of the month: nothing to write
    monthly("G", "0201", 1000);

    auto view = makeCom<RecordingProgressView>();
    TAutoCalcZXFJKC fill("201907", list.get(), view.get());
    ASSERT_EQ(fill.AutoDeductNoCover(), 0) << message(fill);
    EXPECT_EQ(message(fill), filledMessage(4));

    EXPECT_EQ(stored("A"), (Amounts{.znjy = 2000, .sylr = 7000, .total = 9000, .gxbz = 1}));
    EXPECT_EQ(stored("B"), (Amounts{.zfdklx = 1000, .total = 1000, .gxbz = 1}));
    EXPECT_EQ(stored("C"), (Amounts{.zfzj = 1500, .total = 1500, .gxbz = 1}));
    EXPECT_EQ(stored("D"), (Amounts{.zfdklx = 7000, .zfzj = 10500, .total = 17500, .gxbz = 1}));
    EXPECT_EQ(stored("E"), (Amounts{.jxjy = 800, .total = 800}));
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM QWT_YKYJ_GZXJB WHERE NSRID = 'G'"), "0");
    ASSERT_EQ(view->starts.size(), 1u);
    EXPECT_EQ(view->starts[0].text, "正在进行专项附加扣除自动抵扣，请稍候...");
    EXPECT_TRUE(view->balanced());
}

TEST_F(AutoDeductTest, FillOptionsOfTheWageManager) {
    struct Case {
        const char* params;
        Amounts a;  // the listed payee: 2,000 entered, 6,000 computed
        Amounts x;  // a payee outside the list with a total of 300
    };
    const Amounts kept{.znjy = 2000, .total = 2000};
    const Amounts filled{.znjy = 6000, .total = 6000, .gxbz = 1};
    const Amounts outside{.sylr = 300, .total = 300};
    const Case cases[] = {
        {"FG=1;FW=1;", filled, Amounts{.gxbz = 1}},
        {"FG=1;", filled, Amounts{.gxbz = 1}},
        {"FG=1;FW=2;", filled, outside},
        {"FG=0;FW=1;", Amounts{.znjy = 2000, .total = 2000, .gxbz = 1}, outside},
        {"", Amounts{.znjy = 2000, .total = 2000, .gxbz = 1}, outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        ClearCalcTables();
        Execute("DELETE FROM QWT_ZXFJKC_KCJEB");
        TestEnv::get().payees()->NewNsrItems(list);
        payee("A");
        wageRow("A", kept);
        deduction("A", "0201", "2019-01-01", "2019-12-31", Currency::fromInt(6000), 0);
        wageRow("X", outside);

        ComPtr<IErrorInfo> message;
        ASSERT_EQ(AutoFillSpecialDeductions(c.params, list.get(), nullptr, message), 0) << MessageOf(message.get());
        EXPECT_EQ(MessageOf(message.get()), filledMessage(1));
        EXPECT_EQ(stored("A"), c.a);
        EXPECT_EQ(stored("X"), c.x);
    }
}

TEST_F(AutoDeductTest, TheMonthIsTheDeclarationManagers) {
    env->setMonth("201905");
    payee("A");
    wageRow("A", {}, "201905");
    wageRow("A", {}, "201907");
    monthly("A", "0206", 2000);
    ComPtr<IErrorInfo> message = qwt::CreateErrorInfo();  // the caller's own is filled in place
    ASSERT_EQ(AutoFillSpecialDeductions("FG=1;", list.get(), nullptr, message), 0);
    EXPECT_EQ(MessageOf(message.get()), filledMessage(1));
    EXPECT_EQ(stored("A", "201905").sylr, 10000);
    EXPECT_EQ(stored("A", "201907"), Amounts{});
}

TEST_F(AutoDeductTest, FailuresLeaveTheRowsAsTheyWere) {
    payee("A");
    wageRow("A", {.znjy = 500, .total = 500});
    monthly("A", "0206", 2000);
    payee("B");
    wageRow("B");
    monthly("B", "0206", 1000);

    {
        // The clearing fails: nothing is written and the fill fails.
        RefusedWrites refused("QWT_YKYJ_GZXJB");
        TAutoCalcZXFJKC fill("201907", list.get(), nullptr);
        EXPECT_EQ(fill.AutoDeduct(), -1);
        std::int32_t code = 0;
        const std::string text = message(fill, &code);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(text.rfind("清除数据失败:", 0), 0u) << text;
        EXPECT_NE(text.find("refused by test"), std::string::npos) << text;
    }
    EXPECT_EQ(stored("A"), (Amounts{.znjy = 500, .total = 500}));
    EXPECT_EQ(stored("B"), Amounts{});

    {
        // Writes of every row refused while nothing needs clearing: each payee is left out of
        // the count, the fill itself ends.
        RefusedWrites refused("QWT_YKYJ_GZXJB");
        TAutoCalcZXFJKC fill("201907", list.get(), nullptr);
        EXPECT_EQ(fill.AutoDeductNoCover(), 0);
        EXPECT_EQ(message(fill), filledMessage(0));
    }
    EXPECT_EQ(stored("A"), (Amounts{.znjy = 500, .total = 500}));

    {
        // An income month that is no month is refused before anything is read.
        TAutoCalcZXFJKC fill("2019", list.get(), nullptr);
        EXPECT_EQ(fill.AutoDeduct(), -1);
        EXPECT_EQ(message(fill), "参数【2019】不是有效的所得月份。");
    }
    {
        // Without a list nothing is computed; the overwrite of every row still clears.
        TAutoCalcZXFJKC fill("201907", nullptr, nullptr);
        EXPECT_EQ(fill.AutoDeduct(), 0);
        EXPECT_EQ(message(fill), filledMessage(0));
    }
    EXPECT_EQ(stored("A"), (Amounts{.gxbz = 1}));
}

}  // namespace
}  // namespace qwt::wagetax::test
