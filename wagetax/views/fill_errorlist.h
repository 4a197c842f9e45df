#pragma once
// The check-error list of the report fill view: the month's records whose payee base information
// fails the item's filling rules, with their error messages. The agent can delete them from the
// month in one step ("清除") or write the list to a text file.
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "viewfw/baseforms.h"

namespace qwt::grid {
class TVSTGridViewer;
}
namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::wagetax::views {

class Tfrm_ErrorTaxItemList : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    Tfrm_ErrorTaxItemList(const std::string& caption, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                          ComPtr<IQWT_YKYJ_TaxItems> items, QWidget* parent = nullptr);
    ~Tfrm_ErrorTaxItemList() override;

    void btnClearClick();
    void btnBtnSaveClick();

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    kit::TQWTSpeedButton* btn1 = nullptr;  // children of the form
    kit::TQWTSpeedButton* btnClear = nullptr;
    kit::TQWTSpeedButton* btnBtnSave = nullptr;
    QWidget* pnlDlgClient = nullptr;

protected:
    void FormShow() override;

private:
    void InitColumns();

    std::string caption_;
    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
    ComPtr<IQWT_YKYJ_TaxItems> items_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

// Shows the list modally only when it holds at least one record.
void ShowErrorTaxItemList(const std::string& caption, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                          ComPtr<IQWT_YKYJ_TaxItems> items);

}  // namespace qwt::wagetax::views
