/*
 * Paints a framed panel and builds a scrolling panel on top of it. Frame styles, bevel and border
 * width become contents margins, so whatever works from the contents rectangle stays inside the
 * frame; setters that change those insets refresh the margins, the others only repaint. In the
 * scrolling panel, changes to children or size lead to new ranges, the ranges decide which bars
 * show, and a shown bar narrows the client area again. Counters and flags (alignLevel_,
 * autoRangeCount_, updatingScrollBars_) break that circle, so code that moves children or resizes
 * the panel has to go through them.
 */
#include "viewfw/controls/vornpanel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

// Gives the thickness of one frame ring in pixels. Only the status and popup styles follow the
// bevel width; each style not listed takes a fixed 2.
int FrameStyleInset(TFrameStyleEx s, int bevel) {
    switch (s) {
        case fsNone: return 0;
        case fsFlat: return 1;
        case fsStatus:
        case fsPopup: return bevel;
        default: return 2;
    }
}

// The border width comes off all four sides, while the outer and inner frames come off only the
// sides in the mask. With border width 3, a flat outer style (1) and an inner style of inset 2 on
// all sides, a 0..100 rectangle becomes 6..94.
TRect AdjustPanelFrameRect(TRect r, const PanelFrameArgs& a, bool includeBorderWidth) {
    if (includeBorderWidth) {
        r.Left += a.borderWidth;
        r.Top += a.borderWidth;
        r.Right -= a.borderWidth;
        r.Bottom -= a.borderWidth;
    }
    for (auto s : {a.outerStyle, a.innerStyle}) {
        const int d = FrameStyleInset(s, a.bevelWidth);
        if (a.sides & sdLeft) r.Left += d;
        if (a.sides & sdTop) r.Top += d;
        if (a.sides & sdRight) r.Right -= d;
        if (a.sides & sdBottom) r.Bottom -= d;
    }
    return r;
}

void DrawPanelGrid(QPainter& p, TRect r, TVornGridStyle style, TColor color, int xSize, int ySize) {
    // A size of zero or less gives no lines in that direction and also avoids a division by zero.
    // A remainder narrower than a full step gets no closing line.
    const int cols = xSize > 0 ? r.Width() / xSize : 0;
    const int rows = ySize > 0 ? r.Height() / ySize : 0;
    for (int i = 1; i <= cols; ++i) {
        // Lines fall on the last pixel of each step: with a step of 8 and a width of 20 there are
        // two, at Left + 7 and Left + 15.
        const int x = r.Left + i * xSize - 1;
        if (style == gsDots) {
            // Dots are drawn only where a column and a row meet, so this pass already finishes the
            // dot style and the row pass below is left out for it.
            for (int j = 1; j <= rows; ++j) DrawPixel(p, x, r.Top + j * ySize - 1, color);
        } else if (style == gsSolidLines) {
            DrawLine(p, x, r.Top, x, r.Bottom, color);
        } else {
            // The third style is a line of single pixels, every second one, starting one pixel
            // inside the edge.
            for (int y = r.Top + 1; y < r.Bottom; y += 2) DrawPixel(p, x, y, color);
        }
    }
    if (style == gsDots) return;
    for (int j = 1; j <= rows; ++j) {
        const int y = r.Top + j * ySize - 1;
        if (style == gsSolidLines)
            DrawLine(p, r.Left, y, r.Right, y, color);
        else
            for (int x = r.Left + 1; x < r.Right; x += 2) DrawPixel(p, x, y, color);
    }
}

void DrawPanelCaption(QPainter& p, TRect r, const QString& caption, Qt::Alignment alignment,
                      TAlignmentVertical vertical, bool enabled, const QColor& textColor) {
    if (caption.isEmpty()) return;
    QRect rect(r.Left + 1, r.Top, r.Width() - 1, r.Height());
    const int flags = static_cast<int>(alignment & Qt::AlignHorizontal_Mask) | Qt::TextWordWrap | Qt::TextExpandTabs;
    // The height is measured with the same wrapping flags and width as the drawing uses; otherwise
    // a caption of several lines would be placed as if it had one. Centred in 0..40, a text 16
    // high starts at 12.
    const int h = p.boundingRect(rect, flags, caption).height();
    if (vertical == avCenter)
        rect.setTop((r.Top + r.Bottom - h) / 2);
    else if (vertical == avBottom)
        rect.setTop(r.Bottom - h - 1);
    rect.setHeight(h);  // also at the top: the text must not centre itself in the whole rectangle
    const int drawFlags = flags | Qt::AlignVCenter;
    if (!enabled) {
        p.setPen(ToQColor(clBtnHighlight));
        // Disabled text is drawn twice, first in the highlight colour one pixel down and right,
        // then in the shadow colour on top, which makes it look engraved. The order matters
        // because the second pass must cover the first.
        p.drawText(rect.translated(1, 1), drawFlags, caption);
        p.setPen(ToQColor(clBtnShadow));
    } else {
        p.setPen(textColor);
    }
    p.drawText(rect, drawFlags, caption);
}

TVornCustomPanel::TVornCustomPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover, true);
    // Sets the margins from the initial frame settings. A derived class's UpdateNonClient cannot
    // run from this constructor, which is why TVornScrollPanel calls its own once its bars exist.
    refreshFrame();
}

TVornCustomPanel::~TVornCustomPanel() {
    // The controller keeps this panel registered, so the panel has to withdraw before it goes.
    if (frameController_) frameController_->RemoveControl(this);
}

TColor TVornCustomPanel::ParentColorValue() const {
    if (auto* pp = qobject_cast<TVornCustomPanel*>(parentWidget())) return pp->Color();
    return clBtnFace;
}

TRect TVornCustomPanel::AdjustRectForFrame(TRect r, bool includeBorderWidth) const {
    PanelFrameArgs a;
    a.outerStyle = borderOuter_;
    a.innerStyle = borderInner_;
    a.bevelWidth = bevelWidth_;
    a.sides = borderSides_;
    a.borderWidth = borderWidth_;
    return AdjustPanelFrameRect(r, a, includeBorderWidth);
}

QMargins TVornCustomPanel::FrameMargins() const {
    // Runs a sample rectangle through the frame calculation and reads the insets back. The insets
    // do not depend on the size, so 1000 is only a convenient number: an edge moved from 1000 to
    // 994 means a margin of 6.
    const TRect in = AdjustRectForFrame({0, 0, 1000, 1000}, true);
    return {in.Left, in.Top, 1000 - in.Right, 1000 - in.Bottom};
}

void TVornCustomPanel::UpdateNonClient() {
    // The frame and the border width inset the client area, as the non-client area does.
    setContentsMargins(FrameMargins());
}

void TVornCustomPanel::refreshFrame() {
    UpdateNonClient();
    update();
}

// Keeps the docked edge in place when the size changes. A bottom-aligned panel asked for top 100
// while shrinking from height 50 to 30 is put at 120, so its lower edge stays at 150. The current
// height() and width() are needed, so this must be worked out before setGeometry.
void TVornCustomPanel::SetBoundsKeepingEdge(int left, int top, int w, int h) {
    if (align_ == Align::Bottom && h != height()) top = top + height() - h;
    if (align_ == Align::Right && w != width()) left = left + width() - w;
    setGeometry(left, top, w, h);
}

void TVornCustomPanel::SetColor(TColor v) {
    if (color_ == v) return;
    color_ = v;
    update();
}

void TVornCustomPanel::SetAlignmentVertical(TAlignmentVertical v) {
    if (alignmentVertical_ == v) return;
    alignmentVertical_ = v;
    update();
}

// The frame insets depend on this value, so the margins must be renewed along with the repaint.
// The same holds for border width, sides and the two frame styles.
void TVornCustomPanel::SetBevelWidth(int v) {
    if (bevelWidth_ == v) return;
    bevelWidth_ = v;
    refreshFrame();
}

void TVornCustomPanel::SetBorderWidth(int v) {
    if (borderWidth_ == v) return;
    borderWidth_ = v;
    refreshFrame();
}

void TVornCustomPanel::SetBorderSides(TSides v) {
    if (borderSides_ == v) return;
    borderSides_ = v;
    refreshFrame();
}

void TVornCustomPanel::SetBorderOuter(TFrameStyleEx v) {
    if (borderOuter_ == v) return;
    borderOuter_ = v;
    refreshFrame();
}

void TVornCustomPanel::SetBorderInner(TFrameStyleEx v) {
    if (borderInner_ == v) return;
    borderInner_ = v;
    refreshFrame();
}

// Colours do not change the insets, so a repaint is enough here and the margins stay as they are.
void TVornCustomPanel::SetBorderColor(TColor v) {
    if (borderColor_ == v) return;
    borderColor_ = v;
    update();
}

void TVornCustomPanel::SetBorderHighlight(TColor v) {
    if (borderHighlight_ == v) return;
    borderHighlight_ = v;
    update();
}

void TVornCustomPanel::SetBorderShadow(TColor v) {
    if (borderShadow_ == v) return;
    borderShadow_ = v;
    update();
}

void TVornCustomPanel::SetFlatColor(TColor v) {
    if (flatColor_ == v) return;
    flatColor_ = v;
    update();
}

void TVornCustomPanel::SetFlatColorAdjustment(int v) {
    if (flatColorAdjustment_ == v) return;
    flatColorAdjustment_ = v;
    update();
}

void TVornCustomPanel::SetShowGrid(bool v) {
    if (showGrid_ == v) return;
    showGrid_ = v;
    update();
}

void TVornCustomPanel::SetGridColor(TColor v) {
    if (gridColor_ == v) return;
    gridColor_ = v;
    update();
}

void TVornCustomPanel::SetGridStyle(TVornGridStyle v) {
    if (gridStyle_ == v) return;
    gridStyle_ = v;
    update();
}

void TVornCustomPanel::SetGridXSize(int v) {
    if (gridXSize_ == v) return;
    gridXSize_ = v;
    update();
}

void TVornCustomPanel::SetGridYSize(int v) {
    if (gridYSize_ == v) return;
    gridYSize_ = v;
    update();
}

void TVornCustomPanel::SetGradientColorStart(TColor v) {
    if (gradientStart_ == v) return;
    gradientStart_ = v;
    update();
}

void TVornCustomPanel::SetGradientColorStop(TColor v) {
    if (gradientStop_ == v) return;
    gradientStop_ = v;
    update();
}

void TVornCustomPanel::SetGradientDirection(TGradientDirection v) {
    if (gradientDirection_ == v) return;
    gradientDirection_ = v;
    update();
}

void TVornCustomPanel::SetUseGradients(bool v) {
    if (useGradients_ == v) return;
    useGradients_ = v;
    update();
}

void TVornCustomPanel::SetBackgroundStretch(bool v) {
    if (backgroundStretch_ == v) return;
    backgroundStretch_ = v;
    update();
}

void TVornCustomPanel::SetCaption(const QString& c) {
    caption_ = c;
    update();
}

void TVornCustomPanel::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}

void TVornCustomPanel::SetTransparent(bool v) {
    if (transparent_ == v) return;
    transparent_ = v;
    // With this attribute set, Qt does not draw what lies behind the panel first. It has to be
    // renewed whenever transparency or the background picture changes, or stale pixels could show
    // through.
    setAttribute(Qt::WA_OpaquePaintEvent, IsOpaque());
    update();
    // Children may let the panel's face show through, so they are repainted as well.
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->update();
}

void TVornCustomPanel::SetFrameController(TVornFrameController* c) {
    // Leaves the old controller before joining the new one, so the panel is not registered with
    // both. Null only detaches.
    if (frameController_) frameController_->RemoveControl(this);
    frameController_ = c;
    if (c) c->AddControl(this);
}

void TVornCustomPanel::SetBackgroundPicture(const QPixmap& p) {
    background_ = p;
    setAttribute(Qt::WA_OpaquePaintEvent, IsOpaque());
    update();
}

void TVornCustomPanel::paintEvent(QPaintEvent*) {
    // The whole face is composed off-screen and copied in one step.
    QPixmap face(size());
    // Pixels that nothing paints stay transparent, which lets the parent show through a
    // transparent panel. A new pixmap's content is undefined until it is filled.
    face.fill(Qt::transparent);
    {
        // The inner block ends this painter before the pixmap is drawn to the screen.
        QPainter p(&face);
        const TRect all = GetControlRect();
        PanelFrameArgs a;
        a.outerStyle = borderOuter_;
        a.innerStyle = borderInner_;
        a.transparent = !IsOpaque();
        a.parentColor = ParentColorValue();
        a.ownColor = color_;
        a.flatColorAdjustment = flatColorAdjustment_;
        a.flatColor = flatColor_;
        a.borderShadow = borderShadow_;
        a.borderHighlight = borderHighlight_;
        a.borderColor = borderColor_;
        a.bevelWidth = bevelWidth_;
        a.sides = borderSides_;
        a.borderWidth = borderWidth_;
        // Background, grid and caption are kept to the area inside the frame and border, while the
        // frame itself is drawn last and gets the full rectangle.
        const TRect client = AdjustRectForFrame(all, true);
        const QRect qc(client.Left, client.Top, client.Width(), client.Height());
        // A picture takes precedence over gradient and plain colour. Without a picture, a
        // transparent panel paints no background at all.
        if (!background_.isNull()) {
            DrawBackgroundGraphic(p, qc, background_, transparent_, backgroundStretch_);
        } else if (!transparent_) {
            if (useGradients_)
                FillGradient(p, client, gradientDirection_, gradientStart_, gradientStop_);
            else
                p.fillRect(qc, ToQColor(color_));
        }
        if (showGrid_) DrawGrid(p, client);
        DrawCaption(p, client);
        DrawPanelFrame(p, all, a);
    }
    QPainter screen(this);
    screen.drawPixmap(0, 0, face);
    emit painted();
}

void TVornCustomPanel::DrawGrid(QPainter& p, TRect r) { DrawPanelGrid(p, r, gridStyle_, gridColor_, gridXSize_, gridYSize_); }

void TVornCustomPanel::DrawCaption(QPainter& p, TRect r) {
    p.setFont(font());
    DrawPanelCaption(p, r, caption_, alignment_, alignmentVertical_, isEnabled(), palette().color(QPalette::WindowText));
}

void TVornCustomPanel::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) enabledChanged();
}

void KeepChildEnabledStates(QWidget* panel, std::map<QWidget*, bool>& states, bool& wasEnabled) {
    // Qt disables children with the parent by itself; what the panel must keep is each child's
    // own state, so that a child disabled beforehand stays disabled after re-enabling.
    const auto children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Acts only on the change from enabled to disabled. Running again while already disabled would
    // record every child as disabled and lose the saved states.
    if (!panel->isEnabled() && wasEnabled) {
        states.clear();
        for (auto* c : children) {
            // WA_ForceDisabled marks a widget that was disabled explicitly, not one that is merely
            // disabled through its parent. The children are already disabled by the time this
            // runs, so isEnabled() could not tell the two apart.
            states[c] = !c->testAttribute(Qt::WA_ForceDisabled);
            c->setEnabled(false);
        }
    } else if (panel->isEnabled() && !wasEnabled) {
        for (auto* c : children) {
            auto it = states.find(c);
            // A child without a saved state, such as one added while the panel was disabled, is
            // enabled.
            c->setEnabled(it == states.end() || it->second);
        }
    }
    wasEnabled = panel->isEnabled();
}

void TVornCustomPanel::enabledChanged() {
    KeepChildEnabledStates(this, childEnabled_, wasEnabled_);
    update();
}

void TVornCustomPanel::mousePressEvent(QMouseEvent* e) {
    // Each press overwrites the flag, so pressing another button while the left one is held
    // cancels the pending click.
    pressed_ = e->button() == Qt::LeftButton;
    emit mousePressed(e);
    QWidget::mousePressEvent(e);
}

void TVornCustomPanel::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs a left press on the panel and a left release inside it; dragging out before
    // releasing gives none. The result is worked out before pressed_ is cleared, and the signal
    // goes out after the base handling.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    QWidget::mouseReleaseEvent(e);
    if (click) emit clicked();
}

void TVornCustomPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

void TVornCustomPanel::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    emit mouseEntered();
}

void TVornCustomPanel::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    emit mouseLeft();
}

// ---------------------------------------------------------------------------------------------

TVornScrollPanel::TVornScrollPanel(QWidget* parent) : TVornPanel(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, IsOpaque());
    hbar_ = new TFlatScrollBar(TScrollBarKind::sbHorizontal, this);
    vbar_ = new TFlatScrollBar(TScrollBarKind::sbVertical, this);
    hbar_->setObjectName(QStringLiteral("HorzFlatScrollBar"));
    vbar_->setObjectName(QStringLiteral("VertFlatScrollBar"));
    horz_ = std::make_unique<TVornScrollBar>(this, TScrollBarKind::sbHorizontal);
    vert_ = std::make_unique<TVornScrollBar>(this, TScrollBarKind::sbVertical);
    for (TFlatScrollBar* b : {hbar_, vbar_}) {
        const TScrollBarKind kind = b->Kind();
        // The kind is captured by value because the loop variable b is gone by the time the bar
        // calls back.
        b->OnScroll = [this, kind](int code, int pos) { ScrollMessage(kind, code, pos); };
        // A thicker or thinner bar changes the client area, so the margins are set first and the
        // ranges are then worked out against them.
        connect(b, &TFlatScrollBar::ThicknessChanged, this, [this] {
            UpdateNonClient();
            SizeChanged();
        });
    }
    UpdateNonClient();
    SyncScrollBars();
}

TVornScrollPanel::~TVornScrollPanel() {
    // Set before the bar objects go, so that events arriving during the teardown return early
    // instead of using horz_ and vert_.
    dying_ = true;
    horz_.reset();
    vert_.reset();
}

TFlatScrollBar* TVornScrollPanel::FlatBar(TScrollBarKind kind) const {
    return kind == TScrollBarKind::sbHorizontal ? hbar_ : vbar_;
}

bool TVornScrollPanel::WindowBarShown(TScrollBarKind kind) const {
    const TFlatScrollBar* b = FlatBar(kind);
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the panel is not on screen yet, and the layout would then leave no room for the bar.
    return b && !b->isHidden();
}

std::vector<QWidget*> TVornScrollPanel::ScrollChildren() const {
    std::vector<QWidget*> out;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // The panel's own bars must not scroll with the content, and child windows such as dialogs
        // have screen positions of their own.
        if (w && w != hbar_ && w != vbar_ && !w->isWindow()) out.push_back(w);
    }
    return out;
}

QRect TVornScrollPanel::ChildBounds(const QWidget* child) const {
    // Counts from the client area's corner instead of the widget's: a child at x 10 with a
    // contents margin of 6 is at 4. Scrolled-out children have negative positions.
    return child->geometry().translated(-contentsRect().topLeft());
}

void TVornScrollPanel::MoveScrollChildren(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    // Each move comes back through eventFilter as a request to align. While alignment is held
    // those requests are only noted, and one recalculation follows when the last child has moved.
    DisableAlign();
    struct Enable {
        TVornScrollPanel* p;
        ~Enable() { p->EnableAlign(); }
    } enable{this};  // also when a child's move handling fails
    for (QWidget* c : ScrollChildren()) c->move(c->x() + dx, c->y() + dy);
}

void TVornScrollPanel::EnableAlign() {
    if (alignLevel_ > 0) --alignLevel_;
    if (alignLevel_ == 0 && alignNeeded_) {
        // Cleared before aligning, so that a request made during the alignment is not lost.
        alignNeeded_ = false;
        AlignControls();
    }
}

void TVornScrollPanel::AlignControls() {
    if (dying_ || !horz_ || !vert_) return;
    if (alignLevel_ > 0) {
        alignNeeded_ = true;
        return;
    }
    RecalcRanges();
}

void TVornScrollPanel::RecalcRanges() {
    // A count above zero means that a size change is in progress; SizeChanged recalculates once it
    // is through.
    if (autoRangeCount_ > 0 || !horz_ || !vert_) return;
    // A bar given a fixed range (Range set, or the panel's AutoScroll off) keeps it.
    if (horz_->AutoScroll()) horz_->RecalcRange();
    if (vert_->AutoScroll()) vert_->RecalcRange();
}

void TVornScrollPanel::SyncScrollBars() {
    // Refreshing a bar can change its visibility and lead back here, so a call made while the flag
    // is set returns at once.
    if (updatingScrollBars_ || !horz_ || !vert_) return;
    updatingScrollBars_ = true;
    struct Unmark {
        bool& flag;
        ~Unmark() { flag = false; }
    } unmark{updatingScrollBars_};
    for (TVornScrollBar* b : {horz_.get(), vert_.get()}) {
        b->ApplyAutoScroll(autoScroll_);
        b->Refresh();
    }
}

void TVornScrollPanel::SetAutoScroll(bool v) {
    if (v == autoScroll_) return;
    autoScroll_ = v;
    if (v) {
        horz_->ApplyAutoScroll(true);
        vert_->ApplyAutoScroll(true);
    } else {
        horz_->SetRange(0);
        vert_->SetRange(0);
        // A range already 0 leaves the bar's setter alone: the bars stop following the children.
        horz_->SetAutoScroll(false);
        vert_->SetAutoScroll(false);
    }
}

TRect TVornScrollPanel::AdjustClientRect() const {
    // The scrolled area starts left of and above the client area by the scroll positions. At
    // position 40 with range 500 and a client width of 300 it runs from -40 to 460; a range
    // smaller than the client area is widened to fill it.
    const int left = -horz_->Position(), top = -vert_->Position();
    return {left, top, left + std::max(horz_->Range(), ClientWidth()), top + std::max(ClientHeight(), vert_->Range())};
}

void TVornScrollPanel::ScrollControlIntoView(QWidget* control) {
    if (!control || !isAncestorOf(control)) return;
    // The position already includes the current scrolling, because scrolling moves the children
    // themselves. What lies outside the client area is therefore exactly the distance still to
    // scroll.
    QRect r(control->mapTo(this, QPoint(0, 0)) - contentsRect().topLeft(), control->size());
    int left = r.left() - horz_->Margin(), right = r.left() + r.width() + horz_->Margin();
    int top = r.top() - vert_->Margin(), bottom = r.top() + r.height() + vert_->Margin();
    const int cw = ClientWidth(), ch = ClientHeight();
    if (left < 0) {
        horz_->SetPosition(horz_->Position() + left);
    } else if (right > cw) {
        // A control wider than the client area is cut to its width, so that its left edge is
        // shown, not its right. With a client width of 200, a control from 20 to 320 is treated as
        // ending at 220 and scrolls by 20. Heights are handled the same way below.
        if (right - left > cw) right = left + cw;
        horz_->SetPosition(horz_->Position() + right - cw);
    }
    if (top < 0) {
        vert_->SetPosition(vert_->Position() + top);
    } else if (bottom > ch) {
        if (bottom - top > ch) bottom = top + ch;
        vert_->SetPosition(vert_->Position() + bottom - ch);
    }
}

void TVornScrollPanel::ScrollMessage(TScrollBarKind kind, int code, int pos, bool fromScrollBarControl) {
    // Both the flat bars and the wheel arrive here, so a hidden bar ignores either.
    TVornScrollBar& bar = ScrollBar(kind);
    if (fromScrollBarControl || !bar.Visible()) return;  // the base panel does nothing with them
    bar.HandleScroll(code, pos);
}

void TVornScrollPanel::FlipChildren() {
    int width = ClientWidth();
    const bool wide = horz_->IsBarShown() && horz_->Range() > ClientWidth();
    if (wide) {
        // Scrolls to the start first, so that the children's positions count from the beginning of
        // the range and can be mirrored across its whole width.
        horz_->SetPosition(0);
        width = horz_->Range();
    }
    DisableAlign();
    for (QWidget* c : ScrollChildren()) {
        const QRect b = ChildBounds(c);
        // Mirrors the child within the width: in 300, a child at 10 that is 80 wide goes to 210.
        // The contents margin is added because move() counts from the widget's corner.
        c->move(width - b.width() - b.left() + contentsRect().left(), c->y());
    }
    EnableAlign();
    if (wide) horz_->ResetBiDiPosition();
}

void TVornScrollPanel::ScrollBarVisibilityChanged(TScrollBarKind kind) {
    // Must come before UpdateNonClient, which reads the hidden state to decide how much room the
    // bars take.
    FlatBar(kind)->setHidden(!ScrollBar(kind).Visible());
    UpdateNonClient();
    SizeChanged();  // the client area changed, as a resize does
}

void TVornScrollPanel::UpdateNonClient() {
    const QMargins frame = FrameMargins();
    if (!hbar_ || !vbar_) {
        setContentsMargins(frame);
        return;
    }
    const bool hShown = !hbar_->isHidden(), vShown = !vbar_->isHidden();
    const int ht = hShown ? hbar_->Thickness() : 0, vt = vShown ? vbar_->Thickness() : 0;
    // The bars take their room from the margins, next to the frame, so contentsRect() is what
    // remains for the children. With a frame of 2 and both bars 16 thick, the right and bottom
    // margins become 18.
    setContentsMargins(frame.left(), frame.top(), frame.right() + vt, frame.bottom() + ht);
    const QRect inner = rect().marginsRemoved(frame);
    // QRect::right() is the last pixel inside, hence the + 1. In a 200 by 100 panel with frame 2
    // and two bars of 16, this bar starts at x 182 and is 80 high, which leaves the corner between
    // the bars free.
    vbar_->setGeometry(inner.right() + 1 - vt, inner.top(), vt, std::max(0, inner.height() - ht));
    hbar_->setGeometry(inner.left(), inner.bottom() + 1 - ht, std::max(0, inner.width() - vt), ht);
    vbar_->raise();
    hbar_->raise();
}

void TVornScrollPanel::SizeChanged() {
    if (dying_ || !horz_ || !vert_) return;
    ++autoRangeCount_;
    SizeStateChanged(0);  // a child window is always in the restored state
    --autoRangeCount_;
    // Holds back SyncScrollBars until both ranges are known; otherwise the bars could be updated
    // against one new range and one old one.
    updatingScrollBars_ = true;
    RecalcRanges();
    updatingScrollBars_ = false;
    if (horz_->Visible() || vert_->Visible()) SyncScrollBars();
}

void TVornScrollPanel::resizeEvent(QResizeEvent* e) {
    // Holds the range calculation during the base handling and the placing of the bars, so that it
    // runs once, in SizeChanged, against the final client area.
    ++autoRangeCount_;
    TVornPanel::resizeEvent(e);
    UpdateNonClient();
    --autoRangeCount_;
    SizeChanged();
}

void TVornScrollPanel::showEvent(QShowEvent* e) {
    TVornPanel::showEvent(e);
    // Children placed while the panel was hidden reported no moves: take their places now.
    AlignControls();
}

void TVornScrollPanel::childEvent(QChildEvent* e) {
    TVornPanel::childEvent(e);
    if (dying_ || !e->child()->isWidgetType()) return;
    auto* w = static_cast<QWidget*>(e->child());
    // While the constructor creates a bar, its member is not assigned yet and the comparison
    // misses it. horz_ is still null then and ends the call, so the bars never get the event
    // filter; keep the creation order in the constructor.
    if (w == hbar_ || w == vbar_ || !horz_) return;
    if (e->added()) {
        w->installEventFilter(this);
        if (hbar_) {
            // A new child is stacked on top of its siblings and would cover the bars.
            vbar_->raise();
            hbar_->raise();
        }
    } else if (e->removed()) {
        w->removeEventFilter(this);
    }
    if (e->added() || e->removed()) AlignControls();
}

bool TVornScrollPanel::eventFilter(QObject* watched, QEvent* e) {
    // Watches the children's geometry and visibility, since these decide the ranges. The event is
    // not consumed; it goes on to the base class.
    if (!dying_ && watched->parent() == this) {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide: AlignControls(); break;
            default: break;
        }
    }
    return TVornPanel::eventFilter(watched, e);
}

void TVornScrollPanel::changeEvent(QEvent* e) {
    TVornPanel::changeEvent(e);
    if (dying_ || !horz_) return;
    if (e->type() == QEvent::EnabledChange) {
        // The panel's child-state keeping touches the bars too: they follow their ranges again.
        horz_->Refresh();
        vert_->Refresh();
    } else if (e->type() == QEvent::LayoutDirectionChange) {
        // The position is reset for the new direction before the bars are brought up to date with
        // it.
        horz_->ResetBiDiPosition();
        SyncScrollBars();
    }
}

void TVornScrollPanel::wheelEvent(QWheelEvent* e) {
    // The wheel scrolls like the vertical bar's line buttons, three lines a notch.
    const int notches = e->angleDelta().y() / 120;
    // A movement of less than one notch (120) gives 0 here and goes to the base class, as does one
    // with no vertical bar or nothing to scroll.
    if (notches == 0 || !vert_->IsBarShown() || vert_->ScrollableExcess() == 0) {
        TVornPanel::wheelEvent(e);
        return;
    }
    // A delta of 240 is two notches and sends six line-up messages; -120 sends three line-down
    // ones.
    for (int i = 0; i < std::abs(notches) * 3; ++i)
        ScrollMessage(TScrollBarKind::sbVertical, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    // Stops the event from scrolling a parent as well.
    e->accept();
}

}  // namespace qwt::kit
