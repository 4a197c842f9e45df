#pragma once
// What the kit's check box and radio button share: the mark drawn from a five-image strip
// (normal, focused, hot, pressed, disabled) or, without one, in the mouse-in/out and pressed
// colours, the caption beside it, and the properties that set all of these.
#include <QPixmap>
#include <QRect>
#include <QString>

#include "viewfw/controls/kittypes.h"

class QPainter;
class QWidget;

namespace qwt::kit {

// Whether the control and every parent up to the top are enabled.
bool IsEnabledChain(const QWidget* control);
// The image of a five-image strip shown in a state (the last that applies wins).
int RadioImageIndex(bool focused, bool hot, bool pressed, bool enabled);

// Mixed into a button that paints its own face; every setter repaints that button.
class TQWTGlyphToggle {
public:
    int IconSpace() const { return iconSpace_; }
    void SetIconSpace(int v);
    bool DrawFocusRect() const { return drawFocusRect_; }
    void SetDrawFocusRect(bool v);
    int ThumbWidth() const { return thumbWidth_; }
    // Values below 2 take the control's default side.
    void SetThumbWidth(int v);
    const QPixmap& Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& p);
    const QPixmap& CheckedGlyph() const { return checkedGlyph_; }
    void SetCheckedGlyph(const QPixmap& p);
    TColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(TColor c);
    TColor MouseInBorderColor() const { return mouseInBorder_; }
    void SetMouseInBorderColor(TColor c);
    TColor MouseInInnerColor() const { return mouseInInner_; }
    void SetMouseInInnerColor(TColor c);
    TColor MouseOutBorderColor() const { return mouseOutBorder_; }
    void SetMouseOutBorderColor(TColor c);
    TColor MouseOutInnerColor() const { return mouseOutInner_; }
    void SetMouseOutInnerColor(TColor c);
    TColor CheckedAreaSelectColor() const { return checkedAreaSelect_; }
    void SetCheckedAreaSelectColor(TColor c);
    TColor CheckedAreaSelectBorderColor() const { return checkedAreaSelectBorder_; }
    void SetCheckedAreaSelectBorderColor(TColor c);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }
    bool Hot() const { return hot_; }

protected:
    // face: the button itself; the two colours and the small-thumb side are what differ between
    // the controls' defaults.
    TQWTGlyphToggle(QWidget* face, TColor mouseInInner, TColor checkedAreaSelectBorder, int smallThumbWidth);
    ~TQWTGlyphToggle() = default;
    TQWTGlyphToggle(const TQWTGlyphToggle&) = delete;
    TQWTGlyphToggle& operator=(const TQWTGlyphToggle&) = delete;

    struct FaceColors {
        TColor border, inner;
    };
    // The drawn mark's colours: pressed before hot before neither.
    FaceColors CurrentFaceColors(bool pressed) const;
    // The square the mark goes in, at the left and centred in a face of this height.
    QRect MarkBox(int faceHeight) const;
    // The strip for the checked or unchecked state, null when it has none.
    const QPixmap* ShownGlyph(bool checked) const;
    // Draws one image of the strip centred in box; returns where it went.
    static QRect DrawStripImage(QPainter& p, const QRect& box, const QPixmap& strip, int index);
    // The caption's line right of the mark, up to three pixels short of the face's right edge.
    QRect CaptionRect(const QRect& mark, int faceWidth, int faceHeight, int textHeight) const;

    int iconSpace_ = 8;
    bool drawFocusRect_ = false;
    int thumbWidth_ = 18;
    QPixmap glyph_, checkedGlyph_;
    TColor disabledColor_ = 0x808080;
    TColor mouseInBorder_ = 0x008000, mouseInInner_;
    TColor mouseOutBorder_ = 0x800000, mouseOutInner_ = clWhite;
    TColor checkedAreaSelect_ = 0xC0C0C0, checkedAreaSelectBorder_;
    bool transparent_ = false;
    QString extraTag_;
    bool hot_ = false;

private:
    template <class T>
    void store(T& field, const T& v);

    QWidget* face_;
    int smallThumbWidth_;
};

}  // namespace qwt::kit
