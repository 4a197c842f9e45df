#pragma once
// The kit's radio button: the whole face is painted by the control, a mark from a five-image
// strip (normal, focused, hot, pressed, disabled) or, without strips, two drawn circles, and the
// caption beside it; optionally transparent over whatever its parent shows. Enter moves on like Tab; Space and
// a left-button release check it. Siblings uncheck as radio buttons do.
#include <QRadioButton>

#include "viewfw/controls/glyphtoggle.h"

namespace qwt::kit {

// The built-in mark strips, 90 x 18: five 18-pixel images of an empty or a checked round mark.
QPixmap DefaultRadioStrip(bool checked);

class TQWTRadioButton : public QRadioButton, public TQWTGlyphToggle {
    Q_OBJECT
public:
    explicit TQWTRadioButton(QWidget* parent = nullptr);
    explicit TQWTRadioButton(const QString& caption, QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    TColor CheckPointColor() const { return checkPointColor_; }
    void SetCheckPointColor(TColor c);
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

    // The strip image the face shows now, -1 without a strip.
    int ShownImage() const;

    // The painted face: the mark, its gap and the whole caption (the style's own indicator is
    // narrower, and a layout then laid the next button over the caption's end).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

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

    Qt::Alignment alignment_ = Qt::AlignLeft;
    TColor checkPointColor_ = 0x800000;
    TColor focusBorder_ = static_cast<TColor>(0xFF00000Au), focusInner_ = 0x800000, unfocusBorder_ = 0x800000,
           unfocusInner_ = static_cast<TColor>(0xFF00000Au);
    TColor color_ = clWindow;
    bool tabOnEnter_ = true;
    bool mousePressed_ = false, keyPressed_ = false;
};

}  // namespace qwt::kit
