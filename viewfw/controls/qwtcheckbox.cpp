/*
 * Paints a check box by hand and replaces the Space and Enter handling of QCheckBox. The event
 * handlers change the check state or the flags hot_ and spacePressed_ and ask for a repaint;
 * paintEvent then derives the whole look from those flags, the focus and the state. It shows one
 * frame of a picture strip when there is one, and otherwise draws the square and its mark itself.
 */
#include "viewfw/controls/qwtcheckbox.h"

#include <QKeyEvent>
#include <QPainter>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

constexpr int kGlyphFrame = 18;
constexpr TColor kBoxPressedBorder = static_cast<TColor>(0xFF000006u);

// One strip of five frames: normal, focused, hot, pressed, disabled.
QPixmap MakeStrip(bool checked) {
    // Frame i starts at x = i * 18 and its glyph is inset by one pixel: frame 3 covers columns 54
    // to 71, the glyph 55 to 70. The loop index goes to DrawCheckGlyph as the look to draw, so it
    // must follow the frame order.
    QPixmap strip(kGlyphFrame * 5, kGlyphFrame);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < 5; ++i)
        DrawCheckGlyph(p, QRect(i * kGlyphFrame + 1, 1, kGlyphFrame - 2, kGlyphFrame - 2),
                       checked ? Qt::Checked : Qt::Unchecked, i);
    return strip;
}

}  // namespace

QPixmap TQWTCheckBox::DefaultGlyph() {
    // Built on the first call and then shared by all boxes. A QPixmap needs the application
    // object, so no call may come before that exists.
    static const QPixmap strip = MakeStrip(false);
    return strip;
}

QPixmap TQWTCheckBox::DefaultCheckedGlyph() {
    static const QPixmap strip = MakeStrip(true);
    return strip;
}

// A thumb width below 2 falls back to the frame side.
TQWTCheckBox::TQWTCheckBox(QWidget* parent)
    : QCheckBox(parent), TQWTGlyphToggle(this, clWindow, kBoxPressedBorder, kGlyphFrame) {
    Init();
}

TQWTCheckBox::TQWTCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), TQWTGlyphToggle(this, clWindow, kBoxPressedBorder, kGlyphFrame) {
    Init();
}

void TQWTCheckBox::Init() {
    SetDefaultFont(this);
    glyph_ = DefaultGlyph();
    checkedGlyph_ = DefaultCheckedGlyph();
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TQWTCheckBox::sizeHint() const {
    const QFontMetrics fm(font());
    // With a thumb of 18 and a font height of 15 the height is max(18, 15) + 2 = 20.
    return QSize(thumbWidth_ + iconSpace_ + fm.horizontalAdvance(text()) + 4, std::max(thumbWidth_, fm.height()) + 2);
}

void TQWTCheckBox::SetHookColor(TColor c) {
    if (StoreChanged(hookColor_, c)) Repaint();
}
void TQWTCheckBox::SetHookStyle(THookStyle s) {
    if (StoreChanged(hookStyle_, s)) Repaint();
}

// The whole control takes clicks, including the empty space after the caption.
bool TQWTCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TQWTCheckBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        // One change per press: the key's own repeat and its release do nothing more.
        if (!e->isAutoRepeat()) {
            spacePressed_ = true;
            // Partially checked counts as not checked here, so Space turns it into checked and
            // never leads back to the third state.
            setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            emit clicked(isChecked());
            Repaint();
        }
        e->accept();
        return;
    }
    // Accepting the key keeps it from reaching a parent dialog, where it could press the default
    // button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        e->accept();
        return;
    }
    QCheckBox::keyPressEvent(e);
}

void TQWTCheckBox::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        // Releases made by key repeat are swallowed, so the pressed look lasts until the key is
        // really up.
        if (!e->isAutoRepeat()) {
            spacePressed_ = false;
            Repaint();
        }
        e->accept();
        return;
    }
    QCheckBox::keyReleaseEvent(e);
}

void TQWTCheckBox::enterEvent(QEnterEvent* e) {
    QCheckBox::enterEvent(e);
    hot_ = true;
    Repaint();
    emit mouseEntered();
}

void TQWTCheckBox::leaveEvent(QEvent* e) {
    QCheckBox::leaveEvent(e);
    hot_ = false;
    Repaint();
    emit mouseLeft();
}

void TQWTCheckBox::focusInEvent(QFocusEvent* e) {
    QCheckBox::focusInEvent(e);
    hot_ = true;
    Repaint();
}

void TQWTCheckBox::focusOutEvent(QFocusEvent* e) {
    QCheckBox::focusOutEvent(e);
    hot_ = false;
    // Once the focus is gone, the release of Space goes to another widget; without this reset the
    // box would stay drawn as pressed.
    spacePressed_ = false;
    Repaint();
}

void TQWTCheckBox::changeEvent(QEvent* e) {
    QCheckBox::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // A disabled widget gets no more mouse or key events that could clear these flags, so they
        // are cleared here.
        if (!isEnabled()) {
            hot_ = false;
            spacePressed_ = false;
            if (hasFocus()) clearFocus();
        }
        Repaint();
    }
}

void TQWTCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool enabled = IsEnabledChain(this);
    // Transparent: nothing is filled, and the parent's own painting shows under the box.
    if (!transparent_) p.fillRect(rect(), palette().color(backgroundRole()));
    QRect box = BoxRect();
    const Qt::CheckState state = checkState();
    // The third state has no strip and is therefore drawn by the code below, even when pictures
    // are set.
    const QPixmap* pic = state == Qt::PartiallyChecked ? nullptr : ShownGlyph(state == Qt::Checked);
    // isDown() covers the mouse; Space never reaches the base class, so it needs its own flag.
    const bool pressed = isDown() || spacePressed_;
    if (pic) {
        box = DrawStripImage(p, box, *pic, RadioImageIndex(hasFocus(), hot_, pressed, enabled));
    } else {
        auto [border, fill] = CurrentFaceColors(pressed);
        if (state == Qt::PartiallyChecked) fill = 0xC0C0C0;
        const TColor pen = !enabled ? disabledColor_ : state == Qt::PartiallyChecked ? clBtnShadow : border;
        p.setPen(ToQColor(pen));
        p.setBrush(ToQColor(fill));
        // An outline one pixel wide covers one column and one row more than its rectangle, hence
        // the reduction by one.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (state != Qt::Unchecked) {
            const TColor mark = !enabled ? disabledColor_ : state == Qt::PartiallyChecked ? 0x808080 : hookColor_;
            QRect r = box.adjusted(2, 2, -2, -2);
            if (hookStyle_ == HS_Hook) {
                // For a box of 18 at the origin r is now 3 to 14 both ways, so the tick runs from
                // (3, 9) down to (9, 14) and up to (14, 3).
                r.adjust(1, 1, -1, -1);
                p.setPen(QPen(ToQColor(mark), 2));
                const QPoint a(r.left(), r.top() + r.height() / 2), b(r.left() + r.width() / 2, r.bottom()),
                    c(r.right(), r.top());
                p.drawLine(a, b);
                p.drawLine(b, c);
            } else {
                p.fillRect(r, ToQColor(mark));
            }
        }
    }
    // Caption: plain text, never markup.
    p.setFont(font());
    p.setPen(enabled ? palette().color(QPalette::WindowText) : ToQColor(disabledColor_));
    const QFontMetrics fm(font());
    const QRect tr = CaptionRect(box, width(), height(), fm.height());
    // Without the mnemonic flag an ampersand in the caption is shown as it is.
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (drawFocusRect_ && hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The dotted line runs one pixel outside the box on all four sides.
        p.drawRect(box.adjusted(-1, -1, 0, 0));
    }
}

}  // namespace qwt::kit
