#pragma once
// The export options of the attached schedules: where the workbook goes and in which layout, the
// list of the import template (kind 0, importable again) or the authority's standard form (1).
// The dialog only fills the export information; the caller's manager writes the file.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "viewfw/baseforms.h"

namespace qwt::kit {
class TQWTRadioButton;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::viewfw {

class Tfrm_ExportFBInfo : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    Tfrm_ExportFBInfo(std::string saveTitle, std::string filter, IExportInfo* info, QWidget* parent = nullptr);

    void btnOkClick();
    void btnCancelClick() { done(2); }

    kit::TQWTRadioButton* RBtnListExport = nullptr;  // children of the dialog
    kit::TQWTRadioButton* RBtnStandExport = nullptr;
    kit::TQWTSpeedButton* btnOk = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

private:
    std::string saveTitle_, filter_;
    ComPtr<IExportInfo> info_;
};

// Shows the options; 0 with info filled (a new one when none was given) when confirmed, else -1
// and info as it was.
int ShowExportFBOption(const std::string& title, ComPtr<IExportInfo>& info, const std::string& filter);

}  // namespace qwt::viewfw
