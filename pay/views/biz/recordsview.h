#pragma once
// The business-income payment records ("15-03-00-00"): the payments of a range of tax periods,
// exported to a workbook, and tax-paid certificates requested and saved for chosen payments.
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "kernel/intf/bizpay.h"
#include "kernel/intf/payees.h"
#include "pay/core/rules/bizrules.h"
#include "viewfw/controls/msghint.h"
#include "viewfw/baseforms.h"

class QComboBox;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}
namespace qwt::kit {
class TIntelligentSearch;
class TqxMosselDateEdit;
}

namespace qwt::pay::biz {

class TfrmJKJLCXView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TfrmJKJLCXView(QWidget* parent = nullptr);
    ~TfrmJKJLCXView() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    // "查询": the period checks, each refusal shown on its month; then the load.
    void btnQueryClick();
    void LoadRecords();
    void btnExportClick();
    void btnWSZMKJClick();
    // "重置" and the view's start: the default period, the report types, the payees to search.
    void InitSearchCondition();
    // The document-number balloon of the row and column under a grid point (viewport co-ordinates).
    void ShowNumberHint(const QPoint& at);
    kit::TControlMsgHint* NumberHint() const { return hint_; }
    // How often the servers were asked for records (for the tests).
    int ServerLoads() const { return serverLoads_; }
    // How often the records were loaded, from the kept answer or the servers (for the tests).
    int Loads() const { return loads_; }

    kit::TqxMosselDateEdit* dtSKSSQQ = nullptr;  // children of the form: months "yyyy.m"
    kit::TqxMosselDateEdit* dtSKSSQZ = nullptr;
    QComboBox* cbbBBLB = nullptr;
    kit::TIntelligentSearch* igsName = nullptr;
    kit::TIntelligentSearch* igsZJHM = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnWSZMKJ = nullptr;

private:
    std::string MonthOf(kit::TqxMosselDateEdit* edit) const;
    void OnCompleteSelect(const QVariant& data);
    void AskServers(const RecordsQuery& query);
    void ReleaseHint();

    ComPtr<ISCJYTaxPayManager> manager_;
    ComPtr<ISCJYPayRecords> records_;  // the last server call's records
    std::vector<ComPtr<ISCJYPayRecord>> shown_;
    RecordsQuery last_;
    std::int32_t lastResult_ = -1;
    std::vector<ComPtr<INsrItem>> payees_;  // the search boxes' candidates
    ComPtr<INsrItem> chosen_;
    std::string shownFor_;  // the payee id the shown list is filtered for ("" everybody)
    QPointer<kit::TControlMsgHint> hint_;
    QRect hintRect_;
    int serverLoads_ = 0;
    int loads_ = 0;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

}  // namespace qwt::pay::biz
