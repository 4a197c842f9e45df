/*
 * Keeps the error hint of an input control and shows it as a balloon that points at the control.
 * The hint setters only record a change and ask for a repaint; RenewBalloon later decides from
 * that state whether an existing balloon can be reused. ShowAt stores the request, lets render
 * break the text, fix the height and choose the side, and only then moves the window, since
 * placeFor depends on those results. With a fixed direction a timer calls checkTarget, which moves
 * the balloon after its target without a new layout.
 */
#include "viewfw/controls/msghint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

// Replacing one text by another sets changed but returns false: the hint neither came nor went,
// only the balloon must be made anew. A text that differs just in case is not stored.
bool ErrorHintState::SetText(const QString& t) {
    if (QString::compare(t, text, Qt::CaseInsensitive) == 0) return false;
    const bool comesOrGoes = text.isEmpty() || t.isEmpty();
    text = t;
    changed = true;
    return comesOrGoes;
}

bool ErrorHintState::SetType(THintType t) {
    if (t == type) return false;
    type = t;
    changed = true;
    return true;
}

void TErrorHintOwner::SetCustomedHintType(THintType t) {
    if (hint_.SetType(t)) control_->update();
}

void TErrorHintOwner::SetCustomedHintText(const QString& t) {
    if (hint_.SetText(t)) control_->update();
}

// A hint that is not showable gives null but leaves an existing balloon alone; the caller has to
// release it.
TControlMsgHint* RenewBalloon(QPointer<TControlMsgHint>& balloon, ErrorHintState& hint, QWidget* owner) {
    if (!hint.Showable()) return nullptr;
    if (balloon && hint.changed) ReleaseBalloon(balloon);
    if (!balloon) balloon = new TControlMsgHint(owner);
    hint.changed = false;
    return balloon;
}

void ReleaseBalloon(QPointer<TControlMsgHint>& balloon) {
    if (!balloon) return;
    balloon->hide();
    balloon->deleteLater();
    // deleteLater keeps the object alive until the event loop runs, so the pointer is cleared at
    // once; otherwise RenewBalloon could hand out the dying balloon.
    balloon = nullptr;
}

QStringList BreakHintLines(const QString& text, const QFontMetricsF& fm, double lineWidth) {
    QStringList lines;
    int pos = 0;
    while (pos < text.size()) {
        QString line;
        while (pos < text.size()) {
            const int len = text.at(pos).isHighSurrogate() && pos + 1 < text.size() ? 2 : 1;
            const QString next = line + text.mid(pos, len);
            const double w = fm.horizontalAdvance(next);
            if (w > lineWidth) break;
            line = next;
            pos += len;
            if (w == lineWidth) break;
        }
        if (line.isEmpty()) break;  // a character wider than the line: the rest is dropped
        lines << line;
    }
    return lines;
}

void AttachPopupToWindowOf(QWidget* popup, QWidget* box) {
    if (!popup || !box || !popup->isWindow()) return;
    QWidget* owner = box->window();
    // Changing the parent hides a widget in Qt, so a popup that already belongs to the window is
    // left untouched.
    if (owner == popup || popup->parentWidget() == owner) return;
    popup->setParent(owner, popup->windowFlags());  // keeps it a window of its own
}

TControlMsgHint::TControlMsgHint(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("ControlMsgHint"));
    follow_.setInterval(100);
    connect(&follow_, &QTimer::timeout, this, &TControlMsgHint::checkTarget);
}

TControlMsgHint::~TControlMsgHint() = default;

QPointF TControlMsgHint::ArrowTip() const {
    const double x = kArrowLeft + kArrowWidth / 2.0;
    return above_ ? QPointF(x, bodyHeight_ + arrowHeight_) : QPointF(x, 0);
}

void TControlMsgHint::ShowAt(const QRect& rect, const QString& text, TArrowDirection direction,
                             std::uint16_t offsets) {
    message_ = text;
    anchor_ = rect;
    balloonWidth_ = std::max(rect.width(), balloonWidth_);  // only ever grows
    // Example: 0x0A05 moves the balloon 5 pixels left and leaves a gap of 10.
    offset_ = offsets & 0xFF;
    gap_ = (offsets >> 8) & 0xFF;
    direction_ = direction;
    fixed_ = direction != TArrowDirection::adDefault;
    render();
    move(placeFor(anchor_));
    show();
    if (fixed_ && target_) follow_.start();
}

void TControlMsgHint::ShowForWindow(const QString& text, QWidget* target, TArrowDirection direction,
                                    std::uint16_t offsets) {
    // Stopped first so that following does not go on when the new direction is the default; ShowAt
    // restarts it when needed.
    follow_.stop();
    target_ = target;
    const QRect r = target ? QRect(target->mapToGlobal(QPoint(0, 0)), target->size()) : QRect();
    ShowAt(r, text, direction, offsets);
}

// Only the position is renewed: side, width and lines stay as render left them, even if the target
// was resized.
void TControlMsgHint::Replace(QWidget* target) {
    if (!target) return;
    const QRect r(target->mapToGlobal(QPoint(0, 0)), target->size());
    if (r == anchor_) return;
    anchor_ = r;
    move(placeFor(r));
    show();
}

void TControlMsgHint::checkTarget() {
    if (!target_) {
        follow_.stop();
        return;
    }
    if (!target_->isEnabled()) return;  // paused, not spinning
    Replace(target_);
}

QPoint TControlMsgHint::placeFor(const QRect& a) const {
    const int x = a.left() - offset_;
    // bottom() is the last row inside the rectangle: for a control with top 300 and height 24 it
    // is 323, so with no gap the balloon starts at 324.
    return above_ ? QPoint(x, a.top() - TotalHeight() - gap_) : QPoint(x, a.bottom() + 1 + gap_);
}

void TControlMsgHint::render() {
    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(static_cast<int>(foneSize_));
    const QFontMetricsF fm(f);
    lineHeight_ = fm.height();
    const double lineWidth = balloonWidth_ - 2 * kMarginH;
    lines_ = BreakHintLines(message_, fm, lineWidth);
    const int n = static_cast<int>(lines_.size());
    // Three lines of 18.5 give 56 + 12 + 8 = 76: the text height is rounded up once, and spacing
    // counts only between lines.
    bodyHeight_ = static_cast<int>(std::ceil(n * lineHeight_)) + 2 * kMarginV + std::max(0, n - 1) * kLineSpacing;
    switch (direction_) {
        case TArrowDirection::adTop: above_ = false; break;
        case TArrowDirection::adBottom: above_ = true; break;
        case TArrowDirection::adLeft:
        case TArrowDirection::adRight:
        case TArrowDirection::adDefault: {
            const QScreen* s = QGuiApplication::screenAt(anchor_.center());
            if (!s) s = QGuiApplication::primaryScreen();
            const int screenHeight = s ? s->geometry().bottom() + 1 : 0;
            // Left and right are decided like the default. With screen bottom 1080, bottom() 1049,
            // body 30, arrow 7 and no gap, 1087 passes 1080, so the balloon goes above.
            above_ = screenHeight < anchor_.bottom() + 1 + bodyHeight_ + arrowHeight_ + gap_;
            break;
        }
    }
    // ShapePath reads width(), so the size has to be set before the shape.
    setFixedSize(balloonWidth_, arrowHeight_ + bodyHeight_);
    ShapeWindow(*this, ShapePath());
    update();
}

QPainterPath TControlMsgHint::ShapePath() const {
    const int top = above_ ? 0 : arrowHeight_;
    QPainterPath body;
    body.addRoundedRect(QRectF(0, top, width(), bodyHeight_), 3, 3);
    QPolygonF arrow;
    if (above_)
        arrow << QPointF(kArrowLeft, bodyHeight_) << QPointF(kArrowLeft + kArrowWidth / 2.0, bodyHeight_ + arrowHeight_)
              << QPointF(kArrowLeft + kArrowWidth, bodyHeight_);
    else
        arrow << QPointF(kArrowLeft + kArrowWidth / 2.0, 0) << QPointF(kArrowLeft, arrowHeight_)
              << QPointF(kArrowLeft + kArrowWidth, arrowHeight_);
    body.addPolygon(arrow);
    return body.simplified();
}

void TControlMsgHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int top = above_ ? 0 : arrowHeight_;
    p.fillPath(ShapePath(), ToQColor(bkColor_));

    QFont f(QStringLiteral("微软雅黑"));
    f.setPixelSize(static_cast<int>(foneSize_));
    p.setFont(f);
    p.setPen(ToQColor(fontColor_));
    const int lh = static_cast<int>(std::ceil(lineHeight_));
    const int n = static_cast<int>(lines_.size());
    for (int i = 0; i < n; ++i) {
        // The last of several lines sits one spacing higher, as the balloon has always drawn it.
        int y = kMarginV + i * (lh + kLineSpacing);
        // With lh 19, two lines start at 6 and 25, three at 6, 29 and 48.
        if (n >= 2 && i == n - 1) y = kMarginV + i * lh + kLineSpacing * (i - 1);
        const QRectF r(kMarginH, top + y, width() - 2 * kMarginH, lh + kLineSpacing);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines_.at(i));
    }
}

}  // namespace qwt::kit
