#pragma once
// The four payment-list views of business income, built on one skeleton: a search panel (name,
// document number, report type, payment state), the load cycle (the items of the view's channel
// and the open states, their arrears downloaded, those not to pay here dropped) and the grid.
// Each view adds its channel's actions: agreement payment, bank-side vouchers, UnionPay, QR codes.
#include <QTimer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/bizpay.h"
#include "pay/views/widgets/paygrid.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtedit.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::biz {

using ListColumn = widgets::ColumnDef;

class TScjyPayListView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    ~TScjyPayListView() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    ISCJYTaxPayItems* Items() const { return items_.get(); }
    ISCJYQueryCondition* LastCondition() const { return lastCondition_.get(); }
    int Loads() const { return loads_; }

    // The load cycle, as the timer runs it.
    void LoadData();
    void btnSearchClick();
    void btnClearClick();

    QWidget* pnlSearch = nullptr;  // children of the form
    kit::TQWTEdit* edtEdtXM = nullptr;
    kit::TQWTEdit* edtEdtZZHM = nullptr;
    QComboBox* cbbBBLB = nullptr;
    QComboBox* cbbJKZT = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnSearch = nullptr;
    QTimer* tmrLoadData = nullptr;

protected:
    TScjyPayListView(const char* className, std::int32_t channel,
                     std::vector<std::pair<const char*, std::int32_t>> states, std::vector<ListColumn> columns,
                     QWidget* parent);
    // Where a view puts its action buttons (before "展开查询条件"), from its own constructor.
    QHBoxLayout* ActionBar() const { return actions_; }
    // The "温馨提示：" panel below the grid ("pnlTips"): each line made of parts, the marked ones
    // drawn in orange as the title is.
    using TipPart = std::pair<const char*, bool>;
    void AddTips(const std::vector<std::vector<TipPart>>& lines);
    // Whether an item's arrears are downloaded in this view.
    virtual bool WantsArrears(ISCJYTaxPayItem* item) = 0;
    // Steps of the cycle after the load: by default the arrears.
    virtual void AfterLoad() { DownloadQSXX(); }
    // Cell texts beyond the common columns.
    virtual std::string ExtraText(ISCJYTaxPayItem*, const std::string&) { return {}; }
    virtual void ShowVSTGrid();
    void FormShow() override;

    bool LoadTaxPayItems();
    void DownloadQSXX();
    // The items of the checked rows, in grid order.
    std::vector<ComPtr<ISCJYTaxPayItem>> Selected();
    // Sets each selected item's channel and asks whether it may pay; refusals joined behind "\n\r".
    ComPtr<ISCJYTaxPayItems> PayableSelection(std::string& refusals);
    void Reload() { tmrLoadData->start(); }
    std::string Trace(const char* routine) const;

    ComPtr<ISCJYTaxPayManager> manager_;
    ComPtr<ISCJYTaxPayItems> items_;
    ComPtr<ISCJYQueryCondition> lastCondition_;
    std::int32_t channel_;

private:
    void ResetSearch();
    std::string CellText(ISCJYTaxPayItem* item, const std::string& name);

    QHBoxLayout* actions_ = nullptr;  // in the form's layout
    std::string className_;
    std::vector<std::pair<const char*, std::int32_t>> states_;
    std::vector<ListColumn> columns_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    int loads_ = 0;
};

// Agreement payment ("15-01-00-00").
class TfrmSFXYJSView : public TScjyPayListView {
    Q_OBJECT
public:
    explicit TfrmSFXYJSView(QWidget* parent = nullptr);
    // The texts of an item's agreement accounts ("text1-text2"), the index of the chosen one
    // (-1 when none), and the choice of the account at an index (refused for a paid item).
    static std::vector<std::string> AccountTexts(ISCJYTaxPayItem* item, int& chosen);
    static void ChooseAccount(ISCJYTaxPayItem* item, int index);
    void btnTaxPayClick();
    void btnFeedBackClick();
    void btnGXSFXYClick();
    QPushButton* btnTaxPay = nullptr;
    QPushButton* btnFeedBack = nullptr;
    QPushButton* btnGXSFXY = nullptr;

protected:
    void AddButtons(QHBoxLayout* bar);
    bool WantsArrears(ISCJYTaxPayItem* item) override;
    void AfterLoad() override;
    std::string ExtraText(ISCJYTaxPayItem* item, const std::string& name) override;

private:
    void DownloadSFXY();
};

// Bank-side vouchers ("15-02-00-00").
class TfrmYHDCXJSView : public TScjyPayListView {
    Q_OBJECT
public:
    explicit TfrmYHDCXJSView(QWidget* parent = nullptr);
    void btnDYJSPZClick();
    void btnZFJSPZClick();
    QPushButton* btnDYJSPZ = nullptr;
    QPushButton* btnZFJSPZ = nullptr;

protected:
    void AddButtons(QHBoxLayout* bar);
    bool WantsArrears(ISCJYTaxPayItem* item) override;
    std::string ExtraText(ISCJYTaxPayItem* item, const std::string& name) override;
};

// UnionPay ("15-04-00-00").
class TfrmYLJSView : public TScjyPayListView {
    Q_OBJECT
public:
    explicit TfrmYLJSView(QWidget* parent = nullptr);
    void btnTaxPayClick();
    void btnFeedBackClick();
    QPushButton* btnTaxPay = nullptr;
    QPushButton* btnFeedBack = nullptr;

protected:
    void AddButtons(QHBoxLayout* bar);
    bool WantsArrears(ISCJYTaxPayItem* item) override;

private:
    void OpenYLUrl(ISCJYTaxPayItem* item, const std::string& content);
};

// QR codes ("15-05-00-00").
class TfrmSMJSView : public TScjyPayListView {
    Q_OBJECT
public:
    explicit TfrmSMJSView(QWidget* parent = nullptr);
    void btnSCEWMClick();
    QPushButton* btnSCEWM = nullptr;

protected:
    void AddButtons(QHBoxLayout* bar);
    bool WantsArrears(ISCJYTaxPayItem* item) override;
    void AfterLoad() override;
    void ShowVSTGrid() override;
    std::string ExtraText(ISCJYTaxPayItem* item, const std::string& name) override;
};

// The UnionPay reminder; true when the agent confirmed. "本月不再提示" is kept for the month
// whichever button closed it.
class Tfrm_YLJKHint : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_YLJKHint(QWidget* parent = nullptr);
    bool Answer() const { return answer_; }
    QCheckBox* chk1 = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCenter = nullptr;

private:
    void finish(bool answer);
    bool answer_ = false;
};
bool ShowFrmYLJKHint();

}  // namespace qwt::pay::biz
