/*
 * Builds the four item editors on the common classified-income form, each with its own income
 * items, caption and extra fields. The record holds the state: the combos are filled from it, and
 * the certificate radios write to it before the form is refreshed. The interest editor ties its
 * ratio combo and the Save button to the chosen item, while the property-transfer editor lets the
 * certificate flag decide which amounts and rates are open. Overrides that extend a base step
 * mostly run the base first, because they read what it has set up.
 */
#include "classinc/views/flsdedits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"

namespace qwt::classinc::views {

namespace flsdedits {

using D = ISDXMCodeDict;

bool IsOneOf(const std::string& code, std::initializer_list<SDXMReader> readers) {
    // Without this, an empty code would match any reader whose own code comes back empty.
    if (code.empty()) return false;
    for (SDXMReader reader : readers)
        if (FLSDItemCode(reader) == code) return true;
    return false;
}

}  // namespace flsdedits

using namespace flsdedits;

// ---- interest, dividends and bonuses ----------------------------------------------------------

TfrmLGHEdit::TfrmLGHEdit(QWidget* parent)
    : TfrmFLSDEditBase("TfrmLGHEdit", "cbbEdtSDXM",
                       {&D::Get0701DM, &D::Get0702DM, &D::Get0703DM, &D::Get0704DM, &D::Get0705DM, &D::Get0706DM,
                        &D::Get0707DM, &D::Get0708DM, &D::Get0709DM, &D::Get0799DM},
                       "0700", parent) {
    lblSysTitle->setText(QStringLiteral("利息股息红利"));
    cbbEdtJJBL = AddCombo(secIncome, "cbbEdtJJBL", "减按计税比例：", "JJBL");
    // Starts closed; it opens only for the items RatioItem accepts, either when the record is
    // shown or when another item is chosen.
    cbbEdtJJBL->setEnabled(false);
}

// The save state is worked out from sdxm_, so it is applied only after the base has taken over the
// record. InitControls applies it again after its own base call.
void TfrmLGHEdit::SetParams(const ComPtr<IQWT_FLSD_TaxItemManager>& manager, const ComPtr<IQWT_FLSD_TaxItem>& record) {
    TfrmFLSDEditBase::SetParams(manager, record);
    ApplySaveState();
}

void TfrmLGHEdit::BindControls() {
    TfrmFLSDEditBase::BindControls();
    AddBinding("JJBL", cbbEdtJJBL);
}

// The items whose taxable ratio the user may choose; for the others the combo stays disabled.
bool TfrmLGHEdit::RatioItem(const std::string& code) const {
    return IsOneOf(code, {&D::Get0701DM, &D::Get0702DM, &D::Get0709DM});
}

bool TfrmLGHEdit::WhollyExempt(const std::string& code) const {
    // Government, financial and local government bond interest is exempt as a whole.
    return IsOneOf(code, {&D::Get0704DM, &D::Get0705DM, &D::Get0706DM});
}

void TfrmLGHEdit::ApplySaveState() {
    // The lapsed pension item is shown, never saved.
    if (btnSave) btnSave->setEnabled(!IsOneOf(sdxm_, {&D::Get0708DM}));
}

void TfrmLGHEdit::InitControls(std::int32_t mode, const std::string& caption) {
    TfrmFLSDEditBase::InitControls(mode, caption);
    ApplySaveState();
}

viewfw::TUnsavedAnswer TfrmLGHEdit::AskUnsaved() {
    // With Save disabled the record cannot be saved, so the question is answered as "don't save"
    // without being asked.
    if (!btnSave->isEnabled()) return viewfw::TUnsavedAnswer::DontSave;
    return TfrmFLSDEditBase::AskUnsaved();
}

void TfrmLGHEdit::DoDataChangeEvent(QWidget* control) {
    if (control == cbbEdtSDXM && ItemChosen()) {
        // The record puts its ratio back to 100 when its item changes: the combo is not read back.
        skipProps_.push_back("JJBL");
        // Read from the combo's text because the base handler has not run yet, and sdxm_ may still
        // name the previous item.
        const std::string code = viewfw::ItemEditItemCodeOf(cbbEdtSDXM->currentText().trimmed().toStdString());
        SetControlEnabled(cbbEdtJJBL, RatioItem(code));
        btnSave->setEnabled(!IsOneOf(code, {&D::Get0708DM}));
    }
    TfrmFLSDEditBase::DoDataChangeEvent(control);
}

void TfrmLGHEdit::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    TfrmFLSDEditBase::ReadDataFromQWTComboBox(combo);
    // While the combo shows its prompt, Save is enabled whatever sdxm_ still holds; only a chosen
    // Get0708DM item disables it.
    if (combo == cbbEdtSDXM) btnSave->setEnabled(!IsOneOf(sdxm_, {&D::Get0708DM}) || !ItemChosen());
}

void TfrmLGHEdit::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    if (combo != cbbEdtJJBL) {
        TfrmFLSDEditBase::WriteDataToQWTComboBox(combo);
        return;
    }
    try {
        auto lgh = record_.as<IQWT_FLSD_TaxItemLGH>();
        if (!lgh) return;
        // Signals stay blocked for the whole refill, so clearing and selecting are not taken for a
        // choice by the user.
        const QSignalBlocker block(combo);
        combo->clear();
        std::string list;
        std::int32_t index = 0;
        if (lgh->GetJJBLList(list, index) != 0) return;
        combo->addItems(QString::fromStdString(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        combo->setCurrentIndex(index);
        // The record's own ratio wins over the index that came with the list: a ratio of 50 is
        // looked up as the text "50". If the list lacks it, the list's index stands.
        const int at = combo->findText(QString::number(lgh->GetJJBL().raw() / Currency::Scale));
        if (at >= 0) combo->setCurrentIndex(at);
        // In view mode the combo's enabled state is left alone.
        if (editMode_ != viewfw::iemView) {
            std::string code;
            record_->GetSDXM(code);
            SetControlEnabled(combo, RatioItem(code));
        }
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(LogTag("WriteDataToQWTComboBox") + e.what());
    }
}

// ---- property lease ---------------------------------------------------------------------------

TfrmQTCCZLEdit::TfrmQTCCZLEdit(QWidget* parent)
    : TfrmFLSDEditBase("TfrmQTCCZLEdit", "cbxEdtSDXM", {&D::Get0801DM, &D::Get0899DM}, "", parent) {
    lblSysTitle->setText(QStringLiteral("财产租赁所得"));
    edtEdtYXKCSF = AddAmount(secDeduct, "edtEdtYXKCSF", "允许扣除的税费：", "YXKCSF", false);
    // Read-only: the user sees this amount but types only the taxes and fees above.
    edtEdtFYKCBZ = AddAmount(secDeduct, "edtEdtFYKCBZ", "减除费用：", "JCFY", true);
}

void TfrmQTCCZLEdit::BindControls() {
    TfrmFLSDEditBase::BindControls();
    // Bindings go by property name, so JCFY belongs to edtEdtFYKCBZ although the two names differ.
    AddBinding("YXKCSF", edtEdtYXKCSF);
    AddBinding("JCFY", edtEdtFYKCBZ);
}

// ---- incidental income ------------------------------------------------------------------------

TfrmORSDEdit::TfrmORSDEdit(QWidget* parent)
    : TfrmFLSDEditBase("TfrmORSDEdit", "cbbEdtSDXM",
                       {&D::Get1001DM, &D::Get1002DM, &D::Get1003DM, &D::Get1004DM, &D::Get1005DM, &D::Get1006DM,
                        &D::Get1008DM, &D::Get1099DM},
                       "1000", parent) {
    // This editor adds no fields of its own; it differs from the base by its items, its summary
    // group and the exemption rule below.
    lblSysTitle->setText(QStringLiteral("偶然所得"));
}

bool TfrmORSDEdit::WhollyExempt(const std::string& code) const {
    // Provincial and ministerial awards, awards of international organisations, for courage and for
    // reporting crimes are exempt as a whole.
    return IsOneOf(code, {&D::Get1001DM, &D::Get1002DM, &D::Get1003DM, &D::Get1004DM});
}

// ---- property transfer ------------------------------------------------------------------------

TfrmCCZRSDEdit::TfrmCCZRSDEdit(QWidget* parent)
    : TfrmFLSDEditBase("TfrmCCZRSDEdit", "cbbEdtSDXM", {&D::Get0904DM, &D::Get0905DM, &D::Get0999DM}, "", parent) {
    lblSysTitle->setText(QStringLiteral("财产转让所得"));
    // Radio buttons with the same parent exclude each other in Qt. Their own panel keeps this pair
    // from clearing, or being cleared by, other radio buttons on the form.
    auto* proof = new QWidget(secIncome.panel);
    proof->setObjectName(QStringLiteral("pnlSFTGCCYZ"));
    auto* row = new QHBoxLayout(proof);
    row->setContentsMargins(0, 0, 0, 0);
    rbYES = new kit::TQWTRadioButton(proof);
    rbYES->setObjectName(QStringLiteral("rbYES"));
    rbYES->setText(QStringLiteral("是"));
    rbNO = new kit::TQWTRadioButton(proof);
    rbNO->setObjectName(QStringLiteral("rbNO"));
    rbNO->setText(QStringLiteral("否"));
    row->addWidget(rbYES);
    row->addWidget(rbNO);
    row->addStretch();
    AddField(secIncome, proof, "pnlSFTGCCYZ", "是否提供财产原值凭证：");
    edtEdtCCYZ = AddAmount(secDeduct, "edtEdtCCYZ", "财产原值：", "CCYZ", false);
    edtEdtYXKCSF = AddAmount(secDeduct, "edtEdtYXKCSF", "允许扣除的税费：", "YXKCSF", false);
    edtEdtTZDK = AddAmount(secDeduct, "edtEdtTZDK", "投资抵扣：", "TZDK", false);
    edtEdtQT = AddAmount(secDeduct, "edtEdtQT", "其他：", "QT", false, 11);
    edtEdtSQKCXMHJ = AddAmount(secDeduct, "edtEdtSQKCXMHJ", "税前扣除项目合计：", "SQKCXMHJ", true);
    // The total is hidden along with its caption, yet it stays bound to SQKCXMHJ in BindControls.
    ShowWithCaption(edtEdtSQKCXMHJ, false);
    // A change toggles both buttons, one off and one on; acting only on "on" runs one handler per
    // change.
    connect(rbYES, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbYESClick();
    });
    connect(rbNO, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbNOClick();
    });
}

void TfrmCCZRSDEdit::BindControls() {
    TfrmFLSDEditBase::BindControls();
    AddBinding("CCYZ", edtEdtCCYZ);
    AddBinding("YXKCSF", edtEdtYXKCSF);
    AddBinding("SQKCXMHJ", edtEdtSQKCXMHJ);
    AddBinding("QT", edtEdtQT);
    AddBinding("TZDK", edtEdtTZDK);
}

// Any value but "1", an empty one included, counts as having no certificate.
bool TfrmCCZRSDEdit::WithCertificate() const { return PropText("SFTGCCYZPZ") == "1"; }

void TfrmCCZRSDEdit::InitControls(std::int32_t mode, const std::string& caption) {
    TfrmFLSDEditBase::InitControls(mode, caption);
    // Checking a button by code also emits toggled. Unblocked, preselecting rbNO would run
    // rbNOClick and set the record's deductions to 0.
    const QSignalBlocker a(rbYES), b(rbNO);
    (WithCertificate() ? rbYES : rbNO)->setChecked(true);
    if (mode == viewfw::iemView) {
        rbYES->setEnabled(false);
        rbNO->setEnabled(false);
    }
}

void TfrmCCZRSDEdit::AfterItemSwitch(const std::string& code) {
    // Auction income starts without the certificate; every other transfer counts as having it.
    SetPropText("SFTGCCYZPZ", IsOneOf(code, {&D::Get0904DM}) ? "0" : "1");
}

void TfrmCCZRSDEdit::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    if (PropOf(combo) != "SL") {
        TfrmFLSDEditBase::WriteDataToQWTComboBox(combo);
        return;
    }
    try {
        std::string list;
        std::int32_t index = 0;
        if (record_->GetSLList(list, index) != 0) return;
        QStringList rates = QString::fromStdString(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const bool auction = IsOneOf(sdxm_, {&D::Get0904DM});
        // The choice goes by position: of rates A, B, C the certificate leaves only C, and its
        // absence leaves A and B. A list of fewer than three is used whole.
        if (auction && rates.size() >= 3) {
            // With the certificate the auction is taxed at 20 %; without it at 3 % or 2 % of the income.
            if (WithCertificate()) rates = {rates.at(2)};
            else rates.removeAt(2);
        }
        SetComboItems(combo, rates, 0);
        const QSignalBlocker block(combo);
        // A rate the record holds but the shortened list no longer offers gives way to the first
        // entry.
        const int at = combo->findText(QString::fromStdString(PropText("SL")));
        combo->setCurrentIndex(at >= 0 ? at : 0);
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(LogTag("WriteDataToQWTComboBox") + e.what());
    }
}

void TfrmCCZRSDEdit::AfterShowData() {
    TfrmFLSDEditBase::AfterShowData();
    if (!record_) return;
    std::string code;
    record_->GetSDXM(code);
    // For items other than the auction only "yes" remains to be seen, so the certificate cannot be
    // declined there.
    rbNO->setVisible(IsOneOf(code, {&D::Get0904DM}));
    const bool with = WithCertificate();
    {
        const QSignalBlocker a(rbYES), b(rbNO);
        (with ? rbYES : rbNO)->setChecked(true);
    }
    if (editMode_ == viewfw::iemView) return;
    for (QWidget* e : {static_cast<QWidget*>(edtEdtCCYZ), static_cast<QWidget*>(edtEdtYXKCSF),
                       static_cast<QWidget*>(edtEdtQT)})
        SetControlEnabled(e, with);
    // The rate is open exactly when the original value, taxes and other costs are closed, and the
    // reverse. The investment deduction depends on the item alone, not on the certificate.
    SetControlEnabled(cbbEdtSL, !with);
    SetControlEnabled(edtEdtTZDK, IsOneOf(code, {&D::Get0905DM}));
}

void TfrmCCZRSDEdit::rbYESClick() {
    // Toggles that arrive while a data change is being handled are ignored, so the handlers do not
    // re-enter each other.
    if (!record_.as<IQWT_FLSD_TaxItemCCZRSD>() || inDataChange_) return;
    // The flag comes first because both the rate list and the enabled fields are worked out from
    // it. The change is then passed on as if the original value had been edited.
    SetPropText("SFTGCCYZPZ", "1");
    WriteDataToQWTComboBox(cbbEdtSL);
    AfterShowData();
    DoDataChangeEvent(edtEdtCCYZ);
}

void TfrmCCZRSDEdit::rbNOClick() {
    if (!record_.as<IQWT_FLSD_TaxItemCCZRSD>() || inDataChange_) return;
    SetPropText("SFTGCCYZPZ", "0");
    // These deductions need the certificate, so they are cleared in the record and not merely
    // disabled. An original value of 8000 becomes 0, and choosing "yes" again does not bring it
    // back.
    for (const char* prop : {"CCYZ", "YXKCSF", "QT"}) SetPropText(prop, "0");
    DoShowData(nullptr);
    DoDataChangeEvent(edtEdtCCYZ);
}

}  // namespace qwt::classinc::views
