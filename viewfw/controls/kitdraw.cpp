/*
 * Turns the kit's TColor values into Qt colours and draws frames, chevrons and check marks with
 * them, partly pixel by pixel so that the shapes come out exactly as laid out. ToQColor resolves
 * system colours through ColorToRGB, and DrawPixel and DrawLine pass their colours through it.
 * Rectangles given as TRect or four edges exclude their right and bottom edge. Except for the
 * check mark, the drawing helpers leave their last pen set on the painter.
 */
#include "viewfw/controls/kitdraw.h"

#include <QFont>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPalette>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace qwt::kit {

// Plain colours pass unchanged. A system colour is looked up by its low byte in a fixed table, so
// the result does not depend on the desktop's theme; an index not listed gives a mid grey.
TColor ColorToRGB(TColor c) {
    if (!IsSystemColor(c)) return c;
    switch (c & 0xFF) {
        case 0x00: return RGB(0xC8, 0xC8, 0xC8);
        case 0x03: return RGB(0xBF, 0xCD, 0xDB);
        case 0x05: return RGB(0xFF, 0xFF, 0xFF);
        case 0x08: return RGB(0, 0, 0);
        case 0x0F: return RGB(0xF0, 0xF0, 0xF0);
        case 0x10: return RGB(0xA0, 0xA0, 0xA0);
        case 0x12: return RGB(0, 0, 0);
        case 0x13: return RGB(0, 0, 0);
        case 0x14: return RGB(0xFF, 0xFF, 0xFF);
        case 0x15: return RGB(0x69, 0x69, 0x69);
        case 0x16: return RGB(0xE3, 0xE3, 0xE3);
        default: return RGB(0x80, 0x80, 0x80);
    }
}

// Red sits in the lowest byte of a TColor: 0xFFE8CC is red CC, green E8, blue FF, a light blue.
QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

void DrawPixel(QPainter& p, int x, int y, TColor color) {
    p.setPen(ToQColor(color));
    p.drawPoint(x, y);
}

void DrawLine(QPainter& p, int x1, int y1, int x2, int y2, TColor color) {
    p.setPen(ToQColor(color));
    // Bresenham; the last point is not drawn.
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    // dy is kept negative, so one error term serves both directions. From (0, 0) to (3, 1) it
    // starts at 3 - 1 = 2 and the points are (0, 0), (1, 0) and (2, 1). Equal ends draw nothing.
    int err = dx + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        p.drawPoint(x, y);
        // Taken once before both tests, so that x and y can step together on a diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void DrawRoundCornerFrameRect(QPainter& p, int L, int T, int R, int B, TColor inner, TColor outer) {
    DrawLine(p, L, T, R, T, outer);
    DrawLine(p, L, T, L, B, outer);
    // Drawn backwards to one pixel past the corner, as the end point is left out: with L 0 and R
    // 10 this covers x 9 down to 0.
    DrawLine(p, R - 1, B - 1, L - 1, B - 1, outer);
    DrawLine(p, R - 1, B - 1, R - 1, T - 1, outer);
    DrawLine(p, L + 1, T + 1, R - 1, T + 1, inner);
    DrawLine(p, L + 1, T + 1, L + 1, B - 1, inner);
    DrawLine(p, R - 2, B - 2, L, B - 2, inner);
    DrawLine(p, R - 2, B - 2, R - 2, T, inner);
    // Corners: (dx, dy) counted inwards from each corner pixel.
    const int cx[4] = {L, R - 1, L, R - 1}, cy[4] = {T, T, B - 1, B - 1};
    const int sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
    struct Dot { int dx, dy; };
    static constexpr Dot white[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}};
    static constexpr Dot soft[] = {{2, 1}, {1, 2}, {2, 3}, {3, 2}};
    // Painted over the finished lines, so it has to come last: white cuts the square corner away,
    // and the other dots lead both lines round it. The white is fixed, whatever lies behind the
    // frame.
    for (int c = 0; c < 4; ++c) {
        for (auto d : white) DrawPixel(p, cx[c] + sx[c] * d.dx, cy[c] + sy[c] * d.dy, clWhite);
        for (auto d : soft) DrawPixel(p, cx[c] + sx[c] * d.dx, cy[c] + sy[c] * d.dy, outer);
        DrawPixel(p, cx[c] + sx[c] * 2, cy[c] + sy[c] * 2, inner);
    }
}

void DrawRoundCornerFrame(QPainter& p, const TRect& r, TColor inner, TColor outer) {
    DrawRoundCornerFrameRect(p, r.Left, r.Top, r.Right, r.Bottom, inner, outer);
}

void DrawArrowGlyph(QPainter& p, int x, int y, bool up, TColor color) {
    for (int i = 0; i < 5; ++i) {
        // Each row is two pixels wider than the one before: one pixel at the apex, nine in the
        // fifth row. With y 10 the rows run from 10 to 14 pointing up, from 10 to 6 pointing down.
        const int row = up ? y + i : y - i;
        DrawPixel(p, x - i, row, color);
        DrawPixel(p, x + i, row, color);
    }
}

void SetDefaultFont(QFont& font) {
    font.setFamily(QStringLiteral("微软雅黑"));
    font.setPointSize(11);
    // Qt keeps one size only, so this replaces the point size and the font is 14 pixels high at
    // any screen resolution.
    font.setPixelSize(14);
}

void SetDefaultFont(QWidget* w) {
    if (!w) return;
    // Starts from the widget's own font, so weight and style survive.
    QFont f = w->font();
    SetDefaultFont(f);
    w->setFont(f);
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ToQColor(0x333333));
    pal.setColor(QPalette::Text, ToQColor(0x333333));
    w->setPalette(pal);
}

std::pair<TColor, TColor> InputFrameColors(bool inError, bool active) {
    if (inError) return {kErrorFrameColor, 0x9CA6FE};
    if (active) return {0xF48542, 0xFBD3BB};
    return {0xE8E4E3, 0xF9F8F8};
}

// Left 10 and width 5 give a right edge of 15, and the frame's last column is then 14.
TRect MakeBoundsRect(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

void DrawCheckGlyph(QPainter& p, const QRect& box, Qt::CheckState state, int image) {
    static constexpr TColor kBorders[5] = {0xC8C8C8, 0xF48542, 0xF48542, 0xD86E2B, 0xDDDDDD};
    static constexpr TColor kFills[5] = {0xFFFFFF, 0xFFFFFF, 0xFFF4EE, 0xFBD3BB, 0xF5F2F0};
    // An image outside 0 to 4 takes the nearest look.
    const int i = std::clamp(image, 0, 4);
    p.save();
    if (state == Qt::Unchecked) {
        p.setPen(ToQColor(kBorders[i]));
        p.setBrush(ToQColor(kFills[i]));
        // A one-pixel outline adds a pixel to width and height, so the rectangle is made one
        // smaller to stay within the box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.restore();
        return;
    }
    const TColor face = i == 4 ? 0xC8C8C8 : (i == 3 ? 0xD86E2B : 0xF48542);
    p.setPen(ToQColor(face));
    p.setBrush(ToQColor(face));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    // The mark is laid out for a 16-pixel box and scaled to this one.
    const double k = box.width() / 16.0;
    // Maps the 16-unit layout into the box: with a side of 32, k is 2 and (4, 7) lies 8 right of
    // and 14 below its corner. k comes from the width alone, so the box has to be square.
    auto at = [&](double x, double y) { return QPointF(box.left() + x * k, box.top() + y * k); };
    if (state == Qt::PartiallyChecked) {
        p.fillRect(QRectF(at(4, 7), at(12, 9)), Qt::white);
    } else {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::white, 2 * k));
        p.drawPolyline(QVector<QPointF>{at(3.5, 8.5), at(7, 12), at(12.5, 4.5)});
    }
    p.restore();
}


void ShapeWindow(QWidget& window, const QPainterPath& path) {
    QPainterPathStroker outline;
    outline.setWidth(2);
    // The 2-pixel stroke is centred on the path, so half of it lies outside and the union grows
    // the shape by one pixel all round.
    const QPainterPath shape = path.united(outline.createStroke(path));
    // A mask has whole-pixel edges, hence the integer polygon. The winding rule keeps parts that
    // overlap in the same direction filled.
    window.setMask(QRegion(shape.toFillPolygon().toPolygon(), Qt::WindingFill));
}

}  // namespace qwt::kit
