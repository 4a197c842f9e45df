// The income-details editor: it edits a working copy, shows the derived totals when an edit is
// left, and copies the values back only when the record's check accepts them.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "kernel/intf/dicts_region.h"
#include "kernel/intf/ykyjitems.h"
#include "testing/support/checks.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/sredetailsedit.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {
namespace sredetailtests {

using qwt::testsupport::money;

class SreDetailTest : public ViewsTest {
protected:
    // A record of the manager's item for a payee, not saved.
    template <class M>
    ComPtr<IQWT_YKYJ_TaxItem> record(void (IQWT_YKYJ_CategoryManager::*getter)(ComPtr<M>&), const char* sdxm) {
        ComPtr<M> typed;
        (categoryManager().get()->*getter)(typed);
        manager_ = ComPtr<IQWT_YKYJ_TaxItemManager>(typed.get());
        ComPtr<IQWT_YKYJ_TaxItem> r;
        if (!manager_ || manager_->NewTaxItem(r, sdxm) != 0) return nullptr;
        auto payee = qwt::testsupport::NewPayee("SD0001", "吴六", "G01", "201", "110101199003070011");
        r->SetNSRID("SD0001");
        r->SetNsrItem(payee.get());
        return r;
    }
    static void type(kit::TQWTEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
};

TEST_F(SreDetailTest, TotalsFollowTheEditsAndConfirmCopiesBack) {
    auto r = record(&IQWT_YKYJ_CategoryManager::GetGQJLManager, "0109");
    ASSERT_TRUE(r);
    auto equity = r.as<IQWT_YKYJ_TaxItemGQJL>();
    ASSERT_TRUE(equity);
    WhenModal<TfrmYKYJSREDetailsEdit>([](TfrmYKYJSREDetailsEdit& d) {
        d.activateWindow();
        // Focus moves between the edits (and leaving one derives the totals) only in the active window.
        EXPECT_TRUE(WaitFor([&] { return d.isActiveWindow(); }, 30000));
        EXPECT_EQ(d.lblXM->text(), QStringLiteral("吴六"));
        EXPECT_EQ(d.lblGH->text(), QStringLiteral("G01"));
        type(d.edtJNTS, "20");
        type(d.edtJWTS, "10");
        type(d.edtJNZF, "6000");
        type(d.edtJWZF, "3000");
        d.edtJNTS->setFocus();  // leaving the last edit derives the totals
        EXPECT_TRUE(WaitFor([&] { return d.edtSRE->Amount() == money("9000"); }));
        EXPECT_EQ(d.edtTS->Amount(), money("30"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
    });
    ShowYKYJSREDetailsEdit(manager_.get(), r.get());
    EXPECT_EQ(equity->GetJNTS(), money("20"));
    EXPECT_EQ(equity->GetJWTS(), money("10"));
    EXPECT_EQ(equity->GetJNZF(), money("6000"));
    EXPECT_EQ(equity->GetJWZF(), money("3000"));
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back(), "修改成功！");
}

TEST_F(SreDetailTest, ARefusedValueKeepsTheDialogOpenAndTheRecordUnchanged) {
    auto r = record(&IQWT_YKYJ_CategoryManager::GetGQJLManager, "0109");
    ASSERT_TRUE(r);
    auto equity = r.as<IQWT_YKYJ_TaxItemGQJL>();
    std::string formula;  // a formula that apportions by working days, so the days are checked
    viewfw::GetSYGSCodeDict()->GetSYGS1DM(formula);
    equity->SetSYGS(formula);
    equity->SetJNTS(money("5"));
    equity->SetJNZF(money("100"));
    WhenModal<TfrmYKYJSREDetailsEdit>([](TfrmYKYJSREDetailsEdit& d) {
        d.activateWindow();
        EXPECT_EQ(d.edtJNTS->Amount(), money("5"));
        type(d.edtJNTS, "10.3");  // days count in halves only
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(d.edtJNTS->CustomedHintText().isEmpty());
        EXPECT_TRUE(d.edtJWTS->CustomedHintText().isEmpty());
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    ShowYKYJSREDetailsEdit(manager_.get(), r.get());
    EXPECT_EQ(equity->GetJNTS(), money("5"));
    EXPECT_EQ(equity->GetJNZF(), money("100"));
    for (const auto& text : ui().messages()) EXPECT_NE(text, "修改成功！");
}

// A pay typed past its decimals, or with an exponent, is refused naming the field, not rounded
// or read as a number; the text stays and the record is unchanged.
TEST_F(SreDetailTest, AMistypedPayIsRefusedByNameAndKept) {
    auto r = record(&IQWT_YKYJ_CategoryManager::GetGQJLManager, "0109");
    ASSERT_TRUE(r);
    auto equity = r.as<IQWT_YKYJ_TaxItemGQJL>();
    equity->SetJNZF(money("100"));
    std::vector<std::string> said;
    WhenModal<TfrmYKYJSREDetailsEdit>([&](TfrmYKYJSREDetailsEdit& d) {
        for (const char* typed : {"12.345", "1e3"}) {
            d.edtJNZF->setText(QString::fromLatin1(typed));
            ui().clear();
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.edtJNZF->text().toStdString(), typed);
            for (const auto& text : ui().messages()) said.push_back(text);
        }
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    ShowYKYJSREDetailsEdit(manager_.get(), r.get());
    EXPECT_EQ(said, (std::vector<std::string>{"保存失败：【境内支付】：[12.345]不是正确的金额数据格式：最多2位小数。",
                                              "保存失败：【境内支付】：[1e3]不是正确的金额数据格式。"}));
    EXPECT_EQ(equity->GetJNZF(), money("100"));
}

TEST_F(SreDetailTest, ARecordOfAnotherItemShowsItsHeaderButNoAmounts) {
    auto r = record(&IQWT_YKYJ_CategoryManager::GetLWBCManager, "0401");
    ASSERT_TRUE(r);
    r->SetSRE(money("800"));
    WhenModal<TfrmYKYJSREDetailsEdit>([](TfrmYKYJSREDetailsEdit& d) {
        EXPECT_EQ(d.lblXM->text(), QStringLiteral("吴六"));
        for (auto* edit : {d.edtTS, d.edtJNTS, d.edtJWTS, d.edtSRE, d.edtJNZF, d.edtJWZF})
            EXPECT_EQ(edit->text(), QStringLiteral("0.00"));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    ShowYKYJSREDetailsEdit(manager_.get(), r.get());
    EXPECT_EQ(r->GetSRE(), money("800"));
}

}  // namespace sredetailtests
}  // namespace qwt::wagetax::views::test
