#include "viewfw/controls/qwtcheckbox.h"

#include <QKeyEvent>
#include <QPainter>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtradio.h"

namespace qwt::kit {

namespace {

constexpr int kGlyphFrame = 18;

// One strip of five frames: normal, focused, hot, pressed, disabled.
QPixmap MakeStrip(bool checked) {
    QPixmap strip(kGlyphFrame * 5, kGlyphFrame);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    const TColor borders[5] = {0xC8C8C8, 0xF48542, 0xF48542, 0xD86E2B, 0xDDDDDD};
    const TColor fills[5] = {0xFFFFFF, 0xFFFFFF, 0xFFF4EE, 0xFBD3BB, 0xF5F2F0};
    for (int i = 0; i < 5; ++i) {
        const QRect box(i * kGlyphFrame + 1, 1, kGlyphFrame - 2, kGlyphFrame - 2);
        if (checked) {
            const TColor face = i == 4 ? 0xC8C8C8 : (i == 3 ? 0xD86E2B : 0xF48542);
            p.setPen(ToQColor(face));
            p.setBrush(ToQColor(face));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(Qt::white, 2));
            const QPointF a(box.left() + 3.5, box.top() + 8.5), b(box.left() + 7, box.top() + 12),
                c(box.left() + 12.5, box.top() + 4.5);
            p.drawPolyline(QVector<QPointF>{a, b, c});
            p.setRenderHint(QPainter::Antialiasing, false);
        } else {
            p.setPen(ToQColor(borders[i]));
            p.setBrush(ToQColor(fills[i]));
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }
    return strip;
}

}  // namespace

QPixmap TQWTCheckBox::DefaultGlyph() {
    static const QPixmap strip = MakeStrip(false);
    return strip;
}

QPixmap TQWTCheckBox::DefaultCheckedGlyph() {
    static const QPixmap strip = MakeStrip(true);
    return strip;
}

TQWTCheckBox::TQWTCheckBox(QWidget* parent) : QCheckBox(parent) { Init(); }

TQWTCheckBox::TQWTCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) { Init(); }

void TQWTCheckBox::Init() {
    SetDefaultFont(this);
    glyph_ = DefaultGlyph();
    checkedGlyph_ = DefaultCheckedGlyph();
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TQWTCheckBox::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(thumbWidth_ + iconSpace_ + fm.horizontalAdvance(text()) + 4, std::max(thumbWidth_, fm.height()) + 2);
}

void TQWTCheckBox::SetIconSpace(int v) {
    if (v != iconSpace_) { iconSpace_ = v; Repaint(); }
}
void TQWTCheckBox::SetDrawFocusRect(bool v) {
    if (v != drawFocusRect_) { drawFocusRect_ = v; Repaint(); }
}
void TQWTCheckBox::SetThumbWidth(int v) {
    if (v < 2) v = 18;
    if (v != thumbWidth_) { thumbWidth_ = v; Repaint(); }
}
void TQWTCheckBox::SetGlyph(const QPixmap& p) { glyph_ = p; Repaint(); }
void TQWTCheckBox::SetCheckedGlyph(const QPixmap& p) { checkedGlyph_ = p; Repaint(); }
void TQWTCheckBox::SetDisabledColor(TColor c) {
    if (c != disabledColor_) { disabledColor_ = c; Repaint(); }
}
void TQWTCheckBox::SetHookColor(TColor c) {
    if (c != hookColor_) { hookColor_ = c; Repaint(); }
}
void TQWTCheckBox::SetMouseInBorderColor(TColor c) {
    if (c != mouseInBorder_) { mouseInBorder_ = c; Repaint(); }
}
void TQWTCheckBox::SetMouseInInnerColor(TColor c) {
    if (c != mouseInInner_) { mouseInInner_ = c; Repaint(); }
}
void TQWTCheckBox::SetMouseOutBorderColor(TColor c) {
    if (c != mouseOutBorder_) { mouseOutBorder_ = c; Repaint(); }
}
void TQWTCheckBox::SetMouseOutInnerColor(TColor c) {
    if (c != mouseOutInner_) { mouseOutInner_ = c; Repaint(); }
}
void TQWTCheckBox::SetCheckedAreaSelectColor(TColor c) {
    if (c != pressedInner_) { pressedInner_ = c; Repaint(); }
}
void TQWTCheckBox::SetCheckedAreaSelectBorderColor(TColor c) {
    if (c != pressedBorder_) { pressedBorder_ = c; Repaint(); }
}
void TQWTCheckBox::SetTransparent(bool v) {
    if (v != transparent_) { transparent_ = v; Repaint(); }
}
void TQWTCheckBox::SetHookStyle(THookStyle s) {
    if (s != hookStyle_) { hookStyle_ = s; Repaint(); }
}

QRect TQWTCheckBox::BoxRect() const { return QRect(0, (height() - thumbWidth_) / 2, thumbWidth_, thumbWidth_); }

bool TQWTCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TQWTCheckBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        // One change per press: the key's own repeat and its release do nothing more.
        if (!e->isAutoRepeat()) {
            spacePressed_ = true;
            setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            emit clicked(isChecked());
            Repaint();
        }
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        e->accept();
        return;
    }
    QCheckBox::keyPressEvent(e);
}

void TQWTCheckBox::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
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
    spacePressed_ = false;
    Repaint();
}

void TQWTCheckBox::changeEvent(QEvent* e) {
    QCheckBox::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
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
    const QPixmap* pic = nullptr;
    if (state == Qt::Checked && !checkedGlyph_.isNull()) pic = &checkedGlyph_;
    else if (state == Qt::Unchecked && !glyph_.isNull()) pic = &glyph_;
    const bool pressed = isDown() || spacePressed_;
    if (pic) {
        const int fw = pic->width() / 5;
        const int index = RadioImageIndex(hasFocus(), hot_, pressed, enabled);
        const QRect frame(box.left() + (box.width() - fw) / 2, box.top() + (box.height() - pic->height()) / 2, fw,
                          pic->height());
        p.drawPixmap(frame.topLeft(), *pic, QRect(index * fw, 0, fw, pic->height()));
        box = frame;
    } else {
        TColor border = mouseOutBorder_, fill = mouseOutInner_;
        if (pressed) {
            border = pressedBorder_;
            fill = pressedInner_;
        } else if (hot_) {
            border = mouseInBorder_;
            fill = mouseInInner_;
        }
        if (state == Qt::PartiallyChecked) fill = 0xC0C0C0;
        const TColor pen = !enabled ? disabledColor_ : state == Qt::PartiallyChecked ? clBtnShadow : border;
        p.setPen(ToQColor(pen));
        p.setBrush(ToQColor(fill));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        if (state != Qt::Unchecked) {
            const TColor mark = !enabled ? disabledColor_ : state == Qt::PartiallyChecked ? 0x808080 : hookColor_;
            QRect r = box.adjusted(2, 2, -2, -2);
            if (hookStyle_ == HS_Hook) {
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
    const int th = fm.height();
    QRect tr(box.right() + 1 + iconSpace_, (height() - th) / 2, 0, th);
    tr.setRight(width() - 3);
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (drawFocusRect_ && hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(-1, -1, 0, 0));
    }
}

}  // namespace qwt::kit
