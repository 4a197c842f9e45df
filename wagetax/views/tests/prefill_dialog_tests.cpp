// The prefill's consent-and-scope and check-result dialogs, and the import-mode question of
// cumulative labour remuneration, driven through their widgets.
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/getters.h"
#include "kernel/tests/support/tempfolder.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/laborimp_dialog.h"
#include "wagetax/views/prefill_dialogs.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {
namespace prefill_dialog_cases {  // named: batched compilation puts other files beside this one

// Adds nothing to the common fixture; it gives these cases a suite name of their own.
class PrefillDialogTest : public ViewsTest {};

// Consent unlocks the confirm button, and the scope given in is both the preset choice and, if
// left alone, the one given back.
TEST_F(PrefillDialogTest, ConsentIsNeededAndTheScopeIsTheAgentsChoice) {
    struct Case {
        std::int32_t preset;
        bool switchToAll;
        bool ok;
        std::int32_t result, scope;
    };
    // Scope 2 stands for rbfw2 and 1 for rbfw1. The second row changes 2 to 1 before confirming;
    // the last one cancels, which returns 2 as the result and leaves the scope at its preset.
    const Case cases[] = {{2, false, true, 1, 2}, {2, true, true, 1, 1}, {1, false, true, 1, 1}, {2, false, false, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preset << c.switchToAll << c.ok);
        // Registered before the dialog is opened, because ShowYKYJSelect returns only after the
        // dialog has closed.
        WhenModal<Tfrm_YKYJSelect>([&](Tfrm_YKYJSelect& d) {
            EXPECT_EQ(d.rbfw2->isChecked(), c.preset == 2);
            EXPECT_FALSE(d.btnEnter->isEnabled());
            d.cbEnter->click();
            EXPECT_TRUE(d.btnEnter->isEnabled());
            if (c.switchToAll) d.rbfw1->click();
            if (c.ok) d.btnEnterClick();
            else d.btnCanle->Click();
        });
        std::int32_t scope = c.preset;
        bool confirmed = false;
        // Filled beforehand to prove that the call empties it, also on cancelling.
        std::string message = "old";
        EXPECT_EQ(ShowYKYJSelect(scope, confirmed, message), c.result);
        EXPECT_EQ(scope, c.scope);
        EXPECT_EQ(confirmed, c.ok);
        EXPECT_TRUE(message.empty());
    }
}

// In this dialog btnCanle confirms the choice made, unlike in the scope dialog, where it cancels.
// The call returns true only for confirming with rbJX.
TEST_F(PrefillDialogTest, TheCheckResultNeedsAChoiceAndItsTitleButtonCancels) {
    WhenModal<Tfrm_YKYJCheckRes>([&](Tfrm_YKYJCheckRes& d) {
        EXPECT_EQ(d.memoRes->toPlainText(), QStringLiteral("张三 住房租金\n李四 住房贷款利息"));
        // Pressed with neither option chosen: the dialog stays open and asks for a choice first.
        d.btnCanle->Click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ui().messages().back(), "请先选择处理方式后，再点击【确定】按钮。");
        d.rbJX->click();
        d.btnCanle->Click();
    });
    EXPECT_TRUE(ShowYKYJCheckRes({"张三 住房租金", "李四 住房贷款利息"}));

    WhenModal<Tfrm_YKYJCheckRes>([](Tfrm_YKYJCheckRes& d) {
        d.rbJX->click();
        // The title button wins over the choice: rbJX is selected and the result is still false.
        d.btn_Close->click();
    });
    EXPECT_FALSE(ShowYKYJCheckRes({"王五"}));

    WhenModal<Tfrm_YKYJCheckRes>([](Tfrm_YKYJCheckRes& d) {
        auto* label = d.findChildren<TPrefillClickLabel*>().back();  // the one after "取消预填，"
        // The text beside the option acts as part of it, so a click there selects rbQX; confirming
        // that choice also gives false.
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(d.rbQX->isChecked());
        d.btnCanle->Click();
    });
    EXPECT_FALSE(ShowYKYJCheckRes({"赵六"}));
}

TEST_F(PrefillDialogTest, TheCheckResultIsSavedAsText) {
    const qwt::test::TempFolder tmp("prefill_");
    const auto& folder = tmp.path();
    // Made directly and not run as a modal dialog; the save handler needs only the text in
    // memoRes.
    Tfrm_YKYJCheckRes d;
    d.memoRes->appendPlainText(QStringLiteral("张三 子女教育"));
    d.memoRes->appendPlainText(QStringLiteral("李四 赡养老人"));
    // A name with another extension is given on purpose: the file must be written as result.txt,
    // with no result.log beside it.
    ui().answerFile((folder / "result.log").string());
    d.btnSaveClick();
    EXPECT_EQ(ui().messages().back(), "保存成功");
    std::ifstream in(folder / "result.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The last line ends with a line break too.
    EXPECT_EQ(text.str(), "张三 子女教育\n李四 赡养老人\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "result.log"));

    // The folder does not exist, so the file cannot be created and the failure has to be reported.
    ui().answerFile((folder / "missing" / "result").string());
    d.btnSaveClick();
    EXPECT_EQ(ui().messages().back(), "保存失败");
}

TEST_F(PrefillDialogTest, TheLabourImportModeOffersTemplateOrZeroRecords) {
    ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> accumulated;
    categoryManager()->GetAccumulateLWBCManager(accumulated);
    ASSERT_TRUE(accumulated);
    ComPtr<IQWT_YKYJ_TaxItemManager> labour(accumulated.get());
    // The dialog's title is expected to come from the manager, so the name is asked of it instead
    // of being written out here.
    std::string itemName;
    labour->GetSDXMMC(itemName);
    int templateWidth = 0;
    WhenModal<TFrm_AccuLaborImportConfig>([&](TFrm_AccuLaborImportConfig& d) {
        EXPECT_EQ(d.lblSysTitle->text().toStdString(), itemName);
        // The month panel stays hidden for this item, which fits the month coming back unchanged
        // below.
        EXPECT_FALSE(d.pnlTop->isVisible());
        EXPECT_TRUE(d.RBtnImport->isChecked());
        EXPECT_EQ(d.ImportMode, 2);
        EXPECT_EQ(d.btnOk->Caption(), QStringLiteral("导入"));
        // Taken before the switch, to compare with the width the longer caption needs.
        templateWidth = d.btnOk->width();
        d.RBtn0GZ->click();
        EXPECT_FALSE(d.RBtnImport->isChecked());
        EXPECT_EQ(d.btnOk->Caption(), QStringLiteral("立即生成数据"));
        EXPECT_GT(d.btnOk->width(), templateWidth);
        // The wider button must keep its gap of 12 to the close button, so it grows to the left
        // and does not cover its neighbour.
        EXPECT_EQ(d.btnOk->x() + d.btnOk->width() + 12, d.btnBtnClose->x());
        d.btnOk->Click();
    });
    std::string month = "202103";
    // A value no mode has, so the 3 below must have been written by the call.
    std::int32_t mode = -1;
    EXPECT_TRUE(ShowLaborPromtImp(month, mode, labour));
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(month, "202103");

    WhenModal<TFrm_AccuLaborImportConfig>([](TFrm_AccuLaborImportConfig& d) {
        d.RBtn0GZ->click();
        d.btnBtnClose->Click();
    });
    EXPECT_FALSE(ShowLaborPromtImp(month, mode, labour));
    // Cancelling sets the mode to 0 although the zero-record option was selected and the variable
    // still held 3 from the first call.
    EXPECT_EQ(mode, 0);
}

}  // namespace prefill_dialog_cases
}  // namespace qwt::wagetax::views::test
