#pragma once
// The editors of the four classified-income items on the family's editor: interest, dividends and
// bonuses (the reduced taxable ratio, wholly exempt bond interest, the lapsed pension item, summary
// declaration), property lease (taxes and fees, the deduction of expenses), incidental income
// (wholly exempt awards, summary declaration) and property transfer (the certificate of the
// property's cost and the rates and deductions it allows, the investment offset of equity).
#include "classinc/views/flsdeditbase.h"

namespace qwt::classinc::views {

class TfrmLGHEdit : public TfrmFLSDEditBase {
    Q_OBJECT
public:
    explicit TfrmLGHEdit(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FLSD_TaxItemManager>& manager, const ComPtr<IQWT_FLSD_TaxItem>& record) override;

    kit::TQWTComboBox* cbbEdtJJBL = nullptr;  // a child of the form

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    void DoDataChangeEvent(QWidget* control) override;
    bool WhollyExempt(const std::string& code) const override;
    viewfw::TUnsavedAnswer AskUnsaved() override;

private:
    bool RatioItem(const std::string& code) const;
    void ApplySaveState();
};

class TfrmQTCCZLEdit : public TfrmFLSDEditBase {
    Q_OBJECT
public:
    explicit TfrmQTCCZLEdit(QWidget* parent = nullptr);

    kit::TQWTEdit* edtEdtYXKCSF = nullptr;  // children of the form
    kit::TQWTEdit* edtEdtFYKCBZ = nullptr;

protected:
    void BindControls() override;
};

class TfrmORSDEdit : public TfrmFLSDEditBase {
    Q_OBJECT
public:
    explicit TfrmORSDEdit(QWidget* parent = nullptr);

protected:
    bool WhollyExempt(const std::string& code) const override;
};

class TfrmCCZRSDEdit : public TfrmFLSDEditBase {
    Q_OBJECT
public:
    explicit TfrmCCZRSDEdit(QWidget* parent = nullptr);

    void rbYESClick();
    void rbNOClick();

    kit::TQWTRadioButton* rbYES = nullptr;  // children of the form
    kit::TQWTRadioButton* rbNO = nullptr;
    kit::TQWTEdit* edtEdtCCYZ = nullptr;
    kit::TQWTEdit* edtEdtYXKCSF = nullptr;
    kit::TQWTEdit* edtEdtTZDK = nullptr;
    kit::TQWTEdit* edtEdtQT = nullptr;
    kit::TQWTEdit* edtEdtSQKCXMHJ = nullptr;

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    void AfterShowData() override;
    void AfterItemSwitch(const std::string& code) override;

private:
    bool WithCertificate() const;
};

}  // namespace qwt::classinc::views
