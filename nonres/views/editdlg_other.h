/*
 * Declares four record editors that plug into the flow of TfrmFJMSubItemEdit through virtual
 * overrides instead of running one of their own. Each takes its manager and record in SetParams,
 * ties columns to controls in BindControls, and moves combo values with a pair of methods:
 * ReadData takes the choice out of the combo, WriteData puts the stored value into it. The forms
 * differ in the extra controls they add and in the further hooks they replace.
 */
#pragma once
// The edit dialogs of the classified incomes entered per sub-item: interest, dividends and bonuses;
// incidental income; property lease; property transfer with its cost-basis voucher.
#include <string>

#include "nonres/views/editdlg_labour.h"

namespace qwt::kit {
// Only pointers to these controls are held here, so forward declarations are enough; code that
// calls into them must include the control headers.
class TQWTRadioButton;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::nonres::views {

// The one form here that replaces AskUnsaved and filters events itself.
class TfrmEditLGH : public TfrmFJMSubItemEdit {
    Q_OBJECT
public:
    explicit TfrmEditLGH(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

    // These pointers do not own the controls: the Qt parent deletes them, so the form must not.
    kit::TQWTComboBox* cbbXDSL = nullptr;  // children of the form
    kit::TQWTEdit* edtEdtXDJM = nullptr;
    kit::TQWTComboBox* cbbEdtJJBL = nullptr;
    kit::TQWTComboBox* cbbEdtNCXYS = nullptr;  // hidden

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    viewfw::TUnsavedAnswer AskUnsaved() override;
    // Returning true swallows the event before the watched control sees it.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ApplySaveLock();
    void BeforeChange(QWidget* control);
    // The list's backing array lives only for the call, so the list must not be kept.
    bool IsCode(const std::string& code, std::initializer_list<const char*> builtins) const;
};

// Adds no public controls or state; it differs from its base only in the overrides.
class TfrmEditORSD : public TfrmFJMSubItemEdit {
    Q_OBJECT
public:
    explicit TfrmEditORSD(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
};

// InitControls is not overridden, so the base's handling of the edit mode applies unchanged.
class TfrmEditQTCCZL : public TfrmFJMSubItemEdit {
    Q_OBJECT
public:
    explicit TfrmEditQTCCZL(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

    kit::TQWTEdit* edtEdtYXKCSF = nullptr;  // a child of the form

protected:
    void BindControls() override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
};

class TfrmEditCCZRSD : public TfrmFJMSubItemEdit {
    Q_OBJECT
public:
    explicit TfrmEditCCZRSD(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

    // These handlers are not declared under "slots", so they must be connected by member pointer
    // or lambda; the string-based SLOT() form would not find them.
    void rbYESClick();
    void rbNOClick();
    // The split of the other deductions (its button is not shown in this layout).
    void btnQTHJClick();

    kit::TQWTEdit* edtEdtYXKCSF = nullptr;  // children of the form
    kit::TQWTEdit* edtEdtCCYZ = nullptr;
    kit::TQWTEdit* edtEdtSQKCXMHJ = nullptr;
    kit::TQWTRadioButton* rbYES = nullptr;
    kit::TQWTRadioButton* rbNO = nullptr;
    kit::TQWTSpeedButton* btnQTHJ = nullptr;

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    void AfterShowData() override;
    void DisableNsrInput() override;
    bool Hookable(QWidget* control) const override;

private:
    bool Voucher() const;
    bool IsAuction(const std::string& code) const;
    void ApplyVoucherRule();
};

}  // namespace qwt::nonres::views
