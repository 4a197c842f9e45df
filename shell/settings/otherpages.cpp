// The deduction download page and the home page's deduction check, the amendment backup page and
// the update notes.
#include <QHBoxLayout>
#include <QHideEvent>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <filesystem>

#include "kernel/log.h"
#include "kernel/rtl/keyvalues.h"
#include "shell/settings/settingspages.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::settings {

namespace otherpages_detail {

// A line of label pieces; the highlighted ones in red.
QWidget* NoteLine(QWidget* parent, std::initializer_list<std::pair<const char*, bool>> pieces) {
    // The caller's parent owns the line, and the line owns its labels, so nothing here is deleted
    // by hand. Each piece becomes its own label because the style sheet colours a whole label;
    // zero margins and spacing make the pieces read as one sentence.
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [text, highlighted] : pieces) {
        auto* label = new QLabel(QString::fromUtf8(text), line);
        if (highlighted) label->setStyleSheet("color: red;");
        layout->addWidget(label);
    }
    // The stretch takes the spare width, so the pieces stay together at the left instead of
    // spreading across the page.
    layout->addStretch(1);
    return line;
}

// An empty folder stays empty, so "no folder" does not turn into the root "/". For example
// "/home/a" becomes "/home/a/", while "/home/a/" is returned unchanged.
std::string WithTrailingDelimiter(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace otherpages_detail

using namespace otherpages_detail;

TFrm_ZXFJKCDownload::TFrm_ZXFJKCDownload(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("TFrm_ZXFJKCDownload");
    toolBar_->hide();
    auto* layout = new QVBoxLayout(body_);
    layout->addWidget(new QLabel("注意事项：", body_));
    layout->addWidget(NoteLine(body_, {{"1：该功能是从", false},
                                       {"税务局端", true},
                                       {"下载更新当前系统", false},
                                       {"所有员工", true},
                                       {"的专项附加扣除信息；", false}}));
    layout->addWidget(NoteLine(
        body_, {{"2：信息下载存在", false}, {"一至三天", true}, {"的延迟，如下载不到请", false}, {"隔天", true}, {"重试；", false}}));
    layout->addWidget(NoteLine(body_, {{"3：当前采集来源为", false}, {"【纳税人】", true}, {"的信息将以本次下载的为准。", false}}));
    chkEnter = new QCheckBox("我已清楚上述提醒内容，确认要下载更新。", body_);
    layout->addWidget(chkEnter);
    btnEnter = new QPushButton("确认", body_);
    // The button starts disabled to match the unticked box; from then on the toggled signal below
    // passes the box's state straight to setEnabled.
    btnEnter->setEnabled(false);
    layout->addWidget(btnEnter, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(chkEnter, &QCheckBox::toggled, btnEnter, &QPushButton::setEnabled);
    connect(btnEnter, &QPushButton::clicked, this, [this] { btnEnterClick(); });
}

// Runs the download and then asks the service for its last result, which is where the outcome text
// comes from. The button is off for the whole run, so a second click cannot start another download
// meanwhile, and it is switched on again after the try block so that success, a missing service
// and an exception all end the same way.
void TFrm_ZXFJKCDownload::btnEnterClick() {
    btnEnter->setEnabled(false);
    try {
        auto& deductions = services_.deductions;
        if (!deductions) {
            showInfo("创建专项附加扣除综合管理接口失败！");
        } else {
            // Without a ui the progress pointer stays null and Download is called with null.
            ComPtr<IProgressView> progress;
            if (services_.ui) services_.ui->GetProgressView(progress);
            deductions->Download(WithKeyValue("", "QL", "1"), progress.get());
            ComPtr<IErrorInfo> result;
            deductions->GetLastResult(result);
            const std::string message = ErrorMessage(result.get());
            // With code 2 the message is not text to show but the path of a result file, which is
            // opened in the viewer and then deleted. With another code the message itself is
            // shown, and an empty one shows nothing.
            if (result && result->GetErrorCode() == 2) {
                ComPtr<ITextFileViewer> viewer;
                if (services_.ui) services_.ui->GetTextFileViewer(viewer);
                if (viewer) viewer->ShowFile(message, "关闭", "下载结果");
                // The error_code form does not throw for a file that cannot be removed, so a
                // failed clean-up is not reported as a failed download.
                std::error_code ec;
                std::filesystem::remove(message, ec);
            } else if (!message.empty()) {
                showInfo(message);
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("下载", "TFrm_ZXFJKCDownload.btnEnterClick", e, services_.ui.get());
    }
    btnEnter->setEnabled(true);
}

void ShowHomePageHintWith(const SettingsServices& services) {
    // A host without the deduction download has nothing to check: that is how it is installed.
    if (!services.deductions) {
        LogInfo("[ShowHomePageHint]本机未提供专项附加扣除下载服务，不检测更新");
        return;
    }
    // The hint is optional: without a ui, or when the ui gives none, the check runs without it.
    ComPtr<IBusyHint> hint;
    if (services.ui) services.ui->GetBusyHint(hint);
    if (hint) hint->ShowHint("正在检测专项附加扣除信息");
    // A check that fails or cannot run tells nothing about new data: it is logged only.
    std::int32_t answer = -1;
    try {
        answer = services.deductions->CheckForUpdates("", 0);
    } catch (const std::exception& e) {
        // The catch block returns early, so it has to close the hint itself; otherwise the hint
        // would stay on the screen after a failed check.
        if (hint) hint->CloseHint();
        // Checked on its own after the start: nothing was asked for.
        LogError(std::string("[ShowHomePageHint]") + e.what());
        return;
    }
    if (hint) hint->CloseHint();
    // Only 0 means that new data is waiting. The starting value -1 and every other answer end here
    // with a log line and no message to the user.
    if (answer != 0) {
        LogInfo("系统未检测到有新的专项附加扣除信息可以下载更新");
        return;
    }
    LogInfo("系统检测到有新的专项附加扣除信息可以下载更新");
    if (services.ui)
        services.ui->ShowInfo(
            "系统检测到有新的专项附加扣除信息可以下载更新，请通过【专项附加扣除信息采集】菜单进行下载更新。", 0);
}

Tfrm_AmendBackup::Tfrm_AmendBackup(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_AmendBackup");
    btnSave = addToolButton("保存");
    auto* layout = new QVBoxLayout(body_);
    chkAmendBackup = new QCheckBox("启用往期更正申报自动导出功能", body_);
    layout->addWidget(chkAmendBackup);
    auto* row = new QHBoxLayout;
    edtPath = new QLineEdit(body_);
    btnSelect = new QPushButton("选择", body_);
    row->addWidget(edtPath, 1);
    row->addWidget(btnSelect);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
}

// Fills the page from the stored settings. With nothing stored, or no reader, the box is ticked,
// because the default is "1"; FormCloseQuery uses the same default, so an untouched page does not
// count as changed.
void Tfrm_AmendBackup::FormShow() {
    auto read = [this](const char* key, const char* def) {
        return services_.readValue ? services_.readValue("SysConfig", key, def) : std::string(def);
    };
    chkAmendBackup->setChecked(read("AmendBackup", "1") == "1");
    std::string path = read("AmendBackupPath", "");
    // The desktop folder is only a suggestion in the edit; it reaches the settings when the user
    // saves.
    if (path.empty() && services_.desktopFolder) path = services_.desktopFolder();
    edtPath->setText(QString::fromStdString(path));
}

void Tfrm_AmendBackup::btnSelectClick() {
    if (!services_.ui) return;
    // The folder goes in with the edit's present text and comes back as the choice. When the
    // selection is cancelled the edit keeps its text, and a new choice is not stored before
    // btnSaveClick.
    std::string folder = edtPath->text().toStdString();
    if (!services_.ui->SelectDirectory(folder, "选择目录")) return;
    edtPath->setText(QString::fromStdString(WithTrailingDelimiter(folder)));
}

void Tfrm_AmendBackup::btnSaveClick() {
    if (services_.writeValue) {
        services_.writeValue("SysConfig", "AmendBackup", chkAmendBackup->isChecked() ? "1" : "0");
        services_.writeValue("SysConfig", "AmendBackupPath", edtPath->text().toStdString());
    }
    showInfo("保存成功。");
}

void Tfrm_AmendBackup::FormCloseQuery() {
    const std::string stored = services_.readValue ? services_.readValue("SysConfig", "AmendBackup", "1") : "1";
    // Both sides are reduced to a bool before comparing, so a stored value other than "1" counts
    // as unticked. The question is asked only when the two differ.
    if ((stored == "1") != chkAmendBackup->isChecked() && confirm("当前界面数据有变动，是否保存？")) btnSaveClick();
}

void Tfrm_AmendBackup::hideEvent(QHideEvent* e) {
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and must not raise the question. Only a hide made by the program counts as leaving the page.
    if (!e->spontaneous()) FormCloseQuery();
    SettingsPage::hideEvent(e);
}

TfrmUpdateInfo::TfrmUpdateInfo(SettingsServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("TfrmUpdateInfo");
    setWindowTitle("升级说明");
    auto* layout = new QVBoxLayout(this);
    pnlClient = new QWidget(this);
    lblAddress = new QLabel(pnlClient);
    lblAddress->setOpenExternalLinks(true);
    (new QVBoxLayout(pnlClient))->addWidget(lblAddress);
    layout->addWidget(pnlClient, 1);
}

// The random id, 0 to 9999, varies the address from one call to the next, so two calls will
// usually give different addresses.
std::string TfrmUpdateInfo::NotesAddress() const {
    const std::string server = services_.readValue
                                   ? services_.readValue("SysConfig", "DownloadServer", "http://127.0.0.1")
                                   : std::string("http://127.0.0.1");
    return server + "/bbxzdownload/kjkhd/updatenotes.html?id=" +
           std::to_string(QRandomGenerator::global()->bounded(10000));
}

void TfrmUpdateInfo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    const std::string address = NotesAddress();
    // The address is built once and used for whichever way is available, so the link's text and
    // target carry the same id.
    if (services_.showWebPage) return services_.showWebPage(address);
    // Without a web view the notes open in the user's browser from the link.
    lblAddress->setText(QString("<a href=\"%1\">%1</a>").arg(QString::fromStdString(address)));
}

}  // namespace qwt::shell::settings
