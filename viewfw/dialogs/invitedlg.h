#pragma once
// The invitation-confirmation dialog: lists the payees who must first agree to a confirmation
// invitation before the agent may declare for them, and sends the invitation through the host's
// message centre.
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/notice.h"
#include "kernel/rtl/datetime.h"
#include "viewfw/baseforms.h"

class QLabel;

namespace qwt::kit {
class TVornPanel;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::grid {
class TVSTGridViewer;
class TVSTColumn;
}  // namespace qwt::grid

namespace qwt::viewfw {

// The host's message centre; none (and "[NoticeManager]" with the reason in the error log)
// when it cannot be had. Who must still confirm an invitation the family's core asks
// (LoadDeskInvitations); the page shows the dialog over the list it made ready.
ComPtr<INoticeManager> GetNoticeManager();

// How the codes of an entry become the texts the grid shows.
struct TInvitationCodeNames {
    std::function<std::string(const std::string&)> DocumentType;  // "ZZLX" code to its name
    std::function<std::string(const std::string&)> Country;       // "GJDQ" code to its third column
    std::function<std::string(const std::string&)> Status;        // "YQQRZT" code to its name
    std::string PendingCode = "2";                                 // awaiting confirmation
};
// The names of the code dictionaries.
TInvitationCodeNames DictionaryCodeNames();

class TfrmInvitationConfirmation : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TfrmInvitationConfirmation(std::string code, ComPtr<INoticeInfos> persons, TDateTime time,
                               ComPtr<INoticeManager> notices, TInvitationCodeNames names,
                               QWidget* parent = nullptr);
    ~TfrmInvitationConfirmation() override;

    void AutoCreateVST();
    void InitVSTColumns();
    void ShowGridData();
    // The text of a cell of an entry; empty for a column without a field.
    std::string CellText(IBusinessObject* entry, const std::string& propName) const;
    void btnSendClick();
    void btnCancelClick();

    grid::TVSTGridViewer* Grid() const { return vst_; }

    QLabel* lblWXTS = nullptr;  // children of the form
    kit::TVornPanel* pnlVST = nullptr;
    kit::TQWTSpeedButton* btnSend = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    void FormShow() override;

private:
    std::string code_;
    ComPtr<INoticeInfos> persons_;
    TDateTime time_;
    ComPtr<INoticeManager> notices_;
    TInvitationCodeNames names_;
    grid::TVSTGridViewer* vst_ = nullptr;        // owned
    std::vector<ComPtr<IBusinessObject>> rows_;  // keeps the grid's row objects alive
};

// Shows the dialog modally over the persons; errors are logged, never raised.
void ShowInvitationConfirmation(const std::string& code, INoticeInfos* persons, TDateTime time);

}  // namespace qwt::viewfw
