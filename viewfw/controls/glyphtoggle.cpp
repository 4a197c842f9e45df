/*
 * Holds the look of a check or radio button and works out where its mark and caption go, while the
 * button itself does the painting. Setters that change the look store the value and schedule a
 * repaint of face_. For painting, MarkBox gives the square, ShownGlyph chooses between a strip and
 * the plain colours, and CaptionRect starts from the mark's rectangle. The class reads hot_ but
 * does not change it, so the deriving button must keep it current.
 */
#include "viewfw/controls/glyphtoggle.h"

#include <QPainter>
#include <QWidget>

namespace qwt::kit {

// The walk goes on past a window to its parent window, and a null control counts as enabled.
bool IsEnabledChain(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_Disabled)) return false;
    return true;
}

// The order of the tests is the precedence: focused, hot and pressed together give 3, and a
// disabled control gives 4 whatever else holds.
int RadioImageIndex(bool focused, bool hot, bool pressed, bool enabled) {
    int index = 0;
    if (focused) index = 1;
    if (hot) index = 2;
    if (pressed) index = 3;
    if (!enabled) index = 4;
    return index;
}

TQWTGlyphToggle::TQWTGlyphToggle(QWidget* face, TColor mouseInInner, TColor checkedAreaSelectBorder,
                                 int smallThumbWidth)
    : mouseInInner_(mouseInInner),
      checkedAreaSelectBorder_(checkedAreaSelectBorder),
      face_(face),
      smallThumbWidth_(smallThumbWidth) {}

template <class T>
void TQWTGlyphToggle::store(T& field, const T& v) {
    if (StoreChanged(field, v)) face_->update();
}

void TQWTGlyphToggle::SetIconSpace(int v) { store(iconSpace_, v); }
void TQWTGlyphToggle::SetDrawFocusRect(bool v) { store(drawFocusRect_, v); }
void TQWTGlyphToggle::SetThumbWidth(int v) { store(thumbWidth_, v < 2 ? smallThumbWidth_ : v); }
void TQWTGlyphToggle::SetGlyph(const QPixmap& p) {
    // QPixmap has no equality operator, so the glyph setters repaint without comparing.
    glyph_ = p;
    face_->update();
}
void TQWTGlyphToggle::SetCheckedGlyph(const QPixmap& p) {
    checkedGlyph_ = p;
    face_->update();
}
void TQWTGlyphToggle::SetDisabledColor(TColor c) { store(disabledColor_, c); }
void TQWTGlyphToggle::SetMouseInBorderColor(TColor c) { store(mouseInBorder_, c); }
void TQWTGlyphToggle::SetMouseInInnerColor(TColor c) { store(mouseInInner_, c); }
void TQWTGlyphToggle::SetMouseOutBorderColor(TColor c) { store(mouseOutBorder_, c); }
void TQWTGlyphToggle::SetMouseOutInnerColor(TColor c) { store(mouseOutInner_, c); }
void TQWTGlyphToggle::SetCheckedAreaSelectColor(TColor c) { store(checkedAreaSelect_, c); }
void TQWTGlyphToggle::SetCheckedAreaSelectBorderColor(TColor c) { store(checkedAreaSelectBorder_, c); }
void TQWTGlyphToggle::SetTransparent(bool v) { store(transparent_, v); }

TQWTGlyphToggle::FaceColors TQWTGlyphToggle::CurrentFaceColors(bool pressed) const {
    if (pressed) return {checkedAreaSelectBorder_, checkedAreaSelect_};
    if (hot_) return {mouseInBorder_, mouseInInner_};
    return {mouseOutBorder_, mouseOutInner_};
}

QRect TQWTGlyphToggle::MarkBox(int faceHeight) const {
    // A side of 18 in a face 30 high starts at 6; in a face 10 high it starts at -4 and is cut at
    // top and bottom.
    return QRect(0, (faceHeight - thumbWidth_) / 2, thumbWidth_, thumbWidth_);
}

const QPixmap* TQWTGlyphToggle::ShownGlyph(bool checked) const {
    const QPixmap& strip = checked ? checkedGlyph_ : glyph_;
    return strip.isNull() ? nullptr : &strip;
}

QRect TQWTGlyphToggle::DrawStripImage(QPainter& p, const QRect& box, const QPixmap& strip, int index) {
    // An 80 x 16 strip holds images 16 wide, and index 3 starts at x 48. The image is not scaled,
    // so one larger than the box sticks out evenly.
    const int iw = strip.width() / 5, ih = strip.height();
    const QRect image(box.left() + (box.width() - iw) / 2, box.top() + (box.height() - ih) / 2, iw, ih);
    p.drawPixmap(image.topLeft(), strip, QRect(index * iw, 0, iw, ih));
    return image;
}

QRect TQWTGlyphToggle::CaptionRect(const QRect& mark, int faceWidth, int faceHeight, int textHeight) const {
    // QRect's right() is the last column inside, hence the + 1: a mark 18 wide at 0 with a space
    // of 8 puts the caption at 26. A face too narrow for it yields an empty rectangle.
    QRect r(mark.right() + 1 + iconSpace_, (faceHeight - textHeight) / 2, 0, textHeight);
    r.setRight(faceWidth - 3);
    return r;
}

}  // namespace qwt::kit
