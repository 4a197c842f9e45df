/*
 * Runs two modal prompts about special additional deductions, each silenced for a month by its own
 * user setting. The reminder goes from the setting test in ShowZxfjkcHintInZCGZXJ to
 * ShowFrmZxfjkcHintInZCGZXJ, and its result is not used. The check, ShowYkyjZxfjkcTS, asks the
 * wage manager for two payee lists, turns them into text and returns the user's answer: 1 to go on
 * with the tax step, 2 to hold it. Both read and write their settings through the same two
 * helpers, which take the month from PromptMonth.
 */
#include "wagetax/views/zxfjkchint.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewopeners.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace zxfjkchint_detail {

constexpr const char* kRule = "======================================";

// The value starts at "0", the same as the default passed to ReadString, so without a user
// configuration the prompt is shown rather than silenced.
std::string ReadSetting(const char* name) {
    std::string value = "0";
    if (auto config = GetGlobalUserConfig()) config->ReadString(name, PromptMonth(), "0", value);
    return value;
}

// The month is part of where the value is kept, so a "1" stored under 202401 leaves 202402 reading
// the default "0", and the prompt returns with the new month.
void WriteSetting(const char* name) {
    if (auto config = GetGlobalUserConfig()) config->WriteString(name, PromptMonth(), "1");
}

// bold also fixes the font at 14 pixels. A default QColor is invalid, which leaves the label
// without a style sheet and in its inherited colour.
QLabel* NewLabel(QWidget* parent, const char* text, bool bold = false, QColor color = {}) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        f.setPixelSize(14);
        label->setFont(f);
    }
    if (color.isValid()) label->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    return label;
}

// "name 【document type：number】", one payee a line.
std::string PayeeLines(INsrItems* list) {
    // An empty result means that there is nothing to list. ShowYkyjZxfjkcTS relies on this to
    // decide whether to open its dialog and which panels to hide, so no placeholder text may be
    // returned for a null or empty list.
    std::string lines;
    if (!list) return lines;
    ComPtr<IZZLXCodeDict> types;
    try {
        types = viewfw::GetZZLXCodeDict();
    } catch (const std::exception& e) {
        // Without the dictionary the lines leave out the document types' names.
        LogError(std::string("[ShowYkyjZxfjkcTS]") + e.what());
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<INsrItem> payee;
        list->GetItem(i, payee);
        // An entry the list can't supply is skipped, so there may be fewer lines than GetCount
        // reports.
        if (!payee) continue;
        std::string xm, zzlx, zzhm, typeName;
        payee->GetXM(xm);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        // typeName is declared inside the loop, so a code without a name can't pick up the
        // previous payee's type.
        if (types) types->GetNameByCode(zzlx, typeName);
        // The break goes before each line but the first, so the text has no trailing break: two
        // payees give two lines joined by one "\r\n".
        if (!lines.empty()) lines += "\r\n";
        lines += Format("%s 【%s：%s】", xm, typeName, zzhm);
    }
    return lines;
}

}  // namespace zxfjkchint_detail

namespace zhd = zxfjkchint_detail;

// Without the business information service the month is empty text, not an error.
std::string PromptMonth() {
    std::string month;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
    return month;
}

// ---- the reminder ------------------------------------------------------------------------------------

Tfrm_ZxfjkcHint::Tfrm_ZxfjkcHint(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    // UpdateCurrentModule registers the dialog window with the tracker under this code.
    ModuleCode = "frmOptHintForm";
    resize(568, 222);
    lblSysTitle->setText(QStringLiteral("提示"));
    pnlSysTools->setVisible(false);
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(46, 10, 18, 0);
    lbl_SRE = zhd::NewLabel(ClientArea(),
                       "为避免员工通过其他渠道采集的专项附加扣除信息发生未扣、漏扣的情况，建议通\n"
                       "过【专项附加扣除信息采集】菜单进行【下载更新】后，再进行【税款计算】。如\n"
                       "确实无需下载更新的，请忽略本提示。");
    lbl_SRE->setObjectName(QStringLiteral("lbl_SRE"));
    area->addWidget(lbl_SRE);
    chk1 = new kit::TQWTCheckBox(QStringLiteral("本月不再提示"), ClientArea());
    chk1->setObjectName(QStringLiteral("chk1"));
    area->addWidget(chk1);
    area->addStretch(1);
    btnSave = viewfw::NewDialogButton(pnl_Bottom, "确定", {60, 32});
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setCursor(Qt::PointingHandCursor);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ZxfjkcHint::btnSaveClick);
}

void Tfrm_ZxfjkcHint::btnSaveClick() {
    // The tick is stored only when this button is pressed. Closing the dialog another way leaves
    // the setting alone, and the reminder comes up again.
    if (chk1->isChecked()) zhd::WriteSetting(kHintSetting);
    done(1);
}

bool Tfrm_ZxfjkcHint::UpdateCurrentModule() {
    // A true from the base class ends the work here. After that the method returns false on each
    // path, even when the window has been registered, so false does not mean that registration
    // failed.
    if (viewfw::Tfrm_CustomedDlg::UpdateCurrentModule()) return true;
    auto tracker = this->tracker();
    if (!tracker) return false;
    ComPtr<IModuleRecord> record;
    tracker->GetCurrentDialogModule(record);
    if (record) {
        // The full reminder text serves as the record's caption, while the short title goes to
        // RegisterDialogWindow below.
        record->SetCaption(lbl_SRE->text().toStdString());
        ComPtr<IFunctionButton> button;
        record->AddFunctionButton("enter", btnSave, 0, "确定", btnSave->x(), btnSave->y(), btnSave->width(),
                                  btnSave->height(), button);
    }
    // This runs even when the tracker had no current record, so the window is registered without a
    // caption or button entry in that case.
    tracker->RegisterDialogWindow(win::HandleOf(this), ModuleCode, 2, "提示");
    return false;
}

// Shows the reminder without looking at the setting; callers that must respect the user's choice
// go through ShowZxfjkcHintInZCGZXJ. Failures while building or running the dialog are reported
// here and don't reach the caller.
void ShowFrmZxfjkcHintInZCGZXJ() {
    TraceScope trace("ShowFrmZxfjkcHintInZCGZXJ");
    try {
        Tfrm_ZxfjkcHint dlg;
        dlg.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowFrmZxfjkcHintInZCGZXJ", e);
    }
}

void ShowZxfjkcHintInZCGZXJ() {
    TraceScope trace("ShowZxfjkcHintInZCGZXJ");
    try {
        if (zhd::ReadSetting(kHintSetting) == "1") return;
        ShowFrmZxfjkcHintInZCGZXJ();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowZxfjkcHintInZCGZXJ", e);
    }
}

// ---- the check before the tax step -------------------------------------------------------------------

TFrm_YKYJZxfjkcTS::TFrm_YKYJZxfjkcTS(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    resize(672, 485);
    lblSysTitle->setText(QStringLiteral("提示"));
    const QColor orange(255, 160, 8);
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(0, 0, 0, 0);
    pnlTOP = new QWidget(ClientArea());
    pnlTOP->setObjectName(QStringLiteral("pnlTOP"));
    // The height is tied to the departed panel's fixed 50 pixels: ShowYkyjZxfjkcTS cuts 125 to 75
    // when one of the two panels is hidden. Change these numbers together.
    pnlTOP->setFixedHeight(125);
    auto* top = new QVBoxLayout(pnlTOP);
    top->setContentsMargins(32, 0, 32, 0);
    top->setSpacing(0);
    top->addWidget(zhd::NewLabel(pnlTOP, "当前申报表存在以下情形，请确认："));
    pnlLZRY = new QWidget(pnlTOP);
    pnlLZRY->setObjectName(QStringLiteral("pnlLZRY"));
    pnlLZRY->setFixedHeight(50);
    auto* lzry = new QVBoxLayout(pnlLZRY);
    lzry->setContentsMargins(0, 0, 0, 0);
    lzry->addWidget(zhd::NewLabel(pnlLZRY, "离职人员未享受专项附加扣除", true, orange));
    lzry->addWidget(zhd::NewLabel(pnlLZRY,
                             "之前月份有享受，但因离职，已不继续累计专项附加扣除，造成本\n"
                             "月预填未享受，请按政策规定计算和填写扣除额。"));
    top->addWidget(pnlLZRY);
    pnlNoZK = new QWidget(pnlTOP);
    pnlNoZK->setObjectName(QStringLiteral("pnlNoZK"));
    auto* nozk = new QVBoxLayout(pnlNoZK);
    nozk->setContentsMargins(0, 0, 0, 0);
    nozk->addWidget(zhd::NewLabel(pnlNoZK, "未采集专项附加扣除信息但享受了扣除", true, orange));
    nozk->addWidget(zhd::NewLabel(pnlNoZK,
                             "根据相关政策，应先采集再享受，请确认是否已采集并报\n"
                             "送，或是否已及时点击下载更新。"));
    // The stretch gives this panel whatever height the heading and the fixed departed panel leave
    // over.
    top->addWidget(pnlNoZK, 1);
    area->addWidget(pnlTOP);
    mmInfo = new QPlainTextEdit(ClientArea());
    mmInfo->setObjectName(QStringLiteral("mmInfo"));
    mmInfo->setReadOnly(true);
    mmInfo->setStyleSheet(QStringLiteral("background: rgb(244,246,249); color: rgb(51,51,51)"));
    auto* content = new QHBoxLayout();
    content->setContentsMargins(32, 0, 32, 0);
    content->addWidget(mmInfo);
    area->addLayout(content, 1);

    chkBYBZTS = new kit::TQWTCheckBox(QStringLiteral("本月不再提示"), pnl_Bottom);
    chkBYBZTS->setObjectName(QStringLiteral("chkBYBZTS"));
    btnSave = viewfw::NewDialogButton(pnl_Bottom, "保存提示", {80, 32});
    btnJXSS = viewfw::NewDialogButton(pnl_Bottom, "继续算税", {80, 32});
    btnZBSS = viewfw::NewDialogButton(pnl_Bottom, "暂不算稅", {80, 32});
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(46, 0, 20, 0);
    bottom->addWidget(chkBYBZTS);
    bottom->addStretch(1);
    for (auto* b : {btnSave, btnJXSS, btnZBSS}) bottom->addWidget(b);
    // The setting is written as soon as the box is ticked, so it holds whichever button then
    // closes the dialog. The reminder differs, as it waits for its own button.
    connect(chkBYBZTS, &QCheckBox::toggled, this, &TFrm_YKYJZxfjkcTS::chkBYBZTSClick);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &TFrm_YKYJZxfjkcTS::btnSaveClick);
    connect(btnJXSS, &kit::TQWTSpeedButton::clicked, this, &TFrm_YKYJZxfjkcTS::btnJXSSClick);
    connect(btnZBSS, &kit::TQWTSpeedButton::clicked, this, &TFrm_YKYJZxfjkcTS::btnZBSSClick);
}

// QDialog::reject() passes Rejected, which is 0, and this turns it into 2. The 1 and 2 from the
// buttons pass through unchanged, so dismissing the dialog counts as holding the tax step.
void TFrm_YKYJZxfjkcTS::done(int r) { viewfw::Tfrm_CustomedDlg::done(r == QDialog::Rejected ? 2 : r); }

void TFrm_YKYJZxfjkcTS::chkBYBZTSClick() {
    if (chkBYBZTS->isChecked()) zhd::WriteSetting(kCheckSetting);
}

void TFrm_YKYJZxfjkcTS::btnSaveClick() {
    try {
        // The name is offered as the default, and the same variable then names the file to write.
        // Cancelling returns before anything is written.
        std::string fileName = "专项附加扣除享受情况校验.txt";
        if (!GetUIService()->SaveFileDialog(fileName, "保存", "txt", "所有文件(*.txt)|*.txt")) return;
        // The text box holds plain "\n" breaks, so they are turned back into "\r\n" for the file.
        // Saving does not close the dialog; the user still has to choose whether to go on.
        if (!SavePrivateFile(fileName, mmInfo->toPlainText().replace('\n', QStringLiteral("\r\n")).toStdString()))
            LogError("[TFrm_YKYJZxfjkcTS.btnSaveClick]保存文件失败");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", "TFrm_YKYJZxfjkcTS.btnSaveClick", e);
    }
}

// Returns 1, the same answer as the continue button, whenever there is nothing to ask: the prompt
// is silenced, the wage manager is missing, the check gives -1, both lists are empty, or an
// exception was reported. Only the user's own choice in the dialog holds the tax step.
std::int32_t ShowYkyjZxfjkcTS() {
    TraceScope trace("ShowYkyjZxfjkcTS");
    try {
        if (zhd::ReadSetting(kCheckSetting) == "1") return 1;
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        if (auto category = GetYKYJCategoryManager()) category->GetGZXJManager(wages);
        if (!wages) return 1;
        ComPtr<INsrItems> departed, uncollected;
        if (wages->CheckZxfjkcYTJE(0, departed, uncollected) == -1) return 1;
        // The lines are built before the dialog, so no window is created when neither list has
        // anything to show.
        const std::string departedLines = zhd::PayeeLines(departed.get());
        const std::string uncollectedLines = zhd::PayeeLines(uncollected.get());
        if (departedLines.empty() && uncollectedLines.empty()) return 1;

        auto dlg = std::make_unique<TFrm_YKYJZxfjkcTS>();
        std::string text;
        if (!uncollectedLines.empty())
            text += std::string("未采集专项附加扣除信息但享受了扣除的人员\r\n") + zhd::kRule + "\r\n" + uncollectedLines;
        // Puts a blank line between the two blocks. When no payee is uncollected, text is still
        // empty here and the departed block starts at the top.
        if (!text.empty()) text += "\r\n\r\n";
        if (!departedLines.empty())
            text += std::string("未享受专项附加扣除的离职人员\r\n") + zhd::kRule + "\r\n" + departedLines;
        dlg->mmInfo->setPlainText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // At least one list has lines by now, so the two panels are never both hidden.
        if (departedLines.empty()) dlg->pnlLZRY->setVisible(false);
        if (uncollectedLines.empty()) dlg->pnlNoZK->setVisible(false);
        // Without the departed panel, 125 less its 50 gives 75. Without the other panel, 75 leaves
        // 25 for the heading above the 50 of the departed panel.
        if (departedLines.empty() || uncollectedLines.empty()) dlg->pnlTOP->setFixedHeight(75);
        return dlg->ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYkyjZxfjkcTS", e);
        return 1;
    }
}

}  // namespace qwt::wagetax::views
