// The launcher's picture controls: where the picture lands, which picture shows, the effects and
// the button's pictures per mouse state.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>

#include "launcher/controls/mosselimage.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::launcher;

namespace {

// Filled edge to edge with one colour, so a pixel read back tells which picture was painted and
// how far it reaches.
QImage g2Solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// A white host that shows one control at (0, 0) and reads back what was painted.
struct G2Host {
    // The application first: the widget below needs it, whichever case runs first.
    const bool app = (qwt::test::WidgetTestApp(), true);
    // Owns the controls the cases create with new: they get this widget as parent and are deleted
    // with it, so no case deletes them.
    QWidget host;
    // The white fill is what the cases read as 0xFFFFFF wherever a control painted nothing. At 120
    // x 60 the host is larger than the controls placed on it.
    G2Host() {
        host.resize(120, 60);
        host.setAutoFillBackground(true);
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, Qt::white);
        host.setPalette(pal);
    }
    // grab() paints the widget and its children at once, so a setter's effect can be read without
    // running the event loop.
    QImage shot() { return host.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The mask drops the alpha byte, which is 0xFF in an RGB32 image, so results compare with
    // plain 0xRRGGBB numbers. Each call paints the host anew.
    QRgb at(int x, int y) { return shot().pixel(x, y) & 0xFFFFFF; }
};

TEST(G2MosselImage, DestinationRectangle) {
    struct Case {
        int w, h, cw, ch;
        bool stretch, proportional, center;
        QRect want;
    };
    // Picture size, client size, the three switches, then the wanted rectangle; divisions drop the
    // fraction. For 40x30 in 100x50, full width would need a height of 75, so the height becomes
    // 50 and the width 50 * 40 / 30 = 66, centred at (100 - 66) / 2 = 17. For 21x11 the offsets
    // are 79 / 2 = 39 and 39 / 2 = 19.
    const Case cases[] = {
        {20, 10, 100, 50, false, false, false, QRect(0, 0, 20, 10)},     // kept
        {20, 10, 100, 50, false, false, true, QRect(40, 20, 20, 10)},    // centred
        {21, 11, 100, 50, false, false, true, QRect(39, 19, 21, 11)},    // odd leftover: towards zero
        {20, 10, 100, 50, true, false, false, QRect(0, 0, 100, 50)},     // stretched
        {40, 10, 100, 50, true, true, false, QRect(0, 0, 100, 25)},      // landscape: full width
        {40, 30, 100, 50, true, true, true, QRect(17, 0, 66, 50)},       // then limited by the height
        {10, 40, 100, 50, true, true, false, QRect(0, 0, 12, 50)},       // portrait: full height
        {300, 100, 100, 50, false, true, false, QRect(0, 0, 100, 33)},   // larger: shrunk to fit
        {30, 20, 100, 50, false, true, false, QRect(0, 0, 30, 20)},      // smaller: kept
    };
    for (const Case& c : cases) {
        TMosselDrawSettings s;
        s.Stretch = c.stretch;
        s.Proportional = c.proportional;
        s.Center = c.center;
        EXPECT_EQ(TXPCustomImage::DestRect(c.w, c.h, c.cw, c.ch, s), c.want) << c.w << "x" << c.h;
    }
}

TEST(G2MosselImage, IndexPastTheItemsShowsOnlyTheCaption) {
    G2Host h;
    auto* img = new TMosselImage(&h.host);
    img->setGeometry(0, 0, 100, 40);
    // Set before the items are added, since an added item takes over the image's settings, as the
    // check on item 0 shows.
    img->SetStretch(true);
    img->SetPicture(g2Solid(10, 10, Qt::red));
    for (int i = 0; i < 3; ++i) img->ImageList().Add()->SetPicture(g2Solid(10, 10, Qt::blue));
    // Names count from zero like the indices, so the third item ends in 2.
    EXPECT_EQ(img->ImageList().Items(2)->Name(), "Image2");
    EXPECT_TRUE(img->ImageList().Items(0)->Settings().Stretch);  // copied from the image
    img->SetCaption(QStringLiteral("WWWW"));
    img->SetFontColor(0x000000);
    h.host.show();

    // Scans the control's area in one grab; going through at() would paint the host 4000 times.
    auto count = [&](QRgb c) {
        const QImage s = h.shot();
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x) n += (s.pixel(x, y) & 0xFFFFFF) == c;
        return n;
    };
    EXPECT_EQ(h.at(1, 1), 0xFF0000u);
    img->SetImageIndex(1);
    EXPECT_EQ(h.at(1, 1), 0x0000FFu);
    // Three items make 0 to 2 the valid indices. Past them neither an item nor the image's own red
    // picture may show, hence no pixel of either colour.
    img->SetImageIndex(5);
    EXPECT_EQ(count(0xFF0000) + count(0x0000FF), 0);
    EXPECT_GT(100 * 40 - count(0xFFFFFF), 0);  // the caption
}

TEST(G2MosselImage, OpacityMixesWithWhatLiesBeneath) {
    G2Host h;
    auto* img = new TMosselImage(&h.host);
    img->setGeometry(0, 0, 20, 20);
    img->SetPicture(g2Solid(20, 20, QColor(0, 0, 0)));
    h.host.show();
    struct Case {
        int value;
        QRgb want;
    };
    // round((a * 0 + (255 - a) * 255) / 255) = 255 - a
    for (const Case& c : {Case{255, 0x000000}, Case{0, 0xFFFFFF}, Case{100, 0x9B9B9B}}) {
        // At 100 the black picture over white gives 255 - 100 = 155, which is 0x9B.
        img->SetTransparentValue(c.value);
        const QRgb got = h.at(5, 5);
        EXPECT_LE(std::abs(qRed(got) - qRed(c.want)), 1) << c.value;  // blending may round the other way
        // Green and blue are compared with red as painted, not with the wanted value, so a
        // rounding step of one passes but a colour tint does not.
        EXPECT_EQ(qRed(got), qGreen(got));
        EXPECT_EQ(qRed(got), qBlue(got));
    }
}

TEST(G2MosselImage, EffectsAppliedInOrder) {
    G2Host h;
    auto* img = new TMosselImage(&h.host);
    img->setGeometry(0, 0, 20, 20);
    img->SetPicture(g2Solid(20, 20, QColor(200, 100, 50)));
    h.host.show();
    struct Case {
        bool gray, invert;
        int bright;
        QRgb want;
    };
    // Brightness is added per channel: 200 + 80 is cut to 255, 100 + 80 = 180 (B4), 50 + 80 = 130
    // (82). The last row fixes the order: 124 + 10 = 134, inverted 121 (0x79); inverting before
    // brightening would give 131 + 10 = 141 instead.
    const Case cases[] = {
        {false, false, 0, 0xC86432},
        {true, false, 0, 0x7C7C7C},    // (200 * 30 + 100 * 59 + 50 * 11) div 100 = 124
        {false, false, 80, 0xFFB482},  // clamped at 255
        {false, true, 0, 0x379BCD},
        {true, true, 10, 0x797979},    // grey, brighter, then inverted
    };
    for (const Case& c : cases) {
        // All three are set for each row, because the control is shared and would otherwise keep
        // the effects of the row before.
        img->SetGray(c.gray);
        img->SetInvert(c.invert);
        img->SetBrightValue(c.bright);
        EXPECT_EQ(h.at(3, 3), c.want) << c.gray << c.invert << c.bright;
    }
}

TEST(G2MosselImage, ShrinkPercentOnlyWithStretchAndTiling) {
    G2Host h;
    auto* img = new TMosselImage(&h.host);
    img->setGeometry(0, 0, 100, 40);
    img->SetPicture(g2Solid(10, 10, Qt::red));
    img->SetStretchValueX(50);
    h.host.show();
    // Without Stretch the picture keeps its size at the top left.
    EXPECT_EQ(h.at(5, 5), 0xFF0000u);
    EXPECT_EQ(h.at(15, 5), 0xFFFFFFu);
    // With Stretch it takes half the width, centred: columns 25..74.
    img->SetStretch(true);
    // Reading both sides of each edge catches a shift or a wrong width of a single column.
    EXPECT_EQ(h.at(24, 20), 0xFFFFFFu);
    EXPECT_EQ(h.at(25, 20), 0xFF0000u);
    EXPECT_EQ(h.at(74, 20), 0xFF0000u);
    EXPECT_EQ(h.at(75, 20), 0xFFFFFFu);

    // Tiling repeats the picture at its own size over the whole client.
    QImage quad = g2Solid(10, 10, Qt::green);
    // A blue top left quarter makes the position inside a tile visible: (92, 32) is (2, 2) in its
    // tile and blue, (97, 37) is (7, 7) and green.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) quad.setPixelColor(x, y, Qt::blue);
    img->SetStretch(false);
    img->SetTile(true);
    img->SetPicture(quad);
    EXPECT_EQ(h.at(92, 32), 0x0000FFu);
    EXPECT_EQ(h.at(97, 37), 0x00FF00u);
}

TEST(G2MosselImage, TransparentColourLetsTheBackgroundThrough) {
    G2Host h;
    auto* img = new TMosselImage(&h.host);
    img->setGeometry(0, 0, 20, 20);
    QImage pic = g2Solid(20, 20, QColor(0, 0, 255));
    // One pixel of another colour shows that matching pixels vanish and not the whole picture.
    pic.setPixelColor(0, 0, QColor(255, 0, 0));
    img->SetPicture(pic);
    img->SetTransparentColor(0xFF0000);  // blue, in blue-green-red order
    h.host.show();
    // Naming the colour changes nothing until transparency is switched on.
    EXPECT_EQ(h.at(5, 5), 0x0000FFu);
    img->SetTransparent(true);
    EXPECT_EQ(h.at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(h.at(0, 0), 0xFF0000u);
}

TEST(G2MosselImageButton, PicturesFollowTheMouse) {
    G2Host h;
    auto* b = new TMosselImageButton(&h.host);
    // The size before a picture is set; the normal picture then resizes the button to its own 40 x
    // 20.
    EXPECT_EQ(b->size(), QSize(70, 25));
    b->SetPicNormal(g2Solid(40, 20, Qt::red));
    EXPECT_EQ(b->size(), QSize(40, 20));
    b->PicMouseOver()->SetPicture(g2Solid(4, 4, Qt::green));
    b->PicMouseDown()->SetPicture(g2Solid(4, 4, Qt::blue));
    int clicks = 0;
    QObject::connect(b, &TXPCustomImage::Click, [&] { ++clicks; });
    h.host.show();

    // Sent straight to the button, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_EQ(b->ImageIndex(), 1);
    // (30, 10) lies outside a 4 x 4 picture at its own size, so green here proves the stretching.
    EXPECT_EQ(h.at(30, 10), 0x00FF00u);  // stretched over the button
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b->ImageIndex(), 2);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b->ImageIndex(), 1);  // no release picture: the hover one
    EXPECT_EQ(clicks, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    // -1 stands for the normal picture; the checks here meet 1 for hover, 2 for pressed and 3 for
    // released.
    EXPECT_EQ(b->ImageIndex(), -1);

    // A release picture wins over the hover picture.
    b->PicMouseUp()->SetPicture(g2Solid(4, 4, Qt::yellow));
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b->ImageIndex(), 3);
}

TEST(G2MosselImageButton, DisabledWithoutItsPictureShowsTheNormalOneGrey) {
    G2Host h;
    auto* b = new TMosselImageButton(&h.host);
    b->SetPicNormal(g2Solid(40, 20, Qt::red));
    h.host.show();
    EXPECT_EQ(h.at(10, 10), 0xFF0000u);
    b->setEnabled(false);
    // The disabled index is chosen even though no picture was set for it; the normal one is then
    // drawn grey.
    EXPECT_EQ(b->ImageIndex(), 0);
    // Pure red keeps just the red weight of the grey formula: 255 * 30 / 100 = 76 in whole
    // numbers.
    const int grey = 255 * 30 / 100;
    EXPECT_EQ(h.at(10, 10), static_cast<QRgb>(qRgb(grey, grey, grey) & 0xFFFFFF));
    // A hover while disabled changes nothing; enabling shows the normal picture again.
    b->PicMouseOver()->SetPicture(g2Solid(4, 4, Qt::green));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_EQ(b->ImageIndex(), 0);
    b->setEnabled(true);
    // The enter event received while disabled is not made up for: the button returns to normal,
    // not to hover.
    EXPECT_EQ(b->ImageIndex(), -1);
    EXPECT_EQ(h.at(10, 10), 0xFF0000u);
}

TEST(G2MosselImageButton, GroupKeepsOneButtonDown) {
    G2Host h;
    TMosselImageButton* b[3];
    for (auto*& x : b) {
        x = new TMosselImageButton(&h.host);
        x->SetGroupIndex(7);
        x->SetPicNormal(g2Solid(10, 10, Qt::red));
        x->PicMouseDown()->SetPicture(g2Solid(4, 4, Qt::blue));
    }
    // Taken out of group 7 and pressed first, so that pressing the others can show it stays down.
    b[2]->SetGroupIndex(0);
    b[2]->SetDowned(true);
    b[0]->SetDowned(true);
    EXPECT_EQ(b[0]->ImageIndex(), 2);
    // The buttons lie on top of each other and the host is never shown; that does no harm, as
    // events go to the button by pointer and the checks read state, not pixels.
    QTest::mousePress(b[1], Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(b[1], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(b[1]->Downed());
    EXPECT_EQ(b[1]->ImageIndex(), 2);  // latched: the release keeps the pressed picture
    EXPECT_FALSE(b[0]->Downed());
    EXPECT_EQ(b[0]->ImageIndex(), -1);
    EXPECT_TRUE(b[2]->Downed());  // another group
    QEvent leave(QEvent::Leave);
    // Leaving resets a button that is not latched to -1, but a latched one must keep its pressed
    // picture.
    QApplication::sendEvent(b[1], &leave);
    EXPECT_EQ(b[1]->ImageIndex(), 2);
}

}  // namespace
