#pragma once
// The list view of one month's records of one non-resident income type: the shared item list with
// this family's manager, edit dialogs and cell editor, and the family's further commands: clear
// the month, copy last month's wages, the column set and the batch change (under "更多操作").
// The per-type views (fjmlists.h) bind it to a manager and an edit dialog.
#include <QLabel>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"
#include "platform/win/winmsg.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/dialogs/itemlistbase.h"

namespace qwt {
struct IColumnSetItems;
}
namespace qwt::viewfw {
class TfrmShowExcelContent;
}

namespace qwt::nonres::views {

// The message the list posts to its caller when the month's records changed (WParam 1).
inline constexpr std::uint32_t kFJMRefreshMessage = viewfw::kItemListRefreshMessage;

// One run of an income type's edit dialog: mode 0 adds (no record), 1 modifies, 2 shows a record
// of a declared month. onSaved(isUpdate) runs after each save inside the dialog. The runner
// answers true when records were saved.
struct FJMEditRequest {
    std::string type;  // the income type's short name: "WJRZCGZXJ", "LWBC", ...
    ComPtr<IQWT_FJM_TaxItemManager> manager;
    ComPtr<IQWT_FJM_TaxItem> record;
    std::int32_t mode = 0;
    std::function<void(bool isUpdate)> onSaved;
};
using FJMEditRunner = std::function<bool(const FJMEditRequest&)>;
// Puts another runner in place of the edit dialogs (ExecuteFJMEditDialog, editdialogs.h) for the
// lists' own tests; an empty one gives the dialogs back.
void SetFJMEditRunner(FJMEditRunner runner);
const FJMEditRunner& GetFJMEditRunner();

// The records to keep of an import: of rows with the same key (agent, payee, month and item) the
// last one, the kept rows in their sheet order.
std::vector<ComPtr<IQWT_FJM_TaxItem>> FJMDedupByKey(IQWT_FJM_TaxItems* rows);

using FJMMenuEntry = viewfw::ItemListMenuEntry;

class FJMListFamily;

class TfrmFJMListBase : public viewfw::TfrmItemListBase {
    Q_OBJECT
public:
    explicit TfrmFJMListBase(QWidget* parent = nullptr);
    ~TfrmFJMListBase() override;

    // Set by the opener and the per-type view.
    std::string TypeName;  // the edit dialog's type
    ComPtr<IQWT_FJM_TaxItemManager> Manager;

    void InitView() override;
    void ApplyEntryStates() override;
    using viewfw::TfrmItemListBase::CreateEditor;
    std::shared_ptr<kit::IVTEditLink> CreateEditor(grid::RowObject row, grid::TVSTColumn* column) override {
        (void)column;
        return CreateEditor(row);
    }
    virtual std::shared_ptr<kit::IVTEditLink> CreateEditor(grid::RowObject row);
    bool RunEditDialog(const ComPtr<IInterface>& record, std::int32_t mode) override;
    int ShowSetAside(IItems* rows) override;
    void ModifyMany() override { DoEditColumn(); }
    void DownloadTemplate() override;
    bool DoImport() override;

    // Commands of "更多操作".
    void pc_AdvancePopSelect(const kit::TPopRec& entry);
    void DoMonthDelete();
    void DoEditColumn();
    void ShowColumnSetDialog();
    bool DoImportFromPreMonth(const std::string& month);
    // The batch change's admissible values: only the treaty rate "XDSL" has a list.
    void EditValueChoices(const std::string& propName, std::string& captions, int& index, std::string& values);

    kit::TPopControl* pc_Advance = nullptr;  // a child of the form

protected:
    std::vector<kit::TPopControl*> PopControls() const override { return {pc_Import, pc_Export, pc_Advance}; }

private:
    std::unique_ptr<FJMListFamily> family_;
};

}  // namespace qwt::nonres::views
