/*
 * Holds the range, page and position that the owner wants in info_ and copies them into the
 * QScrollBar, which then shows the owner's decision instead of the user's move. SetScrollInfo and
 * SetScrollPos clamp the numbers and apply pushes them into the slider with signals blocked. The
 * other way round, a user's action is turned into a scroll code and passed to OnScroll, and the
 * bar stays there only if the owner answers with a new position. In modes other than the regular
 * one the bar paints itself in shades of its background colour.
 */
#include "viewfw/controls/flatscrollbar.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <algorithm>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/vorncommon.h"

namespace qwt::kit {

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL: return 17;
        default: return 0;
    }
}

TFlatScrollBar::TFlatScrollBar(TScrollBarKind kind, QWidget* parent)
    : QScrollBar(kind == TScrollBarKind::sbHorizontal ? Qt::Horizontal : Qt::Vertical, parent), kind_(kind) {
    // The value follows the owner's decisions only; a dragged thumb reports its place as tracking.
    setTracking(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
    // Inside the lambda the name means the private method, which hides the signal of the same
    // name, so this is a call and not a second emit.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { actionTriggered(action); });
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int pos) {
        info_.TrackPos = pos;
        if (OnScroll) OnScroll(SB_THUMBTRACK, pos);
    });
    // Replaces QScrollBar's own default range with the empty one of info_, so that both agree from
    // the start.
    apply(false);
}

// The last position that still shows a full page: range 0..99 with page 10 gives 99 - 9 = 90.
// Pages 0 and 1 both leave Max itself. The result is never below Min, which the clamps of the
// position rely on.
int TFlatScrollBar::maxPos() const { return std::max(info_.Min, info_.Max - std::max(info_.Page - 1, 0)); }

void TFlatScrollBar::SetScrollInfo(int min, int max, int page, int pos, bool disableNoScroll, bool redraw) {
    info_.Min = min;
    // The order matters from here on: the page limit uses the corrected Max, and maxPos() reads
    // both Max and Page. A Max below Min collapses the range to the single value Min.
    info_.Max = std::max(min, max);
    info_.Page = std::clamp(page, 0, info_.Max - info_.Min + 1);
    info_.Pos = std::clamp(pos, info_.Min, maxPos());
    info_.TrackPos = info_.Pos;
    disableNoScroll_ = disableNoScroll;
    apply(redraw);
}

int TFlatScrollBar::SetScrollPos(int pos, bool redraw) {
    const int previous = info_.Pos;
    info_.Pos = std::clamp(pos, info_.Min, maxPos());
    info_.TrackPos = info_.Pos;
    apply(redraw);
    return previous;
}

void TFlatScrollBar::apply(bool redraw) {
    // Range 0..9 holds ten items, so page 10 shows them all and cannot scroll, while page 9 leaves
    // one step.
    canScroll_ = info_.Page <= info_.Max - info_.Min;
    // Without this a position set by the owner while the thumb is held would come back through
    // sliderMoved as another SB_THUMBTRACK.
    const QSignalBlocker quiet(this);
    // The range goes in before the value, because setValue clamps to the range in force.
    setRange(info_.Min, maxPos());
    setPageStep(std::max(1, info_.Page));
    setSingleStep(1);
    setValue(info_.Pos);
    // A bar that cannot scroll is disabled when asked; otherwise it stays usable but idle.
    setEnabled(canScroll_ || !disableNoScroll_);
    if (redraw) repaint();
}

bool TFlatScrollBar::SetScrollProp(int index, int value, bool redraw) {
    const bool horz = kind_ == TScrollBarKind::sbHorizontal;
    const int oldThickness = Thickness();
    // Each property has one identifier per kind, so the bar's kind picks which of the two it
    // answers to.
    if (index == (horz ? WSB_PROP_HSTYLE : WSB_PROP_VSTYLE))
        mode_ = value;
    else if (index == (horz ? WSB_PROP_CXHSCROLL : WSB_PROP_CYVSCROLL))
        buttonSize_ = value;
    else if (index == (horz ? WSB_PROP_CXHTHUMB : WSB_PROP_CYVTHUMB))
        thumbSize_ = value;
    else if (index == (horz ? WSB_PROP_CYHSCROLL : WSB_PROP_CXVSCROLL))
        barSize_ = value;
    else if (index == (horz ? WSB_PROP_HBKGCOLOR : WSB_PROP_VBKGCOLOR))
        background_ = value;
    else
        return false;
    // Compares the effective thickness, not the stored size: writing 17 over the default 0 changes
    // nothing on screen and emits nothing.
    if (Thickness() != oldThickness) emit ThicknessChanged();
    if (redraw) repaint();
    return true;
}

int TFlatScrollBar::ScrollProp(int index) const {
    const bool horz = kind_ == TScrollBarKind::sbHorizontal;
    if (index == (horz ? WSB_PROP_HSTYLE : WSB_PROP_VSTYLE)) return mode_;
    if (index == (horz ? WSB_PROP_CXHSCROLL : WSB_PROP_CYVSCROLL)) return buttonSize_;
    if (index == (horz ? WSB_PROP_CXHTHUMB : WSB_PROP_CYVTHUMB)) return thumbSize_;
    if (index == (horz ? WSB_PROP_CYHSCROLL : WSB_PROP_CXVSCROLL)) return barSize_;
    if (index == (horz ? WSB_PROP_HBKGCOLOR : WSB_PROP_VBKGCOLOR)) return background_;
    return 0;
}

int TFlatScrollBar::Thickness() const {
    if (barSize_ > 0) return barSize_;
    return GetSystemMetrics(kind_ == TScrollBarKind::sbHorizontal ? SM_CYHSCROLL : SM_CXVSCROLL);
}

void TFlatScrollBar::actionTriggered(int action) {
    int code = -1;
    // Qt emits the signal after moving the slider position but before changing the value, so this
    // is the place the user asked for. With Pos 10 a line down reads 11 here, the slider goes back
    // to 10, and the owner gets SB_LINEDOWN with 11.
    const int pos = sliderPosition();
    switch (action) {
        case SliderSingleStepSub: code = SB_LINEUP; break;
        case SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case SliderPageStepSub: code = SB_PAGEUP; break;
        case SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case SliderToMinimum: code = SB_TOP; break;
        case SliderToMaximum: code = SB_BOTTOM; break;
        // Without tracking this comes once, when a dragged thumb is let go.
        case SliderMove: code = isSliderDown() ? -1 : SB_THUMBPOSITION; break;
        default: break;
    }
    // Leaving here also keeps a thumb that is still held from being pulled back to the old
    // position.
    if (code < 0) return;
    // Undo the slider's own move: the owner sets the position it decides on.
    setSliderPosition(info_.Pos);
    if (OnScroll) OnScroll(code, pos);
}

void TFlatScrollBar::paintEvent(QPaintEvent* e) {
    if (mode_ == FSB_REGULAR_MODE) {
        QScrollBar::paintEvent(e);
        return;
    }
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QPainter p(this);
    const QColor back = ToQColor(background_);
    p.fillRect(rect(), back);
    // Only the flat mode reacts to the mouse; WA_Hover, set in the constructor, brings the repaint
    // on enter and leave.
    const bool hot = mode_ == FSB_FLAT_MODE && underMouse();
    const TColor base = ColorToRGB(background_);
    const QColor thumb = ToQColor(DarkenColorHSL(base, hot ? 60 : 35));
    const QColor glyph = isEnabled() ? ToQColor(DarkenColorHSL(base, 90)) : ToQColor(DarkenColorHSL(base, 30));
    const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
    // A disabled bar shows its background and dimmed arrows but no thumb.
    if (isEnabled() && slider.isValid()) {
        p.fillRect(slider.adjusted(1, 1, -1, -1), thumb);
        if (mode_ == FSB_ENCARTA_MODE) {
            p.setPen(glyph);
            // A one-pixel pen draws one pixel beyond the rectangle's width and height, so the
            // extra -1 puts the outline on the edge of the filled thumb.
            p.drawRect(slider.adjusted(1, 1, -2, -2));
        }
    }
    // Arrow buttons: a small solid triangle each.
    const bool horz = kind_ == TScrollBarKind::sbHorizontal;
    for (auto sc : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
        const QRect r = style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
        if (!r.isValid()) continue;
        const QPointF c = QRectF(r).center();
        // A 17-pixel button gives 17 / 5 + 1 = 4.4: the tip lies 2.2 beyond the centre, the base
        // 2.2 behind it and 8.8 wide.
        const qreal a = std::min(r.width(), r.height()) / 5.0 + 1;
        const bool forward = sc == QStyle::SC_ScrollBarAddLine;
        QPolygonF tri;
        if (horz)
            tri << QPointF(c.x() + (forward ? a : -a) / 2, c.y()) << QPointF(c.x() - (forward ? a : -a) / 2, c.y() - a)
                << QPointF(c.x() - (forward ? a : -a) / 2, c.y() + a);
        else
            tri << QPointF(c.x(), c.y() + (forward ? a : -a) / 2) << QPointF(c.x() - a, c.y() - (forward ? a : -a) / 2)
                << QPointF(c.x() + a, c.y() - (forward ? a : -a) / 2);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        p.drawPolygon(tri);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}

}  // namespace qwt::kit
