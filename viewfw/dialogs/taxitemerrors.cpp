/*
 * Shows a modal list of records that failed a check and lets the user drop them in one step or
 * write them to a text file. ShowTaxItemErrorList builds the dialog, which takes over the column
 * definitions, the cell accessor, the row references and the delete callback. The grid is not
 * built in the constructor but on the first FormShow, which then fills it from the stored rows.
 * The buttons end the dialog through done(): 1 after a successful delete, 2 for a plain close, and
 * the caller gets that code back. Text export reads its values through the grid's own columns and
 * accessor, so it needs a grid that has been shown.
 */
#include "viewfw/dialogs/taxitemerrors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::viewfw {

// Only the frame is set up here: hint, panel and buttons. The window title joins the caller's
// caption with a fixed suffix, and btnBtnSaveClick later uses that title as the suggested file
// name.
Tfrm_ErrorTaxItemList::Tfrm_ErrorTaxItemList(const std::string& caption, std::vector<TaxItemErrorColumn> columns,
                                             ComPtr<grid::IPropValue> cells, std::vector<ComPtr<IInterface>> rows,
                                             TaxItemErrorClearFn clear, QWidget* parent)
    : Tfrm_CustomedDlg(parent),
      columns_(std::move(columns)),
      cells_(std::move(cells)),
      rows_(std::move(rows)),
      clear_(std::move(clear)) {
    setObjectName(QStringLiteral("frm_ErrorTaxItemList"));
    setWindowTitle(QString::fromStdString(caption + "_纳税基础信息校验结果"));
    lblSysTitle->setText(QStringLiteral("纳税基础信息校验结果"));
    resize(900, 520);
    auto* body = new QVBoxLayout(ClientArea());
    auto* hint = new QLabel(
        QStringLiteral("以下纳税人信息不符合该所得项目的填写规则，请点击【清除】，或者您也可以修改人员信息后重新进入："),
        ClientArea());
    hint->setWordWrap(true);
    body->addWidget(hint);
    pnlDlgClient = new QWidget(ClientArea());
    pnlDlgClient->setObjectName(QStringLiteral("pnlDlgClient"));
    // The stretch factor 1 gives the grid's panel all height that the hint and the buttons leave
    // over.
    body->addWidget(pnlDlgClient, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnBtnSave = NewDialogButton(ClientArea(), "保存", {80, 30});
    btnBtnSave->setObjectName(QStringLiteral("btnBtnSave"));
    btnBtnSave->hide();
    btnClear = NewDialogButton(ClientArea(), "清除", {80, 30});
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btn1 = NewDialogButton(ClientArea(), "关闭", {80, 30});
    btn1->setObjectName(QStringLiteral("btn1"));
    buttons->addWidget(btnBtnSave);
    buttons->addWidget(btnClear);
    buttons->addWidget(btn1);
    body->addLayout(buttons);
    // 2 means closed without deleting; ShowTaxItemErrorList maps every result other than 1 to it.
    connect(btn1, &kit::TQWTSpeedButton::clicked, this, [this] { done(2); });
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ErrorTaxItemList::btnClearClick);
    connect(btnBtnSave, &kit::TQWTSpeedButton::clicked, this, [this] { btnBtnSaveClick(); });
}

// The grid goes first, while the rows, the cell accessor and the panel it was built on still
// exist.
Tfrm_ErrorTaxItemList::~Tfrm_ErrorTaxItemList() { grid_.reset(); }

void Tfrm_ErrorTaxItemList::FormShow() {
    Tfrm_CustomedDlg::FormShow();
    // A second show keeps the existing grid, so the rows are not added twice.
    if (grid_) return;
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlDlgClient);
    grid::TVstUtils::InitVst(grid_.get(), false, false);
    // Without an accessor from the caller the grid keeps whatever it had.
    if (cells_) grid_->SetValueAccessor(cells_);
    InitColumns();
    grid_->BeginUpdate();
    // The grid is handed plain pointers; rows_ keeps the references for the dialog's lifetime, so
    // they stay valid. Null rows are skipped.
    for (const auto& row : rows_)
        if (row) grid_->DataList().push_back(row.get());
    grid_->EndUpdate();
    grid_->RefreshData();
}

void Tfrm_ErrorTaxItemList::InitColumns() {
    TraceScope trace("Tfrm_ErrorTaxItemList.InitColumns");
    try {
        auto& columns = grid_->Columns();
        columns.Clear();
        // A hidden, fixed leading column that gets no caption here; the export leaves out columns
        // without one, in the header line and in the rows alike.
        grid::TVSTColumn* first = columns.Add();
        first->Visible = false;
        first->Fixed = true;
        for (const auto& def : columns_) {
            grid::TVSTColumn* c = columns.Add();
            c->Caption = def.caption;
            c->PropName = def.prop;
            c->FieldName = def.prop;
            c->Width = def.width;
            c->Alignment = def.right ? 1 : 0;
            // The column bound to XM carries the row count in its footer.
            if (c->PropName == "XM") {
                c->Footer().SummaryType = grid::stCount;
                c->Footer().DisplayFormat = "记录数：0";
            }
        }
        grid_->BuildGrid();
    } catch (const std::exception& e) {
        // The list still shows what it can; the log tells why a column is missing.
        LogError(std::string("[Tfrm_ErrorTaxItemList.InitColumns]") + e.what());
    }
}

// Nothing is deleted unless the user confirms and a callback was given. The result box is shown on
// success and on failure, but only a result of 0 closes the dialog; any other code leaves the list
// open.
void Tfrm_ErrorTaxItemList::btnClearClick() {
    try {
        if (!GetUIService()->Confirm("确定清除校验结果数据吗", 0)) return;
        if (!clear_) return;
        ComPtr<IErrorInfo> info;
        const std::int32_t result = clear_(info);
        ShowResultMessage("删除结果", info.get(), "关闭");
        if (result == 0) done(1);
    } catch (const std::exception& e) {
        ReportActionFailure("清除", "Tfrm_ErrorTaxItemList.btnClearClick", e);
    }
}

bool Tfrm_ErrorTaxItemList::btnBtnSaveClick() {
    try {
        // The variable goes in as the suggested name and is afterwards the path written to; a
        // cancelled dialog ends here with false.
        std::string file = windowTitle().toStdString();
        if (!GetUIService()->SaveFileDialog(file, "纳税基础信息校验结果", ".txt", "文本文件（*.txt）|*.txt")) return false;
        if (!grid_ || grid_->DataList().empty()) return false;
        // A tab between cells: the list opens as columns in any spreadsheet or editor.
        std::vector<std::string> captions;
        auto& columns = grid_->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (!columns[i]->Caption.empty()) captions.push_back(columns[i]->Caption);
        // Two columns captioned A and B with one row holding 1 and 2 give "A\tB\r\n1\t2\r\n".
        std::string text = join(captions, "\t") + "\r\n";
        for (grid::RowObject row : grid_->DataList()) {
            std::vector<std::string> cells;
            for (int i = 0; i < columns.Count(); ++i) {
                // The same test as for the header line, so cells and captions stay aligned.
                if (columns[i]->Caption.empty()) continue;
                grid::GridValue v;
                grid_->ValueAccessor()->GetValue(row, columns[i]->PropName, v);
                cells.push_back(grid::GridValueText(v));
            }
            text += join(cells, "\t") + "\r\n";
        }
        // The text is converted to GBK as a whole before writing. A failed write is raised as an
        // exception, so it reaches the same error box as every other failure here.
        if (!SavePrivateFile(file, toGbk(text))) throw std::runtime_error("写文件失败：" + file);
        GetUIService()->ShowInfo("保存完成！", 0);
        return true;
    } catch (const std::exception& e) {
        ReportActionFailure("保存", "Tfrm_ErrorTaxItemList.btnBtnSaveClick", e);
        return false;
    }
}

int ShowTaxItemErrorList(const std::string& caption, std::vector<TaxItemErrorColumn> columns,
                         ComPtr<grid::IPropValue> cells, std::vector<ComPtr<IInterface>> rows,
                         TaxItemErrorClearFn clear) {
    TraceScope trace("ShowErrorTaxItemList");
    try {
        if (rows.empty()) return 0;
        Tfrm_ErrorTaxItemList dlg(caption, std::move(columns), std::move(cells), std::move(rows), std::move(clear));
        // Closing the window by other means than the two buttons also counts as 2. An exception is
        // logged and returns 0, as if nothing had been shown.
        return dlg.ShowModal() == 1 ? 1 : 2;
    } catch (const std::exception& e) {
        LogError(std::string("[ShowErrorTaxItemList]") + e.what());
        return 0;
    }
}

}  // namespace qwt::viewfw
