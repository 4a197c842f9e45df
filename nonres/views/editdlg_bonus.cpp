// The one-off bonus and pension edit dialogs.
#include "nonres/views/editdlg_bonus.h"

#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/nonresincome.h"
#include "kernel/log.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/schedlist.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::nonres::views {

namespace editdlg_bonus_detail {

// The income-item dictionary's code of a type, so that no code is written here.
std::string itemCode(void (ISDXMCodeDict::*get)(std::string&)) {
    // The code stays empty when there is no dictionary, so a dialog's sdxm_ can end up empty too.
    std::string code;
    if (auto dict = viewfw::GetSDXMCodeDict()) (dict.get()->*get)(code);
    return code;
}

}  // namespace editdlg_bonus_detail

namespace ebd = editdlg_bonus_detail;

TfrmFJMEditQNJ::TfrmFJMEditQNJ(QWidget* parent) : TfrmFJMEditBase("TfrmFJMEditQNJ", parent) {
    if (QLabel* income = CaptionOf(edtEdtSRE)) income->setText(QStringLiteral("全年一次性奖金额："));
    edtEdtYGZXJYJCFYBZCE =
        AddMoneyField(secIncome, "edtEdtYGZXJYJCFYBZCE", "月工资薪金与减除费用标准差额：", true, 11);
    edtEdtYXKCSF = AddMoneyField(secDeduct, "edtEdtYXKCSF", "允许扣除的税费：", false, 12);
    ShowWithCaption(cbbEditJCFY, false);
}

// The bonus has a single item code, so sdxm_ is set after the base call whether or not a record
// was passed in.
void TfrmFJMEditQNJ::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    sdxm_ = ebd::itemCode(&ISDXMCodeDict::Get0103DM);
}

void TfrmFJMEditQNJ::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("YXKCSF", edtEdtYXKCSF);
    // The record's property and the control are spelled differently here; the binding is what ties
    // them, so neither name can be derived from the other.
    AddBinding("YGZXJSDYJCFYECE", edtEdtYGZXJYJCFYBZCE);
}

TfrmFJMEditSSDYXSYYLJ::TfrmFJMEditSSDYXSYYLJ(QWidget* parent) : TfrmFJMEditBase("TfrmFJMEditSSDYXSYYLJ", parent) {
    ShowWithCaption(cbbEditJCFY, false);
    ShowWithCaption(edtEdtSSKCS, false);
    edtEdtSRE->installEventFilter(this);
    edtEdtMSSD->installEventFilter(this);
}

void TfrmFJMEditSSDYXSYYLJ::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                                      const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    sdxm_ = ebd::itemCode(&ISDXMCodeDict::Get0114DM);
}

// The typed income goes into the record first, because CalcMSSD works from the record and not from
// the edit: an income of 10000 gives an exempt 2500. The blocker covers SetDataToView as well, so
// showing the new exempt income does not count as the agent's own change. Without a pension record
// nothing is stored and the view is only refreshed.
void TfrmFJMEditSSDYXSYYLJ::edtEdtSREExit() {
    TraceScope trace("TfrmFJMEditSSDYXSYYLJ.edtEdtSREExit");
    if (!record_) return;
    try {
        const QSignalBlocker block(edtEdtMSSD);
        if (auto pension = record_.as<IQWT_FJM_TaxItemSSDYXSYYLJ>()) {
            SetPropText("SRE", edtEdtSRE->text().trimmed().toStdString());
            pension->SetMSSD(pension->CalcMSSD());
        }
        SetDataToView();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("计算", "[TfrmFJMEditSSDYXSYYLJ.edtEdtSREExit]", e);
    }
}

// Whatever was typed is replaced by the record's own amount, so a text the record did not take
// does not stay on screen.
void TfrmFJMEditSSDYXSYYLJ::edtEdtMSSDExit() {
    if (!record_) return;
    const QSignalBlocker block(edtEdtMSSD);
    edtEdtMSSD->setText(QString::fromStdString(viewfw::sched::AmountText(record_->GetMSSD())));
}

void TfrmFJMEditSSDYXSYYLJ::AfterFormShow() {
    // The follow-help texts of the figures the pension's rules change.
    for (QWidget* control : std::initializer_list<QWidget*>{edtEdtSRE, edtEdtKCJJCXMHJ, edtEdtYNSSDE, cbbEdtSL,
                                                            edtEdtYNSE, edtEdtYSBSE, edtEdtSJYNSE})
        if (QLabel* label = CaptionOf(control)) {
            SetLabelHint(label);
            label->setCursor(Qt::PointingHandCursor);
        }
}

bool TfrmFJMEditSSDYXSYYLJ::eventFilter(QObject* watched, QEvent* e) {
    // Queued: the field's own leaving (its formatting and change), which this event precedes, runs first.
    if (e->type() == QEvent::FocusOut) {
        // The dialog is the timer's context object, so a queued call is dropped if the dialog is
        // destroyed first. The record can still have changed by then, which is why both handlers
        // test record_ again.
        if (watched == edtEdtSRE) QTimer::singleShot(0, this, [this] { edtEdtSREExit(); });
        else if (watched == edtEdtMSSD) QTimer::singleShot(0, this, [this] { edtEdtMSSDExit(); });
    }
    // The event is only observed here and still goes on to the base filter.
    return TfrmFJMEditBase::eventFilter(watched, e);
}

}  // namespace qwt::nonres::views
