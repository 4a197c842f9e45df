// The picture controls: picture switching per mouse state, the faded disabled picture, centring,
// stretching with fixed borders, radio-like groups, caption placement and the state picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "viewfw/imagebuttons/imagebuttons.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::kit;

namespace imgbtn_test {

QImage Solid(int w, int h, QColor c) {
    // ARGB32 keeps the alpha of the colour unpremultiplied, so a half-transparent colour comes
    // back from pixelColor() unchanged.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Horizontal bands of the given colours, `rows` rows each.
QImage Bands(int w, int rows, const std::vector<QColor>& colours) {
    // The height follows from the list: three colours of 10 rows make 30 rows, colour i filling
    // rows i * rows to i * rows + rows - 1. The loops write all pixels, as a new QImage holds
    // undefined data.
    QImage img(w, rows * static_cast<int>(colours.size()), QImage::Format_ARGB32);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x) img.setPixelColor(x, static_cast<int>(i) * rows + y, colours[i]);
    return img;
}

// What the control paints, over a transparent ground.
QImage Rendered(QWidget& w) {
    // The image has the widget's own size, so pixel coordinates in the tests are widget
    // coordinates.
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Empty flags leave out QWidget's default DrawWindowBackground and DrawChildren. A pixel with
    // alpha 0 therefore means that the control itself painted nothing there.
    w.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

// The event is sent directly and handled before sendEvent() returns, so a test can check the hover
// picture on the next line without moving a real pointer.
void Enter(QWidget& w) {
    QEnterEvent ev(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&w, &ev);
}

void Leave(QWidget& w) {
    QEvent ev(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &ev);
}

// The application exists before the form that the fixture holds.
struct PanelApp {
    PanelApp() { qwt::test::WidgetTestApp(); }
};

// PanelApp is a base and form a member, and C++ builds bases before members; moving the
// application into a member after form would break that order. Controls that a test puts on the
// stack die with the test body, before form, and so leave their parent before it deletes its
// remaining children.
struct Panel : ::testing::Test, PanelApp {
    Panel() {
        form.resize(300, 200);
        // The form is already visible when a test adds controls, and Qt keeps such late children
        // hidden until their own show().
        form.show();
    }
    QWidget form;
};

}  // namespace imgbtn_test
using namespace imgbtn_test;

using ImageButtonPng = Panel;

TEST_F(ImageButtonPng, OnlyTheNormalPictureStaysThroughHoverPressAndReleaseAndDisablingFadesItOnce) {
    TPNGImageButton b(&form);
    b.SetPngImg(Solid(20, 20, QColor(200, 10, 10)));
    b.show();
    EXPECT_EQ(b.size(), QSize(20, 20));  // AutoSize takes the normal picture's size
    QSignalSpy clicks(&b, &TVornGraphicControl::Click);

    const QColor normal(200, 10, 10);
    EXPECT_EQ(Rendered(b).pixelColor(10, 10), normal);
    Enter(b);
    EXPECT_EQ(Rendered(b).pixelColor(10, 10), normal);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Rendered(b).pixelColor(10, 10), normal);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Rendered(b).pixelColor(10, 10), normal);
    Leave(b);
    // Current() returns a pointer to one of the control's stored pictures, so this compares
    // identity, not pixels.
    EXPECT_EQ(b.Current(), &b.PngImg());
    EXPECT_EQ(clicks.count(), 1);

    b.setEnabled(false);
    // The fatal check ends the test here if no faded picture was made, since the pixel reads below
    // need one.
    ASSERT_FALSE(b.PngDisabled().isNull());
    EXPECT_EQ(b.Current(), &b.PngDisabled());
    // 255 / 3 = 85; the colour channels stay as they were.
    EXPECT_EQ(b.PngDisabled().pixelColor(4, 4), QColor(200, 10, 10, 85));
    // Painted over a transparent ground the alpha stays 85. The colour is left out of the
    // comparison because blending can round it.
    EXPECT_EQ(Rendered(b).pixelColor(10, 10).alpha(), 85);
    // A QImage's cache key changes when its pixels are modified or another image takes its place,
    // so an equal key later proves that the same picture was reused.
    const qint64 faded = b.PngDisabled().cacheKey();

    b.setEnabled(true);
    EXPECT_EQ(b.Current(), &b.PngImg());
    EXPECT_EQ(Rendered(b).pixelColor(10, 10), QColor(200, 10, 10));
    b.setEnabled(false);
    EXPECT_EQ(b.PngDisabled().cacheKey(), faded);  // made once, not again
    // Disabled, nothing reacts to the mouse.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ImageButtonPng, EachMouseStateShowsItsPictureAndAGivenDisabledPictureIsKept) {
    TPNGImageButton b(&form);
    b.SetPngImg(Solid(20, 20, Qt::red));
    b.SetPngOver(Solid(20, 20, Qt::green));
    b.SetPngDown(Solid(20, 20, Qt::blue));
    b.SetPngUp(Solid(20, 20, Qt::yellow));
    // Copies of a QImage share data and cache key. The key check at the end thus tells the given
    // picture from a faded copy, which would have its own key.
    const QImage given = Solid(20, 20, Qt::gray);
    b.SetPngDisabled(given);
    b.show();
    QSignalSpy ups(&b, &TVornGraphicControl::MouseUp);

    Enter(b);
    EXPECT_EQ(b.Current(), &b.PngOver());
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b.Current(), &b.PngDown());
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // After the release the pointer is still over the button, yet the up picture is shown and not
    // the hover one; leaving then brings back the normal picture.
    EXPECT_EQ(b.Current(), &b.PngUp());
    Leave(b);
    EXPECT_EQ(b.Current(), &b.PngImg());
    // A right button switches nothing, but its up event is still told.
    QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(b.Current(), &b.PngImg());
    // One up event comes from the left release and one from the right click.
    EXPECT_EQ(ups.count(), 2);

    b.setEnabled(false);
    EXPECT_EQ(b.PngDisabled().cacheKey(), given.cacheKey());
    EXPECT_EQ(Rendered(b).pixelColor(10, 10), QColor(Qt::gray));
}

TEST(ImageButtonFade, AlphaIsDividedByThreeAndPalettePicturesStayAsTheyAre) {
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixelColor(0, 0, QColor(10, 20, 30, 255));
    img.setPixelColor(1, 0, QColor(10, 20, 30, 100));
    img.setPixelColor(2, 0, QColor(10, 20, 30, 2));
    const QImage faded = TPNGImageButton::MakeDisabledPng(img);
    EXPECT_EQ(faded.pixelColor(0, 0), QColor(10, 20, 30, 85));
    // 100 / 3 is cut to 33, and the 2 of the next pixel to 0, which makes it fully transparent.
    EXPECT_EQ(faded.pixelColor(1, 0), QColor(10, 20, 30, 33));
    EXPECT_EQ(faded.pixelColor(2, 0).alpha(), 0);
    // An opaque picture without alpha gets one.
    EXPECT_EQ(TPNGImageButton::MakeDisabledPng(QImage(Solid(2, 2, Qt::red).convertToFormat(QImage::Format_RGB32)))
                  .pixelColor(1, 1)
                  .alpha(),
              85);

    // An Indexed8 pixel is a number into the colour table, so the table must be there before index
    // 0 is used.
    QImage palette(2, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(1, 2, 3, 255)});
    palette.fill(0);
    const QImage same = TPNGImageButton::MakeDisabledPng(palette);
    EXPECT_EQ(same.format(), QImage::Format_Indexed8);
    // pixel() looks the colour up in the table: the alpha is still 255, not 85.
    EXPECT_EQ(same.pixel(1, 1), qRgba(1, 2, 3, 255));
    EXPECT_TRUE(TPNGImageButton::MakeDisabledPng(QImage()).isNull());
}

using ImageButtonPaint = Panel;

// The margin is halved and rounded up on the left and top: 25 - 20 = 5 gives 3 before and 2 after,
// and 31 - 10 = 21 gives 11. A picture larger than the client gets the client's rectangle, with no
// negative origin.
TEST(ImageButtonGeometry, PicturesAreCentredWithTheOddPixelLeftAndNeverOverflow) {
    struct Case {
        QSize client, picture;
        bool stretch;
        QRect expected;
    };
    const Case cases[] = {
        {{25, 25}, {20, 20}, false, QRect(3, 3, 20, 20)},
        {{24, 24}, {20, 20}, false, QRect(2, 2, 20, 20)},
        {{24, 31}, {20, 10}, false, QRect(2, 11, 20, 10)},
        {{10, 10}, {20, 20}, false, QRect(0, 0, 10, 10)},
        {{25, 25}, {20, 20}, true, QRect(0, 0, 25, 25)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVornGraphicControl::PictureRect(c.client, c.picture, c.stretch), c.expected)
            << c.client.width() << "x" << c.client.height();
}

TEST_F(ImageButtonPaint, ACentredPictureStartsAtThreeThreeAndTheParentShowsAround) {
    form.setAutoFillBackground(true);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 255));
    form.setPalette(pal);

    TPNGImageButton b(&form);
    b.SetPngImg(Solid(20, 20, QColor(255, 0, 0)));
    // Without AutoSize the control stays 25 x 25 around its 20 x 20 picture, which is what creates
    // a margin to test.
    b.SetAutoSize(false);
    b.setGeometry(10, 10, 25, 25);
    b.show();
    const QImage own = Rendered(b);
    // The picture covers pixels 3 to 22 both ways, so 2 and 23 are the first ones outside it.
    EXPECT_EQ(own.pixelColor(3, 3), QColor(255, 0, 0));
    EXPECT_EQ(own.pixelColor(22, 22), QColor(255, 0, 0));
    EXPECT_EQ(own.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(own.pixelColor(23, 23).alpha(), 0);
    // On the form, the margin shows the form's own background: the control fills nothing.
    const QImage all = form.grab().toImage();
    // The control sits at (10, 10), so form pixel 12 is its pixel 2, in the margin, and 13 is its
    // pixel 3, the picture's first.
    EXPECT_EQ(all.pixelColor(12, 12), QColor(0, 0, 255));
    EXPECT_EQ(all.pixelColor(13, 13), QColor(255, 0, 0));

    // Half-transparent pictures blend with the parent.
    b.SetPngImg(Solid(25, 25, QColor(255, 0, 0, 128)));
    // Alpha 128 mixes red and blue to about 128 and 127; the limit of 100 leaves room for
    // rounding.
    const QColor mixed = form.grab().toImage().pixelColor(20, 20);
    EXPECT_GT(mixed.red(), 100);
    EXPECT_GT(mixed.blue(), 100);
}

TEST_F(ImageButtonPaint, AMissingPictureDrawsADashedOutlineOnly) {
    TPNGImageButton b(&form);
    b.show();
    EXPECT_EQ(b.size(), QSize(50, 50));
    const QImage img = Rendered(b);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(25, 25).alpha(), 0);
    int black = 0, clear = 0;
    // Counts painted and unpainted pixels along the top edge. Needing more than 10 of both rules
    // out a solid line as well as a missing one.
    for (int x = 0; x < 50; ++x) (img.pixelColor(x, 0).alpha() ? black : clear)++;
    EXPECT_GT(black, 10);
    EXPECT_GT(clear, 10);  // dashed, not solid
    TPNGImageState s(&form);
    EXPECT_EQ(Rendered(s).pixelColor(0, 0), QColor(Qt::black));
}

TEST(ImageButtonFixedBorders, HalfTheTargetOrMoreDoesNotSliceBelowItDoes) {
    qwt::test::WidgetTestApp();
    // Rows 0-9 red, 10-19 green, 20-29 blue.
    const QImage pic = Bands(4, 10, {Qt::red, Qt::green, Qt::blue});
    const QImage unsliced = TVornGraphicControl::StretchWithFixedBorders(pic, QSize(4, 20), 0, 10);
    // Two borders of 10 fill all 20 rows and leave none for the middle, so the picture comes back
    // in its own size, not the requested one. A caller must still scale it.
    EXPECT_EQ(unsliced.size(), QSize(4, 30));

    // One row more is enough: 21 - 10 - 10 = 1, so the ten green rows shrink to a single row
    // between untouched borders.
    const QImage sliced = TVornGraphicControl::StretchWithFixedBorders(pic, QSize(4, 21), 0, 10);
    ASSERT_EQ(sliced.size(), QSize(4, 21));
    for (int y = 0; y < 10; ++y) EXPECT_EQ(sliced.pixelColor(1, y), QColor(Qt::red)) << y;
    EXPECT_EQ(sliced.pixelColor(1, 10), QColor(Qt::green));
    for (int y = 11; y < 21; ++y) EXPECT_EQ(sliced.pixelColor(1, y), QColor(Qt::blue)) << y;

    // Across the columns the same, on top of the rows.
    const QImage turned = pic.transformed(QTransform().rotate(90));  // 30 x 4
    // Here the border of 10 applies to columns: 61 = 10 + 41 + 10, so the middle covers columns 10
    // to 50 and the right border starts at 51, taken from source column 20. Comparing with the
    // turned picture keeps the checks independent of the direction of rotation.
    const QImage wide = TVornGraphicControl::StretchWithFixedBorders(turned, QSize(61, 4), 10, 0);
    ASSERT_EQ(wide.size(), QSize(61, 4));
    EXPECT_EQ(wide.pixelColor(0, 1), turned.pixelColor(0, 1));
    EXPECT_EQ(wide.pixelColor(9, 1), turned.pixelColor(9, 1));
    EXPECT_EQ(wide.pixelColor(30, 1), QColor(Qt::green));
    EXPECT_EQ(wide.pixelColor(51, 1), turned.pixelColor(20, 1));
    EXPECT_EQ(wide.pixelColor(60, 1), turned.pixelColor(29, 1));
}

TEST_F(ImageButtonPaint, AStretchedButtonKeepsItsBordersOnlyWhenTheyFitTwice) {
    TPNGImageButton b(&form);
    b.SetPngImg(Bands(4, 10, {Qt::red, Qt::green, Qt::blue}));
    b.SetAutoSize(false);
    b.SetStretch(true);
    b.SetFixedHeight(-3);
    // A negative border is stored as 0.
    EXPECT_EQ(b.FixedHeight(), 0);
    b.SetFixedHeight(10);
    b.show();

    b.resize(4, 21);
    QImage img = Rendered(b);
    EXPECT_EQ(img.pixelColor(1, 9), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(1, 10), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(1, 11), QColor(Qt::blue));

    // 20 rows: plain stretching of 30 into 20, so row 9 lies in the green band.
    b.resize(4, 20);
    img = Rendered(b);
    EXPECT_EQ(img.pixelColor(1, 0), QColor(Qt::red));
    // The centre of row 9 maps to 9.5 * 30 / 20 = 14.25, inside the green rows 10 to 19. With
    // borders kept, this row would still be red.
    EXPECT_EQ(img.pixelColor(1, 9), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(1, 19), QColor(Qt::blue));
}

TEST_F(ImageButtonPaint, TileRepeatsThePictureAndIconAndArrowLandWhereTheyBelong) {
    TPNGImageButton b(&form);
    b.SetPngImg(Bands(2, 1, {Qt::red, Qt::green}));  // 2 x 2
    b.SetAutoSize(false);
    b.resize(10, 10);
    b.SetTile(true);
    b.show();
    QImage img = Rendered(b);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::red));
    // The 2 x 2 tile repeats from the top left corner, so even rows are red and odd rows green.
    EXPECT_EQ(img.pixelColor(9, 8), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(9, 9), QColor(Qt::green));

    b.SetTile(false);
    b.SetStretch(true);
    b.resize(40, 20);
    b.SetIcon(Solid(4, 4, Qt::black));
    b.SetIconOffset(3, -2);
    QMenu menu;
    b.SetPopupArrow(Solid(6, 2, Qt::white));
    img = Rendered(b);
    // Icon at ((40-4)/2+3, (20-4)/2-2) = (21, 6); no arrow without a menu.
    EXPECT_EQ(img.pixelColor(21, 6), QColor(Qt::black));
    // The icon's first column is 21, so column 20 still shows the stretched picture, which has
    // neither black nor white in it.
    EXPECT_NE(img.pixelColor(20, 6), QColor(Qt::black));
    // This is where the arrow would start without an offset: (40 - 6 - 5, (20 - 2) / 2) = (29, 9).
    EXPECT_NE(img.pixelColor(29, 9), QColor(Qt::white));
    b.SetPopupMenu(&menu);
    b.SetPopupArrowOffset(1, 1);
    img = Rendered(b);
    // Arrow at (40+1-6-5, (20-2)/2+1) = (30, 10).
    EXPECT_EQ(img.pixelColor(30, 10), QColor(Qt::white));
    EXPECT_NE(img.pixelColor(29, 10), QColor(Qt::white));
}

TEST_F(ImageButtonPaint, AutoSizeFollowsTheNormalPictureAndGrowsForTheOthers) {
    TPNGImageButton b(&form);
    b.SetPngImg(Solid(30, 12, Qt::red));
    EXPECT_EQ(b.size(), QSize(30, 12));
    b.SetPngOver(Solid(20, 16, Qt::red));
    // Width and height grow separately: the larger of 30 and 20, and the larger of 12 and 16.
    EXPECT_EQ(b.size(), QSize(30, 16));
    EXPECT_EQ(b.sizeHint(), QSize(30, 16));
    b.SetPngImg(Solid(10, 10, Qt::red));
    // A new normal picture sets the size outright, even below the 20 x 16 hover picture that is
    // still set.
    EXPECT_EQ(b.size(), QSize(10, 10));
    b.SetPngImg(QImage());  // an empty picture does not shrink the control to nothing
    EXPECT_EQ(b.size(), QSize(10, 10));
    b.SetAutoSize(false);
    b.SetPngImg(Solid(40, 40, Qt::red));
    EXPECT_EQ(b.size(), QSize(10, 10));
}

using ImageButtonGroup = Panel;

TEST_F(ImageButtonGroup, PressingOneButtonOfAGroupReleasesTheOthersOnTheSameParent) {
    // The buttons are created on the heap and owned by their parent widget, which deletes them;
    // the test must not.
    auto make = [](QWidget* parent, int group) {
        auto* b = new TPNGImageButtonEx(parent);
        b->SetPngImg(Solid(20, 20, Qt::red));
        b->SetPngOver(Solid(20, 20, Qt::green));
        b->SetPngDown(Solid(20, 20, Qt::blue));
        b->SetGroupIndex(group);
        b->show();
        return b;
    };
    QWidget other(&form);
    auto* first = make(&form, 1);
    auto* second = make(&form, 1);
    auto* elsewhere = make(&other, 1);  // same group number, other parent
    // Group 0 means no group: a click on such a button neither keeps it down nor releases others.
    auto* ungrouped = make(&form, 0);

    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(first->Down());
    EXPECT_EQ(first->Current(), &first->PngDown());  // releasing does not leave the pressed picture
    Leave(*first);
    Enter(*first);
    // While a button is down, leaving and entering do not bring up the normal or hover picture.
    EXPECT_EQ(first->Current(), &first->PngDown());
    elsewhere->SetDown(true);
    QTest::mouseClick(ungrouped, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(ungrouped->Down());
    EXPECT_TRUE(first->Down());

    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down());
    EXPECT_EQ(first->Current(), &first->PngImg());
    EXPECT_TRUE(elsewhere->Down());

    // Pressing the down button again changes nothing.
    QSignalSpy clicks(second, &TVornGraphicControl::Click);
    // The spy was made after the earlier clicks, so it counts this one alone: a click is still
    // reported although the state does not change.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(second->Down());
    EXPECT_EQ(second->Current(), &second->PngDown());
    EXPECT_FALSE(first->Down());
    EXPECT_EQ(clicks.count(), 1);

    // Setting Down from code releases the group too; the picture stays as it was.
    first->SetDown(true);
    EXPECT_FALSE(second->Down());
    EXPECT_EQ(second->Current(), &second->PngImg());
    // Down() is true here while the normal picture is on show, so after SetDown() the picture does
    // not tell the state.
    EXPECT_EQ(first->Current(), &first->PngImg());
}

TEST_F(ImageButtonGroup, CaptionIsPlacedByAlignmentAndOffset) {
    TPNGImageButtonEx b(&form);
    b.SetAutoSize(false);
    b.resize(100, 30);
    struct Case {
        Qt::Alignment align;
        int x;
    };
    // For a 40 x 14 text in a 100 x 30 button: right is 100 - 40 - 2 = 58, left is the margin of
    // 2, centred is (100 - 40) / 2 = 30, and y is (30 - 14) / 2 = 8.
    for (const Case& c : {Case{Qt::AlignRight, 58}, Case{Qt::AlignLeft, 2}, Case{Qt::AlignHCenter, 30}}) {
        b.SetAlignment(c.align);
        EXPECT_EQ(b.CaptionOrigin(QSize(40, 14)), QPoint(c.x, 8)) << c.x;
    }

    // Painted: nothing left of the right-aligned text's origin, ink inside the button.
    b.SetPngImg(QImage());
    b.SetCaption("WWWW");
    b.SetAlignment(Qt::AlignRight);
    b.SetCaptionOffset(-5, 0);
    b.show();
    const QImage img = Rendered(b);
    const QFontMetrics fm(b.font());
    // CaptionOrigin() does not include the caption offset, so the -5 is added by hand. The text is
    // measured because its width depends on the font in use.
    const int start = b.CaptionOrigin(QSize(fm.horizontalAdvance("WWWW"), fm.height())).x() - 5;
    bool ink = false;
    // The scan skips the outermost pixels, where a button without a picture draws its dashed
    // outline; that would count as ink.
    for (int x = 1; x < 99; ++x)
        for (int y = 2; y < 28; ++y) {
            if (img.pixelColor(x, y).alpha() == 0) continue;
            // One pixel of tolerance allows for a glyph edge that reaches slightly left of the
            // origin.
            EXPECT_GE(x, start - 1) << x << "," << y;
            ink = true;
        }
    // Without this check the test would also pass if no caption were painted at all.
    EXPECT_TRUE(ink);
}

using ImageButtonState = Panel;

TEST_F(ImageButtonState, OnlyStatesWithAPictureCanBeSelected) {
    TPNGImageState s(&form);
    s.SetPngState1(Solid(16, 16, Qt::red));
    s.SetPngState2(Solid(16, 16, Qt::green));
    s.show();
    // The first state is selected from the start, without a call to SetStateIndex().
    EXPECT_EQ(s.StateIndex(), 1);
    EXPECT_EQ(Rendered(s).pixelColor(8, 8), QColor(Qt::red));

    s.SetStateIndex(2);
    EXPECT_EQ(s.StateIndex(), 2);
    EXPECT_EQ(s.Current(), &s.PngState2());
    s.SetStateIndex(3);  // no third picture: index and picture stay
    EXPECT_EQ(s.StateIndex(), 2);
    EXPECT_EQ(s.Current(), &s.PngState2());
    EXPECT_EQ(Rendered(s).pixelColor(8, 8), QColor(Qt::green));
    s.SetStateIndex(7);  // any other value is the first state
    EXPECT_EQ(s.StateIndex(), 1);
    EXPECT_EQ(s.Current(), &s.PngState1());

    s.SetPngState3(Solid(16, 16, Qt::blue));
    // The same call that was ignored above now works, because state 3 has a picture.
    s.SetStateIndex(3);
    EXPECT_EQ(s.StateIndex(), 3);
    // Emptying another state keeps the one on show; emptying this one falls back to the first.
    s.SetPngState2(QImage());
    EXPECT_EQ(s.Current(), &s.PngState3());
    s.SetPngState3(QImage());
    EXPECT_EQ(Rendered(s).pixelColor(8, 8), QColor(Qt::red));

    s.SetStateDisabled(Solid(16, 16, Qt::gray));
    s.setEnabled(false);
    EXPECT_EQ(Rendered(s).pixelColor(8, 8), QColor(Qt::gray));
}

TEST_F(ImageButtonState, TheMouseOnlyTellsAndNeverSwitches) {
    TPNGImageState s(&form);
    s.SetPngState1(Solid(16, 16, Qt::red));
    s.SetPngState2(Solid(24, 24, Qt::green));
    // The size covers the largest state picture, not just the 16 x 16 one on show, so switching
    // states needs no resize.
    EXPECT_EQ(s.size(), QSize(24, 24));
    s.show();
    QSignalSpy enters(&s, &TVornGraphicControl::MouseEnter);
    QSignalSpy clicks(&s, &TVornGraphicControl::Click);
    Enter(s);
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(3, 3));
    Leave(s);
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(s.StateIndex(), 1);
}

using ImageButtonBitmap = Panel;

TEST_F(ImageButtonBitmap, TellsThePressBeforeShowingItAndReportsOnlyASwitchedRelease) {
    TImageButton b(&form);
    b.SetBitmap(Solid(20, 20, Qt::red));
    b.SetBitmapDown(Solid(20, 20, Qt::blue));
    b.show();
    // Starts as true so that the check below also fails if the signal never arrives.
    bool downShownWhenTold = true;
    // The slot runs inside the press, at the moment the signal is emitted, and records which
    // picture is current then.
    QObject::connect(&b, &TVornGraphicControl::MouseDown, [&] {
        downShownWhenTold = b.Current() && b.Current()->pixelColor(0, 0) == QColor(Qt::blue);
    });
    QSignalSpy ups(&b, &TVornGraphicControl::MouseUp);

    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(downShownWhenTold);
    // Once the press has been handled, the down picture is on show, so the switch follows the
    // signal.
    EXPECT_EQ(Rendered(b).pixelColor(5, 5), QColor(Qt::blue));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ups.count(), 1);  // back to the normal picture
    QTest::mouseClick(&b, Qt::RightButton, {}, QPoint(5, 5));
    // This differs from TPNGImageButton, which reports the up event of a right click too.
    EXPECT_EQ(ups.count(), 1);  // nothing switched

    // Without a disabled picture the normal one stays; none is made.
    b.setEnabled(false);
    EXPECT_EQ(b.Current(), &b.Bitmap());
    EXPECT_EQ(Rendered(b).pixelColor(5, 5), QColor(Qt::red));
    // Enabled again first, because disabling a widget that is already disabled causes no change
    // event in Qt.
    b.setEnabled(true);
    b.SetBitmapDisabled(Solid(20, 20, Qt::gray));
    b.setEnabled(false);
    EXPECT_EQ(Rendered(b).pixelColor(5, 5), QColor(Qt::gray));
}
