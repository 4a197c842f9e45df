#pragma once
// The agreement-deduction payment view ("税款缴纳", function "07-01-00-00"): the month's payable
// declaration batches with their arrears and late fees, paid one at a time under a three-party
// agreement chosen in the agreement dialog, then the wait and the payment result.
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "kernel/bo/paysums.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/pay.h"
#include "viewfw/baseforms.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

class Tfrm_PayTaxK7SKJNMain : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_PayTaxK7SKJNMain(QWidget* parent = nullptr);
    ~Tfrm_PayTaxK7SKJNMain() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    ITaxPayK7PCItems* Batches() const { return batches_.get(); }
    ITaxPayK7XYItems* Agreements() const { return agreements_.get(); }
    bool Initialised() const { return initialised_; }

    // The handlers, as the controls run them.
    void InitView();
    void btnTaxPayClick();
    void btnFeedBackClick();
    void btnSearchClick();
    // "导出全部" (all) or "导出所选".
    void ExportBatches(bool all);

    QLabel* lblSDYF = nullptr;  // children of the form
    QLabel* lblBBInfo = nullptr;
    QLabel* lblYBTSE = nullptr;
    QPushButton* btnTaxPay = nullptr;
    QPushButton* btnFeedBack = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnHistory = nullptr;
    QWidget* pnlSearch = nullptr;
    QComboBox* cbxSdyfQ = nullptr;
    QComboBox* cbxSdyfZ = nullptr;
    QPushButton* btnSearch = nullptr;
    QWidget* pnlVST = nullptr;
    QTimer* tmrInit = nullptr;
    QMenu* pmExport = nullptr;

protected:
    bool UpdateCurrentModule() override;

private:
    void BuildColumns();
    void FillMonthLists();
    bool CheckMonthRange();
    void ApplyQueryCondition();
    bool LoadAgreements();
    void RefreshArrears();
    // Downloads the arrears again and shows them.
    void ReloadBatches();
    void LoadDeclareInfos();
    void FillGrid();
    void CollectChecked();
    void SumChecked();
    std::string DeclareTypeOf(ITaxPayK7PCItem* batch) const;
    // AutoFeedBack with its message; false when it failed (the view then closes).
    bool RunAutoFeedBack(bool& payable);

    ComPtr<ITaxPayK7Manager> manager_;
    ComPtr<ITaxPayK7PCQueryCondition> condition_;
    ComPtr<ITaxPayK7PCItems> batches_;
    BatchTotals totals_;  // the footers, checked when the batches are shown
    ComPtr<ITaxPayK7PCItems> selection_;
    ComPtr<ITaxPayK7XYItems> agreements_;
    std::vector<ComPtr<IQWT_DeclareInfo>> declareInfos_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    bool initialised_ = false;
};

}  // namespace qwt::pay::views
