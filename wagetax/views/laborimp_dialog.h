#pragma once
// Asks how the month's cumulative labour remuneration is brought in: by the standard template or
// by generating zero-remuneration records to edit by hand (copying a history month is not offered).
#include <QLabel>
#include <QWidget>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::wagetax::views {

class TFrm_AccuLaborImportConfig : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TFrm_AccuLaborImportConfig(QWidget* parent = nullptr);

    void InitImportForm(const std::string& month, IQWT_YKYJ_TaxItemManager* manager);
    void RBtnImportClick();
    void RBtn0GZClick();
    void RBtnLSYFClick();
    void btnOKClick() { accept(); }
    void btnBtnCloseClick() { reject(); }
    void SetOkCaption(const QString& text);

    std::int32_t ImportMode = 0;  // 1 copy a history month, 2 template import, 3 zero records
    std::string MonthText;

    QLabel* lblTitle = nullptr;  // children of the dialog
    QWidget* pnlTop = nullptr;
    kit::TQWTRadioButton* RBtnLSYF = nullptr;
    kit::TQWTComboBox* cbxExistsYF = nullptr;
    QLabel* lblHistoryNote = nullptr;
    kit::TQWTRadioButton* RBtnImport = nullptr;
    kit::TQWTRadioButton* RBtn0GZ = nullptr;
    kit::TQWTSpeedButton* btnOk = nullptr;
    kit::TQWTSpeedButton* btnBtnClose = nullptr;

private:
    void SelectOnly(kit::TQWTRadioButton* chosen, bool historyNote);
};

}  // namespace qwt::wagetax::views
