#pragma once
// The kit's radio button: the whole face is painted by the control, a mark from a five-image
// strip (normal, focused, hot, pressed, disabled) or, without strips, two drawn circles, and the
// caption beside it; optionally transparent over whatever its parent shows. Enter moves on like Tab; Space and
// a left-button release check it. Siblings uncheck as radio buttons do.
#include <QPixmap>
#include <QRadioButton>

#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

// Whether the control and every parent up to the top are enabled.
bool IsEnabledChain(const QWidget* control);
// The built-in mark strips, 90 x 18: five 18-pixel images of an empty or a checked round mark.
QPixmap DefaultRadioStrip(bool checked);
// The image of a five-image strip shown in a state (the last that applies wins).
int RadioImageIndex(bool focused, bool hot, bool pressed, bool enabled);

class TQWTRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TQWTRadioButton(QWidget* parent = nullptr);
    explicit TQWTRadioButton(const QString& caption, QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    int IconSpace() const { return iconSpace_; }
    void SetIconSpace(int v);
    bool DrawFocusRect() const { return drawFocusRect_; }
    void SetDrawFocusRect(bool v);
    int ThumbWidth() const { return thumbWidth_; }
    // Values of 1 and less take the system thumb width less 4.
    void SetThumbWidth(int v);
    const QPixmap& Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& g);
    const QPixmap& CheckedGlyph() const { return checkedGlyph_; }
    void SetCheckedGlyph(const QPixmap& g);
    TColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(TColor c);
    TColor CheckPointColor() const { return checkPointColor_; }
    void SetCheckPointColor(TColor c);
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
    // Stored with the form; the face does not read them.
    TColor FocusBorderColor() const { return focusBorder_; }
    void SetFocusBorderColor(TColor c) { focusBorder_ = c; }
    TColor FocusInnerColor() const { return focusInner_; }
    void SetFocusInnerColor(TColor c) { focusInner_ = c; }
    TColor UnFocusBorderColor() const { return unfocusBorder_; }
    void SetUnFocusBorderColor(TColor c) { unfocusBorder_ = c; }
    TColor UnFocusInnerColor() const { return unfocusInner_; }
    void SetUnFocusInnerColor(TColor c) { unfocusInner_ = c; }
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool TabOnEnter() const { return tabOnEnter_; }
    void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }

    bool Hot() const { return hot_; }
    // The strip image the face shows now, -1 without a strip.
    int ShownImage() const;

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void init();
    const QPixmap& shownStrip() const;

    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool transparent_ = false;
    int iconSpace_ = 8;
    bool drawFocusRect_ = false;
    int thumbWidth_ = 18;
    QPixmap glyph_, checkedGlyph_;
    TColor disabledColor_ = 0x808080, checkPointColor_ = 0x800000;
    TColor mouseInBorder_ = 0x008000, mouseInInner_ = static_cast<TColor>(0xFF00000Au);
    TColor mouseOutBorder_ = 0x800000, mouseOutInner_ = clWhite;
    TColor checkedAreaSelect_ = 0xC0C0C0, checkedAreaSelectBorder_ = static_cast<TColor>(0xFF00000Au);
    TColor focusBorder_ = static_cast<TColor>(0xFF00000Au), focusInner_ = 0x800000, unfocusBorder_ = 0x800000,
           unfocusInner_ = static_cast<TColor>(0xFF00000Au);
    TColor color_ = clWindow;
    bool tabOnEnter_ = true;
    QString extraTag_;
    bool hot_ = false, mousePressed_ = false, keyPressed_ = false;
};

}  // namespace qwt::kit
