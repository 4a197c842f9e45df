#pragma once
// The UnionPay payment view (function "07-05-00-00"): per report of the current income month the
// tax still owed; one record paid on the UnionPay page opened in the desktop's browser, its
// result asked afterwards; records whose outcome is open refreshed by "更新状态".
#include <QTimer>
#include <memory>
#include <string>

#include "kernel/intf/payunion.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

// The UnionPay page of a payment content: the server of the network configuration below the
// sub-application's folder; empty (the reason logged) when it has none.
std::string UnionPayPageOf(const std::string& content);

class TfrmYLJKView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TfrmYLJKView(QWidget* parent = nullptr);
    ~TfrmYLJKView() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    ITaxPayYLJkxxItems* Records() const { return records_.get(); }
    bool Loaded() const { return loads_ > 0; }
    int Loads() const { return loads_; }

    void LoadData();
    void btnTaxPayClick();
    void btnFeedBackClick();

    QLabel* lblSDYF = nullptr;  // children of the form
    QPushButton* btnTaxPay = nullptr;
    QPushButton* btnFeedBack = nullptr;
    QTimer* tmrLoadData = nullptr;

protected:
    void FormShow() override;

private:
    void InitColumns();
    void DownloadQSXX();
    std::int32_t LoadJkxx();
    void ShowVSTGrid();
    void OpenYLUrl(ITaxPayYLJkxxItem* record, const std::string& content);
    std::vector<ComPtr<ITaxPayYLJkxxItem>> Checked();

    ComPtr<ITaxPayYLManager> manager_;
    ComPtr<ITaxPayYLJkxxItems> records_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    int loads_ = 0;
};

}  // namespace qwt::pay::views
