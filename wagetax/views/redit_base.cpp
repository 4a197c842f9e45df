/*
 * Carries out what the record editors have in common: moving texts between bound controls and the
 * edited record, recalculating, saving and stepping to a neighbour. Attach has to run before
 * RunEditor, because opening depends on source_ and mode_. Edits go into edit_, a separate record
 * filled from source_, and reach the grid's object only after a successful store. A change in the
 * view travels to the record, through the calculation and back to the other controls. DoSave
 * reuses that first copy and then hands over to the subclass's CheckData and StoreRecord, and
 * FinishSave turns the manager's answer into messages and list updates.
 */
#include "wagetax/views/redit_base.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <exception>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/json.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dialoginput.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

// Only remModify can turn into remView here; remAdd and remView come back unchanged without a look
// at the declaration.
std::int32_t EffectiveEditMode(std::int32_t mode) {
    if (mode != remModify) return mode;
    try {
        if (auto info = support::DeclareInfo(); IsDeclared(info)) return remView;
    } catch (const std::exception& e) {
        // Without the declaration record the mode asked for stands.
        LogError(std::string("[EffectiveEditMode]") + e.what());
    }
    return mode;
}

TReportEditBase::TReportEditBase(const char* logClass, QWidget* parent)
    : viewfw::TRecordEditBase(logClass, parent) {
    btnBtnPrev = viewfw::NewDialogButton(pnl_Bottom, "上一条", {76, 35});
    btnBtnNext = viewfw::NewDialogButton(pnl_Bottom, "下一条", {76, 35});
    btnBtnPrev->setObjectName(QStringLiteral("btnBtnPrev"));
    btnBtnNext->setObjectName(QStringLiteral("btnBtnNext"));
    // Both stay hidden until ApplyModeToButtons shows them for the modes that have neighbours.
    btnBtnPrev->hide();
    btnBtnNext->hide();
    // Without navigation the save and cancel buttons move up; a lone cancel button sits in the middle.
    bottomLayout->insertWidget(1, btnBtnNext);
    // Inserting at index 1 a second time pushes btnBtnNext to index 2, so the row reads previous,
    // then next.
    bottomLayout->insertWidget(1, btnBtnPrev);
    connect(btnBtnPrev, &kit::TQWTSpeedButton::clicked, this, &TReportEditBase::btnBtnPrevClick);
    connect(btnBtnNext, &kit::TQWTSpeedButton::clicked, this, &TReportEditBase::btnBtnNextClick);
}

TReportEditBase::~TReportEditBase() = default;

// The order matters: the typed values must be in the record before it is calculated, and the
// results come back last. Passing sender on keeps the bound control being typed in from being
// overwritten.
void TReportEditBase::OnViewChanged(QWidget* sender) {
    SetViewToData();
    CalcRecord();
    SetDataToView(sender);
}

// ---- builders --------------------------------------------------------------------------------

void TReportEditBase::AddSpecialDeductionFields(TEditSection& s) {
    // The last argument is the property path that RecordText and SetRecordText later receive for
    // this control.
    AddMoney(s, "edtJBYLAOBXF", "基本养老保险费：", "BQZXKC.JBYLAOBXF");
    AddMoney(s, "edtJBYLBXF", "基本医疗保险费：", "BQZXKC.JBYLBXF");
    AddMoney(s, "edtSYBXF", "失业保险费：", "BQZXKC.SYBXF");
    AddMoney(s, "edtZFGJJ", "住房公积金：", "BQZXKC.ZFGJJ");
}

void TReportEditBase::AddSpecialAdditionalFields(TEditSection& s) {
    AddMoney(s, "edtZNJYZCLJ", "子女教育：", "LJZXFJKC.ZNJYZC");
    AddMoney(s, "edtZFDKLXZCLJ", "住房贷款利息：", "LJZXFJKC.ZFDKLXZC");
    AddMoney(s, "edtZFZJZCLJ", "住房租金：", "LJZXFJKC.ZFZJZC");
    AddMoney(s, "edtJXJYZCLJ", "继续教育：", "LJZXFJKC.JXJYZC");
    AddMoney(s, "edtSYLRZCLJ", "赡养老人：", "LJZXFJKC.SYLRZC");
}

// With a sender, that control and those holding a refused text are left alone. A null sender means
// a full refill, which overwrites refused texts as well.
void TReportEditBase::CopyBindingsToView(QWidget* sender) {
    for (const auto& b : Bindings()) {
        if (b.control == sender || !ShownWithParent(b.control)) continue;
        // A change elsewhere leaves a refused text where the clerk typed it.
        if (sender && !TypedTextTaken(b.control)) continue;
        if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control)) {
            e->setText(QString::fromStdString(RecordText(b.prop)));
        } else if (auto* c = qobject_cast<kit::TQWTComboBox*>(b.control)) {
            // Without the blocker, setting the combo would signal a change and start another round
            // of copying and calculating.
            const QSignalBlocker block(c);
            ShowBoundCombo(c, b.prop);
        }
    }
}

void TReportEditBase::SetComboFromProp(kit::TQWTComboBox* combo, const std::string& prop) {
    SelectComboText(combo, RecordText(prop));
}

// Stamps the month and the changed flag first, then copies the controls one by one. Hidden
// controls and refused texts are passed over, so the record keeps its former value for them.
void TReportEditBase::CopyBindingsToRecord() {
    std::string sdyf;
    support::DeclareManager()->GetSDYF(sdyf);
    edit_->SetSDYF(sdyf);
    edit_->SetGXBZ(1);
    for (const auto& b : Bindings()) {
        // isHidden() asks for the control's own hidden state, so a control counts as shown even
        // while its window is not yet on screen.
        if (!b.control || b.control->isHidden()) continue;
        auto* c = qobject_cast<kit::TQWTComboBox*>(b.control);
        if (!c && !qobject_cast<kit::TQWTEdit*>(b.control)) continue;
        if (!TypedTextTaken(b.control)) continue;
        // A combo still at its please-choose item holds no value.
        const std::string text = c && ComboPrompt(c->currentText()) ? std::string() : ControlText(b.control);
        // The try sits inside the loop so that one refused value does not stop the remaining
        // fields from being copied.
        try {
            SetRecordText(b.prop, text);
        } catch (const std::exception& e) {
            // A text the property refuses stays out of the record; the save's checks then name the field.
            LogError(LogTag("SetViewToData") + b.prop + ":" + e.what());
        }
    }
}

// With the events on, filling the first control could trigger a copy of the half-filled view back
// into the record. An override of SetDataToView should handle its own exceptions, or the events
// stay off.
void TReportEditBase::Refill() {
    SetViewChangeEvent(false);
    SetDataToView(nullptr);
    SetViewChangeEvent(true);
}

void TReportEditBase::CalcRecord() {
    if (edit_) edit_->Calc("");
}

// ---- snapshot, question, navigation ------------------------------------------------------------

void TReportEditBase::Navigate(bool forward) {
    TraceScope trace(TraceName(forward ? "btnBtnNextClick" : "btnBtnPrevClick"));
    try {
        // A save that fails, or Cancel, keeps the editor on its record. Other answers go straight
        // on to the step.
        switch (AskUnsaved()) {
            case TUnsavedAnswer::Save:
                if (!DoSave()) return;
                break;
            case TUnsavedAnswer::Cancel:
                return;
            default:
                break;
        }
        // The callback is empty when the editor was opened for adding; a null record in its answer
        // means there is nothing to step to, and the editor stays as it is.
        if (!onNavigate_) return;
        const EditorNavigation next = onNavigate_(forward);
        if (!next.record) return;
        StepTo(next, forward);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换记录", LogTag(forward ? "btnBtnNextClick" : "btnBtnPrevClick"), e);
    }
}

// Copying from source_ into a fresh record is what lets the user abandon edits without touching
// the grid's record. When adding, made stays as the manager created it.
void TReportEditBase::AdoptNewRecord(const ComPtr<IQWT_YKYJ_TaxItem>& made) {
    if (mode_ != remAdd && source_) made->CopyFrom(source_.get());
    edit_ = made;
}

// source_ and sdxm_ must change before CreateEditTaxItem, which builds the new copy from them. The
// snapshot follows the refill so that the record counts as unchanged. On the first of three
// records atStart disables the previous button and leaves the next one enabled.
bool TReportEditBase::LoadSteppedRecord(const EditorNavigation& next) {
    source_ = next.record;
    source_->GetSDXM(sdxm_);
    if (!CreateEditTaxItem(sdxm_)) return false;
    Refill();
    TakeSnapshot();
    btnBtnPrev->setEnabled(!next.atStart);
    btnBtnNext->setEnabled(!next.atEnd);
    return true;
}

// source_ and edit_ are untouched, so the current record stays open. A refused step forward
// enables the previous button and disables the next one.
void TReportEditBase::RefuseStep(bool forward, const char* message) {
    btnBtnPrev->setEnabled(forward);
    btnBtnNext->setEnabled(!forward);
    GetUIService()->ShowInfo(message, 0);
}

bool TReportEditBase::DoSave() {
    TraceScope trace(TraceName("DoSave"));
    try {
        if (!edit_ || mode_ == remView) return false;
        // This has to come before SetViewToData: refused texts are skipped in the copy, so a save
        // that went on would store the old value instead of what the user sees.
        if (RefuseTypedFields()) return false;
        SetViewToData();
        if (!CheckData()) return false;
        return StoreRecord();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", LogTag("DoSave"), e);
        return false;
    }
}

void TReportEditBase::Attach(const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode, EditorChangedFn onChanged,
                             EditorNavigateFn onNavigate) {
    source_ = record;
    mode_ = mode;
    onChanged_ = std::move(onChanged);
    onNavigate_ = std::move(onNavigate);
}

// FinishSave passes 1 for a changed record and 0 for an added one. saved_ is what RunEditor's
// result rests on.
void TReportEditBase::NoteSaved(std::int32_t inPlace) {
    saved_ = true;
    if (onChanged_) onChanged_(inPlace);
}

TSaveOutcome TReportEditBase::FinishSave(std::int32_t rc, const std::function<ComPtr<IErrorInfo>()>& errorInfo,
                                         const std::function<ComPtr<IQWT_YKYJ_TaxItems>()>& records) {
    std::string savedAs;
    // The tag, set in SetViewToData, picks the branch below rather than mode_, since adding a
    // payee who already has a record ends as an update. Whatever is not "INSERT" is handled as an
    // update.
    edit_->GetTagValue("SAVETYPE", savedAs);
    if (rc != 0) {
        const ComPtr<IErrorInfo> info = errorInfo();
        viewfw::ShowResultMessage(mode_ == remAdd ? "新增报表" : "修改报表", info.get(), "关闭");
        return TSaveOutcome::Failed;
    }
    auto ui = GetUIService();
    const ComPtr<IQWT_YKYJ_TaxItems> loaded = records();
    if (savedAs != "INSERT") {
        std::string key;
        edit_->GetKey(key);
        // A missing list or an unknown key gives -1; the refresh is then skipped and the success
        // is still announced.
        const int at = loaded ? loaded->IndexOfKey(key) : -1;
        if (at >= 0) {
            ComPtr<IQWT_YKYJ_TaxItem> held;
            loaded->GetTaxItem(at, held);
            if (held) {
                // The list's own object is filled with the saved values instead of being replaced,
                // and it becomes the new source_ for later comparisons.
                source_ = held;
                source_->CopyFrom(edit_.get());
            }
        }
        ui->ShowInfo("修改成功！", 0);
        NoteSaved(1);
        return TSaveOutcome::Updated;
    }
    if (loaded) loaded->AddTaxItem(edit_.get());
    ui->ShowInfo("新增成功！", 0);
    NoteSaved(0);
    return TSaveOutcome::Inserted;
}

void TReportEditBase::ShowModeTitle(const std::string& caption) {
    const char* suffix = mode_ == remAdd ? " 新增" : mode_ == remModify ? " 编辑" : " 浏览";
    lblSysTitle->setText(QString::fromStdString(caption + suffix));
    setWindowTitle(lblSysTitle->text());
}

std::int32_t TReportEditBase::RunEditor() {
    // A false from InitObj is answered with a message here, while a false from InitForm ends
    // quietly. The result depends on whether something was saved, not on how the dialog closed:
    // saving once and then cancelling still gives 0.
    if (!InitObj()) {
        GetUIService()->ShowInfo("基础数据有问题，请联系主管税务机关！", 0);
        return -1;
    }
    if (!InitForm()) return -1;
    ShowModal();
    return Saved() ? 0 : -1;
}

// ---- modes -----------------------------------------------------------------------------------

void TReportEditBase::ApplyModeToButtons() {
    btnSave->show();
    const bool navigates = mode_ != remAdd;
    btnBtnPrev->setVisible(navigates);
    btnBtnNext->setVisible(navigates);
    if (mode_ == remView) LockForViewing();
}

// findChildren walks the controls that exist at this moment, so the item's layout has to be built
// before the lock is applied.
void TReportEditBase::LockForViewing() {
    for (auto* e : findChildren<kit::TQWTEdit*>()) e->setReadOnly(true);
    for (auto* c : findChildren<kit::TQWTComboBox*>()) c->setEnabled(false);
    btnSave->setEnabled(false);
}

bool TReportEditBase::DoSetVerifyInfos(IQWT_YKYJ_TaxItem* record, bool confirmHints) {
    // A null record leaves the text empty, and ShowVerifyEntries is then called with no entries.
    std::string text;
    if (record) record->GetErrorMsg(text);
    return ShowVerifyEntries(text, confirmHints ? viewfw::TVerifyHints::Confirm : viewfw::TVerifyHints::Show);
}

}  // namespace qwt::wagetax::views
