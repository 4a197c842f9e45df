// The export options dialog of the attached schedules.
#include "viewfw/dialogs/exportfbinfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/schedlist.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace sched_exportopt_detail {
// The 24px left padding sets the text in beneath the radio button it explains. The label is a
// child of parent, which deletes it, so callers need not keep the pointer.
QLabel* explanation(QWidget* parent, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setStyleSheet(QStringLiteral("color: rgb(153,157,166); padding-left: 24px;"));
    return label;
}
}  // namespace sched_exportopt_detail


Tfrm_ExportFBInfo::Tfrm_ExportFBInfo(std::string saveTitle, std::string filter, IExportInfo* info, QWidget* parent)
    : Tfrm_CustomedDlg(parent), saveTitle_(std::move(saveTitle)), filter_(std::move(filter)), info_(info) {
    ModuleCode = "frm_ExportFBInfo";
    resize(420, 260);
    lblSysTitle->setText(QStringLiteral("导出"));
    setWindowTitle(QStringLiteral("导出"));
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(30, 14, 30, 0);
    area->addWidget(new QLabel(QStringLiteral("请选择导出内容"), ClientArea()));
    RBtnListExport = new kit::TQWTRadioButton(ClientArea());
    RBtnListExport->setText(QStringLiteral("列表导出"));
    RBtnListExport->setObjectName(QStringLiteral("RBtnListExport"));
    // The list layout is preselected, so confirming without touching the options stores export
    // mode 0.
    RBtnListExport->setChecked(true);
    area->addWidget(RBtnListExport);
    area->addWidget(sched_exportopt_detail::explanation(ClientArea(), "根据导入模板格式导出，可在客户端导入。"));
    RBtnStandExport = new kit::TQWTRadioButton(ClientArea());
    RBtnStandExport->setText(QStringLiteral("标准表样导出"));
    RBtnStandExport->setObjectName(QStringLiteral("RBtnStandExport"));
    area->addWidget(RBtnStandExport);
    area->addWidget(sched_exportopt_detail::explanation(ClientArea(), "根据总局标准电子表样格式导出。"));
    area->addStretch(1);

    btnOk = NewDialogButton(pnl_Bottom, "确认", {80, 32});
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = NewDialogButton(pnl_Bottom, "取消", {80, 32}, kit::TModalButtonKind::mbkCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ExportFBInfo::btnOkClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ExportFBInfo::btnCancelClick);
}

// The steps run as a chain: pick a name, settle its extension, check it, then store it. Each early
// return leaves the dialog open and the export information untouched, because both setters come
// after the last check.
void Tfrm_ExportFBInfo::btnOkClick() {
    TraceScope trace("Tfrm_ExportFBInfo.btnOkClick");
    try {
        std::string name;
        // The name already held by the information is handed to the save dialog as its starting
        // value.
        if (info_) info_->GetFileName(name);
        // A cancelled save dialog keeps the options open: only 取消 leaves without a file.
        if (!GetUIService()->SaveFileDialog(name, saveTitle_, "xls", filter_)) return;
        // From here on only the adjusted name is used, so the name that is checked is also the one
        // stored.
        const std::string file = sched::WithXlsExtension(name);
        auto funcs = GetBaseFuncs();
        if (!funcs->CheckOutputFile(file)) return;
        if (funcs->IsFileInUse(file)) {
            GetUIService()->ShowInfo(sched::FileInUseText(file), 0);
            return;
        }
        info_->SetFileName(file);
        // Mode 0 is the list layout, 1 the standard form. Then done(1) reports the confirmation
        // that ShowExportFBOption tests for.
        info_->SetExportMode(RBtnListExport->isChecked() ? 0 : 1);
        done(1);
    } catch (const std::exception& e) {
        // An exception skips done(1), so after the report the dialog is still open for another
        // try.
        ReportActionFailure("导出", "Tfrm_ExportFBInfo.btnOkClick", e);
    }
}

int ShowExportFBOption(const std::string& title, ComPtr<IExportInfo>& info, const std::string& filter) {
    TraceScope trace("ShowExportFBOption");
    try {
        // An object passed in is edited directly. A new one is held only in filled until the user
        // confirms, which keeps the caller's empty pointer empty on cancel.
        ComPtr<IExportInfo> filled = info ? info : paged::NewFactoryObject<IExportInfo>();
        if (!filled) return -1;
        Tfrm_ExportFBInfo dialog(title, filter, filled.get());
        // The confirm button ends with 1 and goes on to return 0; the cancel button ends with 2
        // and gives -1 here.
        if (dialog.ShowModal() != 1) return -1;
        info = filled;
        return 0;
    } catch (const std::exception& e) {
        ReportActionFailure(kOpenAction, "ShowExportFBOption", e);
        return -1;
    }
}

}  // namespace qwt::viewfw
