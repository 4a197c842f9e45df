#pragma once
// The form of the dialog in which one payee's monthly wage-like income is split into working days
// and payments inside and outside the country ("境内外所得明细填写"): the payee's head texts, the
// six figures and the buttons. Each family's dialog derives from it and keeps the record: it fills
// the figures, recomputes when one of the four edited figures is left, and saves on "确定".
#include <QLabel>
#include <string>

#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::viewfw {

class TfrmSREDetailsForm : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmSREDetailsForm(QWidget* parent = nullptr);
    ~TfrmSREDetailsForm() override;

    // Leaving one of the four edited figures (after the edit has formatted its value).
    virtual void edtJNTSExit() = 0;
    virtual void btnSaveClick() = 0;
    void btnCancelClick() { close(); }

    // The head texts; the document type already by name, the dates as "yyyy.mm.dd".
    void ShowHead(const std::string& gh, const std::string& xm, const std::string& zzlxName, const std::string& zzhm,
                  const std::string& qsrq, const std::string& zzrq);
    // The record's findings (a JSON array of "PropName", "ErrorMsg", "Type") as hints under the four
    // edited figures; hints ("Type" "Hint") and other properties hold nothing back. True when none
    // of the four got one; an empty text tells "错误信息不明确，请确认！" and passes.
    bool SetVerifyHints(const std::string& errorJson);
    void ClearVerifyHints();

    QLabel* lblGH = nullptr;  // children of the dialog
    QLabel* lblXM = nullptr;
    QLabel* lblZZLX = nullptr;
    QLabel* lblZZHM = nullptr;
    QLabel* lblQSRQ = nullptr;
    QLabel* lblZZRQ = nullptr;
    kit::TQWTEdit* edtTS = nullptr;
    kit::TQWTEdit* edtJNTS = nullptr;
    kit::TQWTEdit* edtJWTS = nullptr;
    kit::TQWTEdit* edtSRE = nullptr;
    kit::TQWTEdit* edtJNZF = nullptr;
    kit::TQWTEdit* edtJWZF = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace qwt::viewfw
