/*
 * Lays out child widgets by docking and anchoring, with margins around a child and padding inside
 * the container. A pass starts from a resize, a removed child, a layout request or a changed
 * property; it gathers the children, docks them side by side into a shrinking rectangle, then
 * moves the undocked ones by their anchors. Sizes go through SetBounds, which first works out
 * limits from the control and its children. The aligning_ counter keeps a pass from starting
 * itself again, since moving a child asks its parent to align. Throughout, a limit of 0 means no
 * limit.
 */
#include "viewfw/controls/vornbase.h"

#include <QChildEvent>
#include <QResizeEvent>
#include <climits>
#include <vector>

namespace qwt::kit {

namespace {

// Scales a by b / c with a 64-bit product, so large coordinates do not overflow midway; adding c /
// 2 rounds a positive product to nearest. A zero divisor gives 0.
int MulDiv(int a, int b, int c) { return c == 0 ? 0 : static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

}  // namespace

void TVornMargins::SetMargin(int index, int value) {
    // An index outside 0 to 3 is ignored, and an unchanged value does not reach Change().
    if (index < 0 || index > 3 || v_[index] == value) return;
    v_[index] = value;
    Change();
}

void TVornMargins::SetAll(int value) {
    bool changed = false;
    for (int& v : v_) {
        changed = changed || v != value;
        v = value;
    }
    // Change() runs once after the four values are stored, so a listener does not see a
    // half-updated set.
    if (changed) Change();
}

// Calls Change() even when the values are equal, unlike SetMargin and SetAll.
void TVornMargins::Assign(const TVornMargins& from) {
    for (int i = 0; i < 4; ++i) v_[i] = from.v_[i];
    Change();
}

// Gives one part of the outer bounds, the control plus its margins: 0 left, 1 top, 2 width, 3
// height. With margins of 3, a control at left 10 and 100 wide reports left 7 and width 106.
// Without a parent the margins do not count.
int TVornMargins::GetControlBound(int index) const {
    if (!owner_) return 0;
    const bool parented = owner_->parentWidget() != nullptr;
    switch (index) {
        case 0: return owner_->GetLeft() - (parented ? Left() : 0);
        case 1: return owner_->GetTop() - (parented ? Top() : 0);
        case 2: return owner_->GetWidth() + (parented ? Left() + Right() : 0);
        case 3: return owner_->GetHeight() + (parented ? Top() + Bottom() : 0);
        default: return 0;
    }
}

// The inverse of GetControlBound: takes outer bounds and gives the control what remains inside its
// margins. Outer left 7 and width 106 with margins of 3 become left 10 and width 100.
void TVornMargins::SetControlBounds(int left, int top, int width, int height, bool aligning) {
    if (!owner_) return;
    // Holds marginAligning_ for the length of the SetBounds call and clears it on any way out, so
    // that SetBounds skips UpdateAnchorRules for a move made by the layout.
    struct Flag {
        TVornCustomControl* c;
        bool on;
        Flag(TVornCustomControl* control, bool set) : c(control), on(set) {
            if (on) c->marginAligning_ = true;
        }
        ~Flag() {
            if (on) c->marginAligning_ = false;
        }
    } flag(owner_, aligning);
    if (owner_->parentWidget())
        owner_->SetBounds(left + Left(), top + Top(), width - Left() - Right(), height - Top() - Bottom());
    else
        owner_->SetBounds(left, top, width, height);
}

TVornCustomControl::TVornCustomControl(QWidget* parent)
    : QWidget(parent), margins_(new TVornMargins(this)), padding_(new TVornPadding(this)), anchorSnapshot_(ControlAnchors(this)) {
    // Margins alter the space this control takes in its parent, so the parent realigns; padding
    // alters only the room for its own children.
    margins_->OnChange = [this] { requestParentAlign(); };
    padding_->OnChange = [this] { AlignControls(); };
}

TVornCustomControl::~TVornCustomControl() {
    delete padding_;
    delete margins_;
}

void TVornCustomControl::SetAlignWithMargins(bool v) {
    if (v == alignWithMargins_) return;
    alignWithMargins_ = v;
    requestParentAlign();
    // The flag also decides whether this control's own pass honours its padding and its children's
    // margins.
    AlignControls();
}

void TVornCustomControl::SetAlign(TAlign a) {
    // Kept as a dynamic property, which a plain QWidget child can carry too.
    setProperty("Align", static_cast<int>(a));
    requestParentAlign();
}

void TVornCustomControl::SetAnchors(TAnchors a) {
    setProperty("Anchors", static_cast<int>(a));
    UpdateAnchorRules();
}

void TVornCustomControl::BeginUpdateBounds() {
    // Only the outermost call takes the current geometry, so a block without any SetBounds asks
    // for the same place again.
    if (depth_ == 0) pending_ = geometry();
    ++depth_;
}

void TVornCustomControl::EndUpdateBounds() {
    if (depth_ <= 0) return;
    // The depth must be 0 before SetBounds runs, or the bounds would just be stored again. Of
    // several calls within the block, the last one counts.
    if (--depth_ == 0) SetBounds(pending_.left(), pending_.top(), pending_.width(), pending_.height());
}

// Applies the limits, sets the geometry and then tells the parent. Inside an update block it only
// records the request, unclamped; the limits are applied when the block ends.
void TVornCustomControl::SetBounds(int left, int top, int w, int h) {
    if (depth_ > 0) {
        pending_ = QRect(left, top, w, h);
        return;
    }
    int minW = minimumWidth(), minH = minimumHeight();
    // Qt's default maximum stands for "unlimited" and is turned into 0, the value the limit code
    // uses for that.
    int maxW = maximumWidth() >= QWIDGETSIZE_MAX ? 0 : maximumWidth();
    int maxH = maximumHeight() >= QWIDGETSIZE_MAX ? 0 : maximumHeight();
    ConstrainedResize(minW, minH, maxW, maxH);
    // The minimum wins over a maximum below it: a child is better whole than clipped.
    if (maxW > 0 && w > maxW) w = maxW;
    // With a minimum of 80 and a maximum of 50, a request for 60 becomes 50 on the line above and
    // 80 here.
    if (minW > 0 && w < minW) w = minW;
    if (maxH > 0 && h > maxH) h = maxH;
    if (minH > 0 && h < minH) h = minH;
    // Stopping on unchanged bounds also spares the parent a pass.
    if (QRect(left, top, w, h) == geometry()) return;
    setGeometry(left, top, w, h);
    if (!marginAligning_) UpdateAnchorRules();
    // Has no effect while the parent is in its own pass, because aligning_ makes that call return
    // at once.
    requestParentAlign();
}

void TVornCustomControl::requestParentAlign() {
    // A parent of another class, or none, is left alone.
    if (auto* p = qobject_cast<TVornCustomControl*>(parentWidget())) p->AlignControls();
}

QRect TVornCustomControl::AdjustClientRect(QRect r) const {
    return r.adjusted(padding_->Left(), padding_->Top(), -padding_->Right(), -padding_->Bottom());
}

// The rectangle a child occupies in the layout. Only a TVornCustomControl has margins to add;
// other widgets count with their plain geometry.
QRect TVornCustomControl::outerBounds(const QWidget* child, bool withMargins) {
    if (withMargins)
        if (auto* v = qobject_cast<const TVornCustomControl*>(child)) {
            const TVornMargins& m = v->Margins();
            return QRect(m.GetControlBound(0), m.GetControlBound(1), m.GetControlBound(2), m.GetControlBound(3));
        }
    return child->geometry();
}

// Counterpart of outerBounds: both must treat margins alike, or the space reserved for a child
// would differ from the space it fills.
void TVornCustomControl::place(QWidget* child, const QRect& outer, bool withMargins) {
    auto* v = qobject_cast<TVornCustomControl*>(child);
    if (v && withMargins)
        v->Margins().SetControlBoundsRect(outer, true);
    else if (v)
        v->SetBounds(outer.left(), outer.top(), outer.width(), outer.height());
    else
        child->setGeometry(outer);
}

void TVornCustomControl::AlignControls() { AlignControlsIn(rect()); }

void TVornCustomControl::AlignControlsIn(const QRect& area) {
    // Placing a child can call back into this method through requestParentAlign; the nested call
    // ends here.
    if (aligning_ > 0) return;
    const bool withMargins = alignWithMargins_;
    std::vector<QWidget*> kids;
    bool any = false;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        kids.push_back(w);
        // Children that are undocked and anchored left and top stay where they are, so a container
        // holding only such children needs no pass.
        any = any || ControlAlign(w) != alNone || ControlAnchors(w) != (akLeft | akTop);
    }
    if (!any) return;
    ++aligning_;
    QRect client = withMargins ? AdjustClientRect(area) : area;
    // Taken before docking shrinks client: anchored children follow the whole client area, not
    // what the docked ones leave.
    QSize parentSize = client.size();
    // The order sets who gets the corners. In a 200 by 100 area, a top child 20 high takes the
    // full width, a left child 50 wide then gets height 80, and the client child gets 150 by 80 at
    // (50, 20).
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) {
        std::vector<QWidget*> list;
        for (QWidget* w : kids) {
            if (ControlAlign(w) != a) continue;
            // Hidden docked children take no space, but hidden anchored ones still follow the
            // resize, so they are in place when shown.
            if (a != alNone && w->isHidden()) continue;
            // Sorts by current position, so the child nearest the docking edge is placed first. On
            // a tie, top and left keep the child order, while bottom and right put the later child
            // first.
            auto before = [&](QWidget* e) {
                const QRect c = outerBounds(w, withMargins), o = outerBounds(e, withMargins);
                switch (a) {
                    case alTop: return c.top() < o.top();
                    case alBottom: return c.top() + c.height() >= o.top() + o.height();
                    case alLeft: return c.left() < o.left();
                    case alRight: return c.left() + c.width() >= o.left() + o.width();
                    case alCustom: return CustomAlignInsertBefore(w, e);
                    default: return false;
                }
            };
            auto at = list.begin();
            while (at != list.end() && !before(*at)) ++at;
            list.insert(at, w);
        }
        // Each call cuts the child's share off client, so the next child in the list gets what
        // remains.
        for (QWidget* w : list) arrange(w, parentSize, client, a, withMargins);
    }
    --aligning_;
}

// Places one child. A docked child also reduces rect for those after it; an undocked one is moved
// by the change in size since the last layout and leaves rect as it was.
void TVornCustomControl::arrange(QWidget* child, QSize parentSize, QRect& rect, TAlign a, bool withMargins) {
    if (a == alNone) {
        const TAnchors anchors = ControlAnchors(child);
        if (anchors == (akLeft | akTop)) return;
        QSize ref = lastClientSize_;
        // parentSize has the padding taken off in this case, so the old size must lose it too, or
        // the padding would show up as a size change.
        if (withMargins) ref -= QSize(padding_->Left() + padding_->Right(), padding_->Top() + padding_->Bottom());
        // Without an earlier size there is no change to follow, and the scaling below divides by
        // it.
        if (ref.width() <= 0 || ref.height() <= 0) return;
        QRect g = child->geometry();
        int left = g.left(), top = g.top(), w = g.width(), h = g.height();
        const int dx = parentSize.width() - ref.width(), dy = parentSize.height() - ref.height();
        // Going from 200 to 300 wide gives dx 100: a child anchored on both sides grows by 100 and
        // one anchored right moves by 100. With neither, a child at 40 and 20 wide has its centre
        // go from 50 to 75, so left becomes 65.
        if ((anchors & akLeft) && (anchors & akRight))
            w += dx;
        else if (anchors & akRight)
            left += dx;
        else if (!(anchors & akLeft))
            left = MulDiv(left + w / 2, parentSize.width(), ref.width()) - w / 2;  // the centre scales
        if ((anchors & akTop) && (anchors & akBottom))
            h += dy;
        else if (anchors & akBottom)
            top += dy;
        else if (!(anchors & akTop))
            top = MulDiv(top + h / 2, parentSize.height(), ref.height()) - h / 2;
        if (auto* v = qobject_cast<TVornCustomControl*>(child))
            v->SetBounds(left, top, w, h);
        else
            child->setGeometry(left, top, w, h);
        return;
    }
    // rect: left, top inclusive; right and bottom as one past the last pixel.
    int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
    const QRect outer = outerBounds(child, withMargins);
    int w = R - L, h = B - T;
    // A child keeps its own extent along the direction it is stacked in and takes the remaining
    // extent across it. When the remaining extent is negative, its own is used instead.
    if (w < 0 || a == alLeft || a == alRight || a == alCustom) w = outer.width();
    if (h < 0 || a == alTop || a == alBottom || a == alCustom) h = outer.height();
    int x = L, y = T;
    switch (a) {
        case alCustom: {
            // Both rectangles go to the callback, which may change them: bounds becomes the
            // child's place, remaining the area for the next children.
            QRect bounds = outer, remaining(L, T, R - L, B - T);
            CustomAlignPosition(child, bounds, remaining);
            x = bounds.left();
            y = bounds.top();
            w = bounds.width();
            h = bounds.height();
            L = remaining.left();
            T = remaining.top();
            R = remaining.left() + remaining.width();
            B = remaining.top() + remaining.height();
            break;
        }
        case alTop: T += h; break;
        case alBottom:
            B -= h;
            y = B;
            break;
        case alLeft: L += w; break;
        case alRight:
            R -= w;
            x = R;
            break;
        default: break;
    }
    place(child, QRect(x, y, w, h), withMargins);
    // A child that did not take the size (constraints) moves the edge by what it took.
    const QRect took = outerBounds(child, withMargins);
    // If a top child was offered 20 but its minimum made it 30, T has already moved by 20 and
    // moves 10 more here, so the next child starts below it.
    switch (a) {
        case alTop: T += took.height() - h; break;
        case alBottom: B += h - took.height(); break;
        case alLeft: L += took.width() - w; break;
        case alRight: R += w - took.width(); break;
        case alClient:
            R += w - took.width();
            B += h - took.height();
            break;
        default: break;
    }
    rect = QRect(L, T, R - L, B - T);
}

namespace {

// One axis of a container's limits, in client units. A spanning child takes the whole axis, a
// filling one what the stacked children leave; the stacked ones keep their own extent.
struct AxisLimits {
    // Start as the container's own limits and are tightened by finish().
    int min = 0, max = 0;
    int largestMin = 0;   // the largest minimum of a spanning or filling child
    int appliedMax = 0;   // the smallest maximum of a spanning or filling child (0: none)
    int stacked = 0;      // the extent of the stacked children
    void span(int childMin, int childMax) {
        if (childMin > 0) largestMin = std::max(largestMin, childMin);
        if (childMax > 0 && (appliedMax == 0 || childMax < appliedMax)) appliedMax = childMax;
    }
    // Stacked children add to a limit but do not create one. With a largest minimum of 100 and 50
    // stacked, the minimum becomes at least 150; with a smallest maximum of 200, the maximum
    // becomes at most 250.
    void finish() {
        if (largestMin > 0) min = std::max(min, largestMin + stacked);
        if (appliedMax > 0) max = max == 0 ? appliedMax + stacked : std::min(max, appliedMax + stacked);
    }
};

// How a child bears on one axis; the same child can have different roles on the two axes.
enum class AxisRole { Ignored, Spanning, Filling, Stacked };

// A top child spans the width but stacks in the height. Undocked children are ignored here; the
// caller makes them spanning when they are anchored on both sides.
AxisRole RoleOf(TAlign a, bool horizontal) {
    switch (a) {
        case alTop:
        case alBottom: return horizontal ? AxisRole::Spanning : AxisRole::Stacked;
        case alLeft:
        case alRight: return horizontal ? AxisRole::Stacked : AxisRole::Spanning;
        case alClient: return AxisRole::Filling;
        case alCustom: return AxisRole::Stacked;
        default: return AxisRole::Ignored;
    }
}

int LimitOrZero(int v) { return v >= QWIDGETSIZE_MAX ? 0 : v; }

}  // namespace

// The arguments come in as the container's own limits and go out tightened by its visible
// children. With no client area or no such children they stay untouched.
void TVornCustomControl::CalcConstraints(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) const {
    const QRect client = AdjustClientRect(ChildArea());
    if (client.isEmpty()) return;
    std::vector<QWidget*> kids;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden()) kids.push_back(w);
    if (kids.empty()) return;
    // The part of the size that is not client area, such as padding. It is taken off before the
    // children are weighed and put back at the end, only on limits above 0, so that 0 keeps its
    // meaning.
    const int dX = width() - client.width(), dY = height() - client.height();
    AxisLimits horz{minWidth > 0 ? minWidth - dX : minWidth, maxWidth > 0 ? maxWidth - dX : maxWidth};
    AxisLimits vert{minHeight > 0 ? minHeight - dY : minHeight, maxHeight > 0 ? maxHeight - dY : maxHeight};
    for (QWidget* c : kids) {
        int cMinW = c->minimumWidth(), cMinH = c->minimumHeight();
        int cMaxW = LimitOrZero(c->maximumWidth()), cMaxH = LimitOrZero(c->maximumHeight());
        const QRect outer = outerBounds(c, true);
        if (auto* v = qobject_cast<const TVornCustomControl*>(c)) {
            // The child's limits as its outer bounds: its margins come with it either way.
            const int mh = v->Margins().Left() + v->Margins().Right(), mv = v->Margins().Top() + v->Margins().Bottom();
            if (cMinW > 0) cMinW += mh;
            if (cMinH > 0) cMinH += mv;
            if (cMaxW > 0) cMaxW += mh;
            if (cMaxH > 0) cMaxH += mv;
            // Runs after the margins are added, so the handler sees outer limits. Limits that the
            // child would derive from its own children are not gathered here.
            if (v->OnConstrainedResize) v->OnConstrainedResize(cMinW, cMinH, cMaxW, cMaxH);
        }
        const TAlign a = ControlAlign(c);
        const TAnchors anchors = ControlAnchors(c);
        auto axis = [&](AxisLimits& limits, bool horizontal, int childMin, int childMax) {
            AxisRole role = RoleOf(a, horizontal);
            const int nearSide = horizontal ? akLeft : akTop, farSide = horizontal ? akRight : akBottom;
            if (a == alNone && (anchors & nearSide) && (anchors & farSide)) {
                // Stretched with the container: it reaches its limit when the container's gaps
                // around it are all that is left beside it.
                const int gaps = (horizontal ? client.width() - outer.width() : client.height() - outer.height());
                // In a client 300 wide, a child taking 200 leaves gaps of 100, so its minimum of
                // 50 asks for a client of 150.
                if (childMin > 0) childMin += gaps;
                if (childMax > 0) childMax += gaps;
                role = AxisRole::Spanning;
            }
            if (role == AxisRole::Spanning || role == AxisRole::Filling)
                limits.span(childMin, childMax);
            else if (role == AxisRole::Stacked)
                limits.stacked += horizontal ? outer.width() : outer.height();
        };
        axis(horz, true, cMinW, cMaxW);
        axis(vert, false, cMinH, cMaxH);
    }
    horz.finish();
    vert.finish();
    minWidth = horz.min > 0 ? horz.min + dX : horz.min;
    maxWidth = horz.max > 0 ? horz.max + dX : horz.max;
    minHeight = vert.min > 0 ? vert.min + dY : vert.min;
    maxHeight = vert.max > 0 ? vert.max + dY : vert.max;
}

void TVornCustomControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) const {
    CalcConstraints(minWidth, minHeight, maxWidth, maxHeight);
    // The handler comes last and can override what the children asked for.
    if (OnConstrainedResize) OnConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
}

// Reports the derived minimum to Qt layouts, but not less than Qt's own hint. An invalid hint
// counts as 0 when there is a derived minimum and is returned as it is otherwise.
QSize TVornCustomControl::minimumSizeHint() const {
    const QSize base = QWidget::minimumSizeHint();
    int minW = minimumWidth(), minH = minimumHeight(), maxW = 0, maxH = 0;
    ConstrainedResize(minW, minH, maxW, maxH);
    if (minW <= 0 && minH <= 0) return base;
    return QSize(std::max(minW, base.isValid() ? base.width() : 0), std::max(minH, base.isValid() ? base.height() : 0));
}

// The rectangle around the visible children, margins included. With no visible child the result is
// an invalid rectangle, so callers must check for that. R and B start at 0, so children lying
// wholly at negative coordinates do not pull the right or bottom edge below the origin.
QRect TVornCustomControl::GetControlExtents() const {
    int L = INT_MAX, T = INT_MAX, R = 0, B = 0;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden()) continue;
        const QRect r = outerBounds(w, true);
        L = std::min(L, r.left());
        T = std::min(T, r.top());
        R = std::max(R, r.left() + r.width());
        B = std::max(B, r.top() + r.height());
    }
    return QRect(QPoint(L, T), QPoint(R - 1, B - 1));
}

void TVornCustomControl::OffsetControls(int dx, int dy) {
    // Blocks alignment while the children move, or a pass could put docked ones back midway.
    // Hidden children move as well.
    ++aligning_;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) w->move(w->pos() + QPoint(dx, dy));
    --aligning_;
}

void TVornCustomControl::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The anchor code measures against lastClientSize_, so it must hold the old size during this
    // pass and the new one afterwards. Later passes without a resize then find no difference and
    // leave edge-anchored children in place.
    if (e->oldSize().isValid()) lastClientSize_ = e->oldSize();
    AlignControls();
    lastClientSize_ = size();
}

void TVornCustomControl::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    // The remaining children close the gap; adding a child starts no pass here.
    if (e->type() == QEvent::ChildRemoved) AlignControls();
}

bool TVornCustomControl::event(QEvent* e) {
    // Qt posts this to the parent when, for example, a child is hidden or its size hint changes;
    // the event still goes on to QWidget.
    if (e->type() == QEvent::LayoutRequest) AlignControls();
    return QWidget::event(e);
}

}  // namespace qwt::kit
