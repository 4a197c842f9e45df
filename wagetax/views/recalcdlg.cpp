/*
 * Builds two modal dialogs in code and gives each a one-call opener. The first makes the user pick
 * between renewing and keeping the accumulated basic deduction, and its confirm handler holds the
 * dialog open until one radio button is set, so an accepted close implies a choice. The second
 * explains the tax formulas for a one-off compensation. Both constructors lay their texts out in
 * ClientArea() and their buttons in pnl_Bottom, which the base form supplies. The explanation
 * fills in its rate text when shown, because the amount quoted there depends on the declaration
 * month.
 */
#include "wagetax/views/recalcdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace recalcdlg {

// The style sheet is put together from colour, size and an optional weight; the defaults give
// "color:#333333;font-size:14px;". The label belongs to parent, so callers need not delete it.
QLabel* TextLabel(QWidget* parent, const char* text, int pixels = 14, bool bold = false,
                  const char* color = "#333333") {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                             .arg(QLatin1String(color))
                             .arg(pixels)
                             .arg(bold ? QStringLiteral("font-weight:bold;") : QString()));
    return label;
}

// The title goes to two places: the window's own title and the label lblSysTitle inside the form.
void SetTitle(viewfw::Tfrm_DlgBase* dlg, const char* title) {
    dlg->setWindowTitle(QString::fromUtf8(title));
    dlg->lblSysTitle->setText(QString::fromUtf8(title));
}

}  // namespace recalcdlg

using recalcdlg::TextLabel;

// ---- Tfrm_ReCalcJcfy -------------------------------------------------------------------------

Tfrm_ReCalcJcfy::Tfrm_ReCalcJcfy(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("frm_ReCalcJcfy"));
    recalcdlg::SetTitle(this, "提示信息");
    resize(640, 313);

    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(30, 20, 30, 10);
    auto* line1 = new QHBoxLayout;
    // Zero spacing lets the three labels read as one sentence with a bold word in the middle; the
    // stretch after them takes up the spare width on the right.
    line1->setSpacing(0);
    line1->addWidget(TextLabel(ClientArea(), "税款计算时，我选择（如只需对部分人员进行更新，请选择"));
    line1->addWidget(TextLabel(ClientArea(), "不更新", 14, true));
    line1->addWidget(TextLabel(ClientArea(), "，后续再使用【重新计算】-"));
    line1->addStretch();
    body->addLayout(line1);
    body->addWidget(TextLabel(ClientArea(), "【选中人员】功能）："));

    rbUse = new kit::TQWTRadioButton(QStringLiteral("更新累计扣除的减除费用"), ClientArea());
    rbUse->setObjectName(QStringLiteral("rbUse"));
    rbRemain = new kit::TQWTRadioButton(QStringLiteral("不更新累计扣除的减除费用"), ClientArea());
    rbRemain->setObjectName(QStringLiteral("rbRemain"));
    // Both buttons start unchecked so that btnConfirmClick can tell "nothing chosen yet" from a
    // choice. Auto-exclusion works among buttons of the same parent, which is why both are
    // children of ClientArea().
    for (auto* rb : {rbUse, rbRemain}) {
        QFont f = rb->font();
        f.setBold(true);
        rb->setFont(f);
        rb->setAutoExclusive(true);
        rb->setChecked(false);
    }
    body->addSpacing(12);
    body->addWidget(rbUse);
    // This hint is broken by hand into two labels, since TextLabel does not switch on word wrap.
    body->addWidget(TextLabel(ClientArea(), "根据人员当前信息（任职受雇从业日期、离职日期、是否扣除减除费用）重新计算累计",
                              14, false, "#999999"));
    body->addWidget(TextLabel(ClientArea(), "减除费用。", 14, false, "#999999"));
    body->addSpacing(8);
    body->addWidget(rbRemain);
    body->addWidget(TextLabel(ClientArea(), "使用本次更正前的累计减除费用计算税款，保持不变（如之前已误更新，请撤销更正）。",
                              14, false, "#999999"));
    body->addStretch();

    auto* bar = new QHBoxLayout(pnl_Bottom);
    bar->addStretch();
    btnConfirm = viewfw::NewDialogButton(pnl_Bottom, "确定", {60, 32});
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = viewfw::NewDialogButton(pnl_Bottom, "取消", {60, 32}, kit::TModalButtonKind::mbkClose);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bar->addWidget(btnConfirm);
    bar->addWidget(btnCancel);
    connect(btnConfirm, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ReCalcJcfy::btnConfirmClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ReCalcJcfy::btnCancelClick);
}

// With neither button checked the user gets a reminder and the dialog stays open, so the choice
// can still be made. Exceptions are reported here because they must not travel through Qt's event
// loop.
void Tfrm_ReCalcJcfy::btnConfirmClick() {
    try {
        if (rbUse->isChecked() || rbRemain->isChecked()) {
            accept();
            return;
        }
        GetUIService()->ShowInfo("请选择是否更新累计扣除的减除费用。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("确认", "Tfrm_ReCalcJcfy.btnConfirmClick", e);
    }
}

void Tfrm_ReCalcJcfy::btnCancelClick() { reject(); }

bool AskReCalcJcfy(QWidget* owner, bool& update) {
    // The dialog lives on the stack, so its radio button can still be read after ShowModal
    // returns. Callers should look at the return value first: picking rbUse and then cancelling
    // gives update = true but a result of false.
    Tfrm_ReCalcJcfy dlg(owner);
    const bool confirmed = dlg.ShowModal() == QDialog::Accepted;
    update = dlg.rbUse->isChecked();
    return confirmed;
}

// ---- TFrm_YKYJJSSM_NTBC ----------------------------------------------------------------------

TFrm_YKYJJSSM_NTBC::TFrm_YKYJJSSM_NTBC(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("Frm_YKYJJSSM_NTBC"));
    recalcdlg::SetTitle(this, "查看计税说明");
    resize(540, 399);

    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(24, 16, 24, 8);
    // Column 1 takes the spare width, leaving the blue terms in column 0 at their natural size.
    grid->setColumnStretch(1, 1);
    auto term = [this](const char* text) { return TextLabel(ClientArea(), text, 16, false, "#3574DB"); };
    // Joins the pieces without a separator, so a line ends only at a <br> or where word wrap
    // breaks it, and a space between two pieces has to be part of one of them. The <b> tags make
    // QLabel treat the text as rich text.
    auto block = [this](std::initializer_list<const char*> lines) {
        QString text;
        for (const char* l : lines) text += QString::fromUtf8(l);
        auto* label = new QLabel(text, ClientArea());
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color:#333333;font-size:14px;"));
        return label;
    };
    grid->addWidget(term("应纳税所得额"), 0, 0, Qt::AlignTop);
    grid->addWidget(block({"<b>应纳税所得额</b>= 一次性补偿收入 - 免税收入 - 减除费用 - 其他<br>",
                           "- 准予扣除的捐赠额"}),
                    0, 1);
    auto* rateTerm = term("税率/预扣率");
    // The term is created with the first line alone and then given both lines, so the caption for
    // rate and quick deduction shares one grid cell.
    rateTerm->setText(QStringLiteral("税率/预扣率\n速算扣除数"));
    grid->addWidget(rateTerm, 1, 0, Qt::AlignTop);
    // This wording, with its fixed 5000, stands until FormShow replaces it with the figure for the
    // declaration month.
    lblRateText = new QLabel(QStringLiteral("为本期工资收入与一次性补偿金月分摊收入合并后减除当月费\n"
                                            "用扣除标准5000后的余额为基数确定的月度税率和速算扣除数。"),
                             ClientArea());
    lblRateText->setObjectName(QStringLiteral("lblRateText"));
    lblRateText->setStyleSheet(QStringLiteral("color:#333333;font-size:14px;"));
    grid->addWidget(lblRateText, 1, 1);
    grid->addWidget(term("应纳税额"), 2, 0, Qt::AlignTop);
    grid->addWidget(block({"<b>应纳税额</b>=[（一次性补偿收入 + 本期工资收入 - 免税收入",
                           " - 其他 - 准予扣除的捐赠额 - 减除费用）* 税率一 -  速算扣",
                           "除数] - [（本期工资收入 - 减除费用）* 税率二 - 速算扣除数]（税率一）<br>",
                           "<b>税率二</b>为模拟当月工资扣除减除费用标准后的余额为基数确",
                           "定的月度税率"}),
                    2, 1);

    auto* bar = new QHBoxLayout(pnl_Bottom);
    bar->addStretch();
    btnFind = viewfw::NewDialogButton(pnl_Bottom, "我知道了", {96, 32});
    btnFind->setObjectName(QStringLiteral("btnFind"));
    bar->addWidget(btnFind);
    connect(btnFind, &kit::TQWTSpeedButton::clicked, this, &TFrm_YKYJJSSM_NTBC::btnFindClick);
}

// Reads the declaration month, looks up the standard deduction for it and rewrites the rate text.
// Without business info the lookup runs with an empty month; without a dictionary the text shows a
// default Currency(). The "0" pattern is the format in which the amount enters the sentence.
void TFrm_YKYJJSSM_NTBC::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    std::string month;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(month);
    auto dict = viewfw::GetZHCSCodeDict();
    const Currency standard = dict ? dict->GetYZSFYKCSBySDYF(month) : Currency();
    lblRateText->setText(QString::fromStdString(
        Format("为本期工资收入与一次性补偿金月分摊收入合并后减除当月费\r\n用扣除标准%s后的余额为基数确定的月度税率和速算扣除数。",
               FormatCurrency("0", standard))));
}

// The dialog has nothing to answer, so ShowModal's result is dropped. The catch lies inside the
// two trace calls, which lets the exit be traced after a reported failure too.
void ShowJSSMNTBC() {
    TraceEnter("ShowJSSMNTBC");
    try {
        TFrm_YKYJJSSM_NTBC dlg;
        dlg.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowJSSMNTBC", e);
    }
    TraceExit("ShowJSSMNTBC");
}

}  // namespace qwt::wagetax::views
