#pragma once
// The kit's check box: painted whole, either from a five-frame picture strip per state (normal,
// focused, hot, pressed, disabled; 18-pixel frames side by side) or, without pictures, as a drawn
// square with a tick or a filled inner square; the caption follows at a fixed distance. Space
// toggles it once per press, Enter moves the focus on.
#include <QCheckBox>
#include <QPixmap>

#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

enum THookStyle : std::uint8_t { HS_Hook, HS_Rectangle };

class TQWTCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TQWTCheckBox(QWidget* parent = nullptr);
    explicit TQWTCheckBox(const QString& caption, QWidget* parent = nullptr);

    // The default strips (90 x 18): unchecked and checked.
    static QPixmap DefaultGlyph();
    static QPixmap DefaultCheckedGlyph();

    int IconSpace() const { return iconSpace_; }
    void SetIconSpace(int v);
    bool DrawFocusRect() const { return drawFocusRect_; }
    void SetDrawFocusRect(bool v);
    int ThumbWidth() const { return thumbWidth_; }
    // Values below 2 take the default side.
    void SetThumbWidth(int v);
    const QPixmap& Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& p);
    const QPixmap& CheckedGlyph() const { return checkedGlyph_; }
    void SetCheckedGlyph(const QPixmap& p);
    TColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(TColor c);
    TColor HookColor() const { return hookColor_; }
    void SetHookColor(TColor c);
    TColor MouseInBorderColor() const { return mouseInBorder_; }
    void SetMouseInBorderColor(TColor c);
    TColor MouseInInnerColor() const { return mouseInInner_; }
    void SetMouseInInnerColor(TColor c);
    TColor MouseOutBorderColor() const { return mouseOutBorder_; }
    void SetMouseOutBorderColor(TColor c);
    TColor MouseOutInnerColor() const { return mouseOutInner_; }
    void SetMouseOutInnerColor(TColor c);
    TColor CheckedAreaSelectColor() const { return pressedInner_; }
    void SetCheckedAreaSelectColor(TColor c);
    TColor CheckedAreaSelectBorderColor() const { return pressedBorder_; }
    void SetCheckedAreaSelectBorderColor(TColor c);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    THookStyle HookStyle() const { return hookStyle_; }
    void SetHookStyle(THookStyle s);
    QString ExtraTag() const { return extraTag_; }
    void SetExtraTag(const QString& t) { extraTag_ = t; }
    bool AllowGrayed() const { return isTristate(); }
    void SetAllowGrayed(bool v) { setTristate(v); }

    // The square the box is drawn in, in the control's coordinates.
    QRect BoxRect() const;
    bool Hot() const { return hot_; }

    QSize sizeHint() const override;

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void Init();
    void Repaint() { update(); }

    int iconSpace_ = 8;
    bool drawFocusRect_ = false;
    int thumbWidth_ = 18;
    QPixmap glyph_, checkedGlyph_;
    TColor disabledColor_ = 0x808080;
    TColor hookColor_ = 0x800000;
    TColor mouseInBorder_ = 0x008000, mouseInInner_ = clWindow;
    TColor mouseOutBorder_ = 0x800000, mouseOutInner_ = 0xFFFFFF;
    TColor pressedInner_ = 0xC0C0C0, pressedBorder_ = static_cast<TColor>(0xFF000006u);
    bool transparent_ = false;
    THookStyle hookStyle_ = HS_Hook;
    QString extraTag_;
    bool hot_ = false;
    bool spacePressed_ = false;
};

}  // namespace qwt::kit
