// The one-off bonus and pension edit dialogs through their widgets: the pension's exempt quarter
// proposed when the income is left, the bonus's wage difference shown read-only.
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>

#include "nonres/views/editdialogs.h"
#include "nonres/views/editdlg_bonus.h"
#include "nonres/views/tests/editdlg_fixture.h"

namespace qwt::nonres::views::test {
namespace editdlg_bonus_cases {

class NrBonusPensionTest : public NrEditTest {
protected:
    // The focus leaving a field, as a click elsewhere does (the offscreen window holds no focus).
    static void leave(QWidget* field) {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(field, &out);
    }
};

TEST_F(NrBonusPensionTest, LeavingThePensionIncomeProposesAQuarterExempt) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("养老甲", 29, "Y001"));
    auto m = Manager<IQWT_FJM_TaxItemManagerSSDYXSYYLJ>();
    ASSERT_TRUE(m);
    bool ran = false;
    WhenModal<TfrmFJMEditSSDYXSYYLJ>([&ran](TfrmFJMEditSSDYXSYYLJ& d) {
        CloseWhenDone closer{d};
        ran = true;
        EXPECT_FALSE(d.cbbEditJCFY->isVisibleTo(&d));
        EXPECT_FALSE(d.edtEdtSSKCS->isVisibleTo(&d));
        Pick(d.edtXM, QStringLiteral("养老甲"));
        Type(d.edtEdtSRE, "1000.00");
        leave(d.edtEdtSRE);
        WaitFor([&d] { return d.edtEdtMSSD->text() == QStringLiteral("250.00"); });
        EXPECT_EQ(d.edtEdtMSSD->text(), QStringLiteral("250.00"));
        // Typing a smaller exempt income and leaving shows what the record keeps.
        Type(d.edtEdtMSSD, "100");
        leave(d.edtEdtMSSD);
        WaitFor([&d] { return d.edtEdtMSSD->text() == QStringLiteral("250.00"); });
        const auto shown = Currency::parse(d.edtEdtMSSD->text().remove(QLatin1Char(',')).toStdString());
        ASSERT_TRUE(shown);
        EXPECT_EQ(*shown, d.WorkingRecord()->GetMSSD());
    });
    ExecuteFJMEditDialog("SSDYXSYYLJ", m, nullptr, femAdd);
    EXPECT_TRUE(ran);
}

TEST_F(NrBonusPensionTest, TheBonusShowsTheWageDifferenceReadOnly) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(AddForeigner("奖金甲", 29, "Q001"));
    auto m = Manager<IQWT_FJM_TaxItemManagerQNJ>();
    ASSERT_TRUE(m);
    bool ran = false;
    WhenModal<TfrmFJMEditQNJ>([&ran](TfrmFJMEditQNJ& d) {
        CloseWhenDone closer{d};
        ran = true;
        EXPECT_TRUE(d.edtEdtYGZXJYJCFYBZCE->isReadOnly());
        EXPECT_FALSE(d.edtEdtYXKCSF->isReadOnly());
        bool captioned = false;
        for (QLabel* label : d.findChildren<QLabel*>()) captioned |= label->text() == QStringLiteral("全年一次性奖金额：");
        EXPECT_TRUE(captioned);
        EXPECT_FALSE(d.cbbEditJCFY->isVisibleTo(&d));
        Pick(d.edtXM, QStringLiteral("奖金甲"));
        Type(d.edtEdtYXKCSF, "100");
    });
    ExecuteFJMEditDialog("QNJ", m, nullptr, femAdd);
    EXPECT_TRUE(ran);
}

}  // namespace editdlg_bonus_cases
}  // namespace qwt::nonres::views::test
