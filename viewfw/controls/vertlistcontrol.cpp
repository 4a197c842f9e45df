/*
 * Draws a box that holds a path of up to four texts and picks one in a popup whose columns open
 * from left to right. ClickAt asks onBlank_ for the first list and loads it; a row click then goes
 * through ChooseRow, which asks on1_ to on3_ for the next column's list or ends the path. The
 * popup keeps its picks as row indexes in chosen_ and writes them to the box's levels_ only in
 * EndPath, so closing it halfway leaves the stored path as it was.
 */
#include "viewfw/controls/vertlistcontrol.h"

#include <QCollator>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/widestrings.h"

namespace qwt::kit {

namespace {

constexpr TColor kChosenText = 0xBD9981;
constexpr TColor kRowHover = 0xF9F6F4;
constexpr TColor kSeparator = 0xF6F6F6;
constexpr TColor kHotBorder = 0xF28541;
constexpr TColor kColdBorder = 0xE4E4E4;
constexpr TColor kGreyText = 0x999999;
constexpr int kBarWidth = 10;

// Blank lines are dropped and duplicates kept; texts that compare equal stay in the order given.
// Callers also use the result to test for an empty list, so a list of blank lines alone counts as
// empty.
QStringList SortedChoices(const QString& list) {
    QStringList out;
    for (const QString& l : SplitListText(list))
        if (!l.isEmpty()) out << l;
    QCollator coll;
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const QString& a, const QString& b) { return coll.compare(a, b) < 0; });
    return out;
}

// Five rows of two pixels forming a chevron whose tip is at (x, y): pointing right or down.
void DrawChevron(QPainter& p, int x, int y, bool right, TColor c) {
    // The two strokes close in by one pixel a step: they start 8 pixels apart at i = 0 and both
    // land on (x, y) at i = 4.
    for (int i = 0; i < 5; ++i) {
        if (right) {
            DrawPixel(p, x - 4 + i, y - 4 + i, c);
            DrawPixel(p, x - 4 + i, y + 4 - i, c);
        } else {
            DrawPixel(p, x - 4 + i, y - 4 + i, c);
            DrawPixel(p, x + 4 - i, y - 4 + i, c);
        }
    }
}

// The white background of one level, parent to its rows and scroll bar. The separator takes the
// rightmost pixel, which BuildRows leaves free by making the rows one pixel narrower.
class Column : public QWidget {
public:
    Column(QWidget* parent, bool separator) : QWidget(parent), separator_(separator) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (separator_) p.fillRect(QRect(width() - 1, 0, 1, height()), ToQColor(kSeparator));
    }

private:
    bool separator_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TMyPanel::TMyPanel(QWidget* parent, const QString& caption, int index)
    : QWidget(parent), caption_(caption), index_(index) {
    setMouseTracking(true);
}

void TMyPanel::SetTextColor(TColor c) {
    textColor_ = c;
    update();
}

void TMyPanel::SetFace(TColor c) {
    face_ = c;
    update();
}

namespace {
// Shared by the painting and the width test in enterEvent, so the balloon is decided on the same
// font the caption is drawn in.
QFont PickerRowFont() {
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    return f;
}
}  // namespace

void TMyPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(face_));
    p.setFont(PickerRowFont());
    p.setPen(ToQColor(textColor_));
    p.drawText(QRect(16, 0, std::max(0, width() - 14 - 16), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               caption_);
    DrawChevron(p, width() - 8, (height() - 10) / 2 + 5, true, 0x9C9C9C);
}

void TMyPanel::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the rect test drops a press dragged off the row.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked(this);
}

void TMyPanel::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    emit hovered(this);
    // The 30 pixels are the margins paintEvent keeps, 16 on the left and 14 on the right. A
    // caption that fits is fully readable and gets no balloon.
    if (QFontMetrics(PickerRowFont()).horizontalAdvance(caption_) <= width() - 30) return;
    releaseTextBalloon();
    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    connect(showTimer_, &QTimer::timeout, this, &TMyPanel::showTextBalloon);
    showTimer_->start(500);
}

void TMyPanel::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    releaseTextBalloon();
}

// Runs 500 ms after the pointer enters and takes the balloon away 1000 ms later. It leaves
// showTimer_ alone, since that timer's own signal is running here; releaseTextBalloon deletes it
// afterwards.
void TMyPanel::showTextBalloon() {
    ReleaseBalloon(textBalloon_);
    textBalloon_ = new TControlMsgHint(this);
    textBalloon_->SetFoneSize(12);
    textBalloon_->SetFontColor(0x000000);
    textBalloon_->SetBKColor(0xDDE0DC);
    textBalloon_->ShowAt(QRect(mapToGlobal(QPoint(0, 0)), size()), caption_, TArrowDirection::adDefault, 0);
    delete releaseTimer_;
    releaseTimer_ = new QTimer(this);
    releaseTimer_->setSingleShot(true);
    connect(releaseTimer_, &QTimer::timeout, this, [this] { ReleaseBalloon(textBalloon_); });
    releaseTimer_->start(1000);
}

void TMyPanel::releaseTextBalloon() {
    ReleaseBalloon(textBalloon_);
    delete showTimer_;
    showTimer_ = nullptr;
    delete releaseTimer_;
    releaseTimer_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

TFrmVertListControl::TFrmVertListControl(TVertListControl* box)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), box_(box) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // Columns and bars are made once and stay hidden until LoadLevel needs them; only the rows are
    // rebuilt. Each bar reports its level, so scrolling moves the rows of that column alone.
    for (int k = 0; k < kLevels; ++k) {
        columns_[k] = new Column(this, k < kLevels - 1);
        columns_[k]->hide();
        bars_[k] = new QScrollBar(Qt::Vertical, columns_[k]);
        bars_[k]->hide();
        connect(bars_[k], &QScrollBar::valueChanged, this, [this, k] { PlaceRows(k); });
    }
}

// isHidden reads the widget's own flag, while isVisible would be false for as long as the popup
// itself is not shown. Columns are filled and laid out before the popup opens, so the difference
// matters.
bool TFrmVertListControl::ColumnVisible(int level) const { return !columns_[level]->isHidden(); }
bool TFrmVertListControl::ScrollBarVisible(int level) const { return !bars_[level]->isHidden(); }
int TFrmVertListControl::ScrollPosition(int level) const { return bars_[level]->value(); }

// Fills column k and makes it the last one shown. Picks in the columns before it stay; its own
// pick and everything after it are reset, because those lists depended on the old choice.
void TFrmVertListControl::LoadLevel(int k, const QString& list) {
    const int ih = box_->ItemHeight();
    choices_[k] = SortedChoices(list);
    for (TMyPanel* r : rows_[k]) delete r;
    rows_[k].clear();
    const int n = static_cast<int>(choices_[k].size());
    QScrollBar* bar = bars_[k];
    const int colH = ih * kVisibleRows;
    columns_[k]->setGeometry(0, 2, kColumnWidth, colH);
    if (n > kVisibleRows) {
        // Signals are off because the old rows are gone and the new ones do not exist yet;
        // BuildRows places them at the end. At the top of the range the last row ends exactly at
        // the column's lower edge.
        bar->blockSignals(true);
        bar->setPageStep(ih * kVisibleRows);
        bar->setSingleStep(ih);
        bar->setRange(0, (n - kVisibleRows) * ih);
        bar->setValue(0);
        bar->blockSignals(false);
        const int sep = k < kLevels - 1 ? 1 : 0;
        bar->setGeometry(kColumnWidth - sep - kBarWidth, 0, kBarWidth, colH);
        bar->show();
    } else {
        bar->hide();
    }
    for (int i = 0; i < kLevels; ++i) columns_[i]->setVisible(i <= k);
    visibleLevels_ = k + 1;
    for (int i = k; i < kLevels; ++i) chosen_[i] = -1;
    // Choices and rows are emptied together with chosen_, since a kept index would point into a
    // list that no longer matches.
    for (int i = k + 1; i < kLevels; ++i) {
        for (TMyPanel* r : rows_[i]) delete r;
        rows_[i].clear();
        choices_[i].clear();
    }
    BuildRows(k);
    FitSize();
}

void TFrmVertListControl::BuildRows(int level) {
    const int ih = box_->ItemHeight();
    int w = kColumnWidth;
    // Rows give up the bar's 10 pixels when it is shown and one more for the separator, so they
    // are 11 narrower in a scrolling column that is not the last.
    if (!bars_[level]->isHidden()) w -= kBarWidth + (level < kLevels - 1 ? 1 : 0);
    else if (level < kLevels - 1) w -= 1;
    for (int i = 0; i < choices_[level].size(); ++i) {
        auto* row = new TMyPanel(columns_[level], choices_[level][i], i);
        row->resize(w, ih);
        connect(row, &TMyPanel::clicked, this, [this, level](TMyPanel* r) { ChooseRow(level, r->Index()); });
        connect(row, &TMyPanel::hovered, this, [this, level](TMyPanel* r) {
            // Leaving a row does not reset its face, so the highlight stays on the last row
            // entered until another row of the column is entered.
            for (TMyPanel* other : rows_[level]) other->SetFace(other == r ? kRowHover : 0xFFFFFF);
        });
        rows_[level].push_back(row);
        // A child made after its parent is already showing stays hidden until it is shown itself.
        row->show();
    }
    bars_[level]->raise();
    PlaceRows(level);
}

void TFrmVertListControl::PlaceRows(int level) {
    const int ih = box_->ItemHeight();
    const int pos = bars_[level]->isHidden() ? 0 : bars_[level]->value();
    // With rows 30 high and the bar at 60, row 7 goes to 7 * 30 - 60 = 150.
    for (TMyPanel* r : rows_[level]) r->move(0, r->Index() * ih - pos);
}

// The 2 pixels on each side are the frame that paintEvent draws, so two columns need 2 + 2 *
// kColumnWidth + 2.
void TFrmVertListControl::FitSize() {
    const int ih = box_->ItemHeight();
    int x = 2;
    for (int k = 0; k < visibleLevels_; ++k) {
        columns_[k]->move(x, 2);
        x += kColumnWidth;
    }
    resize(x + 2, ih * kVisibleRows + 4);
}

void TFrmVertListControl::MarkChosen(int level, int index) {
    for (TMyPanel* r : rows_[level]) r->SetTextColor(r->Index() == index ? kChosenText : 0x000000);
    chosen_[level] = index;
}

// Stores the path in the box: the picks above this level, the given text, and nothing below it.
// The popup is hidden and the box closed before pathChanged goes out, so a handler sees the final
// state.
void TFrmVertListControl::EndPath(int level, const QString& text) {
    for (int i = 0; i < level; ++i) {
        const int c = chosen_[i];
        box_->levels_[i] = c >= 0 ? choices_[i][c] : QString();
    }
    box_->levels_[level] = text;
    for (int i = level + 1; i < kLevels; ++i) box_->levels_[i].clear();
    hide();
    box_->CloseUp();
    box_->setFocus();
    emit box_->pathChanged();
}

void TFrmVertListControl::ChooseRow(int level, int index) {
    if (index < 0 || index >= choices_[level].size()) return;
    const QString text = choices_[level][index];
    auto chosenText = [this](int i) { return chosen_[i] >= 0 ? choices_[i][chosen_[i]] : QString(); };
    // The last level has no further list to ask for; on4_ is only told the whole path before it is
    // stored.
    if (level == kLevels - 1) {
        if (box_->on4_) box_->on4_(rows_[level][index], chosenText(0), chosenText(1), chosenText(2), text);
        EndPath(level, text);
        return;
    }
    QString list;
    bool assigned = false;
    QObject* sender = rows_[level][static_cast<std::size_t>(index)];
    if (level == 0 && box_->on1_) {
        assigned = true;
        box_->on1_(sender, text, list);
    } else if (level == 1 && box_->on2_) {
        assigned = true;
        box_->on2_(sender, chosenText(0), text, list);
    } else if (level == 2 && box_->on3_) {
        assigned = true;
        box_->on3_(sender, chosenText(0), chosenText(1), text, list);
    }
    // A level without a callback, or one whose callback returns no choices, is the end of the
    // path.
    if (!assigned || SortedChoices(list).isEmpty()) {
        EndPath(level, text);
        return;
    }
    // Clicking the row already picked keeps the next column as it is, with its scroll position and
    // pick; the callback has been asked by then all the same.
    if (chosen_[level] == index) return;
    MarkChosen(level, index);
    LoadLevel(level + 1, list);
}

// Rebuilds the columns along the stored path, asking the callbacks with a null sender because no
// row was clicked. It stops at the first text not found in its list, at the end of the path, or at
// an empty list.
void TFrmVertListControl::ReopenPath(const QString& firstList) {
    QString list = firstList;
    const int ih = box_->ItemHeight();
    for (int k = 0; k < kLevels; ++k) {
        LoadLevel(k, list);
        const QString& want = box_->levels_[k];
        int index = -1;
        for (int i = 0; i < choices_[k].size(); ++i)
            if (choices_[k][i].compare(want, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        if (index < 0) break;
        // Scrolls just far enough to make the picked row the lowest visible one: the first row
        // below the visible ones moves the list by one row height.
        if (index > kVisibleRows - 1 && !bars_[k]->isHidden())
            bars_[k]->setValue(std::min((index - (kVisibleRows - 1)) * ih, bars_[k]->maximum()));
        MarkChosen(k, index);
        if (k == kLevels - 1 || box_->levels_[k + 1].isEmpty()) break;
        list.clear();
        if (k == 0 && box_->on1_) box_->on1_(nullptr, box_->levels_[0], list);
        else if (k == 1 && box_->on2_) box_->on2_(nullptr, box_->levels_[0], box_->levels_[1], list);
        else if (k == 2 && box_->on3_) box_->on3_(nullptr, box_->levels_[0], box_->levels_[1], box_->levels_[2], list);
        if (SortedChoices(list).isEmpty()) break;
    }
    FitSize();
}

// A usual wheel notch of 120 scrolls 120 / 20 = 6 pixels, and a delta smaller than 20 either way
// moves nothing.
void TFrmVertListControl::Wheel(int level, int delta) {
    if (level < 0 || level >= visibleLevels_ || bars_[level]->isHidden()) return;
    const int n = static_cast<int>(choices_[level].size());
    const int maxPos = std::max(0, (n - kVisibleRows) * box_->ItemHeight());
    const int pos = std::clamp(bars_[level]->value() - delta / 20, 0, maxPos);
    bars_[level]->setValue(pos);
    PlaceRows(level);
}

void TFrmVertListControl::wheelEvent(QWheelEvent* e) {
    const QPoint pt = e->position().toPoint();
    for (int k = 0; k < visibleLevels_; ++k)
        if (columns_[k]->geometry().contains(pt)) {
            Wheel(k, e->angleDelta().y());
            break;
        }
    e->accept();
}

void TFrmVertListControl::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        const QPoint cursor = box_->mapFromGlobal(QCursor::pos());
        // A click on the box also deactivates the popup. Closing it here would let ClickAt find it
        // hidden and open it again, so the box is left to close it.
        if (box_->rect().contains(cursor)) return;
        hide();
        box_->CloseUp();
    }
}

void TFrmVertListControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(ToQColor(0xEBEBEB));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(ToQColor(0xD8D3D4));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

// ---------------------------------------------------------------------------------------------

TVertListControl::TVertListControl(QWidget* parent) : QWidget(parent), TErrorHintOwner(this), pop_(new TFrmVertListControl(this)) {
    resize(120, 32);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    SetDefaultFont(this);
}

// The popup is created without a parent, so the box deletes it.
TVertListControl::~TVertListControl() { delete pop_; }

void TVertListControl::SetDefaultText(const QString& t) {
    defaultText_ = t;
    update();
}

// The level must be 0 to 3, as it is used directly as an index. Unlike a pick in the popup, this
// does not emit pathChanged.
void TVertListControl::SetLevelText(int level, const QString& t) {
    levels_[static_cast<std::size_t>(level)] = t;
    update();
}

// Empty levels after the first are skipped with their slash: "A", "", "C", "" reads "A/C".
QString TVertListControl::ShownText() const {
    QString s = levels_[0];
    for (int i = 1; i < 4; ++i)
        if (!levels_[static_cast<std::size_t>(i)].isEmpty()) s += u'/' + levels_[static_cast<std::size_t>(i)];
    return s;
}

// Decides whether the clear glyph is offered and whether the popup reopens along the path. The box
// must be dropped, the first text set, and no later text may follow a gap: with on1_ and on2_ set,
// "A" passes but "A", "", "C" does not. Callbacks must be set in order from on1_, or the answer is
// false.
bool TVertListControl::IsSelectionComplete() const {
    if (!dropped_ || !onBlank_) return false;
    const bool l1 = !levels_[0].isEmpty(), l2 = !levels_[1].isEmpty(), l3 = !levels_[2].isEmpty(),
               l4 = !levels_[3].isEmpty();
    if (!on1_ && !on2_ && !on3_) return l1;
    if (on1_ && !on2_ && !on3_) return l1;
    if (on1_ && on2_ && !on3_) return l1 && !(l3 && !l2);
    if (on1_ && on2_ && on3_) return l1 && !(l3 && !l2) && !(l4 && !l3);
    return false;
}

void TVertListControl::ClearSelection() {
    for (QString& l : levels_) l.clear();
    pop_->hide();
    dropped_ = false;
    update();
    emit pathChanged();
}

void TVertListControl::CloseUp() {
    dropped_ = false;
    update();
}

// Used for both painting and the click test; in a box of 120 by 32 it is 12 pixels square at (98,
// 10).
QRect TVertListControl::GlyphRect() const { return QRect(width() - 22, (height() - 12) / 2, 12, 12); }

void TVertListControl::PlacePopup() { pop_->move(mapToGlobal(QPoint(0, height() + 2))); }

void TVertListControl::ClickAt(const QPoint& pt) {
    if (!isEnabled()) return;
    setFocus();
    // Set before the tests below, because IsSelectionComplete is false for a box that is not
    // dropped.
    dropped_ = true;
    update();
    // Tested before the plain toggle, which would otherwise take the click and close the popup
    // without clearing the path.
    if (IsSelectionComplete() && pop_->isVisible() && GlyphRect().contains(pt)) {
        ClearSelection();
        return;
    }
    if (pop_->isVisible()) {
        pop_->hide();
        dropped_ = false;
        update();
        return;
    }
    if (!onBlank_) return;
    QString list;
    onBlank_(this, list);
    if (SortedChoices(list).isEmpty()) return;
    const bool complete = IsSelectionComplete();
    AttachPopupToWindowOf(pop_, this);
    PlacePopup();
    if (complete) pop_->ReopenPath(list);
    else pop_->LoadLevel(0, list);
    pop_->show();
    pop_->raise();
    pop_->activateWindow();  // so that a click elsewhere deactivates and closes it
}

void TVertListControl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) ClickAt(e->position().toPoint());
}

void TVertListControl::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    hover_ = true;
    update();
}

void TVertListControl::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    hover_ = false;
    update();
}

void TVertListControl::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
    if (TControlMsgHint* b = RenewBalloon(balloon_, hint_, this)) b->ShowAt(QRect(mapToGlobal(QPoint(0, 0)), size()), hint_.text, hint_.fixHint, 0);
}

void TVertListControl::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    // Showing the popup takes the focus from the box; while it is open the box keeps its balloon
    // and is not repainted here.
    if (pop_->isVisible()) return;
    update();
    ReleaseBalloon(balloon_);
}

void TVertListControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool enabled = isEnabled();
    TColor border = kColdBorder, textColor = kGreyText;
    if (enabled) {
        if (hasFocus() || dropped_) {
            border = kHotBorder;
            textColor = 0x000000;
        } else if (hover_) {
            border = kHotBorder;
        }
        // Comes last so that the error colour wins over focus and hover; a disabled box never
        // shows it.
        if (hint_.Showable()) border = kErrorFrameColor;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(ToQColor(border));
    p.setBrush(enabled ? QColor(Qt::white) : ToQColor(kDisabledFace));
    // The half-pixel offset centres the one-pixel pen on whole pixels, which keeps the straight
    // edges sharp under antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 2.5, 2.5);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QString shown = ShownText();
    p.setFont(font());
    p.setPen(ToQColor(shown.isEmpty() || !enabled ? kGreyText : textColor));
    p.drawText(QRect(10, 0, std::max(0, width() - 40), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown.isEmpty() ? defaultText_ : shown);
    const QRect g = GlyphRect();
    if (enabled && IsSelectionComplete()) {
        // The clear glyph: a white cross on a grey disc.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(0xB4B4B4));
        p.drawEllipse(g);
        p.setPen(QPen(Qt::white, 1.4));
        p.drawLine(QPointF(g.left() + 3.5, g.top() + 3.5), QPointF(g.right() - 2.5, g.bottom() - 2.5));
        p.drawLine(QPointF(g.right() - 2.5, g.top() + 3.5), QPointF(g.left() + 3.5, g.bottom() - 2.5));
    } else {
        p.fillRect(g, enabled ? QColor(Qt::white) : ToQColor(kDisabledFace));
        // In a box of 120 by 32 the tip is at (105, 18), so the chevron covers 101 to 109 by 14 to
        // 18, inside the glyph rectangle.
        DrawChevron(p, width() - 15, (height() - 5) / 2 + 5, false, enabled ? border : 0xD5D5D5);
    }
}

}  // namespace qwt::kit
