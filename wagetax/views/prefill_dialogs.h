#pragma once
// The two questions of the special-deduction prefill: the agent's consent with the scope (all
// payees or the selected rows) and, when deduction data were collected twice, whether to go on.
#include <QLabel>
#include <QPlainTextEdit>
#include <functional>

#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::wagetax::views {

// A label that reports a click (the captions beside the radio buttons choose them too).
class TPrefillClickLabel : public QLabel {
    Q_OBJECT
public:
    TPrefillClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onClick_;
};

class Tfrm_YKYJSelect : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_YKYJSelect(QWidget* parent = nullptr);
    bool UpdateCurrentModule() override;
    void cbEnterClick();
    void btnEnterClick();
    void btnCanleClick() { reject(); }

    kit::TQWTCheckBox* cbEnter = nullptr;  // children of the dialog
    kit::TQWTRadioButton* rbfw1 = nullptr;
    kit::TQWTRadioButton* rbfw2 = nullptr;
    kit::TQWTSpeedButton* btnEnter = nullptr;
    kit::TQWTSpeedButton* btnCanle = nullptr;
};

class Tfrm_YKYJCheckRes : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_YKYJCheckRes(QWidget* parent = nullptr);
    void btnCanleClick();
    void btnSaveClick();
    void lblJXClick() { rbJX->setChecked(true); }
    void lblQXClick() { rbQX->setChecked(true); }
    // The title bar's button (and Escape) mean "取消预填".
    void reject() override;

    kit::TQWTRadioButton* rbJX = nullptr;  // children of the dialog
    kit::TQWTRadioButton* rbQX = nullptr;
    QPlainTextEdit* memoRes = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnCanle = nullptr;
};

}  // namespace qwt::wagetax::views
