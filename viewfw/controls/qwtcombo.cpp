/*
 * Draws two combo boxes over QComboBox: one with a rounded frame, and one derived from it with
 * configurable side lines and button. Events set dropped_ and hot_, and the painting and the text
 * colour of the line edit follow them. The rows of the list are painted by a delegate that calls
 * back into the box. A separate label window shows items too wide for the list, and a balloon
 * shows the hint text. The line edit exists only in the editable styles, so code that uses it
 * tests for null, and PlaceEdit must run again after a change of style or size.
 */
#include "viewfw/controls/qwtcombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <cmath>

#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/vorncommon.h"

namespace qwt::kit {

namespace {

constexpr TColor kComboGreyFace = 0xF5F2F0;

// Hands the painting and the height of each row to the box, while the width still comes from the
// standard delegate. The box is also the parent of the delegate, so box_ stays valid as long as
// the delegate lives.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    explicit ComboItemDelegate(TQWTComboBox* box) : QStyledItemDelegate(box), box_(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        box_->DrawItem(*p, opt.rect, index.row(), opt.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(opt, index).width(), box_->ItemHeight()};
    }

private:
    TQWTComboBox* box_;
};

// The nearest enclosing form: a window, a dialog or an embedded view.
QWidget* EnclosingForm(QWidget* w) {
    // The search starts at the parent, so the box itself never counts. The views are matched by
    // class name, which needs no header of theirs. A topmost parent is always a window, so null
    // comes back only for a box without a parent.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->isWindow() || p->inherits("QDialog") || p->inherits("Tfrm_ViewBase")) return p;
    return nullptr;
}

}  // namespace

// With the related text switched on, item "A", related "B" and headers "Name" and "Code" give
// "Name[A]    Code[B]". An index without a related entry gives the missing text instead, and with
// the related text off the item is returned alone.
QString ComboHintText(const QString& item, int index, const QStringList& related, bool showRelated,
                      const QString& itemsHeader, const QString& relatedHeader, const QString& missing) {
    if (!showRelated) return item;
    if (index < 0 || index >= related.size()) return missing;
    return itemsHeader + QLatin1Char('[') + item + QLatin1Char(']') + QStringLiteral("    ") + relatedHeader +
           QLatin1Char('[') + related.at(index) + QLatin1Char(']');
}

// Mixes channel by channel: alpha 255 gives fore, 0 gives back. A channel of 200 over 100 with
// alpha 51 gives 200 * 0.2 + 100 * 0.8 = 120. Alpha is not clamped here, so the caller must keep
// it within 0 to 255.
TColor BlendColors(TColor fore, TColor back, int alpha) {
    const TColor f = ColorToRGB(fore), b = ColorToRGB(back);
    const double a = alpha / 255.0;
    auto mix = [a](int x, int y) { return static_cast<int>(std::lround(x * a + y * (1 - a))); };
    return RGB(mix(GetRValue(f), GetRValue(b)), mix(GetGValue(f), GetGValue(b)), mix(GetBValue(f), GetBValue(b)));
}

TQWTComboBox::TQWTComboBox(QWidget* parent) : QComboBox(parent), TErrorHintOwner(this), tip_(new QLabel(nullptr, Qt::ToolTip)) {
    SetDefaultFont(this);
    setItemDelegate(new ComboItemDelegate(this));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    resize(120, 32);
    // Item texts are the user's data: never read as markup.
    tip_->setTextFormat(Qt::PlainText);
    tip_->setMargin(1);
    connect(this, qOverload<int>(&QComboBox::highlighted), this, &TQWTComboBox::ItemHighlighted);
    // The list width is measured again when the current text changes. Items added without such a
    // change are picked up by the next focusInEvent.
    connect(this, &QComboBox::currentTextChanged, this, &TQWTComboBox::ApplyDropWidth);
}

TQWTComboBox::~TQWTComboBox() {
    // The label is a window of its own without a parent, so Qt does not delete it along with the
    // box.
    delete tip_;
    ReleaseBalloon();
}

void TQWTComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    // Turning editable on creates a new line edit and turning it off deletes the old one. Frame,
    // margins and position are therefore set again after this call, and no pointer to the line
    // edit may be kept across it.
    setEditable(s == TComboBoxStyle::csDropDown || s == TComboBoxStyle::csSimple);
    if (QLineEdit* le = lineEdit()) {
        le->setFrame(false);
        le->setTextMargins(6, 0, 0, 0);
    }
    PlaceEdit();
    update();
}

void TQWTComboBox::SetItemHeight(int h) {
    itemHeight_ = h;
    update();
}

QString TQWTComboBox::HintTextOf(int index) const {
    // The item text also serves as the missing text, so an item without a related entry still gets
    // a readable hint.
    return ComboHintText(itemText(index), index, relateItems_, showRelateItems_, itemsHeaderWord_,
                         relateItemsHeaderWord_, itemText(index));
}

void TQWTComboBox::SetAutoCalDropArrayWidth(bool v) {
    autoCalDropArrayWidth_ = v;
    ApplyDropWidth();
}

int TQWTComboBox::DropWidthFor(const QString& longest) const {
    return QFontMetrics(font()).horizontalAdvance(longest) + kScrollThumbWidth + 10;
}

void TQWTComboBox::ApplyDropWidth() {
    // A tip for wide items replaces the automatic width for good.
    if (activeHintWhenHidden_) autoCalDropArrayWidth_ = false;
    if (!autoCalDropArrayWidth_ || count() == 0) return;
    int best = 0;
    std::size_t bestLen = 0;
    // The longest item is chosen by character count, and only that one is measured in pixels.
    // "abc" counts 3 and two Chinese characters count 4, so the Chinese item wins; on a tie the
    // first one stays.
    for (int i = 0; i < count(); ++i) {
        const std::size_t len = qwt::gbkLength(itemText(i).toStdString());  // a double-byte character counts twice
        if (i == 0 || len > bestLen) {
            bestLen = len;
            best = i;
        }
    }
    droppedWidth_ = DropWidthFor(itemText(best));
    // This is a minimum for the list alone, which may become wider than the box; the box keeps its
    // size.
    view()->setMinimumWidth(droppedWidth_);
}

void TQWTComboBox::showPopup() {
    ReleaseBalloon();
    // Set before the base class opens the list, because ItemHighlighted ignores any highlight that
    // arrives while the flag is off.
    dropped_ = true;
    update();
    QComboBox::showPopup();
}

void TQWTComboBox::hidePopup() {
    // The tip is a separate window and would stay on the screen after the list has closed.
    HideTip();
    QComboBox::hidePopup();
    dropped_ = false;
    update();
}

void TQWTComboBox::HideTip() { tip_->hide(); }

void TQWTComboBox::ItemHighlighted(int index) {
    // The tip of the previous row goes first, so that each early return below leaves none showing.
    HideTip();
    if (!dropped_ || !activeHintWhenHidden_ || index < 0) return;
    const QFontMetrics fm(font());
    const QString text = itemText(index);
    // The item text alone decides whether a tip is needed, even if the hint shown is longer
    // because of the related text.
    if (fm.horizontalAdvance(text) <= VisibleTextWidth()) return;
    const QString hint = HintTextOf(index);
    QPalette pal = tip_->palette();
    pal.setColor(QPalette::Window, ToQColor(hintBackGroundColor_));
    pal.setColor(QPalette::WindowText, ToQColor(0xFF00FF));
    tip_->setPalette(pal);
    tip_->setAutoFillBackground(true);
    tip_->setFont(font());
    tip_->setText(hint);
    const QPoint at = QCursor::pos();
    // The tip is sized for the hint, not the item: a hint 300 pixels wide in a font 15 high gives
    // a window of 320 by 17 at the mouse pointer.
    tip_->setGeometry(at.x(), at.y(), fm.horizontalAdvance(hint) + 20, fm.height() + 2);
    tip_->show();
}

void TQWTComboBox::DrawItem(QPainter& p, const QRect& r, int index, bool selected) {
    p.fillRect(r, selected ? QColor(0xF9, 0xF6, 0xF4) : QColor(Qt::white));
    p.setFont(font());
    p.setPen(ToQColor(0x333333));
    p.drawText(r.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

void TQWTComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    const bool enabled = isEnabled();
    p.fillRect(rect(), ToQColor(enabled ? clWhite : kComboGreyFace));
    // In the editable styles the line edit shows the text itself, so drawing it here as well would
    // double it.
    if (!isEditable()) {
        p.setFont(font());
        p.setPen(ToQColor(enabled ? 0x333333 : 0x999999));
        p.drawText(QRect(8, 0, W - 8 - (kScrollThumbWidth + 2), H), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   currentText());
    }
    p.fillRect(QRect(W - (kScrollThumbWidth + 2), 0, kScrollThumbWidth + 2, H), ToQColor(enabled ? clWhite : kComboGreyFace));
    const bool error = enabled && hint_.InError();
    const int cx = W - kScrollThumbWidth / 2 - 4;
    // The arrow sits two pixels below the middle while the list is closed and two above it while
    // open.
    DrawArrowGlyph(p, cx, H / 2 + (dropped_ ? -2 : 2), dropped_, 0x333333);
    const auto [inner, outer] = InputFrameColors(error, dropped_);
    // The frame comes last, since the fills above reach to the edges and would cover it.
    DrawRoundCornerFrameRect(p, 0, 0, W, H, inner, outer);
}

void TQWTComboBox::resizeEvent(QResizeEvent* e) {
    QComboBox::resizeEvent(e);
    // The base class lays out the line edit by the style's own rules, so it has to be placed again
    // afterwards.
    PlaceEdit();
}

void TQWTComboBox::PlaceEdit() {
    // Two pixels stay free for the frame. The right edge is 2 + width - (thumb + 4) = width -
    // (thumb + 2), exactly where paintEvent starts the arrow area.
    if (QLineEdit* le = lineEdit()) le->setGeometry(2, 2, width() - (kScrollThumbWidth + 4), height() - 4);
}

void TQWTComboBox::wheelEvent(QWheelEvent* e) {
    // The wheel scrolls the form: the choice never changes under a passing wheel.
    QWidget* form = EnclosingForm(this);
    if (!form) {
        e->accept();
        return;
    }
    // A form that can take the focus gets it, which also takes it away from the box.
    if (form->focusPolicy() != Qt::NoFocus) form->setFocus(Qt::MouseFocusReason);
    const QPointF pos = form->mapFromGlobal(e->globalPosition());
    // The copy carries the position in the form's coordinates, while the global position and the
    // deltas stay as they were.
    QWheelEvent copy(pos, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(), e->phase(),
                     e->inverted(), e->source());
    QApplication::sendEvent(form, &copy);
    // The original ends here; if it were ignored, Qt would offer it to the parents too and the
    // form could scroll twice.
    e->accept();
}

void TQWTComboBox::keyPressEvent(QKeyEvent* e) {
    // Enter acts as Tab only while the list is closed; with the list open it goes to the base
    // class.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && tabOnEnter_ && !dropped_) {
        e->accept();
        FocusNextLikeTab(this);
        return;
    }
    QComboBox::keyPressEvent(e);
}

void TQWTComboBox::SetHot(bool h) {
    hot_ = h;
    if (QLineEdit* le = lineEdit()) {
        QPalette pal = le->palette();
        // This colours only the line edit. For the other styles paintEvent picks the text colour
        // by the enabled state alone.
        pal.setColor(QPalette::Text, ToQColor(h ? 0x333333 : 0x999999));
        le->setPalette(pal);
    }
    update();
}

void TQWTComboBox::enterEvent(QEnterEvent* e) {
    QComboBox::enterEvent(e);
    SetHot(true);
    emit mouseMoveIn();
    // The styles with a text field show the balloon when the mouse enters; the pure list style
    // shows it when the focus arrives.
    if (style_ != TComboBoxStyle::csDropDownList) ShowBalloon(TArrowDirection::adBottom, 2);
}

void TQWTComboBox::leaveEvent(QEvent* e) {
    QComboBox::leaveEvent(e);
    // A box that still has the focus stays hot after the mouse has left.
    SetHot(hasFocus());
    emit mouseMoveOut();
    ReleaseBalloon();
}

void TQWTComboBox::mousePressEvent(QMouseEvent* e) {
    QComboBox::mousePressEvent(e);
    // Set after the base class, whose handling may open the list and so cause a leave event that
    // clears the flag.
    SetHot(true);
}

void TQWTComboBox::mouseReleaseEvent(QMouseEvent* e) {
    QComboBox::mouseReleaseEvent(e);
    SetHot(true);
}

void TQWTComboBox::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    SetHot(true);
    ApplyDropWidth();
    if (style_ == TComboBoxStyle::csDropDownList) ShowBalloon(hint_.fixHint, 0);
}

void TQWTComboBox::focusOutEvent(QFocusEvent* e) {
    HideTip();
    QComboBox::focusOutEvent(e);
    SetHot(false);
    ReleaseBalloon();
}

void TQWTComboBox::changeEvent(QEvent* e) {
    QComboBox::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) update();
}

void TQWTComboBox::ShowBalloon(TArrowDirection direction, std::uint16_t offsets) {
    // When RenewBalloon returns null, nothing is shown.
    if (TControlMsgHint* b = RenewBalloon(balloon_, hint_, this)) b->ShowForWindow(hint_.text, this, direction, offsets);
}

// The qualified name is needed: the member of the same name hides the free function.
void TQWTComboBox::ReleaseBalloon() { qwt::kit::ReleaseBalloon(balloon_); }

TQWTComboBoxEx::TQWTComboBoxEx(QWidget* parent) : TQWTComboBox(parent) {
    resize(130, 20);
    SetStyle(TComboBoxStyle::csDropDown);
}

// Shared by most of the setters below, which repaint only when StoreChanged answers true. The
// template is defined in this source file, so it can be used only here.
template <class T>
void TQWTComboBoxEx::store(T& field, T v) {
    if (StoreChanged(field, v)) update();
}
void TQWTComboBoxEx::SetSelectBorderColor(TColor c) { store(selectBorder_, c); }
void TQWTComboBoxEx::SetSelectButtonColor(TColor c) { store(selectButton_, c); }
void TQWTComboBoxEx::SetUnSelectBorderColor(TColor c) { store(unselectBorder_, c); }
void TQWTComboBoxEx::SetUnSelectButtonColor(TColor c) { store(unselectButton_, c); }
void TQWTComboBoxEx::SetFocusBorderColor(TColor c) { store(focusBorder_, c); }
void TQWTComboBoxEx::SetFocusButtonColor(TColor c) {
    focusButton_ = c;
    update();
}
void TQWTComboBoxEx::SetDisableColor(TColor c) { store(disable_, c); }
void TQWTComboBoxEx::SetDisableBackGroundColor(TColor c) { store(disableBack_, c); }
void TQWTComboBoxEx::SetOutBackGroudColor(TColor c) { store(outBack_, c); }
void TQWTComboBoxEx::SetColor(TColor c) { store(color_, c); }
void TQWTComboBoxEx::SetTransparentButton(bool v) { store(transparentButton_, v); }
void TQWTComboBoxEx::SetDrawButtonBorder(bool v) { store(drawButtonBorder_, v); }
void TQWTComboBoxEx::SetSideLines(TSideLines s) { store(sideLines_, s); }
void TQWTComboBoxEx::SetSideWidth(int w) { store(sideWidth_, w); }
void TQWTComboBoxEx::SetSideFocus(bool v) { store(sideFocus_, v); }
void TQWTComboBoxEx::SetSideLightStep(int v) { store(sideLightStep_, v); }
void TQWTComboBoxEx::SetSideBlendStep(int v) { store(sideBlendStep_, v); }
void TQWTComboBoxEx::SetSideBlendColor(TColor c) { store(sideBlendColor_, c); }
// The three text offsets act on the line edit, so they place it again; the text painted in the
// pure list style does not use them.
void TQWTComboBoxEx::SetTextLeftSpace(int v) {
    textLeft_ = v;
    PlaceEdit();
}
void TQWTComboBoxEx::SetTextRightSpace(int v) {
    textRight_ = v;
    PlaceEdit();
}
void TQWTComboBoxEx::SetTextTopOffset(int v) {
    textTop_ = v;
    PlaceEdit();
}

void TQWTComboBoxEx::PlaceEdit() {
    QLineEdit* le = lineEdit();
    if (!le) return;
    le->setTextMargins(0, 0, 0, 0);
    QRect r = rect();
    // Only the sides switched on in sideLines_ take room from the field. The button is not
    // subtracted, so textRight_ has to keep the text clear of it.
    r.adjust((sideLines_ & SL_LEFT) ? sideWidth_ : 0, (sideLines_ & SL_TOP) ? sideWidth_ : 0,
             (sideLines_ & SL_RIGHT) ? -sideWidth_ : 0, (sideLines_ & SL_BUTTOM) ? -sideWidth_ : 0);
    r.adjust(textLeft_, 0, -textRight_, 0);
    const int h = QFontMetrics(font()).height();
    // The line edit is one text line high and centred: height 20 and font height 14 with no offset
    // give top 3 and bottom 17. If the font is taller than the box, both values are clamped to the
    // area between the side lines, and the line edit gets lower than the font.
    const int top = std::max(r.top(), (height() - h) / 2 + textTop_);
    const int bottom = std::min(r.bottom() + 1, top + h);
    le->setGeometry(r.left(), top, r.width(), bottom - top);
}

// Returns border and button colour. The order of the tests is the priority: disabled beats focus
// or an open list, and these beat the hover.
std::pair<TColor, TColor> TQWTComboBoxEx::StateColors() const {
    if (!isEnabled()) return {disable_, disable_};
    if (hasFocus() || DroppedDown()) return {focusBorder_, focusButton_};
    if (Hot()) return {selectBorder_, selectButton_};
    return {unselectBorder_, unselectButton_};
}

// Gives the line colours from the innermost outward, starting with the border colour of the
// current state. Each further colour comes from the one before it, so shift and blend add up. With
// a blend step of 100 the alphas are 155, 55 and then 0, which is the pure blend colour. Focus can
// add one extra line, and a width of 0 without it gives an empty list.
std::vector<TColor> TQWTComboBoxEx::SideLineColors() const {
    const int n = sideWidth_ + (sideFocus_ && hasFocus() ? 1 : 0);
    std::vector<TColor> colors;
    TColor c = StateColors().first;
    int alpha = 255;
    for (int i = 0; i < n; ++i) {
        colors.push_back(c);
        alpha -= sideBlendStep_;
        c = BlendColors(ShiftColorHSL(c, sideLightStep_), sideBlendColor_, std::max(0, alpha));
    }
    return colors;
}

int TQWTComboBoxEx::DropWidthFor(const QString& longest) const {
    const QFontMetrics fm(font());
    int sum = 0;
    // The characters are measured one by one, so kerning and ligatures do not shorten the sum.
    for (QChar c : longest) sum += fm.horizontalAdvance(c);
    return sum + kScrollThumbWidth + 5;
}

void TQWTComboBoxEx::DrawItem(QPainter& p, const QRect& r, int index, bool selected) {
    p.fillRect(r, ToQColor(selected ? selItemBack_ : color_));
    p.setFont(font());
    p.setPen(selected ? ToQColor(selItemText_) : ToQColor(0x333333));
    p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

void TQWTComboBoxEx::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    const TColor back = isEnabled() ? color_ : disableBack_;
    p.fillRect(rect(), ToQColor(back));
    p.setPen(ToQColor(outBack_));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, W - 1, H - 1);
    const auto [border, button] = StateColors();
    const std::vector<TColor> lines = SideLineColors();
    const int n = static_cast<int>(lines.size());
    QRect inner = rect().adjusted(1, 1, -1, -1);
    // From the innermost line outward.
    QRect r = inner.adjusted((sideLines_ & SL_LEFT) ? n : 0, (sideLines_ & SL_TOP) ? n : 0,
                             (sideLines_ & SL_RIGHT) ? -n : 0, (sideLines_ & SL_BUTTOM) ? -n : 0);
    const QRect client = r;
    for (int i = 0; i < n; ++i) {
        // The rectangle grows before drawing, so the first colour lands just outside the client
        // area. With two lines on the left the client starts at x = 3, the lines are at 2 and 1,
        // and the outline keeps column 0.
        r.adjust((sideLines_ & SL_LEFT) ? -1 : 0, (sideLines_ & SL_TOP) ? -1 : 0, (sideLines_ & SL_RIGHT) ? 1 : 0,
                 (sideLines_ & SL_BUTTOM) ? 1 : 0);
        const TColor c = lines[static_cast<std::size_t>(i)];
        if (sideLines_ & SL_LEFT) DrawLine(p, r.left(), r.top(), r.left(), r.bottom() + 1, c);
        if (sideLines_ & SL_TOP) DrawLine(p, r.left(), r.top(), r.right() + 1, r.top(), c);
        if (sideLines_ & SL_RIGHT) DrawLine(p, r.right(), r.top(), r.right(), r.bottom() + 1, c);
        if (sideLines_ & SL_BUTTOM) DrawLine(p, r.left(), r.bottom(), r.right() + 1, r.bottom(), c);
    }
    if (!isEditable()) {
        p.setFont(font());
        p.setPen(ToQColor(0x333333));
        p.drawText(client.adjusted(4, 0, -(kScrollThumbWidth + 1), 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   currentText());
    }
    // The simple style has no button, so the painting ends here.
    if (Style() == TComboBoxStyle::csSimple) return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int bw = kScrollThumbWidth + 1;
    // right() is the last column inside the rectangle, so the 1 is added to make the button end
    // flush with the client area.
    const QRect btn = rtl ? QRect(client.left(), client.top(), bw, client.height())
                          : QRect(client.right() + 1 - bw, client.top(), bw, client.height());
    p.fillRect(btn, ToQColor(transparentButton_ ? back : button));
    // Five pixels on the text side of the button go back to the background colour and separate it
    // from the text.
    const QRect strip = rtl ? QRect(btn.right() + 1 - 5, btn.top(), 5, btn.height()) : QRect(btn.left(), btn.top(), 5, btn.height());
    p.fillRect(strip, ToQColor(back));
    if (drawButtonBorder_ && !transparentButton_) {
        const int x = rtl ? strip.left() - 1 : strip.right() + 1;
        DrawLine(p, x, btn.top(), x, btn.bottom() + 1, border);
    }
    int ax = rtl ? client.left() + 5 : client.right() + 1 - 11;
    if (transparentButton_) ax -= 5;
    // The triangle is 3 high and centred on the whole control: at height 20 its flat top lies at y
    // = 8 and its tip at y = 11.
    const int ay = (height() - 3) / 2;
    const QColor arrow = ToQColor(transparentButton_ ? border : clBlack);
    p.setPen(arrow);
    p.setBrush(arrow);
    const QPoint tri[3] = {QPoint(ax, ay), QPoint(ax + 6, ay), QPoint(ax + 3, ay + 3)};
    p.drawPolygon(tri, 3);
}

}  // namespace qwt::kit
