// The launcher's control base, its push button and its numeric edit: batching and anchors,
// skins and colour styles, the face on the grabbed picture, number formats, typing and borders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "launcher/controls/moseledit.h"
#include "launcher/controls/qvcontrols.h"
#include "viewfw/tests/controls/kitform.h"

using namespace qwt::launcher;
using qwt::kit::clNone;
using qwt::test::PixelOf;

namespace g1_controls {

struct G1Form : testing::Test, qwt::test::KitForm {
    // The focus cases need the form active. The shared helper gives up after its own few seconds
    // and carries on, which a loaded machine can outlast: wait on the condition itself.
    void Show() {
        KitForm::Show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return form.isActiveWindow(); }, 30000));
    }
};

// Records the skins it was asked to apply.
class SkinProbe : public TQvGraphicControl {
public:
    using TQvGraphicControl::TQvGraphicControl;
    std::vector<int> applied;

protected:
    void ApplySkin(int index) override { applied.push_back(index); }
};

void Hover(QWidget& w, bool in) {
    if (in) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }
}

// A strip of frames of one colour each, side by side, 10 x 10 pixels a frame.
QPixmap ColourStrip(std::initializer_list<QColor> colours) {
    QImage img(10 * static_cast<int>(colours.size()), 10, QImage::Format_RGB32);
    int i = 0;
    for (const QColor& c : colours) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) img.setPixelColor(10 * i + x, y, c);
        ++i;
    }
    return QPixmap::fromImage(img);
}

}  // namespace g1_controls
using namespace g1_controls;

// ---- graphic-control base

TEST_F(G1Form, BoundsChangesWaitForTheLastEndUpdate) {
    TQvGraphicControl c(&form);
    c.SetBounds(10, 20, 30, 40);
    c.BeginUpdate();
    c.BeginUpdate();
    c.SetLeft(50);
    c.SetWidth(60);
    EXPECT_EQ(c.geometry(), QRect(10, 20, 30, 40));  // nothing moves yet
    EXPECT_EQ(c.GetLeft(), 50);
    EXPECT_EQ(c.GetWidth(), 60);
    c.EndUpdate();
    EXPECT_EQ(c.geometry(), QRect(10, 20, 30, 40));
    c.EndUpdate();
    EXPECT_EQ(c.geometry(), QRect(50, 20, 60, 40));
    EXPECT_EQ(c.UpdateDepth(), 0);

    // A cancelled update drops its bounds.
    c.BeginUpdate();
    c.SetTop(99);
    c.CancelUpdate();
    EXPECT_EQ(c.geometry(), QRect(50, 20, 60, 40));
    EXPECT_EQ(c.GetTop(), 20);
}

TEST_F(G1Form, MarginsSignalRealChangesOnly) {
    TQvGraphicControl c(&form);
    int changes = 0;
    c.Margins().OnChange = [&changes] { ++changes; };
    c.Margins().SetLeft(3);
    c.Margins().SetLeft(3);
    EXPECT_EQ(changes, 1);
    c.Margins().SetTop(-5);  // stored as 0, which it already was
    EXPECT_EQ(c.Margins().Top(), 0);
    EXPECT_EQ(changes, 1);

    TQvMargins m;
    m.SetLeft(1);
    m.SetTop(2);
    m.SetRight(3);
    m.SetBottom(4);
    c.SetMargins(m);  // four sides, one change
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(c.Margins().Bottom(), 4);
    c.SetBounds(10, 10, 20, 20);
    EXPECT_EQ(c.MarginRect(), QRect(9, 8, 24, 26));
}

TEST_F(G1Form, AnchoredControlFollowsItsParent) {
    Show();
    QWidget parent(&form);
    parent.resize(200, 100);
    parent.show();
    TQvGraphicControl right(&parent), both(&parent), free(&parent);
    right.SetBounds(150, 10, 40, 20);
    right.SetAnchors(akRight | akTop);
    both.SetBounds(10, 40, 180, 20);
    both.SetAnchors(akLeft | akRight | akTop);
    free.SetBounds(80, 70, 40, 20);  // centre at 100 of 200
    free.SetAnchors(akTop);
    EXPECT_EQ(both.ReferenceParentSize(), QSize(200, 100));

    parent.resize(300, 100);
    EXPECT_EQ(right.geometry(), QRect(250, 10, 40, 20));
    EXPECT_EQ(both.geometry(), QRect(10, 40, 280, 20));
    EXPECT_EQ(free.geometry(), QRect(130, 70, 40, 20));

    // Only left and top: no reference size, nothing follows.
    TQvGraphicControl plain(&parent);
    plain.SetBounds(5, 5, 10, 10);
    EXPECT_FALSE(plain.ReferenceParentSize().isValid());
    parent.resize(100, 50);
    EXPECT_EQ(plain.geometry(), QRect(5, 5, 10, 10));
}

TEST_F(G1Form, SkinChangesOfItsOwnGroupOnly) {
    SkinProbe c(&form);
    EXPECT_EQ(c.SkinGroup(), "DefSkinGroup");
    QSignalSpy changed(&c, &TQvGraphicControl::Changed);
    c.SkinChanged(4, "defskingroup");
    c.SkinChanged(5, "Other");
    c.SetSkinGroup("Other");
    c.SetSkinGroup("Other");
    c.SkinChanged(6, "OTHER");
    EXPECT_EQ(c.applied, (std::vector<int>{4, 6}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(G1Form, HitTestHandlerDecidesWhoGetsTheMouse) {
    struct Catcher : QWidget {
        using QWidget::QWidget;
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    Show();
    Catcher parent(&form);
    parent.setGeometry(0, 0, 200, 200);
    parent.show();
    TQvGraphicControl c(&parent);
    c.SetBounds(10, 10, 100, 100);
    c.show();
    QSignalSpy enter(&c, &TQvGraphicControl::MouseEnter);
    // The left half only counts as the control.
    c.OnHitTest = [](QPoint pos, bool& hit, bool& done) {
        hit = pos.x() < 50;
        done = true;
    };
    QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(parent.presses, 0);
    QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(80, 20));
    EXPECT_EQ(parent.presses, 1);
    // Undecided: the whole rectangle.
    c.OnHitTest = [](QPoint, bool&, bool&) {};
    EXPECT_TRUE(c.HitTest(QPoint(80, 20)));

    Hover(c, true);
    EXPECT_TRUE(c.Hovered());
    EXPECT_EQ(enter.count(), 1);
    Hover(c, false);
    EXPECT_FALSE(c.Hovered());
}

// ---- modal speed button

TEST_F(G1Form, NewButtonDefaults) {
    TModalSpeedButton b(&form);
    EXPECT_EQ(b.size(), QSize(67, 22));
    EXPECT_EQ(b.Color(), 0xFCDBC9);
    EXPECT_EQ(b.ColorWhenDown(), 0xFAC0A2);
    EXPECT_EQ(b.HotTrackColor(), 0xFAC0A2);
    EXPECT_EQ(b.ShadowColor(), 0xBC8263);
    EXPECT_EQ(b.Style(), qwt::kit::TQWTSpeedButtonStyle::bsModern);
    EXPECT_EQ(b.SkinIndex(), -1);
    EXPECT_FALSE(b.Hot());
    EXPECT_EQ(b.focusPolicy(), Qt::StrongFocus);
}

TEST_F(G1Form, SkinRowsThenAColourEndsTheSkin) {
    struct Row {
        int skin;
        int color, hot, down, light, focus, font;
        bool border;
    };
    const Row rows[] = {
        {0, 0xCA8B41, 0xE19A4A, 0xAD7639, 0x000000, 0xEEC477, 0xFFFFFF, false},
        {5, 0x87E1FF, 0x50D3FE, 0x19C6FE, 0x000000, 0xEEC477, 0x2B6890, false},
        {9, 0xFFFFFF, 0xF9F3EC, 0xF5E8D8, 0xCB8D41, 0xCB8D41, 0xCB8D41, true},
        {14, 0xFFFFFF, 0xF3FCFF, 0xE7FAFF, 0x8AE0FE, 0x8AE0FE, 0x447AA9, true},
        {17, 0xF8F8F8, 0xFAF8F7, 0xF4F1ED, 0xC7BCA8, 0xC7BCA8, 0x888888, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.skin);
        TModalSpeedButton b(&form);
        b.SetSkinIndex(r.skin);
        EXPECT_EQ(b.SkinIndex(), r.skin);
        EXPECT_EQ(b.Color(), r.color);
        EXPECT_EQ(b.HotTrackColor(), r.hot);
        EXPECT_EQ(b.ColorWhenDown(), r.down);
        EXPECT_EQ(b.LightColor(), r.light);
        EXPECT_EQ(b.ShadowColor(), r.light);
        EXPECT_EQ(b.BorderFocusColor(), r.focus);
        EXPECT_EQ(b.FontColor(), r.font);
        EXPECT_EQ(b.HasBorder(), r.border);
        EXPECT_EQ(b.Style(), qwt::kit::TQWTSpeedButtonStyle::bsNormal);
    }

    // After skin 9, a new LightColor ends the skin and keeps the rest of it.
    TModalSpeedButton b(&form);
    b.SetSkinIndex(9);
    b.SetLightColor(0x123456);
    EXPECT_EQ(b.SkinIndex(), -1);
    EXPECT_EQ(b.LightColor(), 0x123456);
    EXPECT_EQ(b.ShadowColor(), 0xCB8D41);
    EXPECT_EQ(b.HotTrackColor(), 0xF9F3EC);
    // So does a new face colour; the same colour again changes nothing.
    b.SetSkinIndex(3);
    b.SetColor(0x475BD2);
    EXPECT_EQ(b.SkinIndex(), 3);
    b.SetColor(0x111111);
    EXPECT_EQ(b.SkinIndex(), -1);
}

TEST_F(G1Form, ColorStyleSetsItsRowAndKeepsReading) {
    TModalSpeedButton b(&form);
    b.SetSkinIndex(2);
    b.SetColorStyle(TModalColorStyle::lcsGold);
    EXPECT_EQ(b.ColorStyle(), TModalColorStyle::lcsGold);
    EXPECT_EQ(b.SkinIndex(), -1);
    EXPECT_EQ(b.Color(), 0x00C0C0);
    EXPECT_EQ(b.HotTrackColor(), 0x00DFDF);
    EXPECT_EQ(b.ColorWhenDown(), clNone);
    b.SetColorStyle(TModalColorStyle::lcsCustom);
    EXPECT_EQ(b.ColorStyle(), TModalColorStyle::lcsCustom);
    EXPECT_EQ(b.Color(), 0x00C0C0);
}

// The plain style fills the face with one colour: read it away from caption and edges.
TEST_F(G1Form, FaceColourWhileHoveredAndPressed) {
    Show();
    TModalSpeedButton b(&form);
    b.show();
    b.clearFocus();
    Hover(b, false);
    b.SetStyle(qwt::kit::TQWTSpeedButtonStyle::bsNormal);
    b.SetColor(0x204060);
    b.SetHotTrackColor(0x00FF00);
    b.SetColorWhenDown(0x0000FF);
    EXPECT_EQ(PixelOf(b, 33, 4), 0x204060);
    Hover(b, true);
    EXPECT_EQ(PixelOf(b, 33, 4), 0x00FF00);
    b.SetDown(true);
    EXPECT_EQ(PixelOf(b, 33, 4), 0x0000FF);  // pressed beats hovered
    b.SetDown(false);

    // "None" as the hover colour keeps the plain face.
    b.SetHotTrackColor(clNone);
    EXPECT_TRUE(b.Hot());
    EXPECT_EQ(b.FaceColor(), 0x204060);
    EXPECT_EQ(PixelOf(b, 33, 4), 0x204060);
    b.SetColorWhenDown(clNone);
    b.SetDown(true);
    EXPECT_EQ(PixelOf(b, 33, 4), 0x204060);
}

TEST_F(G1Form, ModernFaceRunsFromTheLightColour) {
    Show();
    TModalSpeedButton b(&form);
    b.resize(67, 160);
    b.show();
    b.clearFocus();
    Hover(b, false);
    b.SetLightColor(0xFFFFFF);
    b.SetColor(0x000000);
    b.SetShadowColor(0x0000FF);
    // Bands from row 2 to a quarter of the height, then back down to the last row.
    const int top = PixelOf(b, 33, 2), middle = PixelOf(b, 33, 40), bottom = PixelOf(b, 33, 156);
    EXPECT_EQ(top, 0xFFFFFF);
    EXPECT_LT(middle & 0xFF, 0x20);  // near the face colour at a quarter of the height
    EXPECT_GT(bottom & 0xFF, 0xD0);  // back towards the light colour at the bottom
    EXPECT_EQ(PixelOf(b, 33, 0), 0x0000FF);  // the rounded outline in the shadow colour
}

TEST_F(G1Form, GlyphFrameByState) {
    Show();
    TModalSpeedButton b(&form);
    b.show();
    b.clearFocus();
    Hover(b, false);
    b.SetStyle(qwt::kit::TQWTSpeedButtonStyle::bsNormal);
    b.SetGlyph(ColourStrip({Qt::red, Qt::green}));
    ASSERT_EQ(b.NumGlyphs(), 2);
    // No caption: the glyph alone, centred: x = (67 - 10) / 2, y = (22 - 10) / 2, plus 1 when down.
    auto glyphAt = [&b](int o) { return PixelOf(b, 28 + o + 5, 6 + o + 5); };
    EXPECT_EQ(glyphAt(0), 0x0000FF);  // red, frame 0
    b.SetDown(true);
    EXPECT_EQ(b.GlyphFrame(), 0);
    EXPECT_EQ(glyphAt(1), 0x0000FF);
    b.SetDown(false);
    b.setEnabled(false);
    EXPECT_EQ(b.GlyphFrame(), 1);
    EXPECT_EQ(glyphAt(0), 0x00FF00);  // green, frame 1

    // Four frames: hovered shows frame 3, pressed frame 2 even while hovered.
    b.setEnabled(true);
    b.SetGlyph(ColourStrip({Qt::red, Qt::green, Qt::blue, Qt::yellow}));
    Hover(b, true);
    EXPECT_EQ(b.GlyphFrame(), 3);
    b.SetDown(true);
    EXPECT_EQ(b.GlyphFrame(), 2);
    // A GlyphNew picture is drawn in place of the glyph.
    b.SetDown(false);
    b.SetGlyphNew(ColourStrip({Qt::black, Qt::black, Qt::black, Qt::white}));
    EXPECT_EQ(glyphAt(0), 0xFFFFFF);
}

TEST_F(G1Form, FocusedButtonKeepsItsHoverLook) {
    Show();
    TModalSpeedButton b(&form), other(&form);
    other.move(0, 40);
    b.show();
    other.show();
    QSignalSpy exits(&b, &qwt::kit::TQWTSpeedButton::mouseLeft);
    b.setFocus();
    ASSERT_TRUE(b.hasFocus());
    EXPECT_TRUE(b.Hot());
    Hover(b, true);
    Hover(b, false);
    EXPECT_TRUE(b.Hot());
    EXPECT_EQ(exits.count(), 1);
    other.setFocus();
    EXPECT_FALSE(b.Hot());
    // Without the focus leaving ends the hover look.
    Hover(b, true);
    EXPECT_TRUE(b.Hot());
    Hover(b, false);
    EXPECT_FALSE(b.Hot());
}

TEST_F(G1Form, KeyboardAndGroupsAsTheKitButton) {
    Show();
    TModalSpeedButton a(&form), b(&form);
    b.move(0, 40);
    a.show();
    b.show();
    QSignalSpy clicks(&a, &qwt::kit::TQWTSpeedButton::clicked);
    a.setFocus();
    QTest::keyPress(&a, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(a.Down());
    QTest::keyRelease(&a, Qt::Key_Space);
    EXPECT_FALSE(a.Down());

    a.SetGroupIndex(1);
    b.SetGroupIndex(1);
    QTest::mouseClick(&a, Qt::LeftButton);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(a.Down());
    EXPECT_TRUE(b.Down());
}

// ---- numeric edit

TEST_F(G1Form, NumberFormatsByStyle) {
    struct Case {
        TInputStyle style;
        int decimals;
        double value;
        const char* unfocused;
        const char* focused;
        double readBack;  // the shown text read back as the value
    };
    const Case cases[] = {
        {TInputStyle::ISPercent, 2, 12.5, "12.50%", "12.50", 12.5},
        {TInputStyle::IsCurrency, 2, 1234.567, "￥1234.57", "1234.57", 1234.57},
        {TInputStyle::ISNumber, 3, 7, "7.000", "7.000", 7},
        {TInputStyle::ISNumber, 0, 2.5, "3", "3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unfocused);
        TMoselEdit e(&form);
        e.SetInputStyle(c.style);
        e.SetDecimalLength(c.decimals);
        e.SetValue(c.value);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.unfocused));
        EXPECT_EQ(e.FormatValue(true), QString::fromUtf8(c.focused));
        EXPECT_DOUBLE_EQ(e.Value(), c.readBack);
    }

    TMoselEdit text(&form);
    text.setText("abc");
    text.SetValue(5);
    EXPECT_EQ(text.text(), "abc");
    EXPECT_EQ(text.Value(), 0);
    text.SetInputStyle(TInputStyle::ISNumber);
    EXPECT_EQ(text.text(), "0");
    text.SetInputStyle(TInputStyle::ISText);
    EXPECT_EQ(text.text(), "");
}

TEST_F(G1Form, FocusShowsTheBareNumberAndLeavingFormatsIt) {
    Show();
    TMoselEdit e(&form), next(&form);
    next.move(0, 40);
    e.show();
    next.show();
    e.SetInputStyle(TInputStyle::ISPercent);
    e.SetDecimalLength(2);
    e.setFocus();
    EXPECT_EQ(e.text(), "0.00");
    e.clear();
    next.setFocus();
    EXPECT_EQ(e.text(), "0.00%");
    EXPECT_EQ(e.Value(), 0);

    e.setFocus();
    e.selectAll();
    QTest::keyClicks(&e, "3.25");
    EXPECT_DOUBLE_EQ(e.Value(), 3.25);
    next.setFocus();
    EXPECT_EQ(e.text(), "3.25%");
}

TEST_F(G1Form, NumericTypingTakesDigitsAndOnePoint) {
    Show();
    TMoselEdit e(&form);
    e.show();
    e.SetInputStyle(TInputStyle::ISNumber);
    e.setFocus();
    e.clear();
    QTest::keyClicks(&e, "1a2.3.4-x");
    EXPECT_EQ(e.text(), "12.34");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "12.3");
    EXPECT_DOUBLE_EQ(e.Value(), 12.3);

    // A paste that would leave something other than a number is undone.
    QGuiApplication::clipboard()->setText("4x");
    e.paste();
    EXPECT_EQ(e.text(), "12.3");
    EXPECT_DOUBLE_EQ(e.Value(), 12.3);
    QGuiApplication::clipboard()->setText("5");
    e.paste();
    EXPECT_EQ(e.text(), "12.35");

    // Free text takes anything.
    TMoselEdit t(&form);
    t.show();
    t.setFocus();
    QTest::keyClicks(&t, "a.b.c");
    EXPECT_EQ(t.text(), "a.b.c");
}

TEST_F(G1Form, EnterMovesToTheNextControl) {
    Show();
    TMoselEdit a(&form), b(&form);
    b.move(0, 40);
    a.show();
    b.show();
    a.setFocus();
    QTest::keyClick(&a, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(b.hasFocus());

    b.SetTabOnEnter(false);
    QTest::keyClick(&b, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(b.hasFocus());
}

TEST_F(G1Form, BorderColoursAndSideLines) {
    Show();
    TMoselEdit e(&form), other(&form);
    other.move(0, 60);
    e.resize(120, 24);
    e.show();
    other.show();
    other.setFocus();
    e.SetUnfocusedColor(0x0000FF);
    e.SetBorderColor(0x00FF00);
    e.SetDisableColor(0xFF0000);
    Hover(e, false);
    const int base = qwt::kit::RGB(e.palette().color(QPalette::Base).red(), e.palette().color(QPalette::Base).green(),
                                   e.palette().color(QPalette::Base).blue());
    EXPECT_EQ(PixelOf(e, 60, 0), 0x0000FF);
    EXPECT_EQ(PixelOf(e, 0, 12), 0x0000FF);

    // Only the bottom side: an underline.
    e.SetSideLines(SL_BUTTOM);
    EXPECT_EQ(PixelOf(e, 60, 23), 0x0000FF);
    EXPECT_EQ(PixelOf(e, 60, 0), base);
    EXPECT_EQ(PixelOf(e, 0, 12), base);
    EXPECT_EQ(PixelOf(e, 119, 12), base);

    QSignalSpy in(&e, &TMoselEdit::MouseMoveIn);
    Hover(e, true);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(PixelOf(e, 60, 23), 0x00FF00);
    Hover(e, false);
    EXPECT_EQ(PixelOf(e, 60, 23), 0x0000FF);
    e.setFocus();
    Hover(e, false);  // focused: still the hover colour
    EXPECT_EQ(PixelOf(e, 60, 23), 0x00FF00);
    other.setFocus();
    e.setEnabled(false);
    EXPECT_EQ(PixelOf(e, 60, 23), 0xFF0000);
}
