#pragma once
// The kit's check box: painted whole, either from a five-frame picture strip per state (normal,
// focused, hot, pressed, disabled; 18-pixel frames side by side) or, without pictures, as a drawn
// square with a tick or a filled inner square; the caption follows at a fixed distance. Space
// toggles it once per press, Enter moves the focus on.
#include <QCheckBox>

#include "viewfw/controls/glyphtoggle.h"

namespace qwt::kit {

enum THookStyle : std::uint8_t { HS_Hook, HS_Rectangle };

class TQWTCheckBox : public QCheckBox, public TQWTGlyphToggle {
    Q_OBJECT
public:
    explicit TQWTCheckBox(QWidget* parent = nullptr);
    explicit TQWTCheckBox(const QString& caption, QWidget* parent = nullptr);

    // The default strips (90 x 18): unchecked and checked.
    static QPixmap DefaultGlyph();
    static QPixmap DefaultCheckedGlyph();

    TColor HookColor() const { return hookColor_; }
    void SetHookColor(TColor c);
    THookStyle HookStyle() const { return hookStyle_; }
    void SetHookStyle(THookStyle s);
    bool AllowGrayed() const { return isTristate(); }
    void SetAllowGrayed(bool v) { setTristate(v); }

    // The square the box is drawn in, in the control's coordinates.
    QRect BoxRect() const { return MarkBox(height()); }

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

    TColor hookColor_ = 0x800000;
    THookStyle hookStyle_ = HS_Hook;
    bool spacePressed_ = false;
};

}  // namespace qwt::kit
