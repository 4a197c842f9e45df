#pragma once
// The edit dialogs of the annual one-off bonus (the month's wage difference shown, the deductible
// taxes and fees typed) and of the tax-deferred commercial pension (a quarter of the income exempt,
// proposed when the income is left).
#include "nonres/views/fjmeditbase.h"

namespace qwt::nonres::views {

class TfrmFJMEditQNJ : public TfrmFJMEditBase {
    Q_OBJECT
public:
    explicit TfrmFJMEditQNJ(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

    kit::TQWTEdit* edtEdtYGZXJYJCFYBZCE = nullptr;  // children of the form
    kit::TQWTEdit* edtEdtYXKCSF = nullptr;

protected:
    void BindControls() override;
};

class TfrmFJMEditSSDYXSYYLJ : public TfrmFJMEditBase {
    Q_OBJECT
public:
    explicit TfrmFJMEditSSDYXSYYLJ(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

    // Leaving the income: the exempt income becomes the record's minimum, a quarter of the income.
    void edtEdtSREExit();
    // Leaving the exempt income: the edit shows what the record keeps.
    void edtEdtMSSDExit();

protected:
    void AfterFormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace qwt::nonres::views
