// The classified-income dialogs: interest and dividends, incidental income, property lease and
// property transfer with its cost-basis voucher.
#include "kernel/intf/nonresincome.h"
#include "nonres/views/editdialogs.h"
#include "nonres/views/editdlg_other.h"
#include "nonres/views/editdlg_qtdetail.h"
#include "nonres/views/tests/editdlg_fixture.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::nonres::views::test {
namespace {

// Each test drives one modal edit dialog from inside. WhenModal registers a callback, and only
// then does ExecuteFJMEditDialog or ShowQTDetail open the dialog, so the checks run while that
// call has not yet returned. Where a payee is picked, AddForeigner has to come first, as the name
// must exist when Pick looks for it. Choosing an item or typing an amount makes the dialog
// recalculate, and the tests read the result from the other fields as text with two decimals. What
// was saved is checked after the dialog has closed, in the database or in the record handed to it.
class NrOtherTest : public NrEditTest {};

TEST_F(NrOtherTest, BondInterestIsTaxFreeAndOnlyDividendsTakeTheReducedRatio) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("利息甲", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerLGH>();
    WhenModal<TfrmEditLGH>([](TfrmEditLGH& d) {
        // An ASSERT that fails in here leaves the callback only, not the test. The closer is a
        // local object, so its destructor runs on that early exit too.
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("利息甲"));
        EXPECT_EQ(d.cbbEdtSDXM->currentText(), QStringLiteral("－请选择－"));
        // The reduced-inclusion ratio: listed shares, third-board shares and depositary receipts.
        const struct {
            const char* item;
            bool ratio;
        } items[] = {{"上市公司股息红利所得(沪市、深市、创业板)", true},
                     {"三板市场股息红利所得", true},
                     {"持有创新企业境内发行存托凭证", true},
                     {"储蓄存款利息所得", false},
                     {"其他利息、股息、红利所得", false}};
        // The items are chosen one after another in the same dialog, the three with the ratio
        // first. The last two therefore also prove that the ratio box is switched off again after
        // it was on.
        for (const auto& c : items) {
            ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromUtf8(c.item))) << c.item;
            EXPECT_EQ(d.cbbEdtJJBL->isEnabled(), c.ratio) << c.item;
        }
        // The loop left "其他利息、股息、红利所得" chosen, which is taxable, so nothing of the 1000 may appear
        // as tax-free.
        Type(d.edtEdtSRE, "1000");
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("0.00"));
        // The same dialog moves from a taxable item to a tax-free one: the whole 2000 becomes
        // tax-free and the tax falls to 0.00.
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("国债利息")));
        Type(d.edtEdtSRE, "2000");
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("2000.00"));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("0.00"));
        // A second amount with the item unchanged shows that the tax-free figure follows the
        // income and does not stay at the 2000 it was first filled with.
        Type(d.edtEdtSRE, "3000");
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("3000.00"));
        Dismiss(d);
    });
    ExecuteFJMEditDialog("LGH", m, nullptr, femAdd);
}

TEST_F(NrOtherTest, TheExpiredPensionItemCannotBeSavedAndClosesWithoutAQuestion) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("养老乙", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerLGH>();
    WhenModal<TfrmEditLGH>([](TfrmEditLGH& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("养老乙"));
        // Saving is possible before the item is chosen, so the disabled button below is the effect
        // of the item alone.
        EXPECT_TRUE(d.btnSave->isEnabled());
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("税收递延型商业养老金（已失效）")));
        EXPECT_FALSE(d.btnSave->isEnabled());
        // With an amount entered the dialog holds unsaved input when it is cancelled, and it must
        // still close at once.
        Type(d.edtEdtSRE, "1000");
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    // The dialog answers false because nothing was stored, and no question box may have come up at
    // any time while it was open.
    EXPECT_FALSE(ExecuteFJMEditDialog("LGH", m, nullptr, femAdd));
    EXPECT_EQ(Count("MessageDlg"), 0);
    EXPECT_FALSE(Said("新增成功！"));
}

TEST_F(NrOtherTest, SomeIncidentalBonusesAreTaxFreeInFull) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("偶然丙", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerORSD>();
    WhenModal<TfrmEditORSD>([](TfrmEditORSD& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("偶然丙"));
        // The first item fills the tax-free field with the whole 5000, so the 0.00 expected after
        // the next choice shows that the old exemption is gone.
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("见义勇为奖金")));
        Type(d.edtEdtSRE, "5000");
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("5000.00"));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("有奖发票奖金")));
        Type(d.edtEdtSRE, "800");
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("0.00"));
        // Incidental income: 20 % of the whole.
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("160.00"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        Dismiss(d);
    });
    // The dialog is dismissed after the save and still answers true: the answer tells that a
    // record was stored, not how the dialog was closed.
    EXPECT_TRUE(ExecuteFJMEditDialog("ORSD", m, nullptr, femAdd));
    // The table is read directly, past the dialog. There is one row only, as the tax-free item
    // tried first was never saved, and the rate is kept as a percentage, 20 and not 0.2.
    const auto stored = rows("SELECT SDXM, SL FROM QWT_FJM_FLDSDB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("SL")), 20.0);
}

TEST_F(NrOtherTest, LeaseRateIsChosenAndRecalculates) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("租赁丁", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerQTCCZL>();
    WhenModal<TfrmEditQTCCZL>([](TfrmEditQTCCZL& d) {
        CloseWhenDone closer{d};
        EXPECT_EQ(Items(d.cbbEdtSDXM),
                  (QStringList{QStringLiteral("－请选择－"), QStringLiteral("个人房屋出租所得"), QStringLiteral("其他财产租赁所得")}));
        Pick(d.edtXM, QStringLiteral("租赁丁"));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("个人房屋出租所得")));
        Type(d.edtEdtSRE, "10000");
        // The tax is remembered as shown instead of being compared with a fixed number. The test
        // needs it only to be above zero and to change once 1000 is entered as a deduction.
        const QString before = d.edtEdtYNSE->text();
        EXPECT_NE(before, QStringLiteral("0.00"));
        EXPECT_TRUE(d.cbbEdtSL->isEnabled());
        Type(d.edtEdtYXKCSF, "1000");
        EXPECT_NE(d.edtEdtYNSE->text(), before);
        Dismiss(d);
    });
    ExecuteFJMEditDialog("QTCCZL", m, nullptr, femAdd);
}

TEST_F(NrOtherTest, TheVoucherDecidesTheTransferRateAndDeductions) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("转让戊", 10));
    auto m = Manager<IQWT_FJM_TaxItemManagerCCZRSD>();
    WhenModal<TfrmEditCCZRSD>([](TfrmEditCCZRSD& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("转让戊"));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("财产拍卖所得及回流文物拍卖所得")));
        // An auction without a voucher: 3 % or 2 % of the whole, no deductions.
        EXPECT_TRUE(d.rbNO->isVisibleTo(&d));
        EXPECT_TRUE(d.rbNO->isChecked());
        EXPECT_EQ(Items(d.cbbEdtSL), (QStringList{QStringLiteral("3.00"), QStringLiteral("2.00")}));
        EXPECT_TRUE(d.cbbEdtSL->isEnabled());
        // The three deduction fields must be locked and also hold zero, or an amount that cannot
        // be edited would still count in the tax.
        for (auto* e : {d.edtEdtCCYZ, d.edtEdtYXKCSF, d.edtQT}) {
            EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
            EXPECT_EQ(e->text(), QStringLiteral("0.00")) << e->objectName().toStdString();
        }
        Type(d.edtEdtSRE, "10000");
        // The rate applies to the full income: 10000 at 3 % is 300, and after the choice of the
        // other rate 10000 at 2 % is 200.
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("300.00"));
        ASSERT_TRUE(Choose(d.cbbEdtSL, QStringLiteral("2.00")));
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("200.00"));
        // With the voucher: 20 % of the gain, which cannot be chosen otherwise.
        QTest::mouseClick(d.rbYES, Qt::LeftButton);
        EXPECT_EQ(Items(d.cbbEdtSL), QStringList{QStringLiteral("20.00")});
        EXPECT_FALSE(d.cbbEdtSL->isEnabled());
        EXPECT_TRUE(d.edtEdtCCYZ->isEnabled());
        // The cost now comes off first: 10000 less 6000 leaves a gain of 4000, and 20 % of it is
        // 800.
        Type(d.edtEdtCCYZ, "6000");
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("800.00"));
        // Back to no voucher: the deductions are dropped.
        QTest::mouseClick(d.rbNO, Qt::LeftButton);
        EXPECT_EQ(d.edtEdtCCYZ->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(d.edtEdtCCYZ->isEnabled());
        // Any other transfer always has its voucher: only "是" shows, at 20 %.
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("股权转让所得")));
        // "否" was the last choice, so the dialog itself has to move the mark to "是" when the item
        // changes; no click does it here.
        EXPECT_TRUE(d.rbYES->isChecked());
        EXPECT_FALSE(d.rbNO->isVisibleTo(&d));
        EXPECT_EQ(d.cbbEdtSL->currentText(), QStringLiteral("20.00"));
        EXPECT_TRUE(d.edtEdtCCYZ->isEnabled());
        Dismiss(d);
    });
    ExecuteFJMEditDialog("CCZRSD", m, nullptr, femAdd);
}

// The split of the other deductions keeps its dialog open until both parts pass and their total
// stays within the income.
TEST_F(NrOtherTest, OtherDeductionsSplitIsCheckedAgainstTheIncome) {
    QWT_REQUIRE_VIEWSENV();
    auto m = Manager<IQWT_FJM_TaxItemManagerCCZRSD>();
    ComPtr<IQWT_FJM_TaxItem> record;
    ASSERT_EQ(m->NewTaxItem(record, "0905"), 0);
    // The income of 1000 is the limit against which the two parts are checked below.
    record->SetSRE(Currency::fromInt(1000));
    WhenModal<TfrmEditQTDetail>([](TfrmEditQTDetail& d) {
        CloseWhenDone closer{d};
        EXPECT_EQ(d.lblSysTitle->text(), QStringLiteral("股权转让所得其他扣除明细填写"));
        Type(d.edtEdtTZDK, "800");
        // Each part alone is within the income, but 800 and 300 make 1100, so only the check of
        // the total can refuse this save.
        Type(d.edtEdtQT, "300");
        EXPECT_EQ(d.lblQTSum->text(), QStringLiteral("1100.00"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.edtEdtTZDK->CustomedHintText(), QStringLiteral("[其他合计]不能大于[收入][1000.00]"));
        // With -1 the total would be 799 and pass, so the refusal comes from the field's own
        // check. The hint must move to this field and vanish from the other one.
        d.edtEdtQT->setText(QStringLiteral("-1"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.edtEdtQT->CustomedHintText(), QStringLiteral("【其他】：[-1]不是正确的金额数据格式：不能为负数。"));
        EXPECT_TRUE(d.edtEdtTZDK->CustomedHintText().isEmpty());
        // 800 and 200 make exactly 1000: a total equal to the income is allowed.
        Type(d.edtEdtQT, "200");
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(ShowQTDetail(record.get(), true));
    // The parts are read back from the same record through its transfer interface, which shows
    // that the dialog wrote them into the object it was given.
    auto transfer = record.as<IQWT_FJM_TaxItemCCZRSD>();
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->GetTZDK(), Currency::fromInt(800));
    EXPECT_EQ(transfer->GetQT(), Currency::fromInt(200));
}

}  // namespace
}  // namespace qwt::nonres::views::test
