/*
 * Drives the edit dialogs for labour remuneration, author's remuneration and royalties on top of a
 * common base form. Each constructor adjusts the fields, SetParams fixes the item code,
 * BindControls ties controls to record properties by name, and the combo overrides move values
 * between view and record. Labour remuneration adds a sub-item layer: the combo shows names with
 * codes as item data, and choosing one may put a fresh record in place of the working one, after
 * which the typed amounts are read back. The property SDXM holds either a code or the prompt text,
 * and the prompt counts as nothing chosen.
 */
#include "nonres/views/editdlg_labour.h"

#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace editdlg_labour_detail {

// The payee's employment type as the employment-type dictionary writes it.
std::string EmploymentOf(INsrItem* payee) { return payee ? std::to_string(payee->GetRZSGLX()) : std::string(); }

}  // namespace editdlg_labour_detail

namespace edl = editdlg_labour_detail;

// ---- the sub-item combo ----------------------------------------------------------------------------

TfrmFJMSubItemEdit::TfrmFJMSubItemEdit(const char* logClass, QWidget* parent, const char* comboName)
    : TfrmFJMEditBase(logClass, parent) {
    // The combo's object name comes from the derived dialog, since the dialogs do not all use the
    // same one.
    cbbEdtSDXM = AddComboField(secIncome, comboName, "所得项目：");
    if (auto* label = CaptionOf(cbbEdtSDXM)) label->setObjectName(QStringLiteral("lblSDXM"));
}

// Signals are blocked so that clearing and refilling is not taken for a choice by the agent. The
// prompt is item 0, with its own text as data, and is left selected; a caller that wants the
// record's sub-item shown must call ShowRecordSubItem afterwards.
void TfrmFJMSubItemEdit::FillSubItems(const std::vector<std::string>& codes) {
    const QSignalBlocker block(cbbEdtSDXM);
    cbbEdtSDXM->clear();
    cbbEdtSDXM->addItem(QString::fromUtf8(kFJMPrompt), QString::fromUtf8(kFJMPrompt));
    for (const auto& code : codes)
        cbbEdtSDXM->addItem(QString::fromStdString(ItemName(code)), QString::fromStdString(code));
    cbbEdtSDXM->setCurrentIndex(0);
}

std::vector<std::string> TfrmFJMSubItemEdit::SubItemCodes() const {
    std::vector<std::string> codes;
    // Counting from 1 leaves out the prompt, whose data is no code.
    for (int i = 1; i < cbbEdtSDXM->count(); ++i) codes.push_back(cbbEdtSDXM->itemData(i).toString().toStdString());
    return codes;
}

// The match is made on the name and not on the item data. A code whose name is not in the list
// gives -1 from findText and falls back to the prompt, so the list has to be filled before this
// runs.
void TfrmFJMSubItemEdit::ShowRecordSubItem() {
    const std::string code = PropText("SDXM");
    const QSignalBlocker block(cbbEdtSDXM);
    const int at = code.empty() || code == kFJMPrompt ? 0 : cbbEdtSDXM->findText(QString::fromStdString(ItemName(code)));
    cbbEdtSDXM->setCurrentIndex(at >= 0 ? at : 0);
}

// The code is looked up from the shown text, so it depends on ItemCodeOf turning a name back into
// the code ItemName made it from.
std::string TfrmFJMSubItemEdit::ShownSubItem() const {
    const QString text = cbbEdtSDXM->currentText().trimmed();
    if (text.isEmpty() || text == QString::fromUtf8(kFJMPrompt)) return {};
    return ItemCodeOf(text.toStdString());
}

bool TfrmFJMSubItemEdit::SubItemChosen() const {
    const QString text = cbbEdtSDXM->currentText().trimmed();
    return !text.isEmpty() && text != QString::fromUtf8(kFJMPrompt);
}

void TfrmFJMSubItemEdit::ReadSubItem(bool withCode) {
    const std::string code = ShownSubItem();
    // The old code must be read before SwitchSubItem, which may replace the record it is read
    // from. Choosing the same code again, or going back to the prompt, reads no typed amounts
    // back.
    const std::string before = PropText("SDXM");
    SwitchSubItem(code, withCode);
    if (!code.empty() && code != before) KeepTypedAmounts();
}

void TfrmFJMSubItemEdit::KeepTypedAmounts() {
    // The item's fresh record took the place of the working one: the amounts typed stay.
    ReadTypedEdits([this](const std::string& prop) { return typedProps_.count(prop) > 0; });
}

void TfrmFJMSubItemEdit::InitControls(std::int32_t mode, const std::string& caption) {
    if (mode != femAdd) cbbEdtSDXM->setEnabled(false);
    // The prompt is written into the record before the base sets up the controls, so a new
    // record's own default code does not appear as a choice already made.
    if (mode == femAdd) SetPropText("SDXM", kFJMPrompt);
    TfrmFJMEditBase::InitControls(mode, caption);
}

// The prompt is stored after the payee's record is loaded, so a sub-item that came with that
// record is dropped, and the view is refreshed last to show it.
void TfrmFJMSubItemEdit::DoNsrSelected(bool loadRecord, bool calculate) {
    typedProps_.clear();  // another payee: nothing typed for this record yet
    LoadPayeeRecord(loadRecord, calculate);
    // The agent always chooses the sub-item after the payee.
    SetPropText("SDXM", kFJMPrompt);
    SetDataToView();
}

// The property is noted before the gate below is tested, so an amount typed while no sub-item is
// chosen is still remembered and can be read back once one is.
void TfrmFJMSubItemEdit::DoDataChangeEvent(QWidget* control) {
    if (qobject_cast<kit::TQWTEdit*>(control)) {
        const std::string prop = PropOf(control);
        if (!prop.empty()) typedProps_.insert(prop);
    }
    // With the gate on, a change made under the prompt goes no further and leaves the record
    // uncalculated.
    if (gateChanges_ && !SubItemChosen()) return;
    TfrmFJMEditBase::DoDataChangeEvent(control);
}

// A disabled control cannot take the focus, so when the combo is locked the focus goes to the name
// field instead.
bool TfrmFJMSubItemEdit::CheckViewData() {
    if (SubItemChosen()) return true;
    GetUIService()->ShowInfo("请选择一个所得项目！", 0);
    (cbbEdtSDXM->isEnabled() ? static_cast<QWidget*>(cbbEdtSDXM) : edtXM)->setFocus();
    return false;
}

void TfrmFJMSubItemEdit::ResetForNextRecord() {
    // Amounts typed for the record just finished must not be read back into the next one.
    typedProps_.clear();
    SetPropText("SDXM", kFJMPrompt);
    TfrmFJMEditBase::ResetForNextRecord();
}

// ---- labour remuneration ----------------------------------------------------------------------------

TfrmEditLWBC::TfrmEditLWBC(QWidget* parent) : TfrmFJMSubItemEdit("TfrmEditLWBC", parent, "cbbEdtSDXM") {
    ShowWithCaption(edtEdtFY, true);
    ShowWithCaption(cbbEditJCFY, false);
    edtZYCB = AddMoneyField(secDeduct, "edtZYCB", "展业成本：", true, 11);
    edtYXKCDSF = AddMoneyField(secDeduct, "edtYXKCDSF", "允许扣除的税费：", false);
    edtEdtXDJM = AddMoneyField(secTax, "edtEdtXDJM", "协定减免：", false);
    // Fees and rates depend on the sub-item, so nothing is recalculated until one is chosen.
    gateChanges_ = true;
}

void TfrmEditLWBC::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    // defaultSDXM_ starts as the 0401 code even when a record is given; only sdxm_ then takes the
    // record's own code.
    sdxm_ = ItemCode(&ISDXMCodeDict::Get0401DM);
    defaultSDXM_ = sdxm_;
    if (record) record->GetSDXM(sdxm_);
}

void TfrmEditLWBC::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("YXKCSF", edtYXKCDSF);
    AddBinding("ZYCB", edtZYCB);
    AddBinding("SDXM", cbbEdtSDXM);
    AddBinding("XDJM", edtEdtXDJM);
}

void TfrmEditLWBC::InitControls(std::int32_t mode, const std::string& caption) {
    // Both handlers are set before the base call, so that a record or payee loaded during the
    // setup already reaches them.
    OnTaxItemLoaded = [this](IQWT_FJM_TaxItem* record) { SetDefaultSDXM(record); };
    OnNsrSelect = [this](kit::TIntelligentSearch*) { FillSDXMItems(); };
    TfrmFJMSubItemEdit::InitControls(mode, caption);
}

// Employment types 21 and 22 also write their item into the record, as 0402 and 0403. Type 23 and
// the remaining types change only defaultSDXM_, which WriteDataToQWTComboBox later uses to pick
// the list of items.
void TfrmEditLWBC::SetDefaultSDXM(IQWT_FJM_TaxItem* record) {
    ComPtr<INsrItem> payee;
    record->GetNsr(payee);
    const std::string type = edl::EmploymentOf(payee.get());
    if (type == "21") {
        defaultSDXM_ = ItemCode(&ISDXMCodeDict::Get0402DM);
        record->SetSDXM(defaultSDXM_);
    } else if (type == "22") {
        defaultSDXM_ = ItemCode(&ISDXMCodeDict::Get0403DM);
        record->SetSDXM(defaultSDXM_);
    } else if (type == "23") {
        // A marker only: the continuous-labour item is never offered, its manager refuses it.
        defaultSDXM_ = ItemCode(&ISDXMCodeDict::Get0489DM);
    } else {
        defaultSDXM_ = ItemCode(&ISDXMCodeDict::Get0401DM);
    }
}

// The employment type decides which items are offered and in what order: type 22 gives the prompt,
// then 0403, 0401 and 0499. With no payee the type is empty, and as with an unlisted type only the
// prompt remains. The type's own item comes first but is not selected.
void TfrmEditLWBC::FillSDXMItems() {
    const std::string c0401 = ItemCode(&ISDXMCodeDict::Get0401DM), c0402 = ItemCode(&ISDXMCodeDict::Get0402DM),
                      c0403 = ItemCode(&ISDXMCodeDict::Get0403DM), c0499 = ItemCode(&ISDXMCodeDict::Get0499DM);
    const std::string type = edl::EmploymentOf(payee_.get());
    std::vector<std::string> codes;
    if (type == "21") codes = {c0402, c0401, c0499};
    else if (type == "22") codes = {c0403, c0401, c0499};
    else if (type == "29") codes = {c0401, c0499};
    else if (type == "23") codes = {c0402, c0403, c0401, c0499};
    FillSubItems(codes);
    cbbEdtSDXM->setEnabled(true);
}

// An exception from the record is reported to the user here, because this runs on the user's own
// choice.
void TfrmEditLWBC::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            ReadSubItem(true);
            return;
        }
        ReadComboText(combo);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", "[TfrmEditLWBC.ReadDataFromQWTComboBox]", e);
    }
}

void TfrmEditLWBC::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            const std::string c0401 = ItemCode(&ISDXMCodeDict::Get0401DM),
                              c0402 = ItemCode(&ISDXMCodeDict::Get0402DM),
                              c0403 = ItemCode(&ISDXMCodeDict::Get0403DM),
                              c0499 = ItemCode(&ISDXMCodeDict::Get0499DM),
                              c0489 = ItemCode(&ISDXMCodeDict::Get0489DM);
            const std::string code = PropText("SDXM");
            const bool set = !code.empty() && code != kFJMPrompt;
            ComPtr<INsrItem> payee;
            record_->GetNsr(payee);
            std::vector<std::string> codes;
            // Either the record's code or the default is enough to pick a list, and 0402 is tested
            // before 0403. A payee with another default gets the two general items; with no payee,
            // or with the 0489 marker, all four are offered.
            if ((set && code == c0402) || defaultSDXM_ == c0402)
                codes = {c0402, c0401, c0499};
            else if ((set && code == c0403) || defaultSDXM_ == c0403)
                codes = {c0403, c0401, c0499};
            else if (payee && defaultSDXM_ != c0489)
                codes = {c0401, c0499};
            else
                codes = {c0402, c0403, c0401, c0499};
            FillSubItems(codes);
            // FillSubItems leaves the prompt selected, so the record's sub-item has to be selected
            // again after it.
            ShowRecordSubItem();
            return;
        }
        if (combo == cbbEdtSL) {
            // The rate belongs to a sub-item: none is shown until one is chosen (a new record's
            // default rate read as the rate of an item the agent had not chosen yet).
            const std::string code = PropText("SDXM");
            if (code.empty() || code == kFJMPrompt) {
                const QSignalBlocker block(combo);
                combo->clear();
                return;
            }
            WriteRateCombo(combo, -1);
            return;
        }
        if (combo == cbbEditJCFY) {
            WriteOwnTextCombo(combo, "JCFY");
            return;
        }
        WriteComboValue(combo, PropText(PropOf(combo)));
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditLWBC.WriteDataToQWTComboBox]") + e.what());
    }
}

// ---- author's remuneration -------------------------------------------------------------------------

TfrmEditGCSD::TfrmEditGCSD(QWidget* parent) : TfrmFJMEditBase("TfrmEditGCSD", parent) {
    ShowWithCaption(edtEdtFY, true);
    ShowWithCaption(cbbEditJCFY, false);
    ShowWithCaption(edtQT, false);
    // The filter lets the dialog see the tax-free income losing focus, which eventFilter below
    // answers.
    edtEdtMSSD->installEventFilter(this);
}

void TfrmEditGCSD::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    // The 0500 code is set without looking at the record, as this dialog has no sub-items.
    sdxm_ = ItemCode(&ISDXMCodeDict::Get0500DM);
}

void TfrmEditGCSD::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        // This combo shows the record's own JCFY text; the other combos are left to the base.
        if (combo == cbbEditJCFY) {
            WriteOwnTextCombo(combo, "JCFY");
            return;
        }
        TfrmFJMEditBase::WriteDataToQWTComboBox(combo);
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditGCSD.WriteDataToQWTComboBox]") + e.what());
    }
}

// Leaving the tax-free income shows what the record holds after its own calculation.
bool TfrmEditGCSD::eventFilter(QObject* watched, QEvent* e) {
    // The record is tested because focus can leave before one is loaded. Signals are blocked so
    // that putting the record's text back is not taken for typing.
    if (watched == edtEdtMSSD && e->type() == QEvent::FocusOut && record_) {
        const QSignalBlocker block(edtEdtMSSD);
        edtEdtMSSD->setText(QString::fromStdString(PropText("MSSD")));
    }
    return TfrmFJMEditBase::eventFilter(watched, e);
}

// ---- royalties -------------------------------------------------------------------------------------

TfrmEditTXQSYFSD::TfrmEditTXQSYFSD(QWidget* parent) : TfrmFJMEditBase("TfrmEditTXQSYFSD", parent) {
    ShowWithCaption(edtEdtFY, true);
    ShowWithCaption(cbbEditJCFY, false);
    ShowWithCaption(edtQT, false);
    cbbXDSL = AddComboField(secTax, "cbbXDSL", "协定税率：");
    // The treaty rate starts with a single item; WriteTreatyRateCombo fills in the record's rate
    // later.
    cbbXDSL->addItem(QStringLiteral("20.00"));
    edtEdtXDJM = AddMoneyField(secTax, "edtEdtXDJM", "协定减免：", true, 11);
    // The relief is disabled, so the agent cannot type it; it is bound to XDJM and shows the
    // record's amount.
    edtEdtXDJM->setEnabled(false);
}

void TfrmEditTXQSYFSD::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                                 const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    sdxm_ = ItemCode(&ISDXMCodeDict::Get0600DM);
}

void TfrmEditTXQSYFSD::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("XDSL", cbbXDSL);
    AddBinding("XDJM", edtEdtXDJM);
}

void TfrmEditTXQSYFSD::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbXDSL) {
            // The treaty rate is written straight to its column from the combo's text, past
            // ReadComboText, which serves the remaining combos.
            SetColumnText("XDSL", combo->currentText().trimmed().toStdString());
            return;
        }
        ReadComboText(combo);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", "[TfrmEditTXQSYFSD.ReadDataFromQWTComboBox]", e);
    }
}

void TfrmEditTXQSYFSD::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        // The treaty rate and JCFY have their own ways of being shown and must be caught before
        // the base's general handling.
        if (combo == cbbXDSL) {
            WriteTreatyRateCombo(combo);
            return;
        }
        if (combo == cbbEditJCFY) {
            WriteOwnTextCombo(combo, "JCFY");
            return;
        }
        TfrmFJMEditBase::WriteDataToQWTComboBox(combo);
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditTXQSYFSD.WriteDataToQWTComboBox]") + e.what());
    }
}

}  // namespace qwt::nonres::views
