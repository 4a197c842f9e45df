/*
 * Shows the collected payees in a grid and runs the commands on them, from adding and importing to
 * reporting and fetching the feedback. ShowPayeeCollectView() loads the register first and then
 * keeps one window at a time. The commands go to the manager, where a result other than 0 means
 * failure, and those that change payees refill the list through RefreshList(). The grid holds
 * plain pointers to records that shown_ keeps alive, so its rows must be dropped before shown_
 * changes.
 */
#include "kernel/bo/declare/states.h"
#include "kernel/rtl/json.h"
#include "payees/views/payeeview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "payees/views/payeeaccess.h"
#include "payees/views/payeeedit.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/failurereport.h"

namespace qwt::payees::views {

namespace view_detail {  // named: the library's files compile in batches

// A QPointer turns null by itself when the window is destroyed, so the next call opens a new one
// instead of using a dead pointer.
QPointer<TFrm_PayeeCollect> g_living;

// Longest failure list of an import shown at once: the rest is counted.
constexpr int kShownImportFailures = 200;

// Empty when there is no manager or it gives no error object; callers then put their own text in
// its place.
std::string errorText(ITaxNsrManager* m) {
    std::string text;
    ComPtr<IErrorInfo> e;
    if (m) m->GetErrorInfo(e);
    if (e) e->GetErrorText(text);
    return text;
}

ComPtr<IProgressView> progressView() {
    ComPtr<IProgressView> p;
    GetUIService()->GetProgressView(p);
    return p;
}

// Accepts null, so callers need not check whether the UI service gave them a progress view.
void finish(IProgressView* p) {
    if (p) p->Finish();
}

// The findings of an import's refused rows, one line each ("第N行：..."), the first ones only.
std::string importFailures(INsrItems* failed) {
    std::string out;
    const int n = failed->GetCount();
    // The limit counts refused items and not lines: an item with three findings adds three lines
    // and uses up one of the 200.
    for (int i = 0; i < n && i < kShownImportFailures; ++i) {
        ComPtr<INsrItem> item;
        failed->GetItem(i, item);
        if (!item) continue;
        std::string msg;
        item->GetErrorMsg(msg);
        // The message is expected to be a JSON array of objects; [{"rowId":5,"errorMsg":"x"}]
        // gives the line "第5行：x". Anything that is not an array adds no line.
        auto list = ParseBoundedJson<nlohmann::json>(msg);
        if (!list.is_array()) continue;
        for (const auto& e : list) {
            if (!e.is_object()) continue;
            // dump() writes the value as JSON, so the number 5 becomes 5 whatever its numeric
            // type; a finding without a row shows "?".
            const std::string row = e.contains("rowId") ? e["rowId"].dump() : std::string("?");
            const std::string text = e.value("errorMsg", std::string());
            out += "第" + row + "行：" + text + "\r\n";
        }
    }
    // With 250 refused items the first 200 are gone through and this line tells of the other 50.
    if (n > kShownImportFailures) out += Format("……另有%d行未列出。", n - kShownImportFailures) + "\r\n";
    return out;
}

}  // namespace view_detail

using namespace view_detail;

// The order matters towards the end: the columns must be there before BuildGrid(), and shown_ must
// exist before the first RefreshList(), which does nothing without it. The same check lets the
// window open empty when there is no manager.
TFrm_PayeeCollect::TFrm_PayeeCollect(ComPtr<ITaxNsrManager> manager, QWidget* parent)
    : viewfw::Tfrm_CustomedViewer(parent), manager_(std::move(manager)) {
    setObjectName(QStringLiteral("Tfrm_PayeeCollect"));
    setWindowTitle(QStringLiteral("人员信息采集"));
    ModuleCode = "02-01-00-00";

    lblTitle = viewfw::ViewTitleLabel(this, "人员信息采集");

    btnAdd = viewfw::NamedButton(this, "btnAdd", "添加");
    btnEdit = viewfw::NamedButton(this, "btnEdit", "修改");
    btnDelete = viewfw::NamedButton(this, "btnDelete", "删除");
    btnImport = viewfw::NamedButton(this, "btnImport", "导入");
    btnTemplate = viewfw::NamedButton(this, "btnTemplate", "下载模板");
    btnReport = viewfw::NamedButton(this, "btnReport", "报送");
    btnFeedback = viewfw::NamedButton(this, "btnFeedback", "获取反馈");
    edtSearch = kit::NewPlainEdit(this, "edtSearch", 60, QStringLiteral("姓名/证件号码"));
    edtSearch->setPlaceholderText(edtSearch->FieldName());
    btnSearch = viewfw::NamedButton(this, "btnSearch", "查询");
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    auto* commands = new QHBoxLayout();
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnImport, btnTemplate, btnReport, btnFeedback})
        commands->addWidget(b);
    commands->addStretch();
    commands->addWidget(edtSearch);
    commands->addWidget(btnSearch);

    QWidget* gridPanel = viewfw::LayOutListPage(this, lblTitle, commands, lblCount);

    grid_ = std::make_unique<grid::TVSTGridViewer>(gridPanel);
    grid::TVstUtils::InitVst(grid_.get(), false, false);
    grid_->SetValueAccessor(makeCom<TPayeeValueObject>());
    // PropName carries the field name that TPayeeValueObject::GetValue() compares, so it has to
    // come from the same table entry as the caption.
    for (int i = 0; i < kPayeeColumnCount; ++i) {
        grid::TVSTColumn* c = grid_->Columns().Add();
        c->Caption = kPayeeColumns[i].caption;
        c->PropName = kPayeeColumns[i].field;
        c->FieldName = kPayeeColumns[i].field;
        c->Width = kPayeeColumns[i].width;
        c->SortType = 1;
    }
    grid_->BuildGrid();  // the frame follows the panel's size by itself
    grid_->MainTree()->setObjectName(QStringLiteral("gridPayees"));
    // The row passed in is ignored: EditPayee() finds its payee through focused(), as the button
    // does.
    grid_->Events().SetOnDblClick([this](grid::RowObject, int) { EditPayee(); });

    connect(btnSearch, &QPushButton::clicked, this, &TFrm_PayeeCollect::Search);
    connect(edtSearch, &QLineEdit::returnPressed, this, &TFrm_PayeeCollect::Search);
    connect(btnAdd, &QPushButton::clicked, this, &TFrm_PayeeCollect::AddPayee);
    connect(btnEdit, &QPushButton::clicked, this, &TFrm_PayeeCollect::EditPayee);
    connect(btnDelete, &QPushButton::clicked, this, &TFrm_PayeeCollect::DeletePayees);
    connect(btnImport, &QPushButton::clicked, this, &TFrm_PayeeCollect::ImportPayees);
    connect(btnTemplate, &QPushButton::clicked, this, &TFrm_PayeeCollect::DownloadTemplate);
    connect(btnReport, &QPushButton::clicked, this, &TFrm_PayeeCollect::ReportPayees);
    connect(btnFeedback, &QPushButton::clicked, this, &TFrm_PayeeCollect::FetchFeedback);

    if (manager_) manager_->NewNsrItems(shown_);
    RefreshList();
}

// The grid goes first, while its parent panel and the records in shown_ still exist. Left to the
// members and the base class, its end would depend on their order of destruction.
TFrm_PayeeCollect::~TFrm_PayeeCollect() { grid_.reset(); }

// The log gets the manager's own text, even when empty; the user sees the fallback in that case.
void TFrm_PayeeCollect::fail(const char* where, const std::string& fallback) {
    const std::string text = errorText(manager_.get());
    LogError(std::string("[TFrm_PayeeCollect.") + where + "]" + text);
    GetUIService()->ShowError(text.empty() ? fallback : text);
}

// A text past the search field is told, not searched for and found nowhere.
void TFrm_PayeeCollect::Search() {
    if (!viewfw::RefuseTypedText(std::vector<kit::TQWTEdit*>{edtSearch})) RefreshList();
}

// Empties the grid, searches again with the text in the search field, then fills the rows and the
// count line from shown_. Row pointers taken earlier, such as the one from focused(), must not be
// used after this call.
void TFrm_PayeeCollect::RefreshList() {
    try {
        if (!manager_ || !shown_) return;
        // The grid lets go of the rows before the list holding them changes.
        grid_->DataList().clear();
        grid_->RefreshData();
        // A failed search is told but does not end the method: the rows and counts below follow
        // whatever shown_ holds then.
        if (manager_->SearchNsrItems(edtSearch->text().toStdString(), shown_.get()) != 0) {
            fail("RefreshList", "查询人员失败。");
        }
        auto& rows = grid_->DataList();
        const int n = shown_->GetCount();
        rows.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            ComPtr<IInterface> row;
            shown_->GetItem(i, row);
            // row gives up its reference at the end of each pass; the plain pointer stays valid
            // because shown_ still holds the record.
            if (row) rows.push_back(row.get());
        }
        grid_->RefreshData();
        // These two are counted over the rows listed, so a search narrows them; the number still
        // to be reported is asked from the manager.
        std::int32_t waiting = 0, refused = 0;
        for (int i = 0; i < n; ++i) {
            ComPtr<INsrItem> p;
            shown_->GetItem(i, p);
            if (!p) continue;
            if (IsPayeeBeingSubmitted(p.get())) ++waiting;
            if (IsPayeeSubmissionRefused(p.get())) ++refused;
        }
        lblCount->setText(QString::fromStdString(
            Format("共%d人，待报送%d人，报送中%d人，报送失败%d人", n, manager_->GetUnSubmitCount(), waiting, refused)));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("显示数据", "TFrm_PayeeCollect.RefreshList", e);
    }
}

// Takes the focused row, or the first selected one when nothing has the focus. Gives null when
// there is neither, or when the row is no payee.
INsrItem* TFrm_PayeeCollect::focused() const {
    grid::RowObject row = grid_->GetFocusedData();
    if (!row) {
        const auto& selected = grid_->GetSelectedList();
        if (!selected.empty()) row = selected.front();
    }
    return row ? queryAs<INsrItem>(row).get() : nullptr;  // the list keeps the record alive
}

// Searches by id because a refresh rebuilds the rows and an old node or pointer cannot be reused.
// When the payee is not among the rows, the focus stays where it is.
void TFrm_PayeeCollect::selectNsrid(const std::string& nsrid) {
    auto* tree = grid_->MainTree();
    for (int i = 0; i < tree->RootNodeCount(); ++i) {
        grid::TVSTNode* node = tree->Model()->TopNode(i);
        ComPtr<INsrItem> p = node ? queryAs<INsrItem>(node->Data()) : nullptr;
        std::string id;
        if (p) p->GetNSRID(id);
        if (!id.empty() && id == nsrid) {
            tree->SetFocusedNode(node, 0);
            tree->ScrollIntoView(node);
            return;
        }
    }
}

void TFrm_PayeeCollect::AddPayee() {
    TFrm_PayeeEdit editor(manager_, nullptr, this);
    if (editor.exec() != QDialog::Accepted || !editor.Saved()) return;
    std::string id;
    editor.Saved()->GetNSRID(id);
    // A search text left standing could hide the new payee, and selectNsrid() would not find it.
    edtSearch->clear();
    RefreshList();
    selectNsrid(id);
}

void TFrm_PayeeCollect::EditPayee() {
    INsrItem* row = focused();
    if (!row) {
        GetUIService()->ShowInfo("请先选择要修改的人员。", 0);
        return;
    }
    TFrm_PayeeEdit editor(manager_, row, this);
    if (editor.exec() != QDialog::Accepted) return;
    std::string id;
    // Read before RefreshList(), which empties the list that keeps row alive. The search text
    // stays here, so a payee changed to no longer match it drops out of view.
    row->GetNSRID(id);
    RefreshList();
    selectNsrid(id);
}

void TFrm_PayeeCollect::DeletePayees() {
    try {
        ComPtr<INsrItems> chosen;
        manager_->NewNsrItems(chosen);
        for (grid::RowObject row : grid_->GetSelectedList())
            if (auto p = queryAs<INsrItem>(row)) chosen->AddNsr(p.get());
        // With no selection the focused payee is meant; the message below comes when there is none
        // either.
        if (chosen->GetCount() == 0)
            if (INsrItem* p = focused()) chosen->AddNsr(p);
        if (chosen->GetCount() == 0) {
            GetUIService()->ShowInfo("请先选择要删除的人员。", 0);
            return;
        }
        if (!GetUIService()->Confirm(Format("确定要删除选中的%d名人员吗？", chosen->GetCount()), 0)) return;
        auto progress = progressView();
        const bool ok = manager_->DeleteCollectedNsrItems(chosen.get(), progress.get()) == 0;
        // Finished before the result is looked at, so the progress view is closed on failure too,
        // ahead of the error message.
        finish(progress.get());
        if (!ok) {
            fail("DeletePayees", "删除人员失败。");
            return;
        }
        RefreshList();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", "TFrm_PayeeCollect.DeletePayees", e);
    }
}

void TFrm_PayeeCollect::ImportPayees() {
    try {
        std::string file;
        if (!GetUIService()->OpenFileDialog(file, "导入人员信息", "", "Excel文件(*.xls;*.xlsx;*.et)|*.xls;*.xlsx;*.et"))
            return;
        if (file.empty()) return;
        ComPtr<INsrItems> success, failed;
        manager_->NewNsrItems(success);
        manager_->NewNsrItems(failed);
        auto progress = progressView();
        // A result other than 0 means that the import as a whole failed. Single refused rows do
        // not count as that: they come back in failed and are listed in the summary.
        const bool ok = manager_->ImportFromExcel(file, true, success.get(), failed.get(), progress.get()) == 0;
        finish(progress.get());
        if (!ok) {
            fail("ImportPayees", "导入人员信息失败。");
            return;
        }
        // Cleared so that the refreshed list is not narrowed by an old search and the imported
        // payees can be seen.
        edtSearch->clear();
        RefreshList();
        const std::string summary =
            Format("导入完成：成功%d人，失败%d人。", success->GetCount(), failed->GetCount());
        // Without refusals a short message will do; otherwise the findings go to the result
        // window, where the text can be saved.
        if (failed->GetCount() == 0)
            GetUIService()->ShowInfo(summary, 0);
        else
            GetUIService()->ShowResultText(summary + "\r\n" + importFailures(failed.get()), "保存;关闭", "导入结果");
    } catch (const std::exception& e) {
        LogError(std::string("[TFrm_PayeeCollect.ImportPayees]") + e.what());
        GetUIService()->ShowError(std::string("导入人员信息失败：") + e.what());
    }
}

void TFrm_PayeeCollect::DownloadTemplate() {
    std::string folder;
    if (!GetUIService()->SelectDirectory(folder, "请选择模板的保存位置")) return;
    std::string path;
    // path is filled by the manager with the place of the written file, and the message shows it
    // to the user.
    if (manager_->SaveImportTemplate(folder, path) != 0) {
        fail("DownloadTemplate", "模板下载失败。");
        return;
    }
    GetUIService()->ShowInfo("模板下载成功：" + path, 0);
}

void TFrm_PayeeCollect::ReportPayees() {
    std::int32_t count = 0;
    auto progress = progressView();
    const bool ok = manager_->ReportNsrItems(progress.get(), count) == 0;
    finish(progress.get());
    // Refreshed before the result is checked, so the list shows the register's present states
    // after a failure as well.
    RefreshList();
    if (!ok) {
        fail("ReportPayees", "人员信息报送失败。");
        return;
    }
    // A count of 0 is a success with nothing to send and gets its own message.
    GetUIService()->ShowInfo(count == 0 ? std::string("没有需要报送的人员。")
                                        : Format("已报送%d人，请点击【获取反馈】查看报送结果。", count),
                             0);
}

void TFrm_PayeeCollect::FetchFeedback() {
    std::int32_t succeeded = 0, refused = 0;
    auto progress = progressView();
    // Success with 0 and 0 is possible: while the answer is pending, the payees stay at 报送中 and
    // can be fetched again later.
    const bool ok = manager_->FetchReportFeedback(progress.get(), succeeded, refused) == 0;
    finish(progress.get());
    RefreshList();
    if (!ok) {
        fail("FetchFeedback", "获取反馈失败。");
        return;
    }
    std::string text = Format("获取反馈完成：报送成功%d人，报送失败%d人。", succeeded, refused);
    if (refused > 0) text += "报送失败的人员请按列表中的反馈信息修改后重新报送。";
    GetUIService()->ShowInfo(text, 0);
}

// Returns the window's handle, or -1 when there is no manager, the register does not load or
// something throws; the user has been told by then.
std::intptr_t ShowPayeeCollectView() {
    TraceScope trace("ShowPayeeCollectView");
    try {
        // An open window is handed back as it stands, without another Init() or refresh.
        if (g_living) return win::HandleOf(g_living.data());
        ComPtr<ITaxNsrManager> manager = TryGetTaxNsrManager();
        if (!manager) {
            GetUIService()->ShowError("创建纳税人管理接口失败！");
            return -1;
        }
        // Loads the register once, and again when the company changed since.
        if (manager->Init("", 0) != 0) {
            GetUIService()->ShowError(errorText(manager.get()));
            return -1;
        }
        auto* view = new TFrm_PayeeCollect(manager, nullptr);
        // Remembered without owning it: the QPointer does not keep the window alive or delete it.
        g_living = view;
        return win::HandleOf(view);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowPayeeCollectView", e);
        return -1;
    }
}

}  // namespace qwt::payees::views
