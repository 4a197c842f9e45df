#pragma once
// What the two record editors of the report fill view share: the modal frame with its scroll
// panel and bottom buttons, the list of (property path, control) bindings, the change events that
// recompute the record while the agent types, the snapshot that tells whether anything changed,
// the save / don't save / cancel question on closing and on stepping, the stepping through the
// grid's records, and the display of a record's verification entries on the bound controls.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyjrecords.h"
#include "viewfw/dialogs/recordedit.h"
#include "wagetax/views/fillopeners.h"

namespace qwt::wagetax::views {

// The editors' modes as the fill view hands them over.
enum TReportEditMode : std::int32_t { remView = -1, remAdd = 0, remModify = 1 };

// A record of a declared month is only shown, whatever mode the caller asked for.
std::int32_t EffectiveEditMode(std::int32_t mode);

using viewfw::TEditBinding;
using viewfw::TEditSection;
using viewfw::TUnsavedAnswer;

// How a store of the edited record ended.
enum class TSaveOutcome { Failed, Updated, Inserted };

class TReportEditBase : public viewfw::TRecordEditBase {
    Q_OBJECT
public:
    // logClass names the editor in traces and logged failures.
    TReportEditBase(const char* logClass, QWidget* parent);
    ~TReportEditBase() override;

    // The record's base data read and the form filled; false when the editor cannot open.
    virtual bool InitObj() = 0;
    virtual bool InitForm() = 0;
    // Opens the editor modally on its record: 0 once a record was saved, -1 otherwise.
    std::int32_t RunEditor();

    // The record, mode and callbacks the editor opens with.
    void Attach(const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode, EditorChangedFn onChanged,
                EditorNavigateFn onNavigate);

    void btnBtnPrevClick() { Navigate(false); }
    void btnBtnNextClick() { Navigate(true); }

    const std::string& CurrentCode() const { return sdxm_; }
    std::int32_t Mode() const { return mode_; }

    kit::TQWTSpeedButton* btnBtnPrev = nullptr;  // children of the form
    kit::TQWTSpeedButton* btnBtnNext = nullptr;

protected:
    // The save of the editor: the view copied to the record, checked, stored; true when stored.
    bool DoSave() override;
    void OnViewChanged(QWidget* sender) override;
    // The record's checks before a store; false when it must not be stored.
    virtual bool CheckData() = 0;
    // The store of the checked record and what follows it; true when stored.
    virtual bool StoreRecord() = 0;
    virtual void SetViewToData() = 0;
    virtual void SetDataToView(QWidget* sender) = 0;
    // The record recomputed after a change of the view.
    void CalcRecord();
    // The record the navigation callback answered; the editor shows it or refuses it.
    virtual void StepTo(const EditorNavigation& next, bool forward) = 0;

    // A fresh record of the income item becomes the edited one; false when none could be made.
    virtual bool CreateEditTaxItem(const std::string& code) = 0;
    // The fresh record, filled from the grid's record unless adding, becomes the edited one.
    void AdoptNewRecord(const ComPtr<IQWT_YKYJ_TaxItem>& made);
    // The record stepped to is edited and shown as stored, the step buttons stopping at the
    // list's ends; false when no record could be made of it.
    bool LoadSteppedRecord(const EditorNavigation& next);
    // A record this editor does not edit: only the way back stays open.
    void RefuseStep(bool forward, const char* message);

    // The four social-insurance and housing-fund fields, and the five accumulated special
    // additional deductions, in the order both editors show them.
    void AddSpecialDeductionFields(TEditSection& s);
    void AddSpecialAdditionalFields(TEditSection& s);

    // The edited record's text of a property, and its setter, through the editor's manager.
    virtual std::string RecordText(const std::string& prop) = 0;
    virtual void SetRecordText(const std::string& prop, const std::string& text) = 0;
    // The record's texts on the bound, shown edits and combos other than the sender; a combo's
    // signals are blocked while ShowBoundCombo sets it.
    void CopyBindingsToView(QWidget* sender);
    virtual void ShowBoundCombo(kit::TQWTComboBox* combo, const std::string& prop) = 0;
    // The combo's item of the property's text, else its first item.
    void SetComboFromProp(kit::TQWTComboBox* combo, const std::string& prop);
    // The month of the declaration, the changed flag and the shown edits' and combos' texts on
    // the record.
    void CopyBindingsToRecord();
    // The record copied to the view again, without the change events firing meanwhile.
    void Refill();

    void Navigate(bool forward);
    // Navigation shown in modify and view mode, the save button disabled and every field locked in
    // view mode.
    void ApplyModeToButtons();
    void LockForViewing();
    // Puts the record's verification entries on the bound controls; true when the entries were
    // all hints and every hint that asks for a confirmation was confirmed. Hints are only shown
    // when confirmHints is false.
    bool DoSetVerifyInfos(IQWT_YKYJ_TaxItem* record, bool confirmHints);
    // After a save: the change callback, the snapshot and the saved flag.
    void NoteSaved(std::int32_t inPlace);
    // What follows the manager's store of the edited record (rc its answer): a failure shows the
    // manager's error; a modification refreshes the grid's held record, an insert adds the record
    // to the grid's list, each with its message and the change callback. The error and the list
    // are only asked for when needed.
    template <class Manager>
    TSaveOutcome FinishSave(std::int32_t rc, Manager* manager,
                            void (Manager::*records)(ComPtr<IQWT_YKYJ_TaxItems>&)) {
        return FinishSave(
            rc,
            [manager] {
                ComPtr<IErrorInfo> info;
                manager->GetErrorInfo(info);
                return info;
            },
            [manager, records] {
                ComPtr<IQWT_YKYJ_TaxItems> loaded;
                (manager->*records)(loaded);
                return loaded;
            });
    }
    TSaveOutcome FinishSave(std::int32_t rc, const std::function<ComPtr<IErrorInfo>()>& errorInfo,
                            const std::function<ComPtr<IQWT_YKYJ_TaxItems>()>& records);

    // The caption with the mode ("新增", "编辑" or "浏览") as the form's title.
    void ShowModeTitle(const std::string& caption);

    ComPtr<IQWT_YKYJ_TaxItem> source_;  // the grid's record (none for a new one)
    ComPtr<IQWT_YKYJ_TaxItem> edit_;    // the copy being edited
    std::string sdxm_;                  // the income item's code of the edited record
    std::int32_t mode_ = remAdd;
    EditorChangedFn onChanged_;
    EditorNavigateFn onNavigate_;
};

}  // namespace qwt::wagetax::views
