#pragma once
// What every modal editor of one income record shares, whatever family the record is of: the
// frame with its scroll panel and bottom buttons, the builders of its titled sections, the list of
// (property, control) bindings, the change events that let the record recompute while the agent
// types, the snapshot that tells whether anything changed, the save / don't save / cancel question
// on closing, and the display of a record's verification entries on the bound controls. The
// record, its manager and what a save does belong to the family's editor.
#include <QScrollArea>
#include <QSize>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "viewfw/baseforms.h"
#include "viewfw/controls/speedbutton.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace qwt::kit {
class TQWTEdit;
class TQWTComboBox;
class TQXDKDJHintMgr;
}  // namespace qwt::kit

namespace qwt::viewfw {

// Answers of the unsaved-change question.
enum class TUnsavedAnswer { NotModified, Save, DontSave, Cancel };

struct TEditBinding {
    std::string prop;   // upper-case property path, "BQZXKC.ZFGJJ" for a sub-object's field
    QWidget* control;   // a child of the editor
};

// A titled group of fields laid out two to a row; its panel is a child of the given parent.
struct TEditSection {
    QWidget* panel = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* title = nullptr;
    int slot = 0;  // the next free field slot
};

// How verification entries of the type "Hint" are treated.
enum class TVerifyHints {
    Skip,     // not shown: they never block
    Show,     // shown in a message each
    Confirm,  // shown; one marked "HintConfirm" asks and blocks when refused
};

// The caption and size of the bottom buttons.
struct TEditButtons {
    const char* cancelCaption = "取消";
    QSize size{76, 35};
};

class TRecordEditBase : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    // logClass names the editor in traces and logged failures.
    TRecordEditBase(const char* logClass, QWidget* parent, TEditButtons buttons = {});
    ~TRecordEditBase() override;

    void btnSaveClick();
    void btnCancelClick() { close(); }

    // The control a property is bound to; none when the binding list has no such property.
    QWidget* BoundControl(const std::string& prop) const;
    const std::vector<TEditBinding>& Bindings() const { return bindings_; }
    bool Saved() const { return saved_; }

    kit::TQWTSpeedButton* btnSave = nullptr;  // children of the form
    kit::TQWTSpeedButton* btnCancel = nullptr;
    QScrollArea* jspMain = nullptr;
    QWidget* pnlContent = nullptr;  // the scrolled content
    QVBoxLayout* contentLayout = nullptr;

protected:
    // The save of the editor: true when the record was stored.
    virtual bool DoSave() = 0;
    // A hooked control changed: the view to the record, the record recomputed, the view rewritten
    // but for the sender. The change events are detached meanwhile.
    virtual void OnViewChanged(QWidget* sender) = 0;
    // Whether a bound control gets the change event: by default a shown, enabled edit or combo.
    virtual bool Hookable(QWidget* control) const;

    // The bottom row: stretch, the buttons, stretch; a family adds its own buttons before save.
    QHBoxLayout* bottomLayout = nullptr;

    // Builders of the form's sections and fields; every control gets its object name.
    TEditSection NewSection(QWidget* parent, const char* name, const char* title);
    kit::TQWTEdit* AddMoney(TEditSection& s, const char* name, const char* caption, const char* tag,
                            bool readOnly = false);
    kit::TQWTEdit* AddText(TEditSection& s, const char* name, const char* caption, const char* tag);
    kit::TQWTComboBox* AddCombo(TEditSection& s, const char* name, const char* caption, const char* tag);
    // Any other widget in the next slot, named and with its caption (none for an empty caption).
    void AddField(TEditSection& s, QWidget* field, const char* name, const char* caption);
    // A read-only money edit's look: grey, out of the tab order.
    static void MakeReadOnly(kit::TQWTEdit* e);
    // The caption label made with a field (none for fields made otherwise).
    static QLabel* CaptionOf(QWidget* control);
    static void ShowWithCaption(QWidget* control, bool shown);

    void SetBindings(std::vector<TEditBinding> list) { bindings_ = std::move(list); }
    void AddBinding(const std::string& prop, QWidget* control) { bindings_.push_back({prop, control}); }
    // Sets or clears the change event of exactly the hookable bound controls.
    void SetViewChangeEvent(bool on);
    bool ViewChangeHooked(QWidget* control) const { return attached_.count(control) != 0; }
    // A bound control takes part in copies while it and its parent are not hidden.
    static bool ShownWithParent(const QWidget* w);
    void edtControlChange(QWidget* sender);
    // A combo's please-choose item, which holds no value.
    static bool ComboPrompt(const QString& text);
    // The combo's item of the text, else its first item.
    static void SelectComboText(kit::TQWTComboBox* combo, const std::string& text);
    // The text a bound control holds for the record.
    static std::string ControlText(const QWidget* control);
    // Whether a bound control's text may go into the record: not while a checked amount field
    // refuses it (the record keeps what it had, and the save is refused).
    static bool TypedTextTaken(const QWidget* control);
    // Before a save: the first shown, editable amount field whose text is refused has its refusal
    // told and the focus, its text kept for correction; true when there was one.
    bool RefuseTypedFields();

    void TakeSnapshot();
    bool IsDataChanged() const;
    virtual TUnsavedAnswer AskUnsaved();
    void ClearErrorHints();
    // Puts the verification entries (a JSON array of PropName, ErrorMsg, Type) on the bound
    // controls, else on the form's "edt"/"cbx" + property control; true when the entries were all
    // hints (and every hint asking for a confirmation was confirmed).
    bool ShowVerifyEntries(const std::string& text, TVerifyHints hints);
    // The field hints of the follow-help dictionary; the editor attaches them, closing frees them.
    kit::TQXDKDJHintMgr* NewHintMgr();
    void FormClose() override;

    // The unsaved-change question before closing: true when the editor may close.
    bool QueryClose();
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    std::string LogTag(const char* routine) const { return "[" + logClass_ + "." + routine + "]"; }
    std::string TraceName(const char* routine) const { return logClass_ + "." + routine; }

    kit::TQXDKDJHintMgr* hints_ = nullptr;  // owned by the form, freed on closing
    bool saved_ = false;
    int wheelCount_ = 0;
    int wheelEvery_ = 8;  // every n-th wheel event scrolls

private:
    std::string logClass_;
    std::vector<TEditBinding> bindings_;
    std::set<QWidget*> attached_;   // controls whose change event is set
    std::set<QWidget*> connected_;  // controls whose signal reaches edtControlChange
    std::string snapshot_;
    bool settingView_ = false;
    bool rehooked_ = false;  // SetViewChangeEvent ran during the change being handled
    bool closeAllowed_ = false;  // the question was answered for the closing under way
};

// The follow-help dictionary's hints for labels, as the editors and views attach them.
kit::TQXDKDJHintMgr* NewFollowHelpHints(QObject* owner);

}  // namespace qwt::viewfw
