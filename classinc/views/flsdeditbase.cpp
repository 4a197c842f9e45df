/*
 * Edits one classified-income record in a form shared by several item families, and adapts the
 * record manager's calls to the generic editor base. The constructor builds the controls,
 * SetParams then takes the manager and the default item code, and InitControls opens or closes
 * fields for the mode and needs a working record in add mode. Choosing a payee, an item or the
 * declaration mode may replace the working record, so those paths put the chosen item back before
 * SetDataToView redraws. The prompt text held in SDXM marks a record whose item is still open.
 */
#include "classinc/views/flsdeditbase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "classinc/views/ciaccess.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/currency.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/failurereport.h"

namespace qwt::classinc::views {

// ---- the family's calls -------------------------------------------------------------------------

std::string FLSDEditTraits::Caption(Manager* m) {
    std::string caption;
    m->GetSDXMName(caption);
    return caption;
}

// Returns 0 with a record in out, or -1 when the manager fails or gives none. An empty code, or
// one equal to the default of the record just made, needs no second call.
std::int32_t FLSDEditTraits::NewItem(Manager* m, ComPtr<Item>& out, const std::string& code) {
    out = nullptr;
    if (m->NewTaxItem(out) != 0 || !out) return -1;
    std::string made;
    out->GetSDXM(made);
    if (code.empty() || code == made) return 0;
    // A new record takes the given record's item when the family has it.
    out->SetSDXM(code);
    // out is not cleared before this call, unlike the first one, because the record passed in
    // carries the wanted code.
    if (m->NewTaxItem(out) != 0 || !out) return -1;
    return 0;
}

ComPtr<INsrItems> FLSDEditTraits::Payees(Manager* m) {
    ComPtr<INsrItems> list;
    m->GetNsrInfos(list);
    return list;
}

ComPtr<INsrItem> FLSDEditTraits::PayeeOf(Item* item) {
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    return payee;
}

// Empty when there is no declaration manager, so callers must accept a blank month.
std::string FLSDEditTraits::IncomeMonth() {
    std::string month;
    if (auto declare = GetFLSDDeclareManager()) declare->GetSDYF(month);
    return month;
}

std::string FLSDEditTraits::ColumnText(Manager* m, Item* item, const std::string& prop) {
    std::string text;
    m->GetDisplayValueByProp(item, prop, text);
    return text;
}

void FLSDEditTraits::UpdateBasicData(Manager* m, Item* item) {
    ComPtr<IInterface> record(item);
    m->UpdateTaxItemBasicData(record, nullptr, false);
}

// The record's own SAVETYPE tag is handed on as a parameter, so a tag of X gives "SAVETYPE=X;".
// The result 1 becomes 2 and every other code passes through unchanged; the property name the
// check reports is dropped.
std::int32_t FLSDEditTraits::Verify(Manager* m, Item* item) {
    std::string saveType, prop;
    item->GetTagValue("SAVETYPE", saveType);
    std::string params = "SAVETYPE=" + saveType + ";";
    const std::int32_t rc = m->VerifyObject(item, prop, params);
    // Hints alone do not block; the editor shows them with the errors.
    return rc == 1 ? 2 : rc;
}

// Looks the record up by its WYID key and not by pointer, so a different object with the same key
// still finds its place in the list.
int FLSDEditTraits::IndexOfRecord(Items* items, Item* item) {
    std::string wyid;
    item->GetWYID(wyid);
    return items->IndexOfKey(wyid);
}

// The reader is a member function of the code dictionary, called through a pointer, which lets a
// form list its items without fixed codes. Without a dictionary or a reader the code is empty.
std::string FLSDItemCode(SDXMReader reader) {
    std::string code;
    if (auto dict = viewfw::GetSDXMCodeDict(); dict && reader) (dict.get()->*reader)(code);
    return code;
}

// The limit itself counts as over: 9999999999999.99 passes, 10000000000000 does not. Text that
// does not parse is judged by its digits before the first point, other characters being skipped.
bool FLSDIncomeOverLimit(const std::string& text) {
    const auto value = Currency::parse(text);
    if (!value) {
        // Too many digits for an amount at all: past the limit; anything else is no number.
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits += c; else if (c == '.') break;
        // The limit has 14 digits, so 14 or more whole digits are past it. Text such as "abc"
        // leaves no digits and is not reported as over the limit.
        return digits.size() > 13;
    }
    return value->raw() >= Currency::fromInt(10000000000000LL).raw();
}

ComPtr<INsrItem> NewSummaryPayee() {
    auto register_ = TryGetTaxNsrManager();
    if (!register_) return nullptr;
    ComPtr<INsrItem> payee;
    register_->NewNsrItem(payee);
    if (!payee) return nullptr;
    std::string zzlx = "50", zzhm = "HZSB0000000000", xm = "汇总申报";
    if (auto dict = viewfw::GetZZLXCodeDict()) {
        std::string v;
        dict->GetHZSBKey(v);
        if (!v.empty()) zzlx = v;
        // Cleared so that a type key left in v cannot be taken for the document number if the next
        // call writes nothing.
        v.clear();
        dict->GetHZSBZJHM(v);
        if (!v.empty()) zzhm = v;
    }
    payee->SetZZLX(zzlx);
    payee->SetZZHM(zzhm);
    // The identifier is joined from the two values set above, after any dictionary override; with
    // the fallbacks it is "50_HZSB0000000000".
    payee->SetNSRID(zzlx + "_" + zzhm);
    payee->SetXM(xm);
    return payee;
}

// ---- the form -----------------------------------------------------------------------------------

TfrmFLSDEditBase::TfrmFLSDEditBase(const char* logClass, const char* comboName, std::vector<SDXMReader> items,
                                   const char* summaryGroup, QWidget* parent)
    : viewfw::TItemEditBase<FLSDEditTraits>(logClass, parent, {"关闭", {60, 32}}),
      items_(std::move(items)),
      summaryGroup_(summaryGroup ? summaryGroup : "") {
    // A payee's fresh record is made for the item chosen.
    freshRecordWithCode_ = true;
    // Runs after items_ and summaryGroup_ are set, since the form reads both: one fills the item
    // combo, the other decides whether the mode buttons exist.
    BuildForm(comboName);
}

TfrmFLSDEditBase::~TfrmFLSDEditBase() = default;

kit::TQWTEdit* TfrmFLSDEditBase::AddAmount(viewfw::TEditSection& s, const char* name, const char* caption,
                                           const char* prop, bool readOnly, int maxLength) {
    auto* e = AddMoney(s, name, caption, prop, false);
    e->SetInputStyle(kit::TInputStyle::IsFloat);
    e->SetDecimalLength(2);
    e->SetMaxLength(maxLength);
    if (readOnly) MakeReadOnly(e);
    return e;
}

// Forms without a summary group get no mode strip, and the other methods test rbSummary for null
// before touching any of its controls. Keep that test when adding code that uses them.
void TfrmFLSDEditBase::BuildForm(const char* comboName) {
    resize(999, 600);
    lblSysTitle->setText(QStringLiteral("分类所得"));
    if (!summaryGroup_.empty()) {
        pnlXnnsr = new QWidget(pnlNSRInfo);
        pnlXnnsr->setObjectName(QStringLiteral("pnlXnnsr"));
        auto* strip = new QHBoxLayout(pnlXnnsr);
        strip->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(QStringLiteral("申报方式："), pnlXnnsr);
        caption->setObjectName(QStringLiteral("lbl18"));
        strip->addWidget(caption);
        rbDetail = new kit::TQWTRadioButton(pnlXnnsr);
        rbDetail->setObjectName(QStringLiteral("rbDetail"));
        rbDetail->setText(QStringLiteral("明细申报"));
        // Checked before the signals are connected, so building the form does not start a mode
        // change while there is no record yet.
        rbDetail->setChecked(true);
        strip->addWidget(rbDetail);
        rbSummary = new kit::TQWTRadioButton(pnlXnnsr);
        rbSummary->setObjectName(QStringLiteral("rbSummary"));
        rbSummary->setText(QStringLiteral("汇总申报"));
        strip->addWidget(rbSummary);
        lbl_sumHint = new QLabel(QStringLiteral("(如需汇总申报，请先前往办税服务厅进行开通)"), pnlXnnsr);
        lbl_sumHint->setObjectName(QStringLiteral("lbl_sumHint"));
        lbl_sumHint->setStyleSheet(QStringLiteral("color:#999999;"));
        strip->addWidget(lbl_sumHint);
        strip->addStretch();
        pnlNSRInfo->layout()->addWidget(pnlXnnsr);
        // A click that selects a button runs the mode change; showing a stored mode blocks it.
        connect(rbDetail, &QRadioButton::toggled, this, [this](bool on) {
            // Switching modes toggles both buttons, one off and one on; reacting only to the one
            // going on gives a single mode change.
            if (on) DeclareModeClick(false);
        });
        connect(rbSummary, &QRadioButton::toggled, this, [this](bool on) {
            if (on) DeclareModeClick(true);
        });
    }
    auto* client = new QWidget(pnlContent);
    client->setObjectName(QStringLiteral("pnl_client"));
    new QVBoxLayout(client);
    contentLayout->addWidget(client);
    secIncome = NewSection(client, "pnlSRMS", "本期收入及免税收入");
    secDeduct = NewSection(client, "pnlKCJC", "扣除及减除");
    secTax = NewSection(client, "pnlSKJS", "税款计算");
    for (auto* t : {secIncome.title, secDeduct.title, secTax.title}) t->setProperty("Tag", 1);

    cbbEdtSDXM = AddCombo(secIncome, comboName, "所得项目：", "SDXM");
    edtEdtSRE = AddAmount(secIncome, "edtEdtSRE", "收入：", "SRE", false, 16);
    // textEdited fires for typing only, so amounts written by the code do not raise the limit
    // message.
    connect(edtEdtSRE, &QLineEdit::textEdited, this, [this] { edtEdtSREKeyUp(); });
    edtEdtMSSD = AddAmount(secIncome, "edtEdtMSSD", "免税收入：", "MSSD", false);
    edtEdtZYKCJZE = AddAmount(secDeduct, "edtEdtZYKCJZE", "准予扣除的捐赠额：", "ZYKCJZE", false);
    edtEdtKCJJCXMHJ = AddAmount(secDeduct, "edtEdtKCJJCXMHJ", "扣除及减除项目合计：", "KCJJCXMHJ", true, 11);
    edtEdtMSXMHJ = AddAmount(secDeduct, "edtEdtMSXMHJ", "免税项目合计：", "MSXMHJ", true, 11);
    ShowWithCaption(edtEdtMSXMHJ, false);
    edtEdtYNSSDE = AddAmount(secTax, "edtEdtYNSSDE", "应纳税所得额：", "YNSSDE", true, 11);
    cbbEdtSL = AddCombo(secTax, "cbbEdtSL", "税率：", "SL");
    cbbEdtSL->addItem(QStringLiteral("20.00"));
    edtEdtYNSE = AddAmount(secTax, "edtEdtYNSE", "应纳税额：", "YNSE", true, 11);
    edtEdtJMSE = AddAmount(secTax, "edtEdtJMSE", "减免税额：", "JMSE", false);
    edtEdtYingKJSE = AddAmount(secTax, "edtEdtYingKJSE", "应扣缴税额：", "YINGKJSE", true, 11);
    edtEdtYSBSE = AddAmount(secTax, "edtEdtYSBSE", "已缴税额：", "YKJSE", true, 11);
    edtEdtSJYNSE = AddAmount(secTax, "edtEdtSJYNSE", "应补（退）税额：", "YBTSE", true, 11);
    edtEdtBZ = AddText(secTax, "edtEdtBZ", "备注：", "BZ");
    edtEdtBZ->SetMaxLength(256);
    FillItemCombo();
}

// The prompt must stay at index 0, because WriteDataToQWTComboBox selects that index for an open
// or unlisted item. The names come from ItemEditItemName, the same function used there to find an
// entry again.
void TfrmFLSDEditBase::FillItemCombo() {
    QStringList names{QString::fromUtf8(viewfw::kItemEditPrompt)};
    for (SDXMReader reader : items_) names << QString::fromStdString(viewfw::ItemEditItemName(FLSDItemCode(reader)));
    SetComboItems(cbbEdtSDXM, names, 0);
}

// Ties each property name of the record to the control that shows it. Control names are no guide
// to the property: edtEdtYSBSE holds YKJSE and edtEdtSJYNSE holds YBTSE.
void TfrmFLSDEditBase::BindControls() {
    SetBindings({{"GH", edtGH},
                 {"XM", edtXM},
                 {"ZZHM", edtZZHM},
                 {"SRE", edtEdtSRE},
                 {"MSXMHJ", edtEdtMSXMHJ},
                 {"ZYKCJZE", edtEdtZYKCJZE},
                 {"YNSSDE", edtEdtYNSSDE},
                 {"SL", cbbEdtSL},
                 {"YNSE", edtEdtYNSE},
                 {"JMSE", edtEdtJMSE},
                 {"YBTSE", edtEdtSJYNSE},
                 {"MSSD", edtEdtMSSD},
                 {"KCJJCXMHJ", edtEdtKCJJCXMHJ},
                 {"BZ", edtEdtBZ},
                 {"YKJSE", edtEdtYSBSE},
                 {"YINGKJSE", edtEdtYingKJSE},
                 {"SDXM", cbbEdtSDXM}});
}

void TfrmFLSDEditBase::SetParams(const ComPtr<IQWT_FLSD_TaxItemManager>& manager,
                                 const ComPtr<IQWT_FLSD_TaxItem>& record) {
    viewfw::TItemEditBase<FLSDEditTraits>::SetParams(manager, record);
    // The family's first item is the default; a given record's own code then overrides it.
    // DeclareModeClick later puts sdxm_ back into the new record it creates.
    sdxm_ = items_.empty() ? std::string() : FLSDItemCode(items_.front());
    if (record) record->GetSDXM(sdxm_);
}

void TfrmFLSDEditBase::InitControls(std::int32_t mode, const std::string& caption) {
    MakeReadOnly(edtEdtYSBSE);
    cbbEdtSDXM->setEnabled(mode == viewfw::iemAdd);
    // A new record arrives with a default item, and the prompt replaces it so that the user has to
    // choose one.
    if (mode == viewfw::iemAdd) record_->SetSDXM(viewfw::kItemEditPrompt);
    if (rbSummary) {
        bool opened = false;
        // A missing dictionary counts as not opened: the summary button stays disabled and the
        // hint is shown. An opened group can still be chosen only while adding.
        if (auto dict = viewfw::GetHZSBKTXXCodeDict()) opened = dict->IsSummaryOpened(summaryGroup_);
        rbSummary->setEnabled(opened && mode == viewfw::iemAdd);
        lbl_sumHint->setVisible(!opened);
        rbDetail->setEnabled(mode == viewfw::iemAdd);
    }
    // Exempt income, relief and the donation deduction open once a payee is there.
    SetEnabledFreeIncome(mode == viewfw::iemModify);
    viewfw::TItemEditBase<FLSDEditTraits>::InitControls(mode, caption);
}

// Stays silent when there is no record, no error information or an empty message.
void TfrmFLSDEditBase::ShowCalcFailure() {
    std::string message;
    ComPtr<IErrorInfo> info;
    if (record_) record_->GetErrorInfo(info);
    if (info) info->GetErrorMsg(message);
    if (!message.empty()) GetUIService()->ShowInfo(message, 0);
}

void TfrmFLSDEditBase::SetControlEnabled(QWidget* control, bool enabled) {
    // Leaving early on an unchanged state means the change events are set up again only when a
    // control really switches.
    if (!control || control->isEnabled() == enabled) return;
    control->setEnabled(enabled);
    // A control a rule opens later takes part in the recalculation from then on.
    if (editMode_ != viewfw::iemView) SetViewChangeEvent(true);
}

void TfrmFLSDEditBase::SetEnabledFreeIncome(bool enabled) {
    SetControlEnabled(edtEdtMSSD, enabled);
    SetControlEnabled(edtEdtJMSE, enabled);
    SetControlEnabled(edtEdtZYKCJZE, enabled);
}

void TfrmFLSDEditBase::SetEditTextSilently(kit::TQWTEdit* edit, const QString& text) {
    // With signals blocked, text filled in by a rule is not taken for a change by the user and
    // starts no further recalculation.
    const QSignalBlocker block(edit);
    edit->setText(text);
}

// A blank text and the prompt both mean that nothing is chosen.
bool TfrmFLSDEditBase::ItemChosen() const {
    const QString text = cbbEdtSDXM->currentText().trimmed();
    return !text.isEmpty() && text != QString::fromUtf8(viewfw::kItemEditPrompt);
}

bool TfrmFLSDEditBase::SummaryMode() const { return rbSummary && rbSummary->isChecked(); }

// Loads the selected payee's record while keeping the user's item. The choice is read from the
// combo first, because the loaded record may bring another item.
void TfrmFLSDEditBase::DoNsrSelected(bool loadRecord, bool calculate) {
    if (loadRecord) SetEnabledFreeIncome(true);
    // The item chosen before the payee stays chosen.
    const std::string chosen = ItemChosen() ? viewfw::ItemEditItemCodeOf(cbbEdtSDXM->currentText().trimmed().toStdString())
                                            : std::string();
    // Without a chosen item the calculation is held back, whatever the caller asked for.
    LoadPayeeRecord(loadRecord, calculate && !chosen.empty());
    if (chosen.empty()) {
        record_->SetSDXM(viewfw::kItemEditPrompt);
    } else {
        std::string current;
        record_->GetSDXM(current);
        if (current != chosen) SwitchItem(chosen);
    }
    SetDataToView();
}

void TfrmFLSDEditBase::DisableNsrInput() {
    viewfw::TItemEditBase<FLSDEditTraits>::DisableNsrInput();
    cbbEdtSDXM->setEnabled(false);
    if (rbSummary) {
        std::string zzlx;
        record_->GetZZLX(zzlx);
        // Unblocked, the checks below would reach DeclareModeClick, which in add mode creates a
        // new record and resets the payee.
        const QSignalBlocker a(rbDetail), b(rbSummary);
        (zzlx == "50" ? rbSummary : rbDetail)->setChecked(true);
        rbDetail->setEnabled(false);
        rbSummary->setEnabled(false);
    }
    SetEnabledFreeIncome(editMode_ != viewfw::iemView);
}

void TfrmFLSDEditBase::DoDataChangeEvent(QWidget* control) {
    // Amounts typed before an item is chosen wait for it: choosing it reads them all.
    if (!ItemChosen()) return;
    if (control == cbbEdtSDXM) {
        // Against the item shown before: a record keeps its family's default until one is chosen.
        const std::string code = viewfw::ItemEditItemCodeOf(cbbEdtSDXM->currentText().trimmed().toStdString());
        // The income is copied only when the item really changes, so a repeated event for the same
        // item keeps an exempt amount the user has edited. The copy comes before the base call,
        // which then works with the new text.
        if (WhollyExempt(code) && code != shownItem_) SetEditTextSilently(edtEdtMSSD, edtEdtSRE->text());
        shownItem_ = code;
    } else if (control == edtEdtSRE && record_) {
        std::string current;
        record_->GetSDXM(current);
        // For a wholly exempt item the exempt amount follows each income change: an income of
        // 800.00 puts 800.00 there, replacing what was typed before.
        if (WhollyExempt(current)) SetEditTextSilently(edtEdtMSSD, edtEdtSRE->text());
    }
    viewfw::TItemEditBase<FLSDEditTraits>::DoDataChangeEvent(control);
}

void TfrmFLSDEditBase::SwitchItem(const std::string& code) {
    // The fresh record of the item replaces the working one: what the agent typed is read into it
    // again (the rate and the ratio are the new item's).
    SwitchSubItem(code, true);
    skipProps_ = {"SL", "SDXM", "JJBL"};
    ReadTypedEdits();
    // The exclusions hold for this one read only; left in place they would keep the rate and the
    // item out of later reads.
    skipProps_.clear();
    AfterItemSwitch(code);
}

// The item combo counts only in add mode and may replace the whole record; the other combos just
// store their text, except the prompt, which is no value.
void TfrmFLSDEditBase::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        const std::string prop = PropOf(combo);
        const std::string text = combo->currentText().trimmed().toStdString();
        if (prop == "SDXM") {
            if (editMode_ != viewfw::iemAdd) return;
            const std::string code = viewfw::ItemEditItemCodeOf(text);
            if (!code.empty()) sdxm_ = code;
            std::string current;
            record_->GetSDXM(current);
            // A code the record already has causes no switch, so reading the combo again does not
            // replace the record.
            if (!code.empty() && code != current) SwitchItem(code);
            return;
        }
        if (text == viewfw::kItemEditPrompt) return;
        SetPropText(prop, text);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", LogTag("ReadDataFromQWTComboBox"), e);
    }
}

void TfrmFLSDEditBase::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        const std::string prop = PropOf(combo);
        if (prop == "SDXM") {
            std::string code;
            record_->GetSDXM(code);
            // An open item is remembered as empty, so the first real choice differs from it and
            // counts as a change in DoDataChangeEvent.
            shownItem_ = code == viewfw::kItemEditPrompt ? std::string() : code;
            const QSignalBlocker block(combo);
            const int at = code == viewfw::kItemEditPrompt
                               ? 0
                               : combo->findText(QString::fromStdString(viewfw::ItemEditItemName(code)));
            // An item that is not in this form's list gives -1 and falls back to the prompt, after
            // which ItemChosen reports false.
            combo->setCurrentIndex(at < 0 ? 0 : at);
            return;
        }
        if (prop == "SL") {
            WriteRateCombo(combo, 0);
            return;
        }
        WriteComboValue(combo, PropText(prop));
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(LogTag("WriteDataToQWTComboBox") + e.what());
    }
}

void TfrmFLSDEditBase::AfterShowData() {
    if (!rbSummary || !record_) return;
    std::string zzlx;
    record_->GetZZLX(zzlx);
    // The document type alone is not enough: until the record has a payee, the boxes keep their
    // ordinary input hints.
    const bool summary = zzlx == "50" && FLSDEditTraits::PayeeOf(record_.get());
    edtGH->SetDefaultText(summary ? QString() : QStringLiteral("请输入工号"));
    edtXM->SetDefaultText(summary ? QStringLiteral("汇总申报") : QStringLiteral("请输入姓名"));
    edtZZHM->SetDefaultText(summary ? QString() : QStringLiteral("请输入证件号码"));
}

// Returns false when no item is chosen. The focus goes to the item combo, or to the name box when
// the combo is disabled and could not take it.
bool TfrmFLSDEditBase::CheckViewData() {
    if (!ItemChosen()) {
        GetUIService()->ShowInfo("请选择一个所得项目！", 0);
        (cbbEdtSDXM->isEnabled() ? static_cast<QWidget*>(cbbEdtSDXM) : edtXM)->setFocus();
        return false;
    }
    return true;
}

void TfrmFLSDEditBase::ResetForNextRecord() {
    record_->SetSDXM(viewfw::kItemEditPrompt);
    viewfw::TItemEditBase<FLSDEditTraits>::ResetForNextRecord();
    SetEnabledFreeIncome(false);
    // Signals are live here, so leaving summary mode also runs DeclareModeClick, which in add mode
    // drops the summary payee and reopens the identity boxes.
    if (rbDetail && !rbDetail->isChecked()) rbDetail->setChecked(true);
}

// Only warns; the typed text stays as it is.
void TfrmFLSDEditBase::edtEdtSREKeyUp() {
    if (FLSDIncomeOverLimit(edtEdtSRE->text().trimmed().toStdString()))
        GetUIService()->ShowInfo("超过最大值:10000000000000", 0);
}

void TfrmFLSDEditBase::DeclareModeClick(bool summary) {
    try {
        if (!rbSummary || editMode_ != viewfw::iemAdd) return;
        if (!CreateTaxItem()) throw std::runtime_error("创建TaxItemManager.NewTaxItem所得项目[" + sdxm_ + "]对象失败！");
        // The record is new, so the earlier choice has to be written into it again, or the prompt
        // when there was none.
        if (ItemChosen()) record_->SetSDXM(sdxm_);
        else record_->SetSDXM(viewfw::kItemEditPrompt);
        const bool enableBoxes = !summary;
        if (summary) {
            payee_ = NewSummaryPayee();
            std::string xm, zzhm;
            if (payee_) {
                payee_->GetXM(xm);
                payee_->GetZZHM(zzhm);
            }
            edtGH->SetText({});
            edtXM->SetText(QString::fromStdString(xm));
            edtZZHM->SetText(QString::fromStdString(zzhm));
            edtEdtZZLX->setText(QString::fromStdString(viewfw::ItemEditDocTypeName("50")));
        } else {
            payee_ = nullptr;
            for (auto* box : {edtGH, edtXM, edtZZHM}) box->SetText({});
            edtEdtZZLX->clear();
        }
        for (auto* box : {edtGH, edtXM, edtZZHM}) box->setEnabled(enableBoxes);
        SetEnabledFreeIncome(true);
        if (summary) {
            // Summary mode has no later payee selection to complete the record, so that happens
            // here, once payee_ and the boxes are filled.
            ReadBaseInfo();
            InitTaxItem(record_.get());
            // Set again after InitTaxItem so that the calculation below runs with the chosen item,
            // whatever the initialisation left in the record.
            if (ItemChosen()) record_->SetSDXM(sdxm_);
            if (ItemChosen() && CalcRecord() != 0) ShowCalcFailure();
        }
        // Comes last so that the view shows the calculated amounts; a failed calculation is
        // reported but does not prevent the redraw.
        SetDataToView();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换申报方式", LogTag("DeclareModeClick"), e);
    }
}

}  // namespace qwt::classinc::views
