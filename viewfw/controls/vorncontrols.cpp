/*
 * Reads alignment and anchors from any widget, and keeps the range and position of one scroll bar
 * of a scroll panel. The range comes from the children through RecalcRange or from SetRange;
 * ApplyRange stores it and Refresh calls UpdateBar, which works out the furthest position, feeds
 * the visible bar and clamps the current position. Every scroll ends in SetPosition, which moves
 * the children and then the bar. The bar object belongs to the owner panel and may be absent, in
 * which case the position still works.
 */
#include "viewfw/controls/vorncontrols.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <thread>

#include "viewfw/controls/vornpanel.h"

namespace qwt::kit {

// Panels answer through their own enum; other widgets through an "Align" property, where a missing
// or out-of-range value counts as alNone.
TAlign ControlAlign(const QWidget* control) {
    if (auto* panel = qobject_cast<const TVornCustomPanel*>(control)) {
        switch (panel->GetAlign()) {
            case TVornCustomPanel::Align::None: return alNone;
            case TVornCustomPanel::Align::Top: return alTop;
            case TVornCustomPanel::Align::Bottom: return alBottom;
            case TVornCustomPanel::Align::Left: return alLeft;
            case TVornCustomPanel::Align::Right: return alRight;
            case TVornCustomPanel::Align::Client: return alClient;
        }
    }
    const QVariant v = control->property("Align");
    const int a = v.isValid() ? v.toInt() : alNone;
    return a >= alNone && a <= alCustom ? static_cast<TAlign>(a) : alNone;
}

// Without an "Anchors" property a widget is fixed to the left and top. The mask keeps the four
// side bits and drops anything else in the integer.
TAnchors ControlAnchors(const QWidget* control) {
    const QVariant v = control->property("Anchors");
    return v.isValid() ? static_cast<TAnchors>(v.toInt() & 0x0F) : static_cast<TAnchors>(akLeft | akTop);
}

TVornScrollBar::TVornScrollBar(TVornScrollPanel* owner, TScrollBarKind kind) : owner_(owner), kind_(kind) {}

TFlatScrollBar* TVornScrollBar::bar() const { return owner_->FlatBar(kind_); }

void TVornScrollBar::Assign(const TVornScrollBar& source) {
    // Copies visibility, position and increment only; sizes, style, colour and range stay.
    if (&source == this) return;
    // Visibility goes first: a hidden bar has calcRange_ 0, which would clamp the copied position
    // to 0. The increment goes last, because the refresh in SetVisible may recompute it.
    SetVisible(source.Visible());
    SetPosition(source.Position());
    increment_ = source.Increment();
}

// Length of the view along this bar. With controlBar it is the client size as it stands; otherwise
// the size it would have if the other bar were shown (assumeBar) or hidden.
int TVornScrollBar::VisibleExtent(bool controlBar, bool assumeBar) const {
    // Kit panels have no window border of their own (no border or thick-frame style).
    const int borderAdjust = owner_->HasWindowBorder() ? 1 : 0;
    const bool vertical = kind_ == TScrollBarKind::sbVertical;
    const TScrollBarKind other = vertical ? TScrollBarKind::sbHorizontal : TScrollBarKind::sbVertical;
    const int metric = GetSystemMetrics(vertical ? SM_CXHSCROLL : SM_CYVSCROLL);
    int adjustment = 0;
    if (!controlBar) {
        const bool otherShown = owner_->WindowBarShown(other);
        // With a client height of 200, the other bar shown, a metric of 17 and no window border,
        // asking for the extent without that bar gives 217.
        if (assumeBar && !otherShown)
            adjustment = borderAdjust - metric;
        else if (!assumeBar && otherShown)
            adjustment = metric - borderAdjust;
    }
    return (vertical ? owner_->ClientHeight() : owner_->ClientWidth()) + adjustment;
}

// Tested against the view without the other bar; a range that exactly fits needs no bar.
bool TVornScrollBar::NeedsBar() const { return range_ > VisibleExtent(false, false); }

void TVornScrollBar::RecalcRange() {
    const bool horz = kind_ == TScrollBarKind::sbHorizontal;
    int newRange = 0, alignMargin = 0;
    for (QWidget* c : owner_->ScrollChildren()) {
        // Hidden children take no room in the range.
        if (c->isHidden()) continue;
        const QRect b = owner_->ChildBounds(c);
        const TAlign align = ControlAlign(c);
        const TAnchors anchors = ControlAnchors(c);
        if (horz) {
            if (align == alNone || align == alLeft) {
                // Children anchored to the far side are left out: they move or stretch with the
                // panel, so counting them would tie the range to the panel's own size.
                if (align == alLeft || (anchors & (akLeft | akRight)) == akLeft)
                    newRange = std::max(newRange, position_ + b.left() + b.width());
            } else if (align == alRight) {
                alignMargin += b.width();
            }
        } else {
            if (align == alNone || align == alTop) {
                if (align == alTop || (anchors & (akTop | akBottom)) == akTop)
                    newRange = std::max(newRange, position_ + b.top() + b.height());
            } else if (align == alBottom) {
                alignMargin += b.height();
            }
        }
    }
    // Far-aligned children are added as a sum, since they sit beyond the other content: an edge at
    // 300, 50 of right-aligned width and a margin of 4 make 354.
    ApplyRange(newRange + alignMargin + margin_);
}

void TVornScrollBar::ApplyRange(int v) {
    range_ = std::max(0, v);
    Refresh();
}

void TVornScrollBar::Refresh() { UpdateBar(NeedsBar(), false); }

void TVornScrollBar::UpdateBar(bool controlBar, bool assumeBar) {
    const int extent = VisibleExtent(controlBar, assumeBar);
    // The furthest position, not the range: range 500 with an extent of 200 allows 0..300. A
    // hidden bar allows only 0, so the SetPosition call below scrolls the content back to its
    // start.
    calcRange_ = visible_ ? std::max(0, range_ - extent) : 0;
    const bool horz = kind_ == TScrollBarKind::sbHorizontal;
    if (TFlatScrollBar* b = bar()) {
        // Indexed by style_, so the order must match TScrollBarStyle.
        static constexpr int modes[] = {FSB_REGULAR_MODE, FSB_ENCARTA_MODE, FSB_FLAT_MODE};
        b->SetScrollProp(horz ? WSB_PROP_HSTYLE : WSB_PROP_VSTYLE, modes[style_], appearanceChanged_);
        if (buttonSize_ > 0) b->SetScrollProp(horz ? WSB_PROP_CXHSCROLL : WSB_PROP_CYVSCROLL, buttonSize_, false);
        // The bar takes a thumb of 10 whenever a thumb size is set, whatever its value.
        if (thumbSize_ > 0) b->SetScrollProp(horz ? WSB_PROP_CXHTHUMB : WSB_PROP_CYVTHUMB, 10, false);
        if (size_ > 0) b->SetScrollProp(horz ? WSB_PROP_CYHSCROLL : WSB_PROP_CXVSCROLL, size_, false);
        b->SetScrollProp(horz ? WSB_PROP_HBKGCOLOR : WSB_PROP_VBKGCOLOR, ColorToRGB(color_), false);
        appearanceChanged_ = false;
        // By the platform's rule the last position is maximum - (page - 1); a page of extent + 1
        // makes that range_ - extent, the same limit as calcRange_.
        b->SetScrollInfo(0, range_, extent + 1, position_, true, true);
    }
    // Clamps the position again after the limit changed; if the range shrank, the children move
    // back with it.
    SetPosition(position_);
    // A page is nine tenths of the view, so some of the old content stays in sight: 200 gives 180,
    // and with smooth scrolling a line step of 18 that replaces any increment set before.
    pageIncrement_ = static_cast<std::uint16_t>(std::max(0, VisibleExtent(true, false) * 9 / 10));
    if (smooth_) increment_ = static_cast<std::uint16_t>(pageIncrement_ / 10);
}

void TVornScrollBar::SetPosition(int v) {
    v = std::clamp(v, 0, calcRange_);
    if (v != position_) {
        // Children move against the scroll: going from 0 to 30 gives -30. position_ is stored
        // first so that code run by the move sees the new value.
        const int delta = position_ - v;
        position_ = v;
        if (kind_ == TScrollBarKind::sbHorizontal)
            owner_->MoveScrollChildren(delta, 0);
        else
            owner_->MoveScrollChildren(0, delta);
    }
    // Checked even when the position did not change, so a bar that shows something else is put
    // back in step.
    if (TFlatScrollBar* b = bar(); b && b->ScrollPos() != position_) b->SetScrollPos(position_, true);
}

// An explicit range ends automatic ranging. A value equal to the current range returns before
// that.
void TVornScrollBar::SetRange(int v) {
    if (v == range_) return;
    SetAutoScroll(false);
    ApplyRange(v);
    // The bar may have been switched to auto range while the range was applied: pin it again.
    SetAutoScroll(false);
    ApplyRange(range_);
    Refresh();
}

void TVornScrollBar::SetVisible(bool v) {
    const bool changed = visible_ != v;
    visible_ = v;
    // The owner hears of a real change before the refresh, which asks it for the bars and client
    // size.
    if (changed) owner_->ScrollBarVisibilityChanged(kind_);
    Refresh();
}

void TVornScrollBar::SetButtonSize(int v) {
    if (v == buttonSize_) return;
    const bool system = v == 0;
    // UpdateBar sends only sizes above 0, so the system metric stands in for 0 during the refresh.
    buttonSize_ = system ? GetSystemMetrics(kind_ == TScrollBarKind::sbHorizontal ? SM_CXHSCROLL : SM_CXVSCROLL) : v;
    appearanceChanged_ = true;
    Refresh();
    if (system) buttonSize_ = 0;  // the bar keeps the metric; the property reads 0
}

void TVornScrollBar::SetSize(int v) {
    if (v == size_) return;
    const bool system = v == 0;
    size_ = system ? GetSystemMetrics(kind_ == TScrollBarKind::sbHorizontal ? SM_CYHSCROLL : SM_CYVSCROLL) : v;
    appearanceChanged_ = true;
    Refresh();
    // Back to 0, which means system size to callers, after the bar has received the metric.
    if (system) size_ = 0;
}

void TVornScrollBar::SetStyle(TScrollBarStyle v) {
    if (v == style_) return;
    style_ = v;
    appearanceChanged_ = true;
    Refresh();
}

void TVornScrollBar::SetThumbSize(int v) {
    if (v == thumbSize_) return;
    thumbSize_ = v;
    appearanceChanged_ = true;
    Refresh();
}

void TVornScrollBar::SetColor(TColor v) {
    if (v == color_) return;
    color_ = v;
    // Choosing a colour ends following the parent's; the early return above leaves the flag as it
    // was.
    parentColor_ = false;
    appearanceChanged_ = true;
    Refresh();
}

void TVornScrollBar::SetParentColor(bool v) {
    if (v == parentColor_) return;
    parentColor_ = v;
    if (v) SetColor(clVornScrollBar);
}

void TVornScrollBar::SetAutoScroll(bool v) {
    if (v != autoScroll_) ApplyAutoScroll(v);
}

// Acts even when the value is unchanged, unlike SetAutoScroll; turning it on measures the children
// at once.
void TVornScrollBar::ApplyAutoScroll(bool v) {
    autoScroll_ = v;
    if (v) RecalcRange();
    Refresh();
}

void TVornScrollBar::ScrollBy(int delta) { SetPosition(position_ + delta); }

void TVornScrollBar::HandleScroll(int code, int pos) {
    // Line and page codes are consecutive on the platform, so one range test catches the four. The
    // steps run in this call, which returns only when the scroll is finished.
    if (smooth_ && code >= SB_LINEUP && code <= SB_PAGEDOWN) {
        const bool line = code == SB_LINEUP || code == SB_LINEDOWN;
        const int steps = line ? lineSteps_ : pageSteps_;
        const int amount = line ? increment_ : pageIncrement_;
        const int sign = (code == SB_LINEUP || code == SB_PAGEUP) ? -1 : 1;
        QElapsedTimer clock;
        clock.start();
        // Set one delay into the past, so the first step does not wait.
        qint64 lastTick = -smoothDelay_;
        for (int i = 0; i < steps; ++i) {
            const qint64 since = clock.elapsed() - lastTick;
            if (since < smoothDelay_) std::this_thread::sleep_for(std::chrono::milliseconds(smoothDelay_ - since));
            lastTick = clock.elapsed();
            ScrollBy(sign * (amount / steps));
            // Paints immediately; an ordinary update request would wait until the loop is over and
            // hide the steps.
            owner_->repaint();
        }
        // Whole-number division leaves a rest: 18 in 4 steps moves 4 each time and then 2 more.
        if (amount % steps >= 1) ScrollBy(sign * (amount % steps));
        return;
    }
    switch (code) {
        case SB_LINEUP: ScrollBy(-increment_); break;
        case SB_LINEDOWN: ScrollBy(increment_); break;
        // Without smoothing a page is the whole client extent, not the nine tenths of
        // pageIncrement_.
        case SB_PAGEUP: ScrollBy(-VisibleExtent(true, false)); break;
        case SB_PAGEDOWN: ScrollBy(VisibleExtent(true, false)); break;
        case SB_THUMBTRACK:
            // With tracking off, content stays still during the drag and moves on
            // SB_THUMBPOSITION.
            if (!tracking_) break;
            [[fallthrough]];
        case SB_THUMBPOSITION: {
            // A message carries 16 bits of position; beyond them the bar's own tracking value holds.
            const TFlatScrollBar* b = bar();
            SetPosition(calcRange_ < 32768 || !b ? pos : b->ScrollInfo().TrackPos);
            break;
        }
        case SB_TOP: SetPosition(0); break;
        case SB_BOTTOM: SetPosition(calcRange_); break;
        default: break;
    }
}

void TVornScrollBar::ResetBiDiPosition() {
    if (kind_ == TScrollBarKind::sbHorizontal && IsBarShown())
        SetPosition(owner_->layoutDirection() == Qt::RightToLeft ? range_ : 0);
}

bool TVornScrollBar::IsBarShown() const { return visible_ && owner_->WindowBarShown(kind_); }

}  // namespace qwt::kit
