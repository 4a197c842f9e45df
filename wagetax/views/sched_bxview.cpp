// The insurance schedule views: the shared form and its two kinds.
#include "wagetax/views/sched_bxview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/declareview.h"
#include "wagetax/views/sched_bxedit.h"
#include "wagetax/views/sched_exportopt.h"
#include "wagetax/views/templatefiles.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace sched_bxview_detail {

namespace fs = std::filesystem;

// The initialisers are positional. The function code goes into ModuleCode, the title serves as
// window title, heading and suggested export name, and 277 is the width of the ID-number column.
// The message with %s is a format string that btnExportClick fills with the month caption, so it
// must keep exactly one placeholder. A new field has to be added at the same position in both
// tables.
constexpr TInsuranceViewTexts kHealthTexts{
    "Tfrm_YKYJFuBFill_SYJKBX", "06-03-02-00", "商业健康保险税前扣除情况明细表", "总商业健康保险费：",
    "商业健康保险费", 277, "请选择需要修改的商业健康保险。", "您%s无商业健康保险记录。",
    kHealthImportTemplate, "商业健康保险税前扣除情况明细表导入模板"};
constexpr TInsuranceViewTexts kPensionTexts{
    "Tfrm_YKYJFuBFill_SYYLBX", "06-03-03-00", "税延型商业养老保险税前扣除明细表", "总税延养老保险费：",
    "税延养老保险费", 249, "请选择需要修改的税延养老保险。", "您%s无税延养老保险记录。",
    kPensionImportTemplate, "税延型商业养老保险税前扣除明细表导入模板"};

// Whether a file may be written under the name: its folder exists and it is no folder itself.
bool targetFolderReady(const std::string& target) {
    // The error_code overloads report a bad path as false instead of throwing, so a mistyped name
    // simply ends the download.
    std::error_code ec;
    const fs::path path(target);
    // A bare name such as "a.xlsx" has no parent path and is judged by the current directory;
    // "C:/out/a.xlsx" is judged by C:/out.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::current_path(ec);
    // A target that does not exist yet passes, because is_directory is false for it. An empty name
    // is refused here even though the current directory would qualify as its folder.
    return !target.empty() && fs::is_directory(folder, ec) && !fs::is_directory(path, ec);
}

}  // namespace sched_bxview_detail

namespace sbv = sched_bxview_detail;

// Builds the widgets and wires them, but reads no records: rows_ stays null until tmrInitTimer
// runs LoadData. Everything specific to one insurance comes in through texts, kind and the virtual
// OpenRow, so this class never names a concrete manager. The kind is complete before this
// constructor starts.
TInsuranceScheduleView::TInsuranceScheduleView(const TInsuranceViewTexts& texts, std::unique_ptr<Kind> kind,
                                               QWidget* parent)
    : viewfw::Tfrm_CustomedViewer(parent), kind_(std::move(kind)), texts_(texts) {
    ModuleCode = texts.FuncCode;
    resize(1100, 700);
    setWindowTitle(QString::fromUtf8(texts.Title));
    // The month is taken once, at construction; the caption, the enabled commands, the load and
    // the export message all use this same value.
    month_ = sched::ScheduleMonthOfRecord();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* heading = new QHBoxLayout;
    lbl_NY = sched::NewViewLabel(this, "lbl_NY", {});
    lblBBInfo = sched::NewViewLabel(this, "lblBBInfo", QString::fromUtf8(texts.Title));
    heading->addWidget(lbl_NY);
    heading->addWidget(lblBBInfo);
    heading->addStretch(1);
    layout->addLayout(heading);

    auto* totals = new QHBoxLayout;
    lbl1 = sched::NewViewLabel(this, "lbl1", QStringLiteral("填写人数："));
    lbl1->setToolTip(QStringLiteral("总人数是指在职的境内人员和境外人员的合计人数，不包括离职（非正常）人员"));
    lblRS = sched::NewViewLabel(this, "lblRS", QStringLiteral("0"));
    lbl6 = sched::NewViewLabel(this, "lbl6", QString::fromUtf8(texts.AmountCaption));
    lblBQKCJE = sched::NewViewLabel(this, "lblBQKCJE", QStringLiteral("0.00"));
    totals->addWidget(lbl1);
    totals->addWidget(lblRS);
    totals->addWidget(sched::NewViewLabel(this, "lbl2", QStringLiteral(" 人")));
    totals->addSpacing(30);
    totals->addWidget(lbl6);
    totals->addWidget(lblBQKCJE);
    totals->addWidget(sched::NewViewLabel(this, "lbl9", QStringLiteral("元")));
    totals->addStretch(1);

    const sched::TViewCommands commands = sched::AddViewCommands(this, totals, false);
    pcImport = commands.Import;
    btnEdit = commands.Edit;
    btnExport = commands.Export;
    btnBack = commands.Back;
    layout->addLayout(totals);

    VSTMain = new grid::TVSTTree(this);
    VSTMain->setObjectName(QStringLiteral("VSTMain"));
    // The order of these columns is a contract with CellText, which picks the value by position: 0
    // to 3 payee data, 4 amount, 5 fill state. Moving a column here means changing the numbers
    // there.
    sched::InitScheduleGrid(VSTMain, {sched::GridColumn(QStringLiteral("工号"), 80),
                                      sched::GridColumn(QStringLiteral("姓名"), 100),
                                      sched::GridColumn(QStringLiteral("证件类型"), 120),
                                      sched::GridColumn(QStringLiteral("证件号码"), texts.ZZHMWidth),
                                      sched::GridColumn(QString::fromUtf8(texts.AmountColumn), 120, true),
                                      sched::GridColumn(QStringLiteral("填写状态"), 80),
                                      sched::GridColumn(QStringLiteral("操作"), 100)});
    layout->addWidget(VSTMain, 1);
    // Grid node i stands for row i of rows_, so the node count set in RefreshTotals must match the
    // list. Without a list or a row the node's data is null, which CellText and btnEditClick both
    // check for.
    VSTMain->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IInterface> row;
        if (rows_) rows_->GetItem(node->Index(), row);
        node->SetData(row.get());
    };
    VSTMain->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { CellText(node, column, text); };
    // The grid behaviour gets the same edit handler as the button, so both ways of opening a row
    // pass the same checks. A node without a row reports state 0.
    GridBehaviour = new sched::TScheduleGridBehaviour(
        VSTMain, {4, 6, true, [this](IInterface* row) { return row ? kind_->State(row) : 0; }, [this] { btnEditClick(); }});

    // The load is put off by a short single-shot timer, so that FormShow can return and the event
    // loop can run before the manager is asked. DoImport starts the same timer again to reload.
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(10);
    connect(tmrInit, &QTimer::timeout, this, &TInsuranceScheduleView::tmrInitTimer);
    connect(btnEdit, &kit::TQWTSpeedButton::clicked, this, &TInsuranceScheduleView::btnEditClick);
    connect(btnExport, &kit::TQWTSpeedButton::clicked, this, &TInsuranceScheduleView::btnExportClick);
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, &TInsuranceScheduleView::btnBackClick);
    connect(pcImport, &kit::TPopControl::popSelect, this, &TInsuranceScheduleView::pcImportSelect);
}

// Runs the base class's handling first, then sets what depends on the month. A month that is not
// editable disables the edit button, and the import popup is filled accordingly. The grid itself
// is filled later, by the timer.
void TInsuranceScheduleView::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    lbl_NY->setText(sched::q(sched::MonthCaption(month_.SDYF)));
    btnEdit->setEnabled(month_.Editable);
    sched::FillImportPopup(pcImport, month_.Editable);
    tmrInit->start();
}

// The order matters, since RefreshTotals reads the rows_ that LoadData sets. It also runs after a
// failed load: the first time that shows an empty grid, 0 people and 0.00, and on a reload it
// shows the rows held before.
void TInsuranceScheduleView::tmrInitTimer() {
    tmrInit->stop();
    LoadData();
    RefreshTotals();
}

// Each early return and each exception leaves rows_ as it was, because the list is assigned only
// as the last step. A non-zero answer of the manager means failure, and its error text is fetched
// through Error().
void TInsuranceScheduleView::LoadData() {
    const std::string name = LogName("LoadData");
    TraceScope trace(name);
    try {
        if (kind_->Init(month_.SDYF) != 0) {
            support::ShowInfo(support::ErrorText(kind_->Error().get()));
            return;
        }
        // Rows the manager lists apart from the normal ones are cleared before the list is
        // fetched, and the user is told. If clearing fails, the load stops here, with the
        // manager's text going to the log and a general message to the screen.
        if (kind_->InvalidRowCount() > 0) {
            if (kind_->ClearZeroList() != 0) {
                support::ShowInfo("历史数据清除异常。");
                LogError(name + ": " + support::ErrorText(kind_->Error().get()));
                return;
            }
            support::ShowInfo("您本月存在无效数据，已经自动清除。");
        }
        rows_ = kind_->Rows();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "[" + name + "]", e);
    }
}

// Clearing before setting the count drops the old nodes, so each node is initialised afresh from
// the current rows_ instead of keeping the data of an earlier list. BeginUpdate and EndUpdate
// bracket both steps as one change of the grid.
void TInsuranceScheduleView::RefreshTotals() {
    VSTMain->BeginUpdate();
    VSTMain->Clear();
    VSTMain->SetRootNodeCount(RowCount());
    VSTMain->EndUpdate();
    // The number of people comes from the list's own count, not from the number of grid rows, so
    // the two can differ.
    lblRS->setText(QString::number(rows_ ? kind_->RowsWithLines(rows_.get()) : 0));
    lblBQKCJE->setText(sched::q(sched::AmountText(rows_ ? kind_->LinesTotal(rows_.get()) : Currency())));
}

// Tells the main view and redraws from the rows already held; it does not ask the manager for a
// new list. That is enough after an edit, while DoImport also starts tmrInit to load again.
void TInsuranceScheduleView::RefreshAfterSave() {
    sched::PostRefreshMain(MainViewWindow);
    RefreshTotals();
}

// The text is cleared first, so a node without a row, a row without a payee and the operation
// column 6 all end up blank.
void TInsuranceScheduleView::CellText(grid::TVSTNode* node, int column, QString& text) {
    text.clear();
    IInterface* row = node ? node->Data() : nullptr;
    if (!row) return;
    std::string value;
    if (column <= 3) {
        ComPtr<INsrItem> payee = kind_->Payee(row);
        if (!payee) return;
        sched::PayeeColumnText(payee.get(), column, value);
    } else if (column == 4) {
        value = sched::AmountText(kind_->Total(row));
    } else if (column == 5) {
        value = viewfw::GetFillStateText(kind_->State(row));
    }
    text = sched::q(value);
}

// The row opened is the focused one; the selection is only tested for being empty. No focused node
// ends silently, whereas a focused node without a selection brings the kind's message. IsRow keeps
// objects of another type from reaching OpenRow.
void TInsuranceScheduleView::btnEditClick() {
    TraceScope trace(LogName("btnEditClick"));
    try {
        grid::TVSTNode* node = VSTMain->FocusedNode();
        if (!node) return;
        if (VSTMain->SelectedNodes().empty()) {
            support::ShowInfo(texts_.NoSelection);
            return;
        }
        if (node->Data() && kind_->IsRow(node->Data())) OpenRow(node->Data());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("修改", "[" + LogName("btnEditClick") + "]", e);
    }
}

void TInsuranceScheduleView::pcImportSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("pmImportFile")) DoImport();
    else if (entry.Name == QStringLiteral("pmDownload")) DoDownloadTemplate();
}

// Reads the file into a separate list, lets the user confirm what the check found, and only then
// saves. Leaving at any step before Save therefore stores nothing.
void TInsuranceScheduleView::DoImport() {
    TraceScope trace(LogName("DoImport"));
    ComPtr<IItems> list = kind_->NewRows();
    std::string file;
    if (!GetUIService()->OpenFileDialog(file, "打开", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx")) return;
    ComPtr<IProgressView> progress = declare_support::HostProgress();
    if (kind_->Import(file, list, progress.get()) != 0) {
        support::ShowInfo(support::ErrorText(kind_->Error().get()));
        return;
    }
    // The import can succeed and still yield no rows; then the manager's result is shown and
    // nothing is saved.
    if (!list || list->GetCount() == 0) {
        viewfw::ShowResultMessage("导入结果", kind_->Error().get(), "关闭");
        return;
    }
    if (!sched::ConfirmImportCheck(kind_->Error().get())) return;
    if (kind_->Save(list.get(), progress.get()) != 0) {
        support::ShowInfo("导入失败");
        return;
    }
    // The totals are first redrawn from the old list; the rows just imported appear when the timer
    // started below has run LoadData.
    RefreshAfterSave();
    support::ShowInfo("导入成功");
    tmrInit->start();
}

void TInsuranceScheduleView::DoDownloadTemplate() {
    const std::string name = LogName("DoDownloadTemplate");
    TraceScope trace(name);
    try {
        std::string helpPath;
        if (auto app = GetGlobalSubAppInfo()) app->GetHelpPath(helpPath);
        // The two parts are joined without a separator, so the help path has to bring its own
        // trailing one.
        const std::string source = helpPath + texts_.TemplateFile;
        std::error_code ec;
        if (!sbv::fs::is_regular_file(source, ec)) {
            support::ShowInfo("模板文件不存在！");
            return;
        }
        // The variable goes in as the suggested name and comes back as the user's choice.
        std::string chosen = texts_.TemplateName;
        if (!GetUIService()->SaveFileDialog(chosen, "保存", "xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx")) return;
        const std::string target = TemplateTargetName(chosen);
        if (!sbv::targetFolderReady(target)) return;
        // Checked before copying, so that a workbook still open in another program gets a message
        // naming the file rather than a failed copy.
        if (GetBaseFuncs()->IsFileInUse(target)) {
            support::ShowInfo(sched::FileInUseText(target));
            return;
        }
        if (CopyTemplateOut(source, target)) support::ShowInfo("模板下载成功！");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("模板下载", "[" + name + "]", e);
    }
}

// An empty grid is answered before the option dialog opens. Any non-zero answer of that dialog
// ends the export without a message; a failure of the export itself is shown with the manager's
// details.
void TInsuranceScheduleView::btnExportClick() {
    TraceScope trace("Tfrm_YKYJFuBFill.btnExportClick");
    try {
        if (RowCount() == 0) {
            support::ShowInfo(Format(texts_.NothingToExport, sched::MonthCaption(month_.SDYF)));
            return;
        }
        ComPtr<IExportInfo> info = support::NewFactoryObject<IExportInfo>();
        if (!info) return;
        info->SetFileName(texts_.Title);
        if (ShowExportFBOption("保存", info, "导出EXCEL文件（*.xls）|*.xls") != 0) return;
        ComPtr<IProgressView> progress = declare_support::HostProgress();
        if (kind_->ExportLines(rows_.get(), info.get(), progress.get()) != 0) {
            sched::ShowFailure(kind_->Error().get(), "导出结果", "导出失败。");
            return;
        }
        support::ShowInfo("导出成功。");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "Tfrm_YKYJFuBFill.btnExportClick", e);
    }
}

// ---- the two kinds ----------------------------------------------------------------------------------

namespace sched_bxview_detail {

// The manager and rows of one insurance kind; both managers answer alike but for their list getter.
template <class Manager, class List, class Row, class Lines, class Line, void (Manager::*RowsGetter)(ComPtr<List>&)>
class TInsuranceKind final : public TInsuranceScheduleView::Kind {
public:
    // Refusing a null manager here lets every other method use manager_ without a check.
    explicit TInsuranceKind(ComPtr<Manager> manager) : manager_(std::move(manager)) {
        if (!manager_) throw std::runtime_error("创建保险附表管理接口失败！");
    }
    std::int32_t Init(const std::string& sdyf) override { return manager_->Init(sdyf, true); }
    ComPtr<IErrorInfo> Error() override {
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        return error;
    }
    // A missing list counts as 0, so LoadData then skips the clearing.
    int InvalidRowCount() override {
        ComPtr<List> other;
        manager_->GetOtherSummarys(other);
        return other ? other->GetCount() : 0;
    }
    std::int32_t ClearZeroList() override { return manager_->ClearZeroList(); }
    // The getter is a template argument because the two managers name it differently; it is called
    // through the member pointer.
    ComPtr<IItems> Rows() override {
        ComPtr<List> rows;
        (manager_.get()->*RowsGetter)(rows);
        return rows;
    }
    ComPtr<IItems> NewRows() override {
        ComPtr<List> rows;
        manager_->NewSummaryItems(rows);
        return rows;
    }
    // The typed list is written back before the result is returned, so the caller sees whatever
    // list the manager left, whether or not the import succeeded.
    std::int32_t Import(const std::string& file, ComPtr<IItems>& list, IProgressView* progress) override {
        ComPtr<List> typed = as<List>(list.get());
        const std::int32_t result = manager_->ImportObjectsFromFile(file, typed, progress);
        list = typed;
        return result;
    }
    std::int32_t Save(IItems* list, IProgressView* progress) override {
        // The converted list is a temporary that lives until the end of this statement, so the raw
        // pointer stays valid throughout the call.
        return manager_->SaveObjects(as<List>(list).get(), "SAVETYPE=INSERT;", progress);
    }
    // Flattens the rows into one list, since the manager exports lines and not summaries. Rows
    // with 2, 0 and 3 lines give 5 lines, in row order. Rows of another type or without a line
    // list are passed over.
    std::int32_t ExportLines(IItems* rows, IExportInfo* info, IProgressView* progress) override {
        ComPtr<Lines> lines;
        manager_->NewItems(lines);
        for (int i = 0; rows && i < rows->GetCount(); ++i) {
            ComPtr<IInterface> item;
            rows->GetItem(i, item);
            ComPtr<Lines> own;
            if (auto row = as<Row>(item.get())) row->GetItems(own);
            for (int j = 0; own && j < own->GetCount(); ++j) {
                ComPtr<Line> line;
                own->GetItem(j, line);
                if (line) lines->Add(line.get());
            }
        }
        return manager_->ExportObjects(info, lines.get(), progress);
    }
    bool IsRow(IInterface* row) override { return static_cast<bool>(as<Row>(row)); }
    ComPtr<INsrItem> Payee(IInterface* row) override {
        ComPtr<INsrItem> payee;
        if (auto r = as<Row>(row)) r->GetNsrItem(payee);
        return payee;
    }
    Currency Total(IInterface* row) override {
        auto r = as<Row>(row);
        return r ? r->GetBXHJ() : Currency();
    }
    int State(IInterface* row) override {
        auto r = as<Row>(row);
        return r ? r->GetVerifyState() : 0;
    }
    int RowsWithLines(IItems* rows) override {
        auto typed = as<List>(rows);
        return typed ? typed->GetMXCount() : 0;
    }
    Currency LinesTotal(IItems* rows) override {
        auto typed = as<List>(rows);
        return typed ? typed->GetMXBQKCJE() : Currency();
    }

private:
    // Null in gives null out, and an object without the wanted interface is expected to give null
    // too; the callers turn that into 0, a zero amount or an empty pointer.
    template <class T>
    static ComPtr<T> as(IInterface* object) {
        return object ? ComPtr<IInterface>(object).as<T>() : ComPtr<T>();
    }
    ComPtr<Manager> manager_;
};

using THealthKind = TInsuranceKind<IQWT_YKYJ_SYJKBXManager, IQWT_YKYJ_SYJKBXSummaryItems, IQWT_YKYJ_SYJKBXSummaryItem,
                                   IQWT_YKYJ_SYJKBXItems, IQWT_YKYJ_SYJKBXItem,
                                   &IQWT_YKYJ_SYJKBXManager::GetSYJKBXSummarys>;
using TPensionKind = TInsuranceKind<IQWT_YKYJ_SYYLBXManager, IQWT_YKYJ_SYYLBXSummaryItems, IQWT_YKYJ_SYYLBXSummaryItem,
                                    IQWT_YKYJ_SYYLBXItems, IQWT_YKYJ_SYYLBXItem,
                                    &IQWT_YKYJ_SYYLBXManager::GetSYYLBXSummarys>;

// Returns null when there is no category manager; the kind's constructor turns that into an
// exception.
template <class Manager, void (IQWT_YKYJ_CategoryManager::*Getter)(ComPtr<Manager>&)>
ComPtr<Manager> kindManager() {
    ComPtr<Manager> manager;
    if (auto category = GetYKYJCategoryManager()) (category.get()->*Getter)(manager);
    return manager;
}

}  // namespace sched_bxview_detail

// The kind is made while the base class's arguments are evaluated, so a missing manager throws
// before any widget exists.
Tfrm_YKYJFuBFill_SYJKBX::Tfrm_YKYJFuBFill_SYJKBX(QWidget* parent)
    : TInsuranceScheduleView(sbv::kHealthTexts,
                             std::make_unique<sbv::THealthKind>(
                                 sbv::kindManager<IQWT_YKYJ_SYJKBXManager, &IQWT_YKYJ_CategoryManager::GetSYJKBXManager>()),
                             parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJFuBFill_SYJKBX"));
}

void Tfrm_YKYJFuBFill_SYJKBX::OpenRow(IInterface* row) {
    auto summary = ComPtr<IInterface>(row).as<IQWT_YKYJ_SYJKBXSummaryItem>();
    if (!summary) return;
    // More than 200.00 a month is above the deductible premium: the agent is told first.
    if (summary->GetBXHJ() > kSyjkbxNoticeLimit)
        support::ShowInfo(Format("您当前所得月份填写的商业健康保险费为【%s】,已超上限【%s】，请注意。",
                                 sched::AmountText(summary->GetBXHJ()), sched::AmountText(kSyjkbxNoticeLimit)));
    // The editor opens whether or not the notice was shown; the notice informs and does not block.
    // The comparison above is strict, so exactly 200.00 passes quietly and 200.01 brings the
    // message.
    ShowSYJKBXEdit(summary.get(), VSTMain, [this] { RefreshAfterSave(); }, sched::NavigateScheduleGrid);
}

Tfrm_YKYJFuBFill_SYYLBX::Tfrm_YKYJFuBFill_SYYLBX(QWidget* parent)
    : TInsuranceScheduleView(sbv::kPensionTexts,
                             std::make_unique<sbv::TPensionKind>(
                                 sbv::kindManager<IQWT_YKYJ_SYYLBXManager, &IQWT_YKYJ_CategoryManager::GetSYYLBXManager>()),
                             parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJFuBFill_SYYLBX"));
}

// Unlike the health view, this one opens the editor without comparing the total with a limit.
void Tfrm_YKYJFuBFill_SYYLBX::OpenRow(IInterface* row) {
    auto summary = ComPtr<IInterface>(row).as<IQWT_YKYJ_SYYLBXSummaryItem>();
    if (summary) ShowSYYLBXEdit(summary.get(), VSTMain, [this] { RefreshAfterSave(); }, sched::NavigateScheduleGrid);
}

// ---- openers ---------------------------------------------------------------------------------------

win::WinHandle ShowSYJKBXScheduleView(win::WinHandle mainView) {
    return sched::OpenScheduleViewAs<Tfrm_YKYJFuBFill_SYJKBX>("ShowSYJKBXScheduleView", mainView);
}
win::WinHandle ShowSYYLBXScheduleView(win::WinHandle mainView) {
    return sched::OpenScheduleViewAs<Tfrm_YKYJFuBFill_SYYLBX>("ShowSYYLBXScheduleView", mainView);
}

}  // namespace qwt::wagetax::views
