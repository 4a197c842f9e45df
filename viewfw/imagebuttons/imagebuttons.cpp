/*
 * Turns Qt mouse, enabled-state and paint events into picture switches, signals and drawing for a
 * family of image buttons. The base class receives the event, drops mouse input while disabled and
 * calls a Do hook; a descendant's hook points current_ at one of its own QImage members and uses
 * the base version to emit the signal. The repaint then has PaintTo choose the picture and pass it
 * to PaintPicture. Because current_ refers to member images, assigning a new image keeps the
 * pointer valid, but pictureChanged must follow to drop an emptied picture, size the control and
 * repaint.
 */
#include "viewfw/imagebuttons/imagebuttons.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace qwt::kit {

namespace imgbtn_detail {

// A picture counts only with pixels: a null or zero-width image is "empty".
bool Usable(const QImage& img) { return !img.isNull() && img.width() > 0; }

// In these formats a pixel is an index into a colour table and holds no alpha of its own, so
// MakeDisabledPng must not treat it as a colour.
bool IsPalette(const QImage& img) {
    return img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Mono ||
           img.format() == QImage::Format_MonoLSB;
}

// Keeps `fixed` pixels at both ends of one direction and stretches what lies between into the
// target length; the other direction keeps the source's size.
QImage SliceStretch(const QImage& src, int target, int fixed, bool rows) {
    const int w = src.width(), h = src.height();
    const int len = rows ? h : w;
    // Premultiplied alpha keeps the smooth scaling below from bleeding the colour of transparent
    // pixels into the edges.
    QImage out(rows ? QSize(w, target) : QSize(target, h), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Lets one piece of code serve both directions: a band is a run of full rows or of full
    // columns, starting at `at`.
    auto band = [&](int at, int size) { return rows ? QRect(0, at, w, size) : QRect(at, 0, size, h); };
    QPainter p(&out);
    // Source mode copies colour and alpha as they are, so a piece replaces what lies under it
    // instead of blending with it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const int edge = std::min(fixed, len);
    p.drawImage(band(0, edge).topLeft(), src.copy(band(0, edge)));
    // With a 30 pixel source, a border of 10 and a target of 100, the middle 10 pixels are
    // stretched to 80 and drawn at 10, and the far border lands at 90.
    const int middle = len - 2 * fixed;
    if (middle > 0) {
        const QImage piece = src.copy(band(fixed, middle));
        const QSize to = rows ? QSize(w, target - 2 * fixed) : QSize(target - 2 * fixed, h);
        p.drawImage(band(fixed, 0).topLeft(), piece.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    p.drawImage(band(target - fixed, 0).topLeft(), src.copy(band(len - edge, edge)));
    return out;
}

// Draws the picture into the rectangle, scaling only when the sizes differ.
void DrawInto(QPainter& p, const QRect& target, const QImage& pic) {
    if (target.isEmpty()) return;
    // Equal sizes take the unscaled path, which keeps the pixels sharp; smoothing is only switched
    // on for a real scale, and save/restore keeps that hint from reaching later drawing.
    if (pic.size() == target.size()) {
        p.drawImage(target.topLeft(), pic);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, pic);
    p.restore();
}

void DrawCentredIcon(QPainter& p, QSize area, const QImage& icon, int dx, int dy) {
    if (!Usable(icon)) return;
    // An icon larger than the area gets a negative start and is cropped on both sides: 60 wide in
    // 50 starts at -5 before the offset.
    p.drawImage((area.width() - icon.width()) / 2 + dx, (area.height() - icon.height()) / 2 + dy, icon);
}

}  // namespace imgbtn_detail
using namespace imgbtn_detail;

// ---------------------------------------------------------------------------------------------
// TVornGraphicControl

TVornGraphicControl::TVornGraphicControl(QWidget* parent) : QWidget(parent) {
    // Windowless look: no background of our own, the parent shows through the unpainted pixels.
    setAutoFillBackground(false);
    // Without tracking Qt sends moves only while a button is held, and MouseMove would stay silent
    // during plain hovering.
    setMouseTracking(true);
    resize(hint_);
}

// Returns early on an unchanged value to spare a repaint, as most setters here do.
void TVornGraphicControl::SetStretch(bool v) {
    if (stretch_ == v) return;
    stretch_ = v;
    update();
}

void TVornGraphicControl::SetTile(bool v) {
    if (tile_ == v) return;
    tile_ = v;
    update();
}

// The added 1 sends an odd leftover pixel to the left and top: a 41 wide picture in 50 gets (51 -
// 41) / 2 = 5 on the left and 4 on the right. A 60 wide picture in 50 starts at 0 and ends at 50,
// so the rectangle is smaller than the picture and DrawInto squeezes it to fit.
QRect TVornGraphicControl::PictureRect(QSize client, QSize picture, bool stretch) {
    if (stretch) return QRect(QPoint(0, 0), client);
    const int left = std::max(client.width() + 1 - picture.width(), 0) / 2;
    const int top = std::max(client.height() + 1 - picture.height(), 0) / 2;
    const int right = std::min(left + picture.width(), client.width());
    const int bottom = std::min(top + picture.height(), client.height());
    return QRect(left, top, right - left, bottom - top);
}

// Slices the height first and feeds that result to the width pass, so the corners stay unscaled
// when both passes run. A direction that is skipped keeps the source's size, and DrawInto then
// scales it plainly to the target.
QImage TVornGraphicControl::StretchWithFixedBorders(const QImage& src, QSize target, int fixedWidth, int fixedHeight) {
    if (!Usable(src)) return src;
    QImage cur = src;
    // The strict comparison leaves at least one pixel for the middle band; a border of 10 with a
    // target of 20 is therefore not sliced.
    if (fixedHeight > 0 && 2 * fixedHeight < target.height())
        cur = SliceStretch(cur.convertToFormat(QImage::Format_ARGB32_Premultiplied), target.height(), fixedHeight, true);
    if (fixedWidth > 0 && 2 * fixedWidth < target.width())
        cur = SliceStretch(cur.convertToFormat(QImage::Format_ARGB32_Premultiplied), target.width(), fixedWidth, false);
    return cur;
}

void TVornGraphicControl::paintEvent(QPaintEvent*) {
    if (painting_ || width() <= 0 || height() <= 0) return;
    // Clears the flag however the paint ends, even by an exception; a flag left set would make
    // every later paint return at once.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(painting_);
    // One off-screen image per paint, so a state change does not flicker.
    const qreal dpr = devicePixelRatioF();
    // The image has physical pixels, while the ratio set on it lets PaintTo work in logical ones:
    // a 50 x 50 control at ratio 2 gets 100 x 100 pixels but is still painted as 50 x 50.
    QImage off(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    off.setDevicePixelRatio(dpr);
    off.fill(Qt::transparent);
    {
        // This painter has its own scope because it must finish with the image before the image is
        // drawn onto the control.
        QPainter p(&off);
        PaintTo(p);
    }
    QPainter w(this);
    w.drawImage(0, 0, off);
}

void TVornGraphicControl::PaintPlaceholder(QPainter& p) const {
    p.save();
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // A one pixel pen draws the right and bottom lines at x + width and y + height, so the
    // rectangle is one smaller to keep them inside the control.
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.restore();
}

void TVornGraphicControl::PaintPicture(QPainter& p, const QImage& pic, int fixedWidth, int fixedHeight) const {
    // Tiling wins over stretching: the texture brush repeats the picture at its own size from the
    // top left corner, and the fixed borders play no part.
    if (tile_) {
        p.fillRect(rect(), QBrush(pic));
        return;
    }
    const QRect target = PictureRect(size(), pic.size(), stretch_);
    if (stretch_)
        DrawInto(p, target, StretchWithFixedBorders(pic, target.size(), fixedWidth, fixedHeight));
    else
        DrawInto(p, target, pic);
}

void TVornGraphicControl::SizeToPicture(const QImage& pic, bool exact) {
    // An empty picture leaves the size alone; a zero-sized control could not be found again.
    if (!autoSize_ || !Usable(pic)) return;
    // For a 50 x 50 control and an 80 x 30 picture, exact gives 80 x 30 while growing gives 80 x
    // 50.
    const QSize s = exact ? pic.size() : size().expandedTo(pic.size());
    // The hint is stored before the resize and updateGeometry, so a layout that asks again gets
    // the new size.
    hint_ = s;
    if (s != size()) resize(s);
    updateGeometry();
}

// Compares addresses, not pixels. New content in the image already on show is repainted through
// pictureChanged instead.
void TVornGraphicControl::setCurrent(const QImage* img) {
    if (current_ == img) return;
    current_ = img;
    update();
}

void TVornGraphicControl::pictureChanged(QImage* which, bool exact) {
    if (!Usable(*which)) {
        // Letting go of the emptied picture makes the next PaintTo fall back to the descendant's
        // base picture, or to the placeholder when that is empty too.
        if (current_ == which) current_ = nullptr;
    } else {
        SizeToPicture(*which, exact);
    }
    update();
    emit PictureChange();
}

// The disabled picture only stands in for the result; current_ is left alone, so it shows again
// once the control is enabled.
const QImage* TVornGraphicControl::PictureOnShow(const QImage& disabled) const {
    const QImage* pic = current_;
    if (!isEnabled() && Usable(disabled)) pic = &disabled;
    return pic && Usable(*pic) ? pic : nullptr;
}

void TVornGraphicControl::mousePressEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    if (e->button() == Qt::LeftButton) pressed_ = true;
    DoMouseDown(e->button(), e->position().toPoint());
}

// Clears pressed_ before Click is emitted, so a press counts for one click at most. A left release
// outside the control gives no Click but still reaches DoMouseUp, as does the release of another
// button.
void TVornGraphicControl::mouseReleaseEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    const QPoint pos = e->position().toPoint();
    // A press and release of the left button within the control is a click; the click comes
    // before the mouse-up event, as the platform orders them.
    if (e->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (rect().contains(pos)) emit Click();
    }
    DoMouseUp(e->button(), pos);
}

// Qt sends this event in place of the second press, so pressed_ stays false and the release that
// follows gives no second Click. DoMouseDown still runs, which shows the pressed picture again.
void TVornGraphicControl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    emit DblClick();
    DoMouseDown(e->button(), e->position().toPoint());
}

void TVornGraphicControl::mouseMoveEvent(QMouseEvent* e) {
    if (isEnabled()) emit MouseMove(e->position().toPoint());
}

void TVornGraphicControl::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    if (isEnabled()) DoMouseEnter();
}

void TVornGraphicControl::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (isEnabled()) DoMouseLeave();
}

void TVornGraphicControl::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // Forgets a press that was under way, so a release after the control is enabled again does
        // not count as a click.
        pressed_ = false;
        DoEnabledChanged(isEnabled());
    }
}

// ---------------------------------------------------------------------------------------------
// TImageButton

TImageButton::TImageButton(QWidget* parent) : TVornGraphicControl(parent) {}

void TImageButton::SetBitmap(const QImage& img) {
    bitmap_ = img;
    // Fits the control exactly to the normal picture first; pictureChanged alone would only grow
    // it. The other pictures of this button go through pictureChanged only and can enlarge the
    // control but not shrink it.
    SizeToPicture(bitmap_, true);
    pictureChanged(&bitmap_);
}
void TImageButton::SetBitmapOver(const QImage& img) {
    over_ = img;
    pictureChanged(&over_);
}
void TImageButton::SetBitmapDown(const QImage& img) {
    down_ = img;
    pictureChanged(&down_);
}
void TImageButton::SetBitmapUp(const QImage& img) {
    up_ = img;
    pictureChanged(&up_);
}
void TImageButton::SetBitmapDisabled(const QImage& img) {
    disabled_ = img;
    pictureChanged(&disabled_);
}

void TImageButton::DoMouseEnter() {
    if (Usable(over_)) setCurrent(&over_);
    TVornGraphicControl::DoMouseEnter();
}

// Returns to the normal picture whatever was showing, the pressed one included; without a usable
// normal picture the current one stays.
void TImageButton::DoMouseLeave() {
    if (Usable(bitmap_)) setCurrent(&bitmap_);
    TVornGraphicControl::DoMouseLeave();
}

void TImageButton::DoMouseDown(Qt::MouseButton b, QPoint pos) {
    // This button tells its listeners before it shows the pressed picture.
    TVornGraphicControl::DoMouseDown(b, pos);
    if (b == Qt::LeftButton && Usable(down_)) setCurrent(&down_);
}

// Takes the first usable picture of up, over and normal that is not already showing. With the down
// picture on show and no up picture set, the over picture appears; when nothing qualifies, or
// another button was released, no MouseUp is emitted.
void TImageButton::DoMouseUp(Qt::MouseButton b, QPoint pos) {
    if (b != Qt::LeftButton) return;
    for (const QImage* img : {&up_, &over_, &bitmap_}) {
        if (Usable(*img) && current_ != img) {
            setCurrent(img);
            TVornGraphicControl::DoMouseUp(b, pos);  // only a switched picture is reported
            return;
        }
    }
}

// Resets the button to a resting picture, so a hover or pressed picture does not survive the
// change. Disabling without a disabled picture falls through to the normal one.
void TImageButton::DoEnabledChanged(bool enabled) {
    if (!enabled && Usable(disabled_))
        current_ = &disabled_;
    else if (Usable(bitmap_))
        current_ = &bitmap_;
    update();
}

void TImageButton::PaintTo(QPainter& p) {
    // Covers the first paint and a picture that lost its pixels. If the normal picture is empty as
    // well, PictureOnShow returns null and the placeholder is drawn.
    if (!current_ || current_->width() < 1) current_ = &bitmap_;
    const QImage* pic = PictureOnShow(disabled_);
    if (!pic) {
        PaintPlaceholder(p);
        return;
    }
    PaintPicture(p, *pic, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// TPNGPictureControl

TPNGPictureControl::TPNGPictureControl(QWidget* parent) : TVornGraphicControl(parent) {}

void TPNGPictureControl::SetIcon(const QImage& img) {
    icon_ = img;
    update();
}

void TPNGPictureControl::SetIconOffset(int x, int y) {
    if (iconX_ == x && iconY_ == y) return;
    iconX_ = x;
    iconY_ = y;
    update();
}

void TPNGPictureControl::SetFixedWidth(int v) {
    // Limits the value before comparing, so setting -5 on a stored 0 counts as no change. Zero
    // turns slicing off for this direction.
    v = std::max(v, 0);
    if (fixedWidth_ == v) return;
    fixedWidth_ = v;
    update();
}

void TPNGPictureControl::SetFixedHeight(int v) {
    v = std::max(v, 0);
    if (fixedHeight_ == v) return;
    fixedHeight_ = v;
    update();
}

void TPNGPictureControl::PaintIcon(QPainter& p) const { DrawCentredIcon(p, size(), icon_, iconX_, iconY_); }

// ---------------------------------------------------------------------------------------------
// TPNGImageButton

TPNGImageButton::TPNGImageButton(QWidget* parent) : TPNGPictureControl(parent) {}

void TPNGImageButton::SetPngImg(const QImage& img) {
    png_ = img;
    // The normal picture sets the exact size in this one call; the other states use the default
    // and only let the control grow.
    pictureChanged(&png_, true);
}
void TPNGImageButton::SetPngOver(const QImage& img) {
    over_ = img;
    pictureChanged(&over_);
}
void TPNGImageButton::SetPngDown(const QImage& img) {
    down_ = img;
    pictureChanged(&down_);
}
void TPNGImageButton::SetPngUp(const QImage& img) {
    up_ = img;
    pictureChanged(&up_);
}
void TPNGImageButton::SetPngDisabled(const QImage& img) {
    disabled_ = img;
    pictureChanged(&disabled_);
}

void TPNGImageButton::SetPopupArrow(const QImage& img) {
    arrow_ = img;
    update();
}

// Defined here rather than in the header because converting the QPointer needs the full QMenu
// type, which the header only declares.
QMenu* TPNGImageButton::PopupMenu() const { return popupMenu_; }

void TPNGImageButton::SetPopupMenu(QMenu* menu) {
    // The QPointer does not own the menu and turns null when the menu is destroyed, so the checks
    // before painting and popping up stay valid.
    popupMenu_ = menu;
    if (menu) update();
}

void TPNGImageButton::SetPopupArrowOffset(int x, int y) {
    if (arrowX_ == x && arrowY_ == y) return;
    arrowX_ = x;
    arrowY_ = y;
    update();
}

// Colours stay and only alpha shrinks, by integer division: 255 becomes 85 and 128 becomes 42.
// Writing through scanLine detaches the copy, so the source keeps its pixels even when the
// conversion had nothing to change.
QImage TPNGImageButton::MakeDisabledPng(const QImage& src) {
    if (src.isNull() || IsPalette(src)) return src.copy();
    QImage img = src.convertToFormat(QImage::Format_ARGB32);  // straight alpha: colours stay exact
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) / 3);
    }
    return img;
}

void TPNGImageButton::contextMenuEvent(QContextMenuEvent* e) {
    if (popupMenu_ && isEnabled()) {
        // popup() returns at once, unlike exec(), so this handler does not wait for the menu to
        // close.
        popupMenu_->popup(e->globalPos());
        e->accept();
        return;
    }
    // An ignored event travels on to the parent widget, which can then show a menu of its own.
    e->ignore();
}

void TPNGImageButton::DoMouseEnter() {
    if (Usable(over_)) setCurrent(&over_);
    TVornGraphicControl::DoMouseEnter();
}

void TPNGImageButton::DoMouseLeave() {
    if (Usable(png_)) setCurrent(&png_);
    TVornGraphicControl::DoMouseLeave();
}

// Switches the picture before the signal goes out, so a listener already sees the pressed picture
// in Current(); TImageButton does it the other way round.
void TPNGImageButton::DoMouseDown(Qt::MouseButton b, QPoint pos) {
    if (b == Qt::LeftButton && Usable(down_)) setCurrent(&down_);
    TVornGraphicControl::DoMouseDown(b, pos);
}

// Picks the picture in the same order as TImageButton, but MouseUp is emitted for each button and
// whether or not a picture was switched.
void TPNGImageButton::DoMouseUp(Qt::MouseButton b, QPoint pos) {
    if (b == Qt::LeftButton) {
        for (const QImage* img : {&up_, &over_, &png_}) {
            if (Usable(*img) && current_ != img) {
                setCurrent(img);
                break;
            }
        }
    }
    TVornGraphicControl::DoMouseUp(b, pos);
}

void TPNGImageButton::DoEnabledChanged(bool enabled) {
    if (enabled) {
        if (Usable(png_)) current_ = &png_;
    } else {
        // The faded picture is made once, when none was given.
        if (!Usable(disabled_)) disabled_ = MakeDisabledPng(png_);
        current_ = &disabled_;
    }
    update();
}

void TPNGImageButton::PaintTo(QPainter& p) {
    // Also covers disabling before a picture was set: the faded copy is then empty, and the normal
    // picture is tried instead.
    if (!current_ || current_->width() < 1) current_ = &png_;
    const QImage* pic = PictureOnShow(disabled_);
    if (!pic) {
        PaintPlaceholder(p);
        return;
    }
    PaintPicture(p, *pic, fixedWidth_, fixedHeight_);
    // The arrow keeps 5 pixels from the right edge before its offset: in a 100 wide control a 10
    // wide arrow starts at 85.
    if (isEnabled() && popupMenu_ && Usable(arrow_))
        p.drawImage(width() + arrowX_ - arrow_.width() - 5, (height() - arrow_.height()) / 2 + arrowY_, arrow_);
    PaintIcon(p);
}

// ---------------------------------------------------------------------------------------------
// TPNGImageButtonEx

TPNGImageButtonEx::TPNGImageButtonEx(QWidget* parent) : TPNGImageButton(parent) {}

void TPNGImageButtonEx::SetCaption(const QString& text) {
    if (caption_ == text) return;
    caption_ = text;
    update();
}

void TPNGImageButtonEx::SetCaptionOffset(int x, int y) {
    if (captionX_ == x && captionY_ == y) return;
    captionX_ = x;
    captionY_ = y;
    update();
}

void TPNGImageButtonEx::SetAlignment(Qt::Alignment a) {
    if (alignment_ == a) return;
    alignment_ = a;
    update();
}

void TPNGImageButtonEx::SetFontSpace(int v) {
    if (fontSpace_ == v) return;
    fontSpace_ = v;
    update();
}

// Only switching on inside a group touches the siblings. They are switched off through this same
// method with false, so the calls do not bounce back.
void TPNGImageButtonEx::SetDown(bool v) {
    if (isDown_ == v) return;
    isDown_ = v;
    update();
    if (v && groupIndex_ != 0) releaseGroupSiblings();
}

// Looks only at direct children of the same parent, so equal group numbers under different parents
// do not affect each other. A button without a parent has no siblings to release.
void TPNGImageButtonEx::releaseGroupSiblings() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    for (auto* sibling : parent->findChildren<TPNGImageButtonEx*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sibling == this || sibling->groupIndex_ != groupIndex_) continue;
        sibling->SetDown(false);
        // SetDown changes only the flag, so the sibling's pressed picture has to be replaced here.
        if (sibling->png_.width() > 0) sibling->setCurrent(&sibling->png_);
    }
}

// For a 40 wide text in a 100 wide control, x is 2 on the left, 58 on the right and 30 when
// centred. The height is centred in all three cases.
QPoint TPNGImageButtonEx::CaptionOrigin(QSize text) const {
    int x = (width() - text.width()) / 2;
    if (alignment_ & Qt::AlignLeft)
        x = 2;
    else if (alignment_ & Qt::AlignRight)
        x = width() - text.width() - 2;
    return {x, (height() - text.height()) / 2};
}

// Draws the caption last, above picture, arrow and icon, and also above the placeholder when there
// is no picture.
void TPNGImageButtonEx::PaintTo(QPainter& p) {
    TPNGImageButton::PaintTo(p);
    if (caption_.isEmpty()) return;
    const QFontMetrics fm(font());
    const QPoint at = CaptionOrigin(QSize(fm.horizontalAdvance(caption_), fm.height())) + QPoint(captionX_, captionY_);
    p.save();
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setBrush(Qt::NoBrush);
    // A centred caption wider than the control starts at a negative x; the clip trims both ends.
    p.setClipRect(rect());
    // drawText takes the baseline, not the top of the text, hence the added ascent.
    p.drawText(at.x(), at.y() + fm.ascent(), caption_);
    p.restore();
}

void TPNGImageButtonEx::DoMouseEnter() {
    // A pressed group button keeps its picture under the mouse.
    if (downInGroup())
        TVornGraphicControl::DoMouseEnter();
    else
        TPNGImageButton::DoMouseEnter();
}

void TPNGImageButtonEx::DoMouseLeave() {
    if (downInGroup())
        TVornGraphicControl::DoMouseLeave();
    else
        TPNGImageButton::DoMouseLeave();
}

void TPNGImageButtonEx::DoMouseDown(Qt::MouseButton b, QPoint pos) {
    TPNGImageButton::DoMouseDown(b, pos);
    // The base call has already emitted MouseDown, and a listener may have disabled the button
    // meanwhile, so the enabled state is checked again. Without a down picture or a group the
    // button does not latch.
    if (b == Qt::LeftButton && isEnabled() && Usable(down_) && groupIndex_ != 0 && !isDown_) {
        isDown_ = true;
        update();
        releaseGroupSiblings();
    }
}

// While the button is down neither the picture switch nor the MouseUp signal happens; Click still
// comes, because mouseReleaseEvent emits it before this hook.
void TPNGImageButtonEx::DoMouseUp(Qt::MouseButton b, QPoint pos) {
    if (!isDown_) TPNGImageButton::DoMouseUp(b, pos);
}

// ---------------------------------------------------------------------------------------------
// TPNGImageState

TPNGImageState::TPNGImageState(QWidget* parent) : TPNGPictureControl(parent) {}

void TPNGImageState::SetPngState1(const QImage& img) {
    state1_ = img;
    // Each state picture sizes the control exactly when it is set, even if another state is on
    // show, so the last one set decides the size.
    SizeToPicture(state1_, true);
    pictureChanged(&state1_);
}
void TPNGImageState::SetPngState2(const QImage& img) {
    state2_ = img;
    SizeToPicture(state2_, true);
    pictureChanged(&state2_);
}
void TPNGImageState::SetPngState3(const QImage& img) {
    state3_ = img;
    SizeToPicture(state3_, true);
    pictureChanged(&state3_);
}
void TPNGImageState::SetStateDisabled(const QImage& img) {
    disabled_ = img;
    pictureChanged(&disabled_);
}

// An index of 5 is treated as 1. The empty check comes before anything is stored, so a refused
// state changes neither index nor picture.
void TPNGImageState::SetStateIndex(int v) {
    const int index = (v == 2 || v == 3) ? v : 1;
    const QImage* pick = index == 2 ? &state2_ : index == 3 ? &state3_ : &state1_;
    if (!Usable(*pick)) return;
    stateIndex_ = index;
    if (current_ == pick) return;
    current_ = pick;
    update();
}

void TPNGImageState::PaintTo(QPainter& p) {
    // No state is selected at the start, so the first paint adopts state 1 once it has pixels.
    if (!current_ && Usable(state1_)) current_ = &state1_;
    const QImage* pic = PictureOnShow(disabled_);
    if (!pic) {
        PaintPlaceholder(p);
        return;
    }
    PaintPicture(p, *pic, fixedWidth_, fixedHeight_);
    PaintIcon(p);
}

}  // namespace qwt::kit
