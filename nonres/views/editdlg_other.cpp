/*
 * Drives the edit dialogs for interest and dividends, incidental income, property lease and
 * property transfer, and the small window that splits a transfer's other deductions. The four
 * dialogs share the sub-item combo: SetParams fills it, and a choice made while adding switches
 * the working record and keeps the typed amounts. Rules tied to single items, such as full
 * exemption, the save lock or the voucher, are tested by comparing codes fetched from the
 * dictionary. The split window works on the same record but writes to it only after being closed
 * with save.
 */
#include "nonres/views/editdlg_other.h"

#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <exception>
#include <map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/nonresincome.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/failurereport.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/viewservices.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "nonres/views/editdlg_qtdetail.h"

namespace qwt::nonres::views {

namespace editdlg_other_detail {

// The built-in item codes the dialogs' rules name, through the dictionary.
std::string Dm(const char* builtin) {
    // The table is built once, on the first call, and maps each code written in the rules to its
    // dictionary getter. A code used by a dialog but absent here yields an empty string and no
    // error, so a new item needs an entry.
    static const std::map<std::string, TfrmFJMEditBase::SDXMGetter> getters = {
        {"0701", &ISDXMCodeDict::Get0701DM}, {"0702", &ISDXMCodeDict::Get0702DM}, {"0703", &ISDXMCodeDict::Get0703DM},
        {"0704", &ISDXMCodeDict::Get0704DM}, {"0705", &ISDXMCodeDict::Get0705DM}, {"0706", &ISDXMCodeDict::Get0706DM},
        {"0707", &ISDXMCodeDict::Get0707DM}, {"0708", &ISDXMCodeDict::Get0708DM}, {"0709", &ISDXMCodeDict::Get0709DM},
        {"0799", &ISDXMCodeDict::Get0799DM}, {"0801", &ISDXMCodeDict::Get0801DM}, {"0899", &ISDXMCodeDict::Get0899DM},
        {"0904", &ISDXMCodeDict::Get0904DM}, {"0905", &ISDXMCodeDict::Get0905DM}, {"0999", &ISDXMCodeDict::Get0999DM},
        {"1001", &ISDXMCodeDict::Get1001DM}, {"1002", &ISDXMCodeDict::Get1002DM}, {"1003", &ISDXMCodeDict::Get1003DM},
        {"1004", &ISDXMCodeDict::Get1004DM}, {"1005", &ISDXMCodeDict::Get1005DM}, {"1006", &ISDXMCodeDict::Get1006DM},
        {"1008", &ISDXMCodeDict::Get1008DM}, {"1099", &ISDXMCodeDict::Get1099DM},
    };
    const auto it = getters.find(builtin);
    return it == getters.end() ? std::string() : TfrmFJMEditBase::ItemCode(it->second);
}

// The order of the arguments is the order of the combo, and a code that cannot be resolved still
// takes a place as an empty entry.
std::vector<std::string> Dms(std::initializer_list<const char*> builtins) {
    std::vector<std::string> out;
    for (const char* b : builtins) out.push_back(Dm(b));
    return out;
}

bool In(const std::string& code, std::initializer_list<const char*> builtins) {
    // An empty code must be refused first: Dm also returns an empty string when it finds nothing,
    // and the two would compare equal.
    if (code.empty()) return false;
    for (const char* b : builtins)
        if (code == Dm(b)) return true;
    return false;
}

// These texts are both shown in the combo and compared, one with the chosen item and the other
// with the record's name, so they must match exactly.
constexpr const char* kCreditCoop = "农村信用社";
constexpr const char* kListedHolders = "上市公司股东组";

}  // namespace editdlg_other_detail

namespace edo = editdlg_other_detail;

// ---- interest, dividends and bonuses ------------------------------------------------------------------

TfrmEditLGH::TfrmEditLGH(QWidget* parent) : TfrmFJMSubItemEdit("TfrmEditLGH", parent, "cbbEdtSDXM") {
    // The treaty relief is shown but disabled, and the filing-type combo is created and bound
    // although it starts hidden.
    ShowWithCaption(edtQT, false);
    ShowWithCaption(cbbEditJCFY, false);
    ShowWithCaption(edtEdtSSKCS, false);
    cbbXDSL = AddComboField(secTax, "cbbXDSL", "协定税率：");
    cbbXDSL->addItem(QStringLiteral("20.00"));
    edtEdtXDJM = AddMoneyField(secTax, "edtEdtXDJM", "协定减免：", true, 11);
    edtEdtXDJM->setEnabled(false);
    cbbEdtJJBL = AddComboField(secIncome, "cbbEdtJJBL", "减按计税比例：");
    cbbEdtNCXYS = AddComboField(secIncome, "cbbEdtNCXYS", "汇总申报类型：");
    ShowWithCaption(cbbEdtNCXYS, false);
    edtEdtMSSD->installEventFilter(this);
    gateChanges_ = true;
}

void TfrmEditLGH::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    // The 0701 code is the default for a record-less start. A given record overwrites it, and the
    // save lock must follow that, because it tests sdxm_.
    sdxm_ = edo::Dm("0701");
    if (record) {
        record->GetSDXM(sdxm_);
        ApplySaveLock();
    }
    FillSubItems(edo::Dms({"0701", "0702", "0703", "0704", "0705", "0706", "0707", "0708", "0709", "0799"}));
}

void TfrmEditLGH::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("XDSL", cbbXDSL);
    AddBinding("NCXYS", cbbEdtNCXYS);
    AddBinding("SDXM", cbbEdtSDXM);
    AddBinding("JJBL", cbbEdtJJBL);
    AddBinding("XDJM", edtEdtXDJM);
}

bool TfrmEditLGH::IsCode(const std::string& code, std::initializer_list<const char*> builtins) const {
    // Comparison goes through the dictionary, so the short codes written in the rules need not
    // equal the stored ones.
    return edo::In(code, builtins);
}

// The expired pension item can be shown and changed on screen but never stored.
void TfrmEditLGH::ApplySaveLock() { btnSave->setEnabled(!IsCode(sdxm_, {"0708"})); }

void TfrmEditLGH::InitControls(std::int32_t mode, const std::string& caption) {
    // The handler is installed before the base sets up the controls, so changes raised from then
    // on pass through BeforeChange.
    OnDataChange = [this](QWidget* control) { BeforeChange(control); };
    if (mode != femAdd) cbbEdtNCXYS->setEnabled(false);
    // The reduced-tax ratio can be chosen for 0701, 0702 and 0709 only. In view mode its state is
    // left as it is, so this step does not open it for editing.
    if (mode != femView) cbbEdtJJBL->setEnabled(IsCode(sdxm_, {"0701", "0702", "0709"}));
    TfrmFJMSubItemEdit::InitControls(mode, caption);
}

// This relies on the record still holding the old code while the combo shows the new one. With
// 0701 in the record and an income of 1000, choosing 0704 puts 1000 in the tax-free edit; choosing
// the record's own item again leaves that edit alone. Blocked signals keep the copied text from
// raising a change of its own.
void TfrmEditLGH::BeforeChange(QWidget* control) {
    const QSignalBlocker block(edtEdtMSSD);
    const std::string current = PropText("SDXM");
    if (control == cbbEdtSDXM) {
        const std::string shown = ShownSubItem();
        cbbEdtJJBL->setEnabled(IsCode(shown, {"0701", "0702", "0709"}));
        // Bond interest is tax-free in full.
        if (IsCode(shown, {"0704", "0705", "0706"}) && shown != current) edtEdtMSSD->setText(edtEdtSRE->text());
    } else if (control == edtEdtSRE && IsCode(current, {"0704", "0705", "0706"})) {
        // For these items each change of the income is copied, so the two edits stay equal while
        // the agent types.
        edtEdtMSSD->setText(edtEdtSRE->text());
    }
}

void TfrmEditLGH::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            // The sub-item is fixed once a record exists, so outside add mode a change of the
            // combo is ignored.
            if (editMode_ != femAdd) return;
            ReadSubItem(true);
            // ReadSubItem has just made the shown item the dialog's code, so the lock must be
            // worked out again: choosing 0708 disables saving, and moving to another item enables
            // it.
            ApplySaveLock();
            return;
        }
        if (combo == cbbXDSL) {
            SetColumnText("XDSL", combo->currentText().trimmed().toStdString());
            return;
        }
        if (combo == cbbEdtNCXYS) {
            // The record keeps a yes or no: only the credit cooperative text stores true, while
            // the prompt and the shareholder group both store false.
            if (auto lgh = record_.as<IQWT_FJM_TaxItemLGH>())
                lgh->SetNCXYS(combo->currentText() == QString::fromUtf8(edo::kCreditCoop));
            return;
        }
        ReadComboText(combo);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", "[TfrmEditLGH.ReadDataFromQWTComboBox]", e);
    }
}

void TfrmEditLGH::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            ShowRecordSubItem();
        } else if (combo == cbbEdtSL) {
            WriteRateCombo(combo, 0);
        } else if (combo == cbbXDSL) {
            WriteTreatyRateCombo(combo);
        } else if (combo == cbbEdtJJBL) {
            // The record supplies the allowed ratios as lines of one text, with a proposed index.
            // The ratio it actually holds wins over that index when its plain text is found in the
            // list. A record of another kind gives an empty list.
            auto lgh = record_.as<IQWT_FJM_TaxItemLGH>();
            std::string list;
            std::int32_t index = 0;
            if (lgh) lgh->GetJJBLList(list, index);
            SetComboItems(combo, QString::fromStdString(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), index);
            if (lgh) {
                const QSignalBlocker block(combo);
                const QString plain = QString::fromStdString(lgh->GetJJBL().toPlainString());
                if (const int at = combo->findText(plain); at >= 0) combo->setCurrentIndex(at);
            }
        } else if (combo == cbbEdtNCXYS) {
            auto lgh = record_.as<IQWT_FJM_TaxItemLGH>();
            SetComboItems(combo,
                          {QString::fromUtf8(kFJMPrompt), QString::fromUtf8(edo::kListedHolders),
                           QString::fromUtf8(edo::kCreditCoop)},
                          0);
            std::string xm;
            record_->GetXM(xm);
            const QSignalBlocker block(combo);
            // The stored flag is tested before the name, so a record with the flag set shows the
            // credit cooperative whatever its name is.
            if (lgh && lgh->GetNCXYS()) combo->setCurrentIndex(2);
            else if (xm == edo::kListedHolders) combo->setCurrentIndex(1);
        } else {
            TfrmFJMEditBase::WriteDataToQWTComboBox(combo);
        }
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditLGH.WriteDataToQWTComboBox]") + e.what());
    }
}

// When saving is locked the question would offer something that cannot be done, so closing goes on
// as if the agent had declined.
viewfw::TUnsavedAnswer TfrmEditLGH::AskUnsaved() {
    if (!btnSave->isEnabled()) return viewfw::TUnsavedAnswer::DontSave;
    return TfrmFJMSubItemEdit::AskUnsaved();
}

// Leaving the tax-free income of the expired pension item caps it at a quarter of the income.
bool TfrmEditLGH::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edtEdtMSSD && e->type() == QEvent::FocusOut && record_ && IsCode(sdxm_, {"0708"})) {
        // With an income of 1000, a tax-free 400 is cut to 250 while 200 stays as typed. The
        // record is written and the edit redrawn only when the cap changed the amount.
        const Currency held = ExemptAtMostQuarter(record_->GetMSSD(), record_->GetSRE());
        if (held != record_->GetMSSD()) {
            record_->SetMSSD(held);
            const QSignalBlocker block(edtEdtMSSD);
            edtEdtMSSD->setText(QString::fromStdString(PropText("MSSD")));
        }
    }
    return TfrmFJMSubItemEdit::eventFilter(watched, e);
}

// ---- incidental income -----------------------------------------------------------------------------------

TfrmEditORSD::TfrmEditORSD(QWidget* parent) : TfrmFJMSubItemEdit("TfrmEditORSD", parent, "cbbEdtSDXM") {
    // Unlike the other sub-item dialogs here, this one leaves gateChanges_ off, so amounts are
    // processed even while the prompt is showing.
    ShowWithCaption(edtQT, false);
    ShowWithCaption(cbbEditJCFY, false);
    ShowWithCaption(edtEdtSSKCS, false);
}

void TfrmEditORSD::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    // The first item, 0701's counterpart 1001, serves until a record supplies its own code.
    sdxm_ = edo::Dm("1001");
    if (record) record->GetSDXM(sdxm_);
    FillSubItems(edo::Dms({"1001", "1002", "1003", "1004", "1005", "1006", "1008", "1099"}));
}

void TfrmEditORSD::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("SDXM", cbbEdtSDXM);
}

void TfrmEditORSD::InitControls(std::int32_t mode, const std::string& caption) {
    // These bonuses are tax-free in full.
    OnDataChange = [this](QWidget* control) {
        // The shown item is tested, not the record's, so the copy already follows a choice the
        // record has not taken yet. An income of 800 under 1002 makes the tax-free edit 800; under
        // 1005 the edit is left alone.
        if (control == edtEdtSRE && edo::In(ShownSubItem(), {"1001", "1002", "1003", "1004"})) {
            const QSignalBlocker block(edtEdtMSSD);
            edtEdtMSSD->setText(edtEdtSRE->text());
        }
    };
    TfrmFJMSubItemEdit::InitControls(mode, caption);
}

void TfrmEditORSD::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            // In modify and view mode the choice is dropped without a message, since the record
            // keeps its sub-item.
            if (editMode_ == femAdd) ReadSubItem(true);
            return;
        }
        ReadComboText(combo);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", "[TfrmEditORSD.ReadDataFromQWTComboBox]", e);
    }
}

void TfrmEditORSD::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            ShowRecordSubItem();
            return;
        }
        // The rate and the other combos have no special rule for this income and are filled by the
        // base.
        TfrmFJMEditBase::WriteDataToQWTComboBox(combo);
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditORSD.WriteDataToQWTComboBox]") + e.what());
    }
}

// ---- property lease -------------------------------------------------------------------------------------

TfrmEditQTCCZL::TfrmEditQTCCZL(QWidget* parent) : TfrmFJMSubItemEdit("TfrmEditQTCCZL", parent, "cbxEdtSDXM") {
    ShowWithCaption(edtQT, false);
    ShowWithCaption(edtEdtSSKCS, false);
    // The rate combo is opened for choice here, as a lease does not have its rate settled by a
    // voucher rule.
    cbbEdtSL->setEnabled(true);
    edtEdtYXKCSF = AddMoneyField(secDeduct, "edtEdtYXKCSF", "允许扣除的税费：", false);
    freshRecordWithCode_ = true;
    gateChanges_ = true;
}

void TfrmEditQTCCZL::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                               const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    // The default is 0899, although 0801 stands first in the list filled below.
    sdxm_ = edo::Dm("0899");
    if (record) record->GetSDXM(sdxm_);
    FillSubItems(edo::Dms({"0801", "0899"}));
}

void TfrmEditQTCCZL::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("YXKCSF", edtEdtYXKCSF);
    AddBinding("SDXM", cbbEdtSDXM);
}

void TfrmEditQTCCZL::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            if (editMode_ == femAdd) ReadSubItem(true);
            return;
        }
        // Other combos go to the base's own reading here, where the sibling dialogs call
        // ReadComboText directly.
        TfrmFJMEditBase::ReadDataFromQWTComboBox(combo);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", "[TfrmEditQTCCZL.ReadDataFromQWTComboBox]", e);
    }
}

void TfrmEditQTCCZL::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEditJCFY) {
            // The deduction standard stays visible for a lease and shows the record's own text
            // instead of a general list.
            WriteOwnTextCombo(combo, "JCFY");
        } else if (combo == cbbEdtSDXM) {
            ShowRecordSubItem();
        } else if (combo == cbbEdtSL) {
            WriteRateCombo(combo, 0);
        } else {
            TfrmFJMEditBase::WriteDataToQWTComboBox(combo);
        }
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditQTCCZL.WriteDataToQWTComboBox]") + e.what());
    }
}

// ---- property transfer ---------------------------------------------------------------------------------

TfrmEditCCZRSD::TfrmEditCCZRSD(QWidget* parent) : TfrmFJMSubItemEdit("TfrmEditCCZRSD", parent, "cbbEdtSDXM") {
    ShowWithCaption(edtEdtSSKCS, false);
    ShowWithCaption(cbbEditJCFY, false);
    edtEdtCCYZ = AddMoneyField(secDeduct, "edtEdtCCYZ", "财产原值：", false);
    edtEdtYXKCSF = AddMoneyField(secDeduct, "edtEdtYXKCSF", "允许扣除的税费：", false);
    edtEdtSQKCXMHJ = AddMoneyField(secDeduct, "edtEdtSQKCXMHJ", "税前扣除项目合计：", true, 11);
    ShowWithCaption(edtEdtSQKCXMHJ, false);
    // The two radio buttons share this small widget as parent, which makes them exclude each other
    // without touching any other radio button on the form. The widget then goes into the form as
    // one field.
    auto* voucher = new QWidget(secIncome.panel);
    auto* row = new QHBoxLayout(voucher);
    row->setContentsMargins(0, 0, 0, 0);
    rbYES = new kit::TQWTRadioButton(QStringLiteral("是"), voucher);
    rbYES->setObjectName(QStringLiteral("rbYES"));
    rbNO = new kit::TQWTRadioButton(QStringLiteral("否"), voucher);
    rbNO->setObjectName(QStringLiteral("rbNO"));
    row->addWidget(rbYES);
    row->addWidget(rbNO);
    row->addStretch(1);
    AddField(secIncome, voucher, "pnlSFTGCCYZ", "是否提供财产原值凭证：");
    // The clicked signal comes from the user and not from setChecked, so the dialog can set the
    // buttons from the record without running these handlers.
    connect(rbYES, &QRadioButton::clicked, this, &TfrmEditCCZRSD::rbYESClick);
    connect(rbNO, &QRadioButton::clicked, this, &TfrmEditCCZRSD::rbNOClick);
    btnQTHJ = viewfw::NewDialogButton(secDeduct.panel, "请录入明细", {96, 30});
    btnQTHJ->setObjectName(QStringLiteral("btnQTHJ"));
    btnQTHJ->hide();
    connect(btnQTHJ, &kit::TQWTSpeedButton::clicked, this, &TfrmEditCCZRSD::btnQTHJClick);
    // The voucher rule and the rates depend on the sub-item, so changes wait until one is chosen.
    gateChanges_ = true;
}

void TfrmEditCCZRSD::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                               const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    sdxm_ = edo::Dm("0904");
    // The auction code 0904 stands until the record's code replaces it, and IsAuction(sdxm_) in
    // the rate combo depends on the result.
    if (record) record->GetSDXM(sdxm_);
    FillSubItems(edo::Dms({"0904", "0905", "0999"}));
}

void TfrmEditCCZRSD::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("CCYZ", edtEdtCCYZ);
    AddBinding("YXKCSF", edtEdtYXKCSF);
    AddBinding("SQKCXMHJ", edtEdtSQKCXMHJ);
    AddBinding("SDXM", cbbEdtSDXM);
}

// Only 0904 counts as an auction; an empty code does not.
bool TfrmEditCCZRSD::IsAuction(const std::string& code) const { return edo::In(code, {"0904"}); }

bool TfrmEditCCZRSD::Voucher() const {
    // A missing record, or one of another kind, counts as having no voucher.
    auto transfer = record_.as<IQWT_FJM_TaxItemCCZRSD>();
    return transfer && transfer->GetSFTGCCYZPZ() != 0;
}

// The fields the voucher rule turns on and off recalculate whenever they are enabled.
bool TfrmEditCCZRSD::Hookable(QWidget* control) const {
    // These four are accepted outside view mode without asking the base, because they may be
    // disabled at the moment the hooks are decided and enabled later by ApplyVoucherRule.
    if (control == edtEdtCCYZ || control == edtEdtYXKCSF || control == edtQT || control == cbbEdtSL)
        return editMode_ != femView;
    return TfrmFJMSubItemEdit::Hookable(control);
}

void TfrmEditCCZRSD::InitControls(std::int32_t mode, const std::string& caption) {
    {
        // The buttons are set from the record before the base shows the form, so the dialog opens
        // with the stored answer.
        const QSignalBlocker yes(rbYES), no(rbNO);
        (Voucher() ? rbYES : rbNO)->setChecked(true);
    }
    TfrmFJMSubItemEdit::InitControls(mode, caption);
}

void TfrmEditCCZRSD::DisableNsrInput() {
    TfrmFJMEditBase::DisableNsrInput();
    // The sub-item is locked together with the payee, as changing it would switch the record.
    cbbEdtSDXM->setEnabled(false);
}

void TfrmEditCCZRSD::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            if (editMode_ != femAdd) return;
            const std::string code = ShownSubItem();
            if (code.empty()) return;
            // The comparison has to come before SwitchSubItem, which can replace the record and
            // with it the old code. An empty choice has already returned, so going back to the
            // prompt leaves the record as it was.
            const bool changed = code != PropText("SDXM");
            SwitchSubItem(code, false);
            if (changed) KeepTypedAmounts();
            // An auction starts without a voucher, any other transfer with one.
            if (changed)
                if (auto transfer = record_.as<IQWT_FJM_TaxItemCCZRSD>()) transfer->SetSFTGCCYZPZ(IsAuction(code) ? 0 : 1);
            return;
        }
        ReadComboText(combo);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", "[TfrmEditCCZRSD.ReadDataFromQWTComboBox]", e);
    }
}

void TfrmEditCCZRSD::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbbEdtSDXM) {
            ShowRecordSubItem();
            return;
        }
        if (combo != cbbEdtSL) {
            TfrmFJMEditBase::WriteDataToQWTComboBox(combo);
            return;
        }
        // The list is filled afresh on each call, so the items cut below for one voucher answer
        // are back when the answer changes.
        WriteRateCombo(combo, -1);
        if (!IsAuction(sdxm_)) return;
        const QSignalBlocker block(combo);
        if (Voucher()) {
            // With a voucher the auction is taxed at 20 %, which cannot be chosen otherwise.
            while (combo->count() > 1) combo->removeItem(0);
            combo->setCurrentIndex(0);
        } else {
            // Without a voucher the third rate is taken out, so a list of three leaves the first
            // two. The record's rate is then selected, or the first one if it was the rate just
            // removed.
            if (combo->count() > 2) combo->removeItem(2);
            const int at = combo->findText(QString::fromStdString(PropText("SL")));
            combo->setCurrentIndex(at >= 0 ? at : 0);
        }
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditCCZRSD.WriteDataToQWTComboBox]") + e.what());
    }
}

// The voucher answer opens one side and closes the other: with a voucher the original value, taxes
// and other deductions can be typed and the rate is locked; without one it is the reverse. The
// "no" button shows for an auction only. View mode returns before this, so nothing is opened
// there.
void TfrmEditCCZRSD::ApplyVoucherRule() {
    const bool voucher = Voucher();
    rbNO->setVisible(IsAuction(PropText("SDXM")));
    {
        const QSignalBlocker yes(rbYES), no(rbNO);
        (voucher ? rbYES : rbNO)->setChecked(true);
    }
    if (editMode_ == femView) return;
    for (QWidget* w : std::initializer_list<QWidget*>{edtEdtCCYZ, edtEdtYXKCSF, edtQT}) w->setEnabled(voucher);
    cbbEdtSL->setEnabled(!voucher);
}

// The rule is applied again after the data is shown, so that the enabled fields agree with the
// record now on screen.
void TfrmEditCCZRSD::AfterShowData() { ApplyVoucherRule(); }

void TfrmEditCCZRSD::rbYESClick() {
    auto transfer = record_.as<IQWT_FJM_TaxItemCCZRSD>();
    if (!transfer) return;
    transfer->SetSFTGCCYZPZ(1);
    {
        // The flag is already stored, so the refill sees the new answer and leaves the single
        // voucher rate. It is blocked so as not to count as a choice of rate.
        const QSignalBlocker block(cbbEdtSL);
        WriteDataToQWTComboBox(cbbEdtSL);
    }
    ApplyVoucherRule();
    // The original value's edit is passed as the changed control to start a recalculation, and
    // only if its changes are hooked at all.
    if (ViewChangeHooked(edtEdtCCYZ)) edtControlChange(edtEdtCCYZ);
}

void TfrmEditCCZRSD::btnQTHJClick() {
    try {
        // The document type stands for a filled-in payee: while it is empty the detail window is
        // not opened, and the focus goes to the employee number, or to the name if that is
        // disabled.
        if (edtEdtZZLX->text().trimmed().isEmpty()) {
            GetUIService()->ShowInfo("纳税人信息不全，系统不能录入明细，请检查！", 0);
            (edtGH->isEnabled() ? static_cast<QWidget*>(edtGH) : edtXM)->setFocus();
            return;
        }
        // The steps depend on one another: the view is refreshed only if the split was saved and
        // the recalculation succeeded. In view mode the window opens with its edits and save
        // button disabled.
        if (ShowQTDetail(record_.get(), editMode_ != femView) && ProcessDataOnChange()) SetDataToView();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("录入明细", LogTag("btnQTHJClick"), e);
    }
}

void TfrmEditCCZRSD::rbNOClick() {
    auto transfer = record_.as<IQWT_FJM_TaxItemCCZRSD>();
    if (!transfer) return;
    transfer->SetSFTGCCYZPZ(0);
    // Without a voucher these deductions cannot be claimed and their edits get locked, so amounts
    // typed earlier are cleared from the record.
    transfer->SetCCYZ(Currency());
    transfer->SetYXKCSF(Currency());
    transfer->SetQT(Currency());
    // The zeros are shown before the change handler runs, so that it starts from edits that agree
    // with the record.
    DoShowData(this);
    if (ViewChangeHooked(edtEdtCCYZ)) edtControlChange(edtEdtCCYZ);
}

// ---- the split of the other deductions ------------------------------------------------------------


namespace editdlg_qtdetail_detail {

// The largest amount accepted by the save check: thirteen digits before the point and four after.
const Currency kAmountCap = Currency::parse("9999999999999.9999").value_or(Currency());

std::string PropOf(IQWT_FJM_TaxItem* record, const char* name) {
    std::string text;
    // A null record or an unknown property leaves the text empty, which MoneyOf then reads as 0.
    if (record && record->HasProperty(name)) record->GetPropValueByName(name, text);
    return text;
}

// A text that is no number counts as 0.
Currency MoneyOf(const std::string& text) { return Currency::parse(text).value_or(Currency()); }

}  // namespace editdlg_qtdetail_detail

namespace eqd = editdlg_qtdetail_detail;

TfrmEditQTDetail::TfrmEditQTDetail(IQWT_FJM_TaxItem* record, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), record_(record) {
    setObjectName(QStringLiteral("TfrmEditQTDetail"));
    resize(571, 280);
    lblSysTitle->setText(QStringLiteral("股权转让所得其他扣除明细填写"));
    setWindowTitle(lblSysTitle->text());
    auto* grid = new QGridLayout(ClientArea());
    // Puts a caption in one grid cell and an empty value label in the next, and returns the value
    // label to be filled by DoFormInit.
    auto label = [this, grid](const char* caption, const char* name, int row, int col) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), ClientArea()), row, col);
        auto* value = new QLabel(ClientArea());
        value->setObjectName(QString::fromLatin1(name));
        grid->addWidget(value, row, col + 1);
        return value;
    };
    lblGH = label("工号：", "lblGH", 0, 0);
    lblXM = label("姓名：", "lblXM", 0, 2);
    lblZZLX = label("证件类型：", "lblZZLX", 1, 0);
    lblZZHM = label("证件号码：", "lblZZHM", 1, 2);
    // Both edits are built alike: numbers with two decimals, named in their messages by the
    // caption without its colon, and each change updates the total.
    auto edit = [this, grid](const char* caption, const char* name, int row) {
        auto* e = new kit::TQWTEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetInputStyle(kit::TInputStyle::ISNumber);
        e->SetDecimalLength(2);
        e->SetMaxLength(12);
        e->SetCheckedField(QString::fromUtf8(caption).remove(QStringLiteral("：")));
        grid->addWidget(new QLabel(QString::fromUtf8(caption), ClientArea()), row, 0);
        grid->addWidget(e, row, 1);
        connect(e, &kit::TQWTEdit::changed, this, &TfrmEditQTDetail::edtEdtTZDKChange);
        return e;
    };
    edtEdtTZDK = edit("投资抵扣：", "edtEdtTZDK", 2);
    edtEdtQT = edit("其他：", "edtEdtQT", 3);
    lblQTSum = label("合计：", "lblQTSum", 4, 0);
    btnSave = viewfw::NewDialogButton(pnl_Bottom, "保存", {60, 32});
    btnCancel = viewfw::NewDialogButton(pnl_Bottom, "关闭", {60, 32}, kit::TModalButtonKind::mbkClose);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    bottom->addStretch(1);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &TfrmEditQTDetail::btnSaveClick);
    // Closing ends the window with 0 and a successful save with 1; ShowQTDetail tells the two
    // apart by that number.
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, [this] { done(0); });
    DoFormInit();
}

void TfrmEditQTDetail::DoFormInit() {
    try {
        std::string gh, xm, zzlx, zzhm, zzlxName;
        record_->GetGH(gh);
        record_->GetXM(xm);
        record_->GetZZLX(zzlx);
        record_->GetZZHM(zzhm);
        // Without a dictionary or a document code the name stays empty and the label is blank.
        if (auto dict = viewfw::GetZZLXCodeDict(); dict && !zzlx.empty()) dict->GetNameByCode(zzlx, zzlxName);
        lblGH->setText(QString::fromStdString(gh));
        lblXM->setText(QString::fromStdString(xm));
        lblZZLX->setText(QString::fromStdString(zzlxName));
        lblZZHM->setText(QString::fromStdString(zzhm));
        if (record_->HasProperty("TZDK"))
            edtEdtTZDK->setText(QString::fromStdString(FormatCurrency("#0.00", eqd::MoneyOf(eqd::PropOf(record_.get(), "TZDK")))));
        if (record_->HasProperty("QT"))
            edtEdtQT->setText(QString::fromStdString(FormatCurrency("#0.00", eqd::MoneyOf(eqd::PropOf(record_.get(), "QT")))));
        // The stored total is written after the two edits are filled, so it replaces any sum their
        // changes may have put in the label.
        if (record_->HasProperty("QTHJ")) lblQTSum->setText(QString::fromStdString(eqd::PropOf(record_.get(), "QTHJ")));
    } catch (const std::exception& e) {
        // Building the window, not an action of the user's: it opens with what could be built and the
        // log keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TTfrmEditQTDetail.DoFormInit]异常：") + e.what());
    }
}

std::optional<Currency> TfrmEditQTDetail::AmountOf(const kit::TQWTEdit* edit) { return edit->Amount(); }

void TfrmEditQTDetail::edtEdtTZDKChange() {
    // An edit without an amount counts as 0, so 100 beside an empty field gives 100.00. total_ is
    // also what the save check compares with the income.
    total_ = AmountOf(edtEdtTZDK).value_or(Currency()) + AmountOf(edtEdtQT).value_or(Currency());
    lblQTSum->setText(QString::fromStdString(FormatCurrency("#0.00", total_)));
}

void TfrmEditQTDetail::btnSaveClick() {
    // Messages from an earlier attempt are cleared first, so that a corrected field does not keep
    // its old one.
    edtEdtTZDK->SetCustomedHintText({});
    edtEdtQT->SetCustomedHintText({});
    bool passed = true;
    // Tests run from the edit's own refusal of the text, through a negative amount, to a missing
    // or too large one, and the first that applies gives the message. Both edits are checked
    // before the result is used, so both can show a message at once.
    auto check = [&passed](kit::TQWTEdit* e, const char* caption) {
        const auto value = AmountOf(e);
        if (const QString refusal = e->TypedRefusal(); !refusal.isEmpty()) {
            e->SetCustomedHintText(refusal);
            passed = false;
        } else if (value && *value < Currency()) {
            e->SetCustomedHintText(QStringLiteral("[%1]不能小于0").arg(QString::fromUtf8(caption)));
            passed = false;
        } else if (!value || *value > eqd::kAmountCap) {
            e->SetCustomedHintText(QStringLiteral("[%1]数值超出范围").arg(QString::fromUtf8(caption)));
            passed = false;
        }
    };
    check(edtEdtTZDK, "投资抵扣");
    check(edtEdtQT, "其他");
    if (!passed) return;
    // The total is worked out again from the checked edits, so the comparison does not rest on an
    // earlier change event.
    edtEdtTZDKChange();
    const Currency income = eqd::MoneyOf(eqd::PropOf(record_.get(), "SRE"));
    // The total may equal the income but not exceed it: with an income of 1000, 600 and 400 pass
    // while 600 and 500 are refused. An income missing from the record counts as 0, so any
    // positive total is then refused.
    if (income < total_) {
        edtEdtTZDK->SetCustomedHintText(QString::fromStdString(
            "[其他合计]不能大于[收入][" + FormatCurrency("#0.00", income) + "]"));
        return;
    }
    done(1);
}

// The record is untouched until the window ends with 1, so closing it leaves the old split in
// place. The edits are read after ShowModal returns, while the dialog object still exists.
bool ShowQTDetail(IQWT_FJM_TaxItem* record, bool editable) {
    if (!record) return false;
    TfrmEditQTDetail dlg(record, viewfw::ApplicationMainForm());
    dlg.edtEdtTZDK->setEnabled(editable);
    dlg.edtEdtQT->setEnabled(editable);
    dlg.btnSave->setEnabled(editable);
    if (dlg.ShowModal() != 1) return false;
    // Each part is written only if the record has the property, as text with two decimals: 12.5
    // becomes 12.50, and an empty edit becomes 0.00.
    if (record->HasProperty("TZDK"))
        record->SetPropValueByName("TZDK", FormatCurrency("#0.00", dlg.edtEdtTZDK->text().isEmpty()
                                                                       ? Currency()
                                                                       : Currency::parse(dlg.edtEdtTZDK->text().toStdString()).value_or(Currency())));
    if (record->HasProperty("QT"))
        record->SetPropValueByName("QT", FormatCurrency("#0.00", dlg.edtEdtQT->text().isEmpty()
                                                                     ? Currency()
                                                                     : Currency::parse(dlg.edtEdtQT->text().toStdString()).value_or(Currency())));
    // True tells the caller that the split was accepted; recalculating and redrawing are left to
    // it.
    return true;
}

}  // namespace qwt::nonres::views
