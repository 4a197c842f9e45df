#pragma once
// The restricted-share return on the classified desk's declaration step: its state, its persons
// and totals, and the shared declaration commands (send, feedback, invalidate, amend, revoke, the
// payment state and the form export) over the restricted-share declaration manager. The desk
// docks it below its own return when the configuration lists the transfers.
#include <QPointer>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPlainTextEdit;

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
}  // namespace qwt::kit
namespace qwt::viewfw {
class TDeclarePage;
}  // namespace qwt::viewfw

namespace qwt::classinc::views {

class XSGDeclarePage;

class Tfrm_XSGSent : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_XSGSent(QWidget* parent = nullptr);
    ~Tfrm_XSGSent() override;

    // The record read again (feedback of a month waiting for it fetched), the state shown.
    void Reload();
    void RefreshDeclareState();
    void Run(TDeclareAction command);
    std::string LogText() const;

    QLabel* lblTitle = nullptr;  // children of the form
    QLabel* lblSblx = nullptr;
    QLabel* lblSbzt = nullptr;
    QLabel* lblTotals = nullptr;
    kit::TPopControl* ppGenerateReport = nullptr;
    kit::TQWTSpeedButton* btnSent = nullptr;
    kit::TQWTSpeedButton* btnFeedback = nullptr;
    kit::TQWTSpeedButton* btnDelete = nullptr;
    kit::TQWTSpeedButton* btnUpdate = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    QPlainTextEdit* mmoJyjg = nullptr;

protected:
    // Shown again (the clerk back from the payment or another view): the record as stored now,
    // not as the manager kept it when the panel was last shown.
    void showEvent(QShowEvent* e) override;

private:
    friend class XSGDeclarePage;
    ComPtr<IQWT_DeclareInfo> Record() const;
    void ShowResult(IErrorInfo* info);

    std::unique_ptr<XSGDeclarePage> family_;
    std::unique_ptr<viewfw::TDeclarePage> page_;
    bool shownOnce_ = false;
};

// Docks the restricted-share return into parent below what it holds (made on the first call,
// read again afterwards); nothing when sharexfer is not installed.
void DockXSGSent(QWidget* parent, QPointer<Tfrm_XSGSent>& view);

}  // namespace qwt::classinc::views
