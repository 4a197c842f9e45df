// The combo boxes and the radio button: the wheel left to the form, the list width, the item
// tip, Enter moving on, the extended box's faded side lines, and the radio button's groups,
// keys and strip images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/tests/controls/kitform.h"

using namespace qwt::kit;

namespace kit1_combo_radio {

// A form that counts the wheel turns it receives.
class WheelForm : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* e) override {
        ++wheels;
        e->accept();
    }
};

void TurnWheel(QWidget* w) {
    const QPointF at(10, 10);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

struct ComboForm : testing::Test, qwt::test::KitForm {
    TQWTComboBox* combo = new TQWTComboBox(&form);
    ComboForm() { combo->addItems({QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("不确定")}); }
};

}  // namespace kit1_combo_radio
using namespace kit1_combo_radio;

TEST(ComboWheel, TheWheelGoesToTheFormAndNeverChangesTheChoice) {
    qwt::test::WidgetTestApp();
    WheelForm form;
    auto* combo = new TQWTComboBox(&form);
    auto* exCombo = new TQWTComboBoxEx(&form);
    for (TQWTComboBox* c : std::initializer_list<TQWTComboBox*>{combo, exCombo}) {
        c->addItems({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
        c->setCurrentIndex(1);
    }
    form.show();
    TurnWheel(combo);
    TurnWheel(exCombo);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(exCombo->currentIndex(), 1);
    EXPECT_EQ(form.wheels, 2);
}

TEST_F(ComboForm, EnterMovesOnAndTheListWidensToTheLongestItem) {
    auto* next = new TQWTComboBox(&form);
    next->move(0, 50);
    Show();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());

    combo->addItem(QStringLiteral("非常非常长的一项说明文字"));
    combo->SetAutoCalDropArrayWidth(true);
    const int longest = QFontMetrics(combo->font()).horizontalAdvance(QStringLiteral("非常非常长的一项说明文字"));
    EXPECT_EQ(combo->DroppedWidth(), longest + kScrollThumbWidth + 10);

    // A tip for wide items switches the automatic width off for good once focused.
    combo->SetActiveHintWhenHidden(true);
    combo->setFocus();
    EXPECT_FALSE(combo->AutoCalDropArrayWidth());
}

TEST_F(ComboForm, ItemTipTextsAndTheirPlainWindow) {
    combo->SetRelateItems({QStringLiteral("Y")});
    EXPECT_EQ(combo->HintTextOf(0), QStringLiteral("是"));
    combo->SetShowRelateItems(true);
    combo->SetItemsHeaderWord(QStringLiteral("名称"));
    combo->SetRelateItemsHeaderWord(QStringLiteral("代码"));
    EXPECT_EQ(combo->HintTextOf(0), QStringLiteral("名称[是]    代码[Y]"));
    EXPECT_EQ(combo->HintTextOf(1), QStringLiteral("否"));  // no related text: the item alone
    EXPECT_EQ(ComboHintText(QStringLiteral("否"), 1, {QStringLiteral("Y")}, true, {}, {}, QString()), QString());
    // Item texts are shown as they are, never as markup.
    EXPECT_EQ(combo->HintWindow()->textFormat(), Qt::PlainText);
}

TEST_F(ComboForm, ErrorFrameAndBalloonOnMouseEntry) {
    combo->resize(160, 32);
    combo->SetCustomedHintText(QStringLiteral("请选择"));
    Show();
    EXPECT_EQ(qwt::test::PixelOf(*combo, 1, combo->height() / 2), 0x4155FC);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(combo, &enter);
    ASSERT_NE(combo->Balloon(), nullptr);
    EXPECT_TRUE(combo->Balloon()->PlacedAbove());  // fixed to point down at the box
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(combo, &leave);
    EXPECT_EQ(combo->Balloon(), nullptr);
}

TEST(ComboBoxEx, SideLinesFadeFromTheBorderColour) {
    qwt::test::WidgetTestApp();
    TQWTComboBoxEx box;
    box.SetSideWidth(3);
    box.SetSideLightStep(0);
    box.SetSideBlendStep(40);
    box.SetSideBlendColor(clWhite);
    const TColor border = box.StateColors().first;
    const TColor middle = BlendColors(border, clWhite, 215);
    const std::vector<TColor> expected{border, middle, BlendColors(middle, clWhite, 175)};
    EXPECT_EQ(box.SideLineColors(), expected);
    EXPECT_EQ(BlendColors(0x0000FF, 0xFFFFFF, 255), 0x0000FF);
    EXPECT_EQ(BlendColors(0x000000, 0xFFFFFF, 0), 0xFFFFFF);

    box.setEnabled(false);
    EXPECT_EQ(box.StateColors(), std::make_pair(TColor{0x808080}, TColor{0x808080}));
}

TEST(RadioButton, GroupsSpaceEnterAndImages) {
    qwt::test::KitForm f;
    auto* yes = new TQWTRadioButton(QStringLiteral("是"), &f.form);
    auto* no = new TQWTRadioButton(QStringLiteral("否"), &f.form);
    auto* after = new QLineEdit(&f.form);  // Tab skips the group's unchecked buttons
    no->move(0, 30);
    after->move(0, 60);
    f.Show();
    QTest::mouseClick(yes, Qt::LeftButton, {}, QPoint(30, 8));
    EXPECT_TRUE(yes->isChecked());
    QTest::mouseClick(yes, Qt::LeftButton, {}, QPoint(30, 8));
    EXPECT_TRUE(yes->isChecked());  // a checked button stays checked
    no->setFocus();
    QTest::keyClick(no, Qt::Key_Space);
    EXPECT_TRUE(no->isChecked());
    EXPECT_FALSE(yes->isChecked());
    // Enter moves on and toggles nothing.
    QTest::keyClick(no, Qt::Key_Return);
    EXPECT_TRUE(no->isChecked());
    EXPECT_FALSE(no->hasFocus());

    // Inside a disabled parent: the disabled image and caption colour though itself enabled.
    QWidget box(&f.form);
    auto* inner = new TQWTRadioButton(QStringLiteral("有"), &box);
    EXPECT_EQ(inner->ShownImage(), 0);
    box.setEnabled(false);
    EXPECT_FALSE(IsEnabledChain(inner));
    EXPECT_EQ(inner->ShownImage(), 4);
    inner->SetGlyph(QPixmap());
    EXPECT_EQ(inner->ShownImage(), -1);  // drawn circles instead

    EXPECT_EQ(RadioImageIndex(true, true, false, true), 2);
    EXPECT_EQ(RadioImageIndex(true, false, true, false), 4);
    inner->SetThumbWidth(1);
    EXPECT_EQ(inner->ThumbWidth(), 13);
    EXPECT_EQ(DefaultRadioStrip(true).size(), QSize(90, 18));
}
