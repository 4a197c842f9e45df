/*
 * Shows the tax returns of a span of months as a two-level grid, with a period row on top and its
 * single returns beneath. Search checks the two month edits and loads the provider; FillGrid then
 * sorts it and hands its period rows to the grid, whose callbacks pull children and cell texts
 * from the same row objects. The column table, cellText and the click handler share one column
 * numbering. A click on a detail cell goes through ShowDetailOf, which may first ask for an SMS
 * code, to the detail dialog. Export, Amend and Invalidate work from the rows now shown or
 * selected, and ShowQueryReport creates the window.
 */
#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>
#include <filesystem>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "platform/win/winmsg.h"
#include "query/core/queryactions.h"
#include "query/core/queryexports.h"
#include "query/views/queryviews.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::query::views {

namespace declaration_view {

// One grid column as a table entry. An entry's place in kColumns is its column number, so
// reordering the table also means changing the cases of cellText, kDetailColumn and
// kFittedColumns. The action column has no property name, as its text is made in cellText.
struct Column {
    const char* caption;
    const char* prop;
    int width;
    std::uint8_t alignment;
};
// The state column, with the grey of a return that does not count, tells which return of a month
// stands (an invalidated one reads "申报成功,作废成功").
constexpr Column kColumns[] = {{"税款所属期", "BBMC", 200, 0}, {"申报人次", "SBRC", 80, 1},
                               {"当期收入", "DQSRE", 90, 1},    {"应补（退）税额", "YBTSE", 120, 1},
                               {"申报类型", "SBLX", 80, 0},     {"申报渠道", "SBQD", 100, 0},
                               {"申报时间", "SBSJ", 130, 0},    {"申报状态", "SBZT", 90, 0},
                               {"操作", "", 100, 0}};
// Must stay the index of the "操作" entry in kColumns: the blue link colour and the click handler
// both go by it.
constexpr int kDetailColumn = 8;
// The columns of figures, times and states, widened after each query to their widest text.
constexpr int kFittedColumns[] = {1, 2, 3, 6, 7};

// Gets from the grid's interface object to the plain row behind it. The ComPtr is released on
// return, so the raw pointer is good just as long as something else holds the row, here the
// provider and the DetailList of its period. Null for a null object or one without the interface.
TDeclareReportInfo* rowOf(grid::RowObject o) {
    auto r = o ? queryAs<IDeclareReportInfo>(o) : ComPtr<IDeclareReportInfo>();
    return r ? r->Self() : nullptr;
}

// The one source of cell text, used for painting and by FitColumns for measuring, so the measured
// width fits what is drawn. A period row shows its month in column 0, such as "2024年03月", where a
// single return shows its form name; the link text of column 8 is left out on period rows.
std::string cellText(const TDeclareReportInfo& r, int column) {
    const bool period = r.IsPeriodRow();
    switch (column) {
        case 0: return period ? formatDateTime("yyyy年mm月", PeriodStartDate(r.SDYF)) : r.BBMC;
        case 1: return std::to_string(r.SBRC);
        case 2: return r.DQSRE.toString(2);
        case 3: return r.YBTSE.toString(2);
        case 4: return r.SBLX;
        case 5: return r.SBQD;
        case 6: return r.SBSJ;
        case 7: return r.SBZT;
        case 8: return period ? std::string() : std::string("查看明细");
        default: return {};
    }
}


}  // namespace declaration_view

using namespace declaration_view;

// Builds the window in a fixed order: edits and buttons, then the grid's columns and callbacks,
// then BuildGrid, and only after that the main tree is named and connected. No query is run here,
// so the grid starts empty until the user searches.
TFrm_QueryReport::TFrm_QueryReport(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TFrm_QueryReport"));
    setWindowTitle(QStringLiteral("申报记录查询"));
    ModuleCode = "11-01-00-00";
    auto* lblCX = new QLabel(QStringLiteral("税款所属期<font color=red>*</font>"), this);
    edtSKSSQQ = kit::NewMonthEdit(this, "edtSKSSQQ");
    edtSKSSQZ = kit::NewMonthEdit(this, "edtSKSSQZ");
    btnSearch = viewfw::NamedButton(this, "btnSearch", "查询");
    btnClear = viewfw::NamedButton(this, "btnClear", "重置");
    btnExport = viewfw::NamedButton(this, "btnExport", "导出");
    btnInvalid = viewfw::NamedButton(this, "btnInvalid", "作废");
    btnAmend = viewfw::NamedButton(this, "btnAmend", "启动更正");
    auto* bar = new QHBoxLayout();
    bar->addWidget(lblCX);
    bar->addWidget(edtSKSSQQ);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(edtSKSSQZ);
    bar->addWidget(btnSearch);
    bar->addWidget(btnClear);
    bar->addStretch();
    bar->addWidget(btnExport);
    bar->addWidget(btnInvalid);
    bar->addWidget(btnAmend);
    auto* pnlDlgClient = new QWidget(this);
    pnlDlgClient->setObjectName(QStringLiteral("pnlDlgClient"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pnlDlgClient, 1);

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlDlgClient);
    grid::TVstUtils::InitVst(grid_.get(), false, false);
    for (const auto& c : kColumns) {
        grid::TVSTColumn* col = grid_->Columns().Add();
        col->Caption = c.caption;
        col->PropName = c.prop;
        col->Width = c.width;
        col->Alignment = c.alignment;
        col->SortType = 3;
    }
    // The period column alone differs from the sort type set in the loop, matching OnSortChanged,
    // which acts on column 0 and ignores the others.
    grid_->Columns().GetItem(0)->SortType = 1;
    // Children come from the DetailList of a period row. A single return reports 0, which ends the
    // tree at two levels.
    grid_->Events().SetOnInitChildren([](grid::RowObject, grid::RowObject row, std::int32_t& count) {
        TDeclareReportInfo* r = rowOf(row);
        count = r && r->IsPeriodRow() ? static_cast<std::int32_t>(r->DetailList.size()) : 0;
    });
    // Nodes ask for their row by index. Level 0 reads the grid's DataList, the level below reads
    // the parent's DetailList, so both lists must stay unchanged between refreshes. An index past
    // the end gives a null row, which the text and paint callbacks accept.
    grid_->Events().SetOnInitNodeObject(
        [this](grid::RowObject parent, grid::RowObject& row, bool& hasChildren, int index, int level) {
            if (level == 0) {
                const auto& list = grid_->DataList();
                row = index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
                TDeclareReportInfo* r = rowOf(row);
                hasChildren = r && !r->DetailList.empty();
                return;
            }
            TDeclareReportInfo* p = rowOf(parent);
            row = p && index < static_cast<int>(p->DetailList.size())
                      ? static_cast<IDeclareReportInfo*>(p->DetailList[static_cast<std::size_t>(index)].get())
                      : nullptr;
            hasChildren = false;
        });
    grid_->Events().SetOnPaintText([](grid::TVSTTree*, grid::TVSTNode* node, int column, grid::TVSTPaintText& text) {
        // The tree's own font (微软雅黑, 14 pixels), which the column widths are measured in.
        const TDeclareReportInfo* r = rowOf(node ? node->Data() : nullptr);
        // Later settings win: dark grey is the default, and the link column is tested before
        // Stands, so the link keeps its blue even on a row that is otherwise greyed.
        text.TextColor = QColor(0x33, 0x33, 0x33);
        if (text.Selected) text.Background = QColor(0xE5, 0xF7, 0xDF);
        if (column == kDetailColumn) text.TextColor = QColor(0x42, 0x85, 0xF4);
        else if (r && !r->Stands) text.TextColor = QColor(0x99, 0x99, 0x99);  // replaced or invalidated
    });
    grid_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                        std::string& text) {
        TDeclareReportInfo* r = rowOf(row);
        text.clear();
        if (!r || !column) return;
        text = cellText(*r, grid_->Columns().IndexOf(column));
    });
    grid_->Events().OnSortChanged = [this](grid::TVSTColumn* column, bool ascending) {
        // Only the period column orders the rows, and the children stay under their period.
        if (column && grid_->Columns().IndexOf(column) == 0) SortPeriods(ascending);
    };
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridDeclarations"));
    // Clicks outside the detail column just select the row. ShowDetailOf takes a null row as well,
    // so the node's data goes on without a check here.
    connect(grid_->MainTree(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != kDetailColumn) return;
        if (grid::TVSTNode* node = grid_->MainTree()->Model()->NodeAt(index)) ShowDetailOf(rowOf(node->Data()));
    });
    connect(btnSearch, &QPushButton::clicked, this, &TFrm_QueryReport::Search);
    connect(btnClear, &QPushButton::clicked, this, &TFrm_QueryReport::ResetPeriod);
    connect(btnExport, &QPushButton::clicked, this, &TFrm_QueryReport::Export);
    connect(btnAmend, &QPushButton::clicked, this, &TFrm_QueryReport::Amend);
    connect(btnInvalid, &QPushButton::clicked, this, &TFrm_QueryReport::Invalidate);
    // Both edits share one rule for the months that can be picked. today() is asked at each pick,
    // so a window left open overnight goes by the new day.
    for (auto* edit : {edtSKSSQQ, edtSKSSQZ})
        edit->SetOnSelectDate([](kit::TqxMosselDateEdit*, TDateTime date, bool& canSelect) {
            canSelect = MonthPickAccepted(date, today());
        });
    ResetPeriod();
}

// The row list is emptied and the grid destroyed in the destructor's body, while the provider that
// holds the rows and the panel the grid sits on still exist; members and child widgets go
// afterwards.
TFrm_QueryReport::~TFrm_QueryReport() {
    grid_->DataList().clear();
    grid_.reset();
}

// Puts the default span into the edits without searching, so the rows shown stay as they are.
// Without the business info kjyf stays empty, and DefaultDeclarationSpan works from that and
// today's date.
void TFrm_QueryReport::ResetPeriod() {
    std::string kjyf;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetKJYF(kjyf);
    TDateTime start, end;
    DefaultDeclarationSpan(kjyf, today(), start, end);
    edtSKSSQQ->SetDate(start);
    edtSKSSQZ->SetDate(end);
}

// Runs for the button and again after a successful Invalidate, each time with the months then in
// the edits.
void TFrm_QueryReport::Search() {
    try {
        // Hints of the last attempt are cleared first; otherwise a refusal would still stand
        // beside a span that has since been corrected.
        edtSKSSQQ->SetCustomedHintText(QString());
        edtSKSSQZ->SetCustomedHintText(QString());
        const TDateTime start = edtSKSSQQ->Date(), end = edtSKSSQZ->Date();
        bool onStart = false, onEnd = false;
        // An empty refusal means the span is accepted. If not, the two flags tell which edit the
        // text belongs to, and it can be both.
        const std::string refusal = DeclarationSpanRefusal(start, end, onStart, onEnd);
        if (!refusal.empty()) {
            if (onStart) edtSKSSQQ->SetCustomedHintText(QString::fromStdString(refusal));
            if (onEnd) edtSKSSQZ->SetCustomedHintText(QString::fromStdString(refusal));
            return;
        }
        // The months go out as six digits, March 2024 as "202403". A result other than 0 skips
        // FillGrid, so the grid is not refilled.
        if (provider_.LoadData(formatDateTime("yyyymm", start), formatDateTime("yyyymm", end)) == 0) FillGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询", "TFrm_QueryReport.btnSearchClick", e);
    }
}

// The direction is kept in a member, so the next search sorts its new rows the same way.
void TFrm_QueryReport::SortPeriods(bool ascending) {
    ascending_ = ascending;
    FillGrid();
}

// Rebuilds the grid from the provider. The provider is sorted before its rows are copied over,
// because the top nodes take their rows by index from DataList. Just the period rows go in; their
// children are fetched by the callbacks. With no records the loop adds nothing and the grid is
// empty.
void TFrm_QueryReport::FillGrid() {
    grid_->BeginUpdate();
    grid_->DataList().clear();
    provider_.Sort(ascending_);
    for (int i = 0; i < provider_.Count(); ++i)
        grid_->DataList().push_back(static_cast<IDeclareReportInfo*>(provider_.Items(i)));
    grid_->RefreshData();
    grid_->EndUpdate();
    grid_->MainTree()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->MainTree()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Expanding has to follow the refresh, since it acts on the nodes that exist at that moment.
    grid_->MainTree()->expandAll();
    FitColumns();
}

void TFrm_QueryReport::FitColumns() {
    // A figure cut off in its cell reads as another figure: the columns of figures and times take
    // their widest text (and caption), never narrower than their set widths.
    auto* tree = grid_->MainTree();
    // Cells and captions can have different fonts, so each is measured with its own.
    const QFontMetrics cells(tree->font()), heads(tree->header()->font());
    constexpr int kCellRoom = 16, kHeaderRoom = 20;  // the painted margins and a little air
    for (int column : kFittedColumns) {
        // The caption sets the first candidate, and each row can only raise it. With a caption of
        // 60 pixels, a widest figure of 100 and a set width of 90, the candidates are 80 and 116,
        // and the column becomes 116.
        int widest = heads.horizontalAdvance(QString::fromUtf8(kColumns[column].caption)) + kHeaderRoom;
        auto measure = [&](const TDeclareReportInfo& r) {
            widest = std::max(widest, cells.horizontalAdvance(QString::fromStdString(cellText(r, column))) + kCellRoom);
        };
        // Measures the provider's rows and their children, not the tree's nodes, so the result
        // does not depend on which nodes are expanded.
        for (int i = 0; i < provider_.Count(); ++i) {
            const TDeclareReportInfo* period = provider_.Items(i);
            measure(*period);
            for (const auto& child : period->DetailList) measure(*child);
        }
        // Starts from the table's width and not the current one, so a column widened by one query
        // shrinks again after a query with shorter figures.
        const int width = std::max(kColumns[column].width, widest);
        grid_->Columns().GetItem(column)->Width = width;
        tree->header()->resizeSection(column, width);
    }
}

// Walks the tree in display order, each period followed by its children: two periods with two
// returns and one give five entries. Nodes without a row are left out. The pointers belong to the
// provider and must not be kept past the next load.
std::vector<TDeclareReportInfo*> TFrm_QueryReport::ShownRows() const {
    std::vector<TDeclareReportInfo*> out;
    auto* tree = grid_->MainTree();
    for (int i = 0; i < tree->RootNodeCount(); ++i) {
        grid::TVSTNode* top = tree->Model()->TopNode(i);
        TDeclareReportInfo* r = rowOf(top ? top->Data() : nullptr);
        if (!r) continue;
        out.push_back(r);
        for (int c = 0; c < static_cast<int>(r->DetailList.size()); ++c) {
            grid::TVSTNode* child = tree->Model()->ChildNode(top, c);
            if (TDeclareReportInfo* cr = rowOf(child ? child->Data() : nullptr)) out.push_back(cr);
        }
    }
    return out;
}

// Null when nothing is selected or the node has no row. Amend and Invalidate hand that null on as
// it is, so the actions they call have to deal with it.
TDeclareReportInfo* TFrm_QueryReport::firstSelected() const {
    const auto selected = grid_->MainTree()->selectionModel()->selectedRows();
    if (selected.isEmpty()) return nullptr;
    grid::TVSTNode* node = grid_->MainTree()->Model()->NodeAt(selected.front());
    return node ? rowOf(node->Data()) : nullptr;
}

void TFrm_QueryReport::ShowDetailOf(TDeclareReportInfo* row) {
    try {
        // Rows whose SFYZ is not "1" end here with a message, before PrepareDetail is asked.
        if (!row || row->SFYZ != "1") {
            GetUIService()->ShowInfo(
                "不支持查看该笔申报记录（一般支持查看正常申报时申报日期为2019年9月及之后的申报明细）。", 0);
            return;
        }
        std::string mobile;
        // PrepareDetail decides the way on. Refused ends without a further message from here, Open
        // shows the dialog at once, and AskSmsCode needs the code typed in and a successful
        // download before the dialog opens. Cancelling the code dialog ends the action quietly.
        switch (PrepareDetail(*row, today(), mobile)) {
            case DetailStep::Refused: return;
            case DetailStep::Open: OpenShowQueryView(row); return;
            case DetailStep::AskSmsCode: {
                std::string code;
                if (!ShowSmsCodeDialog(mobile, "1", code)) return;
                if (DownloadDetail(*row, code)) OpenShowQueryView(row);
                return;
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查看明细", "TFrm_QueryReport.VSTMouseUp", e);
    }
}

// Each check can end the export before anything is written: no records, a cancelled file dialog,
// an output file not accepted, or a file in use. The two file checks are skipped when the base
// functions are not available.
void TFrm_QueryReport::Export() {
    try {
        if (provider_.Count() == 0) {
            GetUIService()->ShowInfo("当前无可导出的数据。", 0);
            return;
        }
        std::string agentName;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        std::string file = "单位申报记录_" + agentName + ".xlsx";
        if (!GetUIService()->SaveFileDialog(file, "单位申报记录保存", ".xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx")) return;
        file = WorkbookFileName(file);
        auto base = GetBaseFuncs();
        if (base && !base->CheckOutputFile(file)) return;
        if (base && base->IsFileInUse(file)) {
            GetUIService()->ShowInfo("\"" + std::filesystem::path(file).filename().string() +
                                         "\"文件正在被使用，请先关闭该文件，再进行本操作。",
                                     0);
            return;
        }
        // ShownRows also lists the single returns; they are filtered out, so ExportDeclarationList
        // gets the periods in the order shown on screen.
        std::vector<TDeclareReportInfo*> periods;
        for (TDeclareReportInfo* r : ShownRows())
            if (r->IsPeriodRow()) periods.push_back(r);
        const ExportOutcome outcome = ExportDeclarationList(file, periods);
        GetUIService()->ShowInfo(outcome.ok ? std::string("导出成功。")
                                            : (outcome.message.empty() ? std::string("导出失败。") : outcome.message),
                                 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "TFrm_QueryReport.btnExportClick", e);
    }
}

// The button is off while the action runs, so a second click cannot start it again. Switching it
// on stands after the catch, so it also happens when the action throws.
void TFrm_QueryReport::Amend() {
    btnAmend->setEnabled(false);
    try {
        StartAmendFromQuery(firstSelected());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("启动更正", "TFrm_QueryReport.btnAmendClick", e);
    }
    btnAmend->setEnabled(true);
}

void TFrm_QueryReport::Invalidate() {
    btnInvalid->setEnabled(false);
    bool again = false;
    try {
        again = InvalidateFromQuery(firstSelected()) == ActionResult::Done;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("作废", "TFrm_QueryReport.btnInvalidClick", e);
    }
    btnInvalid->setEnabled(true);
    // Searches again just when the action reports Done, as the states shown are then out of date.
    // It comes last because a search replaces the row that was selected, and Search reports its
    // own failures.
    if (again) Search();
}

// Creates the window without a parent and gives the caller its native handle. A failure is
// reported here and comes back as -1, so no exception derived from std::exception crosses to the
// caller.
std::intptr_t ShowQueryReport() {
    TraceScope trace("ShowQueryReport");
    try {
        return win::HandleOf(new TFrm_QueryReport(nullptr));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowQueryReport", e);
        return -1;
    }
}

}  // namespace qwt::query::views
