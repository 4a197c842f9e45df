/*
 * Turns a minimum, maximum, position and page size into the rectangles of a self-drawn scroll bar,
 * and mouse input on those rectangles back into positions. Recalc derives the geometry, HitTest
 * maps a point to one of its zones, and the mouse handlers keep the pressed and hovered zones from
 * which painting picks button states. Buttons and track step through a repeat timer while the
 * thumb goes through DragTo; both end in SetPosition, which emits changed before its caller emits
 * scrolled. New values need a Recalc before the next hit test, or it works on old rectangles.
 */
#include "viewfw/controls/vornsclbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/vorncommon.h"

namespace qwt::kit {

namespace {

constexpr int kRepeatInterval = 50;

// A filled triangle pointing to one side, of half-width n, centred in r.
void DrawScrollArrow(QPainter& p, const QRect& r, TScrollBarKind kind, bool first, int n, const QColor& c) {
    const QPoint m = r.center();
    QPolygon tri;
    if (kind == TScrollBarKind::sbVertical) {
        const int dir = first ? -1 : 1;
        // The height is split around the centre into n / 2 and n - n / 2, so odd sizes lose no
        // pixel: an up arrow with n = 3 has its base 1 below the centre and its tip 2 above.
        tri << QPoint(m.x() - n, m.y() - dir * n / 2) << QPoint(m.x() + n, m.y() - dir * n / 2)
            << QPoint(m.x(), m.y() + dir * (n - n / 2));
    } else {
        const int dir = first ? -1 : 1;
        tri << QPoint(m.x() - dir * n / 2, m.y() - n) << QPoint(m.x() - dir * n / 2, m.y() + n)
            << QPoint(m.x() + dir * (n - n / 2), m.y());
    }
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(tri);
}

// Arrow size by the space it has: 3 large, 2 medium, 1 small, 0 none.
int ArrowSize(TScrollBarKind kind, const QRect& r) {
    const int w = r.width(), h = r.height();
    if (kind == TScrollBarKind::sbVertical) {
        if (w >= 8 && h >= 11) return 3;
        if (w >= 7 && h >= 9) return 2;
        if (w >= 6 && h >= 7) return 1;
        return 0;
    }
    // These limits are the vertical ones with width and height swapped: 9 by 7 is medium here, as
    // 7 by 9 is above.
    if (w >= 11 && h >= 8) return 3;
    if (w > 8 && h > 6) return 2;
    if (w >= 7 && h >= 6) return 1;
    return 0;
}

}  // namespace

TVornScrollBarView::TVornScrollBarView(QWidget* parent) : QWidget(parent) {
    resize(16, 121);
    setMouseTracking(true);
    Recalc();
}

TVornScrollBarView::~TVornScrollBarView() {
    StopTimer();
    onDraw_ = nullptr;
}

// The end is exclusive, so neighbouring spans can share a boundary value without overlapping.
QRect TVornScrollBarView::Span(int from, int to) const {
    if (kind_ == TScrollBarKind::sbVertical) return QRect(0, from, width(), to - from);
    return QRect(from, 0, to - from, height());
}

// How far the position can travel from min_: 0..99 with a page of 10 gives 90. With a minimum of 0
// and no page size the cap drops the extra 1, so 0..100 gives 100, not 101.
int TVornScrollBarView::Range() const { return std::min(max_, max_ - min_ - pageSize_ + 1); }

void TVornScrollBarView::Recalc() {
    const int L = Length();
    const int B = barBtnSize_;
    int firstEnd = 0, secondStart = 0;
    if (2 * B < L) {
        firstEnd = B;
        secondStart = L - B;
    } else {
        // Too short for two full buttons, so each takes half and an odd pixel stays between them:
        // length 25 gives 0..12 and 13..25.
        firstEnd = L / 2;
        secondStart = L - L / 2;
    }
    first_ = Span(0, firstEnd);
    second_ = Span(secondStart, L);
    space_ = Span(firstEnd, secondStart);
    const int track = secondStart - firstEnd;
    int len = 0;
    if (pageSize_ == 0) {
        len = B;
    } else if (!isEnabled() || pageSize_ >= max_ - min_ + 1) {
        // A thumb of length 0 still counts as shown when the track has room; painting and HitTest
        // pass over it because its rectangle has no extent.
        len = 0;
    } else {
        // The thumb takes the page's share of the track, but no less than just over half a button.
        // On a track of 89 with 16-pixel buttons and values 0..99, a page of 10 gives 9, and a
        // page of 5 gives 4, raised to 9.
        len = static_cast<int>(std::lround(static_cast<double>(track) * pageSize_ / (max_ - min_ + 1)));
        int minLen = B / 2 + 1;
        if (minLen <= 0) minLen = 9;
        len = std::max(len, minLen);
    }
    thumbLength_ = len;
    thumbShown_ = len + 2 * B < L;
    // A single pixel at (-1, -1), outside the widget; it is not an empty rectangle, so a size test
    // alone does not filter it out.
    const QRect none(QPoint(-1, -1), QPoint(-1, -1));
    if (thumbShown_) {
        const int range = Range();
        int start = firstEnd;
        // The offset scales the position to the free travel: with track 89 and thumb 16 that is
        // 73, so position 49 of 0..100 starts the thumb at 16 + 36 = 52. It is capped because
        // SetPageSize can leave the position beyond the range.
        if (range > 0)
            start += static_cast<int>(std::lround(static_cast<double>(track - len) *
                                                  std::min(position_ - min_, range) / range));
        // During a drag the thumb stays where DragTo put it, and the spaces on both sides follow
        // that rectangle instead of the computed start.
        if (!dragging_) thumb_ = Span(start, start + len);
        const int ts = Along(thumb_.topLeft());
        before_ = Span(firstEnd, ts);
        after_ = Span(ts + len, secondStart);
    } else {
        thumb_ = none;
        before_ = none;
        after_ = 2 * B < L ? space_ : none;
    }
}

TVornScrollBarView::Zone TVornScrollBarView::HitTest(const QPoint& pt) const {
    auto in = [&](const QRect& r) { return r.width() > 0 && r.height() > 0 && r.contains(pt); };
    if (in(first_)) return ZoneFirstButton;
    if (in(before_)) return ZoneSpaceBefore;
    if (in(thumb_)) return ZoneThumb;
    if (in(after_)) return ZoneSpaceAfter;
    if (in(second_)) return ZoneSecondButton;
    return ZoneNone;
}

void TVornScrollBarView::SetKind(TScrollBarKind k) {
    if (k == kind_) return;
    kind_ = k;
    // kind_ must already be new here, since the resize event recomputes the layout. The explicit
    // Recalc below covers a square bar, which gets no such event, and a hidden one, which gets it
    // only when shown.
    resize(height(), width());
    Recalc();
    update();
}

// A change of state runs changeEvent at once, so a setter may hide or show the bar and emit
// enabledChanged before it reaches its own Recalc.
void TVornScrollBarView::UpdateEnabled() { setEnabled(max_ - min_ >= pageSize_); }

void TVornScrollBarView::SetMax(int v) {
    if (v < min_) v = min_;
    if (v == max_) return;
    max_ = v;
    if (pageSize_ <= 0) {
        if (position_ > max_) position_ = max_;
    } else if (position_ > max_ - pageSize_ + 1) {
        // The highest position is the one that shows the last full page, 90 for 0..99 with a page
        // of 10; a page larger than the range falls back to min_.
        position_ = std::max(min_, max_ - pageSize_ + 1);
    }
    UpdateEnabled();
    Recalc();
    repaint();
}

void TVornScrollBarView::SetMin(int v) {
    if (v > max_) v = max_;
    if (v == min_) return;
    min_ = v;
    if (position_ < min_) position_ = min_;
    UpdateEnabled();
    Recalc();
    update();
}

void TVornScrollBarView::SetPageSize(int v) {
    if (v < 0 || v == pageSize_) return;
    pageSize_ = v;
    UpdateEnabled();
    Recalc();
    update();
}

void TVornScrollBarView::SetBarBtnSize(int v) {
    barBtnSize_ = v;
    Recalc();
    update();
}

void TVornScrollBarView::SetAutoHide(bool v) {
    if (v == autoHide_) return;
    autoHide_ = v;
    setVisible(!(autoHide_ && !isEnabled()));
}

void TVornScrollBarView::SetOwnerDraw(bool v) {
    ownerDraw_ = v;
    update();
}

void TVornScrollBarView::SetPosition(int v) {
    // SetParams stores its limits unordered, and std::clamp requires the upper bound not to be
    // below the lower one.
    v = std::clamp(v, min_, std::max(min_, max_));
    if (v == position_) return;
    position_ = v;
    // While dragging, DragTo has already placed the thumb under the mouse and repaints by itself.
    if (!dragging_) {
        Recalc();
        if (!parentWidget() || parentWidget()->isVisible()) update();
    }
    emit changed();
}

void TVornScrollBarView::SetParams(int aMin, int aMax, int aPosition, int aPageSize) {
    min_ = aMin;
    max_ = aMax;
    pageSize_ = aPageSize;
    const int top = aPageSize == 0 ? max_ : max_ - pageSize_ + 1;
    position_ = std::max(min_, std::min(aPosition, top));
    Recalc();
    update();
}

void TVornScrollBarView::Step(TScrollCode code, TScrollMode mode) {
    const int change = code == scLarge ? largeChange_ : smallChange_;
    int v = position_ + (mode == smDec ? -change : change);
    // Without a page size the first limit is max_ + 1, so max_ has to cap it again. A step that
    // cannot move emits nothing.
    v = std::min(std::min(v, max_ - pageSize_ + 1), max_);
    v = std::max(v, min_);
    if (v == position_) return;
    const int old = position_;
    SetPosition(v);
    emit scrolled(startChange_, code, mode, std::abs(v - old));
}

void TVornScrollBarView::StartRepeat(TScrollCode code, TScrollMode mode) {
    repeatCode_ = code;
    repeatMode_ = mode;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    }
    if (timer_->isActive()) {
        timer_->start(kRepeatInterval);
        return;
    }
    // The first step comes at once and is the only one of the press reported with startChange_
    // set; repeats follow after the longer wait.
    Step(code, mode);
    startChange_ = false;
    fastRepeat_ = false;
    timer_->start(waitInterval_);
}

void TVornScrollBarView::StopTimer() {
    if (timer_) timer_->stop();
}

void TVornScrollBarView::TimerTick() {
    // The thumb moves under a resting mouse, so the zone is tested again: once the thumb reaches
    // the pointer, the paging pauses instead of running past it.
    if (pressed_ == ZoneSpaceBefore || pressed_ == ZoneSpaceAfter) hot_ = HitTest(lastMouse_);
    if (pressed_ == hot_) Step(repeatCode_, repeatMode_);
    // The first tick ends the initial wait; from here on the timer runs at the short interval and
    // need not be restarted.
    if (!fastRepeat_) {
        fastRepeat_ = true;
        timer_->start(kRepeatInterval);
    }
}

// Takes the wanted start of the thumb and inverts the formula in Recalc. With the track at
// 16..105, a 16-pixel thumb and values 0..100, p = 200 is held at 89 and gives 100 * 73 / 73 =
// 100.
void TVornScrollBarView::DragTo(int p) {
    const int firstEnd = Along(first_.bottomRight()) + 1;
    const int secondStart = Along(second_.topLeft());
    p = std::clamp(p, firstEnd, std::max(firstEnd, secondStart - thumbLength_));
    thumb_ = Span(p, p + thumbLength_);
    const int track = secondStart - firstEnd;
    int v = 0;
    // A thumb that fills the track has no travel to divide by; the position is then min_.
    if (track != thumbLength_)
        v = static_cast<int>(std::lround(static_cast<double>(Range()) * (p - firstEnd) / (track - thumbLength_)));
    v += min_;
    before_ = Span(firstEnd, p);
    after_ = Span(p + thumbLength_, secondStart);
    if (v != position_) {
        const int old = position_;
        SetPosition(v);
        emit scrolled(startChange_, scTrackMove, v <= old ? smDec : smAdd, std::abs(v - old));
        startChange_ = false;
    }
    update();
}

void TVornScrollBarView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    StopTimer();
    startChange_ = true;
    lastMouse_ = e->position().toPoint();
    hot_ = HitTest(lastMouse_);
    pressed_ = hot_;
    switch (pressed_) {
        case ZoneFirstButton: StartRepeat(scSmall, smDec); break;
        case ZoneSecondButton: StartRepeat(scSmall, smAdd); break;
        case ZoneSpaceBefore: StartRepeat(scLarge, smDec); break;
        case ZoneSpaceAfter:
            // Without a thumb the whole track is reported as the space after it, and pressing it
            // must not page.
            if (thumbShown_) StartRepeat(scLarge, smAdd);
            break;
        case ZoneThumb:
            dragStartMouse_ = Along(lastMouse_);
            dragStartThumb_ = Along(thumb_.topLeft());
            break;
        default: break;
    }
    update();
}

void TVornScrollBarView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    const Zone wasHot = hot_;
    hot_ = HitTest(pt);
    if (pressed_ == ZoneThumb) {
        dragging_ = true;
        // Keeps the grabbed point under the mouse: pressed at 60 with the thumb at 53, a move to
        // 70 puts the thumb at 63.
        DragTo(dragStartThumb_ + Along(pt) - dragStartMouse_);
        return;
    }
    lastMouse_ = pt;
    if (pressed_ != ZoneNone && pressed_ != ZoneThumb && timer_) {
        // Leaving the pressed zone pauses the repeat and coming back resumes it at the short
        // interval, without a new initial wait.
        if (wasHot == pressed_ && hot_ != pressed_) StopTimer();
        else if (wasHot != pressed_ && hot_ == pressed_) timer_->start(kRepeatInterval);
    }
    if (wasHot != hot_) update();
}

void TVornScrollBarView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    StopTimer();
    // Must be cleared before Recalc, which then snaps the thumb from the mouse to the place of its
    // rounded position; the hover test needs that final rectangle.
    dragging_ = false;
    startChange_ = false;
    pressed_ = ZoneNone;
    Recalc();
    hot_ = HitTest(e->position().toPoint());
    update();
    emit lastChange();
}

void TVornScrollBarView::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    mouseIn_ = true;
    emit mouseEntered();
    repaint();
}

void TVornScrollBarView::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    mouseIn_ = false;
    hot_ = ZoneNone;
    emit mouseLeft();
    update();
}

void TVornScrollBarView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::EnabledChange) return;
    if (!isEnabled()) {
        pressed_ = ZoneNone;
        hot_ = ZoneNone;
        StopTimer();
    }
    if (autoHide_) setVisible(isEnabled());
    // With a page size set, the thumb length depends on the enabled state.
    Recalc();
    emit enabledChanged();
}

void TVornScrollBarView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Recalc();
}

TButtonState TVornScrollBarView::StateOf(Zone part) const {
    if (!isEnabled()) return bsDisabled;
    const bool anyPressed = pressed_ != ZoneNone;
    switch (part) {
        case ZoneFirstButton:
        case ZoneSecondButton:
            // A pressed button looks down only while the mouse is over it, whereas the thumb stays
            // down wherever the drag goes. While a press lasts, no other part shows hover, which
            // is bsUp.
            if (anyPressed) return pressed_ == part && hot_ == part ? bsDown : bsExclusive;
            return hot_ == part ? bsUp : bsExclusive;
        case ZoneThumb:
            if (anyPressed) return pressed_ == ZoneThumb ? bsDown : bsExclusive;
            return hot_ == ZoneThumb ? bsUp : bsExclusive;
        case ZoneSpaceBefore:
        case ZoneSpaceAfter: return pressed_ == part ? bsDown : bsExclusive;
        default: return bsExclusive;
    }
}

void TVornScrollBarView::paintEvent(QPaintEvent*) {
    if (!dragging_) Recalc();
    QPainter p(this);
    TButtonState spaceState = bsUp;
    if (!isEnabled()) spaceState = bsDisabled;
    else if (pressed_ == ZoneThumb || pressed_ == ZoneSpaceBefore || pressed_ == ZoneSpaceAfter) spaceState = bsDown;
    else if (pressed_ == ZoneFirstButton || pressed_ == ZoneSecondButton) spaceState = bsExclusive;
    // Painted in this order: the space covers the whole track, so the thumb and the two side
    // spaces must come after it.
    const struct {
        TDrawScrollBar part;
        QRect rect;
        TButtonState state;
    } parts[] = {
        {dsBackground, rect(), isEnabled() ? bsExclusive : bsDisabled},
        {dsSpace, space_, spaceState},
        {dsTrack, thumb_, StateOf(ZoneThumb)},
        {dsLeftBtn, first_, StateOf(ZoneFirstButton)},
        {dsRightBtn, second_, StateOf(ZoneSecondButton)},
        {dsSpaceLeft, before_, StateOf(ZoneSpaceBefore)},
        {dsSpaceRight, after_, StateOf(ZoneSpaceAfter)},
    };
    for (const auto& part : parts) {
        if (part.rect.width() <= 0 || part.rect.height() <= 0) continue;
        if (ownerDraw_ && onDraw_) onDraw_(p, kind_, part.part, part.rect, part.state, mouseIn_ || dragging_);
        else DrawPart(p, part.part, part.rect, part.state);
    }
}

void TVornScrollBarView::DrawPart(QPainter& p, TDrawScrollBar part, const QRect& r, TButtonState state) {
    const QColor face = palette().color(QPalette::Window);
    if (part == dsSpaceLeft || part == dsSpaceRight) {
        p.fillRect(r, state == bsDown ? QColor(Qt::black) : face);
        return;
    }
    p.fillRect(r, face);
    // QRect's right and bottom are the last pixels inside, hence the 1 added for the exclusive
    // edges.
    const TRect tr{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    DrawBevelSides(p, tr, state == bsDown, AllSides);
    if (part == dsLeftBtn || part == dsRightBtn) {
        // The inset makes a pressed arrow smaller: a 16 by 16 button has size 3, while its inner
        // 10 by 10 has size 2.
        const QRect inner = state == bsDown ? r.adjusted(3, 3, -3, -3) : r;
        const int size = ArrowSize(kind_, inner);
        if (size > 0)
            DrawScrollArrow(p, inner, kind_, part == dsLeftBtn, size + 1,
                            state == bsDisabled ? ToQColor(clBtnShadow) : QColor(Qt::black));
    }
}

}  // namespace qwt::kit
