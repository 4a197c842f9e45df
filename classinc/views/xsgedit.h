#pragma once
// The editor of one restricted-share transfer: the payee chosen from the staff register, the
// securities account, the share and its price, the shares transferred, the cost, the reasonable
// taxes and fees, the exempt income and the relief; the record works out the income, the subtotal,
// the taxable income and the tax as they are typed, and the item manager checks and stores it.
#include <cstdint>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/sharexfer.h"
#include "viewfw/dialogs/recordedit.h"

namespace qwt::kit {
class TQWTComboBox;
class TQWTEdit;
}  // namespace qwt::kit

namespace qwt::classinc::views {

class TfrmXSGEdit : public viewfw::TRecordEditBase {
    Q_OBJECT
public:
    // mode: 0 adds (record none), 1 modifies the record, 2 shows it (a declared month).
    TfrmXSGEdit(ComPtr<IQWT_FLSD_XSGMgr> manager, ComPtr<IQWT_FLSD_XSGItem> record, std::int32_t mode,
                QWidget* parent);

    // Runs the editor modally; true when the record was stored.
    bool Execute();
    IQWT_FLSD_XSGItem* WorkingRecord() const { return record_.get(); }
    // Chooses the payee at the index of the payee box's entries (as the agent does).
    void ChoosePayee(int index);

    kit::TQWTComboBox* cbxNsr = nullptr;  // children of the form
    kit::TQWTEdit* edtZZHM = nullptr;
    kit::TQWTEdit* edtZQZH = nullptr;
    kit::TQWTEdit* edtGPDM = nullptr;
    kit::TQWTEdit* edtGPMC = nullptr;
    kit::TQWTEdit* edtMGJSJG = nullptr;
    kit::TQWTEdit* edtZRGS = nullptr;
    kit::TQWTEdit* edtXSGYZ = nullptr;
    kit::TQWTEdit* edtHLSF = nullptr;
    kit::TQWTEdit* edtMSSD = nullptr;
    kit::TQWTEdit* edtJMSE = nullptr;
    kit::TQWTEdit* edtSRE = nullptr;
    kit::TQWTEdit* edtYZSFHJ = nullptr;
    kit::TQWTEdit* edtYNSSDE = nullptr;
    kit::TQWTEdit* edtSL = nullptr;
    kit::TQWTEdit* edtYNSE = nullptr;
    kit::TQWTEdit* edtSJYNSE = nullptr;

protected:
    bool DoSave() override;
    void OnViewChanged(QWidget* sender) override;

private:
    void BuildForm();
    void LoadPayees();
    // The typed fields to the record, the record recomputed, its figures to the view.
    void ReadView();
    void ShowRecord(bool typedFieldsToo);

    ComPtr<IQWT_FLSD_XSGMgr> manager_;
    ComPtr<IQWT_FLSD_XSGItem> source_;
    ComPtr<IQWT_FLSD_XSGItem> record_;
    std::vector<ComPtr<INsrItem>> payees_;
    std::int32_t mode_;
};

// Runs the editor on a record (none when adding) in a mode; true when stored.
bool ExecuteXSGEditor(const ComPtr<IQWT_FLSD_XSGMgr>& manager, const ComPtr<IQWT_FLSD_XSGItem>& record,
                      std::int32_t mode, QWidget* parent);

}  // namespace qwt::classinc::views
