/*
 * Holds a date with the grid of cells that shows it as the days of a month, the months of a year
 * or the years of a decade, and draws that grid as a frameless popup. Clicks on the popup end in
 * SetDate or ApplyCalendarMode; when these change something they refill the cells and emit
 * signals, on which the form resizes and repaints from the cells. A click in a view coarser than
 * the calendar's own mode goes one view finer, while a click at the mode's own level picks the
 * date and hides the form. The hover mark is written into the cells by the form, so a refill drops
 * it.
 */
#include "viewfw/controls/calendarfrm.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <stdexcept>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

constexpr TColor kDayInPeriod = 0x373737;
constexpr TColor kDayOutside = 0xCCCCCC;
constexpr TColor kWeekLabel = 0x727272;
constexpr TColor kHeaderText = 0x353535;
constexpr TColor kHeaderHot = 0xFA8542;
constexpr TColor kFrame = 0xE8E5E4;

// Monday 1 .. Sunday 7.
int IsoDayOfWeek(TDateTime d) {
    // 1899-12-30 was a Saturday.
    const long long days = static_cast<long long>(std::floor(d.value));
    // The second modulo keeps dates before day 0 in range: day -1 gives -1, then 6, a Friday.
    const long long m = ((days % 7) + 7) % 7;  // 0 Saturday
    // Saturday 0 becomes 6, Sunday 1 becomes 7 and Monday 2 becomes 1.
    return static_cast<int>((m + 5) % 7) + 1;
}

// The time of day is dropped, so the result is a whole day.
TDateTime AddDays(TDateTime d, int n) { return TDateTime(std::floor(d.value) + n); }

TDateTime FirstOfMonth(TDateTime d) {
    const DateParts p = decodeDateTime(d);
    return encodeDate(p.year, p.month, 1);
}

TDateTime AddYears(TDateTime d, int years) { return incMonth(d, years * 12); }

// Sunday comes first, to match FillDays, which starts each row on the day before Monday.
const QString kWeekCaptions[7] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                                  QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                  QStringLiteral("六")};

}  // namespace

// Both conversions use UTF-8, so Chinese text in a pattern survives the trip through std::string.
QString FormatDate(const QString& pattern, TDateTime dt) {
    return QString::fromStdString(formatDateTime(pattern.toStdString(), dt));
}

TCalendarInfo::TCalendarInfo() { Reallocate(); }

void TCalendarInfo::Reallocate() {
    cells_.assign(static_cast<std::size_t>(rowCount_), TCalendarColArray(static_cast<std::size_t>(colCount_)));
}

// Compares and rounds at the precision of the current view, so a value within the same day, month
// or year changes nothing and emits nothing. In the month view, with a date in May, any other day
// of May is ignored, while 17 June is stored as 1 June.
void TCalendarInfo::SetDate(TDateTime value) {
    switch (viewMode_) {
        case cmDays:
            if (std::floor(value.value) != std::floor(date_.value)) {
                date_ = dateOf(value);
                Changed();
            }
            break;
        case cmMonths:
            if (FormatDate(QStringLiteral("yyyymm"), value) != FormatDate(QStringLiteral("yyyymm"), date_)) {
                date_ = FirstOfMonth(value);
                Changed();
            }
            break;
        case cmYears:
            if (FormatDate(QStringLiteral("yyyy"), value) != FormatDate(QStringLiteral("yyyy"), date_)) {
                date_ = encodeDate(decodeDateTime(value).year, 1, 1);
                Changed();
            }
            break;
    }
}

// calendarMode_ is the level at which a date is finally picked, viewMode_ the level now on show.
// Setting the first also moves the view there; moving the view through ApplyCalendarMode leaves
// the first alone.
void TCalendarInfo::SetCalendarMode(TCalendarMode m) {
    if (m == calendarMode_) return;
    calendarMode_ = m;
    ApplyCalendarMode(m);
}

void TCalendarInfo::ApplyCalendarMode(TCalendarMode m) {
    if (m == viewMode_) return;
    viewMode_ = m;
    colCount_ = m == cmDays ? 7 : 4;
    rowCount_ = m == cmDays ? 6 : 3;
    // The grid must have its new size before any fill, because the fills address cells by the new
    // counts. Listeners of calendarModeChanged still find blank cells; the filled ones are
    // announced by changed.
    Reallocate();
    emit calendarModeChanged();
    Changed();
}

void TCalendarInfo::Changed() {
    switch (viewMode_) {
        case cmDays: FillDays(); break;
        case cmMonths: FillMonths(); break;
        case cmYears: FillYears(); break;
    }
    // Emitted after the fill, so that listeners read the new cells.
    emit changed();
}

// The cells are refilled but changed is not emitted, so a caller that recolours a visible form has
// to ask for its repaint.
void TCalendarInfo::SetColor(ColorRole r, TColor c) {
    if (colors_[r] == c) return;
    colors_[r] = c;
    switch (viewMode_) {
        case cmDays: FillDays(); break;
        case cmMonths: FillMonths(); break;
        case cmYears: FillYears(); break;
    }
}

void TCalendarInfo::NextMonth() { SetDate(incMonth(date_, 1)); }
void TCalendarInfo::PrevMonth() { SetDate(incMonth(date_, -1)); }
// The year view shows a decade, so one step there is ten years: 2024 goes to 2034.
void TCalendarInfo::NextYear() { SetDate(AddYears(date_, viewMode_ == cmYears ? 10 : 1)); }
void TCalendarInfo::PrevYear() { SetDate(AddYears(date_, viewMode_ == cmYears ? -10 : -1)); }

QString TCalendarInfo::GetYearCaption() const {
    if (viewMode_ != cmYears) return FormatDate(yearFmt_, date_);
    const int year = decodeDateTime(date_).year;
    // For 2024 the remainder is 4, so the caption runs from 2024 - 4 = 2020 to 2024 + 5 = 2029.
    return FormatDate(yearFmt_, AddYears(date_, -(year % 10))) + QStringLiteral("－") +
           FormatDate(yearFmt_, AddYears(date_, 9 - year % 10));
}

QString TCalendarInfo::GetMonthCaption() const { return FormatDate(monthFmt_, date_); }

void TCalendarInfo::Assign(const TCalendarInfo& source) {
    monthFmt_ = source.monthFmt_;
    cells_ = source.cells_;
    // The counts are read back from the copied grid, so that loops over them stay within it. An
    // empty grid has no first row to measure, and the column count is then kept.
    colCount_ = cells_.empty() ? colCount_ : static_cast<int>(cells_.front().size());
    rowCount_ = static_cast<int>(cells_.size());
    date_ = source.date_;
    std::copy(std::begin(source.colors_), std::end(source.colors_), std::begin(colors_));
}

// A null source fails the cast like an object of another class, and both throw; the message then
// says "nil" in place of a class name.
void TCalendarInfo::Assign(const QObject* source) {
    const auto* info = qobject_cast<const TCalendarInfo*>(source);
    if (!info)
        throw std::invalid_argument(std::string("Cannot assign a ") +
                                    (source ? source->metaObject()->className() : "nil") + " to a TCalendarInfo");
    Assign(*info);
}

// The cells are not refilled here, so new lookups show from the next FillDays on. Either may be
// left unset.
void TCalendarInfo::SetHolidayLookups(HolidayLookup holiday, HolidayLookup lunar) {
    holiday_ = std::move(holiday);
    lunar_ = std::move(lunar);
}

void TCalendarInfo::FillDays() {
    const TDateTime first = FirstOfMonth(date_);
    // Goes back to the Monday on or before the 1st, then one more day to a Sunday. A 1st on a
    // Monday stands in the second cell; a 1st on a Sunday goes back 6 + 1 = 7 days and opens the
    // second row. At most 7 + 31 = 38 of the 42 cells are needed, so a whole month fits.
    const TDateTime monday = AddDays(first, -(IsoDayOfWeek(first) - 1));
    TDateTime day = AddDays(monday, -1);
    const DateParts cur = decodeDateTime(date_);
    const TDateTime todayDate = today();
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < colCount_; ++c) {
            TCalendarData& d = Cell(r, c);
            d = TCalendarData{};
            const DateParts p = decodeDateTime(day);
            d.Date = day;
            d.Selected = std::floor(day.value) == std::floor(date_.value);
            const int dow = IsoDayOfWeek(day);
            d.Weekend = dow == 6 || dow == 7;
            // A day counts as marked when the lookup is set and returns some text for it.
            d.HasLunarHoliday = lunar_ && !lunar_(day).isEmpty();
            d.HasHoliday = holiday_ && !holiday_(day).isEmpty();
            // Comparing the month alone is enough: 42 days in a row cannot reach the same month of
            // another year.
            d.InPeriod = p.month == cur.month;
            d.FontSize = 9;
            d.Caption = QString::number(p.day);
            d.FontColor = d.InPeriod ? kDayInPeriod : kDayOutside;
            // Today's mark goes on today's own date only, not on the same day number of every month.
            d.Today = d.InPeriod && std::floor(day.value) == std::floor(todayDate.value);
            day = AddDays(day, 1);
        }
}

void TCalendarInfo::FillMonths() {
    const DateParts cur = decodeDateTime(date_);
    const DateParts now = decodeDateTime(today());
    for (int j = 1; j <= 12; ++j) {
        // Months count from 1 and cells from 0: with four columns, May is (5 - 1) / 4 = row 1,
        // column 0.
        TCalendarData& d = Cell((j - 1) / colCount_, (j - 1) % colCount_);
        d = TCalendarData{};
        d.Caption = QString::number(j) + QStringLiteral("月");
        // Shifts the current date by the difference in months, so the year stays: from March, the
        // May cell is 2 months on.
        d.Date = incMonth(date_, j - cur.month);
        d.Selected = FormatDate(QStringLiteral("yyyymm"), d.Date) == FormatDate(QStringLiteral("yyyymm"), date_);
        d.InPeriod = true;
        d.Today = now.month == j && now.year == cur.year;
        d.FontSize = 9;
        d.FontColor = kDayInPeriod;
    }
}

void TCalendarInfo::FillYears() {
    const DateParts cur = decodeDateTime(date_);
    // Integer division drops the last digit: 2024 / 10 * 10 is 2020.
    const int start = cur.year / 10 * 10;
    const int thisYear = decodeDateTime(today()).year;
    // All twelve cells are cleared first because the loop below fills ten; the last two stay
    // blank, and ClickCell and HoverAt pass over them as out of period.
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < colCount_; ++c) Cell(r, c) = TCalendarData{};
    for (int i = 0; i < 10; ++i) {
        const int k = start + i;
        TCalendarData& d = Cell(i / colCount_, i % colCount_);
        d.Caption = QString::number(k);
        d.Date = AddYears(date_, k - cur.year);
        d.Selected = k == cur.year;
        d.InPeriod = true;
        d.Today = thisYear == k;
        d.FontSize = 9;
        d.FontColor = kDayInPeriod;
    }
}

// ---------------------------------------------------------------------------------------------

TqxXPCalendarForm::TqxXPCalendarForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), calendar_(new TCalendarInfo) {
    calendar_->setParent(this);
    setWindowTitle(QStringLiteral("日历窗口"));
    resize(317, 271);
    // Without tracking, move events come only while a button is held, and HoverAt would not follow
    // the bare pointer.
    setMouseTracking(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    connect(calendar_, &TCalendarInfo::changed, this, [this] { update(); });
    connect(calendar_, &TCalendarInfo::calendarModeChanged, this, [this] { ModeChanged(); });
    calendar_->SetDate(today());
    // SetDate fills nothing when the date is already today, so the first fill is made here in any
    // case.
    calendar_->FillDays();
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() - 2, height() - 2), 10, 10);
    // A mask does not follow the window's size, so ModeChanged has to build it again after
    // resizing.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TqxXPCalendarForm::SetBorderColor(TColor c) {
    borderColor_ = c;
    update();
}

// The day view leaves room above the cells for the week-day strip. The other views have none, and
// their cells start 80 - 45 = 35 pixels higher, the same 35 that ModeChanged takes off the height.
QRect TqxXPCalendarForm::CellAreaRect() const { return QRect(22, shrunk_ ? 45 : 80, 273, 175); }

QRect TqxXPCalendarForm::CellRect(int row, int col) const {
    const QRect area = CellAreaRect().adjusted(5, 0, -5, 0);
    const int cols = calendar_->ColCount(), rows = calendar_->RowCount();
    // Each edge is computed from the whole width, not by adding up a rounded cell width, so
    // neighbours share an edge and the last cell ends at the area's end. With 263 pixels and 7
    // columns, the first cell runs from 27 to 64 and the second from 64 to 102.
    const int x0 = area.left() + area.width() * col / cols;
    const int x1 = area.left() + area.width() * (col + 1) / cols;
    const int y0 = area.top() + area.height() * row / rows;
    const int y1 = area.top() + area.height() * (row + 1) / rows;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect TqxXPCalendarForm::ArrowRect(Arrow a) const {
    switch (a) {
        case PrevYear: return QRect(33, 12, 20, 28);
        case PrevMonth: return QRect(53, 12, 20, 28);
        case NextMonth: return QRect(238, 12, 20, 28);
        case NextYear: return QRect(258, 12, 20, 28);
    }
    return {};
}

QRect TqxXPCalendarForm::YearLabelRect() const {
    return calendar_->ViewMode() == cmDays ? QRect(73, 12, 96, 28) : QRect(73, 12, 165, 28);
}

QRect TqxXPCalendarForm::MonthLabelRect() const {
    // Outside the day view the empty rectangle contains no point, so HoverAt can test it without
    // asking for the mode.
    return calendar_->ViewMode() == cmDays ? QRect(169, 12, 69, 28) : QRect();
}

void TqxXPCalendarForm::ModeChanged() {
    const bool days = calendar_->ViewMode() == cmDays;
    // shrunk_ makes the change of height happen once: going from months to years keeps 236, and
    // returning to days restores 271.
    if (days && shrunk_) {
        shrunk_ = false;
        resize(width(), height() + 35);
    } else if (!days && !shrunk_) {
        shrunk_ = true;
        resize(width(), height() - 35);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() - 2, height() - 2), 10, 10);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    update();
}

// Returns false for a point in the 5-pixel margins at the left and right of the cell area, and
// leaves row and col as they were.
bool TqxXPCalendarForm::CellAt(const QPoint& pt, int& row, int& col) const {
    for (int r = 0; r < calendar_->RowCount(); ++r)
        for (int c = 0; c < calendar_->ColCount(); ++c)
            if (CellRect(r, c).contains(pt)) {
                row = r;
                col = c;
                return true;
            }
    return false;
}

void TqxXPCalendarForm::ClickCell(int row, int col) {
    // This has to be a copy: ApplyCalendarMode reallocates the cells, and a reference would dangle
    // by the time SetDate reads the date.
    const TCalendarData cell = calendar_->Cell(row, col);
    const TCalendarMode view = calendar_->ViewMode();
    if (calendar_->CalendarMode() < view) {
        if (!cell.InPeriod) return;  // the blank cells after a decade
        // The view changes before the date is set, because SetDate rounds by the view. In the year
        // view it would store 1 January and lose the month that the cell's date carries.
        calendar_->ApplyCalendarMode(view == cmYears ? cmMonths : cmDays);
        calendar_->SetDate(cell.Date);
        return;
    }
    if (view == calendar_->CalendarMode() && cell.InPeriod) {
        bool may = true;
        // The check may veto the pick by clearing may; the date then stays and the form remains
        // open.
        if (selectCheck_) selectCheck_(this, may, cell.Date);
        if (!may) return;
        // The date is set before hiding, so that the onHide_ callback finds the new one. Picking
        // the date already selected changes nothing but still closes the form.
        calendar_->SetDate(cell.Date);
        hide();
    }
}

void TqxXPCalendarForm::ClickAt(const QPoint& pt) {
    if (ArrowRect(PrevYear).contains(pt)) return calendar_->PrevYear();
    if (ArrowRect(NextYear).contains(pt)) return calendar_->NextYear();
    // The month arrows are painted in the day view only, so only there do they take clicks.
    if (calendar_->ViewMode() == cmDays) {
        if (ArrowRect(PrevMonth).contains(pt)) return calendar_->PrevMonth();
        if (ArrowRect(NextMonth).contains(pt)) return calendar_->NextMonth();
        if (MonthLabelRect().contains(pt)) return calendar_->ApplyCalendarMode(cmMonths);
    }
    if (YearLabelRect().contains(pt)) return calendar_->ApplyCalendarMode(cmYears);
    int row = 0, col = 0;
    if (CellAreaRect().contains(pt) && CellAt(pt, row, col)) ClickCell(row, col);
}

void TqxXPCalendarForm::HoverAt(const QPoint& pt) {
    int row = -1, col = -1;
    const bool inArea = CellAreaRect().contains(pt) && CellAt(pt, row, col);
    // The whole grid is rewritten on each move, which clears the mark from the cell the pointer
    // has left.
    for (int r = 0; r < calendar_->RowCount(); ++r)
        for (int c = 0; c < calendar_->ColCount(); ++c) {
            TCalendarData& d = calendar_->Cell(r, c);
            d.Hover = inArea && r == row && c == col && d.InPeriod;
        }
    // -1 is no hot part, 0 the year label, 1 the month label, and 2 + a the arrow a; paintEvent
    // reads the same numbers.
    int hot = -1;
    if (YearLabelRect().contains(pt)) hot = 0;
    else if (MonthLabelRect().contains(pt)) hot = 1;
    for (int a = PrevYear; a <= NextYear; ++a)
        if (ArrowRect(static_cast<Arrow>(a)).contains(pt)) hot = 2 + a;
    hotHeader_ = hot;
    update();
}

void TqxXPCalendarForm::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) ClickAt(e->position().toPoint());
}

void TqxXPCalendarForm::mouseMoveEvent(QMouseEvent* e) { HoverAt(e->position().toPoint()); }

// A point outside every rectangle clears both the cell's mark and the header's.
void TqxXPCalendarForm::leaveEvent(QEvent*) { HoverAt(QPoint(-1, -1)); }

// The callback runs however the form came to be hidden, by a pick or by losing activation, so it
// does not by itself mean that a date was chosen.
void TqxXPCalendarForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (onHide_) onHide_();
}

void TqxXPCalendarForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Makes the tool window behave like a popup: it closes once another window becomes active.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
}

void TqxXPCalendarForm::DrawCell(QPainter& p, int row, int col, const QRect& cellRect) {
    // The hook works on this painting's copy of the cell. If it leaves Handled false, the drawing
    // below goes on with the copy, and the calendar's own cell is untouched.
    TCalendarData data = calendar_->Cell(row, col);
    if (drawHook_) {
        data.Handled = false;
        drawHook_(this, p, data, cellRect);
        if (data.Handled) return;
    }
    QFont f = font();
    f.setBold(false);
    f.setPixelSize(12);
    p.setFont(f);
    QColor textColor = ToQColor(data.FontColor);
    bool disc = true;
    QColor discColor;
    // Hover wins over selection and selection over today, so today's cell looks like any other
    // selected one while it is selected.
    if (data.Hover) {
        discColor = ToQColor(calendar_->Color(TCalendarInfo::HoverBackColor));
        textColor = ToQColor(calendar_->Color(TCalendarInfo::HoverTextColor));
    } else if (data.Selected) {
        discColor = ToQColor(calendar_->Color(TCalendarInfo::SelectBackColor));
        textColor = ToQColor(calendar_->Color(TCalendarInfo::SelectTextColor));
    } else if (data.Today) {
        discColor = ToQColor(calendar_->Color(TCalendarInfo::TodayBackColor));
        textColor = ToQColor(calendar_->Color(TCalendarInfo::TodayTextColor));
    } else {
        disc = false;
    }
    QRect r = cellRect;
    if (disc) {
        r.adjust(1, 1, -1, -1);
        // The disc is measured by a fixed widest caption of the view, not the cell's own, so that
        // short and long captions get discs of like size.
        const QString widest = calendar_->ViewMode() == cmDays     ? QStringLiteral("29日")
                               : calendar_->ViewMode() == cmMonths ? QStringLiteral("12月")
                                                                   : QStringLiteral("9999");
        const int tw = QFontMetrics(f).horizontalAdvance(widest);
        if ((r.width() - tw) / 2 > 6) {
            // Leaves 6 pixels beside the text. In a month cell of 63 by 56 with a text 30 wide,
            // the space is 16, so 10 goes from each side and 43 remains; the height is then cut by
            // 13 to make a square.
            const int shrink = (r.width() - tw) / 2 - 6;
            r.adjust(shrink, 0, -shrink, 0);
        }
        if (r.width() > r.height()) {
            const int d = r.width() - r.height();
            // An odd difference is split unevenly, 13 into 6 and 7, so the result is exactly
            // square.
            r.adjust(d / 2, 0, -(d - d / 2), 0);
        } else if (r.height() > r.width()) {
            const int d = r.height() - r.width();
            r.adjust(0, d / 2, 0, -(d - d / 2));
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        const QColor outline = data.Today && !data.Hover && !data.Selected
                                   ? ToQColor(calendar_->Color(TCalendarInfo::TodayTextColor))
                                   : discColor;
        p.setPen(QPen(outline, 1));
        p.setBrush(discColor);
        // The half-pixel inset keeps the one-pixel outline inside r.
        p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setPen(textColor);
    p.setBrush(Qt::NoBrush);
    p.drawText(r.adjusted(1, 0, 1, 0), Qt::AlignCenter | Qt::TextSingleLine, data.Caption);
}

void TqxXPCalendarForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const bool days = calendar_->ViewMode() == cmDays;
    // Header.
    p.fillRect(QRect(33, 12, 245, 28), ToQColor(calendar_->Color(TCalendarInfo::MonthBackColor)));
    QFont hf = font();
    p.setFont(hf);
    p.setPen(ToQColor(hotHeader_ == 0 ? kHeaderHot : kHeaderText));
    p.drawText(YearLabelRect(), (days ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter,
               calendar_->GetYearCaption());
    if (days) {
        p.setPen(ToQColor(hotHeader_ == 1 ? kHeaderHot : kHeaderText));
        p.drawText(MonthLabelRect(), Qt::AlignLeft | Qt::AlignVCenter, calendar_->GetMonthCaption());
    }
    for (int a = PrevYear; a <= NextYear; ++a) {
        if (!days && (a == PrevMonth || a == NextMonth)) continue;
        const QRect r = ArrowRect(static_cast<Arrow>(a));
        const TColor c = hotHeader_ == 2 + a ? kHeaderHot : 0x999999;
        const int cx = r.center().x(), cy = r.center().y();
        const bool left = a == PrevYear || a == PrevMonth;
        // Year arrows are two chevrons, 3 pixels to either side of the centre; month arrows are a
        // single one on it.
        const int reps = (a == PrevYear || a == NextYear) ? 2 : 1;
        for (int k = 0; k < reps; ++k) {
            const int x = cx + (reps == 2 ? (k == 0 ? -3 : 3) : 0);
            // Draws from the tip outwards, one pixel up and one down per step, giving a chevron 5
            // wide and 9 high; at i = 0 both pixels fall on the tip.
            for (int i = 0; i < 5; ++i) {
                DrawPixel(p, left ? x - 2 + i : x + 2 - i, cy - i, c);
                DrawPixel(p, left ? x - 2 + i : x + 2 - i, cy + i, c);
            }
        }
    }
    p.setPen(ToQColor(kFrame));
    p.drawLine(1, 41, width() - 3, 41);
    // Week-day strip.
    if (days) {
        const QRect strip(22, 45, 273, 30);
        p.fillRect(strip, ToQColor(calendar_->Color(TCalendarInfo::WeekBackColor)));
        int x = strip.left();
        for (int i = 0; i < 7; ++i) {
            const int w = i == 0 ? 39 : 38;
            p.setPen(ToQColor(kWeekLabel));
            p.drawText(QRect(x, strip.top(), w, strip.height()), Qt::AlignCenter, kWeekCaptions[i]);
            x += w;
        }
    }
    // Cells.
    p.fillRect(CellAreaRect(), ToQColor(calendar_->Color(TCalendarInfo::BackColor)));
    for (int r = 0; r < calendar_->RowCount(); ++r)
        for (int c = 0; c < calendar_->ColCount(); ++c) DrawCell(p, r, c, CellRect(r, c));
    // Rounded frame.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Drawn last, over the fills. The pen of 2 reaches one pixel to each side of its path, so at a
    // width of 317 the right side covers 313 to 315, just where the mask ends.
    p.setPen(QPen(ToQColor(kFrame), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1, 1, width() - 4, height() - 4), 10, 10);
}

}  // namespace qwt::kit
