#pragma once
// The list of the month's restricted-share transfers: the shared item list with the
// restricted-share item manager behind it, its editor, the import of the item's own template and
// the export of the records. The desk's row "限售股转让所得" opens it (code 05-02-04-00).
#include <cstdint>
#include <functional>
#include <memory>

#include "kernel/com/com.h"
#include "kernel/intf/sharexfer.h"
#include "viewfw/dialogs/itemlistbase.h"

namespace qwt::classinc::views {

class XSGListFamily;

// One run of the transfer editor: mode 0 adds (no record), 1 modifies, 2 shows a record of a
// declared month. True when a record was saved.
using XSGEditRunner = std::function<bool(const ComPtr<IQWT_FLSD_XSGMgr>& manager,
                                         const ComPtr<IQWT_FLSD_XSGItem>& record, std::int32_t mode, QWidget* parent)>;

class TfrmXSGList : public viewfw::TfrmItemListBase {
    Q_OBJECT
public:
    TfrmXSGList(ComPtr<IQWT_FLSD_XSGMgr> manager, QWidget* parent = nullptr);
    ~TfrmXSGList() override;

    ComPtr<IQWT_FLSD_XSGMgr> Manager;
    XSGEditRunner EditRunner;

    void InitView() override;
    void ApplyEntryStates() override;
    std::shared_ptr<kit::IVTEditLink> CreateEditor(grid::RowObject, grid::TVSTColumn*) override { return {}; }
    bool RunEditDialog(const ComPtr<IInterface>& record, std::int32_t mode) override;
    int ShowSetAside(IItems* rows) override;
    // The item's own template, checked by the manager: no column match.
    bool DoImport() override;
    // The shown page or every record into a workbook of the user's choice.
    void DoExport(const kit::TPopRec& entry) override;
    void DownloadTemplate() override;

    kit::TQWTSpeedButton* btn_Del = nullptr;  // children of the form
    kit::TQWTSpeedButton* btn_Modify = nullptr;

private:
    std::unique_ptr<XSGListFamily> family_;
};

// The template of the item in the help folder.
std::string XSGTemplateFile();

// Puts another editor in place of the transfer editor for the list's own tests; an empty one
// gives the editor back.
void SetXSGEditRunner(XSGEditRunner runner);

}  // namespace qwt::classinc::views
