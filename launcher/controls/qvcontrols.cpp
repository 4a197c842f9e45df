/*
 * Gives widget-based controls margins, batched geometry changes, parent-relative anchoring and
 * custom hit testing, and draws the face of a speed button. The setters for single edges all go
 * through SetBounds, which either moves the widget or, inside an update, stores the rectangle for
 * EndUpdate. Anchoring works from a reference taken after a placement: the parent's size and the
 * centre of the margin rectangle. An event filter on the parent reports its resizes, and the
 * control is then placed from that reference, which is taken anew. The button part picks colours
 * from its state and paints either a banded or a flat face.
 */
#include "launcher/controls/qvcontrols.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include "viewfw/controls/kitdraw.h"

namespace qwt::launcher {

// ---- margins

TQvMargins& TQvMargins::operator=(const TQvMargins& other) {
    // OnChange and the owner are not copied, so the target keeps reporting to its own control. All
    // four sides are set before the single notification.
    if (this == &other) return *this;
    left_ = other.left_;
    top_ = other.top_;
    right_ = other.right_;
    bottom_ = other.bottom_;
    changed();
    return *this;
}

void TQvMargins::setSide(int& side, int v) {
    // Clamping comes before the comparison, so setting -5 on a side that is already 0 counts as no
    // change.
    if (v < 0) v = 0;
    if (side == v) return;
    side = v;
    changed();
}

void TQvMargins::changed() {
    // The callback runs even without an owner; only the parent's layout needs one.
    if (OnChange) OnChange();
    QWidget* parent = owner_ ? owner_->parentWidget() : nullptr;
    if (!parent) return;
    if (parent->layout()) parent->layout()->invalidate();
    parent->updateGeometry();
}

// ---- graphic control

TQvGraphicControl::TQvGraphicControl(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    // A margin change alters MarginRect, so the anchor reference must be taken again.
    margins_.OnChange = [this] { UpdateAnchorRules(); };
    // The parent passed to the constructor needs its filter installed here; the ParentChange event
    // covers later moves to another parent.
    watchParent();
}

TQvGraphicControl::~TQvGraphicControl() {
    if (watched_) watched_->removeEventFilter(this);
}

void TQvGraphicControl::SetMargins(const TQvMargins& m) { margins_ = m; }

// While an update is open the getters return the pending rectangle, so several setters in a row
// build on each other although the widget has not moved yet.
int TQvGraphicControl::GetLeft() const { return updateDepth_ > 0 ? saved_.x() : x(); }
int TQvGraphicControl::GetTop() const { return updateDepth_ > 0 ? saved_.y() : y(); }
int TQvGraphicControl::GetWidth() const { return updateDepth_ > 0 ? saved_.width() : width(); }
int TQvGraphicControl::GetHeight() const { return updateDepth_ > 0 ? saved_.height() : height(); }

void TQvGraphicControl::SetLeft(int v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
void TQvGraphicControl::SetTop(int v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
void TQvGraphicControl::SetWidth(int v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
void TQvGraphicControl::SetHeight(int v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }

void TQvGraphicControl::SetBounds(int left, int top, int w, int h) {
    // Compares with the pending rectangle during an update and with the real geometry otherwise.
    if (left == GetLeft() && top == GetTop() && w == GetWidth() && h == GetHeight()) return;
    if (updateDepth_ > 0) {
        saved_ = QRect(left, top, w, h);
        return;
    }
    setGeometry(left, top, w, h);
    UpdateAnchorRules();
}

void TQvGraphicControl::BeginUpdate() {
    // Only the outermost call takes the snapshot; a nested one would otherwise discard changes
    // already pending.
    if (updateDepth_ == 0) saved_ = geometry();
    ++updateDepth_;
}

void TQvGraphicControl::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // The depth is 0 by now, so SetBounds compares with the live geometry and really moves the
    // widget, or does nothing if the result is the same.
    const QRect r = saved_;
    SetBounds(r.x(), r.y(), r.width(), r.height());
}

void TQvGraphicControl::CancelUpdate() {
    // Closes one level without applying anything. Ending the last level this way drops the pending
    // rectangle, but an outer EndUpdate still applies it.
    if (updateDepth_ > 0) --updateDepth_;
}

void TQvGraphicControl::SetSkinGroup(const QString& group) {
    if (group == skinGroup_) return;
    skinGroup_ = group;
    emit Changed();
}

void TQvGraphicControl::SkinChanged(int index, const QString& group) {
    // Group names match regardless of case here, while SetSkinGroup treats a change of case as a
    // new name.
    if (QString::compare(group, skinGroup_, Qt::CaseInsensitive) == 0) ApplySkin(index);
}

void TQvGraphicControl::ApplySkin(int) {}

void TQvGraphicControl::SetAnchors(TQvAnchors a) {
    if (a == anchors_) return;
    anchors_ = a;
    UpdateAnchorRules();
}

// The bounds grown by the margins: left 10 and width 50 with side margins 4 and 6 give x 6 and
// width 60.
QRect TQvGraphicControl::MarginRect() const {
    return QRect(GetLeft() - margins_.Left(), GetTop() - margins_.Top(),
                 GetWidth() + margins_.Left() + margins_.Right(), GetHeight() + margins_.Top() + margins_.Bottom());
}

void TQvGraphicControl::UpdateAnchorRules() {
    QWidget* parent = parentWidget();
    // Skipped during an anchor move, so that nothing set off by setGeometry replaces the reference
    // halfway.
    if (anchorMove_ || !parent) return;
    const QRect r = MarginRect();
    anchorOrigin_ = QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
    // Left and top anchoring needs no reaction to the parent, so an invalid size is stored and
    // followParent returns at once.
    parentSize_ = anchors_ == (akLeft | akTop) ? QSize() : parent->size();
}

// Moves or stretches the control for the parent's new size as its anchors say; a side without
// either anchor keeps the centre at the same proportion of the parent.
void TQvGraphicControl::followParent(QSize newSize) {
    if (!parentSize_.isValid() || parentSize_ == newSize || updateDepth_ > 0) return;
    QRect r = MarginRect();
    const int dw = newSize.width() - parentSize_.width(), dh = newSize.height() - parentSize_.height();
    if (anchors_ & akRight) {
        if (anchors_ & akLeft)
            r.setWidth(r.width() + dw);
        else
            r.moveLeft(r.x() + dw);
    } else if (!(anchors_ & akLeft) && parentSize_.width() > 0) {
        // Scales the centre, then steps back half the width: centre 50 in a parent growing from
        // 200 to 300 becomes 75, so a 20 wide rectangle starts at 65. The check above keeps the
        // division from a zero width.
        r.moveLeft(anchorOrigin_.x() * newSize.width() / parentSize_.width() - r.width() / 2);
    }
    if (anchors_ & akBottom) {
        if (anchors_ & akTop)
            r.setHeight(r.height() + dh);
        else
            r.moveTop(r.y() + dh);
    } else if (!(anchors_ & akTop) && parentSize_.height() > 0) {
        r.moveTop(anchorOrigin_.y() * newSize.height() / parentSize_.height() - r.height() / 2);
    }
    anchorMove_ = true;
    // The anchors worked on the margin rectangle, so the margins are taken off again for the
    // widget itself.
    setGeometry(r.x() + margins_.Left(), r.y() + margins_.Top(), r.width() - margins_.Left() - margins_.Right(),
                r.height() - margins_.Top() - margins_.Bottom());
    anchorMove_ = false;
    // Makes the new size the base for the next resize; otherwise the same difference would be
    // added again.
    UpdateAnchorRules();
}

void TQvGraphicControl::watchParent() {
    QWidget* parent = parentWidget();
    // The old parent's filter must go first, or its resizes would still reach this control.
    if (parent == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = parent;
    if (watched_) watched_->installEventFilter(this);
    UpdateAnchorRules();
}

bool TQvGraphicControl::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watched_ && e->type() == QEvent::Resize) followParent(watched_->size());
    // The event is only observed; the parent still handles its own resize.
    return QWidget::eventFilter(watched, e);
}

bool TQvGraphicControl::HitTest(QPoint pos) const {
    if (OnHitTest) {
        bool hit = true, done = false;
        OnHitTest(pos, hit, done);
        // The handler's verdict counts only if it sets done; otherwise the plain rectangle
        // decides.
        if (done) return hit;
    }
    return rect().contains(pos);
}

bool TQvGraphicControl::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ParentChange: watchParent(); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (!HitTest(me->position().toPoint())) {
                // An ignored mouse event is passed on by Qt to the parent, so a miss acts as if
                // the control were not there. Enter and leave events are not tested this way.
                e->ignore();
                return false;
            }
            break;
        }
        default: break;
    }
    return QWidget::event(e);
}

// QWidget's own handler would ignore the press and let it travel on to the parent.
void TQvGraphicControl::mousePressEvent(QMouseEvent* e) { e->accept(); }
void TQvGraphicControl::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void TQvGraphicControl::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    hovered_ = true;
    emit MouseEnter();
}

void TQvGraphicControl::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    hovered_ = false;
    emit MouseLeave();
}

// ---- modal speed button

TModalSpeedButton::TModalSpeedButton(QWidget* parent) : kit::TQWTSpeedButton(parent) {
    resize(67, 22);
    unsetCursor();
    SetColor(0xFCDBC9);
    SetColorWhenDown(0xFAC0A2);
    SetHotTrackColor(0xFAC0A2);
    SetLightColor(kit::clWhite);
    SetShadowColor(0xBC8263);
    SetDisableFontColor(0x878787);
    SetBorderFocusColor(0xEEC477);
    SetFontColor(kit::clBlack);
}

void TModalSpeedButton::SetColor(TColor c) {
    if (c == Color()) return;
    kit::TQWTSpeedButton::SetColor(c);
    // Choosing a colour by hand drops the skin index; setting the same colour again leaves it
    // alone.
    SetSkinIndex(-1);
    redraw();
}

void TModalSpeedButton::SetColorStyle(TModalColorStyle s) {
    colorStyle_ = s;
    // The custom style is only remembered here and not handed to the base class.
    if (s != TModalColorStyle::lcsCustom) kit::TQWTSpeedButton::SetColorStyle(s);
    SetSkinIndex(-1);
    redraw();
}

TColor TModalSpeedButton::FaceColor() const {
    const bool pressed = isEnabled() && Down();
    // The pressed colour wins over the hot one, and clNone makes the choice fall through to the
    // next. A disabled button never shows as pressed.
    if (pressed && ColorWhenDown() != kit::clNone) return ColorWhenDown();
    if (Hot() && HotTrackColor() != kit::clNone) return HotTrackColor();
    return Color();
}

int TModalSpeedButton::GlyphFrame() const { return kit::SpeedButtonImageIndex(NumGlyphs(), isEnabled(), Hot(), isEnabled() && Down()); }

TColor TModalSpeedButton::CaptionColor() const { return isEnabled() ? FontColor() : DisableFontColor(); }

namespace {

// 32 equal bands from one colour to another down the rectangle (right and bottom outside).
void QvFillBands(QPainter& p, int left, int top, int right, int bottom, TColor from, TColor to) {
    constexpr int kBands = 32;
    const int h = bottom - top;
    if (h <= 0 || right <= left) return;
    const TColor a = kit::ColorToRGB(from), b = kit::ColorToRGB(to);
    for (int i = 0; i < kBands; ++i) {
        const int y0 = top + i * h / kBands, y1 = top + (i + 1) * h / kBands;
        // Heights under 32 leave some bands without rows: with 20 rows, band 0 covers 0 to 0 and
        // is skipped.
        if (y1 <= y0) continue;
        // Dividing by 31 makes the last band reach the end colour exactly; from 200 to 100, band
        // 10 gives 168.
        auto mix = [i](int x, int y) { return x + (y - x) * i / (kBands - 1); };
        const TColor c = kit::RGB(mix(kit::GetRValue(a), kit::GetRValue(b)), mix(kit::GetGValue(a), kit::GetGValue(b)),
                                  mix(kit::GetBValue(a), kit::GetBValue(b)));
        p.fillRect(left, y0, right - left, y1 - y0, kit::ToQColor(c));
    }
}

}  // namespace

void TModalSpeedButton::DrawFace(QPainter& p, int w, int h, bool down) {
    const TColor face = FaceColor();
    const bool modern = Style() == TQWTSpeedButtonStyle::bsModern;
    const int o = down && Style() != TQWTSpeedButtonStyle::bsEncarta ? 1 : 0;
    if (!Transparent()) {
        if (modern) {
            // The light-to-face part takes the top quarter, one pixel more when pressed: 5 or 6
            // for a height of 22.
            const int split = h / 4 + o;
            QvFillBands(p, 2, 2, w - 2, split, LightColor(), face);
            QvFillBands(p, 2, split, w - 2, h - 1, face, LightColor());
        } else {
            p.fillRect(0, 0, w, h, kit::ToQColor(face));
        }
    }
    // Without this the frame rectangles could be filled and cover the face.
    p.setBrush(Qt::NoBrush);
    if (modern) {
        p.setPen(kit::ToQColor(down ? ShadowColor() : face));
        p.drawRect(1, 1, w - 3, h - 3);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(kit::ToQColor(ShadowColor()));
        p.drawRoundedRect(QRectF(0, 0, w - 1, h - 1), 3, 3);
        return;
    }
    // A flat button shows its edge only while hot or pressed.
    if (Flat() && !Hot() && !down) return;
    const bool focused = hasFocus();
    const int pw = focused && BoldFocusBorder() ? 2 : 1;
    // Focus overrides the border setting; without a border the edges take the face colour and
    // blend into it.
    const TColor light = focused ? BorderFocusColor() : HasBorder() ? LightColor() : face;
    const TColor shadow = focused ? BorderFocusColor() : HasBorder() ? ShadowColor() : face;
    const QColor topLeft = kit::ToQColor(down ? shadow : light), bottomRight = kit::ToQColor(down ? light : shadow);
    p.fillRect(0, 0, w, pw, topLeft);
    p.fillRect(0, 0, pw, h, topLeft);
    // Drawn after the top and left edges, so these two own the shared corners at top right and
    // bottom left.
    p.fillRect(w - pw, 0, pw, h, bottomRight);
    p.fillRect(0, h - pw, w, pw, bottomRight);
}

}  // namespace qwt::launcher
