// The speed button, the text tab, the notched panel, the pop-up menu button and the guide
// button: faces per state on the grabbed picture, groups, keyboard presses and menu limits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "viewfw/controls/borderpanel.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/tests/controls/kitform.h"

using namespace qwt::kit;
using qwt::test::PixelOf;

namespace kit1_button {

struct ButtonForm : testing::Test, qwt::test::KitForm {
    ButtonForm() { form.setStyleSheet(QString()); }
};

}  // namespace kit1_button
using namespace kit1_button;

// A point of the face away from the caption and the corners.
TEST_F(ButtonForm, FaceColourFollowsKindAndState) {
    struct Case {
        TModalButtonKind kind;
        int normal, hot;
    };
    const Case cases[] = {
        {TModalButtonKind::mbkNormal, 0xDB7435, 0xDB7435},
        {TModalButtonKind::mbkOK, 0xDB7435, 0xDB7435},
        {TModalButtonKind::mbkCancel, 0xFFFFFF, 0xFFF4EA},
        {TModalButtonKind::mbkClose, 0xFFFFFF, 0xF9F6F4},
        {TModalButtonKind::mbkNext, 0xFFFFFF, 0xE6F0FF},
    };
    auto* b = new TQWTSpeedButton(&form);
    auto* other = new TQWTSpeedButton(&form);
    other->move(100, 0);
    b->SetCaption(QStringLiteral("确定"));
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        b->SetButtonKind(c.kind);
        other->setFocus();
        EXPECT_EQ(PixelOf(*b, 5, 4), c.normal);
        b->setFocus();  // a focused button looks hot
        EXPECT_TRUE(b->Hot());
        EXPECT_EQ(PixelOf(*b, 5, 4), c.hot);
        EXPECT_EQ(PixelOf(*b, 1, b->height() / 2), SpeedButtonColorsFor(c.kind, true, true).frame);
    }
    // Disabled: the grey face, also while hot.
    b->SetButtonKind(TModalButtonKind::mbkNormal);
    b->setEnabled(false);
    EXPECT_EQ(PixelOf(*b, 5, 4), 0xF5F2F0);
    EXPECT_EQ(PixelOf(*b, 0, 0), 0xFFFFFF);
    EXPECT_EQ(PixelOf(*b, 2, 2), 0xF5F2F0);
}

TEST(SpeedButtonImages, StripImageByState) {
    EXPECT_EQ(SpeedButtonImageIndex(4, false, true, false), 1);  // disabled wins over hot
    EXPECT_EQ(SpeedButtonImageIndex(4, true, true, false), 3);
    EXPECT_EQ(SpeedButtonImageIndex(4, true, true, true), 2);  // down wins over hot
    EXPECT_EQ(SpeedButtonImageIndex(3, true, true, false), 0);
    EXPECT_EQ(SpeedButtonImageIndex(1, false, false, false), 0);
}

TEST_F(ButtonForm, SpaceClicksOnPressAndShowsDownUntilRelease) {
    auto* b = new TQWTSpeedButton(&form);
    Show();
    b->setFocus();
    QSignalSpy clicks(b, &TQWTSpeedButton::clicked);
    QTest::keyPress(b, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(b->Down());
    QTest::keyRelease(b, Qt::Key_Space);
    EXPECT_FALSE(b->Down());
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 2);

    // The caption's accelerator presses it from elsewhere on the form, and leaves it up.
    auto* other = new TQWTSpeedButton(&form);
    other->move(100, 0);
    other->show();
    other->setFocus();
    b->SetCaption(QStringLiteral("保存(&S)"));
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_FALSE(b->Down());
}

TEST_F(ButtonForm, GroupedButtonsAreDownOneAtATime) {
    auto* a = new TQWTSpeedButton(&form);
    auto* b = new TQWTSpeedButton(&form);
    auto* c = new TQWTSpeedButton(&form);
    auto* elsewhere = new TQWTSpeedButton(&form);
    b->move(70, 0);
    c->move(140, 0);
    elsewhere->move(210, 0);
    for (auto* x : {a, b, c}) x->SetGroupIndex(1);
    elsewhere->SetGroupIndex(2);
    Show();
    elsewhere->SetDown(true);
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->Down());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(elsewhere->Down());
    // Clicked again it stays down, unless all may be up.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->Down());
    b->SetAllowAllUp(true);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->Down());
    // A button without group comes up after the click.
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    elsewhere->SetGroupIndex(0);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(elsewhere->Down());
}

TEST_F(ButtonForm, SizesAndColourStyles) {
    TQWTSpeedButton b(&form);
    b.SetButtonSize(TQWTSpeedButtonSize::bsMedium);
    EXPECT_EQ(b.width(), 88);
    b.resize(90, 32);
    EXPECT_EQ(b.ButtonSize(), TQWTSpeedButtonSize::bsCustom);
    b.SetButtonSize(TQWTSpeedButtonSize::bsLarge);
    EXPECT_EQ(b.width(), 144);

    b.SetColorStyle(TModalColorStyle::lcsUltraFlat2);
    EXPECT_EQ(b.ColorStyle(), TModalColorStyle::lcsCustom);
    EXPECT_TRUE(b.Flat());
    EXPECT_EQ(b.Style(), TQWTSpeedButtonStyle::bsNormal);
    EXPECT_EQ(b.HotTrackColor(), 0x8CF6E4);

    // A skinned button takes a disabled skin while disabled and its own back.
    b.SetSkinIndex(3);
    b.setEnabled(false);
    EXPECT_EQ(b.SkinIndex(), 6);
    EXPECT_EQ(b.Color(), 0xCCCCCC);
    b.setEnabled(true);
    EXPECT_EQ(b.SkinIndex(), 3);
    b.SetSkinIndex(12);
    b.setEnabled(false);
    EXPECT_EQ(b.Color(), 0xF8F8F8);
}

TEST_F(ButtonForm, TabsOfAGroupAreActiveOneAtATime) {
    QWidget otherParent(&form);
    auto* t1 = new TQWTTabControl(&form);
    auto* t2 = new TQWTTabControl(&form);
    auto* g2 = new TQWTTabControl(&form);
    auto* away = new TQWTTabControl(&otherParent);
    for (auto* t : {t1, t2, away}) t->SetGroup(1);
    g2->SetGroup(2);
    for (auto* t : {t1, g2, away}) t->SetActive(true);
    t2->SetActive(true);
    EXPECT_FALSE(t1->Active());
    EXPECT_TRUE(g2->Active());
    EXPECT_TRUE(away->Active());

    // Group 0: any number may be active.
    auto* f1 = new TQWTTabControl(&form);
    auto* f2 = new TQWTTabControl(&form);
    f1->SetActive(true);
    f2->SetActive(true);
    EXPECT_TRUE(f1->Active() && f2->Active());

    // The underline: ActiveColor when active, 0xD8D3D1 when not.
    t2->SetCaption(QStringLiteral("稿酬所得"));
    t2->resize(120, 31);
    t1->SetCaption(QStringLiteral("稿酬所得"));
    t1->resize(120, 31);
    const int y = t2->UnderlineY();
    EXPECT_EQ(PixelOf(*t2, t2->width() / 2, y), 0xF48542);
    EXPECT_EQ(PixelOf(*t1, t1->width() / 2, y), 0xD8D3D1);
}

TEST_F(ButtonForm, PanelNotchPointsFromTheChosenEdge) {
    TQWTPanelBorderEx panel(&form);
    panel.resize(1019, 120);
    EXPECT_EQ(panel.NotchTipX(), 933);
    const QImage img = panel.grab().toImage();
    auto at = [&img](int x, int y) {
        const QRgb c = img.pixel(x, y);
        return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
    };
    EXPECT_EQ(at(933, 0), 0xE4E0DE);   // the tip in the border colour
    EXPECT_EQ(at(900, 0), 0xFFFFFF);   // beside it, the outside colour
    EXPECT_EQ(at(900, 10), 0xE4E0DE);  // the top border
    EXPECT_EQ(at(933, 10), 0xFDFBF9);  // opened into the body
    EXPECT_EQ(at(933, 5), 0xFDFBF9);   // inside the notch

    panel.SetSharpCornersSides(TSharpCornersSides::scsLeft);
    EXPECT_EQ(panel.NotchTipX(), 86);
    EXPECT_EQ(PixelOf(panel, 86, 5), 0xFDFBF9);
    EXPECT_EQ(PixelOf(panel, 933, 5), 0xFFFFFF);
}

TEST_F(ButtonForm, MenuShowsVisibleEntriesUpToTheLimitAndReportsEnabledChoices) {
    auto* pop = new TPopControl(&form);
    pop->SetText(QStringLiteral("导入"));
    pop->SetItemHeight(28);
    Show();
    // Nothing to show: the menu does not open.
    pop->DropDownToggle();
    EXPECT_FALSE(pop->Menu()->isVisible());
    pop->AddItem({QStringLiteral("隐藏"), QStringLiteral("pmHidden"), false, true});
    pop->DropDownToggle();
    EXPECT_FALSE(pop->Menu()->isVisible());

    pop->AddItem({QStringLiteral("从文件导入"), QStringLiteral("pmImportFile"), true, true});
    pop->AddItem({QStringLiteral("下载模板"), QStringLiteral("pmDownload"), true, false});
    for (int i = 0; i < 3; ++i) pop->AddItem({QStringLiteral("第%1项").arg(i), QStringLiteral("pm%1").arg(i), true, true});
    pop->SetShowMaxCount(2);
    pop->DropDownToggle();
    ASSERT_TRUE(pop->Menu()->isVisible());
    ASSERT_EQ(pop->Menu()->Shown().size(), 2u);
    EXPECT_EQ(pop->Menu()->Shown()[0].Name, QStringLiteral("pmImportFile"));
    EXPECT_EQ(pop->Menu()->height(), 28 * 2 + 20);
    EXPECT_GE(pop->Menu()->width(), pop->width());

    QSignalSpy chosen(pop, &TPopControl::popSelect);
    pop->Menu()->ChooseRow(1);  // disabled: closes without a choice
    EXPECT_FALSE(pop->Menu()->isVisible());
    EXPECT_EQ(chosen.count(), 0);
    pop->DropDownToggle();
    QTest::mouseClick(pop->Menu(), Qt::LeftButton, {}, QPoint(30, 10 + 28 / 2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<TPopRec>().Name, QStringLiteral("pmImportFile"));

    // A click on the control while its menu is open closes it.
    pop->DropDownToggle();
    ASSERT_TRUE(pop->Menu()->isVisible());
    pop->DropDownToggle();
    EXPECT_FALSE(pop->Menu()->isVisible());

    // A control whose click runs its action at once shows no arrow: it has no menu to promise.
    const QRect arrow(pop->width() - 20, 0, 20, pop->height());
    const QImage withMenu = pop->grab(arrow).toImage();
    QSignalSpy clicked(pop, &TPopControl::customClick);
    pop->update();
    const QImage direct = pop->grab(arrow).toImage();
    EXPECT_NE(withMenu, direct) << "the arrow stayed on a control whose click opens no menu";
    const QRgb face = direct.pixel(direct.width() / 2, direct.height() / 2);
    int other = 0;
    for (int y = 6; y < direct.height() - 6; ++y)
        for (int x = 4; x < direct.width() - 6; ++x) other += direct.pixel(x, y) != face ? 1 : 0;
    EXPECT_EQ(other, 0) << "something is painted where the arrow was";
}

TEST_F(ButtonForm, GuideButtonPresetsAndPressedLook) {
    auto* g = new TGuideButton(&form);
    g->SetText(QStringLiteral("1 收入及减除填写"));
    g->SetGuideStyleIndex(1);
    EXPECT_EQ(g->CurrentLook().face, 0xF9F6F4);
    EXPECT_EQ(g->CurrentLook().text, 0x716460);
    EXPECT_EQ(PixelOf(*g, 4, 3), 0xF9F6F4);
    g->SetDown(true);
    EXPECT_EQ(g->CurrentLook().face, 0xF48542);
    EXPECT_EQ(g->CurrentLook().text, 0xFFFFFF);
    EXPECT_EQ(PixelOf(*g, 4, 3), 0xF48542);
    // A new button starts at preset 0 without it applied: 0 cannot be applied to it.
    TGuideButton fresh(&form);
    fresh.SetGuideStyleIndex(0);
    EXPECT_EQ(fresh.ColorNormal(), 0xF9F6F4);
}
