// The employment-type dialogs: the formula and its detail entry, the view mode, the tax-free
// limit of the contract-termination compensation.
#include "kernel/intf/nonresitems.h"
#include "nonres/views/editdialogs.h"
#include "nonres/views/editdlg_wages.h"
#include "nonres/views/tests/editdlg_fixture.h"
#include "testing/support/checks.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::nonres::views::test {
namespace {

// Opens the employment-type dialogs modally and works them as a clerk would, by picking a payee,
// typing amounts and pressing the buttons. As the dialog call blocks, the callback given to
// WhenModal must be registered before it and does its checks while the dialog is open. The
// dialog's answer and the manager's list of records then show what was stored. A dialog opened
// with femAdd answers true once a record was saved, even if it is dismissed later, while femView
// answers false.
class NrWagesTest : public NrEditTest {};

TEST_F(NrWagesTest, AFormulaWithDetailsTakesTheIncomeFromThemOnly) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("工资甲", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerWJRZCGZXJ>();
    WhenModal<TfrmEditWJRZCGZXJ>([](TfrmEditWJRZCGZXJ& d) {
        CloseWhenDone closer{d};
        EXPECT_EQ(d.cbxSYGS->itemText(0), QStringLiteral("-请选择-"));
        // The count includes the prompt at index 0, so seven entries can really be chosen.
        EXPECT_EQ(d.cbxSYGS->count(), 8);  // the two formulas of a whole income are not offered
        // findText compares whole texts by default, and -1 means that no entry has this one.
        EXPECT_EQ(d.cbxSYGS->findText(QStringLiteral("公式(5) 有住所居民")), -1);
        Pick(d.edtXM, QStringLiteral("工资甲"));
        // Without a formula the income is typed and the tax follows it.
        EXPECT_FALSE(d.btnLLMX->isEnabled());
        Type(d.edtEdtSRE, "30000");
        // The tax must already be above zero here, which shows that the income field takes input
        // as long as no formula is chosen.
        const QString taxed = d.edtEdtYNSE->text();
        EXPECT_NE(taxed, QStringLiteral("0.00"));
        ASSERT_TRUE(Choose(d.cbxSYGS, QStringLiteral("公式(1) 不超过90天(非高管)")));
        EXPECT_TRUE(d.btnLLMX->isEnabled());
        // The income is read again after the choice of the formula, since that choice may itself
        // change the field. Only the key press that follows has to leave it as it is.
        const QString income = d.edtEdtSRE->text();
        d.edtEdtSRE->setFocus();
        QTest::keyClicks(d.edtEdtSRE, QStringLiteral("9"));
        EXPECT_EQ(d.edtEdtSRE->text(), income);
        Dismiss(d);
    });
    ExecuteFJMEditDialog("WJRZCGZXJ", m, nullptr, femAdd);
}

// The income is taken as typed or refused naming the field, the text kept and nothing stored; after
// a record's save the cleared editor holds nothing of it.
TEST_F(NrWagesTest, TheIncomeIsTakenAsTypedOrRefusedByNameAndTheNextRecordStartsEmpty) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("收入戊", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerWJRZCGZXJ>();
    // Each input breaks a different rule: a negative sign, an exponent, 21 digits where 12 are
    // allowed, letters, and three decimals where two are allowed. The message quotes the input
    // exactly as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"-100", "【收入】：[-100]不是正确的金额数据格式：不能为负数。"},
        {"1e20", "【收入】：[1e20]不是正确的金额数据格式。"},
        {"123456789012345678901", "【收入】：[123456789012345678901]数据过大或者过小：最多12位。"},
        {"abc", "【收入】：[abc]不是正确的金额数据格式。"},
        {"1234.567", "【收入】：[1234.567]不是正确的金额数据格式：最多2位小数。"},
    };
    WhenModal<TfrmEditWJRZCGZXJ>([&](TfrmEditWJRZCGZXJ& d) {
        CloseWhenDone closer{d};
        // Active, so that the fields get the focus events the clerk's clicks and Tab give them.
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        Pick(d.edtXM, QStringLiteral("收入戊"));
        for (const auto& [typed, refusal] : cases) {
            // The checks are the same for each input, so the trace is what tells which one failed.
            SCOPED_TRACE(typed);
            Type(d.edtEdtSRE, typed);
            // Tab takes the focus away from the field. Leaving it must not reformat the text or
            // turn it into zero, or the clerk would no longer see what was refused.
            QTest::keyClick(d.edtEdtSRE, Qt::Key_Tab);
            EXPECT_EQ(d.edtEdtSRE->text().toStdString(), typed) << "left as typed";
            // The messages are emptied before each save so that the comparison below covers this
            // click alone. It compares the whole list, so a second message would fail it as well.
            ui().clear();
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
            EXPECT_EQ(ui().messages(), std::vector<std::string>{refusal});
            EXPECT_EQ(d.edtEdtSRE->text().toStdString(), typed) << "kept for correction";
            EXPECT_FALSE(d.Saved());
        }
        // The same dialog goes on after five refusals: a correct amount must be accepted without
        // picking the payee again.
        Type(d.edtEdtSRE, "10000");
        ui().clear();
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(Said("新增成功！")) << testing::PrintToString(ui().messages());
        EXPECT_EQ(d.edtEdtSRE->text(), QStringLiteral("0.00"));
        // The field is entered and left once more, because a value remembered from the saved
        // record could come back at that moment, when its text alone already looks empty.
        d.edtEdtSRE->setFocus();
        QTest::keyClick(d.edtEdtSRE, Qt::Key_Tab);
        EXPECT_EQ(d.edtEdtSRE->text(), QStringLiteral("0.00")) << "nothing of the record before";
        Dismiss(d);
    });
    EXPECT_TRUE(ExecuteFJMEditDialog("WJRZCGZXJ", m, nullptr, femAdd));
    ComPtr<IQWT_FJM_TaxItems> all;
    m->GetAllTaxItems(all);
    ASSERT_TRUE(all);
    // Six saves were tried and one record exists, so none of the refused inputs left a row behind.
    ASSERT_EQ(all->GetCount(), 1) << "only the corrected record";
    ComPtr<IQWT_FJM_TaxItem> stored;
    all->GetTaxItem(0, stored);
    EXPECT_EQ(stored->GetSRE(), Currency::fromInt(10000));
}

TEST_F(NrWagesTest, ViewModeLocksEverythingAndClosesWithoutAsking) {
    QWT_REQUIRE_VIEWSENV();
    auto payee = AddForeigner("查看乙", 10);
    ASSERT_TRUE(payee);
    auto m = Manager<IQWT_FJM_TaxItemManagerWJRYSYJJ>();
    // A stored record, made as the dialog makes one.
    WhenModal<TfrmFJMEditWJRYSYJJ>([](TfrmFJMEditWJRYSYJJ& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("查看乙"));
        Type(d.edtEdtSRE, "12000");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        Dismiss(d);
    });
    // The view below needs this record, so the test stops here if the save did not work.
    ASSERT_TRUE(ExecuteFJMEditDialog("WJRYSYJJ", m, nullptr, femAdd));
    ComPtr<IQWT_FJM_TaxItems> all;
    m->GetAllTaxItems(all);
    ASSERT_TRUE(all && all->GetCount() == 1);
    ComPtr<IQWT_FJM_TaxItem> stored;
    all->GetTaxItem(0, stored);
    // What the add reported is dropped before the view opens.
    ui().clear();
    WhenModal<TfrmFJMEditWJRYSYJJ>([](TfrmFJMEditWJRYSYJJ& d) {
        CloseWhenDone closer{d};
        EXPECT_TRUE(d.lblSysTitleText()->text().endsWith(QStringLiteral(" 浏览")));
        // The dialog itself is on screen at this point, so a false answer means that the button is
        // hidden and not merely that its window is.
        EXPECT_FALSE(d.btnSave->isVisible());
        EXPECT_FALSE(d.btnLLMX->isEnabled());
        EXPECT_FALSE(d.Label13->isEnabled());
        EXPECT_FALSE(d.edtEdtSRE->isEnabled());
        EXPECT_FALSE(d.edtXM->isEnabled());
        // The locked fields still have to show the stored values: 12000 was typed and comes back
        // with two decimals.
        EXPECT_EQ(d.edtEdtSRE->text(), QStringLiteral("12000.00"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_FALSE(ExecuteFJMEditDialog("WJRYSYJJ", m, stored, femView));
    EXPECT_EQ(Count("MessageDlg"), 0);
}

TEST_F(NrWagesTest, CompensationIsTaxFreeUpToThreeAverageWages) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("补偿丙", 10));
    // The average wages written below hold for 2019.
    TestEnv::get().setMonths("201901", "201901");
    // The wage is set by a local object that lives to the end of the test, so it is in place
    // during the whole run of the dialog.
    testsupport::AnnualAverageWage wage("50000");
    auto m = Manager<IQWT_FJM_TaxItemManagerJCLDHTYCXBC>();
    WhenModal<TfrmEditJCLDHTYCXBC>([this](TfrmEditJCLDHTYCXBC& d) {
        CloseWhenDone closer{d};
        // Three times the wage of 50000 gives the limit of 150000.
        EXPECT_EQ(d.TaxFreeLimit(), Currency::fromInt(150000));
        EXPECT_EQ(d.lblTips->text(), QStringLiteral("温馨提示：本地年平均工资为：50000.00元"));
        Pick(d.edtXM, QStringLiteral("补偿丙"));
        // The income is over the limit: 150000 of the 200000 is filled in as tax-free and the
        // remaining 50000 is taxable.
        Type(d.edtEdtSRE, "200000");
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("150000.00"));
        EXPECT_EQ(d.edtEdtYNSSDE->text(), QStringLiteral("50000.00"));
        // The income is now below the limit, so all of it is tax-free. The field has to come down
        // from 150000 to 100000 by itself, and no warning may appear for an amount the dialog
        // filled in.
        Type(d.edtEdtSRE, "100000");
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("100000.00"));
        EXPECT_FALSE(Said("免税收入不能大于年平均工资的3倍！"));
        // One yuan over the limit, entered by hand, is enough for the warning. The text is not cut
        // back to 150000 but stays for the clerk to correct.
        Type(d.edtEdtMSSD, "150001");
        EXPECT_TRUE(Said("免税收入不能大于年平均工资的3倍！"));
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("150001"));
        Dismiss(d);
    });
    ExecuteFJMEditDialog("JCLDHTYCXBC", m, nullptr, femAdd);
}

TEST_F(NrWagesTest, EquityIncentiveTakesThePaidTaxAndTheYearsIncome) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("股权丁", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerGPQQXQSR>();
    WhenModal<TfrmEditGPQQXQSR>([](TfrmEditGPQQXQSR& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("股权丁"));
        EXPECT_FALSE(d.edtEdtYSBSE->isReadOnly());
        Type(d.edtEdtSRE, "50000");
        // The tax before any payment serves as the base, so the test does not depend on the rate
        // table. It has to be above zero for the subtraction below to mean something.
        const double tax = d.edtEdtSJYNSE->text().toDouble();
        EXPECT_GT(tax, 0.0);
        // Tax already paid comes off the tax due one for one: 100 paid lowers the result by
        // exactly 100.
        Type(d.edtEdtYSBSE, "100");
        EXPECT_DOUBLE_EQ(d.edtEdtSJYNSE->text().toDouble(), tax - 100);
        Dismiss(d);
    });
    ExecuteFJMEditDialog("GPQQXQSR", m, nullptr, femAdd);
}

}  // namespace
}  // namespace qwt::nonres::views::test
