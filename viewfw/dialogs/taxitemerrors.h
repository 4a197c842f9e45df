#pragma once
// The check-error list of the paged list views of every family: the month's records whose payee
// base information fails the item's filling rules, with their error messages. The agent can
// delete them from the month in one step ("清除") or write the list to a text file. What a family
// shows (its columns, its cells) and how it deletes come from the caller.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "viewfw/baseforms.h"

namespace qwt::grid {
class TVSTGridViewer;
struct IPropValue;
}  // namespace qwt::grid
namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::viewfw {

struct TaxItemErrorColumn {
    const char* caption;
    const char* prop;
    int width;
    bool right;
};

// Deletes the listed records from the month: the manager's result (0 done) and its error
// information for the result box.
using TaxItemErrorClearFn = std::function<std::int32_t(ComPtr<IErrorInfo>& info)>;

class Tfrm_ErrorTaxItemList : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    Tfrm_ErrorTaxItemList(const std::string& caption, std::vector<TaxItemErrorColumn> columns,
                          ComPtr<grid::IPropValue> cells, std::vector<ComPtr<IInterface>> rows,
                          TaxItemErrorClearFn clear, QWidget* parent = nullptr);
    ~Tfrm_ErrorTaxItemList() override;

    // Asks, deletes, shows the result; closes with 1 when the records were deleted.
    void btnClearClick();
    // Writes the list as text, a tab between cells; true only when a file was written.
    bool btnBtnSaveClick();

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    kit::TQWTSpeedButton* btn1 = nullptr;  // children of the form
    kit::TQWTSpeedButton* btnClear = nullptr;
    kit::TQWTSpeedButton* btnBtnSave = nullptr;
    QWidget* pnlDlgClient = nullptr;

protected:
    void FormShow() override;

private:
    void InitColumns();

    std::vector<TaxItemErrorColumn> columns_;
    ComPtr<grid::IPropValue> cells_;
    std::vector<ComPtr<IInterface>> rows_;
    TaxItemErrorClearFn clear_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

// Shows the list modally only when it holds at least one row: 0 when nothing was shown, 1 when
// the records were deleted, 2 when closed.
int ShowTaxItemErrorList(const std::string& caption, std::vector<TaxItemErrorColumn> columns,
                         ComPtr<grid::IPropValue> cells, std::vector<ComPtr<IInterface>> rows,
                         TaxItemErrorClearFn clear);

}  // namespace qwt::viewfw
