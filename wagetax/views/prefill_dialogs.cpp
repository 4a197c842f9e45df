/*
 * Builds two modal dialogs and wraps each in a free function that turns the user's choice into
 * plain values. ShowYKYJSelect hands back a result code plus the scope and confirmation through
 * reference parameters, while ShowYKYJCheckRes fills a read-only list and answers whether to go
 * on. Both dialogs live on the stack of their wrapper, so the radio buttons are read after
 * ShowModal returns and before the dialog is destroyed. An exception in either wrapper is reported
 * and then treated like a cancelled prefill.
 */
#include "wagetax/views/prefill_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "viewfw/controls/vornpanel.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace prefill_detail {

// One sentence cut into three pieces without separators. The constructor sets the first two side
// by side with zero spacing and the third on the next row, and UpdateCurrentModule joins all three
// again as the record's caption, so the pieces must keep reading on from one to the next.
const char* const kSelectTip[] = {"本税款所属期已计税并据以发放工资的，请勿重新预填，", "避免因专",
                                  "项附加扣除信息变化导致重新计算的税款与此前代扣税款不一致。"};

// The position passed on is the widget's x and y, which Qt gives relative to its parent, not to
// the screen. The button handed back by the record is not needed and is released on return.
void AddControl(IModuleRecord* record, const char* code, QWidget* control, std::int32_t kind,
                const std::string& caption) {
    ComPtr<IFunctionButton> button;
    record->AddFunctionButton(code, control, kind, caption, control->x(), control->y(), control->width(),
                              control->height(), button);
}

// The chosen name with ".txt" in place of its extension.
std::string TextFileName(const std::string& chosen) {
    // Only the last extension is replaced: "list.csv" and "list" both become "list.txt", and
    // "a.b.csv" becomes "a.b.txt".
    std::filesystem::path path(chosen);
    path.replace_extension(".txt");
    return path.string();
}

}  // namespace prefill_detail

namespace pfd = prefill_detail;

TPrefillClickLabel::TPrefillClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
    : QLabel(text, parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
}

void TPrefillClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // An empty callback is allowed and makes the label inert; buttons other than the left one do
    // nothing.
    if (e->button() == Qt::LeftButton && onClick_) onClick_();
}

// ---- consent and scope -------------------------------------------------------------------------

Tfrm_YKYJSelect::Tfrm_YKYJSelect(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    ModuleCode = "frmYTZXFJKCQR";
    resize(520, 300);
    lblSysTitle->setText(QStringLiteral("提示"));
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(40, 10, 30, 0);
    auto* heading = new QLabel(QStringLiteral("温馨提示："), ClientArea());
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    area->addWidget(heading);
    auto* line1 = new QHBoxLayout();
    line1->setSpacing(0);
    line1->addWidget(new QLabel(QString::fromUtf8(pfd::kSelectTip[0]), ClientArea()));
    line1->addWidget(new QLabel(QString::fromUtf8(pfd::kSelectTip[1]), ClientArea()));
    line1->addStretch(1);
    area->addLayout(line1);
    area->addWidget(new QLabel(QString::fromUtf8(pfd::kSelectTip[2]), ClientArea()));
    cbEnter = new kit::TQWTCheckBox(QStringLiteral("我确认需要进行自动预填"), ClientArea());
    cbEnter->setObjectName(QStringLiteral("cbEnter"));
    area->addWidget(cbEnter);
    auto* scope = new QHBoxLayout();
    scope->addWidget(new QLabel(QStringLiteral("预填人员范围："), ClientArea()));
    rbfw1 = new kit::TQWTRadioButton(QStringLiteral("所有人员"), ClientArea());
    rbfw1->setObjectName(QStringLiteral("rbfw1"));
    rbfw2 = new kit::TQWTRadioButton(QStringLiteral("选中人员"), ClientArea());
    rbfw2->setObjectName(QStringLiteral("rbfw2"));
    scope->addWidget(rbfw1);
    scope->addWidget(rbfw2);
    scope->addStretch(1);
    area->addLayout(scope);
    area->addStretch(1);
    btnEnter = support::NamedButton(pnl_Bottom, "btnEnter", "确认", 72);
    btnCanle = support::NamedButton(pnl_Bottom, "btnCanle", "取消", 72);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnEnter);
    bottom->addWidget(btnCanle);

    // These starting states are set before the signals are connected, so no handler runs for them.
    // Confirming stays disabled until cbEnter is ticked, and cbEnterClick disables it again when
    // the tick is removed.
    rbfw1->setChecked(true);
    rbfw2->setChecked(false);
    btnEnter->setEnabled(false);
    connect(cbEnter, &QCheckBox::toggled, this, &Tfrm_YKYJSelect::cbEnterClick);
    connect(btnEnter, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJSelect::btnEnterClick);
    connect(btnCanle, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJSelect::btnCanleClick);
}

void Tfrm_YKYJSelect::cbEnterClick() { btnEnter->setEnabled(cbEnter->isChecked()); }

void Tfrm_YKYJSelect::btnEnterClick() {
    if (rbfw1->isChecked() || rbfw2->isChecked()) accept();
    else support::ShowInfo("请选择本次自动预填的人员范围。");
}

bool Tfrm_YKYJSelect::UpdateCurrentModule() {
    // A true result from the base class ends the work here; the controls are described only when
    // it returns false.
    if (viewfw::Tfrm_CustomedDlg::UpdateCurrentModule()) return true;
    auto tracker = this->tracker();
    if (!tracker) return false;
    ComPtr<IModuleRecord> record;
    tracker->GetCurrentDialogModule(record);
    // The record is optional: without one the controls are skipped, but the window is still
    // registered below. The kind argument is 6 for the check box, 5 for the radio buttons and 0
    // for the push buttons.
    if (record) {
        record->SetCaption(std::string(pfd::kSelectTip[0]) + pfd::kSelectTip[1] + pfd::kSelectTip[2]);
        pfd::AddControl(record.get(), "QRZDTX", cbEnter, 6, cbEnter->text().toStdString());
        pfd::AddControl(record.get(), "SYRY", rbfw1, 5, rbfw1->text().toStdString());
        pfd::AddControl(record.get(), "XZRY", rbfw2, 5, rbfw2->text().toStdString());
        pfd::AddControl(record.get(), "enter", btnEnter, 0, btnEnter->Caption().toStdString());
        pfd::AddControl(record.get(), "cancel", btnCanle, 0, btnCanle->Caption().toStdString());
    }
    tracker->RegisterDialogWindow(win::HandleOf(this), ModuleCode, 4, lblSysTitle->text().toStdString());
    return false;
}

// Returns 1 when the user confirms and 2 on cancel or an exception. On entry a scope of 2
// preselects the chosen rows and any other value preselects everyone. Both scope and confirmed are
// written only on acceptance, so the caller must initialise confirmed itself; after a cancel it
// still holds the old value.
std::int32_t ShowYKYJSelect(std::int32_t& scope, bool& confirmed, std::string& message) {
    TraceScope trace("ShowYKYJSelect");
    message.clear();
    try {
        Tfrm_YKYJSelect dlg(QApplication::activeWindow());
        if (scope == 2) dlg.rbfw2->setChecked(true);
        else dlg.rbfw1->setChecked(true);
        if (dlg.ShowModal() != QDialog::Accepted) return 2;
        // Becomes 1 for everyone and 2 for the selected rows. The -1 covers neither being checked,
        // a state btnEnterClick refuses to accept.
        scope = dlg.rbfw1->isChecked() ? 1 : (dlg.rbfw2->isChecked() ? 2 : -1);
        confirmed = true;
        return 1;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYKYJSelect", e);
        return 2;
    }
}

// ---- the check result --------------------------------------------------------------------------

Tfrm_YKYJCheckRes::Tfrm_YKYJCheckRes(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    resize(640, 460);
    lblSysTitle->setText(QStringLiteral("提示："));
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(30, 10, 30, 0);
    area->addWidget(new QLabel(QStringLiteral("以下人员的专项附加扣除信息存在重复采集，请选择您需要的处理方式："), ClientArea()));
    auto* jx = new QHBoxLayout();
    jx->setSpacing(0);
    rbJX = new kit::TQWTRadioButton(QStringLiteral("继续预填，"), ClientArea());
    rbJX->setObjectName(QStringLiteral("rbJX"));
    jx->addWidget(rbJX);
    // The lambdas capture the dialog, which is fine because the labels are its descendants and are
    // destroyed with it.
    jx->addWidget(new TPrefillClickLabel(QStringLiteral("某个月份存在重复信息的，以纳税人采集的为准，房租和房贷同时采集的，"),
                                         ClientArea(), [this] { lblJXClick(); }));
    jx->addStretch(1);
    area->addLayout(jx);
    area->addWidget(new TPrefillClickLabel(QStringLiteral("则两项都不预填。"), ClientArea(), [this] { lblJXClick(); }));
    auto* qx = new QHBoxLayout();
    qx->setSpacing(0);
    rbQX = new kit::TQWTRadioButton(QStringLiteral("取消预填，"), ClientArea());
    rbQX->setObjectName(QStringLiteral("rbQX"));
    qx->addWidget(rbQX);
    qx->addWidget(new TPrefillClickLabel(QStringLiteral("先确认并处理完重复采集的信息后再预填。"), ClientArea(),
                                         [this] { lblQXClick(); }));
    qx->addStretch(1);
    area->addLayout(qx);
    memoRes = new QPlainTextEdit(ClientArea());
    memoRes->setObjectName(QStringLiteral("memoRes"));
    memoRes->setReadOnly(true);
    memoRes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->addWidget(memoRes, 1);
    btnSave = support::NamedButton(pnl_Bottom, "btnSave", "保存", 72);
    btnCanle = support::NamedButton(pnl_Bottom, "btnCanle", "确定", 72);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCanle);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCheckRes::btnSaveClick);
    connect(btnCanle, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCheckRes::btnCanleClick);
    // Drops every earlier connection of the close button's click, so that reject is its sole
    // handler and the cancel choice is recorded before the dialog closes.
    disconnect(btn_Close, &QToolButton::clicked, nullptr, nullptr);
    connect(btn_Close, &QToolButton::clicked, this, &Tfrm_YKYJCheckRes::reject);
}

// Here btnCanle is the confirming button, captioned 确定. Neither radio button is preselected, so
// the user must pick one first. Both choices end in accept, so the modal result does not tell them
// apart.
void Tfrm_YKYJCheckRes::btnCanleClick() {
    if (rbJX->isChecked() || rbQX->isChecked()) accept();
    else support::ShowInfo("请先选择处理方式后，再点击【确定】按钮。");
}

void Tfrm_YKYJCheckRes::reject() {
    // Must precede the base call, because ShowYKYJCheckRes reads this button once the dialog has
    // closed. Closing after picking rbJX therefore still counts as cancelling.
    rbQX->setChecked(true);
    viewfw::Tfrm_CustomedDlg::reject();
}

// Leaves the dialog open whatever the outcome, so the user can save and then still decide.
// Dismissing the file dialog ends quietly, without a message.
void Tfrm_YKYJCheckRes::btnSaveClick() {
    std::string file;
    if (!GetUIService()->SaveFileDialog(file, "", ".txt", "*.txt|*.txt")) return;
    try {
        file = pfd::TextFileName(file);
        std::string text = memoRes->toPlainText().toStdString();
        // The memo's text has no line break after its last line, so one is added: lines A and B
        // are written as "A\nB\n". An empty memo yields an empty text.
        if (!text.empty()) text += "\n";
        // Throwing sends a failed write through the same logging and message as any other
        // exception here.
        if (!SavePrivateFile(file, text)) throw std::runtime_error("cannot write " + file);
        support::ShowInfo("保存成功");
    } catch (const std::exception& e) {
        LogError(std::string("[Tfrm_YKYJCheckRes.btnSaveClick]") + e.what());
        support::ShowInfo("保存失败");
    }
}

// True means go on with the prefill. The dialog is shown even when lines is empty, and a failure
// returns false, so nothing is prefilled without an answer.
bool ShowYKYJCheckRes(const std::vector<std::string>& lines) {
    TraceScope trace("ShowYKYJCheckRes");
    try {
        Tfrm_YKYJCheckRes dlg;
        for (const auto& line : lines) dlg.memoRes->appendPlainText(QString::fromStdString(line));
        dlg.ShowModal();
        return !dlg.rbQX->isChecked();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYKYJCheckRes", e);
        return false;
    }
}

}  // namespace qwt::wagetax::views
