// The panels' gradient painter: where each colour lands per direction, the bands, and the
// degenerate rectangles.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "viewfw/controls/vorngrafx.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::kit;

namespace kit1_grafx {

// Renders small gradients and reads single pixels back to pin down which colour lands where.
// GradientImage supplies most of the pictures; the empty rectangles go through FillGradient on a
// canvas filled beforehand, so that paint at the checked pixel would show. Grey reads the red
// channel alone, which is enough because a blend of black and white keeps its three channels
// equal.
int Grey(const QImage& img, int x, int y) { return qRed(img.pixel(x, y)); }

}  // namespace kit1_grafx
using namespace kit1_grafx;

TEST(Gradient, HorizontalEndRunsFromStartAtTheTopToStopAtTheBottomInOnePixelBands) {
    // The stop colour is passed before the start colour: black ends up in the last row, white in
    // the first.
    const QImage img = GradientImage(20, 100, gdHorizontalEnd, 1, clBlack, clWhite);
    EXPECT_EQ(img.pixel(10, 99), qRgb(0, 0, 0));
    EXPECT_GE(Grey(img, 10, 0), 255 - 3);
    for (int y = 1; y < 100; ++y) {
        EXPECT_GE(Grey(img, 0, y - 1), Grey(img, 0, y));
        // 255 levels over 100 rows make about 2.55 a row, so neighbouring rows may differ by 3 at
        // most.
        EXPECT_LE(Grey(img, 0, y - 1) - Grey(img, 0, y), 3);
        EXPECT_EQ(img.pixel(0, y), img.pixel(19, y));  // one colour across a row
    }
    // Vertical: across the width, start on the left.
    const QImage v = GradientImage(100, 4, gdVerticalEnd, 1, clBlack, clWhite);
    EXPECT_EQ(v.pixel(99, 2), qRgb(0, 0, 0));
    EXPECT_GE(Grey(v, 0, 2), 252);
}

TEST(Gradient, BoxesKeepTheStopColourInTheCentreAndStartAtTheCorners) {
    const QImage img = GradientImage(80, 40, gdBigSquareBox, 1, clBlack, clWhite);
    // A centre rectangle of half the width and half the height.
    for (int x = 21; x < 59; ++x) EXPECT_EQ(img.pixel(x, 20), qRgb(0, 0, 0)) << x;
    // The centre is 40 by 20, so y runs from 10 to 29; the loop leaves out the outermost row on
    // each side.
    for (int y = 11; y < 29; ++y) EXPECT_EQ(img.pixel(40, y), qRgb(0, 0, 0)) << y;
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(79, 39), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(5, 7), img.pixel(74, 32));  // mirrored quadrants

    const QImage d = GradientImage(50, 30, gdDiagonalUp, 1, clBlack, clWhite);
    EXPECT_EQ(d.pixel(0, 29), qRgb(255, 255, 255));
    EXPECT_EQ(d.pixel(49, 0), qRgb(0, 0, 0));
    const QImage down = GradientImage(50, 30, gdDiagonalDown, 1, clBlack, clWhite);
    EXPECT_EQ(down.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(down.pixel(49, 29), qRgb(0, 0, 0));
}

TEST(Gradient, EqualColoursAreUniformAndEmptyRectanglesPaintNothing) {
    qwt::test::WidgetTestApp();
    for (int dir = gdDiagonalUp; dir <= gdBigSquareBox; ++dir) {
        // Kit colours hold red in the low byte, so 0x336699 must come out as red 0x99, green 0x66,
        // blue 0x33.
        const QImage img = GradientImage(17, 9, static_cast<TGradientDirection>(dir), 1, 0x336699, 0x336699);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) ASSERT_EQ(img.pixel(x, y), qRgb(0x99, 0x66, 0x33)) << dir;
    }
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    QPainter p(&canvas);
    FillGradient(p, TRect{3, 3, 3, 3}, gdDiagonalUp, clWhite, clBlack);
    FillGradient(p, TRect{0, 0, 10, 0}, gdHorizontalEnd, clWhite, clBlack);
    // The painter has to finish before the canvas is read.
    p.end();
    EXPECT_EQ(canvas.pixel(3, 3), QColor(Qt::red).rgb());

    // Wider bands: fewer colour changes.
    auto changes = [](const QImage& img) {
        int n = 0;
        for (int y = 1; y < img.height(); ++y) n += img.pixel(0, y) != img.pixel(0, y - 1);
        return n;
    };
    EXPECT_LT(changes(GradientImage(4, 100, gdHorizontalEnd, 8, clBlack, clWhite)),
              changes(GradientImage(4, 100, gdHorizontalEnd, 1, clBlack, clWhite)));
}
