#pragma once
// The painters of the kit's panels: a two-colour gradient in ten directions, painted in bands of
// one colour each, and the background picture.
#include <QPixmap>
#include <cstdint>

#include "viewfw/controls/kittypes.h"

class QPainter;

namespace qwt::kit {

enum TGradientDirection : std::uint8_t {
    gdDiagonalUp, gdDiagonalDown, gdHorizontalEnd, gdHorizontalCenter, gdHorizontalBox, gdVerticalEnd,
    gdVerticalCenter, gdVerticalBox, gdSquareBox, gdBigSquareBox
};

// The gradient of a rectangle as an image: horizontal ones run from the start colour at the top
// to the stop colour at the bottom (centre: stop in the middle), vertical ones from left to right,
// boxes from the stop colour in the centre to the start colour at the edges, diagonals from the
// start colour at the bottom-left (up) or top-left (down) corner. Colours change by whole bands
// of at least bandStep pixels (1 to 8; larger steps give fewer bands).
QImage GradientImage(int width, int height, TGradientDirection dir, int bandStep, TColor stop, TColor start);
// Paints the gradient at the rectangle; an empty rectangle paints nothing.
void FillGradient(QPainter& p, const TRect& r, TGradientDirection dir, TColor start, TColor stop, int bandStep = 1);
// A panel's background picture over its client rectangle: stretched, or at the top-left corner
// over white unless transparent.
void DrawBackgroundGraphic(QPainter& p, const QRect& client, const QPixmap& graphic, bool transparent, bool stretch);

}  // namespace qwt::kit
