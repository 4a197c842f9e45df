/*
 * Builds a desk whose step bar switches between views, and the three-step version with a report
 * grid, a schedule grid and a panel for sending. TStepDesk owns the bar: it creates buttons and
 * arrows from a layout, shares out the width on resize and keeps the views in registered panels at
 * full size. TFamilyDesk puts its grids on top and turns clicks into fill and clear calls, while
 * the rows themselves come from ReportRowOf and ScheduleRowOf. Cell text, link colour, cursor and
 * click handling all depend on the same column numbers, so these must change together.
 */
#include "viewfw/familydesk.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::viewfw {

namespace familydesk_detail {  // named: the library's files compile in batches

// kLink colours the cells that react to a click, kText the rest.
const QColor kLink(0x42, 0x85, 0xF4);
const QColor kText(0x33, 0x33, 0x33);

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string amount(Currency value) { return FormatCurrency("0.00", value); }

// Returns the month label, still empty, for SetMonthText to fill; the title beside it never
// changes afterwards.
QLabel* TitleBar(QWidget* panel, QVBoxLayout* layout, const char* title) {
    auto* bar = new QWidget(panel);
    bar->setFixedHeight(48);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* month = new QLabel(bar);
    auto* caption = new QLabel(QString::fromUtf8(title), bar);
    QFont bold = month->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    month->setFont(bold);
    caption->setFont(bold);
    row->addWidget(month);
    row->addWidget(caption);
    row->addStretch();
    layout->addWidget(bar);
    return month;
}

grid::TVSTTree* NewGrid(QWidget* parent, const std::vector<TFamilyDeskColumn>& cols) {
    auto* tree = new grid::TVSTTree(parent);
    grid::TVstUtils::InitVstStyle(tree);
    std::vector<grid::TVSTHeaderColumn> columns;
    for (const auto& col : cols) {
        grid::TVSTHeaderColumn c;
        c.Text = QString::fromUtf8(col.caption);
        c.Width = col.width;
        c.Alignment = col.alignment;
        c.Visible = col.visible;
        columns.push_back(c);
    }
    tree->SetHeaderColumns(std::move(columns), 0);
    tree->SetHeaderHeight(44);
    tree->SetDefaultNodeHeight(40);
    // The qualified call runs QWidget's own setFont, whatever the tree declares under that name.
    tree->QWidget::setFont(QFont(QStringLiteral("微软雅黑")));
    // Without tracking, Qt reports mouse moves only while a button is held, and the hand cursor
    // over links would not appear.
    tree->viewport()->setMouseTracking(true);
    return tree;
}

// Matches the function pointer that HitTestOperationWord takes; the context must point to a
// QFontMetrics that lives through the call.
int WidthOn(const std::string& text, const void* context) {
    return static_cast<const QFontMetrics*>(context)->horizontalAdvance(QString::fromStdString(text));
}

}  // namespace familydesk_detail

namespace fdd = familydesk_detail;

// Finds which of two words in a centred cell lies under x. The words are separated by two spaces,
// and the border between them is the middle of that gap. A text without the gap counts as one word
// wherever x is, and "--" holds no word.
std::string HitTestOperationWord(int x, int columnLeft, int columnWidth, const std::string& cellText,
                                 int (*widthOf)(const std::string&, const void*), const void* context) {
    if (cellText == "--") return {};
    const auto gap = cellText.find("  ");
    if (gap == std::string::npos) return cellText;
    const std::string before = cellText.substr(0, gap);
    // With a cell at 100 that is 200 wide, "填写  清除数据", 12 pixels per character and 3 per space,
    // the text is 78 wide and starts 61 in. The border is 100 + 61 + 24 + 3 = 188, so x = 150
    // gives "填写" and x = 188 gives "清除数据".
    const int boundary = columnLeft + (columnWidth - widthOf(cellText, context)) / 2 + widthOf(before, context) +
                         widthOf("  ", context) / 2;
    if (columnLeft < x && x < boundary) return trim(before);
    // The second word may be empty after trimming, which callers take as no hit.
    if (boundary <= x && x < columnLeft + columnWidth) return trim(cellText.substr(gap + 2));
    return {};
}

QWidget* NewStepArrow(QWidget* parent, int width) {
    auto* label = new QLabel(parent);
    label->setFixedSize(width, 36);
    QPixmap arrow(width, 36);
    arrow.fill(Qt::transparent);
    QPainter p(&arrow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 204, 212), 2));
    // A width of 40 puts the point at 23 and the ends of the arms at 17.
    const int tip = width / 2 + 3;  // the chevron's point, its arms 6 px to the left
    p.drawLine(tip - 6, 12, tip, 18);
    p.drawLine(tip, 18, tip - 6, 24);
    // The painter must let go of the pixmap before the label takes it.
    p.end();
    label->setPixmap(arrow);
    return label;
}

kit::TGuideButton* NewStepButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new kit::TGuideButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedHeight(36);
    b->setCursor(Qt::PointingHandCursor);
    // Style 1 is the look without a hint; SetStepHint switches to 0 when there is one.
    b->SetGuideStyleIndex(1);
    b->SetText(QString::fromUtf8(caption));
    return b;
}

// Equity rows tell unfilled from partly filled, while for the others both read "待完善".
// FillMark::None leaves the cell empty.
QString ScheduleStateText(int state, bool equity) {
    switch (FillMarkOf(state)) {
        case FillMark::Unfilled: return equity ? QStringLiteral("未填写") : QStringLiteral("待完善");
        case FillMark::Partly: return equity ? QStringLiteral("部分未填写") : QStringLiteral("待完善");
        case FillMark::Filled: return QStringLiteral("已填写");
        case FillMark::NothingToFill: return QStringLiteral("无需填写");
        case FillMark::None: break;
    }
    return {};
}

// Steps are numbered from 1 towards the outside, though the vectors count from 0. An arrow is made
// after every button but the last, so n steps have n - 1 arrows.
TStepDesk::TStepDesk(const TStepBarLayout& layout, QWidget* parent)
    : Tfrm_CustomedViewer(parent), lastFills_(layout.lastFills) {
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);

    StepBar = new QWidget(this);
    StepBar->setObjectName(QString::fromUtf8(layout.barName));
    StepBar->setFixedHeight(layout.barHeight);
    StepBar->setAutoFillBackground(true);
    QPalette white = StepBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    StepBar->setPalette(white);
    auto* row = new QHBoxLayout(StepBar);
    row->setContentsMargins(20, 16, 20, 0);
    row->setSpacing(0);
    const int count = static_cast<int>(layout.steps.size());
    for (int i = 0; i < count; ++i) {
        auto* b = NewStepButton(StepBar, layout.steps[i].name, layout.steps[i].caption);
        stepButtons_.push_back(b);
        const bool last = i + 1 == count;
        // Spare width goes to the last button when lastFills_ is set; otherwise an empty stretch
        // at the end of the row takes it.
        row->addWidget(b, last && lastFills_ ? 1 : 0);
        if (!last) {
            stepArrows_.push_back(NewStepArrow(StepBar, layout.arrowWidth));
            row->addWidget(stepArrows_.back());
        }
        // Through the virtual: a family adds its work to entering a step.
        connect(b, &kit::TGuideButton::clicked, this, [this, step = i + 1] { StepClicked(step); });
    }
    if (!lastFills_) row->addStretch(1);
    // The filter tells when the bar is resized, which is when ShareBarWidth has to run.
    StepBar->installEventFilter(this);
    outer_->addWidget(StepBar);
}

TStepDesk::~TStepDesk() = default;

// Null for a number outside 1 to StepCount().
kit::TGuideButton* TStepDesk::StepButton(int step) const {
    return step >= 1 && step <= StepCount() ? stepButtons_[step - 1] : nullptr;
}

// The arrow that follows the given step: with three steps 1 and 2 have one, and 3 gives null.
QWidget* TStepDesk::StepArrow(int after) const {
    return after >= 1 && after <= static_cast<int>(stepArrows_.size()) ? stepArrows_[after - 1] : nullptr;
}

// 0 when no button is down.
int TStepDesk::DownStep() const {
    for (int step = 1; step <= StepCount(); ++step)
        if (stepButtons_[step - 1]->Down()) return step;
    return 0;
}

// An unknown step or one already down changes nothing; otherwise exactly the chosen button ends up
// down.
void TStepDesk::SelectStep(int step) {
    auto* chosen = StepButton(step);
    if (!chosen || chosen->Down()) return;
    for (int s = 1; s <= StepCount(); ++s) stepButtons_[s - 1]->SetDown(s == step);
}

// A hint of "3" appears as "(3)"; an empty hint clears the extra text and restores the plain
// style.
void TStepDesk::SetStepHint(kit::TGuideButton* button, const std::string& hint) {
    button->SetGuideStyleIndex(hint.empty() ? 1 : 0);
    button->SetTextEx(hint.empty() ? QString() : QString::fromStdString(Format("(%s)", hint)));
}

// Splits the width left by margins and arrows evenly among the buttons. A bar of 1000 with margins
// of 20 on both sides, two arrows of 40 and three steps leaves 880, so each share is 293. With
// lastFills_ only the first two are fixed and the layout gives the last one the remaining 294.
void TStepDesk::ShareBarWidth() {
    const QMargins m = StepBar->layout()->contentsMargins();
    int free = StepBar->width() - m.left() - m.right();
    for (auto* arrow : stepArrows_) free -= arrow->width();
    // The share is kept from going negative when the bar is narrower than its margins and arrows,
    // and a bar without steps avoids the division by zero.
    const int share = std::max(0, StepCount() > 0 ? free / StepCount() : 0);
    const int fixed = lastFills_ ? StepCount() - 1 : StepCount();
    for (int i = 0; i < fixed; ++i) stepButtons_[i]->setFixedWidth(share);
}

// Registers a panel whose direct children are to fill it; eventFilter resizes them with the panel.
void TStepDesk::HoldStepViews(QWidget* panel) {
    viewPanels_.push_back(panel);
    panel->installEventFilter(this);
}

// Replaces the panel's visible view by the one that open() delivers. If open() gives no direct
// child of the panel, the views hidden beforehand come back and the result is null.
QWidget* TStepDesk::OpenStepView(QWidget* panel, const std::function<QWidget*()>& open) {
    // QPointer turns null when its widget is deleted, so a view that open() destroyed is passed
    // over when the old ones are restored.
    std::vector<QPointer<QWidget>> before;
    for (auto* sibling : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling->isVisible()) {
            before.emplace_back(sibling);
            sibling->hide();
        }
    QWidget* child = open();
    if (child && child->parentWidget() == panel) {
        // The children are collected again because open() may have added or shown some itself.
        for (auto* sibling : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (sibling != child) sibling->hide();
        child->setGeometry(panel->contentsRect());
        child->show();
        child->raise();
        return child;
    }
    for (const auto& view : before)
        if (view) view->show();
    return nullptr;
}

// Reacts to resizes only and never swallows an event; everything goes on to the base class.
bool TStepDesk::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize) {
        if (watched == StepBar) ShareBarWidth();
        else if (std::find(viewPanels_.begin(), viewPanels_.end(), watched) != viewPanels_.end()) {
            // The cast holds because the object was just found among the registered widgets.
            auto* panel = static_cast<QWidget*>(watched);
            for (auto* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                child->setGeometry(panel->contentsRect());
        }
    }
    return Tfrm_CustomedViewer::eventFilter(watched, e);
}

namespace familydesk_detail {

// The order fixes the step numbers that StepClicked and SwitchStep use: 1 reports, 2 schedules, 3
// sending.
const TStepBarLayout kThreeSteps{{{"btnTXBB", "1 收入及减除填写"}, {"btnTXFB", "2 附表填写"}, {"btnSBBBS", "3 申报表报送"}}};

}  // namespace familydesk_detail

// Reports and schedules share pnlMain, and pnlSent stands beside it in the outer layout. The desk
// starts with the reports visible and the other two hidden; no step button is set down here, that
// is left to SelectStep.
TFamilyDesk::TFamilyDesk(const TFamilyDeskLayout& layout, QWidget* parent)
    : TStepDesk(fdd::kThreeSteps, parent), zeroPersonsBlank_(layout.zeroPersonsBlank) {
    setObjectName(QString::fromUtf8(layout.objectName));
    setWindowTitle(QString::fromUtf8(layout.title));
    resize(1000, 600);
    QVBoxLayout* outer = DeskLayout();
    // These members are further names for widgets the step bar has already created, not new ones.
    pnlTop = StepBar;
    btnTXBB = StepButton(1);
    btnTXFB = StepButton(2);
    btnSBBBS = StepButton(3);
    btnSplt1 = StepArrow(1);
    btnSplt2 = StepArrow(2);

    pnlMain = new QWidget(this);
    pnlMain->setObjectName("pnlMain");
    pnlMain->setAutoFillBackground(true);
    pnlMain->setPalette(QPalette(Qt::white));
    auto* main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(20, 0, 20, 16);

    pnlReports = new QWidget(pnlMain);
    pnlReports->setObjectName(QString::fromUtf8(layout.names.reportPanel));
    auto* fill = new QVBoxLayout(pnlReports);
    fill->setContentsMargins(0, 0, 0, 0);
    lblSDYF = fdd::TitleBar(pnlReports, fill, layout.reportCaption);
    lblSDYF->setObjectName("lblSDYF");
    ReportGrid = fdd::NewGrid(pnlReports, layout.reportColumns);
    ReportGrid->setObjectName(QString::fromUtf8(layout.names.reportGrid));
    // The grid stores no texts of its own here: each cell is asked for through this callback when
    // needed, so a repaint shows the current row data.
    ReportGrid->OnGetText = [this](grid::TVSTNode* node, int column, QString& out) {
        out = ReportCellText(node, column);
    };
    ReportGrid->OnPaintText = [this](grid::TVSTNode* node, int column, grid::TVSTPaintText& t) {
        // Category rows stay in plain colour even in the link columns, since ReportMouseUp ignores
        // them.
        const bool report = ReportRowOf(node).kind == TDeskReportRow::Report;
        t.TextColor = report && (column == 0 || column == 6) ? fdd::kLink : fdd::kText;
    };
    ReportGrid->OnMouseUp = [this](QMouseEvent* e) { ReportMouseUp(e); };
    ReportGrid->OnMouseMove = [this](QMouseEvent* e) { ReportMouseMove(e); };
    // Drops a hand cursor left over from a cell once the mouse is on the header.
    ReportGrid->OnHeaderMouseMove = [this](QMouseEvent*) { ReportGrid->viewport()->setCursor(Qt::ArrowCursor); };
    fill->addWidget(ReportGrid, 1);
    main->addWidget(pnlReports, 1);

    pnlSchedules = new QWidget(pnlMain);
    pnlSchedules->setObjectName(QString::fromUtf8(layout.names.schedulePanel));
    auto* sched = new QVBoxLayout(pnlSchedules);
    sched->setContentsMargins(0, 0, 0, 0);
    lblSDYF2 = fdd::TitleBar(pnlSchedules, sched, "其他附表");
    lblSDYF2->setObjectName("lblSDYF2");
    ScheduleGrid = fdd::NewGrid(pnlSchedules, layout.scheduleColumns);
    ScheduleGrid->setObjectName(QString::fromUtf8(layout.names.scheduleGrid));
    ScheduleGrid->OnGetText = [this](grid::TVSTNode* node, int column, QString& out) {
        out = ScheduleCellText(node, column);
    };
    ScheduleGrid->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& t) {
        t.TextColor = column == 0 || column == 3 ? fdd::kLink : fdd::kText;
    };
    ScheduleGrid->OnAfterCellPaint = [this](QPainter& painter, grid::TVSTNode* node, int column, const QRect& cell) {
        // The rows that wait for completion carry a mark beside their name.
        if (column != 0 || !ScheduleRowOf(node).marker) return;
        // Saving and restoring keeps the brush and pen from leaking into whatever is painted next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(252, 160, 65));
        painter.setPen(Qt::NoPen);
        // A dot of 10 pixels near the right edge of the cell, centred in height: in a row of 40 it
        // begins 15 below the top.
        painter.drawEllipse(QRect(cell.right() - 16, cell.top() + (cell.height() - 10) / 2, 10, 10));
        painter.restore();
    };
    ScheduleGrid->OnMouseUp = [this](QMouseEvent* e) { ScheduleMouseUp(e); };
    ScheduleGrid->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = ScheduleGrid->HitTest(e->position().toPoint(), &column);
        ScheduleGrid->viewport()->setCursor(node && (column == 0 || column == 3) ? Qt::PointingHandCursor
                                                                                   : Qt::ArrowCursor);
    };
    ScheduleGrid->OnHeaderMouseMove = [this](QMouseEvent*) { ScheduleGrid->viewport()->setCursor(Qt::ArrowCursor); };
    sched->addWidget(ScheduleGrid, 1);
    main->addWidget(pnlSchedules, 1);
    pnlSchedules->hide();
    outer->addWidget(pnlMain, 1);

    pnlSent = new QWidget(this);
    pnlSent->setObjectName("pnlSent");
    pnlSent->setAutoFillBackground(true);
    pnlSent->setPalette(QPalette(Qt::white));
    outer->addWidget(pnlSent, 1);
    pnlSent->hide();
}

TFamilyDesk::~TFamilyDesk() = default;

// Each step goes through its named click handler, which here does no more than call SwitchStep.
void TFamilyDesk::StepClicked(int step) {
    switch (step) {
        case 1: btnTXBBClick(); break;
        case 2: btnTXFBClick(); break;
        case 3: btnSBBBSClick(); break;
        default: break;
    }
}

// Numbers outside 1 to 3 are ignored. Step 3 hides pnlMain with both lists in it and shows pnlSent
// in its place.
void TFamilyDesk::SwitchStep(int tag) {
    if (tag < 1 || tag > 3) return;
    SelectStep(tag);
    pnlReports->setVisible(tag == 1);
    pnlSchedules->setVisible(tag == 2);
    pnlMain->setVisible(tag != 3);
    pnlSent->setVisible(tag == 3);
}

int TFamilyDesk::CurrentStep() const {
    // isVisibleTo asks whether the panel would show if the desk did, so the answer is also right
    // while the desk itself is hidden.
    if (pnlSent->isVisibleTo(this)) return 3;
    return pnlSchedules->isVisibleTo(this) ? 2 : 1;
}

void TFamilyDesk::btnTXBBClick() { SwitchStep(1); }
void TFamilyDesk::btnTXFBClick() { SwitchStep(2); }
void TFamilyDesk::btnSBBBSClick() { SwitchStep(3); }

void TFamilyDesk::SetMonthText(const QString& text) {
    lblSDYF->setText(text);
    lblSDYF2->setText(text);
}

void TFamilyDesk::ShowReportLines(int count) {
    ReportGrid->BeginUpdate();
    ReportGrid->Clear();
    ReportGrid->SetRootNodeCount(count);
    ReportGrid->EndUpdate();
    // The top nodes are initialised one by one before being asked for children, and those that
    // have some are opened, so categories appear unfolded.
    for (int i = 0; i < ReportGrid->RootNodeCount(); ++i) {
        grid::TVSTNode* node = ReportGrid->Model()->TopNode(i);
        ReportGrid->Model()->InitNode(node);
        if (node && node->HasChildren()) ReportGrid->Expand(node);
    }
}

void TFamilyDesk::ShowScheduleLines(int count) {
    ScheduleGrid->BeginUpdate();
    ScheduleGrid->Clear();
    ScheduleGrid->SetRootNodeCount(count);
    ScheduleGrid->EndUpdate();
}

// A category shows its name and "--" elsewhere. A report counts as filled once it has at least one
// person; until then its count and amounts read as zero, whatever the row carries.
QString TFamilyDesk::ReportCellText(grid::TVSTNode* node, int column) const {
    if (!node || !node->Data()) return {};
    const TDeskReportRow row = ReportRowOf(node);
    if (row.kind == TDeskReportRow::Category) return column == 0 ? fdd::q(row.name) : QStringLiteral("--");
    if (row.kind != TDeskReportRow::Report) return {};
    const bool filled = row.persons > 0;
    switch (column) {
        case 0: return fdd::q(row.name);
        case 1: return filled ? QStringLiteral("已填写") : QStringLiteral("未填写");
        case 2: return QString::number(filled ? row.persons : 0);
        case 3: return fdd::q(filled ? fdd::amount(row.sre) : "0.00");
        case 4: return fdd::q(filled ? fdd::amount(row.ynse) : "0.00");
        case 5: return fdd::q(filled ? fdd::amount(row.ybtse) : "0.00");
        // The spaces after a lone "填写" contain the two-space gap HitTestOperationWord looks for.
        // Only the part left of the border then yields the word; the part to the right trims to
        // nothing, so no click is taken there.
        case 6: return filled ? QStringLiteral("填写  清除数据") : QStringLiteral("填写") + QString(15, ' ');
        default: return {};
    }
}

QString TFamilyDesk::ScheduleCellText(grid::TVSTNode* node, int column) const {
    if (!node || !node->Data()) return {};
    const TDeskScheduleRow row = ScheduleRowOf(node);
    if (!row.valid) return {};
    const bool known = IsFillState(row.state);
    switch (column) {
        case 0: return fdd::q(row.name);
        case 1: return ScheduleStateText(row.state, row.equity);
        case 2:
            // With this setting a row without a usable state or with nobody in it shows an empty
            // cell instead of 0; without it the number is always printed.
            if (zeroPersonsBlank_ && (!known || row.persons == 0)) return {};
            return QString::number(row.persons);
        case 3: return known ? QStringLiteral("填写") : QString();
        default: return {};
    }
}

// Measures the very text the cell shows, in the grid's own font, so that the border between the
// words falls where the user sees it.
std::string TFamilyDesk::OperationWordAt(grid::TVSTNode* node, int x) const {
    const QRect cell = ReportGrid->CellRect(node, 6);
    const QFontMetrics metrics(ReportGrid->font());
    return HitTestOperationWord(x, cell.left(), cell.width(), ReportCellText(node, 6).toStdString(), fdd::WidthOn,
                                &metrics);
}

void TFamilyDesk::ReportMouseMove(QMouseEvent* e) {
    int column = -1;
    const QPoint pos = e->position().toPoint();
    grid::TVSTNode* node = ReportGrid->HitTest(pos, &column);
    bool hand = false;
    if (node && node->Data() && ReportRowOf(node).kind == TDeskReportRow::Report) {
        if (column == 0) hand = true;
        // In the operation column the hand appears only over a word, matching what a click would
        // do.
        if (column == 6) hand = !OperationWordAt(node, pos.x()).empty();
    }
    ReportGrid->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Only report rows react: the name column fills, the operation column does what the word under the
// mouse says. The words compared here must stay identical to those ReportCellText puts into column
// 6.
void TFamilyDesk::ReportMouseUp(QMouseEvent* e) {
    int column = -1;
    const QPoint pos = e->position().toPoint();
    grid::TVSTNode* node = ReportGrid->HitTest(pos, &column);
    if (!node || !node->Data() || ReportRowOf(node).kind != TDeskReportRow::Report) return;
    if (column == 0) {
        FillReportRow(node);
    } else if (column == 6) {
        const std::string word = OperationWordAt(node, pos.x());
        if (word == "填写") FillReportRow(node);
        else if (word == "清除数据") ClearReportRow(node);
    } else {
        return;
    }
    // A clear may have rebuilt the grid: the node is asked for again.
    if (grid::TVSTNode* again = ReportGrid->HitTest(pos, &column)) ReportGrid->Model()->InvalidateNode(again);
    // The schedule texts are read anew as well, since filling or clearing a report may bear on
    // them.
    ScheduleGrid->viewport()->update();
}

void TFamilyDesk::ScheduleMouseUp(QMouseEvent* e) {
    int column = -1;
    grid::TVSTNode* node = ScheduleGrid->HitTest(e->position().toPoint(), &column);
    // Only the name and the operation column of a valid row open the schedule; these are the
    // columns that are drawn as links.
    if (!node || !node->Data() || (column != 0 && column != 3) || !ScheduleRowOf(node).valid) return;
    FillScheduleRow(node);
    ReportGrid->viewport()->update();
    ScheduleGrid->Model()->InvalidateNode(node);
}

}  // namespace qwt::viewfw
