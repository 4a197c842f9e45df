#include "viewfw/familydesk.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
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

const QColor kLink(0x42, 0x85, 0xF4);
const QColor kText(0x33, 0x33, 0x33);

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string amount(Currency value) { return FormatCurrency("0.00", value); }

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
    tree->QWidget::setFont(QFont(QStringLiteral("微软雅黑")));
    tree->viewport()->setMouseTracking(true);
    return tree;
}

int WidthOn(const std::string& text, const void* context) {
    return static_cast<const QFontMetrics*>(context)->horizontalAdvance(QString::fromStdString(text));
}

}  // namespace familydesk_detail

namespace fdd = familydesk_detail;

std::string HitTestOperationWord(int x, int columnLeft, int columnWidth, const std::string& cellText,
                                 int (*widthOf)(const std::string&, const void*), const void* context) {
    if (cellText == "--") return {};
    const auto gap = cellText.find("  ");
    if (gap == std::string::npos) return cellText;
    const std::string before = cellText.substr(0, gap);
    const int boundary = columnLeft + (columnWidth - widthOf(cellText, context)) / 2 + widthOf(before, context) +
                         widthOf("  ", context) / 2;
    if (columnLeft < x && x < boundary) return trim(before);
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
    const int tip = width / 2 + 3;  // the chevron's point, its arms 6 px to the left
    p.drawLine(tip - 6, 12, tip, 18);
    p.drawLine(tip, 18, tip - 6, 24);
    p.end();
    label->setPixmap(arrow);
    return label;
}

kit::TGuideButton* NewStepButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new kit::TGuideButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedHeight(36);
    b->setCursor(Qt::PointingHandCursor);
    b->SetGuideStyleIndex(1);
    b->SetText(QString::fromUtf8(caption));
    return b;
}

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

TFamilyDesk::TFamilyDesk(const TFamilyDeskLayout& layout, QWidget* parent)
    : Tfrm_CustomedViewer(parent), zeroPersonsBlank_(layout.zeroPersonsBlank) {
    setObjectName(QString::fromUtf8(layout.objectName));
    setWindowTitle(QString::fromUtf8(layout.title));
    resize(1000, 600);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    pnlTop->setFixedHeight(54);
    pnlTop->setAutoFillBackground(true);
    pnlTop->setPalette(QPalette(Qt::white));
    auto* row = new QHBoxLayout(pnlTop);
    row->setContentsMargins(20, 16, 20, 0);
    row->setSpacing(0);
    const char* captions[3] = {"1 收入及减除填写", "2 附表填写", "3 申报表报送"};
    const char* names[3] = {"btnTXBB", "btnTXFB", "btnSBBBS"};
    kit::TGuideButton** buttons[3] = {&btnTXBB, &btnTXFB, &btnSBBBS};
    for (int i = 0; i < 3; ++i) {
        auto* b = NewStepButton(pnlTop, names[i], captions[i]);
        *buttons[i] = b;
        row->addWidget(b, i == 2 ? 1 : 0);
        if (i == 0) row->addWidget(btnSplt1 = NewStepArrow(pnlTop, 46));
        if (i == 1) row->addWidget(btnSplt2 = NewStepArrow(pnlTop, 46));
    }
    // Through the virtual slots: a family adds its work to entering a step.
    connect(btnTXBB, &kit::TGuideButton::clicked, this, [this] { btnTXBBClick(); });
    connect(btnTXFB, &kit::TGuideButton::clicked, this, [this] { btnTXFBClick(); });
    connect(btnSBBBS, &kit::TGuideButton::clicked, this, [this] { btnSBBBSClick(); });
    pnlTop->installEventFilter(this);
    outer->addWidget(pnlTop);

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
    ReportGrid->OnGetText = [this](grid::TVSTNode* node, int column, QString& out) {
        out = ReportCellText(node, column);
    };
    ReportGrid->OnPaintText = [this](grid::TVSTNode* node, int column, grid::TVSTPaintText& t) {
        const bool report = ReportRowOf(node).kind == TDeskReportRow::Report;
        t.TextColor = report && (column == 0 || column == 6) ? fdd::kLink : fdd::kText;
    };
    ReportGrid->OnMouseUp = [this](QMouseEvent* e) { ReportMouseUp(e); };
    ReportGrid->OnMouseMove = [this](QMouseEvent* e) { ReportMouseMove(e); };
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
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(252, 160, 65));
        painter.setPen(Qt::NoPen);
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

bool TFamilyDesk::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pnlTop && e->type() == QEvent::Resize && btnSplt1 && btnSplt2) {
        // The first two steps take a third each of the bar less its margins and arrows.
        const int third = (pnlTop->width() - 40 - btnSplt1->width() - btnSplt2->width()) / 3;
        btnTXBB->setFixedWidth(std::max(0, third));
        btnTXFB->setFixedWidth(std::max(0, third));
    }
    return Tfrm_CustomedViewer::eventFilter(watched, e);
}

void TFamilyDesk::SwitchStep(int tag) {
    if (tag < 1 || tag > 3) return;
    btnTXBB->SetDown(tag == 1);
    btnTXFB->SetDown(tag == 2);
    btnSBBBS->SetDown(tag == 3);
    pnlReports->setVisible(tag == 1);
    pnlSchedules->setVisible(tag == 2);
    pnlMain->setVisible(tag != 3);
    pnlSent->setVisible(tag == 3);
}

int TFamilyDesk::CurrentStep() const {
    if (pnlSent->isVisibleTo(this)) return 3;
    return pnlSchedules->isVisibleTo(this) ? 2 : 1;
}

void TFamilyDesk::btnTXBBClick() { SwitchStep(1); }
void TFamilyDesk::btnTXFBClick() { SwitchStep(2); }
void TFamilyDesk::btnSBBBSClick() { SwitchStep(3); }

void TFamilyDesk::SetStepHint(kit::TGuideButton* button, const std::string& hint) {
    button->SetGuideStyleIndex(hint.empty() ? 1 : 0);
    button->SetTextEx(hint.empty() ? QString() : QString::fromStdString(Format("(%s)", hint)));
}

void TFamilyDesk::SetMonthText(const QString& text) {
    lblSDYF->setText(text);
    lblSDYF2->setText(text);
}

void TFamilyDesk::ShowReportLines(int count) {
    ReportGrid->BeginUpdate();
    ReportGrid->Clear();
    ReportGrid->SetRootNodeCount(count);
    ReportGrid->EndUpdate();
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
            if (zeroPersonsBlank_ && (!known || row.persons == 0)) return {};
            return QString::number(row.persons);
        case 3: return known ? QStringLiteral("填写") : QString();
        default: return {};
    }
}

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
        if (column == 6) hand = !OperationWordAt(node, pos.x()).empty();
    }
    ReportGrid->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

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
    ScheduleGrid->viewport()->update();
}

void TFamilyDesk::ScheduleMouseUp(QMouseEvent* e) {
    int column = -1;
    grid::TVSTNode* node = ScheduleGrid->HitTest(e->position().toPoint(), &column);
    if (!node || !node->Data() || (column != 0 && column != 3) || !ScheduleRowOf(node).valid) return;
    FillScheduleRow(node);
    ReportGrid->viewport()->update();
    ScheduleGrid->Model()->InvalidateNode(node);
}

}  // namespace qwt::viewfw
