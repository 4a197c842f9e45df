#pragma once
// The modal dialog in which the agent adds, edits or views one non-resident income record of one
// income type: the shared item editor with this family's record and manager, its form (income,
// deductions and tax sections) and its rate, treaty-rate and own-text combos. Each income type's
// dialog derives from it and adds its own fields, bindings and rules.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/intf/payees.h"
#include "viewfw/dialogs/itemeditbase.h"

class QLabel;

namespace qwt::nonres::views {

// The dialog's modes as the list views hand them over.
enum TFJMEditMode : std::int32_t { femAdd = viewfw::iemAdd, femModify = viewfw::iemModify, femView = viewfw::iemView };

inline constexpr const char* kFJMPrompt = viewfw::kItemEditPrompt;

// What the shared editor asks of this family's records and managers.
struct FJMEditTraits : viewfw::TItemEditTraitsOf<IQWT_FJM_TaxItem, IQWT_FJM_TaxItems, IQWT_FJM_TaxItemManager> {
    static constexpr viewfw::TVerifyHints kHints = viewfw::TVerifyHints::Skip;
    static std::string Caption(Manager* m);
    static std::int32_t NewItem(Manager* m, ComPtr<Item>& out, const std::string& code);
    static ComPtr<INsrItems> Payees(Manager* m);
    static bool OfferPayee(INsrItem* payee);  // not the payees declared in summary
    static void SetPayee(Item* item, INsrItem* payee) { item->SetNsr(payee); }
    static ComPtr<INsrItem> PayeeOf(Item* item);
    static std::string IncomeMonth();
    static std::string ColumnText(Manager* m, Item* item, const std::string& prop);
    static void SetColumnText(Manager* m, Item* item, const std::string& prop, const std::string& text) {
        m->SetTextByPropName(item, prop, text);
    }
    static bool SinglePayee(Manager* m) { return m->GetCheckRepeatNsr(); }
    static void UpdateBasicData(Manager* m, Item* item) { m->UpdateTaxItemBasicData(item, nullptr, false); }
    static std::int32_t Verify(Manager* m, Item* item);
    static int IndexOfRecord(Items* items, Item* item);
};

class TfrmFJMEditBase : public viewfw::TItemEditBase<FJMEditTraits> {
    Q_OBJECT
public:
    TfrmFJMEditBase(const char* logClass, QWidget* parent);
    ~TfrmFJMEditBase() override;

    // The income-item dictionary's code of one of its entries.
    using SDXMGetter = void (ISDXMCodeDict::*)(std::string&);
    static std::string ItemCode(SDXMGetter get);

    kit::TQWTEdit* edtEdtSRE = nullptr;  // children of the form
    kit::TQWTEdit* edtEdtMSSD = nullptr;
    kit::TQWTEdit* edtEdtFY = nullptr;
    kit::TQWTEdit* edtQT = nullptr;
    kit::TQWTComboBox* cbbEditJCFY = nullptr;
    kit::TQWTEdit* edtEdtZYKCJZE = nullptr;
    kit::TQWTEdit* edtEdtKCJJCXMHJ = nullptr;
    kit::TQWTEdit* edtEdtYNSSDE = nullptr;
    kit::TQWTComboBox* cbbEdtSL = nullptr;
    kit::TQWTEdit* edtEdtSSKCS = nullptr;
    kit::TQWTEdit* edtEdtYNSE = nullptr;
    kit::TQWTEdit* edtEdtJMSE = nullptr;
    kit::TQWTEdit* edtEdtYingKJSE = nullptr;
    kit::TQWTEdit* edtEdtYSBSE = nullptr;
    kit::TQWTEdit* edtEdtSJYNSE = nullptr;
    kit::TQWTEdit* edtEdtBZ = nullptr;
    QWidget* pnlTips = nullptr;
    QLabel* lblTips = nullptr;

protected:
    void BindControls() override;
    // Hooks the change events and locks the paid-tax edit.
    void InitControls(std::int32_t mode, const std::string& caption) override;
    void ShowCalcFailure() override;
    // The one-off bonus may not come beside wages of the same month.
    bool CheckRecord() override;

    // The combo's trimmed text as the property's, unless the prompt shows.
    void ReadComboText(kit::TQWTComboBox* combo);
    // The treaty-rate combo: "不享受" and the record's treaty rates, the manager's shown rate
    // (without its "%") selected when listed.
    void WriteTreatyRateCombo(kit::TQWTComboBox* combo);
    // A combo whose only item is the property's text (the hidden deduction combos).
    void WriteOwnTextCombo(kit::TQWTComboBox* combo, const std::string& prop);
    static std::string ItemName(const std::string& code) { return viewfw::ItemEditItemName(code); }
    static std::string ItemCodeOf(const std::string& name) { return viewfw::ItemEditItemCodeOf(name); }
    static std::string DocTypeName(const std::string& code) { return viewfw::ItemEditDocTypeName(code); }
    // An extra field in a section, as the base's: named, with its caption label named labelName.
    kit::TQWTEdit* AddMoneyField(viewfw::TEditSection& s, const char* name, const char* caption, bool readOnly,
                                 int maxLength = 12);
    kit::TQWTComboBox* AddComboField(viewfw::TEditSection& s, const char* name, const char* caption);

    viewfw::TEditSection secIncome, secDeduct, secTax;

private:
    void BuildForm();
};

}  // namespace qwt::nonres::views
