// The special-additional-deduction prompts: the answers of the check before the tax step and
// the silencing of both prompts for the income month.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/files.h"
#include "wagetax/views/tests/viewsfixture.h"
#include "wagetax/views/viewopeners.h"
#include "wagetax/views/zxfjkchint.h"

namespace qwt::wagetax::views::test {
namespace prompttests {

// Closes a dialog of type D that shows although none should, so that the test ends and fails.
template <class D>
void CloseUnexpected(bool& shown) {
    QTimer::singleShot(0, qApp, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                shown = true;
                d->close();
            }
    });
}

class PromptTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        set(kHintSetting, "0");
        set(kCheckSetting, "0");
    }
    static void set(const char* name, const char* value) {
        GetGlobalUserConfig()->WriteString(name, TestEnv::Month, value);
    }
    static std::string get(const char* name) {
        std::string out;
        GetGlobalUserConfig()->ReadString(name, TestEnv::Month, "0", out);
        return out;
    }
};

TEST_F(PromptTest, CheckDialogAnswersByItsButtons) {
    struct Case {
        const char* name;
        std::function<void(TFrm_YKYJZxfjkcTS&)> act;
        int result;
    };
    const Case cases[] = {
        {"继续算税", [](TFrm_YKYJZxfjkcTS& d) { QTest::mouseClick(d.btnJXSS, Qt::LeftButton); }, 1},
        {"暂不算稅", [](TFrm_YKYJZxfjkcTS& d) { QTest::mouseClick(d.btnZBSS, Qt::LeftButton); }, 2},
        {"title close", [](TFrm_YKYJZxfjkcTS& d) { QTest::mouseClick(d.btn_Close, Qt::LeftButton); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrm_YKYJZxfjkcTS dlg;
        WhenModal<TFrm_YKYJZxfjkcTS>(c.act);
        EXPECT_EQ(dlg.ShowModal(), c.result);
    }
}

TEST_F(PromptTest, TickingTheCheckSilencesItForTheMonthAtOnce) {
    TFrm_YKYJZxfjkcTS dlg;
    WhenModal<TFrm_YKYJZxfjkcTS>([](TFrm_YKYJZxfjkcTS& d) {
        QTest::mouseClick(d.chkBYBZTS, Qt::LeftButton);
        EXPECT_EQ(get(kCheckSetting), "1");  // before the dialog closes
        QTest::mouseClick(d.btnZBSS, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.ShowModal(), 2);  // this time still back to the wages
    // The next check of the month is skipped: no dialog, go on.
    bool shown = false;
    CloseUnexpected<TFrm_YKYJZxfjkcTS>(shown);
    EXPECT_EQ(ShowYkyjZxfjkcTS(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(get(kCheckSetting), "1");
}

TEST_F(PromptTest, CheckWithoutFindingsGoesOnWithoutADialog) {
    AddWage(NewNsrid(), "周五", NewIdNumber(), "8000");
    bool shown = false;
    CloseUnexpected<TFrm_YKYJZxfjkcTS>(shown);
    EXPECT_EQ(ShowYkyjZxfjkcTS(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(PromptTest, SavingTheFindingsWritesAPrivateFile) {
    const std::string file = TestEnv::get().programFolder() + "zxfjkc_check.txt";
    TFrm_YKYJZxfjkcTS dlg;
    dlg.mmInfo->setPlainText(QStringLiteral("未享受专项附加扣除的离职人员\n周五 【居民身份证：110101199003070011】"));
    ui().answerFile(file);
    WhenModal<TFrm_YKYJZxfjkcTS>([](TFrm_YKYJZxfjkcTS& d) {
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());  // the dialog stays open
        QTest::mouseClick(d.btnJXSS, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
    EXPECT_EQ(LoadFileToString(file),
              "未享受专项附加扣除的离职人员\r\n周五 【居民身份证：110101199003070011】");
}

TEST_F(PromptTest, ReminderIsSilencedOnlyByConfirmingWithTheBoxTicked) {
    // Ticked but closed by the title: shown again next time.
    WhenModal<Tfrm_ZxfjkcHint>([](Tfrm_ZxfjkcHint& d) {
        QTest::mouseClick(d.chk1, Qt::LeftButton);
        QTest::mouseClick(d.btn_Close, Qt::LeftButton);
    });
    ShowZxfjkcHintInZCGZXJ();
    EXPECT_EQ(get(kHintSetting), "0");

    WhenModal<Tfrm_ZxfjkcHint>([](Tfrm_ZxfjkcHint& d) {
        EXPECT_EQ(d.ModuleCode, "frmOptHintForm");
        QTest::mouseClick(d.chk1, Qt::LeftButton);
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
    });
    ShowZxfjkcHintInZCGZXJ();
    EXPECT_EQ(get(kHintSetting), "1");

    // Silenced: no dialog shows.
    bool shown = false;
    CloseUnexpected<Tfrm_ZxfjkcHint>(shown);
    ShowZxfjkcHintInZCGZXJ();
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

}  // namespace prompttests
}  // namespace qwt::wagetax::views::test
