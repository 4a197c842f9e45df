/*
 * Paints two kinds of button by hand and runs the drop-down window of the first. A click on
 * TPopControl goes to a customClick listener if there is one, and otherwise to DropDownToggle,
 * which has the menu window rebuild its rows and geometry before it is shown. A mouse release on a
 * row passes through rowAt and ChooseRow and comes back as the control's popSelect signal. The
 * window reads row height, row limit and font from the control instead of keeping copies.
 * TGuideButton stands apart: its setters share one store helper, and a style preset overwrites its
 * colours and fonts in one go.
 */
#include "viewfw/controls/popmenu.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <array>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

using Corner4 = std::array<std::array<TColor, 4>, 4>;  // [row][column]
// The filled button's corners, smoothed pixel by pixel: top-left, top-right, bottom-left, bottom-right.
constexpr std::array<Corner4, 4> kPopCorners{{
    {{{0xFFFFFF, 0xFCF2EC, 0xE69C70, 0xDE7F44}, {0xFCF2EC, 0xDE7E43, 0xDA7435, 0xDB7435},
      {0xE69C70, 0xDA7435, 0xDB7435, 0xDB7435}, {0xDC793C, 0xDB7435, 0xDB7435, 0xDB7435}}},
    {{{0xDE7F44, 0xE59868, 0xF9E9DF, 0xFFFFFF}, {0xDB7435, 0xDA7435, 0xDE7F46, 0xF9E9DF},
      {0xDB7435, 0xDB7435, 0xDB7435, 0xE18A54}, {0xDB7435, 0xDB7435, 0xDB7435, 0xDB7435}}},
    {{{0xDB7638, 0xDB7435, 0xDB7435, 0xDB7435}, {0xE28E5B, 0xDB7435, 0xDB7435, 0xDB7435},
      {0xF6DCCC, 0xDD7D41, 0xDB7435, 0xDB7435}, {0xFFFFFF, 0xF5D8C6, 0xDD7C40, 0xDB7435}}},
    {{{0xDB7435, 0xDB7435, 0xDB7435, 0xDB7435}, {0xDB7435, 0xDB7435, 0xDB7435, 0xDE7F44},
      {0xDB7435, 0xDB7435, 0xDD7D41, 0xF2D0BC}, {0xDB7435, 0xDC793C, 0xF1CCB5, 0xFFFFFF}}},
}};

// Filled by position, so the values must stay in the field order of TGuideStyleData; swapping two
// colour fields there would still compile and quietly change the look.
constexpr std::array<TGuideStyleData, 3> kGuideStyles{{
    {0xFFF4EA, 0xF48542, true, 0xFCE9D6, 0xF48542, 0xF59256, 0xFFFFFF, 0x4B90F8, 0xFFFFFF, 12, 10, u"微软雅黑"},
    {0xF9F6F4, 0xF48542, true, 0xF2EFED, 0xF48542, 0x716460, 0xFFFFFF, 0x716460, 0xFFFFFF, 12, 10, u"微软雅黑"},
    {0xF9F6F4, 0xF9F6F4, true, 0xF2EFED, 0xF2EFED, 0x716460, 0xFFFFFF, 0x716460, 0xFFFFFF, 12, 10, u"微软雅黑"},
}};

// A one-pixel pen draws its right and bottom lines one pixel beyond the rectangle's size, hence
// the shrink by 1: for a 120-pixel width the right line lands on pixel 119, the last one inside
// the widget.
void RoundedOutline(QPainter& p, const QRect& r, TColor border) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ToQColor(border));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 2.5, 2.5);
}

}  // namespace

// The index must be 0 to 2. Anything else throws std::out_of_range, a negative one too, because
// the cast turns it into a huge number.
const TGuideStyleData& GuideStyle(int index) { return kGuideStyles.at(static_cast<std::size_t>(index)); }

// The control is also the Qt parent, so the window is deleted with it. Mouse tracking delivers
// move events with no button held, which the hover row depends on. The size set here only lasts
// until Build fixes the real one.
TFrmPopMenuControl::TFrmPopMenuControl(TPopControl* control)
    : QWidget(control, Qt::Popup | Qt::FramelessWindowHint), control_(control) {
    setMouseTracking(true);
    resize(176, 145);
}

// hot_ is an index into shown_, so the two are reset together.
void TFrmPopMenuControl::ClearItems() {
    entries_.clear();
    shown_.clear();
    hot_ = -1;
}

// Works on a copy of the visible entries, so an entry added while the menu is open appears only
// after the next Build. Rows are filtered before the limit is applied, so hidden entries do not
// use up places.
bool TFrmPopMenuControl::Build() {
    shown_.clear();
    hot_ = -1;
    for (const TPopRec& e : entries_)
        if (e.Visible) shown_.push_back(e);
    // A negative limit counts as 0, which leaves no rows and makes Build return false.
    if (static_cast<int>(shown_.size()) > control_->ShowMaxCount())
        shown_.resize(static_cast<std::size_t>(std::max(0, control_->ShowMaxCount())));
    if (shown_.empty()) return false;
    const QFontMetrics fm(control_->font());
    int widest = 0;
    for (const TPopRec& e : shown_) widest = std::max(widest, fm.horizontalAdvance(e.Caption));
    // The 36 is the 2-pixel frame plus the 16-pixel indent on the left, and 18 pixels on the
    // right. With a control 120 wide, a widest caption of 100 gives 136, while one of 50 gives 86
    // and the control's own 120 wins.
    const int w = std::max(widest + 36, control_->width());
    // Ten pixels of padding above and ten below the rows: three rows of 26 make 98.
    const int h = control_->ItemHeight() * static_cast<int>(shown_.size()) + 20;
    setFixedSize(w, h);
    // A popup is a top-level window, so its position has to be in screen coordinates.
    move(control_->mapToGlobal(QPoint(0, control_->height())));
    return true;
}

// Returns -1 for the frame, the padding and the space below the last row. With rows of 26, y = 35
// is row 0 and y = 36 is row 1. The test for y below 10 is needed because division rounds toward
// zero: y = 5 would otherwise count as row 0.
int TFrmPopMenuControl::rowAt(const QPoint& pos) const {
    const int ih = control_->ItemHeight();
    if (pos.x() < 2 || pos.x() >= width() - 2 || pos.y() < 10 || ih <= 0) return -1;
    const int row = (pos.y() - 10) / ih;
    return row < static_cast<int>(shown_.size()) ? row : -1;
}

// Closes the window before anything else, so a popSelect handler runs with the menu already
// hidden. A disabled or out-of-range row closes it without a signal.
void TFrmPopMenuControl::ChooseRow(int row) {
    hide();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    // Copied, not referenced: a handler may call ClearItems or reopen the menu, and both empty
    // shown_ while the signal is still being delivered.
    const TPopRec chosen = shown_[static_cast<std::size_t>(row)];
    if (chosen.Enabled) emit control_->popSelect(chosen);
}

void TFrmPopMenuControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), Qt::white);
    p.setPen(ToQColor(0xEBEBEB));
    p.drawRect(0, 0, W - 1, H - 1);
    p.setPen(ToQColor(0xD8D3D4));
    p.drawRect(1, 1, W - 3, H - 3);
    const int ih = control_->ItemHeight();
    p.setFont(control_->font());
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i) {
        // The offsets 2 and 10 must match those in rowAt, or the highlighted row would differ from
        // the one under the mouse.
        const QRect row(2, i * ih + 10, W - 4, ih);
        if (i == hot_) p.fillRect(row, ToQColor(0xF9F6F4));
        const TPopRec& e = shown_[static_cast<std::size_t>(i)];
        p.setPen(ToQColor(e.Enabled ? 0x333333 : 0x999999));
        p.drawText(row.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.Caption);
    }
}

void TFrmPopMenuControl::mouseMoveEvent(QMouseEvent* e) {
    const int row = rowAt(e->position().toPoint());
    if (row != hot_) {
        hot_ = row;
        update();
    }
}

void TFrmPopMenuControl::leaveEvent(QEvent*) {
    hot_ = -1;
    update();
}

void TFrmPopMenuControl::mousePressEvent(QMouseEvent* e) {
    if (!rect().contains(e->position().toPoint())) {
        // A click on the control closes the menu without opening it again.
        const QPoint onControl = control_->mapFromGlobal(e->globalPosition().toPoint());
        // Qt can replay the press that closes a popup to the widget beneath it. On the control,
        // the following release would then toggle the menu open again. DropDownToggle clears the
        // attribute before the next showing.
        if (control_->rect().contains(onControl)) setAttribute(Qt::WA_NoMouseReplay);
        hide();
        return;
    }
    e->accept();
}

void TFrmPopMenuControl::mouseReleaseEvent(QMouseEvent* e) {
    if (!rect().contains(e->position().toPoint())) return;
    const int row = rowAt(e->position().toPoint());
    if (row >= 0) ChooseRow(row);
}

TPopControl::TPopControl(QWidget* parent) : QWidget(parent), menu_(new TFrmPopMenuControl(this)) {
    resize(120, 32);
    SetDefaultFont(this);
    setFocusPolicy(Qt::StrongFocus);
    SetButtonKind(TButtonKind::bkUsually);
}

TPopControl::~TPopControl() { menu_->hide(); }

void TPopControl::SetText(const QString& t) {
    text_ = t;
    update();
}
void TPopControl::SetDefaultText(const QString& t) {
    defaultText_ = t;
    update();
}
// The font colour follows the kind: white for the filled face, coloured for the white one.
void TPopControl::SetButtonKind(TButtonKind k) {
    kind_ = k;
    fontColor_ = k == TButtonKind::bkUsually ? clWhite : 0xF28541;
    update();
}
void TPopControl::SetBorderColor(TColor c) {
    borderColor_ = c;
    update();
}

// The menu is rebuilt at each opening, so changes to entries, font or row height take effect then.
// If entries exist but none is visible, Build returns false and nothing opens.
void TPopControl::DropDownToggle() {
    if (menu_->isVisible()) {
        menu_->hide();
        return;
    }
    menu_->setAttribute(Qt::WA_NoMouseReplay, false);
    if (menu_->GetCount() > 0 && menu_->Build()) menu_->show();
}

// Acts on release, and only inside the control, so dragging off before letting go cancels the
// click.
void TPopControl::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    if (isSignalConnected(QMetaMethod::fromSignal(&TPopControl::customClick)))
        emit customClick();
    else
        DropDownToggle();
}

void TPopControl::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Down) {
        DropDownToggle();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TPopControl::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) update();
}

void TPopControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    const bool enabled = isEnabled();
    TColor textColor = fontColor_, chevron = fontColor_;
    if (!enabled) {
        p.fillRect(rect(), ToQColor(0xF5F2F0));
        RoundedOutline(p, rect(), 0xE4E4E4);
        textColor = 0x999999;
        chevron = 0xD5D5D5;
    } else if (kind_ == TButtonKind::bkUsually) {
        p.fillRect(rect(), ToQColor(0xDB7435));
        for (int corner = 0; corner < 4; ++corner) {
            // Corners 1 and 3 are on the right, 2 and 3 at the bottom. At 120 by 32, corner 3
            // starts at (116, 28).
            const int x0 = (corner == 1 || corner == 3) ? W - 4 : 0;
            const int y0 = corner >= 2 ? H - 4 : 0;
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col)
                    DrawPixel(p, x0 + col, y0 + row, kPopCorners[static_cast<std::size_t>(corner)][static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]);
        }
    } else {
        p.fillRect(rect(), Qt::white);
        RoundedOutline(p, rect(), borderColor_);
    }
    QString shown = text_;
    if (shown.isEmpty() && !defaultText_.isEmpty()) {
        shown = defaultText_;
        // The default text is greyed only when enabled; the disabled branch has already chosen its
        // own grey.
        if (enabled) textColor = 0x999999;
    }
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(ToQColor(textColor));
    const bool menu = !isSignalConnected(QMetaMethod::fromSignal(&TPopControl::customClick));
    // Reserves 20 pixels for the arrow when centring: at width 120 a 60-pixel text starts at 20
    // with the arrow and at 30 without.
    const int left = (W - fm.horizontalAdvance(shown) - (menu ? 20 : 0)) / 2;
    const int top = (H - fm.height()) / 2;
    p.drawText(QRect(left, top, W, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    // The arrow promises a menu: a control whose click runs its action at once shows none.
    if (menu) DrawArrowGlyph(p, W - 15, (H - 5) / 2 + 5, false, chevron);
}

TGuideButton::TGuideButton(QWidget* parent) : QWidget(parent) {
    resize(120, 36);
    SetDefaultFont(this);
    setFocusPolicy(Qt::StrongFocus);
    // Read after SetDefaultFont, so that the kit's default family is the one stored.
    fontName_ = font().family();
    fontSize_ = 11;
    fontSizeEx_ = fontSize_ - 2;
}

// Common path of the simple setters: no repaint is requested when StoreChanged returns false or
// while a preset is being applied.
template <class T>
void TGuideButton::store(T& field, const T& v) {
    if (StoreChanged(field, v) && !updating_) update();
}
void TGuideButton::SetText(const QString& t) { store(text_, t); }
void TGuideButton::SetTextEx(const QString& t) { store(textEx_, t); }
void TGuideButton::SetDown(bool d) { store(down_, d); }
void TGuideButton::SetColorNormal(TColor c) { store(colorNormal_, c); }
void TGuideButton::SetColorDown(TColor c) { store(colorDown_, c); }
void TGuideButton::SetHasBorder(bool v) { store(hasBorder_, v); }
void TGuideButton::SetBorderColor(TColor c) { store(borderColor_, c); }
void TGuideButton::SetBorderDownColor(TColor c) { store(borderDownColor_, c); }
void TGuideButton::SetFontColor(TColor c) { store(fontColor_, c); }
void TGuideButton::SetFontDownColor(TColor c) { store(fontDownColor_, c); }
void TGuideButton::SetFontColorEx(TColor c) { store(fontColorEx_, c); }
void TGuideButton::SetFontDownColorEx(TColor c) { store(fontDownColorEx_, c); }
void TGuideButton::SetFontSize(int s) { store(fontSize_, s); }
void TGuideButton::SetFontSizeEx(int s) { store(fontSizeEx_, s); }
void TGuideButton::SetFontName(const QString& n) { store(fontName_, n); }

// Index -1 means no preset and leaves the current look alone. Setting the present index again does
// nothing, so colours changed one by one after a preset are kept.
void TGuideButton::SetGuideStyleIndex(int i) {
    if (i == styleIndex_ || i < -1 || i > 2) return;
    styleIndex_ = i;
    if (i < 0) return;
    const TGuideStyleData& s = GuideStyle(i);
    updating_ = true;
    colorNormal_ = s.ColorNormal;
    colorDown_ = s.ColorDown;
    hasBorder_ = s.HasBorder;
    borderColor_ = s.BorderColor;
    borderDownColor_ = s.BorderDownColor;
    fontColor_ = s.FontColor;
    fontDownColor_ = s.FontDownColor;
    fontColorEx_ = s.FontColorEx;
    fontDownColorEx_ = s.FontDownColorEx;
    fontSize_ = s.FontSize;
    fontSizeEx_ = s.FontSizeEx;
    fontName_ = QString::fromUtf16(s.FontName);
    // Must be cleared before update(), since paintEvent draws nothing while it is set.
    updating_ = false;
    update();
}

TGuideButton::Look TGuideButton::CurrentLook() const {
    if (down_) return {colorDown_, borderDownColor_, fontDownColor_, fontDownColorEx_};
    return {colorNormal_, borderColor_, fontColor_, fontColorEx_};
}

void TGuideButton::paintEvent(QPaintEvent*) {
    if (!isEnabled() || updating_) return;  // a disabled step shows only the parent's background
    QPainter p(this);
    const Look look = CurrentLook();
    const int W = width(), H = height();
    p.fillRect(rect(), ToQColor(look.face));
    RoundedOutline(p, rect(), look.border);
    // The fill covers the whole rectangle, including the corner pixels outside the rounded
    // outline; these are painted white to look cut off.
    for (QPoint c : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, H - 1), QPoint(W - 1, H - 1)}) DrawPixel(p, c.x(), c.y(), clWhite);
    QFont f1(fontName_), f2(fontName_);
    // QFont does not accept a point size of zero or less, so 1 is the floor.
    f1.setPointSize(std::max(1, fontSize_));
    f2.setPointSize(std::max(1, fontSizeEx_));
    const QFontMetrics m1(f1), m2(f2);
    if (!text_.isEmpty() && textEx_.isEmpty()) {
        p.setFont(f1);
        p.setPen(ToQColor(look.text));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
    } else if (text_.isEmpty() && !textEx_.isEmpty()) {
        p.setFont(f2);
        p.setPen(ToQColor(look.textEx));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, textEx_);
    } else if (!text_.isEmpty()) {
        const int w1 = m1.horizontalAdvance(text_), w2 = m2.horizontalAdvance(textEx_);
        // Both texts form one centred line, side by side. At width 120, with texts of 50 and 20,
        // the first starts at 25 and the second at 75; each is centred vertically by its own font
        // height.
        const int x = (W - w1 - w2) / 2;
        p.setFont(f1);
        p.setPen(ToQColor(look.text));
        p.drawText(QRect(x, (H - m1.height()) / 2, w1, m1.height()), Qt::AlignLeft | Qt::TextSingleLine, text_);
        p.setFont(f2);
        p.setPen(ToQColor(look.textEx));
        p.drawText(QRect(x + w1, (H - m2.height()) / 2, w2, m2.height()), Qt::AlignLeft | Qt::TextSingleLine, textEx_);
    }
}

void TGuideButton::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

}  // namespace qwt::kit
