// The tax information page and its branch-filing hint.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <filesystem>

#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "shell/settings/settingspages.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::settings {

namespace taxinfo_detail {

// The order here is the order of the grid rows, and the number in the first column is the position
// plus one.
constexpr const char* kRowNames[] = {"所得信息", "税收协定", "国籍地区", "平均工资", "减除费用",
                                     "商业健康保险", "公积金上限", "证件类型", "减免事项"};

}  // namespace taxinfo_detail

using namespace taxinfo_detail;

// The grid starts with headings only; its rows appear with the first successful update. Both tool
// buttons lead to DoSave and differ only in the mode they pass.
Tfrm_TaxInfoMgr::Tfrm_TaxInfoMgr(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_TaxInfoMgr");
    btnSave = addToolButton("导入");
    btnDownLoad = addToolButton("下载");
    auto* layout = new QVBoxLayout(body_);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel("请选择导入文件：", body_));
    edtPZBFileName = new QLineEdit(body_);
    fileRow->addWidget(edtPZBFileName, 1);
    sBtnSelectPzbFile = new QPushButton("选择", body_);
    fileRow->addWidget(sBtnSelectPzbFile);
    layout->addLayout(fileRow);
    model = new QStandardItemModel(0, 4, this);
    model->setHorizontalHeaderLabels({"", "项目名称", "原更新时间", "最新更新时间"});
    VSTGrid = new QTreeView(body_);
    VSTGrid->setRootIsDecorated(false);
    VSTGrid->setModel(model);
    VSTGrid->setColumnWidth(0, 50);
    VSTGrid->setColumnWidth(1, 180);
    VSTGrid->setColumnWidth(2, 170);
    VSTGrid->setColumnWidth(3, 170);
    layout->addWidget(VSTGrid, 1);
    connect(sBtnSelectPzbFile, &QPushButton::clicked, this, [this] { SelectRevenueFile(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { DoSave(SaveMode::Medium); });
    connect(btnDownLoad, &QToolButton::clicked, this, [this] { DoSave(SaveMode::Network); });
}

std::string Tfrm_TaxInfoMgr::TimeText(TDateTime value) {
    if (value.value == 0 || value <= MinDateTime) return {};
    return formatDateTime("yyyy-MM-dd hh:nn:ss", value);
}

// Cancelling the dialog leaves the earlier choice in place, both in the edit and in importPath,
// which is the value DoSave reads.
void Tfrm_TaxInfoMgr::SelectRevenueFile() {
    try {
        if (!services_.ui) return;
        std::string file;
        if (!services_.ui->OpenFileDialog(file, "选择配置表信息导入文件", "", "ZIP文件|*.zip")) return;
        edtPZBFileName->setText(QString::fromStdString(file));
        importPath = file;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择文件", "Tfrm_TaxInfoMgr.SelectRevenueFile", e, services_.ui.get());
    }
}

// Updates the current agent in place and then fetches the region rules. If the update reports an
// error, the agent is restored from a copy. If only the region rules fail, the updated agent
// stays, the user sees the error and no log entry is written.
void Tfrm_TaxInfoMgr::DoSave(SaveMode mode) {
    namespace fs = std::filesystem;
    // Declared outside the try block so that the handler can still hide the progress view.
    ComPtr<IProgressView> progress;
    try {
        std::string path = importPath;
        if (mode == SaveMode::Medium) {
            // With an error code, exists does not throw; a path that cannot be examined counts as
            // missing.
            std::error_code ec;
            if (trim(path).empty()) return showInfo("您没有选择导入文件！");
            if (!fs::exists(path, ec)) return showInfo("您输入的文件名称不存在或者文件类型不匹配！");
            // The comparison ignores case, so "A.ZIP" is used as it stands. Any other name gets
            // ".zip" appended and is therefore a new path, which has to be checked again.
            if (lowerCase(fs::path(path).extension().string()) != ".zip") path += ".zip";
            if (!fs::exists(path, ec)) return showInfo(Format("选定文件【%s】不存在。", path));
        }
        auto& agent = services_.agent;
        auto copy = services_.newAgent ? services_.newAgent() : ComPtr<IKjywrInfo>();
        // Leaves before anything has been changed when there is no agent, no record for the copy
        // or no company manager.
        if (!agent || !copy || !services_.companies) return;
        // The copy must be taken before the update time is cleared on the next line. It serves
        // both to undo a failed update and to supply the previous time for the grid.
        copy->CopyFrom(agent.get());
        agent->SetGXSJ(TDateTime{});
        const std::string params = mode == SaveMode::Medium ? Format("%s=%s", "MediaFile", path) : std::string();
        ComPtr<IProgressView> updateProgress;
        if (services_.ui) services_.ui->GetProgressView(updateProgress);
        // Any result other than 0 is a failure. Copying back also brings back the update time
        // cleared above.
        if (services_.companies->UpdateCompanyInfo(agent.get(), params, updateProgress.get()) != 0) {
            agent->CopyFrom(copy.get());
            refreshLoginIcon();
            return showInfo(CompanyError(services_.companies.get()));
        }
        refreshLoginIcon();
        if (services_.ui) services_.ui->GetProgressView(progress);
        if (progress) progress->ShowProgress("正在处理，请稍候....", 100, "进度");
        fillGrid(copy->GetGXSJ(), agent->GetGXSJ());
        // The hint appears only on the change to kBranchFilingNone, not when the agent had that
        // value before the update too. It is modal, so the menus are refreshed after it is closed.
        if (copy->GetFBMSBBABZ() != agent->GetFBMSBBABZ() && agent->GetFBMSBBABZ() == kBranchFilingNone) {
            Tfrm_CancelDepHint hint(this);
            hint.exec();
        }
        refreshMenus();
        if (progress) {
            progress->SetPosition(30);
            progress->ProcessMessages();
        }
        if (services_.companies->DownLoadXzqhGz(progress.get()) == 0) {
            if (progress) progress->HideProgress();
            // Once hidden, the view is released, so an exception from the message or the log does
            // not make the handler hide it again.
            progress = nullptr;
            if (mode == SaveMode::Network) showInfo("办税信息下载成功！");
            if (services_.writeLog)
                services_.writeLog(mode == SaveMode::Network ? "通过网络下载更新办税信息。" : "通过介质导入更新办税信息。");
        } else {
            showInfo("行政区划规则文件下载失败，" + CompanyError(services_.companies.get()));
            if (progress) progress->HideProgress();
            progress = nullptr;
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", "Tfrm_TaxInfoMgr.DoSave", e, services_.ui.get());
        if (progress) progress->HideProgress();
    }
}

// Runs after a failed update as well as a successful one. Every identification method except
// imOffline gets the "on" picture.
void Tfrm_TaxInfoMgr::refreshLoginIcon() {
    if (!services_.setStatusIcon || !services_.companies) return;
    std::string params = WithKeyValue("", "AppCode", "M9");
    params = WithKeyValue(params, "NormalIcoImg",
                          services_.companies->GetIdentifyMethod() != TIdentifyMethod::imOffline
                              ? "Images\\Navbar\\login_on.png"
                              : "Images\\Navbar\\login_off.png");
    services_.setStatusIcon("TQ-ZXZT", params);
}

// The first call creates the rows, and later calls only rewrite the two time columns, so rows are
// never added twice. Every row shows the same pair of times, because the agent has a single update
// time. Exceptions are reported here and go no further, which lets DoSave carry on with the menus
// and the region rules.
void Tfrm_TaxInfoMgr::fillGrid(TDateTime before, TDateTime after) {
    try {
        const QString previous = QString::fromStdString(TimeText(before));
        const QString latest = QString::fromStdString(TimeText(after));
        if (model->rowCount() == 0) {
            int n = 0;
            for (const char* name : kRowNames) {
                // The model takes ownership of the items, so they are not deleted here.
                model->appendRow({new QStandardItem(QString::number(++n)), new QStandardItem(QString::fromUtf8(name)),
                                  new QStandardItem(previous), new QStandardItem(latest)});
            }
            return;
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            model->item(row, 2)->setText(previous);
            model->item(row, 3)->setText(latest);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("显示数据", "Tfrm_ConfigInfoMgr.InitForm", e, services_.ui.get());
    }
}

// The exemption menus follow the dictionary: without the callback, or while it answers false, they
// are hidden.
void Tfrm_TaxInfoMgr::refreshMenus() {
    auto& menus = services_.menus;
    if (!menus) return;
    std::string exemptions, check, payMode;
    menus->GetJMXXMenus(exemptions);
    menus->GetPayModeCheckMenus(check);
    menus->GetPayModeMenus(payMode);
    if (services_.exemptionsAvailable && services_.exemptionsAvailable())
        menus->ShowMenu(exemptions);
    else
        menus->HideMenu(exemptions);
    // The payment menus are left as they are unless the check menus are in use. If they are,
    // GetSFZDGS of the agent decides, and a missing agent hides them.
    if (menus->IsMenuUse(check)) {
        if (services_.agent && services_.agent->GetSFZDGS())
            menus->ShowMenu(payMode);
        else
            menus->HideMenu(payMode);
    }
}

Tfrm_CancelDepHint::Tfrm_CancelDepHint(QWidget* parent) : QDialog(parent) {
    setObjectName("Tfrm_CancelDepHint");
    setWindowTitle("重要提醒");
    auto* layout = new QVBoxLayout(this);
    // Each entry becomes a label of its own. The sentence runs on from the second entry into the
    // third, so the two have to be edited together.
    for (const char* line : {"尊敬的纳税人：", "您单位的“分部门申报功能”备案已失效，每个税款属期每",
                             "张申报表仅允许进行一次申报，请合理安排个税扣缴申报。"})
        layout->addWidget(new QLabel(QString::fromUtf8(line), this));
    // The last line is made of three labels so that the style sheet colours only the middle one.
    // The stretch at the end keeps them together on the left.
    auto* last = new QHBoxLayout;
    last->addWidget(new QLabel("若需要重新使用", this));
    auto* highlighted = new QLabel("“分部门申报”", this);
    highlighted->setStyleSheet("color: red;");
    last->addWidget(highlighted);
    last->addWidget(new QLabel("，请至税局大厅重新备案。", this));
    last->addStretch(1);
    layout->addLayout(last);
    btnOK = new QPushButton("确定", this);
    layout->addWidget(btnOK, 0, Qt::AlignRight);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace qwt::shell::settings
