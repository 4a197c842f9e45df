// The wage manager's month operations: the copy of the previous month (its report, its results
// and its all-or-nothing save), the checks and total of the special additional deductions and
// the months declared before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "wagetax/core/managers/gzxj_support.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/wagewyid.h"
#include "wagetax/core/tests/managers/gzxj_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestEnv;

namespace gzxj_premonth_cases {  // named: batched compilation puts other files beside this one

const std::string kHead = std::string("正常工资薪金所得 复制上月当期数据\r\n") + std::string(51, '=') +
                          "\r\n提醒：复制成功的数据如需填写专项附加扣除的还需您手动补充，您也可以通过\r\n"
                          "【预填专项附加扣除】功能自动生成。\r\n" +
                          std::string(51, '=') + "\r\n";
const std::string kHint = "，本期专项扣除一般不会大于本期收入，请注意核实。\r\n";
const std::string kExists = "，该人员数据已存在，不能覆盖。\r\n";

class PreMonthTest : public WageManagerTest {
protected:
    std::string who(const char* nsrid) {
        ComPtr<INsrItem> p;
        loaded_->GetNsrItemByNSRID(nsrid, p);
        return gzxj::PayeeLine(p.get());
    }
    std::int32_t import(IQWT_YKYJ_TaxItems* target = nullptr) {
        return wages_->ImportFromPreMonth("201901", 0, nullptr, target);  // copies 201812
    }
};

// The report for every share of copied records: all, some with and without hints, none.
TEST_F(PreMonthTest, TheReportTellsWhatWasCopiedWhatWasRefusedAndWhy) {
    struct Case {
        const char* name;
        bool hinted;         // P0001's special deduction above its income
        bool presentP0002;   // P0002 has a row of the month already
        bool foreignP0001;   // P0001 is not an employee (current period)
        std::int32_t result;
        int copied;
    };
    const Case cases[] = {
        {"all", false, false, false, 0, 2},
        {"all with a hint", true, false, false, 0, 2},
        {"some", false, true, false, 0, 1},
        {"some with a hint", true, true, false, 0, 1},
        {"none", false, true, true, 6, 0},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM QWT_YKYJ_GZXJB");
        TestEnv::get().setMonths(c.foreignP0001 ? "201901" : "201902", "201901");
        payee("P0001", c.foreignP0001 ? 20 : 10);
        payee("P0002");
        wageRow("P0001", "201812", "100", c.hinted ? "300" : "0");
        wageRow("P0002", "201812", "8000");
        if (c.presentP0002) wageRow("P0002", "201901", "1");
        std::string expected = kHead;
        const std::string p1 = who("P0001"), p2 = who("P0002");
        if (c.copied == 2)
            expected += "成功复制【2】条，失败【0】条。" + (c.hinted ? "提醒；\r\n" + p1 + kHint : std::string());
        else if (c.copied == 1 && c.hinted)
            expected += "成功复制【1】条，提醒：\r\n" + p1 + kHint + "失败【1】条，失败原因：\r\n" + p2 + kExists;
        else if (c.copied == 1)
            expected += "成功复制【1】条，失败【1】条，失败原因：\r\n" + p2 + kExists;
        else  // visited from the last record to the first
            expected += "成功复制【0】条，失败【2】条，失败原因：\r\n" + p2 + kExists + p1 + "，人员类型为[非雇员]。\r\n";
        auto target = newList();
        EXPECT_EQ(import(target.get()), c.result) << c.name;
        EXPECT_EQ(wageReport(), expected) << c.name;
        EXPECT_EQ(target->GetCount(), c.copied) << c.name;
        const auto month = monthRowsOf("201901");
        EXPECT_EQ(month.size(), static_cast<std::size_t>(c.copied + (c.presentP0002 ? 1 : 0))) << c.name;
    }
}

TEST_F(PreMonthTest, ACopiedRowIsTheCurrentMonthsWithoutAccumulatedDeductions) {
    payee("P0001");
    wageRow("P0001", "201812", "8000.5", "300", "0", "600", "4800");
    auto target = newList();
    ASSERT_EQ(import(target.get()), 0) << wageError().second;
    auto month = monthRowsOf("201901");
    ASSERT_EQ(month.size(), 1u);
    auto& row = month[0];
    EXPECT_EQ(amountOf(row, "SRE"), money("8000.5"));
    EXPECT_EQ(amountOf(row, "JBYLAOBXF"), money("300"));
    EXPECT_EQ(amountOf(row, "ZNJYZCLJ"), Currency());
    EXPECT_EQ(amountOf(row, "ZXFJKCHJLJ"), Currency());
    // A deduction standard that differs from the previous month's replaces the basic deduction;
    // the same one leaves the stored deduction.
    auto parameters = GetCodeDict(&ICodeDictService::GetZHCSCodeDict);
    ASSERT_TRUE(parameters);
    const Currency standard = parameters->GetYZSFYKCS();
    EXPECT_EQ(amountOf(row, "JCFY"), standard != parameters->GetYZSFYKCSBySDYF("201812") ? standard : money("4800"));
    EXPECT_EQ(row["GXBZ"], "1");
    EXPECT_EQ(row["QSRQ"], "2019-01-01");
    EXPECT_EQ(row["ZZRQ"], "2019-01-31");
    EXPECT_EQ(row["KJYF"], "201902");
    EXPECT_NE(row["WYID"], "OLD");
    EXPECT_TRUE(IsWageWYID(row["WYID"]));
    // The previous month is untouched and the manager's own records are not added to.
    EXPECT_EQ(monthRowsOf("201812").size(), 1u);
    ComPtr<IQWT_YKYJ_TaxItems> own;
    wages_->GetAllTaxItems(own);
    EXPECT_EQ(own ? own->GetCount() : 0, 0);
    EXPECT_EQ(target->GetCount(), 1);
}

TEST_F(PreMonthTest, RefusalsAndWhatTheyLeave) {
    // Nothing in the previous month.
    EXPECT_EQ(import(), 6);
    EXPECT_EQ(wageError(), std::make_pair(2, std::string("没有可处理的数据！")));
    // A previous month that is not before the current one.
    EXPECT_EQ(wages_->ImportFromPreMonth("201902", 0, nullptr, nullptr), -1);
    EXPECT_EQ(wageError(), std::make_pair(2002026, std::string("不支持从[201901]所得月份数据生成[201901]所得月份明细数据。")));
    // A declared month.
    doubles_->declare->declared = true;
    EXPECT_EQ(import(), -1);
    EXPECT_EQ(wageError().first, 2002004);
}

// The copy never half-applies: a row the database refuses, or a refusal of every record, leaves
// the month as it was, and the user is told why.
TEST_F(PreMonthTest, ASaveThatFailsTakesTheWholeCopyBack) {
    payee("P0001");
    payee("P0002");
    wageRow("P0001", "201812", "100");
    wageRow("P0002", "201812", "200");
    exec("CREATE TRIGGER wage_refuse BEFORE INSERT ON QWT_YKYJ_GZXJB WHEN NEW.NSRID = 'P0002' AND NEW.SDYF = '201901' "
         "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    auto target = newList();
    EXPECT_EQ(import(target.get()), -1);
    const std::string text = wageReport();
    EXPECT_NE(text.find("本次复制已全部撤销"), std::string::npos) << text;
    EXPECT_NE(text.find("拒绝写入"), std::string::npos) << text;
    EXPECT_TRUE(monthRowsOf("201901").empty());
    EXPECT_EQ(target->GetCount(), 0);

    // A record refused by its checks (a negative housing fund) and one already present: 6, and
    // nothing written in between stays.
    exec("DROP TRIGGER wage_refuse");
    exec("DELETE FROM QWT_YKYJ_GZXJB WHERE SDYF='201812' AND NSRID='P0001'");
    wageRow("P0001", "201812", "100", "0", "-5");
    wageRow("P0002", "201901", "1");
    EXPECT_EQ(import(), 6);
    const std::string none = wageReport();
    EXPECT_NE(none.find("成功复制【0】条，失败【2】条，失败原因："), std::string::npos) << none;
    EXPECT_NE(none.find(who("P0001") + "，项目[住房公积金]不能小于零！"), std::string::npos) << none;
    EXPECT_EQ(monthRowsOf("201901").size(), 1u);
}

TEST_F(PreMonthTest, CanImportOnlyFromAnEarlierMonthWithRows) {
    EXPECT_FALSE(wages_->CanImportFromPreMonth("201902"));
    EXPECT_EQ(wageError().first, 2002026);
    EXPECT_FALSE(wages_->CanImportFromPreMonth("201901"));
    payee("P0001");
    wageRow("P0001", "201812", "100");
    EXPECT_TRUE(wages_->CanImportFromPreMonth("201901"));
    // A correction of a month whose next month is declared: no copy, no message.
    auto info = makeCom<TYKYJDeclareInfo>();
    info->SetSDYF("201901");
    info->SetSBLX(1);
    doubles_->declare->records.push_back(ComPtr<IQWT_DeclareInfo>(info.get()));
    doubles_->declare->nextDeclared = 1;
    EXPECT_FALSE(wages_->CanImportFromPreMonth("201901"));
    EXPECT_EQ(wageError().second, "");
}

// Leaving dates NULL, empty and 0100-01-01 are none; a date on or before the period end is a
// departure.
TEST_F(PreMonthTest, DeductionCheckListsLeaversWithoutAndStayersWithUndownloadedDeductions) {
    struct Case {
        const char* nsrid;
        const char* lzrq;
        std::int32_t sbfs;
        const char* lj;
        bool downloaded;
        bool left, undownloaded;
    };
    const Case cases[] = {
        {"P0001", "2019-01-31", 0, "0", false, true, false},     // left at the period end, no deduction
        {"P0002", "2019-01-15", 0, "100", false, false, false},  // left, but has a deduction
        {"P0003", nullptr, 1, "100", false, false, true},        // employed, entered by hand
        {"P0004", "", 1, "100", false, false, true},
        {"P0005", "0100-01-01", 1, "100", false, false, true},
        {"P0006", nullptr, 1, "100", true, false, false},        // downloaded for the year
        {"P0007", nullptr, 0, "100", false, false, false},       // another filing mode
        {"P0008", "2019-02-01", 1, "0", false, false, false},    // leaves later, no deduction
    };
    for (const auto& c : cases) {
        payee(c.nsrid);
        staffRow(c.nsrid, c.lzrq, c.sbfs);
        wageRow(c.nsrid, "201901", "100", "0", "0", c.lj);
        if (c.downloaded)
            exec("INSERT INTO QWT_ZXFJKC_KCJEB (kjywrid, nsrid, bsnd) VALUES (?, ?, '2019')", [&](IDBCommand* cmd) {
                cmd->BindInt64(1, TestEnv::AgentId);
                cmd->BindText(2, c.nsrid);
            });
    }
    exec("UPDATE QWT_YKYJ_GZXJB SET ZZRQ='2019-01-31'");
    ComPtr<INsrItems> left, undownloaded;
    ASSERT_EQ(wages_->CheckZxfjkcYTJE(0, left, undownloaded), 0);
    ASSERT_TRUE(left && undownloaded);
    for (const auto& c : cases) {
        EXPECT_EQ(left->IndexOfNSRID(c.nsrid) >= 0, c.left) << c.nsrid;
        EXPECT_EQ(undownloaded->IndexOfNSRID(c.nsrid) >= 0, c.undownloaded) << c.nsrid;
    }
}

TEST_F(PreMonthTest, ChangeCheckComparesTheSixAccumulatedDeductions) {
    auto wage = [&](const char* znjyzc, const char* month) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        EXPECT_EQ(wages_->NewTaxItem(r, "0101"), 0);
        ComPtr<IQWT_YKYJ_BQZXFJKC> lj, bq;
        r.as<IQWT_YKYJ_TaxItemGZXJ>()->GetLJZXFJKC(lj);
        r.as<IQWT_YKYJ_TaxItemGZXJ>()->GetBQZXFJKC(bq);
        lj->SetZNJYZC(money(znjyzc));
        bq->SetZNJYZC(money(month));
        return r;
    };
    auto a = wage("1000", "0"), same = wage("1000", "500"), other = wage("1000.01", "0");
    auto foreign = makeCom<TTestTaxItem>();
    struct Case {
        IQWT_YKYJ_TaxItem* subject;
        IQWT_YKYJ_TaxItem* reference;
        std::int32_t result;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, nullptr, -1, "待检查对象或者参照对象不存在。"},
        {foreign.get(), a.get(), -1, "不支持该待检查对象。"},
        {a.get(), nullptr, -1, "不支持该参照对象。"},
        {a.get(), same.get(), 0, ""},  // only the month's amount differs
        {a.get(), other.get(), 1,
         "您手工填写了累计专项附加扣除，请确保依法合规享受扣除，不得虚假申报。建议优先使用【预填专项附加扣除】功能填报。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wages_->CheckZxfjkcChanged(0, c.subject, c.reference), c.result) << c.message;
        EXPECT_EQ(wageError().second, c.message);
    }
}

TEST_F(PreMonthTest, TotalOfAccumulatedDeductionsAndDeclaredMonths) {
    EXPECT_EQ(wages_->GetTotalZXFJKCHJLJ(), Currency());
    wageRow("P0001", "201901", "1", "0", "0", "100.25");
    wageRow("P0002", "201901", "1", "0", "0", "200.5");
    wageRow("P0002", "201812", "1", "0", "0", "999");
    EXPECT_EQ(wages_->GetTotalZXFJKCHJLJ(), money("300.75"));

    auto declared = [&](const char* sdyf, std::int32_t sbbz) {
        auto info = makeCom<TYKYJDeclareInfo>();
        info->SetSDYF(sdyf);
        info->SetSBBZ(sbbz);
        doubles_->declare->records.push_back(ComPtr<IQWT_DeclareInfo>(info.get()));
    };
    declared("201811", 2);
    declared("201812", 0);  // not declared
    declared("201810", 2);
    declared("201811", 2);  // a second declaration of one month
    declared("201901", 2);  // the current month
    std::string months;
    wages_->GetHistorySBYFList(months);
    EXPECT_EQ(months, "2018年11月\r\n2018年10月\r\n");
}

}  // namespace gzxj_premonth_cases
}  // namespace qwt::wagetax::test
