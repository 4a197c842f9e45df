#pragma once
// The business-income payment records ("15-03-00-00"): the payments of a range of tax periods,
// exported to a workbook, and tax-paid certificates requested and saved for chosen payments.
#include <QTimer>
#include <memory>
#include <string>

#include "kernel/intf/bizpay.h"
#include "viewfw/baseforms.h"

class QComboBox;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::biz {

class TfrmJKJLCXView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TfrmJKJLCXView(QWidget* parent = nullptr);
    ~TfrmJKJLCXView() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    void LoadRecords();
    void btnExportClick();
    void btnWSZMKJClick();

    QComboBox* dtSKSSQQ = nullptr;  // children of the form: months "yyyy.m"
    QComboBox* dtSKSSQZ = nullptr;
    QComboBox* cbbBBLB = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnWSZMKJ = nullptr;

private:
    std::string MonthOf(QComboBox* box) const;

    ComPtr<ISCJYTaxPayManager> manager_;
    ComPtr<ISCJYPayRecords> records_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

}  // namespace qwt::pay::biz
