#pragma once
// The modal editor of one classified-income record: the shared item editor with this family's
// record and manager, the family's form (income item, income and exempt income, deductions, tax),
// the income-item choice every item's editor offers, the income limit, and the summary declaration
// with its virtual payee that the interest and incidental-income editors offer. The four item
// editors (flsdedits.h) add their fields and rules.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/dicts.h"
#include "viewfw/dialogs/itemeditbase.h"

class QLabel;

namespace qwt::kit {
class TQWTRadioButton;
}

namespace qwt::classinc::views {

// What the shared editor asks of this family's records and managers.
struct FLSDEditTraits : viewfw::TItemEditTraitsOf<IQWT_FLSD_TaxItem, IQWT_FLSD_TaxItems, IQWT_FLSD_TaxItemManager> {
    // Hints are shown, and alone they let the save go on.
    static constexpr viewfw::TVerifyHints kHints = viewfw::TVerifyHints::Show;
    static std::string Caption(Manager* m);
    // A new record of the manager's item, or of code when the family has it.
    static std::int32_t NewItem(Manager* m, ComPtr<Item>& out, const std::string& code);
    static ComPtr<INsrItems> Payees(Manager* m);
    static bool OfferPayee(INsrItem*) { return true; }
    static void SetPayee(Item* item, INsrItem* payee) { item->SetNsrItem(payee); }
    static ComPtr<INsrItem> PayeeOf(Item* item);
    static std::string IncomeMonth();
    static std::string ColumnText(Manager* m, Item* item, const std::string& prop);
    static void SetColumnText(Manager* m, Item* item, const std::string& prop, const std::string& text) {
        m->SetDisplayValueByProp(item, prop, text);
    }
    static bool SinglePayee(Manager* m) { return m->GetUseSaveFilter(); }
    static void UpdateBasicData(Manager* m, Item* item);
    static std::int32_t Verify(Manager* m, Item* item);
    static int IndexOfRecord(Items* items, Item* item);
};

// The income items an editor offers: the dictionary readers of their codes, in order.
using SDXMReader = void (ISDXMCodeDict::*)(std::string&);
std::string FLSDItemCode(SDXMReader reader);
// The largest income an editor takes is below 10^13: true for a typed income of 10^13 or more,
// compared on the decimal text (a double cannot tell 9,999,999,999,999.9999 from 10^13).
bool FLSDIncomeOverLimit(const std::string& text);
// The virtual payee of a summary declaration (document type "50", number "HZSB0000000000", name
// "汇总申报"), made new for each use; none without the staff register.
ComPtr<INsrItem> NewSummaryPayee();

class TfrmFLSDEditBase : public viewfw::TItemEditBase<FLSDEditTraits> {
    Q_OBJECT
public:
    // comboName: the object name of the income-item combo; items: the income items it offers;
    // summaryGroup: the group whose summary declaration the editor offers ("" for none).
    TfrmFLSDEditBase(const char* logClass, const char* comboName, std::vector<SDXMReader> items,
                     const char* summaryGroup, QWidget* parent);
    ~TfrmFLSDEditBase() override;

    // The item's manager and the list's record (none when adding); the editor's code becomes the
    // record's item, else the first item's.
    void SetParams(const ComPtr<IQWT_FLSD_TaxItemManager>& manager, const ComPtr<IQWT_FLSD_TaxItem>& record) override;

    // The income typed: above the limit the agent is told "超过最大值:10000000000000".
    void edtEdtSREKeyUp();
    // The declaration-mode radio pair (only with a summary group).
    void DeclareModeClick(bool summary);
    bool SummaryMode() const;

    kit::TQWTComboBox* cbbEdtSDXM = nullptr;  // children of the form
    QWidget* pnlXnnsr = nullptr;
    kit::TQWTRadioButton* rbDetail = nullptr;
    kit::TQWTRadioButton* rbSummary = nullptr;
    QLabel* lbl_sumHint = nullptr;
    kit::TQWTEdit* edtEdtSRE = nullptr;
    kit::TQWTEdit* edtEdtMSSD = nullptr;
    kit::TQWTEdit* edtEdtZYKCJZE = nullptr;
    kit::TQWTEdit* edtEdtKCJJCXMHJ = nullptr;
    kit::TQWTEdit* edtEdtMSXMHJ = nullptr;
    kit::TQWTEdit* edtEdtYNSSDE = nullptr;
    kit::TQWTComboBox* cbbEdtSL = nullptr;
    kit::TQWTEdit* edtEdtYNSE = nullptr;
    kit::TQWTEdit* edtEdtJMSE = nullptr;
    kit::TQWTEdit* edtEdtYingKJSE = nullptr;
    kit::TQWTEdit* edtEdtYSBSE = nullptr;
    kit::TQWTEdit* edtEdtSJYNSE = nullptr;
    kit::TQWTEdit* edtEdtBZ = nullptr;

protected:
    void BindControls() override;
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ShowCalcFailure() override;
    void DoNsrSelected(bool loadRecord, bool calculate) override;
    void DisableNsrInput() override;
    void DoDataChangeEvent(QWidget* control) override;
    void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) override;
    void WriteDataToQWTComboBox(kit::TQWTComboBox* combo) override;
    void AfterShowData() override;
    bool CheckViewData() override;
    void ResetForNextRecord() override;
    // The income item chosen in the combo changed the record's item (new mode).
    virtual void AfterItemSwitch(const std::string&) {}
    // An item whose whole income is exempt (the exempt income follows the income).
    virtual bool WhollyExempt(const std::string&) const { return false; }
    // Enables or disables a control and hooks it for recalculation when it becomes enabled.
    void SetControlEnabled(QWidget* control, bool enabled);
    void SetEnabledFreeIncome(bool enabled);
    void SetEditTextSilently(kit::TQWTEdit* edit, const QString& text);
    bool ItemChosen() const;
    // A new field in a section, named, with its caption and property.
    kit::TQWTEdit* AddAmount(viewfw::TEditSection& s, const char* name, const char* caption, const char* prop,
                             bool readOnly, int maxLength = 12);

    viewfw::TEditSection secIncome, secDeduct, secTax;
    std::vector<SDXMReader> items_;
    std::string summaryGroup_;
    std::string shownItem_;  // the income item the combo showed last; empty for the prompt

private:
    void BuildForm(const char* comboName);
    void FillItemCombo();
    void SwitchItem(const std::string& code);
};

}  // namespace qwt::classinc::views
