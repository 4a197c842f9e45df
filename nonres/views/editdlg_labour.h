#pragma once
// The edit dialogs of the remuneration incomes: labour remuneration entered per sub-item, author's
// remuneration, and royalties with a treaty rate.
#include <set>
#include <string>
#include <vector>

#include "nonres/views/fjmeditbase.h"

namespace qwt::nonres::views {

// What the sub-item combos of several dialogs share: the names shown, the codes kept with them,
// the choice read back into the working record.
class TfrmFJMSubItemEdit : public TfrmFJMEditBase {
    Q_OBJECT
public:
    TfrmFJMSubItemEdit(const char* logClass, QWidget* parent, const char* comboName);
    kit::TQWTComboBox* cbbEdtSDXM = nullptr;  // the sub-item combo, a child of the form
    // The codes of the combo's items after the prompt, in order.
    std::vector<std::string> SubItemCodes() const;

protected:
    // The combo's items: the prompt, then the names of the codes.
    void FillSubItems(const std::vector<std::string>& codes);
    // The name of the record's sub-item selected, or the prompt while none is chosen.
    void ShowRecordSubItem();
    // The shown sub-item's code, empty while the prompt shows.
    std::string ShownSubItem() const;
    // The shown sub-item becomes the dialog's code and, when it changed, the record's (a new record
    // of that code, the payee's stored one when there is one); withCode: the record is made for the
    // code rather than with the manager's own.
    void ReadSubItem(bool withCode);
    bool SubItemChosen() const;
    // Changes recalculate only once a sub-item is chosen (set by the dialogs that ask for it).
    bool gateChanges_ = false;
    // The amounts the agent typed into this record (property names, upper case): a change of
    // sub-item puts the item's fresh record in place and reads these back, and only these, so
    // that neither a typed income is lost nor an amount the last item computed carried over.
    std::set<std::string> typedProps_;
    void KeepTypedAmounts();
    void DoDataChangeEvent(QWidget* control) override;
    bool CheckViewData() override;
    void ResetForNextRecord() override;
    void DoNsrSelected(bool loadRecord, bool calculate) override;
    // Mode 0 starts without a sub-item; other modes keep the record's.
    void InitControls(std::int32_t mode, const std::string& caption) override;
};

class TfrmEditLWBC : public TfrmFJMSubItemEdit {
    Q_OBJECT
public:
    explicit TfrmEditLWBC(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;
    const std::string& DefaultSDXM() const { return defaultSDXM_; }

    kit::TQWTEdit* edtZYCB = nullptr;  // children of the form
    kit::TQWTEdit* edtYXKCDSF = nullptr;
    kit::TQWTEdit* edtEdtXDJM = nullptr;

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;

private:
    void SetDefaultSDXM(IQWT_FJM_TaxItem* record);
    void FillSDXMItems();
    std::string defaultSDXM_;
};

class TfrmEditGCSD : public TfrmFJMEditBase {
    Q_OBJECT
public:
    explicit TfrmEditGCSD(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

protected:
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

class TfrmEditTXQSYFSD : public TfrmFJMEditBase {
    Q_OBJECT
public:
    explicit TfrmEditTXQSYFSD(QWidget* parent = nullptr);
    void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record) override;

    kit::TQWTComboBox* cbbXDSL = nullptr;  // children of the form
    kit::TQWTEdit* edtEdtXDJM = nullptr;

protected:
    void BindControls() override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
};

}  // namespace qwt::nonres::views
