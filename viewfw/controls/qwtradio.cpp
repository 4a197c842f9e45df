/*
 * Paints a radio button into an off-screen pixmap and copies it to the widget in one step. The
 * event handlers keep three flags, hot_, mousePressed_ and keyPressed_, and ask for a repaint;
 * paintEvent turns them, with focus, checked and enabled state, into a strip image or two drawn
 * circles. Most handlers run the QRadioButton version first, so Qt's own clicking and the
 * unchecking of siblings still happen, and then add the control's own rules.
 */
#include "viewfw/controls/qwtradio.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::kit {

namespace {
constexpr int kSystemThumb = 17;  // the system's horizontal thumb width
constexpr TColor kRadioMouseInInner = static_cast<TColor>(0xFF00000Au), kRadioPressedBorder = kRadioMouseInInner;
}  // namespace

// Each image is 18 pixels wide, so image 2 starts at x = 36 and its circle at 37.5. The half-pixel
// offset puts the one-pixel antialiased outline on whole pixels instead of smearing it over two.
// The order of the two colour tables must stay that of the strip images.
QPixmap DefaultRadioStrip(bool checked) {
    QPixmap strip(90, 18);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // normal, focused, hot, pressed, disabled
    const TColor borders[5] = {0xCDC6C4, 0xF48542, 0xF48542, 0xDB7435, 0xE8E4E3};
    const TColor fills[5] = {0xFFFFFF, 0xFFFFFF, 0xFFF4EA, 0xFBD3BB, 0xF5F2F0};
    for (int i = 0; i < 5; ++i) {
        const QRectF cell(i * 18 + 1.5, 1.5, 15, 15);
        p.setPen(QPen(ToQColor(borders[i]), 1));
        p.setBrush(ToQColor(fills[i]));
        p.drawEllipse(cell);
        // The dot is the 15-pixel circle shrunk by 4 on each side, so 7 pixels across. The pen is
        // switched off for it and set again at the top of the next round.
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(ToQColor(i == 4 ? 0xCDC6C4 : 0xF48542));
            p.drawEllipse(cell.adjusted(4, 4, -4, -4));
        }
    }
    return strip;
}

// A thumb width below 2 falls back to the system thumb width less 4.
TQWTRadioButton::TQWTRadioButton(QWidget* parent)
    : QRadioButton(parent), TQWTGlyphToggle(this, kRadioMouseInInner, kRadioPressedBorder, kSystemThumb - 4) {
    init();
}

TQWTRadioButton::TQWTRadioButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent), TQWTGlyphToggle(this, kRadioMouseInInner, kRadioPressedBorder, kSystemThumb - 4) {
    init();
}

void TQWTRadioButton::init() {
    SetDefaultFont(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    glyph_ = DefaultRadioStrip(false);
    checkedGlyph_ = DefaultRadioStrip(true);
    // The check can change without a mouse or focus event here, as when a sibling gets checked, so
    // hot_ is worked out afresh from pointer and focus.
    connect(this, &QAbstractButton::toggled, this, [this] {
        hot_ = underMouse() || hasFocus();
        update();
    });
}

void TQWTRadioButton::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}
void TQWTRadioButton::SetCheckPointColor(TColor c) {
    checkPointColor_ = c;
    update();
}
void TQWTRadioButton::SetColor(TColor c) {
    color_ = c;
    update();
}

int TQWTRadioButton::ShownImage() const {
    if (!ShownGlyph(isChecked())) return -1;
    return RadioImageIndex(hasFocus(), hot_, mousePressed_ || keyPressed_, IsEnabledChain(this));
}

void TQWTRadioButton::paintEvent(QPaintEvent*) {
    // Transparent: the face is composed over whatever the parent shows, as Qt draws children.
    QPixmap bmp(size());
    bmp.fill(transparent_ ? QColor(Qt::transparent) : ToQColor(color_));
    const bool enabled = IsEnabledChain(this);
    QPainter p(&bmp);
    const QRect client = rect();
    QRect mark = MarkBox(client.height());
    // The rectangle that DrawStripImage returns replaces the mark box, because the caption is
    // placed from it below. ShownImage cannot give -1 in this branch, as both ask ShownGlyph the
    // same question.
    if (const QPixmap* strip = ShownGlyph(isChecked())) {
        mark = DrawStripImage(p, mark, *strip, ShownImage());
    } else {
        const auto [border, fill] = CurrentFaceColors(mousePressed_ || keyPressed_);
        p.setBrush(ToQColor(fill));
        p.setPen(ToQColor(enabled ? border : disabledColor_));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, hence the -1. For the dot the same pixel turns a margin of 3 into -4 on the
        // right and bottom.
        p.drawEllipse(mark.adjusted(0, 0, -1, -1));
        if (isChecked()) {
            p.setBrush(ToQColor(checkPointColor_));
            p.setPen(enabled ? palette().color(QPalette::Highlight) : ToQColor(disabledColor_));
            p.drawEllipse(mark.adjusted(3, 3, -4, -4));
        }
    }
    p.setFont(font());
    const QFontMetrics fm(font());
    QRect tr = CaptionRect(mark, client.width(), client.height(), fm.height());
    // Right alignment moves only the left edge: with tr from 20 to 99 and a caption 30 wide, it
    // becomes 70. The maximum keeps a caption that is too long from running back over the mark.
    if (alignment_ & Qt::AlignRight) tr.setLeft(std::max(tr.left(), tr.right() + 1 - fm.horizontalAdvance(text())));
    p.setPen(enabled ? palette().color(QPalette::Active, QPalette::WindowText) : ToQColor(disabledColor_));
    p.setBrush(Qt::NoBrush);
    p.setClipRect(tr);
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // Clipping must end here, since the focus rectangle lies one pixel outside tr on every side.
    p.setClipping(false);
    if (drawFocusRect_ && hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(tr.adjusted(-1, -1, 0, 0));
    }
    p.end();
    QPainter(this).drawPixmap(0, 0, bmp);
}

QSize TQWTRadioButton::sizeHint() const {
    const QFontMetrics fm(font());
    // CaptionRect: the caption starts one pixel past the mark and its gap and ends 3 pixels short
    // of the right edge.
    return QSize(thumbWidth_ + 1 + iconSpace_ + fm.horizontalAdvance(text()) + 3 + 1,
                 std::max(thumbWidth_, fm.height()) + 2);
}

void TQWTRadioButton::resizeEvent(QResizeEvent* e) {
    QRadioButton::resizeEvent(e);
    update();
}

// Qt asks this before it presses or clicks, so the whole widget reacts and not just the style's
// indicator and text.
bool TQWTRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TQWTRadioButton::enterEvent(QEnterEvent* e) {
    QRadioButton::enterEvent(e);
    if (!isEnabled()) return;
    hot_ = true;
    update();
    emit mouseEntered();
}

// A focused button loses hot_ here too, but ShownImage passes hasFocus() separately, so the focus
// still counts in the choice of image.
void TQWTRadioButton::leaveEvent(QEvent* e) {
    QRadioButton::leaveEvent(e);
    if (!isEnabled()) return;
    hot_ = false;
    update();
    emit mouseLeft();
}

void TQWTRadioButton::focusInEvent(QFocusEvent* e) {
    QRadioButton::focusInEvent(e);
    hot_ = true;
    update();
}

void TQWTRadioButton::focusOutEvent(QFocusEvent* e) {
    QRadioButton::focusOutEvent(e);
    hot_ = false;
    update();
}

void TQWTRadioButton::mousePressEvent(QMouseEvent* e) {
    QRadioButton::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    mousePressed_ = true;
    update();
}

// The base class clicks only if the release is inside the button. For a release outside,
// setChecked still checks it and emits toggled, but no clicked follows; after a normal click the
// call changes nothing.
void TQWTRadioButton::mouseReleaseEvent(QMouseEvent* e) {
    QRadioButton::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    mousePressed_ = false;
    setChecked(true);  // also when the pointer left the button before the release
    update();
}

void TQWTRadioButton::keyPressEvent(QKeyEvent* e) {
    if (!isEnabled()) return;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && tabOnEnter_) {
        e->accept();
        FocusNextLikeTab(this);
        return;
    }
    QRadioButton::keyPressEvent(e);
    if (e->key() == Qt::Key_Space) {
        // Auto-repeat sends more presses while Space is held; the flag limits the repaint to the
        // first. Checking happens on the press, before the base class clicks on release.
        if (!keyPressed_) {
            keyPressed_ = true;
            update();
        }
        setChecked(true);
    }
}

void TQWTRadioButton::keyReleaseEvent(QKeyEvent* e) {
    if (!isEnabled()) return;
    QRadioButton::keyReleaseEvent(e);
    // Releases made by auto-repeat are passed over, so the mark stays pressed until the key is
    // really let go.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        keyPressed_ = false;
        mousePressed_ = false;
        update();
    }
}

void TQWTRadioButton::changeEvent(QEvent* e) {
    QRadioButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !isEnabled() && hasFocus()) clearFocus();
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange) update();
}

}  // namespace qwt::kit
