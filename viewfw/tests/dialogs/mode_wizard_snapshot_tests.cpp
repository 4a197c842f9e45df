// The import mode dialog, the formula wizard and the snapshot of a dialog's inputs, driven with
// QTest offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "codedict/factories.h"
#include "codedict/region_small.h"
#include "kernel/rtl/datetime.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vertlistcontrol.h"
#include "viewfw/dialogs/dialoginput.h"
#include "viewfw/dialogs/formulawizard.h"
#include "viewfw/dialogs/importconfig.h"
#include "viewfw/tests/testapp.h"

namespace g2forms {

using namespace qwt;
using namespace qwt::viewfw;

// Drives an import dialog, a formula wizard and an input snapshot with simulated clicks, then
// compares captions, modes, formulas and snapshot text with exact strings. Most checks click a
// radio button or pick an entry and read the dialog's state straight after. ShowPromtImp blocks
// until its dialog closes, so a timer armed before the call does the clicking. The wizard tests
// take their dictionaries from a fixture that loads them first. The application object must exist
// before a widget is built, so WidgetTestApp() comes first in the tests or in SetUp().
std::string s(const QString& q) { return q.toStdString(); }

// Clicks a button of the modal dialog of type T once its loop runs.
template <class T>
void clickWhenModal(kit::TQWTSpeedButton* T::*button) {
    // Must be armed before the blocking call, since nothing after that call runs until the dialog
    // closes. The timer has no parent and removes itself once it has clicked.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, button] {
        // The cast gives null while no modal dialog, or one of another type, is active; that tick
        // does nothing and the next one tries again.
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the click, so that events handled during the click cannot bring a
            // second one.
            timer->stop();
            // Deletion is deferred because this lambda runs inside the timer's own signal and
            // still needs its captured button below.
            timer->deleteLater();
            QTest::mouseClick(dlg->*button, Qt::LeftButton);
        }
    });
    timer->start(5);
}

TEST(ImportConfig, WithoutPreviousMonthTheTemplateIsChosen) {
    test::WidgetTestApp();
    TFrm_ImportConfig dlg;
    dlg.InitImportForm("202612", TImportConfigOptions{});
    // isVisible() on the label is true only when the dialog itself is shown.
    dlg.show();
    EXPECT_FALSE(dlg.RBtnLSYF->isEnabled());
    EXPECT_TRUE(dlg.lblNoPreMonth->isVisible());
    EXPECT_EQ(s(dlg.lblNoPreMonth->text()), "暂无上月数据，无法复制");
    EXPECT_TRUE(dlg.RBtnImport->isChecked());
    EXPECT_EQ(dlg.Mode(), imTemplate);
    EXPECT_EQ(s(dlg.btnOk->Caption()), "导入");
    EXPECT_EQ(dlg.btnOk->width(), 60);

    struct Case {
        kit::TQWTRadioButton* option;
        int mode;
        const char* caption;
        int width;
    };
    // The first caption has six characters, giving 6 * 14 + 24 = 108 pixels. The wide case comes
    // first, so the second one proves that the button shrinks again to 60.
    const Case cases[] = {
        {dlg.RBtn0GZ, imZeroWage, "立即生成数据", 6 * 14 + 24},
        {dlg.RBtnImport, imTemplate, "导入", 60},  // back to the small size
    };
    for (const auto& c : cases) {
        QTest::mouseClick(c.option, Qt::LeftButton);
        EXPECT_EQ(dlg.Mode(), c.mode);
        EXPECT_EQ(s(dlg.btnOk->Caption()), c.caption);
        EXPECT_EQ(dlg.btnOk->width(), c.width);
        // Its right edge stays 12 pixels before "取消".
        EXPECT_EQ(dlg.btnOk->x() + dlg.btnOk->width() + 12, dlg.btnBtnClose->x());
        // The booleans add up as integers, so 1 means exactly one option is checked.
        EXPECT_EQ(dlg.RBtnLSYF->isChecked() + dlg.RBtnImport->isChecked() + dlg.RBtn0GZ->isChecked(), 1);
    }
    // The copy option is disabled here and a click would not reach it, so the mode is set from
    // code; the caption must follow all the same.
    dlg.ChooseMode(imCopyPreMonth);
    EXPECT_EQ(s(dlg.btnOk->Caption()), "立即复制数据");
}

TEST(ImportConfig, ShowPromtImpGivesTheModeOnOkOnly) {
    test::WidgetTestApp();
    std::string month = "202612";
    // Starts at a value that cancelling does not yield, so the check for 0 proves that the call
    // writes the mode even when it returns false.
    int mode = -1;
    clickWhenModal<TFrm_ImportConfig>(&TFrm_ImportConfig::btnBtnClose);
    EXPECT_FALSE(ShowPromtImp(month, mode, TImportConfigOptions{}));
    EXPECT_EQ(mode, 0);
    clickWhenModal<TFrm_ImportConfig>(&TFrm_ImportConfig::btnOk);
    EXPECT_TRUE(ShowPromtImp(month, mode, TImportConfigOptions{}));
    EXPECT_EQ(mode, imTemplate);
    EXPECT_EQ(month, "202612");
}

class FormulaWizard : public ::testing::Test {
protected:
    void SetUp() override { test::WidgetTestApp(); }
    TFormulaWizardDicts dicts() {
        // Loaded, as the code-dictionary service hands them out.
        auto days = NewLJJZTSCodeDict();
        // Filled before the formula dictionary is updated, because that one reads the days through
        // the source given to it.
        days->UpdateDict(0);
        // The source returns the same day dictionary that the wizard receives, so both work from
        // one set of entries.
        auto formulas = makeCom<TSYGSCodeDict>(TSYGSCodeDict::ResidenceDaysSource([days] { return days; }));
        formulas->UpdateDict(0);
        return {days, formulas, nullptr};
    }
    std::vector<std::string> offered(TfrmFormulaWizard& w) {
        std::vector<std::string> out;
        for (int i = 0; i < w.cbbEdtJZTS->count(); ++i) out.push_back(s(w.cbbEdtJZTS->itemText(i)));
        return out;
    }
    void choose(TfrmFormulaWizard& w, const char* days) {
        // ASSERT_GE leaves only this helper, not the calling test; a missing entry is reported
        // with its text and the selection stays as it was.
        const int i = w.cbbEdtJZTS->findText(QString::fromUtf8(days));
        ASSERT_GE(i, 0) << days;
        w.cbbEdtJZTS->setCurrentIndex(i);
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice by the user, so
        // it is sent by hand.
        emit w.cbbEdtJZTS->activated(i);
    }
};

TEST_F(FormulaWizard, AnswersGiveTheFormula) {
    TfrmFormulaWizard w(dicts());
    w.SetKind(1);
    w.show();
    EXPECT_TRUE(w.rbZS_No->isChecked());
    EXPECT_TRUE(w.rbZS_Yes->isEnabled());
    EXPECT_EQ(offered(w), (std::vector<std::string>{"-请选择-", "不超过90天", "超过90天不满183天",
                                                     "满183天的年度连续不满六年", "满183天的年度连续满六年"}));
    // While the days still stand on the placeholder there is no formula.
    EXPECT_EQ(s(w.edtEdtSYGS->text()), "");
    struct Case {
        bool treaty, executive;
        const char* days;
        const char* formula;
    };
    // The executive answer turns formula 1 into 4 for "不超过90天". The treaty entries have their own
    // numbers starting again at 1, and the last case shows a treaty formula without an executive
    // suffix.
    const Case cases[] = {
        {false, false, "不超过90天", "公式(1) 不超过90天(非高管)"},
        {false, true, "不超过90天", "公式(4) 不超过90天(高管)"},
        {false, false, "超过90天不满183天", "公式(2) 超过90天不满183天(非高管)"},
        {false, false, "满183天的年度连续满六年", "公式(5) 满183天的年度连续满六年"},
        {true, false, "不超过183天", "公式(1) 税收协定居民不超过183天"},
        {true, true, "税收协定居民超过183天，但满183天的年度连续不满六年",
         "公式(2) 税收协定居民超过183天，但满183天的年度连续不满六年"},
    };
    for (const auto& c : cases) {
        // The treaty answer decides which days are offered, so it has to be clicked before
        // choose() looks for the entry.
        QTest::mouseClick(c.treaty ? w.rbSSXD_Yes : w.rbSSXD_No, Qt::LeftButton);
        QTest::mouseClick(c.executive ? w.rbGG_Yes : w.rbGG_No, Qt::LeftButton);
        choose(w, c.days);
        EXPECT_EQ(s(w.edtEdtSYGS->text()), c.formula) << c.days;
    }
    // A domicile: the other questions off, no days, the domicile formula.
    QTest::mouseClick(w.rbZS_Yes, Qt::LeftButton);
    EXPECT_FALSE(w.rbSSXD_No->isEnabled());
    EXPECT_FALSE(w.rbGG_Yes->isEnabled());
    EXPECT_FALSE(w.cbbEdtJZTS->isEnabled());
    EXPECT_EQ(offered(w), (std::vector<std::string>{"-请选择-"}));
    EXPECT_EQ(s(w.edtEdtSYGS->text()), "公式(5) 有住所居民");
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(w.Result(), "公式(5) 有住所居民");
}

TEST_F(FormulaWizard, KindsAndTheRememberedDays) {
    TfrmFormulaWizard three(dicts());
    three.SetKind(3);
    three.show();
    EXPECT_FALSE(three.rbZS_Yes->isEnabled());
    // Compared with kind 1, the entry for six full consecutive years is not offered.
    EXPECT_EQ(offered(three), (std::vector<std::string>{"-请选择-", "不超过90天", "超过90天不满183天",
                                                         "满183天的年度连续不满六年"}));
    // The chosen days stay chosen while the new list offers them, and come back with it.
    QTest::mouseClick(three.rbSSXD_Yes, Qt::LeftButton);
    choose(three, "不超过183天");
    QTest::mouseClick(three.rbSSXD_No, Qt::LeftButton);
    // "不超过183天" belongs to the treaty list only, so the box falls back to the placeholder, yet the
    // choice is remembered for the next switch.
    EXPECT_EQ(s(three.cbbEdtJZTS->currentText()), "-请选择-");
    QTest::mouseClick(three.rbSSXD_Yes, Qt::LeftButton);
    EXPECT_EQ(s(three.cbbEdtJZTS->currentText()), "不超过183天");
    QTest::mouseClick(three.btnCancel, Qt::LeftButton);
    // result() is QDialog's own accept or reject code, while Result() is the formula text, which
    // stays empty after a cancel.
    EXPECT_EQ(three.result(), QDialog::Rejected);
    EXPECT_EQ(three.Result(), "");

    TfrmFormulaWizard other(dicts());
    other.SetKind(2);
    other.show();
    EXPECT_FALSE(other.rbZS_Yes->isEnabled());
    EXPECT_EQ(offered(other), (std::vector<std::string>{"-请选择-"}));
}

TEST(DialogInput, SnapshotOfVisibleInputs) {
    test::WidgetTestApp();
    QWidget dlg;
    auto* col = new QVBoxLayout(&dlg);
    auto* edit = new kit::TQWTEdit(&dlg);
    edit->setText("张三");
    auto* combo = new kit::TQWTComboBox(&dlg);
    // Adding items to an empty combo box selects the first one, which is why "居民身份证" appears in
    // the snapshot.
    combo->addItems({"居民身份证", "护照"});
    auto* label = new QLabel("lbTotal100", &dlg);
    auto* plain = new QLabel("姓名：", &dlg);
    auto* search = new kit::TIntelligentSearch(&dlg);
    search->SetText("中国");
    auto* check = new kit::TQWTCheckBox("残疾", &dlg);
    auto* hiddenCheck = new kit::TQWTCheckBox("烈属", &dlg);
    hiddenCheck->setChecked(true);
    // An explicit hide() survives the later show() of the parent, so this box stays invisible.
    hiddenCheck->hide();
    auto* radio = new kit::TQWTRadioButton("男", &dlg);
    radio->setChecked(true);
    auto* date = new kit::TqxMosselDateEdit(&dlg);
    date->SetDate(encodeDate(2026, 12, 14));
    auto* picker = new QDateEdit(QDate(2026, 1, 5), &dlg);
    auto* tree = new kit::TVertListControl(&dlg);
    for (int level = 0; level < 4; ++level) tree->SetLevelText(level, QString("L%1").arg(level));
    // The element type is spelled out because the pointers have different classes and no common
    // type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{edit, combo, label, plain, search, check, hiddenCheck, radio,
                                                      date, picker, tree})
        col->addWidget(w);
    dlg.show();

    std::string before, again, after;
    GetDialogInputText(&dlg, before);
    // In layout order: edit, combo, "lbTotal100", search text, "否" for the check box, "是" for the
    // radio button, both dates as yyyymmdd, then the four levels. The label "姓名：" and the hidden
    // check box add nothing.
    EXPECT_EQ(before, "张三居民身份证lbTotal100中国否是2026121420260105L0L1L2L3");
    GetDialogInputText(&dlg, again);
    EXPECT_EQ(again, before);
    // One check box changed: its "否" becomes "是" and nothing else moves; a hidden one never counts.
    check->setChecked(true);
    hiddenCheck->setChecked(false);
    GetDialogInputText(&dlg, after);
    EXPECT_EQ(after, "张三居民身份证lbTotal100中国是是2026121420260105L0L1L2L3");
}

}  // namespace g2forms
