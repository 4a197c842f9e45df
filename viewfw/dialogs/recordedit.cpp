/*
 * Runs the shared part of a modal record editor: layout, change handling, closing and the display
 * of verification results. The constructor puts a scroll area above a button row, and the builders
 * fill section grids through PlaceField. The binding list ties property names to controls;
 * hooking, typed-text checks and error display all walk it. A change in a hooked control goes
 * through edtControlChange to the derived editor's OnViewChanged, with further changes held off.
 * Closing compares the dialog's input with the last snapshot, so TakeSnapshot belongs after the
 * view is filled.
 */
#include "viewfw/dialogs/recordedit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/json.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/viewroutines.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dialoginput.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw {

namespace recordedit_detail {

constexpr kit::TColor kReadOnlyFieldColor = 16118512;
// Key of the dynamic property under which PlaceField stores a field's label and CaptionOf finds it
// again.
constexpr const char* kCaptionProperty = "qwtCaptionLabel";

// The field kinds whose error hint the verification display can set.
bool SetHintOn(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<kit::TQWTEdit*>(w)) {
        e->SetCustomedHintText(text);
        return true;
    }
    if (auto* c = qobject_cast<kit::TQWTComboBox*>(w)) {
        c->SetCustomedHintText(text);
        return true;
    }
    if (auto* s = qobject_cast<kit::TIntelligentSearch*>(w)) {
        s->SetCustomedHintText(text);
        return true;
    }
    // No hint was set, which is also the result for a null widget, as qobject_cast passes null
    // through. ShowVerifyEntries logs this case, while ClearErrorHints ignores it.
    return false;
}

// The field must already have its object name, because the label's name is cut from it: "edtABC"
// gives "lbl_ABC". The first three characters are dropped whatever they are.
void PlaceField(TEditSection& s, QWidget* field, const char* caption) {
    auto* label = new QLabel(QString::fromUtf8(caption), s.panel);
    label->setObjectName(QStringLiteral("lbl_") + field->objectName().mid(3));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setProperty(kCaptionProperty, QVariant::fromValue(static_cast<QObject*>(label)));
    // Each slot takes two grid columns, label then field. Slot 5, for example, gives row 2 and
    // column 2, so the label sits in column 2 and the field in column 3.
    const int row = s.slot / 2, col = (s.slot % 2) * 2;
    s.grid->addWidget(label, row, col);
    s.grid->addWidget(field, row, col + 1);
    ++s.slot;
}

}  // namespace recordedit_detail

namespace red = recordedit_detail;

kit::TQXDKDJHintMgr* NewFollowHelpHints(QObject* owner) {
    auto help = GetFollowHelpCodeDict();
    return new kit::TQXDKDJHintMgr(
        [help](const QString& key, const QString& section) {
            std::string text;
            // Without a dictionary the text stays empty, and the hint manager gets an empty string
            // instead of a failure.
            if (help) help->HintByPropName(key.toStdString(), section.toStdString(), text);
            return QString::fromStdString(text);
        },
        {}, owner);
}

TRecordEditBase::TRecordEditBase(const char* logClass, QWidget* parent, TEditButtons buttons)
    : Tfrm_CustomedDlg(parent), logClass_(logClass) {
    resize(931, 600);
    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(0, 0, 0, 0);
    jspMain = new QScrollArea(ClientArea());
    jspMain->setObjectName(QStringLiteral("jspMain"));
    jspMain->setWidgetResizable(true);
    jspMain->setFrameShape(QFrame::NoFrame);
    pnlContent = new QWidget();
    pnlContent->setObjectName(QStringLiteral("pnlContent"));
    contentLayout = new QVBoxLayout(pnlContent);
    // The content's layout is set before this call, as QScrollArea requires for the content to
    // show. The call also takes ownership of the panel, which was created without a parent.
    jspMain->setWidget(pnlContent);
    // Wheel events over the content arrive at the viewport, not at the scroll area itself, so the
    // filter has to sit there.
    jspMain->viewport()->installEventFilter(this);
    area->addWidget(jspMain);

    btnSave = NewDialogButton(pnl_Bottom, "保存", buttons.size);
    btnCancel = NewDialogButton(pnl_Bottom, buttons.cancelCaption, buttons.size, kit::TModalButtonKind::mbkClose);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Hidden buttons leave no gap: the shown ones stay centred.
    bottomLayout = new QHBoxLayout(pnl_Bottom);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(btnSave);
    bottomLayout->addWidget(btnCancel);
    bottomLayout->addStretch(1);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &TRecordEditBase::btnSaveClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TRecordEditBase::btnCancelClick);
}

TRecordEditBase::~TRecordEditBase() = default;

// ---- builders --------------------------------------------------------------------------------

TEditSection TRecordEditBase::NewSection(QWidget* parent, const char* name, const char* title) {
    TEditSection s;
    s.panel = new QWidget(parent);
    s.panel->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(s.panel);
    box->setContentsMargins(0, 4, 0, 4);
    if (title && *title) {
        s.title = new QLabel(QString::fromUtf8(title), s.panel);
        // The section's caption label: "pnlSRMS" has "lbl_SRMS".
        QString base = QString::fromLatin1(name);
        if (base.startsWith(QLatin1String("pnl"))) base = base.mid(3);
        s.title->setObjectName(QStringLiteral("lbl_") + base);
        QFont f = s.title->font();
        f.setBold(true);
        s.title->setFont(f);
        box->addWidget(s.title);
    }
    s.grid = new QGridLayout();
    box->addLayout(s.grid);
    // The new panel goes to the end of the parent's layout. If the parent has no layout, the panel
    // is merely its child and the caller must position it.
    if (auto* lay = parent->layout()) lay->addWidget(s.panel);
    return s;
}

void TRecordEditBase::MakeReadOnly(kit::TQWTEdit* e) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->SetUnfocusedColor(red::kReadOnlyFieldColor);
}

kit::TQWTEdit* TRecordEditBase::AddMoney(TEditSection& s, const char* name, const char* caption, const char* tag,
                                         bool readOnly) {
    auto* e = new kit::TQWTEdit(s.panel);
    e->setObjectName(QString::fromLatin1(name));
    e->SetInputStyle(kit::TInputStyle::IsFloat);
    e->SetDecimalLength(2);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->SetMaxLength(15);
    e->SetValue(0);
    e->SetExtraTag(QString::fromLatin1(tag));
    e->setFixedSize(200, 30);
    // Unlike MakeReadOnly, this branch leaves the focus policy alone, so the two ways of making a
    // field read-only differ in tab behaviour.
    if (readOnly) {
        e->setReadOnly(true);
        e->SetUnfocusedColor(red::kReadOnlyFieldColor);
    }
    e->SetCheckedField(QString::fromUtf8(caption));
    red::PlaceField(s, e, caption);
    return e;
}

kit::TQWTEdit* TRecordEditBase::AddText(TEditSection& s, const char* name, const char* caption, const char* tag) {
    auto* e = new kit::TQWTEdit(s.panel);
    e->setObjectName(QString::fromLatin1(name));
    e->SetExtraTag(QString::fromLatin1(tag));
    e->SetFieldName(QString::fromUtf8(caption));
    e->setFixedSize(200, 30);
    red::PlaceField(s, e, caption);
    return e;
}

kit::TQWTComboBox* TRecordEditBase::AddCombo(TEditSection& s, const char* name, const char* caption,
                                             const char* tag) {
    auto* c = new kit::TQWTComboBox(s.panel);
    c->setObjectName(QString::fromLatin1(name));
    c->SetExtraTag(QString::fromLatin1(tag));
    c->setFixedSize(200, 30);
    red::PlaceField(s, c, caption);
    return c;
}

// The field may come with another parent or none: adding it to the grid reparents it to the
// section's panel. The name should carry a three-letter prefix, since PlaceField cuts that many
// characters for the label.
void TRecordEditBase::AddField(TEditSection& s, QWidget* field, const char* name, const char* caption) {
    field->setObjectName(QString::fromLatin1(name));
    red::PlaceField(s, field, caption);
}

QLabel* TRecordEditBase::CaptionOf(QWidget* control) {
    if (!control) return nullptr;
    // A control not laid out by PlaceField lacks the property, which reads back as a null pointer,
    // so the result is null and ShowWithCaption then toggles just the control.
    return qobject_cast<QLabel*>(control->property(red::kCaptionProperty).value<QObject*>());
}

void TRecordEditBase::ShowWithCaption(QWidget* control, bool shown) {
    if (!control) return;
    control->setVisible(shown);
    if (auto* label = CaptionOf(control)) label->setVisible(shown);
}

// ---- bindings and change events --------------------------------------------------------------

QWidget* TRecordEditBase::BoundControl(const std::string& prop) const {
    // The match is exact, including case, and the first binding wins if a property was added
    // twice.
    for (const auto& b : bindings_)
        if (b.prop == prop) return b.control;
    return nullptr;
}

bool TRecordEditBase::ShownWithParent(const QWidget* w) {
    // The hidden flags of the widget and its direct parent are tested instead of isVisible(), so
    // hiding a section panel excludes its fields, while a hidden ancestor further up does not.
    return w && !w->isHidden() && (!w->parentWidget() || !w->parentWidget()->isHidden());
}

std::string TRecordEditBase::ControlText(const QWidget* control) {
    if (auto* e = qobject_cast<const kit::TQWTEdit*>(control)) return e->text().toStdString();
    if (auto* c = qobject_cast<const kit::TQWTComboBox*>(control)) return c->currentText().toStdString();
    // Other control types, and null, give an empty string, so their value has to be read by other
    // means.
    return {};
}

bool TRecordEditBase::TypedTextTaken(const QWidget* control) {
    auto* e = qobject_cast<const kit::TQWTEdit*>(control);
    // Controls that are not a TQWTEdit have no typed text to refuse and count as taken.
    return !e || e->TypedRefusal().isEmpty();
}

bool TRecordEditBase::RefuseTypedFields() {
    std::vector<kit::TQWTEdit*> fields;
    for (const auto& b : bindings_)
        if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control)) fields.push_back(e);
    return RefuseTypedText(fields);
}

bool TRecordEditBase::Hookable(QWidget* w) const {
    if (!w || w->isHidden() || !w->isEnabled()) return false;
    return qobject_cast<kit::TQWTEdit*>(w) || qobject_cast<kit::TQWTComboBox*>(w);
}

// Hooking is membership in attached_, not the Qt connection. Connections are made once per control
// and stay; a control left out of attached_ still signals, but edtControlChange drops the call.
void TRecordEditBase::SetViewChangeEvent(bool on) {
    // Set even when switching off, so that edtControlChange knows the set was rebuilt during its
    // run and does not put the old one back.
    rehooked_ = true;
    attached_.clear();
    if (!on) return;
    for (const auto& b : bindings_) {
        QWidget* w = b.control;
        if (!Hookable(w)) continue;
        auto* edit = qobject_cast<kit::TQWTEdit*>(w);
        auto* combo = qobject_cast<kit::TQWTComboBox*>(w);
        // Hookable can be overridden to accept other kinds of control, but just these two have a
        // signal connected here.
        if (!edit && !combo) continue;
        attached_.insert(w);
        // A second connection would run edtControlChange twice for one change, and this method may
        // be called many times.
        if (connected_.count(w)) continue;
        connected_.insert(w);
        if (edit)
            connect(edit, &kit::TQWTEdit::changed, this, [this, w] { edtControlChange(w); });
        else
            connect(combo, &QComboBox::currentIndexChanged, this, [this, w] { edtControlChange(w); });
    }
}

void TRecordEditBase::edtControlChange(QWidget* sender) {
    // Both tests are needed. OnViewChanged rewrites other controls, whose signals come back here
    // and find attached_ empty; if it calls SetViewChangeEvent(true), attached_ fills again midway
    // and settingView_ alone stops the recursion.
    if (!attached_.count(sender) || settingView_) return;
    settingView_ = true;
    const std::set<QWidget*> kept = attached_;
    attached_.clear();
    rehooked_ = false;
    try {
        OnViewChanged(sender);
    } catch (const std::exception& e) {
        // Recalculated as the user types: a box per keystroke would not help; the save's checks tell.
        LogError(LogTag("edtControlChange") + e.what());
    }
    // A change that enabled or disabled fields hooked them anew: that set holds from now on.
    if (!rehooked_) attached_ = kept;
    settingView_ = false;
}

void TRecordEditBase::SelectComboText(kit::TQWTComboBox* combo, const std::string& text) {
    const int at = combo->findText(QString::fromStdString(text));
    // An unknown text falls back to index 0, and an empty combo gets -1, meaning no selection.
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
}

bool TRecordEditBase::ComboPrompt(const QString& text) {
    // The two spellings differ in their dashes, full-width in the first and ASCII in the second,
    // and both count as the prompt.
    return text == QStringLiteral("－请选择－") || text == QStringLiteral("-请选择-");
}

// ---- snapshot, question, closing ---------------------------------------------------------------

void TRecordEditBase::TakeSnapshot() { GetDialogInputText(this, snapshot_); }

bool TRecordEditBase::IsDataChanged() const {
    std::string now;
    // The whole input is read again and compared as text, so a value changed and then typed back
    // counts as unchanged. The const_cast is there because the reader takes a non-const dialog.
    GetDialogInputText(const_cast<TRecordEditBase*>(this), now);
    return now != snapshot_;
}

TUnsavedAnswer TRecordEditBase::AskUnsaved() {
    if (!IsDataChanged()) return TUnsavedAnswer::NotModified;
    // The answer is the position in the button list, starting at 1. Any other result counts as
    // Cancel, so dismissing the question keeps the editor open.
    switch (GetUIService()->MessageDlg("提示消息", "您的数据尚未保存,是否保存?", "保存;不保存;取消")) {
        case 1:
            return TUnsavedAnswer::Save;
        case 2:
            return TUnsavedAnswer::DontSave;
        default:
            return TUnsavedAnswer::Cancel;
    }
}

void TRecordEditBase::btnSaveClick() {
    try {
        DoSave();
    } catch (const std::exception& e) {
        // The exception is reported here because it must not leave a slot and pass through Qt's
        // event loop.
        ReportActionFailure("保存", LogTag("DoSave"), e);
    }
}

kit::TQXDKDJHintMgr* TRecordEditBase::NewHintMgr() {
    hints_ = NewFollowHelpHints(this);
    return hints_;
}

void TRecordEditBase::FormClose() {
    delete hints_;
    // Cleared so that a second FormClose deletes a null pointer, which does nothing.
    hints_ = nullptr;
    Tfrm_CustomedDlg::FormClose();
}

bool TRecordEditBase::QueryClose() {
    try {
        switch (AskUnsaved()) {
            case TUnsavedAnswer::Cancel:
                return false;
            case TUnsavedAnswer::Save:
                // A save that returns false also refuses the close, leaving the input on screen
                // for correction.
                return DoSave();
            default:
                return true;
        }
    } catch (const std::exception& ex) {
        ReportActionFailure("关闭", LogTag("FormCloseQuery"), ex);
        // After an exception the close goes ahead once it has been reported, so a failing save
        // does not hold the window open.
        return true;
    }
}

// Closing by the window, the cancel button or Escape asks once; the dialog's own reject that
// follows an allowed close does not ask again.
void TRecordEditBase::closeEvent(QCloseEvent* e) {
    if (!closeAllowed_ && !QueryClose()) {
        e->ignore();
        return;
    }
    // Set before the base call, since QDialog's close handling calls reject(), which would
    // otherwise ask again. It is cleared afterwards so that a later close asks anew.
    closeAllowed_ = true;
    Tfrm_CustomedDlg::closeEvent(e);
    closeAllowed_ = false;
}

void TRecordEditBase::reject() {
    if (!closeAllowed_ && !QueryClose()) return;
    // This may run inside closeEvent, where the flag is already true; restoring the earlier value
    // instead of false leaves it for closeEvent to clear.
    const bool was = closeAllowed_;
    closeAllowed_ = true;
    Tfrm_CustomedDlg::reject();
    closeAllowed_ = was;
}

// The scroll panel moves by a fifth of the wheel's turn on every n-th wheel event only.
bool TRecordEditBase::eventFilter(QObject* watched, QEvent* e) {
    if (watched == jspMain->viewport() && e->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        // With wheelEvery_ at 8, events 8, 16 and so on scroll. It must not be zero, as it is a
        // divisor.
        if (++wheelCount_ % wheelEvery_ == 0) {
            QScrollBar* bar = jspMain->verticalScrollBar();
            // A usual wheel notch of 120 moves the bar by 24; a turn down is negative and so
            // raises the value. QScrollBar clamps the result to its range.
            bar->setValue(bar->value() - wheel->angleDelta().y() / 5);
        }
        // The skipped events are consumed too, otherwise the scroll area would scroll by its own
        // step.
        return true;
    }
    return Tfrm_CustomedDlg::eventFilter(watched, e);
}

// ---- verification entries ------------------------------------------------------------------------

void TRecordEditBase::ClearErrorHints() {
    for (const auto& b : bindings_) red::SetHintOn(b.control, {});
}

bool TRecordEditBase::ShowVerifyEntries(const std::string& text, TVerifyHints hints) {
    TraceScope trace(TraceName("DoSetVerifyInfos"));
    try {
        auto ui = GetUIService();
        if (text.empty()) {
            ui->ShowInfo("错误信息不明确，请确认！", 0);
            LogError("后台无有效的组织错误信息");
            return false;
        }
        bool tooDeep = false;
        const auto entries = ParseBoundedJson<nlohmann::json>(text, &tooDeep);
        if (!entries.is_array()) throw std::runtime_error(JsonRefusedText("校验信息不是有效的列表", tooDeep));
        // Fallback for the "true" text when no base functions are available; HintConfirm is
        // compared with it as a string.
        std::string trueText = "1";
        if (auto funcs = GetBaseFuncs()) funcs->BoolToText(true, trueText);
        // An empty list does not pass. Otherwise the result stays true until an entry that is not
        // a hint is met; elements that are not objects leave it unchanged.
        bool passed = !entries.empty();
        for (const auto& entry : entries) {
            if (!entry.is_object()) continue;
            // A missing key gives the empty default, but a key holding something other than a
            // string throws and ends the loop in the catch below; hints already set stay.
            const std::string type = entry.value("Type", std::string());
            const std::string prop = entry.value("PropName", std::string());
            const std::string message = entry.value("ErrorMsg", std::string());
            if (type == "Hint") {
                if (hints == TVerifyHints::Confirm && entry.value("HintConfirm", std::string()) == trueText) {
                    // A refusal returns at once, so later entries are neither shown nor put on
                    // controls.
                    if (!ui->Confirm(message, 0)) return false;
                } else if (hints != TVerifyHints::Skip) {
                    ui->ShowInfo(message, 0);
                }
                continue;
            }
            // An entry with a missing or unknown type counts as an error, and it fails the check
            // even when no control can show it.
            passed = false;
            // The binding comes first, then the control's object name: for "ABC" without a
            // binding, "edtABC" is tried and then "cbxABC".
            QWidget* target = BoundControl(prop);
            if (!target) target = findChild<QWidget*>(QString::fromStdString("edt" + prop));
            if (!target) target = findChild<QWidget*>(QString::fromStdString("cbx" + prop));
            if (!target) {
                LogErrorFmt("属性[%s]的错误，无法在界面上展示:%s", prop, message);
                continue;
            }
            if (!red::SetHintOn(target, QString::fromStdString(message)))
                LogErrorFmt("属性[%s]的错误，是非标准控件，无法在界面上展示:%s", prop, message);
        }
        return passed;
    } catch (const std::exception& e) {
        ReportActionFailure("校验", LogTag("DoSetVerifyInfos"), e);
        return false;
    }
}

}  // namespace qwt::viewfw
