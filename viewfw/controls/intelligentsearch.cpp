/*
 * Paints an edit-like field and runs the pop-up in which the user searches a caller's entries and
 * picks one. Entries go through the box into the pop-up's candidates_; Filter turns the search
 * text into results_, indexes into candidates_, and Fill lists the first of them, so list row i
 * stands for results_[i]. Opening copies the box's text into the search edit; choosing a row
 * writes its text back to the box, hides the pop-up and emits the box's completeSelect. The pop-up
 * takes margins, pictures and plain frame colour from the box, so it looks like the field it
 * covers.
 */
#include "viewfw/controls/intelligentsearch.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/wideedit.h"
#include "viewfw/controls/widestrings.h"

namespace qwt::kit {

namespace {

// Built on the first call, so a source can be installed even during static initialisation. Until
// then the function is empty, which PinyinKeyOf tests before calling it.
PinyinKeySource& KeySource() {
    static PinyinKeySource source;
    return source;
}

constexpr TColor kPlaceholderColor = 0xC0C0C0;
constexpr TColor kSelectedItem = 0xFFE8CC;

// Leaves its pen and brush set on the painter, so callers choose their own pen before drawing on.
void DrawRoundedFrame(QPainter& p, const QRect& r, TColor frame, const QColor& fill) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(ToQColor(frame));
    p.setBrush(fill);
    // A one-pixel pen is centred on the path, so the half-pixel inset puts the stroke on whole
    // pixels: a rectangle 118 wide gets its sides at 0.5 and 117.5, filling columns 0 and 117.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace

// Affects only entries added afterwards, because AddItem stores the key with the entry. An empty
// source turns the keys off.
void SetPinyinKeySource(PinyinKeySource source) { KeySource() = std::move(source); }

QString PinyinKeyOf(const QString& text) { return KeySource() ? KeySource()(text) : QString(); }

// ---------------------------------------------------------------------------------------------

TFrmIntelligentSearchPop::TFrmIntelligentSearchPop(TIntelligentSearch* box)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), box_(box) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // The children do not exist yet. Qt holds back the resize event of a hidden window until it is
    // shown, so LayoutChildren does not run before they are made.
    resize(228, 226);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    edit_ = new TMoselEditW(this);
    QFont ef(QStringLiteral("微软雅黑"));
    ef.setPixelSize(15);
    edit_->setFont(ef);
    // textChanged fires for texts set by code too, so Open and the arrow keys raise settingText_
    // or navigating_ around their setText calls.
    connect(edit_, &QLineEdit::textChanged, this, [this] { EditChanged(); });
    edit_->installEventFilter(this);

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    // Moves have to arrive with no button held, or the selection could not follow the pointer in
    // eventFilter.
    list_->setMouseTracking(true);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette lp = list_->palette();
    lp.setColor(QPalette::Base, Qt::white);
    lp.setColor(QPalette::Text, ToQColor(0x333333));
    lp.setColor(QPalette::Highlight, ToQColor(kSelectedItem));
    lp.setColor(QPalette::HighlightedText, ToQColor(0x333333));
    list_->setPalette(lp);
    list_->installEventFilter(this);
    // A scroll area gets its mouse events on the viewport and its keys on the list itself, so the
    // filter sits on both.
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this] { ChooseSelected(); });
}

// Blank texts are dropped, others are kept untrimmed. The list is not refreshed here: a new entry
// turns up at the next Filter and Fill.
void TFrmIntelligentSearchPop::AddItem(const QString& text, const QVariant& data) {
    if (text.trimmed().isEmpty()) return;
    Candidate c{text, {}, data};
    // The count includes the entry being added and those added with a ready key: with 998 present
    // the new one still gets a key, with 999 it does not.
    if (static_cast<int>(candidates_.size()) + 1 < kPinyinKeyedLimit) c.key = PinyinKeyOf(text);
    candidates_.push_back(std::move(c));
}

// The key comes ready from the caller, so no limit applies; an empty one leaves the entry to be
// found by its text.
void TFrmIntelligentSearchPop::AddItemWithKey(const QString& text, const QString& key, const QVariant& data) {
    if (text.trimmed().isEmpty()) return;
    candidates_.push_back({text, key, data});
}

// results_ holds indexes into candidates_, and the list rows stand for results_, so the three are
// emptied together.
void TFrmIntelligentSearchPop::ClearItems() {
    candidates_.clear();
    results_.clear();
    list_->clear();
}

// Not cut to the box's maximum: with 3000 matches and a maximum of 1000 this returns 3000 texts
// and ListedTexts 1000.
QStringList TFrmIntelligentSearchPop::ResultTexts() const {
    QStringList out;
    for (int i : results_) out << candidates_[static_cast<std::size_t>(i)].text;
    return out;
}

QStringList TFrmIntelligentSearchPop::ListedTexts() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
    return out;
}

int TFrmIntelligentSearchPop::SelectedIndex() const { return list_->currentRow(); }

// An index outside the list, such as the -1 passed when the pointer is over no item, leaves no row
// current, and ChooseSelected then does nothing.
void TFrmIntelligentSearchPop::SetSelectedIndex(int i) {
    if (i < 0 || i >= list_->count()) {
        list_->setCurrentRow(-1);
        list_->clearSelection();
    } else {
        list_->setCurrentRow(i);
    }
}

// Rebuilds results_ from the trimmed search text, in the order of candidates_. Fill has to follow,
// or the list rows no longer match the indexes.
void TFrmIntelligentSearchPop::Filter() {
    results_.clear();
    QString key = edit_->text().trimmed();
    // Open sets this flag so that the text copied from the box does not narrow the list. It lasts
    // for one call; the next change by the user filters by the whole text in the edit.
    if (showAllOnce_) {
        key.clear();
        showAllOnce_ = false;
    }
    const int n = static_cast<int>(candidates_.size());
    if (key.isEmpty()) {
        results_.reserve(candidates_.size());
        for (int i = 0; i < n; ++i) results_.push_back(i);
        return;
    }
    const QString upperKey = AsciiUpper(key);
    for (int i = 0; i < n; ++i) {
        const Candidate& c = candidates_[static_cast<std::size_t>(i)];
        // A part of the text or of the key is enough, and both sides go through AsciiUpper: typing
        // "zs" finds an entry whose key holds "ZS" even if its text does not.
        if (AsciiUpper(c.text).contains(upperKey) || (!c.key.isEmpty() && AsciiUpper(c.key).contains(upperKey)))
            results_.push_back(i);
    }
}

// Lists the first results up to the box's ShowMaxCount and measures them. Clearing the list also
// drops the current row, so after typing Enter chooses nothing until a row is picked again.
void TFrmIntelligentSearchPop::Fill() {
    list_->clear();
    const int n = std::min(box_->ShowMaxCount(), static_cast<int>(results_.size()));
    const QFontMetrics fm(list_->font());
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        const Candidate& c = candidates_[static_cast<std::size_t>(results_[static_cast<std::size_t>(i)])];
        auto* item = new QListWidgetItem(c.text, list_);
        item->setSizeHint(QSize(0, std::max(17, fm.height())));
        widest = std::max(widest, fm.horizontalAdvance(c.text));
    }
    // An entry is read whole ("110105198501010012[张三]" lost its name to "[…" behind the scroll bar
    // and the item's margins): the list's inset, the item's text margins and the scroll bar.
    const QStyle* style = list_->style();
    const int itemMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    // The first 2 is the one-pixel inset LayoutChildren leaves on either side of the list. With a
    // widest text of 200, item margins of 6, a scroll bar of 17 and no frame this gives 200 + 6 +
    // 17 + 0 + 2 + 6 = 231.
    listedWidth_ = widest + itemMargins + scrollBar + 2 * list_->frameWidth() + 2 + 6;
    // An open list widens where it stands: placed again from the box's own idea of where it is, it
    // would jump away under the typing when that idea is not where the screen shows the box.
    if (!isVisible()) {
        Place();
        return;
    }
    QScreen* screen = box_->screen() ? box_->screen() : QGuiApplication::primaryScreen();
    // Without a screen the bound is so large that it never narrows the pop-up in practice.
    const int most = screen ? screen->availableGeometry().width() : 1 << 20;
    resize(std::min(std::max(box_->width(), listedWidth_), most), height());
}

// Lays the pop-up over the box, its top left corner on the box's, then moves and shrinks it to fit
// the screen's available area. Open calls it once before filling, and Fill calls it again when
// listedWidth_ is known.
void TFrmIntelligentSearchPop::Place() {
    const QPoint topLeft = box_->mapToGlobal(QPoint(0, 0));
    QScreen* screen = box_->screen() ? box_->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    QRect r(topLeft, size());
    r.setWidth(std::min(r.width(), work.width()));
    // QRect::right() is left + width - 1, hence the + 1: with a work area ending at 1919 and a
    // width of 228, the left edge goes to 1692 and the right one to 1919.
    if (r.right() > work.right()) r.moveLeft(work.right() - r.width() + 1);
    if (r.left() < work.left()) r.moveLeft(work.left());
    const int roomBelow = work.bottom() - topLeft.y();
    const int roomAbove = topLeft.y() - work.top();
    // Goes above only if the pop-up does not fit below and there is more room above. With the box
    // at y 900, a height of 226 and a work area from 0 to 1039, 139 pixels below lose to 900
    // above, and the pop-up spans 674 to 899.
    if (r.bottom() > work.bottom() && roomBelow < roomAbove) r.moveBottom(topLeft.y() - 1);
    // What still sticks out is cut off: setTop and setBottom move one edge and so change the
    // height.
    if (r.top() < work.top()) r.setTop(work.top());
    if (r.bottom() > work.bottom()) r.setBottom(work.bottom());
    // As wide as the box, or as the widest entry needs, within the screen.
    r.setWidth(std::min(std::max(box_->width(), listedWidth_), work.width()));
    // The width may have grown since the first check, so the right edge is tested again.
    if (r.right() > work.right()) r.moveLeft(std::max(work.left(), work.right() - r.width() + 1));
    setGeometry(r);
}

// Puts the edit between the pictures and the list below the field. With a box 32 high, margins of
// 4, no pictures and a pop-up of 228 by 226, the edit is 218 by 26 and the list starts at y 32
// with a height of 192. The list leaves the outer pixels free for the frame paintEvent draws.
void TFrmIntelligentSearchPop::LayoutChildren() {
    const int bh = box_->height();
    int left = box_->MarginLeft();
    if (!box_->PrePicture().isNull()) left += box_->PrePicture().width() + 4;
    const int w = width() - left - box_->BitMap().width() - box_->MarginRight() - 2;
    edit_->setGeometry(left, 4, std::max(0, w), std::max(0, bh - 6));
    list_->setGeometry(1, bh, std::max(0, width() - 2), std::max(0, height() - bh - 2));
}

void TFrmIntelligentSearchPop::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutChildren();
}

// Order matters: the flag and the text are set before Filter, Filter runs before Fill, and Fill
// sets the final geometry while the window is still hidden, so it does not jump once shown.
void TFrmIntelligentSearchPop::Open() {
    showAllOnce_ = true;
    AttachPopupToWindowOf(this, box_);
    Place();
    edit_->setFont(box_->font());
    list_->setFont(box_->font());
    // Without the guard EditChanged would filter here and use up showAllOnce_, and the Filter
    // below would then narrow the list to the box's text.
    settingText_ = true;
    edit_->setText(box_->Text());
    settingText_ = false;
    LayoutChildren();
    Filter();
    Fill();
    show();
    raise();
    activateWindow();
    edit_->setFocus();
    // The error stays in sight while the user picks; 2 pixels between the pop-up and the balloon.
    if (TControlMsgHint* b = RenewBalloon(balloon_, hint_, this)) b->ShowAt(frameGeometry(), hint_.text, hint_.fixHint, 2 << 8);
}

void TFrmIntelligentSearchPop::EditChanged() {
    if (settingText_ || navigating_) return;
    Filter();
    Fill();
}

// The current row is translated through results_ to its candidate. With no current row nothing
// happens and the pop-up stays open.
void TFrmIntelligentSearchPop::ChooseSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(results_.size())) return;
    const Candidate& c = candidates_[static_cast<std::size_t>(results_[static_cast<std::size_t>(row)])];
    // Copied before the signal, since c refers into candidates_ and a receiver may clear or refill
    // the entries. The pop-up is hidden first, so receivers find it closed.
    const QVariant data = c.data;
    box_->SetText(c.text);
    hide();
    emit box_->completeSelect(box_, data);
}

// Looks only at rows already listed, so before the first opening it finds nothing. A number beyond
// the list does not fall back to the text; of equal texts the first is taken.
void TFrmIntelligentSearchPop::SelectFromOutside(int n, const QString& text) {
    int row = -1;
    if (n > 0) {
        if (n <= list_->count()) row = n - 1;
    } else if (!text.isEmpty()) {
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->text() == text) {
                row = i;
                break;
            }
    }
    if (row < 0) return;
    list_->setCurrentRow(row);
    ChooseSelected();
}

void TFrmIntelligentSearchPop::SetHintType(THintType t) { hint_.SetType(t); }

void TFrmIntelligentSearchPop::SetHintText(const QString& t) {
    hint_.SetText(t);
    update();
}

// Every way of closing passes here, so the balloon does not outlive the pop-up on screen.
void TFrmIntelligentSearchPop::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    ReleaseBalloon(balloon_);
}

// Lets the selection follow the mouse and shares the keyboard between edit and list. Returning
// true keeps a key from the watched widget, false lets it through.
bool TFrmIntelligentSearchPop::eventFilter(QObject* watched, QEvent* e) {
    if (watched == list_->viewport() && e->type() == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(e);
        QListWidgetItem* item = list_->itemAt(me->position().toPoint());
        SetSelectedIndex(item ? list_->row(item) : -1);
        return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    const int key = ke->key();
    if (watched == list_) {
        navigating_ = false;
        const int row = list_->currentRow();
        switch (key) {
            case Qt::Key_Down:
            case Qt::Key_Up: {
                // Setting the edit's text would otherwise filter by the entry just reached and
                // rebuild the list under the selection.
                navigating_ = true;
                const int next = key == Qt::Key_Down ? row + 1 : row - 1;
                // At either end the row stays: Up on row 0 gives -1 and is swallowed. With no
                // current row, Down gives 0 and takes the first.
                if (list_->count() > 0 && next >= 0 && next < list_->count()) {
                    list_->setCurrentRow(next);
                    edit_->setText(list_->item(next)->text());
                }
                navigating_ = false;
                return true;
            }
            case Qt::Key_Escape: hide(); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: ChooseSelected(); return true;
            default:
                // Other keys typed while the list has the focus go on in the search edit. The
                // resent event passes this filter again with the edit as its target and reaches it
                // through the default case there.
                edit_->setFocus();
                QApplication::sendEvent(edit_, e);
                return true;
        }
    }
    if (watched == edit_) {
        // The arrows lead from the search text into the list, so the keyboard alone can choose.
        switch (key) {
            case Qt::Key_Down:
            case Qt::Key_Up:
                list_->setFocus();
                // A row already picked, by the mouse for instance, is kept.
                if (list_->currentRow() < 0 && list_->count() > 0) list_->setCurrentRow(0);
                return true;
            case Qt::Key_Escape: hide(); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: ChooseSelected(); return true;
            default: return false;
        }
    }
    return false;
}

void TFrmIntelligentSearchPop::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Activating another window closes the pop-up. The visibility test leaves out activation
    // changes that arrive while it is hidden.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
}

void TFrmIntelligentSearchPop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int bh = box_->height();
    const TColor frame = hint_.Showable() ? kErrorFrameColor : box_->BorderColor();
    // The upper part repeats the box's look at the box's width, while the right picture and the
    // lines below follow the pop-up's own width, which can be larger.
    DrawRoundedFrame(p, QRect(0, 0, box_->width() - 1, bh - 1), frame, Qt::white);
    if (!box_->PrePicture().isNull())
        p.drawPixmap(box_->MarginLeft(), (bh - box_->PrePicture().height()) / 2, box_->PrePicture());
    if (!box_->BitMap().isNull())
        p.drawPixmap(width() - box_->BitMap().width() - box_->MarginRight(), (bh - box_->BitMap().height()) / 2,
                     box_->BitMap());
    p.setPen(ToQColor(frame));
    p.drawLine(0, bh - 1, width() - 1, bh - 1);
    p.drawLine(0, bh - 2, width() - 1, bh - 2);
    p.drawLine(0, bh, 0, height() - 1);
    p.drawLine(width() - 1, bh, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// ---------------------------------------------------------------------------------------------

TIntelligentSearch::TIntelligentSearch(QWidget* parent) : QWidget(parent), pop_(new TFrmIntelligentSearchPop(this)) {
    resize(120, 32);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    SetDefaultFont(this);
}

// The pointer is null if the window the pop-up was attached to has deleted it already, and
// deleting null does nothing.
TIntelligentSearch::~TIntelligentSearch() { delete pop_; }

void TIntelligentSearch::SetText(const QString& t) {
    text_ = t;
    update();
}

void TIntelligentSearch::SetDefaultText(const QString& t) {
    defaultText_ = t;
    update();
}

void TIntelligentSearch::SetBorderColor(TColor c) {
    borderColor_ = c;
    update();
}

void TIntelligentSearch::SetBitMap(const QPixmap& p) {
    bitmap_ = p;
    update();
}

void TIntelligentSearch::SetPrePicture(const QPixmap& p) {
    prePicture_ = p;
    update();
}

// Anything below 4, negative values included, becomes 4.
void TIntelligentSearch::SetMarginLeft(int v) { marginLeft_ = std::max(4, v); }
void TIntelligentSearch::SetMarginRight(int v) { marginRight_ = std::max(4, v); }

THintType TIntelligentSearch::CustomedHintType() const { return pop_->HintType(); }
void TIntelligentSearch::SetCustomedHintType(THintType t) {
    pop_->SetHintType(t);
    update();
}
QString TIntelligentSearch::CustomedHintText() const { return pop_->HintText(); }
void TIntelligentSearch::SetCustomedHintText(const QString& t) {
    // A text that differs only in letter case counts as the same and is not stored.
    if (t.compare(pop_->HintText(), Qt::CaseInsensitive) == 0) return;
    // The box's own painting depends on whether there is a text, not on its wording, so it
    // repaints only when that changes.
    const bool comesOrGoes = t.isEmpty() != pop_->HintText().isEmpty();
    pop_->SetHintText(t);
    if (comesOrGoes) update();
}
TArrowDirection TIntelligentSearch::FixHint() const { return pop_->FixHint(); }
void TIntelligentSearch::SetFixHint(TArrowDirection d) { pop_->SetFixHint(d); }

void TIntelligentSearch::SetMarginCursor(bool left, bool right) {
    handLeft_ = left;
    handRight_ = right;
}

void TIntelligentSearch::AddItem(const QString& text, const QVariant& data) { pop_->AddItem(text, data); }
void TIntelligentSearch::AddItemWithKey(const QString& text, const QString& key, const QVariant& data) {
    pop_->AddItemWithKey(text, key, data);
}
void TIntelligentSearch::ClearItems() { pop_->ClearItems(); }

void TIntelligentSearch::DropDown() {
    if (!isEnabled()) return;
    pop_->Open();
}

void TIntelligentSearch::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) DropDown();
    QWidget::mousePressEvent(e);
}

void TIntelligentSearch::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // Entering by the keyboard opens the list; a click opens it through the press.
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) DropDown();
}

// The hit areas repeat the picture positions of paintEvent and must change with them: in a box 120
// wide, a 16-pixel right picture with margin 4 covers x 100 to 115.
void TIntelligentSearch::mouseMoveEvent(QMouseEvent* e) {
    if (isEnabled() && (handLeft_ || handRight_)) {
        const QPoint pt = e->position().toPoint();
        bool hand = false;
        if (handLeft_ && !prePicture_.isNull())
            hand = QRect(marginLeft_, (height() - prePicture_.height()) / 2, prePicture_.width(), prePicture_.height())
                       .contains(pt);
        if (!hand && handRight_ && !bitmap_.isNull())
            hand = QRect(width() - bitmap_.width() - marginRight_, (height() - bitmap_.height()) / 2, bitmap_.width(),
                         bitmap_.height())
                       .contains(pt);
        setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(e);
}

void TIntelligentSearch::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) update();
}

void TIntelligentSearch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool enabled = isEnabled();
    // A disabled box shows no error frame, even with an error text set.
    const bool inError = enabled && CustomedHintType() == THintType::htErr && !CustomedHintText().isEmpty();
    DrawRoundedFrame(p, QRect(0, 0, width() - 2, height() - 2), inError ? kErrorFrameColor : borderColor_,
                     enabled ? QColor(Qt::white) : ToQColor(kDisabledFace));
    int x = marginLeft_;
    if (!prePicture_.isNull()) {
        p.drawPixmap(x, (height() - prePicture_.height()) / 2, prePicture_);
        x += prePicture_.width() + 4;
    }
    // The text gets what the pictures and margins leave: in a box 120 wide, a 16-pixel left
    // picture moves its start to 4 + 16 + 4 = 24, and without a right picture it ends at 116.
    const int right = width() - (bitmap_.isNull() ? 0 : bitmap_.width()) - marginRight_;
    const QRect textRect(x, 0, std::max(0, right - x), height());
    p.setFont(font());
    // The placeholder needs an empty text and a default text; with both empty this branch draws an
    // empty string.
    if (!text_.isEmpty() || defaultText_.isEmpty()) {
        p.setPen(enabled ? palette().color(QPalette::WindowText) : ToQColor(0x999999));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text_);
    } else {
        p.setPen(ToQColor(kPlaceholderColor));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, defaultText_);
    }
    if (!bitmap_.isNull()) p.drawPixmap(width() - bitmap_.width() - marginRight_, (height() - bitmap_.height()) / 2, bitmap_);
}

}  // namespace qwt::kit
