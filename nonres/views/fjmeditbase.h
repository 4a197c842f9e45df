#pragma once
// The modal dialog in which the agent adds, edits or views one non-resident income record of one
// income type. It binds its controls to the properties of a working record made by the type's
// item manager, lets the record recalculate itself after every change, and saves through the
// manager: the dialog gathers input and shows results, the record and manager decide. Each income
// type's dialog derives from it and adds its own fields, bindings and rules.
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
#include "viewfw/dialogs/recordedit.h"

class QLabel;

namespace qwt::kit {
class TIntelligentSearch;
class TqxMosselDateEdit;
}  // namespace qwt::kit

namespace qwt::nonres::views {

// The dialog's modes as the list views hand them over.
enum TFJMEditMode : std::int32_t { femAdd = 0, femModify = 1, femView = 2 };

inline constexpr const char* kFJMPrompt = "－请选择－";

class TfrmFJMEditBase : public viewfw::TRecordEditBase {
    Q_OBJECT
public:
    TfrmFJMEditBase(const char* logClass, QWidget* parent);
    ~TfrmFJMEditBase() override;

    // The type's manager and the list's record (none when adding); each dialog sets its code.
    virtual void SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record);
    // Runs the dialog modally in the mode; true when at least one record was saved.
    bool Execute(std::int32_t mode);

    // After each successful save: false after an insert, true after an update.
    std::function<void(bool isUpdate)> OnSaved;

    // The income-item dictionary's code of one of its entries.
    using SDXMGetter = void (ISDXMCodeDict::*)(std::string&);
    static std::string ItemCode(SDXMGetter get);

    std::int32_t EditMode() const { return editMode_; }
    const std::string& Code() const { return sdxm_; }
    IQWT_FJM_TaxItem* WorkingRecord() const { return record_.get(); }
    IQWT_FJM_TaxItem* SourceRecord() const { return source_.get(); }
    // The payees the three search boxes offer, in order (the data of their entries is the index).
    const std::vector<ComPtr<INsrItem>>& Candidates() const { return candidates_; }
    // Chooses a payee as the search boxes do (box: the box it was chosen in).
    void ChoosePayee(kit::TIntelligentSearch* box, int candidate);

    QLabel* lblSysTitleText() const { return lblSysTitle; }
    QWidget* pnlNSRInfo = nullptr;  // children of the form
    kit::TIntelligentSearch* edtGH = nullptr;
    kit::TIntelligentSearch* edtXM = nullptr;
    kit::TIntelligentSearch* edtZZHM = nullptr;
    kit::TQWTEdit* edtEdtZZLX = nullptr;
    kit::TqxMosselDateEdit* dtpEdtQSRQ = nullptr;
    kit::TqxMosselDateEdit* dtpEdtZZRQ = nullptr;
    kit::TQWTEdit* edtEdtSRE = nullptr;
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
    // ---- what the dialogs override ----
    // The bindings in order; a dialog first runs the base's.
    virtual void BindControls();
    // Per-dialog control set-up; the base hooks the change events and locks the paid-tax edit.
    virtual void InitControls(std::int32_t mode, const std::string& caption);
    // After a payee was chosen: the header to the record, the payee's record loaded, recalculated.
    virtual void DoNsrSelected(bool loadRecord, bool calculate);
    virtual void InitTaxItem(IQWT_FJM_TaxItem* record);
    virtual void ReadDataFromQWTComboBox(kit::TQWTComboBox* combo);
    virtual void WriteDataToQWTComboBox(kit::TQWTComboBox* combo);
    virtual void BeforeShowControl(QWidget*) {}
    virtual void AfterShowData() {}
    virtual void DisableNsrInput();
    virtual void DoDataChangeEvent(QWidget* control);
    virtual void SetUserChangeColumn(const std::string& prop);
    virtual bool ProcessDataOnChange();
    virtual bool CheckViewData() { return true; }
    virtual void ResetForNextRecord();
    // Hooks of the showing and of the label help; none in the base.
    virtual void AfterFormShow() {}
    // The answer of the closing question; a dialog may close without asking.
    viewfw::TUnsavedAnswer AskUnsaved() override;

    // Called before the base handling of a payee choice (the box it was chosen in), and after the
    // payee's record was loaded.
    std::function<void(kit::TIntelligentSearch*)> OnNsrSelect;
    std::function<void(IQWT_FJM_TaxItem*)> OnTaxItemLoaded;
    // First step of every change (the control that changed).
    std::function<void(QWidget*)> OnDataChange;

    // ---- the base's operations the dialogs call ----
    bool CreateTaxItem();
    // DoNsrSelected but for the final writing of the view.
    void LoadPayeeRecord(bool loadRecord, bool calculate);
    void ReadBaseInfo();
    void SetDataToView() { DoShowData(nullptr); }
    void SetViewToData();
    void DoShowData(QWidget* except);
    void LoadNsrInfo();
    bool DoSave() override;
    bool CheckData();
    void OnViewChanged(QWidget* sender) override { DoDataChangeEvent(sender); }
    bool Hookable(QWidget* control) const override;
    // The property a control is bound to, upper-cased; empty when it is not bound.
    std::string PropOf(const QWidget* control) const;
    // The record's text of a property, and its setter, by name.
    std::string PropText(const std::string& prop) const;
    void SetPropText(const std::string& prop, const std::string& text);
    // Through the manager's column definition (displayed texts such as formula names).
    std::string ColumnText(const std::string& prop) const;
    void SetColumnText(const std::string& prop, const std::string& text);
    // Recalculates the record with its tag text; 0 when it succeeded.
    std::int32_t CalcRecord();
    // The combo's trimmed text as the property's, unless the prompt shows.
    void ReadComboText(kit::TQWTComboBox* combo);
    // Replaces a combo's items without raising its change.
    static void SetComboItems(kit::TQWTComboBox* combo, const QStringList& items, int index);
    // The rate combo filled from the record's rate list, then the record's rate selected;
    // whenMissing: the index selected when the rate is not listed; -1 (or an empty list) shows the
    // record's rate added to the items.
    void WriteRateCombo(kit::TQWTComboBox* combo, int whenMissing);
    // The treaty-rate combo: "不享受" and the record's treaty rates, the manager's shown rate
    // (without its "%") selected when listed.
    void WriteTreatyRateCombo(kit::TQWTComboBox* combo);
    // A combo whose only item is the property's text (the hidden deduction combos).
    void WriteOwnTextCombo(kit::TQWTComboBox* combo, const std::string& prop);
    // The base writer for any other combo: the item equal to the text, else the text appended.
    static void WriteComboValue(kit::TQWTComboBox* combo, const std::string& value);
    // The income-item dictionary's name of a code, and the code of a name.
    static std::string ItemName(const std::string& code);
    static std::string ItemCodeOf(const std::string& name);
    // The document type's name of a code.
    static std::string DocTypeName(const std::string& code);
    // A new record of a code that takes the working record's payee (used when a sub-item changes).
    ComPtr<IQWT_FJM_TaxItem> NewRecordFor(const std::string& code, bool withCode);
    // Switches the working record to a sub-item's code (the sub-item combos of several dialogs).
    void SwitchSubItem(const std::string& code, bool withCode);
    // The dialog's caption (manager's) and its label of the shown mode.
    const std::string& Caption() const { return caption_; }
    void SetLabelHint(QLabel* label);
    // An extra field in a section, as the base's: named, with its caption label named labelName.
    kit::TQWTEdit* AddMoneyField(viewfw::TEditSection& s, const char* name, const char* caption, bool readOnly,
                                 int maxLength = 12);
    kit::TQWTComboBox* AddComboField(viewfw::TEditSection& s, const char* name, const char* caption);
    void FormShow() override;

    ComPtr<IQWT_FJM_TaxItemManager> manager_;
    ComPtr<IQWT_FJM_TaxItem> source_;
    ComPtr<IQWT_FJM_TaxItem> record_;
    ComPtr<INsrItem> payee_;
    std::string sdxm_;
    std::int32_t editMode_ = femAdd;
    viewfw::TEditSection secIncome, secDeduct, secTax;
    bool inDataChange_ = false;
    // The fresh record of a payee without a stored one is made for the record's own code.
    bool freshRecordWithCode_ = false;

private:
    void BuildForm();
    void InitNsrSearch();
    void DoFormInit(std::string& errorText, bool& stop);
    void TakeViewSnapshot() { TakeSnapshot(); }
    void ShowSaveError();

    std::vector<ComPtr<INsrItem>> candidates_;
    std::string caption_;
    bool bound_ = false;
};

}  // namespace qwt::nonres::views
