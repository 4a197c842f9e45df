/*
 * Builds a two-colour gradient pixel by pixel in a QImage and hands it to a QPainter, and paints a
 * background picture. When the two colours differ, BandedRun supplies a table of one colour per
 * step, and each direction then maps a pixel to an index in it: by row, by column, by distance
 * from the centre or by place along the diagonal. FillGradient is the painting entry to
 * GradientImage, and nothing is kept between calls.
 */
#include "viewfw/controls/vorngrafx.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

// The minimum run of pixels of one band.
int MinimumBand(int bandStep, int divisor) {
    // The result is at least 1. Steps up to 8 are taken as pixels; above that the divisor decides,
    // so a step of 16 with 255 gives 255 / 16 + 1 = 16.
    if (bandStep <= 0) return 1;
    if (bandStep <= 8) return bandStep;
    return divisor / bandStep + 1;
}

// Colours of a run of `count` steps from `first` towards `second`, in 16.16 fixed point per
// channel, grouped into bands: each band keeps the colour it started with.
std::vector<QRgb> BandedRun(TColor first, TColor second, int count, int distance, int minBand) {
    std::vector<QRgb> out(static_cast<std::size_t>(std::max(count, 0)));
    if (count <= 0) return out;
    const TColor a = ColorToRGB(first), b = ColorToRGB(second);
    const std::int64_t d = std::max(distance, 1);
    // The change per step is scaled by 65536 so that fractions add up: 0 to 100 over 200 steps is
    // 32768, half a level each. Because d is at least 1, this cannot divide by zero.
    const std::int64_t ir = (std::int64_t(GetRValue(b)) - GetRValue(a)) * 65536 / d;
    const std::int64_t ig = (std::int64_t(GetGValue(b)) - GetGValue(a)) * 65536 / d;
    const std::int64_t ib = (std::int64_t(GetBValue(b)) - GetBValue(a)) * 65536 / d;
    auto at = [&](int i) {
        return qRgb(static_cast<int>((GetRValue(a) * 65536LL + ir * i) >> 16), static_cast<int>((GetGValue(a) * 65536LL + ig * i) >> 16),
                    static_cast<int>((GetBValue(a) * 65536LL + ib * i) >> 16));
    };
    int i = 0;
    while (i < count) {
        const QRgb c = at(i);
        // A band goes on until it has minBand steps and the next step has another colour. The last
        // one is cut off at count and may be shorter.
        int j = i + 1;
        while (j < count && (j - i < minBand || at(j) == c)) ++j;
        std::fill(out.begin() + i, out.begin() + j, c);
        i = j;
    }
    return out;
}

// Position 0 is the far end of a line of `length` pixels: the first colour there, the second at
// the near end.
std::vector<QRgb> EndToEnd(TColor first, TColor second, int length, int minBand) {
    // With distance equal to length the second colour is approached but not reached: 0 to 200 over
    // four pixels gives 0, 50, 100, 150 before the reversal.
    std::vector<QRgb> run = BandedRun(first, second, length, length, minBand);
    std::reverse(run.begin(), run.end());
    return run;
}

// The stop colour in the middle, the start colour at both ends.
std::vector<QRgb> FromMiddle(TColor stop, TColor start, int length, int minBand) {
    // Rounded up for the middle pixel of an odd length: for 5, side[0] lands twice on index 2; for
    // 4, it lands on 1 and 2.
    const int half = (length + 1) / 2;
    std::vector<QRgb> side = BandedRun(stop, start, half, half, minBand);  // middle outward
    std::vector<QRgb> out(static_cast<std::size_t>(length));
    for (int i = 0; i < half; ++i) {
        out[static_cast<std::size_t>(half - 1 - i)] = side[static_cast<std::size_t>(i)];
        if (length - half + i < length) out[static_cast<std::size_t>(length - half + i)] = side[static_cast<std::size_t>(i)];
    }
    return out;
}

}  // namespace

QImage GradientImage(int W, int H, TGradientDirection dir, int bandStep, TColor stop, TColor start) {
    QImage img(std::max(W, 0), std::max(H, 0), QImage::Format_RGB32);
    if (W <= 0 || H <= 0) return img;
    const TColor a = ColorToRGB(start), b = ColorToRGB(stop);
    if (a == b) {
        img.fill(ToQColor(a));
        return img;
    }
    const int lin = MinimumBand(bandStep, 255), box = MinimumBand(bandStep, 256);
    switch (dir) {
        case gdHorizontalEnd:
        case gdHorizontalCenter: {
            const auto rows = dir == gdHorizontalEnd ? EndToEnd(stop, start, H, lin) : FromMiddle(stop, start, H, lin);
            for (int y = 0; y < H; ++y) std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)), W, rows[static_cast<std::size_t>(y)]);
            break;
        }
        case gdVerticalEnd:
        case gdVerticalCenter: {
            const auto cols = dir == gdVerticalEnd ? EndToEnd(stop, start, W, lin) : FromMiddle(stop, start, W, lin);
            for (int y = 0; y < H; ++y) std::copy(cols.begin(), cols.end(), reinterpret_cast<QRgb*>(img.scanLine(y)));
            break;
        }
        case gdHorizontalBox:
        case gdVerticalBox:
        case gdSquareBox:
        case gdBigSquareBox: {
            const int insetV = (dir == gdVerticalBox || dir == gdBigSquareBox) ? H / 4 : 0;
            const int insetH = (dir == gdHorizontalBox || dir == gdBigSquareBox) ? W / 4 : 0;
            // One quadrant, then mirrored: nested L-shaped bands from the centre colour outward.
            const int qw = (W + 1) / 2, qh = (H + 1) / 2;
            // Columns from cx inward add no distance, so an inset widens the plain centre: with W
            // = 100, cx is 49, or 24 after an inset of 25.
            const int cx = std::max(qw - 1 - insetH, 0), cy = std::max(qh - 1 - insetV, 0);
            const int steps = std::max(cx, cy) + 1;
            // One entry more than steps, because the outer edge uses the index steps itself.
            const std::vector<QRgb> band = BandedRun(stop, start, steps + 1, steps, box);
            for (int y = 0; y < qh; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < qw; ++x) {
                    // Each distance runs from 1 at the edge to 0 at the centre, and the larger one
                    // picks the band, which makes rectangular rings.
                    const double fx = cx > 0 ? double(cx - std::min(x, cx)) / cx : 0;
                    const double fy = cy > 0 ? double(cy - std::min(y, cy)) / cy : 0;
                    const int i = static_cast<int>(std::lround(std::max(fx, fy) * steps));
                    line[x] = band[static_cast<std::size_t>(std::min(i, steps))];
                }
            }
            // Lower rows copy upper rows that are already mirrored. Within an upper row src and
            // line are the same memory, but the right half reads from the left half, which keeps
            // its values.
            for (int y = 0; y < H; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y < qh ? y : H - 1 - y));
                for (int x = 0; x < W; ++x) line[x] = src[x < qw ? x : W - 1 - x];
            }
            break;
        }
        case gdDiagonalUp:
        case gdDiagonalDown: {
            // The table is as long as the diagonal: 30 by 40 pixels gives 50 + 1 = 51 entries,
            // indexed 0 to 50.
            const int steps = static_cast<int>(std::sqrt(double(W) * W + double(H) * H)) + 1;
            const std::vector<QRgb> band = BandedRun(start, stop, steps, steps - 1, lin);
            for (int y = 0; y < H; ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < W; ++x) {
                    // Up: from the bottom-left corner to the top-right; down: top-left to bottom-right.
                    const double fy = H > 1 ? (dir == gdDiagonalUp ? double(H - 1 - y) : double(y)) / (H - 1) : 0;
                    const double fx = W > 1 ? double(x) / (W - 1) : 0;
                    const int i = static_cast<int>((fx + fy) / 2 * (steps - 1));
                    line[x] = band[static_cast<std::size_t>(std::clamp(i, 0, steps - 1))];
                }
            }
            break;
        }
    }
    return img;
}

void FillGradient(QPainter& p, const TRect& r, TGradientDirection dir, TColor start, TColor stop, int bandStep) {
    const int w = std::abs(r.Right - r.Left), h = std::abs(r.Bottom - r.Top);
    if (w == 0 || h == 0) return;
    // The corners may come in either order. GradientImage takes stop before start, the reverse of
    // this function.
    p.drawImage(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), GradientImage(w, h, dir, bandStep, stop, start));
}

void DrawBackgroundGraphic(QPainter& p, const QRect& client, const QPixmap& graphic, bool transparent, bool stretch) {
    if (graphic.isNull()) return;
    // A stretched picture fills the whole client rectangle, so transparent is not consulted.
    if (stretch) {
        p.drawPixmap(client, graphic);
        return;
    }
    if (!transparent) p.fillRect(client, Qt::white);
    p.drawPixmap(client.topLeft(), graphic);
}

}  // namespace qwt::kit
