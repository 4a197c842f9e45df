#pragma once
// The edit dialogs of the employment-type incomes: normal wages and several months' bonus of an
// individual without domicile and equity-incentive income, each with the applicable formula of
// the non-resident wage rules and income entered as monthly details, and the one-off compensation
// for terminating a labour contract with its tax-free limit.
#include <string>

#include "kernel/rtl/currency.h"
#include "nonres/views/fjmeditbase.h"

class QLabel;

namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::nonres::views {

// The formula combo, its guide and the detail entry the three formula dialogs share.
class TfrmFJMFormulaEdit : public TfrmFJMEditBase {
    Q_OBJECT
public:
    // firstRateWhenMissing: a rate not in the list selects the first item (else none).
    TfrmFJMFormulaEdit(const char* logClass, QWidget* parent, bool firstRateWhenMissing);

    void Label13Click();
    void btnLLMXClick();

    kit::TQWTComboBox* cbxSYGS = nullptr;  // children of the form
    QLabel* Label13 = nullptr;
    kit::TQWTSpeedButton* btnLLMX = nullptr;

protected:
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    void BeforeShowControl(QWidget* control) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void WriteFormula();
    // The formula of a shown name as the record keeps it (its code); the prompt and any name the
    // dictionary does not know clear it.
    void SetFormulaFromName(const std::string& name);
    bool firstRateWhenMissing_;
};

class TfrmEditWJRZCGZXJ : public TfrmFJMFormulaEdit {
    Q_OBJECT
public:
    explicit TfrmEditWJRZCGZXJ(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

protected:
    void BindControls() override;
};

class TfrmFJMEditWJRYSYJJ : public TfrmFJMFormulaEdit {
    Q_OBJECT
public:
    explicit TfrmFJMEditWJRYSYJJ(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

protected:
    void BindControls() override;
};

class TfrmEditGPQQXQSR : public TfrmFJMFormulaEdit {
    Q_OBJECT
public:
    explicit TfrmEditGPQQXQSR(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

    kit::TQWTEdit* edtLJXQSR = nullptr;  // a child of the form

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
};

class TfrmEditJCLDHTYCXBC : public TfrmFJMEditBase {
    Q_OBJECT
public:
    explicit TfrmEditJCLDHTYCXBC(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;
    Currency TaxFreeLimit() const { return limit_; }

    kit::TQWTComboBox* cbbEdtSJGZNXS = nullptr;  // a child of the form, hidden

protected:
    void BindControls() override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    void SetUserChangeColumn(const std::string& prop) override;

private:
    Currency limit_;
};

}  // namespace qwt::nonres::views
