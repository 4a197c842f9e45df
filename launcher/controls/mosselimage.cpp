/*
 * Draws pictures with effects for image controls and for buttons built on them. A control shows
 * its own picture while its image index is negative, else an item of its list; both keep a
 * ready-to-draw copy with the transparent colour cleared, rebuilt when the picture or settings
 * change. Painter puts picture, OnPaint drawing and caption together on an off-screen image, runs
 * the colour and opacity effects over it and copies the result to the target. The button adds no
 * drawing of its states: its mouse, group and enabled handlers just switch the image index through
 * show().
 */
#include "launcher/controls/mosselimage.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::launcher {

namespace mosselimage_detail {

bool hasPixels(const QImage& img) { return !img.isNull() && img.width() > 0 && img.height() > 0; }

// The picture as drawn: with Transparent, the pixels of the transparent colour become clear.
QImage transparentGraphic(const QImage& picture, const TMosselDrawSettings& s) {
    if (!s.Transparent || !hasPixels(picture)) return picture;
    // One 32-bit value per pixel with colour not multiplied by alpha, so rows can be read as QRgb
    // and compared exactly.
    QImage g = picture.convertToFormat(QImage::Format_ARGB32);
    const TColor rgb = kit::ColorToRGB(s.TransparentColor);
    // The mask drops alpha on both sides of the comparison; a pixel differing by one step in one
    // channel is kept.
    const QRgb key = qRgb(kit::GetRValue(rgb), kit::GetGValue(rgb), kit::GetBValue(rgb)) & 0xFFFFFF;
    for (int y = 0; y < g.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(g.scanLine(y));
        for (int x = 0; x < g.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return g;
}

int clampInt(int v, int lo, int hi) { return std::min(hi, std::max(lo, v)); }

// The shrink percentages stay within 0..100 wherever settings are taken.
TMosselDrawSettings withinRange(TMosselDrawSettings s) {
    s.StretchValueX = clampInt(s.StretchValueX, 0, 100);
    s.StretchValueY = clampInt(s.StretchValueY, 0, 100);
    return s;
}

}  // namespace mosselimage_detail

using namespace mosselimage_detail;

// ---------------------------------------------------------------------------------------------
// TMosselImageItem

TMosselImageItem::TMosselImageItem(TMosselImageItems* owner, const TMosselDrawSettings& s, int index)
    : owner_(owner), name_(QStringLiteral("Image%1").arg(index)), settings_(s) {
    // A new item copies the control's settings apart from this colour. Its name keeps the number
    // it was created with, even when deletions move it.
    settings_.TransparentColor = 0;
}

// Searched for on each call, as deleting an earlier item shifts the position; -1 when the list
// does not hold the item.
int TMosselImageItem::Index() const {
    for (int i = 0; i < owner_->Count(); ++i)
        if (owner_->Items(i) == this) return i;
    return -1;
}

void TMosselImageItem::changed() {
    // Rebuilt even during a batch of updates; itemChanged holds back just the repaint.
    graphic_ = transparentGraphic(picture_, settings_);
    owner_->itemChanged(this);
}

void TMosselImageItem::SetPicture(const QImage& img) {
    picture_ = img;
    changed();
}

void TMosselImageItem::SetSettings(const TMosselDrawSettings& s) {
    // Clamped before comparing, so asking for 150 when 100 is stored changes nothing and costs no
    // rebuild.
    if (kit::StoreChanged(settings_, withinRange(s))) changed();
}

void TMosselImageItem::SetGray(bool v) {
    // Like the setters after it, alters one field of a copy and leaves clamping, comparison and
    // rebuild to SetSettings.
    auto s = settings_;
    s.Gray = v;
    SetSettings(s);
}

void TMosselImageItem::SetStretch(bool v) {
    auto s = settings_;
    s.Stretch = v;
    SetSettings(s);
}

void TMosselImageItem::SetStretchValueX(int v) {
    auto s = settings_;
    s.StretchValueX = v;
    SetSettings(s);
}

void TMosselImageItem::SetTransparent(bool v) {
    auto s = settings_;
    s.Transparent = v;
    SetSettings(s);
}

void TMosselImageItem::SetTransparentColor(TColor c) {
    auto s = settings_;
    s.TransparentColor = c;
    SetSettings(s);
}

// ---------------------------------------------------------------------------------------------
// TMosselImageItems

TMosselImageItem* TMosselImageItems::Add() {
    // The list owns the item. The pointer returned stays good while the list grows, since just the
    // unique_ptrs move, and ends with Delete or Clear.
    items_.push_back(std::unique_ptr<TMosselImageItem>(
        new TMosselImageItem(this, owner_->Settings(), static_cast<int>(items_.size()))));
    changed();
    return items_.back().get();
}

TMosselImageItem* TMosselImageItems::Items(int i) const {
    return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].get() : nullptr;
}

void TMosselImageItems::Delete(int i) {
    if (i < 0 || i >= Count()) return;
    // Later items move down one while the control's image index keeps its number, so that index
    // may now name another picture.
    items_.erase(items_.begin() + i);
    changed();
}

void TMosselImageItems::Clear() {
    items_.clear();
    changed();
}

void TMosselImageItems::EndUpdate() {
    // Updates nest: the repaint comes when the outermost one ends, and a surplus call does
    // nothing.
    if (updating_ > 0 && --updating_ == 0) changed();
}

void TMosselImageItems::itemChanged(TMosselImageItem* item) {
    if (updating_ == 0 && item->Index() == owner_->ImageIndex()) owner_->update();
}

void TMosselImageItems::changed() {
    // Adding or removing can change what the index points at, so the control repaints unless it
    // shows its own picture.
    if (updating_ == 0 && owner_->ImageIndex() >= 0) owner_->update();
}

// ---------------------------------------------------------------------------------------------
// TXPCustomImage

TXPCustomImage::TXPCustomImage(QWidget* parent)
    : TQvGraphicControl(parent), items_(std::make_unique<TMosselImageItems>(this)) {
    resize(105, 105);
    // Without tracking, mouse moves would arrive only while a button is held.
    setMouseTracking(true);
}

TXPCustomImage::~TXPCustomImage() = default;

QRect TXPCustomImage::DestRect(int w, int h, int cw, int ch, const TMosselDrawSettings& s) {
    int rw = w, rh = h;
    // Proportional alone shrinks a picture that is too big but never enlarges one. With Tile the
    // result is the area to fill, not the size of one copy.
    if (s.Stretch || (s.Proportional && (w > cw || h > ch)) || s.Tile) {
        if (s.Proportional && w > 0 && h > 0) {
            const double aspect = static_cast<double>(w) / h;
            if (w > h) {
                rw = cw;
                rh = static_cast<int>(cw / aspect);
                // The longer side is fitted first, and the other side takes over if that
                // overflows: 100 x 50 into 200 x 60 gives 200 x 100, then 120 x 60.
                if (rh > ch) {
                    rh = ch;
                    rw = static_cast<int>(ch * aspect);
                }
            } else {
                rh = ch;
                rw = static_cast<int>(ch * aspect);
                if (rw > cw) {
                    rw = cw;
                    rh = static_cast<int>(cw / aspect);
                }
            }
        } else {
            rw = cw;
            rh = ch;
        }
    }
    QRect r(0, 0, rw, rh);
    // A picture larger than the control gets a negative offset, so it is cropped equally on both
    // sides.
    if (s.Center) r.translate((cw - rw) / 2, (ch - rh) / 2);
    return r;
}

void TXPCustomImage::resizeTo(QSize s) {
    resize(s);
    hint_ = s;
    updateGeometry();
}

void TXPCustomImage::pictureChanged() {
    graphic_ = transparentGraphic(picture_, settings_);
    // An empty picture leaves the control at its present size.
    if (autoSize_ && hasPixels(picture_)) resizeTo(picture_.size());
    update();
}

void TXPCustomImage::SetPicture(const QImage& img) {
    picture_ = img;
    pictureChanged();
}

void TXPCustomImage::SetImageIndex(int i) {
    if (kit::StoreChanged(imageIndex_, i)) update();
}

void TXPCustomImage::SetSettings(const TMosselDrawSettings& s) {
    // Items took their copy of the settings when they were added, so a change here does not reach
    // them.
    if (kit::StoreChanged(settings_, withinRange(s))) pictureChanged();
}

void TXPCustomImage::SetCenter(bool v) {
    auto s = settings_;
    s.Center = v;
    SetSettings(s);
}
void TXPCustomImage::SetProportional(bool v) {
    auto s = settings_;
    s.Proportional = v;
    SetSettings(s);
}
void TXPCustomImage::SetStretch(bool v) {
    auto s = settings_;
    s.Stretch = v;
    SetSettings(s);
}
void TXPCustomImage::SetTile(bool v) {
    auto s = settings_;
    s.Tile = v;
    SetSettings(s);
}
void TXPCustomImage::SetTransparent(bool v) {
    auto s = settings_;
    s.Transparent = v;
    SetSettings(s);
}
void TXPCustomImage::SetInvert(bool v) {
    auto s = settings_;
    s.Invert = v;
    SetSettings(s);
}
void TXPCustomImage::SetGray(bool v) {
    auto s = settings_;
    s.Gray = v;
    SetSettings(s);
}
void TXPCustomImage::SetStretchValueX(int v) {
    auto s = settings_;
    s.StretchValueX = v;
    SetSettings(s);
}
void TXPCustomImage::SetStretchValueY(int v) {
    auto s = settings_;
    s.StretchValueY = v;
    SetSettings(s);
}
void TXPCustomImage::SetTransparentColor(TColor c) {
    auto s = settings_;
    s.TransparentColor = c;
    SetSettings(s);
}

void TXPCustomImage::SetTransparentValue(int v) {
    // 255 draws fully opaque, 0 draws nothing visible.
    if (kit::StoreChanged(transparentValue_, clampInt(v, 0, 255))) update();
}

void TXPCustomImage::SetBrightValue(int v) {
    if (kit::StoreChanged(brightValue_, clampInt(v, -255, 255))) update();
}

void TXPCustomImage::SetCaption(const QString& c) {
    if (kit::StoreChanged(caption_, c)) update();
}

void TXPCustomImage::SetAlignment(Qt::Alignment a) {
    if (kit::StoreChanged(alignment_, a)) update();
}

void TXPCustomImage::SetCaptionOffset(int x, int y) {
    captionX_ = x;
    captionY_ = y;
    update();
}

void TXPCustomImage::SetFontColor(TColor c) {
    if (kit::StoreChanged(fontColor_, c)) update();
}

void TXPCustomImage::SetDisableFontColor(TColor c) {
    if (kit::StoreChanged(disableFontColor_, c)) update();
}

void TXPCustomImage::SetOffset(int x, int y) {
    offsetX_ = x;
    offsetY_ = y;
    update();
}

void TXPCustomImage::SetAutoSize(bool v) {
    // Switching on resizes to the picture at once; switching off keeps the current size.
    if (kit::StoreChanged(autoSize_, v) && v) pictureChanged();
}

void TXPCustomImage::applyEffects(QImage& work) const {
    // The effects act on what this control draws; what lies beneath shows through the clear
    // pixels untouched and is mixed in by the opacity.
    const TMosselImageItem* item = imageIndex_ >= 0 ? items_->Items(imageIndex_) : nullptr;
    // A shown item brings its own grey and invert flags; brightness and opacity always come from
    // the control. An index past the list falls back to the control's settings.
    const TMosselDrawSettings& s = item ? item->Settings() : settings_;
    const bool mix = transparentValue_ < 255;
    // Spares the walk over the pixels when no effect is on.
    if (!s.Gray && brightValue_ == 0 && !s.Invert && !mix) return;
    const int a = transparentValue_;
    for (int y = 0; y < work.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]), alpha = qAlpha(line[x]);
            // The weights add up to 100, so the result stays within 0..255; pure red becomes 76.
            if (s.Gray) r = g = b = (r * 30 + g * 59 + b * 11) / 100;
            if (brightValue_ != 0) {
                // Order matters: grey, then brightness, then inversion. With brightness 50 and
                // Invert, 220 becomes 255 and then 0; inverting first would give 85.
                r = clampInt(r + brightValue_, 0, 255);
                g = clampInt(g + brightValue_, 0, 255);
                b = clampInt(b + brightValue_, 0, 255);
            }
            if (s.Invert) {
                r = 255 - r;
                g = 255 - g;
                b = 255 - b;
            }
            // Scales the pixel's own alpha rather than replacing it, so clear pixels stay clear:
            // 128 at opacity 128 becomes 64.
            if (mix) alpha = static_cast<int>(std::lround(a * alpha / 255.0));
            line[x] = qRgba(r, g, b, alpha);
        }
    }
}

void TXPCustomImage::Painter(QPainter& p, int width, int height) {
    if (width <= 0 || height <= 0) return;
    QImage work(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; what nothing draws on must be clear to let the
    // background through.
    work.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before applyEffects writes to the pixels of work
        // directly.
        QPainter wp(&work);
        wp.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The source: the control's own picture, or the shown item's; an index past the list
        // draws no picture.
        const QImage* graphic = nullptr;
        const TMosselDrawSettings* s = &settings_;
        if (imageIndex_ < 0) {
            graphic = &graphic_;
        } else if (const TMosselImageItem* item = items_->Items(imageIndex_)) {
            graphic = &item->Graphic();
            s = &item->Settings();
        }
        QRect r;
        if (graphic && hasPixels(*graphic)) {
            r = DestRect(graphic->width(), graphic->height(), width, height, *s);
            if (s->Stretch && s->StretchValueX < 100) {
                // Narrows the rectangle about its middle: 80 percent of a width of 70 is 56, moved
                // 7 to the right.
                const int w = r.width() * s->StretchValueX / 100;
                r = QRect(r.left() + (r.width() - w) / 2, r.top(), w, r.height());
            }
            if (s->Stretch && s->StretchValueY < 100) {
                const int h = r.height() * s->StretchValueY / 100;
                r = QRect(r.left(), r.top() + (r.height() - h) / 2, r.width(), h);
            }
            if (s->Tile) {
                wp.save();
                // Cuts off the last row and column of copies where they pass the area's edge.
                wp.setClipRect(r);
                for (int y = r.top(); y < r.top() + r.height(); y += graphic->height())
                    for (int x = r.left(); x < r.left() + r.width(); x += graphic->width())
                        wp.drawImage(QPoint(x, y), *graphic);
                wp.restore();
            } else if (r.size() == graphic->size()) {
                // Same size, so the pixels are copied without scaling.
                wp.drawImage(r.topLeft(), *graphic);
            } else {
                wp.drawImage(r, *graphic);
            }
            // Set when the picture alone covers the whole area. hasAlphaChannel goes by the image
            // format, so a picture with an alpha channel does not count even if no pixel is clear.
            opaque_ = !s->Transparent && !graphic->hasAlphaChannel() && r == QRect(0, 0, width, height);
        } else {
            opaque_ = false;
        }
        // Runs over the picture and under the caption, and its drawing gets the effects too. r is
        // a null rectangle when there is no picture.
        if (OnPaint) OnPaint(wp, r);
        if (!caption_.isEmpty()) {
            wp.setFont(font());
            wp.setPen(kit::ToQColor(isEnabled() ? fontColor_ : disableFontColor_));
            const QFontMetrics fm(font());
            const int tw = fm.horizontalAdvance(caption_), th = fm.height();
            // Centred unless aligned left or right, which leave a margin of 2: a text 30 wide in
            // 70 starts at 20, 2 or 38. Vertically it is always centred.
            int x = (width - tw) / 2;
            if (alignment_ & Qt::AlignLeft) x = 2;
            else if (alignment_ & Qt::AlignRight) x = width - tw - 2;
            const int y = (height - th) / 2;
            // drawText takes the baseline, hence the ascent added to the top of the line.
            wp.drawText(x + captionX_, y + captionY_ + fm.ascent(), caption_);
        }
    }
    applyEffects(work);
    // The offset shifts the finished image, caption included.
    p.drawImage(QPoint(offsetX_, offsetY_), work);
}

void TXPCustomImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Painter(p, width(), height());
}

void TXPCustomImage::mousePressEvent(QMouseEvent* e) {
    // Pressing another button while the left one is held clears the flag, so that release gives no
    // Click.
    pressed_ = e->button() == Qt::LeftButton;
    DoMouseDown(e->button(), e->position().toPoint());
    emit MouseDown(e->button(), e->position().toPoint());
}

void TXPCustomImage::mouseReleaseEvent(QMouseEvent* e) {
    // Worked out before the flag is reset; a release outside the control is no click.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    // The state hook runs before the signal, so a MouseUp handler finds the button's picture
    // already switched.
    DoMouseUp(e->button(), e->position().toPoint());
    emit MouseUp(e->button(), e->position().toPoint());
    // Enabled is asked again here because a MouseUp handler may have disabled the control. Click
    // comes last, with no member used after it.
    if (click && isEnabled()) emit Click();
}

void TXPCustomImage::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends a double click in place of the second press, so it is treated as a press too and
    // its release still gives a Click.
    mousePressEvent(e);
    emit DblClick();
}

void TXPCustomImage::mouseMoveEvent(QMouseEvent* e) { emit MouseMove(e->position().toPoint()); }

// The picture follows the mouse before the base marks the hover and tells the handlers.
void TXPCustomImage::enterEvent(QEnterEvent* e) {
    DoMouseEnter();
    TQvGraphicControl::enterEvent(e);
}

void TXPCustomImage::leaveEvent(QEvent* e) {
    DoMouseLeave();
    TQvGraphicControl::leaveEvent(e);
}

void TXPCustomImage::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // Qt sends this event after the state has changed, so isEnabled() is already the new
        // value.
        DoEnabledChanged(isEnabled());
        update();
    }
    TQvGraphicControl::changeEvent(e);
}

// ---------------------------------------------------------------------------------------------
// TXPCustomImageButton

TXPCustomImageButton::TXPCustomImageButton(QWidget* parent) : TXPCustomImage(parent) {
    resizeTo(QSize(70, 25));
    // Must come before the items are added, as each copies the control's settings and so starts
    // out stretched as well.
    SetStretch(true);
    for (int i = 0; i < 4; ++i) ImageList().Add();
}

void TXPCustomImageButton::SetPicNormal(const QImage& img) {
    SetPicture(img);
    // The button takes the picture's size whether or not AutoSize is on.
    if (hasPixels(img)) resizeTo(img.size());
}

void TXPCustomImageButton::SetIcon(const QImage& img) {
    icon_ = img;
    update();
}

void TXPCustomImageButton::SetIconOffset(int x, int y) {
    iconX_ = x;
    iconY_ = y;
    update();
}

// No item means index -1, which shows the control's own picture, the normal state.
void TXPCustomImageButton::show(TMosselImageItem* item) { SetImageIndex(item ? item->Index() : -1); }

void TXPCustomImageButton::unlatchOthers() {
    if (groupIndex_ == 0 || !parentWidget()) return;
    // A group reaches just the direct children of one parent that share a nonzero group index.
    // SetDowned(false) does not call back here, so this cannot loop.
    for (auto* other : parentWidget()->findChildren<TXPCustomImageButton*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->groupIndex_ == groupIndex_ && other->downed_) other->SetDowned(false);
}

void TXPCustomImageButton::SetDowned(bool v) {
    downed_ = v;
    // Without a pressed picture a button that is down looks normal.
    if (!v || PicMouseDown()->IsEmpty()) show(nullptr);
    else show(PicMouseDown());
    if (v && groupIndex_ != 0) unlatchOthers();
}

void TXPCustomImageButton::DoMouseEnter() {
    if (isEnabled() && !latched() && !PicMouseOver()->IsEmpty()) show(PicMouseOver());
}

void TXPCustomImageButton::DoMouseLeave() {
    if (isEnabled() && !latched()) show(nullptr);
}

void TXPCustomImageButton::DoMouseDown(Qt::MouseButton b, QPoint) {
    if (b != Qt::LeftButton || !isEnabled()) return;
    // A press in a group latches the button; pressing it again leaves it down, and it is let up by
    // another button of the group or by SetDowned(false).
    if (groupIndex_ != 0 && !downed_) {
        downed_ = true;
        unlatchOthers();
    }
    if (!PicMouseDown()->IsEmpty()) show(PicMouseDown());
}

void TXPCustomImageButton::DoMouseUp(Qt::MouseButton b, QPoint) {
    if (b != Qt::LeftButton || !isEnabled() || latched()) return;
    // Takes the first picture that exists and is not already shown: released from the pressed
    // picture, a button with no mouse-up picture goes to the mouse-over one, and with neither back
    // to normal.
    if (!PicMouseUp()->IsEmpty() && ImageIndex() != PicMouseUp()->Index()) show(PicMouseUp());
    else if (!PicMouseOver()->IsEmpty() && ImageIndex() != PicMouseOver()->Index()) show(PicMouseOver());
    else if (hasPixels(PicNormal()) && ImageIndex() != -1) show(nullptr);
}

void TXPCustomImageButton::DoEnabledChanged(bool enabled) {
    if (enabled) {
        show(nullptr);
        return;
    }
    // With no disabled picture given, the normal one is stored in that item with Gray set. The
    // item is then no longer empty, so this happens once.
    if (PicDisabled()->IsEmpty() && hasPixels(PicNormal())) {
        PicDisabled()->SetPicture(PicNormal());
        PicDisabled()->SetGray(true);
    }
    // If there is no normal picture either, this shows the empty item: no picture, but still the
    // caption.
    show(PicDisabled());
}

void TXPCustomImageButton::Painter(QPainter& p, int width, int height) {
    TXPCustomImage::Painter(p, width, height);
    if (!hasPixels(icon_)) return;
    // Drawn straight on the target after the base has finished, so the icon lies over the caption
    // and is untouched by the effects, the opacity and the picture's offset.
    p.drawImage(QPoint((width - icon_.width()) / 2 + iconX_, (height - icon_.height()) / 2 + iconY_), icon_);
}

}  // namespace qwt::launcher
