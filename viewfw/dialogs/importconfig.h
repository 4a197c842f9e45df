#pragma once
// The import mode dialog: before an income item's records of a month are made, the agent chooses
// how: copied from the previous month (only when that month has data), imported from the standard
// template, or generated as zero-wage records to edit by hand. The caller performs the choice.
#include <string>

#include "viewfw/baseforms.h"

class QLabel;

namespace qwt::kit {
class TQWTRadioButton;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::viewfw {

enum TImportMode : int { imNone = 0, imCopyPreMonth = 1, imTemplate = 2, imZeroWage = 3 };

// What a family's item offers: the title, the copy option's caption (empty keeps the wage
// family's), whether the previous month has data to copy, and whether zero-wage records may be
// generated.
struct TImportConfigOptions {
    std::string caption;
    std::string copyCaption;
    bool canCopy = false;
    bool offerZero = true;
};

class TFrm_ImportConfig : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TFrm_ImportConfig(QWidget* parent = nullptr);
    ~TFrm_ImportConfig() override;

    void InitImportForm(const std::string& month, const TImportConfigOptions& options);
    // A click on one of the three options.
    void ChooseMode(int mode);
    void SetOkCaption(const QString& caption);
    int Mode() const { return mode_; }
    const std::string& Month() const { return month_; }
    bool UpdateCurrentModule() override;

    QLabel* lblTitle = nullptr;  // children of the form
    kit::TQWTRadioButton* RBtnLSYF = nullptr;
    QLabel* imgNoPreMonth = nullptr;
    QLabel* lblNoPreMonth = nullptr;
    kit::TQWTRadioButton* RBtnImport = nullptr;
    kit::TQWTRadioButton* RBtn0GZ = nullptr;
    kit::TQWTSpeedButton* btnOk = nullptr;
    kit::TQWTSpeedButton* btnBtnClose = nullptr;

private:
    std::string month_;
    int mode_ = imNone;
};

// Asks for the mode; true with Month (the month given) and Mode when the agent confirmed, false
// and Mode 0 otherwise.
bool ShowPromtImp(std::string& month, int& mode, const TImportConfigOptions& options);

}  // namespace qwt::viewfw
