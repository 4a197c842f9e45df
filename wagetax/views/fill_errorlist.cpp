#include "wagetax/views/fill_errorlist.h"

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
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "wagetax/views/viewaccess.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace fillerr {

struct ErrorColumn {
    const char* caption;
    const char* prop;
    int width;
    bool right;
};
const ErrorColumn kErrorColumns[] = {
    {"工号", "GH", 70, false},         {"姓名", "XM", 100, false},    {"证件类型", "ZZLX", 100, false},
    {"证件号码", "ZZHM", 100, false},  {"所得项目", "SDXM", 100, false}, {"收入", "SRE", 100, true},
    {"错误信息", "ERRORMSG", 550, false},
};

}  // namespace fillerr

Tfrm_ErrorTaxItemList::Tfrm_ErrorTaxItemList(const std::string& caption, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                                             ComPtr<IQWT_YKYJ_TaxItems> items, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), caption_(caption), manager_(std::move(manager)), items_(std::move(items)) {
    setObjectName(QStringLiteral("frm_ErrorTaxItemList"));
    const QString title = QString::fromStdString(caption_ + "_纳税基础信息校验结果");
    setWindowTitle(title);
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
    body->addWidget(pnlDlgClient, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnBtnSave = viewfw::NewDialogButton(ClientArea(), "保存", {80, 30});
    btnBtnSave->setObjectName(QStringLiteral("btnBtnSave"));
    btnBtnSave->hide();
    btnClear = viewfw::NewDialogButton(ClientArea(), "清除", {80, 30});
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btn1 = viewfw::NewDialogButton(ClientArea(), "关闭", {80, 30});
    btn1->setObjectName(QStringLiteral("btn1"));
    buttons->addWidget(btnBtnSave);
    buttons->addWidget(btnClear);
    buttons->addWidget(btn1);
    body->addLayout(buttons);
    connect(btn1, &kit::TQWTSpeedButton::clicked, this, [this] { reject(); });
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ErrorTaxItemList::btnClearClick);
    connect(btnBtnSave, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ErrorTaxItemList::btnBtnSaveClick);
}

Tfrm_ErrorTaxItemList::~Tfrm_ErrorTaxItemList() { grid_.reset(); }

void Tfrm_ErrorTaxItemList::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    if (grid_) return;
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlDlgClient);
    grid::TVstUtils::InitVst(grid_.get(), false, false);
    grid_->SetValueAccessor(makeCom<TTaxItemBaseErrorValueObject>(manager_));
    InitColumns();
    for (int i = 0; items_ && i < items_->GetCount(); ++i) {
        ComPtr<IInterface> row;
        items_->GetItem(i, row);
        if (row) grid_->DataList().push_back(row.get());
    }
    grid_->RefreshData();
}

void Tfrm_ErrorTaxItemList::InitColumns() {
    try {
        auto& columns = grid_->Columns();
        columns.Clear();
        grid::TVSTColumn* first = columns.Add();
        first->Visible = false;
        first->Fixed = true;
        for (const auto& def : fillerr::kErrorColumns) {
            grid::TVSTColumn* c = columns.Add();
            c->Caption = def.caption;
            c->PropName = def.prop;
            c->FieldName = def.prop;
            c->Width = def.width;
            c->Alignment = def.right ? 1 : 0;
        }
        grid_->BuildGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "Tfrm_ErrorTaxItemList.InitColumns", e);
    }
}

void Tfrm_ErrorTaxItemList::btnClearClick() {
    try {
        if (!GetUIService()->Confirm("确定清除校验结果数据吗", 0)) return;
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        const std::int32_t result = manager_->SaveObjects(items_.get(), "SAVETYPE=DELETE;", progress.get());
        if (progress) progress->Finish();
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        viewfw::ShowResultMessage("删除结果", e.get(), "关闭");
        if (result == 0) accept();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("清除", "Tfrm_ErrorTaxItemList.btnClearClick", e);
    }
}

void Tfrm_ErrorTaxItemList::btnBtnSaveClick() {
    try {
        std::string file = windowTitle().toStdString();
        if (!GetUIService()->SaveFileDialog(file, "纳税基础信息校验结果", ".txt", "文本文件（*.txt）|*.txt")) return;
        if (!grid_ || grid_->DataList().empty()) return;
        std::vector<std::string> captions;
        auto& columns = grid_->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (!columns[i]->Caption.empty()) captions.push_back(columns[i]->Caption);
        std::string text = join(captions, "\t") + "\r\n";
        for (grid::RowObject row : grid_->DataList()) {
            std::vector<std::string> cells;
            for (int i = 0; i < columns.Count(); ++i) {
                if (columns[i]->PropName.empty()) continue;
                grid::GridValue v;
                grid_->ValueAccessor()->GetValue(row, columns[i]->PropName, v);
                cells.push_back(grid::GridValueText(v));
            }
            text += join(cells, "\t") + "\r\n";
        }
        if (!SavePrivateFile(file, toGbk(text))) throw std::runtime_error("写文件失败：" + file);
        GetUIService()->ShowInfo("保存完成！", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", "Tfrm_ErrorTaxItemList.btnBtnSaveClick", e);
    }
}

void ShowErrorTaxItemList(const std::string& caption, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                          ComPtr<IQWT_YKYJ_TaxItems> items) {
    TraceScope trace("ShowErrorTaxItemList");
    try {
        if (!items || items->GetCount() == 0 || !manager) return;
        Tfrm_ErrorTaxItemList dlg(caption, std::move(manager), std::move(items));
        dlg.ShowModal();
    } catch (const std::exception& e) {
        LogError(std::string("[ShowErrorTaxItemList]") + e.what());
    }
}

}  // namespace qwt::wagetax::views
