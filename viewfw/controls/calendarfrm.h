#pragma once
// The calendar pop-up of the date edit: one month as 7 x 6 day cells (weeks begin on Sunday),
// one year as 4 x 3 month cells, or one decade as year cells, with paging by month, year and
// decade. Its state lives in TCalendarInfo, which the date edit exposes so that a view can set
// the calendar's colours and formats.
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "viewfw/controls/kittypes.h"

namespace qwt::kit {

enum TCalendarMode : std::uint8_t { cmDays, cmMonths, cmYears };

struct TCalendarData {
    QString Caption;
    TDateTime Date;
    bool Selected = false;
    bool Hover = false;
    bool InPeriod = false;
    bool Today = false;
    bool Weekend = false;
    bool HasLunarHoliday = false;
    bool HasHoliday = false;
    bool Handled = false;
    int FontSize = 0;
    TColor FontColor = 0;
};
using TCalendarColArray = std::vector<TCalendarData>;
using TCalendarRowArray = std::vector<TCalendarColArray>;

// Holiday names of a day; empty for none. The calendar only asks whether there is one.
using HolidayLookup = std::function<QString(TDateTime day)>;

class TCalendarInfo : public QObject {
    Q_OBJECT
public:
    TCalendarInfo();

    TDateTime Date() const { return date_; }
    void SetDate(TDateTime value);
    QString MonthFmt() const { return monthFmt_; }
    void SetMonthFmt(const QString& f) { monthFmt_ = f; }
    QString YearFmt() const { return yearFmt_; }
    void SetYearFmt(const QString& f) { yearFmt_ = f; }
    TCalendarMode CalendarMode() const { return calendarMode_; }
    void SetCalendarMode(TCalendarMode m);
    TCalendarMode ViewMode() const { return viewMode_; }
    void ApplyCalendarMode(TCalendarMode m);

    // Colours (0x00BBGGRR). A change refills the cells but does not tell the form.
    enum ColorRole { BackColor, MonthBackColor, WeekBackColor, SelectBackColor, HoverBackColor, MonthTextColor,
                     TodayTextColor, SelectTextColor, HoverTextColor, TodayBackColor, ColorRoleCount };
    TColor Color(ColorRole r) const { return colors_[r]; }
    void SetColor(ColorRole r, TColor c);

    void NextMonth();
    void PrevMonth();
    void NextYear();
    void PrevYear();
    QString GetYearCaption() const;
    QString GetMonthCaption() const;

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    TCalendarData& Cell(int row, int col) { return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    const TCalendarData& Cell(int row, int col) const {
        return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    }
    // Copies the formats, cells, date and colours of another calendar (not the modes).
    void Assign(const TCalendarInfo& source);
    // Raises std::invalid_argument for no source, as assigning from anything else is refused.
    void Assign(const QObject* source);

    void SetHolidayLookups(HolidayLookup holiday, HolidayLookup lunar);

    void FillDays();
    void FillMonths();
    void FillYears();

signals:
    void changed();
    void calendarModeChanged();

private:
    void Changed();
    void Reallocate();

    TDateTime date_ = MinDateTime;
    QString monthFmt_ = QStringLiteral("m月");
    QString yearFmt_ = QStringLiteral("yyyy年  ");
    TColor colors_[ColorRoleCount] = {0xFFFFFF, 0xFFFFFF, 0xF5F5F5, 0xFA8542, 0xFAD4B4,
                                      0x353535, 0xFA8542, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    TCalendarMode calendarMode_ = cmDays;
    TCalendarMode viewMode_ = cmDays;
    int colCount_ = 7, rowCount_ = 6;
    TCalendarRowArray cells_;
    HolidayLookup holiday_, lunar_;
};

// Formats a date-time with the platform's letters (as the kernel formats them) into a QString.
QString FormatDate(const QString& pattern, TDateTime dt);

class TqxXPCalendarForm : public QWidget {
    Q_OBJECT
public:
    using SelectCheck = std::function<void(TqxXPCalendarForm* sender, bool& canSelect, TDateTime date)>;
    using DrawHook = std::function<void(TqxXPCalendarForm* sender, QPainter& canvas, TCalendarData& data,
                                        const QRect& rect)>;

    explicit TqxXPCalendarForm(QWidget* owner = nullptr);

    TCalendarInfo* Calendar() const { return calendar_; }
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor c);
    void SetSelectCheck(SelectCheck c) { selectCheck_ = std::move(c); }
    void SetDrawHook(DrawHook h) { drawHook_ = std::move(h); }
    void SetOnHide(std::function<void()> h) { onHide_ = std::move(h); }

    // Geometry of the parts, in the form's coordinates.
    QRect CellAreaRect() const;
    QRect CellRect(int row, int col) const;
    QRect YearLabelRect() const;
    QRect MonthLabelRect() const;
    enum Arrow { PrevYear, PrevMonth, NextMonth, NextYear };
    QRect ArrowRect(Arrow a) const;
    bool Shrunk() const { return shrunk_; }

    // What a click at a point of the form does (the header and the cells).
    void ClickAt(const QPoint& pt);
    void HoverAt(const QPoint& pt);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ModeChanged();
    void DrawCell(QPainter& p, int row, int col, const QRect& rect);
    void ClickCell(int row, int col);
    bool CellAt(const QPoint& pt, int& row, int& col) const;

    TCalendarInfo* calendar_;  // child QObject
    TColor borderColor_ = 0xE8E5E4;
    bool shrunk_ = false;
    int hotHeader_ = -1;  // 0 year label, 1 month label, 2.. arrows
    SelectCheck selectCheck_;
    DrawHook drawHook_;
    std::function<void()> onHide_;
};

}  // namespace qwt::kit
