/*
 * Implements an owner-drawn push button and an underlined tab. The button's setters store a value
 * and ask for a repaint; its paintEvent composes face, caption and glyph in a pixmap, with face
 * and caption colours picked by SpeedButtonColorsFor from kind, enabled and hot state. Mouse,
 * keyboard and caption accelerator all end in doClick, which takes the focus, opens the menu and
 * emits clicked. Buttons of a group, and likewise tabs, find each other among the direct children
 * of their parent. A tab reports a click but changes its active state only through SetActive.
 */
#include "viewfw/controls/speedbutton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <array>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

constexpr TColor kButtonWhite = 0xFFFFFF;

// The rows below are filled by position, so a change in field order must be made in every row.
// lightShadow is one value that applySkin copies to both the light and the shadow colour.
struct SkinRow {
    TColor color, hot, down;
    bool hasBorder, boldFocusBorder;
    TColor lightShadow, focusBorder, font;
};
// Rows 0..8: borderless coloured faces with mostly white text; rows 9..17: white faces with a
// border and coloured text. Rows 6 and 16 are the two disabled skins.
constexpr std::array<SkinRow, 18> kSkins{{
    {0xCA8B41, 0xE19A4A, 0xAD7639, false, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0xE0B36F, 0xE2B571, 0xBA955D, false, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x80B887, 0x87C591, 0x699871, false, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x475BD2, 0x5166EA, 0x3C4EB3, false, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x51B7FF, 0x2DA8FE, 0x0999FF, false, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0x87E1FF, 0x50D3FE, 0x19C6FE, false, false, 0x000000, 0xEEC477, 0x2B6890},
    {0xCCCCCC, 0xC1C1C1, 0xAAAAAA, false, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0xD9D3C8, 0xCEC9C0, 0xC3BEB5, false, false, 0x000000, 0xEEC477, 0xFFFFFF},
    {0xC2B9AB, 0xB7B0A1, 0xABA396, false, false, 0x000000, 0xEEC477, 0x838383},
    {0xFFFFFF, 0xF9F3EC, 0xF5E8D8, true, false, 0xCB8D41, 0xCB8D41, 0xCB8D41},
    {0xFFFFFF, 0xFDF7F0, 0xF9F0E2, true, false, 0xDEB46F, 0xDEB46F, 0xDEB46F},
    {0xFFFFFF, 0xF2F8F3, 0xE6F1E7, true, false, 0x81B988, 0x81B988, 0x81B988},
    {0xFFFFFF, 0xECEEF9, 0xDADEF6, true, false, 0x435DCF, 0x435DCF, 0x435DCF},
    {0xFFFFFF, 0xEDF9FF, 0xDCF1FF, true, false, 0x53B7FF, 0x53B7FF, 0x53B7FF},
    {0xFFFFFF, 0xF3FCFF, 0xE7FAFF, true, false, 0x8AE0FE, 0x8AE0FE, 0x447AA9},
    {0xFFFFFF, 0xF5F5F5, 0xECECEC, true, false, 0xF5F5F5, 0xF5F5F5, 0x363636},
    {0xF8F8F8, 0xEDEDED, 0xD8D8D8, true, false, 0xDBDBDB, 0xDBDBDB, 0x000000},
    {0xF8F8F8, 0xFAF8F7, 0xF4F1ED, true, false, 0xC7BCA8, 0xC7BCA8, 0x888888},
}};

// Disabled corners: (columns inward, rows inward) from the corner pixel, 3 x 3.
using Corner3 = std::array<std::array<TColor, 3>, 3>;  // [column][row]
// The four blocks follow the corner numbers of CornerPixel. The innermost pixel of each, 0xF5F2F0,
// is also the first colour of the disabled set in SpeedButtonColorsFor, so the corners fade into
// it; change the two together.
constexpr std::array<Corner3, 4> kDisabledCorners{{
    {{{0xFFFFFF, 0xFBF9F9, 0xEBE8E7}, {0xFBF9F9, 0xE9E6E4, 0xF0ECEB}, {0xEBE8E7, 0xF0ECEB, 0xF5F2F0}}},
    {{{0xFFFFFF, 0xF8F8F6, 0xE9E6E4}, {0xF8F8F6, 0xEBE6E4, 0xF2EFED}, {0xEBE7E6, 0xF1EDEC, 0xF5F2F0}}},
    {{{0xFFFFFF, 0xF5F3F3, 0xEAE6E5}, {0xF3F1F1, 0xEAE7E5, 0xF2EEED}, {0xE8E5E4, 0xF4F0EE, 0xF5F2F0}}},
    {{{0xFFFFFF, 0xF3F0F0, 0xE9E5E4}, {0xF2EEEE, 0xECE8E6, 0xF3F1EE}, {0xE9E5E4, 0xF5F1EF, 0xF5F2F0}}},
}};

// Sets a pixel counted inward from one of the four corners (0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right).
void CornerPixel(QPainter& p, int corner, int dx, int dy, int w, int h, TColor c) {
    // On a button 60 wide and 32 high, dx = 2 from a right corner gives x = 57, and dy = 1 from a
    // bottom corner gives y = 30.
    const int x = (corner == 1 || corner == 3) ? w - 1 - dx : dx;
    const int y = (corner >= 2) ? h - 1 - dy : dy;
    DrawPixel(p, x, y, c);
}

// A disabled button gets just its 36 corner pixels here; its straight edges come from the
// rectangle in DrawFace. An enabled one gets two nested one-pixel rectangles, and then the corners
// are drawn over them, so the rectangles have to come first.
void DrawButtonFrame(QPainter& p, int w, int h, bool enabled, const SpeedButtonColors& c) {
    if (!enabled) {
        for (int corner = 0; corner < 4; ++corner)
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row) CornerPixel(p, corner, col, row, w, h, kDisabledCorners[corner][col][row]);
        return;
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(ToQColor(c.corner));
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(ToQColor(c.frame));
    p.drawRect(1, 1, w - 3, h - 3);
    struct Px {
        int x, y;
        char what;
    };
    // Offsets are counted inward from a corner: W is white, C the corner colour and F the frame
    // colour. Six white pixels cut the tip off and the others lead the two lines round it. The
    // pattern is symmetric in x and y, so one table serves all four corners.
    static constexpr Px pattern[] = {{0, 0, 'W'}, {1, 0, 'W'}, {2, 0, 'W'}, {0, 1, 'W'}, {1, 1, 'W'}, {2, 1, 'C'},
                                     {0, 2, 'W'}, {1, 2, 'C'}, {2, 2, 'F'}, {3, 2, 'C'}, {2, 3, 'C'}};
    for (int corner = 0; corner < 4; ++corner)
        for (const Px& px : pattern)
            CornerPixel(p, corner, px.x, px.y, w, h, px.what == 'W' ? kButtonWhite : px.what == 'C' ? c.corner : c.frame);
}

}  // namespace

// Being disabled outranks the kind, so every disabled button looks alike. Cancel, close and next
// have separate hot colours; any other kind takes the default set, which is the same hot or not.
SpeedButtonColors SpeedButtonColorsFor(TModalButtonKind kind, bool enabled, bool hot) {
    if (!enabled) return {0xF5F2F0, 0xE8E4E3, 0x999999, clNone};
    switch (kind) {
        case TModalButtonKind::mbkCancel:
            return hot ? SpeedButtonColors{0xFFF4EA, 0xF48542, 0xF48542, 0xFBD3BB}
                       : SpeedButtonColors{0xFFFFFF, 0xF48542, 0xF48542, 0xF9F8F8};
        case TModalButtonKind::mbkClose:
            return hot ? SpeedButtonColors{0xF9F6F4, 0xD8D3D1, 0x333333, 0xFBD3BB}
                       : SpeedButtonColors{0xFFFFFF, 0xD9D9D9, 0x333333, 0xF9F8F8};
        case TModalButtonKind::mbkNext:
            return hot ? SpeedButtonColors{0xE6F0FF, 0x086BFF, 0x086BFF, 0xFBD3BB}
                       : SpeedButtonColors{0xFFFFFF, 0x086BFF, 0x086BFF, 0xF9F8F8};
        default: return {0xDB7435, 0xDB7435, 0xFFFFFF, 0xF48542};
    }
}

// Strip order is normal, disabled, down, hot. An image is picked only if the strip is long enough:
// three images are needed for down and four for hot, so a hot button with three images shows image
// 0. Down wins over hot, and a disabled button with a single image shows that one.
int SpeedButtonImageIndex(int numGlyphs, bool enabled, bool hot, bool down) {
    if (enabled || numGlyphs < 2) {
        if (down && numGlyphs > 2) return 2;
        if (hot && numGlyphs > 3) return 3;
        return 0;
    }
    return 1;
}

TQWTSpeedButton::TQWTSpeedButton(QWidget* parent) : QWidget(parent) {
    resize(60, 32);
    SetDefaultFont(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// applySkin raises suspended_ while it changes many fields, so a half-applied skin asks for no
// repaint.
void TQWTSpeedButton::redraw() {
    if (!suspended_) update();
}

void TQWTSpeedButton::SetCaption(const QString& c) {
    if (c == caption_) return;
    caption_ = c;
    // The caption's accelerator ("&S") presses the button from anywhere on its window.
    const QKeySequence key = QKeySequence::mnemonic(c);
    // QKeySequence::mnemonic makes Alt+S of "&Save" and gives an empty sequence for a caption
    // without a marked letter.
    if (key.isEmpty()) {
        delete accelerator_;
    } else {
        if (!accelerator_) {
            // Created once as a child of the button; a later caption with another letter only
            // changes its key.
            accelerator_ = new QShortcut(this);
            connect(accelerator_, &QShortcut::activated, this, [this] {
                if (!isEnabled() || !isVisible()) return;
                // Shows the button pressed for the length of the click and then puts the earlier
                // state back. down_ is set directly, so siblings in the group are not released,
                // and repaint() is used because update() would not draw before the clicked
                // handlers have run.
                const bool wasDown = down_;
                down_ = true;
                repaint();
                doClick();
                down_ = wasDown;
                repaint();
            });
        }
        accelerator_->setKey(key);
    }
    redraw();
}
void TQWTSpeedButton::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    redraw();
}
void TQWTSpeedButton::SetLayout(TQWTSpeedButtonLayout l) {
    layout_ = l;
    redraw();
}
void TQWTSpeedButton::SetButtonKind(TModalButtonKind k) {
    kind_ = k;
    redraw();
}
void TQWTSpeedButton::SetNumGlyphs(int n) {
    numGlyphs_ = n;
    redraw();
}
// Assumes square images side by side: a strip of 64 x 16 counts as 4. The count replaces one set
// before, so for other shapes SetNumGlyphs must be called after this. A null pixmap gives 0, and
// paintEvent then draws no glyph.
void TQWTSpeedButton::SetGlyph(const QPixmap& g) {
    glyph_ = g;
    numGlyphs_ = g.isNull() || g.height() == 0 ? 0 : g.width() / g.height();
    redraw();
}
// Leaves the image count alone, although paintEvent prefers this pixmap and divides it by the same
// numGlyphs_; the count must therefore fit this strip too.
void TQWTSpeedButton::SetGlyphNew(const QPixmap& g) {
    glyphNew_ = g;
    redraw();
}
void TQWTSpeedButton::SetFontColor(TColor c) {
    if (StoreChanged(fontColor_, c)) redraw();
}
void TQWTSpeedButton::SetGlyphArrow(const QPixmap& g) {
    glyphArrow_ = g;
    redraw();
}
void TQWTSpeedButton::SetGroupIndex(int g) {
    if (g == groupIndex_) return;
    groupIndex_ = g;
    redraw();
}
void TQWTSpeedButton::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    skinIndex_ = -1;
    redraw();
}
// A skin index stands for a whole untouched set of values, so changing one of them by hand drops
// it to -1. After that, disabling the button no longer swaps in a disabled skin.
void TQWTSpeedButton::storeNoSkin(TColor& field, TColor v) {
    if (!StoreChanged(field, v)) return;
    skinIndex_ = -1;
    redraw();
}
void TQWTSpeedButton::SetColorWhenDown(TColor c) { storeNoSkin(colorWhenDown_, c); }
void TQWTSpeedButton::SetHotTrackColor(TColor c) { storeNoSkin(hotTrackColor_, c); }
void TQWTSpeedButton::SetLightColor(TColor c) { storeNoSkin(lightColor_, c); }
void TQWTSpeedButton::SetShadowColor(TColor c) { storeNoSkin(shadowColor_, c); }
void TQWTSpeedButton::SetBorderFocusColor(TColor c) {
    if (c == borderFocusColor_) return;
    borderFocusColor_ = c;
    skinIndex_ = -1;
    // The index is dropped in any case, but a repaint is asked for only while the button has the
    // focus.
    if (hasFocus()) redraw();
}
void TQWTSpeedButton::SetDisableFontColor(TColor c) {
    if (c == disableFontColor_) return;
    disableFontColor_ = c;
    redraw();
}
void TQWTSpeedButton::SetFlat(bool v) {
    if (v == flat_) return;
    flat_ = v;
    skinIndex_ = -1;
    redraw();
}
void TQWTSpeedButton::SetHasBorder(bool v) {
    if (v == hasBorder_) return;
    hasBorder_ = v;
    skinIndex_ = -1;
    redraw();
}
void TQWTSpeedButton::SetBoldFocusBorder(bool v) {
    if (v == boldFocusBorder_) return;
    boldFocusBorder_ = v;
    redraw();
}

void TQWTSpeedButton::SetStyle(TQWTSpeedButtonStyle s) {
    // Screens of 256 colours and fewer get the plain style.
    const QScreen* scr = screen();
    style_ = (scr && scr->depth() <= 8) ? TQWTSpeedButtonStyle::bsNormal : s;
    // The modern style forces centring, so another alignment has to be set after the style.
    if (style_ == TQWTSpeedButtonStyle::bsModern) alignment_ = Qt::AlignHCenter;
    redraw();
}

void TQWTSpeedButton::SetButtonSize(TQWTSpeedButtonSize s) {
    if (s == size_) return;
    // Stored before the resize, so that resizeEvent finds one of the three fixed widths and leaves
    // the new size standing. The height is kept, and bsCustom keeps the width as well.
    size_ = s;
    settingSize_ = true;
    switch (s) {
        case TQWTSpeedButtonSize::bsSmall: resize(60, height()); break;
        case TQWTSpeedButtonSize::bsMedium: resize(88, height()); break;
        case TQWTSpeedButtonSize::bsLarge: resize(144, height()); break;
        case TQWTSpeedButtonSize::bsCustom: break;
    }
    settingSize_ = false;
    redraw();
}

// Looks at the width again because a hidden widget gets its resize event only when it is shown,
// and size_ may lag until then.
TQWTSpeedButtonSize TQWTSpeedButton::ButtonSize() const {
    const int w = width();
    return w == 60 || w == 88 || w == 144 ? size_ : TQWTSpeedButtonSize::bsCustom;
}

void TQWTSpeedButton::resizeEvent(QResizeEvent* e) {
    const int w = width();
    // The change to custom is one-way: a medium button dragged from 88 to 100 and back to 88 stays
    // custom until SetButtonSize is called.
    if (w != 60 && w != 88 && w != 144) size_ = TQWTSpeedButtonSize::bsCustom;
    QWidget::resizeEvent(e);
}

// Pressing a grouped button first releases the siblings with the same group number. Their
// SetDown(false) skips this loop, so the recursion ends there. Group 0 means no group, and
// releasing a button never presses another.
void TQWTSpeedButton::SetDown(bool d) {
    if (d == down_) return;
    if (d && groupIndex_ != 0 && parentWidget()) {
        for (auto* sib : parentWidget()->findChildren<TQWTSpeedButton*>(Qt::FindDirectChildrenOnly))
            if (sib != this && sib->groupIndex_ == groupIndex_) sib->SetDown(false);
    }
    down_ = d;
    redraw();
}

void TQWTSpeedButton::SetColorStyle(TModalColorStyle s) {
    struct Row {
        TColor color, light, shadow, hot, down;
        bool flat;
        TQWTSpeedButtonStyle style;
    };
    Row r{};
    using S = TQWTSpeedButtonStyle;
    switch (s) {
        // Custom stands for the colours already set, so nothing is touched, not even the skin
        // index.
        case TModalColorStyle::lcsCustom: return;
        case TModalColorStyle::lcsGold: r = {0x00C0C0, 0x00FFFF, 0x008080, 0x00DFDF, clNone, false, S::bsModern}; break;
        case TModalColorStyle::lcsChrome: r = {0xC0C0C0, 0xFFFFFF, 0x808080, clNone, clNone, false, S::bsModern}; break;
        case TModalColorStyle::lcsBlue: r = {0xFF8000, 0xFFFF00, 0xFF0000, clNone, clNone, false, S::bsModern}; break;
        case TModalColorStyle::lcsRed: r = {0x0000FF, 0xC0C0FF, 0x0000C0, clNone, clNone, false, S::bsModern}; break;
        case TModalColorStyle::lcsUltraFlat1: r = {clBtnFace, 0xB59284, 0xB59284, 0xDED3D6, 0xB59284, true, S::bsNormal}; break;
        case TModalColorStyle::lcsUltraFlat2: r = {clBtnFace, 0x000000, 0x000000, 0x8CF6E4, 0x24DABC, true, S::bsNormal}; break;
        case TModalColorStyle::lcsAqua: r = {0xECCE94, 0xFCE6D4, 0x000000, clNone, clNone, false, S::bsModern}; break;
    }
    color_ = r.color;
    lightColor_ = r.light;
    shadowColor_ = r.shadow;
    hotTrackColor_ = r.hot;
    colorWhenDown_ = r.down;
    flat_ = r.flat;
    // Goes through SetStyle and not the field, so the fallback for screens with few colours and
    // the centring of the modern style apply here too.
    SetStyle(r.style);
    skinIndex_ = -1;
    redraw();
}

// Accepts -1 to 17 and ignores anything else. -1 only forgets the skin and keeps its colours; the
// current index again does nothing.
void TQWTSpeedButton::SetSkinIndex(int i) {
    if (i < -1 || i > 17 || i == skinIndex_) return;
    skinIndex_ = i;
    if (i >= 0) applySkin(i);
}

// Writes the fields directly because several of the setters would reset skinIndex_ to -1. The
// index must be 0 to 17, as it is not checked here, and the callers keep skinIndex_ themselves.
void TQWTSpeedButton::applySkin(int index) {
    suspended_ = true;
    const SkinRow& r = kSkins[static_cast<std::size_t>(index)];
    style_ = TQWTSpeedButtonStyle::bsNormal;
    color_ = r.color;
    hotTrackColor_ = r.hot;
    colorWhenDown_ = r.down;
    hasBorder_ = r.hasBorder;
    boldFocusBorder_ = r.boldFocusBorder;
    lightColor_ = shadowColor_ = r.lightShadow;
    borderFocusColor_ = r.focusBorder;
    fontColor_ = r.font;
    suspended_ = false;
    redraw();
}

void TQWTSpeedButton::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::EnabledChange) return;
    // Disabling remembers the skin and shows the disabled one of the same half of the table: skin
    // 3 becomes 6 and skin 12 becomes 16. Enabling applies the remembered skin again, so colours
    // set by hand in between are overwritten, and clears savedSkin_ so that this happens once.
    if (skinIndex_ >= 0 || savedSkin_ >= 0) {
        if (!isEnabled() && skinIndex_ >= 0) {
            savedSkin_ = skinIndex_;
            skinIndex_ = savedSkin_ < 9 ? 6 : 16;
            applySkin(skinIndex_);
        } else if (isEnabled() && savedSkin_ >= 0) {
            skinIndex_ = savedSkin_;
            savedSkin_ = -1;
            applySkin(skinIndex_);
        }
    }
    // setHot ignores a disabled button, so a later leave event could not clear the flag; it has to
    // be done here.
    if (!isEnabled()) hot_ = false;
    redraw();
}

// Common end of the pointer and focus handlers. Receivers of mouseEntered and mouseLeft therefore
// hear about focus changes as well, and about nothing while the button is disabled.
void TQWTSpeedButton::setHot(bool h, bool entered) {
    if (!isEnabled()) return;
    hot_ = h;
    redraw();
    if (entered)
        emit mouseEntered();
    else
        emit mouseLeft();
}

void TQWTSpeedButton::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    setHot(true, true);
}
void TQWTSpeedButton::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    // KeepsHotOnLeave() decides only about the look; mouseLeft is emitted either way.
    setHot(KeepsHotOnLeave(), false);
}
// A focused button looks hot.
void TQWTSpeedButton::focusInEvent(QFocusEvent* e) {
    setHot(true, true);
    QWidget::focusInEvent(e);
}
void TQWTSpeedButton::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    setHot(false, false);
}

void TQWTSpeedButton::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    // A grouped button that is already down goes up only if the group may have none down;
    // otherwise the press leaves it as it is, and the release still clicks.
    if (groupIndex_ != 0 && down_) {
        if (allowAllUp_) SetDown(false);
    } else {
        SetDown(true);
    }
}

void TQWTSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    // A release outside the button gives no click. The click comes before the button goes up, so
    // clicked handlers still see an ungrouped button down; a grouped one keeps the state the press
    // gave it.
    if (rect().contains(e->position().toPoint())) doClick();
    if (groupIndex_ == 0) SetDown(false);
}

void TQWTSpeedButton::doClick() {
    setFocus(Qt::OtherFocusReason);
    // Opens the menu at the button's lower left corner. popup() returns at once, so clicked is
    // emitted while the menu is open.
    if (popupMenu_) popupMenu_->popup(mapToGlobal(QPoint(0, height())));
    emit clicked();
}

// Used by the key handler: the button is put down without SetDown, so group siblings keep their
// state, and the key's release lifts it again.
void TQWTSpeedButton::Click() {
    down_ = true;
    doClick();
    redraw();
}

void TQWTSpeedButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        // A held key clicks once; its repeats are accepted but do nothing.
        if (!e->isAutoRepeat()) Click();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TQWTSpeedButton::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        if (e->isAutoRepeat()) return;
        down_ = false;
        redraw();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

// When transparent, the fill and its outline are left out and just the frame from DrawButtonFrame
// is drawn. The frame has to come last, as its corner pixels replace those of the filled
// rectangle.
void TQWTSpeedButton::DrawFace(QPainter& p, int w, int h, bool) {
    const SpeedButtonColors c = SpeedButtonColorsFor(kind_, isEnabled(), hot_);
    if (!transparent_) {
        p.setPen(ToQColor(c.frame));
        p.setBrush(ToQColor(c.face));
        p.drawRect(0, 0, w - 1, h - 1);
        p.setBrush(Qt::NoBrush);
    }
    DrawButtonFrame(p, w, h, isEnabled(), c);
}

TColor TQWTSpeedButton::CaptionColor() const { return SpeedButtonColorsFor(kind_, isEnabled(), hot_).text; }

void TQWTSpeedButton::paintEvent(QPaintEvent*) {
    const int W = width(), H = height();
    QPixmap bmp(W, H);
    // The pixmap starts out opaque in the parent's window colour, and this is what shows wherever
    // the face is not filled.
    bmp.fill(parentWidget() ? parentWidget()->palette().color(QPalette::Window) : QColor(Qt::white));
    QPainter p(&bmp);
    const bool enabled = isEnabled();
    const bool down = down_ && enabled;
    // A pressed button moves caption and glyph one pixel down and right; the Encarta style turns
    // the caption bold instead. Disabled buttons are never drawn pressed.
    const int o = down && style_ != TQWTSpeedButtonStyle::bsEncarta ? 1 : 0;
    DrawFace(p, W, H, down);

    QFont f = font();
    if (down && style_ == TQWTSpeedButtonStyle::bsEncarta) f.setBold(true);
    p.setFont(f);
    const QPixmap& g = glyphNew_.isNull() ? glyph_ : glyphNew_;
    QString text = caption_;
    // One space keeps caption and glyph apart: after the caption when the glyph is on the left,
    // before it in the other layouts. An empty caption would leave just that space, so it is
    // cleared on the next line and the glyph is centred alone.
    if (!g.isNull()) text = layout_ == TQWTSpeedButtonLayout::blGlyphLeft ? caption_ + QLatin1Char(' ') : QLatin1Char(' ') + caption_;
    if (text == QLatin1String(" ")) text.clear();
    const QFontMetrics fm(f);
    // Measured with the mnemonic flag, so the "&" takes no room, matching how the caption is drawn
    // below.
    const int tw = text.isEmpty() ? 0 : fm.size(Qt::TextShowMnemonic | Qt::TextSingleLine, text).width();
    const int th = text.isEmpty() ? 0 : fm.height();
    const int gh = g.isNull() ? 0 : g.height();
    // The test for 0 avoids a division by zero; a width of 0 also skips the drawing further down.
    const int gw = g.isNull() || numGlyphs_ == 0 ? 0 : g.width() / numGlyphs_;
    const int image = SpeedButtonImageIndex(numGlyphs_, enabled, hot_, down);
    auto d = [](int v) { return v / 2; };
    int gx = 0, gy = 0, tx = 0, ty = 0;
    const bool left = alignment_ & Qt::AlignLeft, right = alignment_ & Qt::AlignRight;
    switch (layout_) {
        case TQWTSpeedButtonLayout::blGlyphLeft:
            gy = o + d(H - gh);
            ty = o + d(H - th);
            if (left) {
                gx = o + 4;
                tx = o + 4 + gw;
            } else if (right) {
                // Worked from the right edge: with W = 88, a caption of 40 and a glyph of 16, the
                // caption starts at 44 and ends 4 pixels before the edge, and the glyph starts at
                // 28.
                tx = W - tw - 4 + o;
                gx = tx - gw;
            } else {
                // Glyph and caption are centred as one block: with the same widths j is 16, so the
                // glyph starts at 16 and the caption at 32, each one more when pressed.
                const int j = d(W - tw - gw);
                gx = o + j;
                tx = o + j + gw;
            }
            break;
        case TQWTSpeedButtonLayout::blGlyphRight:
            gy = o + d(H - gh);
            ty = o + d(H - th);
            if (left) {
                tx = o + 4;
                gx = o + tw + 4;
            } else if (right) {
                // The glyph is outermost here: with the same widths the caption runs from 28 to
                // 68, where the glyph begins.
                tx = W + o - tw - gw - 4;
                gx = W + o - gw - 4;
            } else {
                const int j = d(W - tw - gw);
                tx = o + j;
                gx = o + j + tw;
            }
            break;
        case TQWTSpeedButtonLayout::blGlyphTop:
        case TQWTSpeedButtonLayout::blGlyphBottom: {
            // Half of the height left over goes above the pair: with H = 60, text 16 and glyph 24
            // it is 10, so a glyph on top starts at 10 and the text at 34. Across, each is placed
            // on its own.
            const int hh = d(H - th - gh);
            if (layout_ == TQWTSpeedButtonLayout::blGlyphTop) {
                gy = o + hh;
                ty = o + hh + gh;
            } else {
                ty = o + hh;
                gy = o + hh + th;
            }
            if (left) {
                tx = gx = o + 4;
            } else if (right) {
                tx = W + o - tw - 4;
                gx = W + o - gw - 4;
            } else {
                tx = o + d(W - tw);
                gx = o + d(W - gw);
            }
            break;
        }
    }
    if (!text.isEmpty()) {
        p.setPen(ToQColor(CaptionColor()));
        p.drawText(QRect(tx, ty, tw, th), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    }
    // Cuts one image from the strip: number 3 with a width of 16 starts at x = 48.
    if (gw > 0 && gh > 0) p.drawPixmap(gx, gy, g, image * gw, 0, gw, gh);
    // The arrow sits 5 pixels from the right edge and does not move when pressed. The caption
    // layout keeps no room for it.
    if (popupMenu_ && !glyphArrow_.isNull())
        p.drawPixmap(W - glyphArrow_.width() - 5, d(H - glyphArrow_.height()), glyphArrow_);
    p.end();
    QPainter(this).drawPixmap(0, 0, bmp);
}

TQWTTabControl::TQWTTabControl(QWidget* parent) : QWidget(parent) {
    resize(70, 31);
    SetDefaultFont(this);
    setCursor(Qt::PointingHandCursor);
}

void TQWTTabControl::SetCaption(const QString& c) {
    caption_ = c;
    update();
}
void TQWTTabControl::SetActiveColor(TColor c) {
    activeColor_ = c;
    update();
}
void TQWTTabControl::SetGroup(int g) {
    group_ = g;
    update();
}
void TQWTTabControl::SetLineOffsetHorz(int v) {
    lineOffsetHorz_ = v;
    update();
}
void TQWTTabControl::SetLineOffsetVert(int v) {
    lineOffsetVert_ = v;
    update();
}
void TQWTTabControl::SetLineSize(int v) {
    lineSize_ = v;
    update();
}
void TQWTTabControl::SetColor(TColor c) {
    color_ = c;
    update();
}

// Activating a tab switches off the other active tabs of its group; their call passes false and so
// goes no further. Groups of 0 or less are independent. No signal is emitted, and switching a tab
// off may leave its group without an active one.
void TQWTTabControl::SetActive(bool a) {
    active_ = a;
    if (a && group_ > 0 && parentWidget()) {
        for (auto* sib : parentWidget()->findChildren<TQWTTabControl*>(Qt::FindDirectChildrenOnly))
            if (sib != this && sib->group_ == group_ && sib->active_) sib->SetActive(false);
    }
    update();
}

// Centres the caption and lifts it by 2 pixels: in a 70 x 31 tab, text of 40 x 15 lands at x = 15,
// y = 6. The painting and UnderlineY both use this rectangle, so line and caption move together.
QRect TQWTTabControl::CaptionRect() const {
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(caption_), th = fm.height();
    return QRect((width() - tw) / 2, -2 + (height() - th) / 2, tw, th);
}

// For that same caption the line lies at 6 + 15 = 21 plus the vertical offset, which may be
// negative to bring it closer.
int TQWTTabControl::UnderlineY() const {
    const QRect r = CaptionRect();
    return r.top() + r.height() + lineOffsetVert_;
}

void TQWTTabControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(color_));
    const QRect r = CaptionRect();
    p.setClipRect(rect());
    p.setFont(font());
    p.setPen(active_ ? ToQColor(activeColor_) : palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
    QPen pen(ToQColor(active_ ? activeColor_ : 0xD8D3D1));
    pen.setWidth(lineSize_);
    // A flat cap ends the line exactly at its end points; a square cap would add half the line
    // width on both sides.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const int y = UnderlineY();
    // QRect::right() is the last pixel inside, so 1 is added to cover the full caption: from 15 to
    // 55 in that example, before the horizontal offset widens both ends.
    p.drawLine(r.left() - lineOffsetHorz_, y, r.right() + 1 + lineOffsetHorz_, y);
}

void TQWTTabControl::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    // Only reports the click; making the tab active is left to the receiver, through SetActive.
    if (rect().contains(e->position().toPoint())) emit clicked();
}

}  // namespace qwt::kit
