#pragma once
// Drawing helpers shared by the kit's controls: the rounded two-colour frame, the arrow chevron,
// the default font and a bounds rectangle. Lines leave out their end point, as the kit draws them.
#include <QColor>
#include <QPainterPath>
#include <QRect>
#include <Qt>
#include <utility>

#include "viewfw/controls/kittypes.h"

class QWidget;

class QFont;
class QPainter;
class QWidget;

namespace qwt::kit {

QColor ToQColor(TColor c);
// One-pixel line from (x1, y1) towards (x2, y2), the end point excluded.
void DrawLine(QPainter& p, int x1, int y1, int x2, int y2, TColor color);
void DrawPixel(QPainter& p, int x, int y, TColor color);

void DrawRoundCornerFrame(QPainter& p, const TRect& r, TColor inner, TColor outer);
void DrawRoundCornerFrameRect(QPainter& p, int left, int top, int right, int bottom, TColor inner, TColor outer);
// The (inner, outer) colours of an input control's rounded frame: the error pair before the
// active (hot or open) pair before the plain one.
std::pair<TColor, TColor> InputFrameColors(bool inError, bool active);
// Chevron of five rows with its apex at (x, y): pointing up when up is set, else down.
void DrawArrowGlyph(QPainter& p, int x, int y, bool up, TColor color);
// "微软雅黑", 11 points and then 14 pixels high.
void SetDefaultFont(QFont& font);
// The font above and the text colour 0x333333.
void SetDefaultFont(QWidget* w);
TRect MakeBoundsRect(int left, int top, int width, int height);
// The kit's check mark in a square box (16 pixels in the check box's 18-pixel images; other
// sides scale): an empty box, a ticked or, partly checked, a dashed face. image picks the look
// of a state as the check box's strips order them: normal, focused, hot, pressed, disabled.
void DrawCheckGlyph(QPainter& p, const QRect& box, Qt::CheckState state, int image);
// Shapes a window to the path and its one-pixel outline: what lies outside is not the window's.
// A translucent window would need a compositor for that and paints it black without one.
void ShapeWindow(QWidget& window, const QPainterPath& path);

}  // namespace qwt::kit
