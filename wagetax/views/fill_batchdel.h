#pragma once
// Batch deletion of a month's records of one income item for a list of payees that the agent
// brings in a workbook: download the template, import the list, tick the payees and delete.
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/popmenu.h"

class QLabel;

namespace qwt::grid {
class TVSTGridViewer;
}
namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::wagetax::views {

class Tfrm_ImportForBatchDel : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    Tfrm_ImportForBatchDel(const std::string& month, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                           QWidget* parent = nullptr);
    ~Tfrm_ImportForBatchDel() override;

    void pcImportPopSelect(const kit::TPopRec& entry);
    void DoDownLoadTemplate();
    void DoImportFile();
    // Reads the payees of a workbook into the imported list (the list is emptied first).
    void DoReadExcelFile(const std::string& file);
    void ShowGridData();
    void btnDeleteClick();

    bool Deleted() const { return deleted_; }
    INsrItems* Imported() const { return imported_.get(); }
    grid::TVSTGridViewer* Grid() const { return grid_.get(); }

    QLabel* lblTitle = nullptr;  // children of the form
    kit::TPopControl* pcImport = nullptr;
    kit::TQWTSpeedButton* btnDelete = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    QWidget* pnlVST = nullptr;

private:
    void InitColumns();
    void DeleteTaxItems(IQWT_YKYJ_TaxItems* records, INsrItems* notFound, int selected);

    std::string month_;
    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
    ComPtr<INsrItems> imported_, selected_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    bool deleted_ = false;
};

// Shows the dialog modally; true when at least one record was deleted.
bool ShowImportForBatchDeleteFrm(const std::string& month, ComPtr<IQWT_YKYJ_TaxItemManager> manager);

}  // namespace qwt::wagetax::views
