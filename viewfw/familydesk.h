#pragma once
// The step desks of the income families. TStepDesk: a bar of step buttons with arrows between
// them over the family's content, one button down, the bar's width shared out among the steps;
// a step's content may be a child view the family opens into a panel, which the desk keeps
// filling the panel. TFamilyDesk, the desk of an income family with a month in three steps
// (non-resident and classified income), on it:
// guide buttons on top ("1 收入及减除填写", "2 附表填写", "3 申报表报送"), step 1 a grid of the
// month's income items with their persons and totals and the links "填写" and "清除数据", step 2 a
// grid of the schedules with their fill state and "填写", step 3 a panel the family fills with its
// declaration page. The family brings its captions, what a grid row stands for (ReportRowOf,
// ScheduleRowOf) and what the links do (FillReportRow, ClearReportRow, FillScheduleRow); the
// desk lays out, switches the steps, writes the cells and finds the link under the pointer.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"
#include "viewfw/familyroutines.h"

class QLabel;
class QMouseEvent;
class QVBoxLayout;

namespace qwt::kit {
class TGuideButton;
}
namespace qwt::grid {
class TVSTTree;
class TVSTNode;
}  // namespace qwt::grid

namespace qwt::viewfw {

// The word of a "填写  清除数据" operation cell under the pointer x: the part before the two
// spaces left of the boundary, the part after them right of it; empty outside the cell or for
// "--". widthOf measures a text on the grid's font.
std::string HitTestOperationWord(int x, int columnLeft, int columnWidth, const std::string& cellText,
                                 int (*widthOf)(const std::string& text, const void* context), const void* context);

// The arrow between two step buttons of a desk, width pixels wide and 36 high, every family alike.
QWidget* NewStepArrow(QWidget* parent, int width);
// A step's guide button of a desk, every family alike: 36 high, the hand cursor, the plain style
// (no hint), its object name and caption.
kit::TGuideButton* NewStepButton(QWidget* parent, const char* name, const char* caption);

// The text of a schedule's fill state: 1 and 3 "待完善" ("未填写" and "部分未填写" for the
// equity-transfer schedule), 2 "已填写", 4 "无需填写", anything else empty.
QString ScheduleStateText(int state, bool equity);

// A step of a desk: its button's object name and caption.
struct TDeskStep {
    const char* name;
    const char* caption;
};

// The step bar of a desk.
struct TStepBarLayout {
    std::vector<TDeskStep> steps;
    const char* barName = "pnlTop";  // as the family's walkers and tests know it
    int barHeight = 54;
    int arrowWidth = 46;
    // Every step's button takes an equal share of the bar less its margins and arrows (also when
    // a step is hidden); lastFills gives the last one what the others leave instead.
    bool lastFills = true;
};

class TStepDesk : public Tfrm_CustomedViewer {
    Q_OBJECT
public:
    TStepDesk(const TStepBarLayout& layout, QWidget* parent);
    ~TStepDesk() override;

    // Steps count from 1. Selecting a step puts its button down and the others up; a step
    // already down is left as it is.
    kit::TGuideButton* StepButton(int step) const;
    QWidget* StepArrow(int after) const;  // the arrow after that step, none after the last
    int StepCount() const { return static_cast<int>(stepButtons_.size()); }
    int DownStep() const;  // 0: none
    void SelectStep(int step);
    // A non-empty hint puts the step's button in its attention style with "(hint)" beside its
    // caption; an empty one takes both back.
    static void SetStepHint(kit::TGuideButton* button, const std::string& hint);

    QWidget* StepBar = nullptr;

protected:
    // A click on a step's button.
    virtual void StepClicked(int step) = 0;
    // The content below the bar goes into this layout.
    QVBoxLayout* DeskLayout() const { return outer_; }
    // A panel whose direct children are step views: each fills the panel's contents.
    void HoldStepViews(QWidget* panel);
    // Opens a step's view into the panel: the views on show are hidden first (a view may tell a
    // notice while it shows itself, and the notice's event loop would paint it over the old
    // one), open gives the new view; it alone is shown, filling the panel, the others staying
    // alive beneath it. Nothing opened: the views before are shown again. Returns the view.
    QWidget* OpenStepView(QWidget* panel, const std::function<QWidget*()>& open);

    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShareBarWidth();

    QVBoxLayout* outer_ = nullptr;
    std::vector<kit::TGuideButton*> stepButtons_;
    std::vector<QWidget*> stepArrows_;
    std::vector<QWidget*> viewPanels_;
    bool lastFills_ = true;
};

struct TFamilyDeskColumn {
    const char* caption;
    int width;
    Qt::Alignment alignment;
    bool visible = true;
};

// What differs between the families' desks.
struct TFamilyDeskLayout {
    const char* objectName;
    const char* title;          // the window's
    const char* reportCaption;  // the title bar of step 1
    std::vector<TFamilyDeskColumn> reportColumns;    // seven: name, state, persons, three amounts, links
    std::vector<TFamilyDeskColumn> scheduleColumns;  // four: name, state, persons, link
    bool zeroPersonsBlank = false;  // a schedule of no person shows no count
    // The object names of step 1's panel and grid and of step 2's, as the family's walkers and
    // tests know them.
    struct ObjectNames {
        const char* reportPanel = "pnlReports";
        const char* reportGrid = "ReportGrid";
        const char* schedulePanel = "pnlSchedules";
        const char* scheduleGrid = "ScheduleGrid";
    } names;
};

// A line of the income grid.
struct TDeskReportRow {
    enum Kind { None, Category, Report } kind = None;
    std::string name;
    std::int32_t persons = 0;
    Currency sre, ynse, ybtse;
};

// A line of the schedule grid; state 0 is no known state (no state text, no link).
struct TDeskScheduleRow {
    bool valid = false;
    std::string name;
    int state = 0;
    std::int32_t persons = 0;
    bool equity = false;  // the equity-transfer schedule words states 1 and 3 its own way
    bool marker = false;  // the attention mark before the name
};

class TFamilyDesk : public TStepDesk {
    Q_OBJECT
public:
    TFamilyDesk(const TFamilyDeskLayout& layout, QWidget* parent);
    ~TFamilyDesk() override;

    // Steps: 1 and 2 show their grid, 3 the declaration panel; one guide button is down.
    void SwitchStep(int tag);
    int CurrentStep() const;
    virtual void btnTXBBClick();
    virtual void btnTXFBClick();
    virtual void btnSBBBSClick();
    void SetMonthText(const QString& text);  // both title bars
    // The grids made anew with that many top lines (the income grid's categories expanded).
    void ShowReportLines(int count);
    void ShowScheduleLines(int count);

    // The cells of either grid, as the grids show them.
    QString ReportCellText(grid::TVSTNode* node, int column) const;
    QString ScheduleCellText(grid::TVSTNode* node, int column) const;

    QWidget* pnlTop = nullptr;  // the step bar
    kit::TGuideButton* btnTXBB = nullptr;
    kit::TGuideButton* btnTXFB = nullptr;
    kit::TGuideButton* btnSBBBS = nullptr;
    QWidget* btnSplt1 = nullptr;
    QWidget* btnSplt2 = nullptr;
    QWidget* pnlMain = nullptr;
    QWidget* pnlReports = nullptr;
    QLabel* lblSDYF = nullptr;
    grid::TVSTTree* ReportGrid = nullptr;
    QWidget* pnlSchedules = nullptr;
    QLabel* lblSDYF2 = nullptr;
    grid::TVSTTree* ScheduleGrid = nullptr;
    QWidget* pnlSent = nullptr;  // empty: the family lays its declaration page out in it

protected:
    virtual TDeskReportRow ReportRowOf(grid::TVSTNode* node) const = 0;
    virtual TDeskScheduleRow ScheduleRowOf(grid::TVSTNode* node) const = 0;
    // The links of a report line ("填写" also on its name) and of a schedule line.
    virtual void FillReportRow(grid::TVSTNode* node) = 0;
    virtual void ClearReportRow(grid::TVSTNode* node) = 0;
    virtual void FillScheduleRow(grid::TVSTNode* node) = 0;

    void StepClicked(int step) override;

private:
    void ReportMouseMove(QMouseEvent* e);
    void ReportMouseUp(QMouseEvent* e);
    void ScheduleMouseUp(QMouseEvent* e);
    std::string OperationWordAt(grid::TVSTNode* node, int x) const;

    bool zeroPersonsBlank_ = false;
};

// The income grid's lines of a family's categories: a top line per enabled category, which is
// its first report itself when it has fewer than two, else the category with a line per enabled
// report below it (expanded by the caller). Category, Report: the family's interfaces.
template <class Category, class Report, class Reports, class Categories>
void InitCategoryNode(grid::TVSTNode* node, Categories* list);
template <class Category, class Report, class Reports>
int CategoryChildCount(grid::TVSTNode* node);
// The schedule grid's lines: every enabled report of every enabled category, in order (a
// category may hold several schedules).
template <class Category, class Report, class Reports, class Categories>
std::vector<ComPtr<Report>> EnabledScheduleReports(Categories* list);
template <class Category, class Report, class Reports, class Categories>
void InitScheduleNode(grid::TVSTNode* node, Categories* list);

}  // namespace qwt::viewfw

#include "viewfw/familydesk_nodes.h"
