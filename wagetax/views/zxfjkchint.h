#pragma once
// The two special-additional-deduction prompts: the reminder to download the payees' latest
// deductions (shown by the wage fill view) and the check before the tax step that lists the
// payees whose deductions look wrong. Either can be silenced for the income month.
#include <QLabel>
#include <QPlainTextEdit>
#include <string>

#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::wagetax::views {

// The per-user settings, scoped by the income month: "1" silences the prompt for that month.
inline constexpr const char* kHintSetting = "ShowZxfjkcHintInZCGZXJ";
inline constexpr const char* kCheckSetting = "ShowZxfjkHint";

class Tfrm_ZxfjkcHint : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_ZxfjkcHint(QWidget* parent = nullptr);
    bool UpdateCurrentModule() override;
    void btnSaveClick();

    QLabel* lbl_SRE = nullptr;  // children of the dialog
    kit::TQWTCheckBox* chk1 = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
};

class TFrm_YKYJZxfjkcTS : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TFrm_YKYJZxfjkcTS(QWidget* parent = nullptr);
    void chkBYBZTSClick();
    void btnSaveClick();
    void btnJXSSClick() { done(1); }
    void btnZBSSClick() { done(2); }

    QWidget* pnlTOP = nullptr;  // children of the dialog
    QWidget* pnlLZRY = nullptr;
    QWidget* pnlNoZK = nullptr;
    QPlainTextEdit* mmInfo = nullptr;
    kit::TQWTCheckBox* chkBYBZTS = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnJXSS = nullptr;
    kit::TQWTSpeedButton* btnZBSS = nullptr;

protected:
    // Closing by the title's button answers 2, as "暂不算稅" does.
    void done(int r) override;
};

// The income month the settings are kept under ("yyyyMM").
std::string PromptMonth();
void ShowFrmZxfjkcHintInZCGZXJ();

}  // namespace qwt::wagetax::views
