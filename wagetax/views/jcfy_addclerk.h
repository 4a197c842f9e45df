#pragma once
// Adds one payee of the staff register to the tax year's basic-deduction list with the answer
// "是", after checking what the register shows of the policy's conditions; the tax authority is
// told at once through the list service.
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <functional>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyjcalc.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::wagetax::views {

// Receives each item the tax authority accepted.
using Jcfy6wSavedFn = std::function<void(IQWT_YKYJ_Jcfy6wItem* item)>;

class Tfrm_JcfyAddClerk : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_JcfyAddClerk(QWidget* owner, Jcfy6wSavedFn onItemSaved = {});

    void LoadPayees();
    // A search box's chosen entry (its data is the entry's place among the loaded payees).
    void OnCompleteSelect(const QVariant& data);
    void btnConfirmClick();
    void btnCancelClick() { reject(); }

    INsrItem* SelectedPayee() const { return selected_.get(); }
    bool AddedFlag = false;

    kit::TIntelligentSearch* igsName = nullptr;  // children of the dialog
    QLineEdit* edtZJLX = nullptr;
    kit::TIntelligentSearch* igsZJHM = nullptr;
    kit::TQWTSpeedButton* btnConfirm = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    void FormShow() override;

private:
    // The refusal of the register's data, empty when the payee may be added.
    std::string Refusal(INsrItem* payee) const;
    void ClearSelection();

    Jcfy6wSavedFn onItemSaved_;
    ComPtr<INsrItem> selected_;
    std::vector<ComPtr<INsrItem>> payees_;  // the entries' payees, by place
};

// Shows the dialog modally; true when at least one payee was added.
bool ShowJcfyAddClerk(QWidget* owner, Jcfy6wSavedFn onItemSaved);

}  // namespace qwt::wagetax::views
