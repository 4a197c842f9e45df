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
#include "kernel/getters.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/uiservice.h"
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

// The records a family's list load set aside (Items: the family's record list), shown as above;
// "清除" deletes them all through the item manager's batch save and, when that succeeded, runs
// the family's follow-ups (afterClear).
template <class Manager, class Items>
int ShowSetAsideRecords(const std::string& caption, std::vector<TaxItemErrorColumn> columns,
                        ComPtr<grid::IPropValue> cells, const ComPtr<Manager>& manager, const ComPtr<Items>& items,
                        std::function<void()> afterClear = {}) {
    if (!items || !manager || items->GetCount() == 0) return 0;
    std::vector<ComPtr<IInterface>> rows;
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IInterface> row;
        items->GetItem(i, row);
        if (row) rows.push_back(row);
    }
    auto clear = [manager, items, afterClear = std::move(afterClear)](ComPtr<IErrorInfo>& info) {
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        std::string params = "SAVETYPE=DELETE;";
        const std::int32_t result = manager->SaveObjects(items.get(), params, progress.get());
        manager->GetErrorInfo(info);
        if (result == 0 && afterClear) afterClear();
        return result;
    };
    return ShowTaxItemErrorList(caption, std::move(columns), std::move(cells), std::move(rows), clear);
}

}  // namespace qwt::viewfw
