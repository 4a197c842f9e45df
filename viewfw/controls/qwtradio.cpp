#include "viewfw/controls/qwtradio.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::kit {

namespace {
constexpr int kSystemThumb = 17;  // the system's horizontal thumb width
}  // namespace

bool IsEnabledChain(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_Disabled)) return false;
    return true;
}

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
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(ToQColor(i == 4 ? 0xCDC6C4 : 0xF48542));
            p.drawEllipse(cell.adjusted(4, 4, -4, -4));
        }
    }
    return strip;
}

int RadioImageIndex(bool focused, bool hot, bool pressed, bool enabled) {
    int index = 0;
    if (focused) index = 1;
    if (hot) index = 2;
    if (pressed) index = 3;
    if (!enabled) index = 4;
    return index;
}

TQWTRadioButton::TQWTRadioButton(QWidget* parent) : QRadioButton(parent) { init(); }

TQWTRadioButton::TQWTRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) { init(); }

void TQWTRadioButton::init() {
    SetDefaultFont(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    thumbWidth_ = std::max(kSystemThumb - 4, 18);
    glyph_ = DefaultRadioStrip(false);
    checkedGlyph_ = DefaultRadioStrip(true);
    connect(this, &QAbstractButton::toggled, this, [this] {
        hot_ = underMouse() || hasFocus();
        update();
    });
}

void TQWTRadioButton::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}
void TQWTRadioButton::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    update();
}
void TQWTRadioButton::SetIconSpace(int v) {
    iconSpace_ = v;
    update();
}
void TQWTRadioButton::SetDrawFocusRect(bool v) {
    drawFocusRect_ = v;
    update();
}
void TQWTRadioButton::SetThumbWidth(int v) {
    thumbWidth_ = v > 1 ? v : kSystemThumb - 4;
    update();
}
void TQWTRadioButton::SetGlyph(const QPixmap& g) {
    glyph_ = g;
    if (!isChecked()) update();
}
void TQWTRadioButton::SetCheckedGlyph(const QPixmap& g) {
    checkedGlyph_ = g;
    if (isChecked()) update();
}
void TQWTRadioButton::SetDisabledColor(TColor c) {
    disabledColor_ = c;
    update();
}
void TQWTRadioButton::SetCheckPointColor(TColor c) {
    checkPointColor_ = c;
    update();
}
void TQWTRadioButton::SetMouseInBorderColor(TColor c) {
    mouseInBorder_ = c;
    update();
}
void TQWTRadioButton::SetMouseInInnerColor(TColor c) {
    mouseInInner_ = c;
    update();
}
void TQWTRadioButton::SetMouseOutBorderColor(TColor c) {
    mouseOutBorder_ = c;
    update();
}
void TQWTRadioButton::SetMouseOutInnerColor(TColor c) {
    mouseOutInner_ = c;
    update();
}
void TQWTRadioButton::SetCheckedAreaSelectColor(TColor c) {
    checkedAreaSelect_ = c;
    update();
}
void TQWTRadioButton::SetCheckedAreaSelectBorderColor(TColor c) {
    checkedAreaSelectBorder_ = c;
    update();
}
void TQWTRadioButton::SetColor(TColor c) {
    color_ = c;
    update();
}

const QPixmap& TQWTRadioButton::shownStrip() const {
    static const QPixmap none;
    if (isChecked()) return checkedGlyph_.isNull() ? none : checkedGlyph_;
    return glyph_.isNull() ? none : glyph_;
}

int TQWTRadioButton::ShownImage() const {
    if (shownStrip().isNull()) return -1;
    return RadioImageIndex(hasFocus(), hot_, mousePressed_ || keyPressed_, IsEnabledChain(this));
}

void TQWTRadioButton::paintEvent(QPaintEvent*) {
    // Transparent: the face is composed over whatever the parent shows, as Qt draws children.
    QPixmap bmp(size());
    bmp.fill(transparent_ ? QColor(Qt::transparent) : ToQColor(color_));
    const bool enabled = IsEnabledChain(this);
    QPainter p(&bmp);
    const bool pressed = mousePressed_ || keyPressed_;
    TColor fill = mouseOutInner_, border = mouseOutBorder_;
    if (pressed) {
        fill = checkedAreaSelect_;
        border = checkedAreaSelectBorder_;
    } else if (hot_) {
        fill = mouseInInner_;
        border = mouseInBorder_;
    }
    const QRect client = rect();
    QRect mark(client.left(), client.top() + (client.height() - thumbWidth_) / 2, thumbWidth_, thumbWidth_);
    const QPixmap& strip = shownStrip();
    if (!strip.isNull()) {
        const int iw = strip.width() / 5, ih = strip.height();
        const int x = mark.left() + (mark.width() - iw) / 2, y = mark.top() + (mark.height() - ih) / 2;
        p.drawPixmap(x, y, strip, ShownImage() * iw, 0, iw, ih);
        mark = QRect(x, y, iw, ih);
    } else {
        p.setBrush(ToQColor(fill));
        p.setPen(ToQColor(enabled ? border : disabledColor_));
        p.drawEllipse(mark.adjusted(0, 0, -1, -1));
        if (isChecked()) {
            p.setBrush(ToQColor(checkPointColor_));
            p.setPen(enabled ? palette().color(QPalette::Highlight) : ToQColor(disabledColor_));
            p.drawEllipse(mark.adjusted(3, 3, -4, -4));
        }
    }
    p.setFont(font());
    const QFontMetrics fm(font());
    const int th = fm.height();
    QRect tr(mark.right() + 1 + iconSpace_, client.top() + (client.height() - th) / 2, 0, th);
    tr.setRight(client.right() + 1 - 2 - 1);
    if (alignment_ & Qt::AlignRight) tr.setLeft(std::max(tr.left(), tr.right() + 1 - fm.horizontalAdvance(text())));
    p.setPen(enabled ? palette().color(QPalette::Active, QPalette::WindowText) : ToQColor(disabledColor_));
    p.setBrush(Qt::NoBrush);
    p.setClipRect(tr);
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    p.setClipping(false);
    if (drawFocusRect_ && hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(tr.adjusted(-1, -1, 0, 0));
    }
    p.end();
    QPainter(this).drawPixmap(0, 0, bmp);
}

void TQWTRadioButton::resizeEvent(QResizeEvent* e) {
    QRadioButton::resizeEvent(e);
    update();
}

bool TQWTRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TQWTRadioButton::enterEvent(QEnterEvent* e) {
    QRadioButton::enterEvent(e);
    if (!isEnabled()) return;
    hot_ = true;
    update();
    emit mouseEntered();
}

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
