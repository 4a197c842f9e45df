/*
 * Paints a container panel through two off-screen images and scrolls its child widgets with two
 * linked scroll bars. On a paint event the first image holds what lies under the panel, taken from
 * the parent; a copy of it receives the face, grid, caption, contents and frame and becomes the
 * second, which goes to the screen and also serves transparent child panels as their background. A
 * dirty flag, passed down through transparent children, decides when the first image is taken
 * again. Scrolling moves the children themselves, so the bar limits are worked out from the
 * children's current places plus the bar position.
 */
#include "viewfw/controls/vornpanelex.h"

#include <QEnterEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

// QRect::right() is left + width - 1, while TRect keeps its right and bottom edges exclusive, so
// the edges are built from the width and height.
TRect PanelExToTRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect PanelExToQRect(const TRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }

}  // namespace

// Without stretch or tile, a picture keeps its own size unless it is proportional and too large,
// so poProportional alone shrinks but does not enlarge. A 200 x 100 picture fitted proportionally
// into 100 x 100 has ratio 2 and becomes 100 x 50; poCenter then moves it down by (100 - 50) / 2 =
// 25.
QRect CalcPictureRect(QSize picture, TVornPictureOptions options, const QRect& target) {
    int w = picture.width(), h = picture.height();
    const int tw = target.width(), th = target.height();
    const bool proportional = options & poProportional;
    if ((options & poStretch) || (options & poTile) || (proportional && (w > tw || h > th))) {
        if (proportional && w > 0 && h > 0) {
            const double ratio = static_cast<double>(w) / h;
            if (w > h) {
                w = tw;
                h = static_cast<int>(tw / ratio);
                // Fitting the longer side can still overflow the other one: 200 x 100 into 100 x
                // 40 first gives 100 x 50, then the height is cut to 40 and the width follows as
                // 80.
                if (h > th) {
                    h = th;
                    w = static_cast<int>(th * ratio);
                }
            } else {
                h = th;
                w = static_cast<int>(th * ratio);
                if (w > tw) {
                    w = tw;
                    h = static_cast<int>(tw / ratio);
                }
            }
        } else {
            w = tw;
            h = th;
        }
    }
    QRect r(0, 0, w, h);
    if (options & poCenter) r.translate(target.left() + (tw - w) / 2, target.top() + (th - h) / 2);
    return r;
}

TVornCustomPanelEx::TVornCustomPanelEx(QWidget* parent) : TVornCustomControl(parent) {
    setAttribute(Qt::WA_Hover, true);
    // Qt then skips erasing the widget before a paint, which works because paintEvent covers the
    // whole widget with paintBitmap_. SetTransparent keeps the attribute in step with the
    // transparency.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

TVornCustomPanelEx::~TVornCustomPanelEx() = default;

void TVornCustomPanelEx::SetCaption(const QString& c) {
    caption_ = c;
    update();
}

void TVornCustomPanelEx::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}

void TVornCustomPanelEx::SetTransparent(bool v) {
    if (transparent_ == v) return;
    transparent_ = v;
    setAttribute(Qt::WA_OpaquePaintEvent, !v);
    InvalidateBackground(false);
    update();
}

void TVornCustomPanelEx::SetTransparentValue(int v) {
    v = std::clamp(v, 0, 255);
    if (transparentValue_ == v) return;
    transparentValue_ = v;
    InvalidateBackground(false);
    update();
}

void TVornCustomPanelEx::SetBackgroundPicture(const QPixmap& p) {
    picture_ = p;
    PictureChanged();
}

void TVornCustomPanelEx::SetBackgroundOptions(TVornPictureOptions o) {
    if (pictureOptions_ == o) return;
    pictureOptions_ = o;
    PictureChanged();
}

void TVornCustomPanelEx::PictureChanged() {
    if ((pictureOptions_ & poAutoSize) && picture_.width() > 0 && picture_.height() > 0)
        SetBounds(GetLeft(), GetTop(), picture_.width(), picture_.height());
    // A gradient takes the place of the picture, so a new picture changes nothing visible then.
    // The painting_ test keeps a change made during a paint from scheduling another one.
    if (!useGradients_ && !painting_) update();
}

// A change of size keeps the edge the panel is aligned to. A bottom-aligned panel at top 300 with
// height 100, set to height 150, gets top 300 + 100 - 150 = 250, so its bottom stays at 400; the
// top passed in is overridden.
void TVornCustomPanelEx::SetBounds(int left, int top, int w, int h) {
    if (Align() == alBottom && h != GetHeight()) top = GetTop() + GetHeight() - h;
    if (Align() == alRight && w != GetWidth()) left = GetLeft() + GetWidth() - w;
    TVornCustomControl::SetBounds(left, top, w, h);
}

PanelFrameArgs TVornCustomPanelEx::FrameArgs() const {
    PanelFrameArgs a = frame_;
    a.transparent = transparent_;
    auto* pp = qobject_cast<const TVornCustomPanelEx*>(parentWidget());
    // Only a parent of this same panel type supplies its colour; under other parents the frame is
    // drawn against clBtnFace.
    a.parentColor = pp ? pp->Color() : clBtnFace;
    a.ownColor = color_;
    return a;
}

QRect TVornCustomPanelEx::AdjustBorderRect(QRect r, bool includeBorderWidth) const {
    return PanelExToQRect(AdjustPanelFrameRect(PanelExToTRect(r), FrameArgs(), includeBorderWidth));
}

QRect TVornCustomPanelEx::AdjustClientRectEx(QRect r) const {
    // Scrolled children are laid out in the whole scrolled area, which starts above and left of
    // the visible client area by the bars' positions.
    if (vbar_ && !vbar_->isHidden()) {
        // QRect::setTop leaves the bottom where it is, so the height grows by the position. With a
        // client height of 100, position 30 and Max 219, the top goes to -30, the height to 130,
        // and the next line raises it to 219.
        r.setTop(r.top() - vbar_->Position());
        r.setHeight(std::max(vbar_->Max(), r.height()));
    }
    if (hbar_ && !hbar_->isHidden()) {
        r.setLeft(r.left() - hbar_->Position());
        r.setWidth(std::max(hbar_->Max(), r.width()));
    }
    return r;
}

void TVornCustomPanelEx::AlignControls() { AlignControlsIn(AdjustClientRectEx(ClientRect())); }

void TVornCustomPanelEx::InvalidateBackground(bool childrenOnly) {
    // A panel already marked is taken to have passed the mark on, which ends the walk early. With
    // childrenOnly the panel's own flag stays clear, as needed just after it has captured a fresh
    // background.
    if (backgroundDirty_) return;
    if (!childrenOnly) backgroundDirty_ = true;
    for (QObject* o : children())
        if (auto* c = qobject_cast<TVornCustomPanelEx*>(o); c && c->Transparent()) c->InvalidateBackground(false);
}

// Reuses the last capture while the geometry, the size and the dirty flag all allow it. Otherwise
// it may climb: a parent panel whose image is stale paints itself first, which can make it capture
// from its own parent in turn.
void TVornCustomPanelEx::CaptureParentBackground() {
    const QRect bounds = geometry();
    if (bounds == cachedBounds_ && !backgroundDirty_ && backgroundBitmap_.size() == size()) return;
    backgroundBitmap_ = QImage(size(), QImage::Format_RGB32);
    backgroundBitmap_.fill(ToQColor(clBtnFace));
    QWidget* parent = parentWidget();
    if (auto* pp = qobject_cast<TVornCustomPanelEx*>(parent)) {
        // The parent's finished image, caption, grid and gradient included; both images cover the
        // whole widget, so the child's geometry is already the source rectangle.
        if (pp->paintBitmap_.size() != pp->size() || pp->backgroundDirty_) pp->PaintToBitmaps();
        QPainter p(&backgroundBitmap_);
        p.drawImage(QPoint(0, 0), pp->paintBitmap_, bounds);
    } else if (parent) {
        // The parent's own face without its children (this panel among them).
        QPainter p(&backgroundBitmap_);
        p.fillRect(backgroundBitmap_.rect(), parent->palette().color(parent->backgroundRole()));
        // render() opens its own painter on the same image, and a QImage accepts one active
        // painter at a time, so this one must end first.
        p.end();
        parent->render(&backgroundBitmap_, QPoint(0, 0), QRegion(bounds), QWidget::DrawWindowBackground);
    }
    backgroundDirty_ = false;
    cachedBounds_ = bounds;
    // The flag has to be cleared before this call, or the early return in InvalidateBackground
    // would leave the transparent children unmarked.
    InvalidateBackground(true);
}

void TVornCustomPanelEx::PaintToBitmaps() {
    if (backgroundBitmap_.isNull() || backgroundBitmap_.size() != size() || backgroundDirty_) {
        InvalidateBackground(false);
        CaptureParentBackground();
    }
    const QRect work = rect();
    QImage face = backgroundBitmap_.copy();
    // At a transparency of 255 the whole block is skipped, so the grid and caption vanish along
    // with the face; the contents and the frame below are still drawn.
    if (!(transparent_ && transparentValue_ == 255)) {
        {
            QPainter p(&face);
            // A gradient wins over a picture, and a picture over the plain colour. The colour is
            // not laid under a picture, so where the picture leaves room the captured parent
            // background shows.
            if (useGradients_) {
                FillGradient(p, PanelExToTRect(work), gradientDirection_, gradientStart_, gradientStop_, 1);
            } else if (!picture_.isNull()) {
                const QRect target = CalcPictureRect(picture_.size(), pictureOptions_, work);
                if (pictureOptions_ & poTile)
                    p.fillRect(target, QBrush(picture_));
                else
                    p.drawPixmap(target, picture_);
            } else {
                p.fillRect(work, ToQColor(color_));
            }
            if (showGrid_) DrawGrid(p, work);
            DrawCaption(p, work);
        }
        if (transparent_) {
            // Each channel: (v x own + (255 - v) x background) / 255, rounded.
            const int v = transparentValue_;
            for (int y = 0; y < face.height(); ++y) {
                // Format_RGB32 stores one QRgb per pixel, which is what makes the cast valid. The
                // painter's block has ended by now, so no painter is active on the image while its
                // pixels are written directly.
                auto* own = reinterpret_cast<QRgb*>(face.scanLine(y));
                const auto* under = reinterpret_cast<const QRgb*>(backgroundBitmap_.constScanLine(y));
                for (int x = 0; x < face.width(); ++x) {
                    auto mix = [v](int a, int b) { return (v * a + (255 - v) * b + 127) / 255; };
                    own[x] = qRgb(mix(qRed(own[x]), qRed(under[x])), mix(qGreen(own[x]), qGreen(under[x])),
                                  mix(qBlue(own[x]), qBlue(under[x])));
                }
            }
        }
    }
    {
        // Drawn after the mixing, so the contents and the frame keep their full strength on a
        // transparent panel.
        QPainter p(&face);
        p.setFont(font());
        PaintContents(p);
        DrawPanelFrame(p, PanelExToTRect(work), FrameArgs());
    }
    paintBitmap_ = face;
    // What lies under the transparent children has just been painted anew (a colour or caption
    // may have changed): they take it again when they paint.
    for (QObject* o : children())
        if (auto* c = qobject_cast<TVornCustomPanelEx*>(o); c && c->Transparent()) c->backgroundDirty_ = true;
}

void TVornCustomPanelEx::DrawCaption(QPainter& p, const QRect& r) {
    // A painter on a QImage does not start with the widget's font, so it is set here.
    p.setFont(font());
    DrawPanelCaption(p, PanelExToTRect(r), caption_, alignment_, alignmentVertical_, isEnabled(),
                     palette().color(QPalette::WindowText));
}

void TVornCustomPanelEx::DrawGrid(QPainter& p, const QRect& r) {
    DrawPanelGrid(p, PanelExToTRect(r), gridStyle_, gridColor_, gridXSize_, gridYSize_);
}

void TVornCustomPanelEx::paintEvent(QPaintEvent*) {
    // Guards against a nested paint while the images are being built. The flag is cleared before
    // painted() is emitted, so a picture set by a receiver can schedule a repaint.
    if (painting_) return;
    painting_ = true;
    PaintToBitmaps();
    QPainter p(this);
    p.drawImage(0, 0, paintBitmap_);
    painting_ = false;
    emit painted();
}

void TVornCustomPanelEx::resizeEvent(QResizeEvent* e) {
    const QSize old = e->oldSize(), now = e->size();
    // Records only growth, for updateScrollBar to use up: 200 to 260 gives 60, while shrinking or
    // a first size gives 0. It must be set before UpdateScrollBars below.
    hGrowth_ = old.isValid() && old.width() > 0 && now.width() > old.width() ? now.width() - old.width() : 0;
    vGrowth_ = old.isValid() && old.height() > 0 && now.height() > old.height() ? now.height() - old.height() : 0;
    TVornCustomControl::resizeEvent(e);
    InvalidateBackground(false);
    UpdateScrollBars();
}

void TVornCustomPanelEx::moveEvent(QMoveEvent* e) {
    TVornCustomControl::moveEvent(e);
    // A moved transparent panel lies over another part of its parent, so its captured background
    // no longer fits.
    if (transparent_) {
        InvalidateBackground(false);
        update();
    }
}

void TVornCustomPanelEx::changeEvent(QEvent* e) {
    TVornCustomControl::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) enabledChanged();
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) {
        InvalidateBackground(false);
        update();
    }
}

void TVornCustomPanelEx::enterEvent(QEnterEvent* e) {
    TVornCustomControl::enterEvent(e);
    emit mouseEntered();
}

void TVornCustomPanelEx::leaveEvent(QEvent* e) {
    TVornCustomControl::leaveEvent(e);
    emit mouseLeft();
}

void TVornCustomPanelEx::enabledChanged() {
    KeepChildEnabledStates(this, childEnabled_, wasEnabled_);
    update();
}

// ---------------------------------------------------------------------------------------------
// Scrolling the children.

void TVornCustomPanelEx::SetHScrollBar(TVornScrollBarView* bar) { linkBar(hbar_, bar, true); }
void TVornCustomPanelEx::SetVScrollBar(TVornScrollBarView* bar) { linkBar(vbar_, bar, false); }

void TVornCustomPanelEx::linkBar(QPointer<TVornScrollBarView>& slot, TVornScrollBarView* bar, bool horizontal) {
    // Linking the same bar again would connect its signals twice, and each scroll would then be
    // handled twice.
    if (slot == bar) return;
    if (slot) disconnect(slot, nullptr, this, nullptr);
    slot = bar;
    if (bar) {
        bar->setEnabled(true);
        // Starts hidden so that updateScrollBar finds the bar not shown and reveals it only if the
        // children need it.
        bar->hide();
        connect(bar, &TVornScrollBarView::changed, this, [this, horizontal] { scrollBy(horizontal); });
        connect(bar, &TVornScrollBarView::lastChange, this, [this] { update(); });
    }
    updateScrollBar(horizontal);
}

void TVornCustomPanelEx::scrollBy(bool horizontal) {
    TVornScrollBarView* bar = horizontal ? hbar_ : vbar_;
    if (!bar) return;
    int& last = horizontal ? lastHPos_ : lastVPos_;
    // Children move by the difference from the last position handled, against the bar: from 10 to
    // 25 they shift by -15.
    const int d = bar->Position() - last;
    last = bar->Position();
    if (d != 0) OffsetControls(horizontal ? -d : 0, horizontal ? 0 : -d);
}

void TVornCustomPanelEx::UpdateScrollBars() {
    UpdateHScrollBar();
    UpdateVScrollBar();
}

// Measures how far the visible children reach and sets the bar's range, position and page from
// that. The reach is taken in the scrolled state, so the full length is extent + p: children
// reaching 180 at position 40 span 220, which in a client of 100 needs a bar with a maximum of
// 219.
void TVornCustomPanelEx::updateScrollBar(bool horizontal) {
    TVornScrollBarView* bar = horizontal ? hbar_ : vbar_;
    if (!bar || updatingScrollBars_ || !parentWidget()) return;
    const QRect client = ClientRect();
    int extent = 0;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden()) continue;
        const QRect g = w->geometry();
        extent = std::max(extent, horizontal ? g.left() + g.width() - client.left() : g.top() + g.height() - client.top());
    }
    const int cw = horizontal ? client.width() : client.height();
    const int p = bar->Position();
    int& growth = horizontal ? hGrowth_ : vGrowth_;
    int& last = horizontal ? lastHPos_ : lastVPos_;
    auto moveChildren = [&](int by) { OffsetControls(horizontal ? by : 0, horizontal ? 0 : by); };
    const bool wasShown = !bar->isHidden();
    bool show = wasShown;
    if (cw < extent + p) {
        show = true;
        const int newMax = p + extent - 1;
        if (p > 0 && extent < cw && growth > 0) {
            // The panel grew while scrolled: give the growth back to the scrolled-off part first.
            const int g = std::min(growth, p);
            bar->SetParams(0, newMax, p - g, cw);
            moveChildren(g);
        } else {
            int pos = p;
            // The children's span shrank and left a gap at the far end. With position 50, extent
            // 80 and client 100, the children move by 20 to end at the client edge, and the
            // position becomes 30.
            if (growth == 0 && newMax < bar->Max() && p > 0 && extent < cw) {
                const int m = std::min(p, cw - extent);
                moveChildren(m);
                pos = p - m;
            }
            bar->SetParams(0, newMax, pos, cw);
        }
        // Growth counts once; left in place, it would be given back again on the next update.
        growth = 0;
        last = bar->Position();
    } else {
        // Everything fits without scrolling, so the children return to their unscrolled places
        // before the position is reset to 0.
        if (p > 0) moveChildren(p);
        growth = 0;
        last = 0;
        bar->SetParams(0, 0, 0, 0);
        show = false;
    }
    if (hbar_ && vbar_) hbar_->SetBoth(!vbar_->isHidden());
    if (show != wasShown) {
        // Showing the bar and realigning the parent can resize this panel, and resizeEvent calls
        // back into this method; the flag makes that nested call return at once.
        updatingScrollBars_ = true;
        bar->setVisible(show);
        if (auto* pc = qobject_cast<TVornCustomControl*>(parentWidget()); pc && Align() != alNone) pc->AlignControls();
        updatingScrollBars_ = false;
    }
}

}  // namespace qwt::kit
