#pragma once
// The list view of one month's records of one classified-income item: the shared item list with
// this family's manager, editors, cell editor and set-aside list, its own buttons for modify and
// delete, its footers, and the import template copied from the program's help folder. The four
// item lists (flsdlists.h) bind it to their manager, code and editor.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/classincmgr.h"
#include "viewfw/dialogs/itemlistbase.h"

namespace qwt::classinc::views {

class FLSDListFamily;

// One run of an item's editor: mode 0 adds (no record), 1 modifies, 2 shows a record of a
// declared month; onSaved(isUpdate) runs after each save inside the editor. True when saved.
using FLSDEditRunner = std::function<bool(const ComPtr<IQWT_FLSD_TaxItemManager>& manager,
                                          const ComPtr<IQWT_FLSD_TaxItem>& record, std::int32_t mode,
                                          std::function<void(bool)> onSaved, QWidget* parent)>;

class TfrmFLSDListBase : public viewfw::TfrmItemListBase {
    Q_OBJECT
public:
    explicit TfrmFLSDListBase(QWidget* parent = nullptr);
    ~TfrmFLSDListBase() override;

    // Set by the item's list.
    ComPtr<IQWT_FLSD_TaxItemManager> Manager;
    // The item's editor; none: the list cannot add or modify.
    FLSDEditRunner EditRunner;

    void InitView() override;
    void ApplyEntryStates() override;
    std::shared_ptr<kit::IVTEditLink> CreateEditor(grid::RowObject row, grid::TVSTColumn* column) override;
    bool RunEditDialog(const ComPtr<IInterface>& record, std::int32_t mode) override;
    int ShowSetAside(IItems* rows) override;
    void SetFooter(IColumnInfo* info, grid::TVSTColumn* column) override;
    // Copies the item's template from the help folder to a workbook the user chooses.
    void DownloadTemplate() override;

    kit::TQWTSpeedButton* btn_Del = nullptr;  // children of the form
    kit::TQWTSpeedButton* btn_Modify = nullptr;

private:
    std::unique_ptr<FLSDListFamily> family_;
};

// The import template of a manager's item in the help folder.
std::string FLSDTemplateFile(IQWT_FLSD_TaxItemManager* manager);

}  // namespace qwt::classinc::views
