#include "wagetax/views/redit_base.h"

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
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dialoginput.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace redit_base_detail {

constexpr kit::TColor kReadOnlyFieldColor = 16118512;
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
    return false;
}

}  // namespace redit_base_detail

namespace rbd = redit_base_detail;

std::int32_t EffectiveEditMode(std::int32_t mode) {
    if (mode != remModify) return mode;
    try {
        if (auto info = support::DeclareInfo(); info && info->GetSBBZ() == 2) return remView;
    } catch (const std::exception& e) {
        // Without the declaration record the mode asked for stands.
        LogError(std::string("[EffectiveEditMode]") + e.what());
    }
    return mode;
}

TReportEditBase::TReportEditBase(const char* logClass, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), logClass_(logClass) {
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
    jspMain->setWidget(pnlContent);
    jspMain->viewport()->installEventFilter(this);
    area->addWidget(jspMain);

    btnBtnPrev = viewfw::NewDialogButton(pnl_Bottom, "上一条", {76, 35});
    btnBtnNext = viewfw::NewDialogButton(pnl_Bottom, "下一条", {76, 35});
    btnSave = viewfw::NewDialogButton(pnl_Bottom, "保存", {76, 35});
    btnCancel = viewfw::NewDialogButton(pnl_Bottom, "取消", {76, 35}, kit::TModalButtonKind::mbkClose);
    btnBtnPrev->setObjectName(QStringLiteral("btnBtnPrev"));
    btnBtnNext->setObjectName(QStringLiteral("btnBtnNext"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnBtnPrev->hide();
    btnBtnNext->hide();
    // Hidden buttons leave no gap: without navigation the save and cancel buttons move up, and a
    // lone cancel button sits in the middle.
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    for (auto* b : {btnBtnPrev, btnBtnNext, btnSave, btnCancel}) bottom->addWidget(b);
    bottom->addStretch(1);
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &TReportEditBase::btnSaveClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TReportEditBase::btnCancelClick);
    connect(btnBtnPrev, &kit::TQWTSpeedButton::clicked, this, &TReportEditBase::btnBtnPrevClick);
    connect(btnBtnNext, &kit::TQWTSpeedButton::clicked, this, &TReportEditBase::btnBtnNextClick);
}

TReportEditBase::~TReportEditBase() = default;

// ---- builders --------------------------------------------------------------------------------

TEditSection TReportEditBase::NewSection(QWidget* parent, const char* name, const char* title) {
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
    if (auto* lay = parent->layout()) lay->addWidget(s.panel);
    return s;
}

namespace redit_base_detail {

void PlaceField(TEditSection& s, QWidget* field, const char* caption) {
    auto* label = new QLabel(QString::fromUtf8(caption), s.panel);
    label->setObjectName(QStringLiteral("lbl_") + field->objectName().mid(3));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setProperty(kCaptionProperty, QVariant::fromValue(static_cast<QObject*>(label)));
    const int row = s.slot / 2, col = (s.slot % 2) * 2;
    s.grid->addWidget(label, row, col);
    s.grid->addWidget(field, row, col + 1);
    ++s.slot;
}

}  // namespace redit_base_detail

kit::TQWTEdit* TReportEditBase::AddMoney(TEditSection& s, const char* name, const char* caption, const char* tag,
                                         bool readOnly) {
    auto* e = new kit::TQWTEdit(s.panel);
    e->setObjectName(QString::fromLatin1(name));
    e->SetInputStyle(kit::TInputStyle::IsFloat);
    e->SetDecimalLength(2);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaxLength(15);
    e->SetValue(0);
    e->SetExtraTag(QString::fromLatin1(tag));
    e->setFixedSize(200, 30);
    if (readOnly) {
        e->setReadOnly(true);
        e->SetUnfocusedColor(rbd::kReadOnlyFieldColor);
    }
    rbd::PlaceField(s, e, caption);
    return e;
}

kit::TQWTEdit* TReportEditBase::AddText(TEditSection& s, const char* name, const char* caption, const char* tag) {
    auto* e = new kit::TQWTEdit(s.panel);
    e->setObjectName(QString::fromLatin1(name));
    e->SetExtraTag(QString::fromLatin1(tag));
    e->setFixedSize(200, 30);
    rbd::PlaceField(s, e, caption);
    return e;
}

kit::TQWTComboBox* TReportEditBase::AddCombo(TEditSection& s, const char* name, const char* caption,
                                             const char* tag) {
    auto* c = new kit::TQWTComboBox(s.panel);
    c->setObjectName(QString::fromLatin1(name));
    c->SetExtraTag(QString::fromLatin1(tag));
    c->setFixedSize(200, 30);
    rbd::PlaceField(s, c, caption);
    return c;
}

void TReportEditBase::AddField(TEditSection& s, QWidget* field, const char* name, const char* caption) {
    field->setObjectName(QString::fromLatin1(name));
    rbd::PlaceField(s, field, caption);
}

void TReportEditBase::AddSpecialDeductionFields(TEditSection& s) {
    AddMoney(s, "edtJBYLAOBXF", "基本养老保险费：", "BQZXKC.JBYLAOBXF");
    AddMoney(s, "edtJBYLBXF", "基本医疗保险费：", "BQZXKC.JBYLBXF");
    AddMoney(s, "edtSYBXF", "失业保险费：", "BQZXKC.SYBXF");
    AddMoney(s, "edtZFGJJ", "住房公积金：", "BQZXKC.ZFGJJ");
}

void TReportEditBase::AddSpecialAdditionalFields(TEditSection& s) {
    AddMoney(s, "edtZNJYZCLJ", "子女教育：", "LJZXFJKC.ZNJYZC");
    AddMoney(s, "edtZFDKLXZCLJ", "住房贷款利息：", "LJZXFJKC.ZFDKLXZC");
    AddMoney(s, "edtZFZJZCLJ", "住房租金：", "LJZXFJKC.ZFZJZC");
    AddMoney(s, "edtJXJYZCLJ", "继续教育：", "LJZXFJKC.JXJYZC");
    AddMoney(s, "edtSYLRZCLJ", "赡养老人：", "LJZXFJKC.SYLRZC");
}

QLabel* TReportEditBase::CaptionOf(QWidget* control) {
    if (!control) return nullptr;
    return qobject_cast<QLabel*>(control->property(rbd::kCaptionProperty).value<QObject*>());
}

void TReportEditBase::ShowWithCaption(QWidget* control, bool shown) {
    if (!control) return;
    control->setVisible(shown);
    if (auto* label = CaptionOf(control)) label->setVisible(shown);
}

// ---- bindings and change events --------------------------------------------------------------

QWidget* TReportEditBase::BoundControl(const std::string& prop) const {
    for (const auto& b : bindings_)
        if (b.prop == prop) return b.control;
    return nullptr;
}

bool TReportEditBase::ShownWithParent(const QWidget* w) {
    return w && !w->isHidden() && (!w->parentWidget() || !w->parentWidget()->isHidden());
}

std::string TReportEditBase::ControlText(const QWidget* control) {
    if (auto* e = qobject_cast<const kit::TQWTEdit*>(control)) return e->text().toStdString();
    if (auto* c = qobject_cast<const kit::TQWTComboBox*>(control)) return c->currentText().toStdString();
    return {};
}

void TReportEditBase::SetViewChangeEvent(bool on) {
    attached_.clear();
    if (!on) return;
    for (const auto& b : bindings_) {
        QWidget* w = b.control;
        if (!w || w->isHidden() || !w->isEnabled()) continue;
        auto* edit = qobject_cast<kit::TQWTEdit*>(w);
        auto* combo = qobject_cast<kit::TQWTComboBox*>(w);
        if (!edit && !combo) continue;
        attached_.insert(w);
        if (connected_.count(w)) continue;
        connected_.insert(w);
        if (edit)
            connect(edit, &kit::TQWTEdit::changed, this, [this, w] { edtControlChange(w); });
        else
            connect(combo, &QComboBox::currentIndexChanged, this, [this, w] { edtControlChange(w); });
    }
}

void TReportEditBase::edtControlChange(QWidget* sender) {
    if (!attached_.count(sender) || settingView_) return;
    settingView_ = true;
    const std::set<QWidget*> kept = attached_;
    attached_.clear();
    try {
        SetViewToData();
        CalcRecord();
        SetDataToView(sender);
    } catch (const std::exception& e) {
        // Recalculated as the user types: a box per keystroke would not help; the save's checks tell.
        LogError(LogTag("edtControlChange") + e.what());
    }
    attached_ = kept;
    settingView_ = false;
}

void TReportEditBase::CopyBindingsToView(QWidget* sender) {
    for (const auto& b : bindings_) {
        if (b.control == sender || !ShownWithParent(b.control)) continue;
        if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control)) {
            e->setText(QString::fromStdString(RecordText(b.prop)));
        } else if (auto* c = qobject_cast<kit::TQWTComboBox*>(b.control)) {
            const QSignalBlocker block(c);
            ShowBoundCombo(c, b.prop);
        }
    }
}

void TReportEditBase::SetComboFromProp(kit::TQWTComboBox* combo, const std::string& prop) {
    const int at = combo->findText(QString::fromStdString(RecordText(prop)));
    combo->setCurrentIndex(at >= 0 ? at : (combo->count() > 0 ? 0 : -1));
}

bool TReportEditBase::ComboPrompt(const QString& text) {
    return text == QStringLiteral("－请选择－") || text == QStringLiteral("-请选择-");
}

void TReportEditBase::CopyBindingsToRecord() {
    std::string sdyf;
    support::DeclareManager()->GetSDYF(sdyf);
    edit_->SetSDYF(sdyf);
    edit_->SetGXBZ(1);
    for (const auto& b : bindings_) {
        if (!b.control || b.control->isHidden()) continue;
        auto* c = qobject_cast<kit::TQWTComboBox*>(b.control);
        if (!c && !qobject_cast<kit::TQWTEdit*>(b.control)) continue;
        // A combo still at its please-choose item holds no value.
        const std::string text = c && ComboPrompt(c->currentText()) ? std::string() : ControlText(b.control);
        try {
            SetRecordText(b.prop, text);
        } catch (const std::exception& e) {
            // A text the property refuses stays out of the record; the save's checks then name the field.
            LogError(LogTag("SetViewToData") + b.prop + ":" + e.what());
        }
    }
}

void TReportEditBase::Refill() {
    SetViewChangeEvent(false);
    SetDataToView(nullptr);
    SetViewChangeEvent(true);
}

void TReportEditBase::CalcRecord() {
    if (edit_) edit_->Calc("");
}

// ---- snapshot, question, navigation ------------------------------------------------------------

void TReportEditBase::TakeSnapshot() { viewfw::GetDialogInputText(this, snapshot_); }

TUnsavedAnswer TReportEditBase::AskUnsaved() {
    std::string now;
    viewfw::GetDialogInputText(this, now);
    if (now == snapshot_) return TUnsavedAnswer::NotModified;
    switch (GetUIService()->MessageDlg("提示消息", "您的数据尚未保存,是否保存?", "保存;不保存;取消")) {
        case 1:
            return TUnsavedAnswer::Save;
        case 2:
            return TUnsavedAnswer::DontSave;
        default:
            return TUnsavedAnswer::Cancel;
    }
}

void TReportEditBase::Navigate(bool forward) {
    TraceScope trace(TraceName(forward ? "btnBtnNextClick" : "btnBtnPrevClick"));
    try {
        switch (AskUnsaved()) {
            case TUnsavedAnswer::Save:
                if (!DoSave()) return;
                break;
            case TUnsavedAnswer::Cancel:
                return;
            default:
                break;
        }
        if (!onNavigate_) return;
        const EditorNavigation next = onNavigate_(forward);
        if (!next.record) return;
        StepTo(next, forward);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换记录", LogTag(forward ? "btnBtnNextClick" : "btnBtnPrevClick"), e);
    }
}

void TReportEditBase::AdoptNewRecord(const ComPtr<IQWT_YKYJ_TaxItem>& made) {
    if (mode_ != remAdd && source_) made->CopyFrom(source_.get());
    edit_ = made;
}

bool TReportEditBase::LoadSteppedRecord(const EditorNavigation& next) {
    source_ = next.record;
    source_->GetSDXM(sdxm_);
    if (!CreateEditTaxItem(sdxm_)) return false;
    Refill();
    TakeSnapshot();
    btnBtnPrev->setEnabled(!next.atStart);
    btnBtnNext->setEnabled(!next.atEnd);
    return true;
}

void TReportEditBase::RefuseStep(bool forward, const char* message) {
    btnBtnPrev->setEnabled(forward);
    btnBtnNext->setEnabled(!forward);
    GetUIService()->ShowInfo(message, 0);
}

bool TReportEditBase::DoSave() {
    TraceScope trace(TraceName("DoSave"));
    try {
        if (!edit_ || mode_ == remView) return false;
        SetViewToData();
        if (!CheckData()) return false;
        return StoreRecord();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", LogTag("DoSave"), e);
        return false;
    }
}

void TReportEditBase::Attach(const ComPtr<IQWT_YKYJ_TaxItem>& record, std::int32_t mode, EditorChangedFn onChanged,
                             EditorNavigateFn onNavigate) {
    source_ = record;
    mode_ = mode;
    onChanged_ = std::move(onChanged);
    onNavigate_ = std::move(onNavigate);
}

void TReportEditBase::btnSaveClick() {
    try {
        DoSave();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", LogTag("DoSave"), e);
    }
}

void TReportEditBase::NoteSaved(std::int32_t inPlace) {
    saved_ = true;
    if (onChanged_) onChanged_(inPlace);
}

TSaveOutcome TReportEditBase::FinishSave(std::int32_t rc, const std::function<ComPtr<IErrorInfo>()>& errorInfo,
                                         const std::function<ComPtr<IQWT_YKYJ_TaxItems>()>& records) {
    std::string savedAs;
    edit_->GetTagValue("SAVETYPE", savedAs);
    if (rc != 0) {
        const ComPtr<IErrorInfo> info = errorInfo();
        viewfw::ShowResultMessage(mode_ == remAdd ? "新增报表" : "修改报表", info.get(), "关闭");
        return TSaveOutcome::Failed;
    }
    auto ui = GetUIService();
    const ComPtr<IQWT_YKYJ_TaxItems> loaded = records();
    if (savedAs != "INSERT") {
        std::string key;
        edit_->GetKey(key);
        const int at = loaded ? loaded->IndexOfKey(key) : -1;
        if (at >= 0) {
            ComPtr<IQWT_YKYJ_TaxItem> held;
            loaded->GetTaxItem(at, held);
            if (held) {
                source_ = held;
                source_->CopyFrom(edit_.get());
            }
        }
        ui->ShowInfo("修改成功！", 0);
        NoteSaved(1);
        return TSaveOutcome::Updated;
    }
    if (loaded) loaded->AddTaxItem(edit_.get());
    ui->ShowInfo("新增成功！", 0);
    NoteSaved(0);
    return TSaveOutcome::Inserted;
}

kit::TQXDKDJHintMgr* TReportEditBase::NewHintMgr() {
    hints_ = support::NewFollowHelpHints(this);
    return hints_;
}

void TReportEditBase::ShowModeTitle(const std::string& caption) {
    const char* suffix = mode_ == remAdd ? " 新增" : mode_ == remModify ? " 编辑" : " 浏览";
    lblSysTitle->setText(QString::fromStdString(caption + suffix));
    setWindowTitle(lblSysTitle->text());
}

void TReportEditBase::FormClose() {
    delete hints_;
    hints_ = nullptr;
    viewfw::Tfrm_CustomedDlg::FormClose();
}

std::int32_t TReportEditBase::RunEditor() {
    if (!InitObj()) {
        GetUIService()->ShowInfo("基础数据有问题，请联系主管税务机关！", 0);
        return -1;
    }
    if (!InitForm()) return -1;
    ShowModal();
    return Saved() ? 0 : -1;
}

bool TReportEditBase::QueryClose() {
    try {
        switch (AskUnsaved()) {
            case TUnsavedAnswer::Cancel:
                return false;
            case TUnsavedAnswer::Save:
                return DoSave();
            default:
                return true;
        }
    } catch (const std::exception& ex) {
        viewfw::ReportActionFailure("关闭", LogTag("FormCloseQuery"), ex);
        return true;
    }
}

// Closing by the window, the cancel button or Escape asks once; the dialog's own reject that
// follows an allowed close does not ask again.
void TReportEditBase::closeEvent(QCloseEvent* e) {
    if (!closeAllowed_ && !QueryClose()) {
        e->ignore();
        return;
    }
    closeAllowed_ = true;
    viewfw::Tfrm_CustomedDlg::closeEvent(e);
    closeAllowed_ = false;
}

void TReportEditBase::reject() {
    if (!closeAllowed_ && !QueryClose()) return;
    const bool was = closeAllowed_;
    closeAllowed_ = true;
    viewfw::Tfrm_CustomedDlg::reject();
    closeAllowed_ = was;
}

// The scroll panel moves by a fifth of the wheel's turn on every n-th wheel event only.
bool TReportEditBase::eventFilter(QObject* watched, QEvent* e) {
    if (watched == jspMain->viewport() && e->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(e);
        if (++wheelCount_ % wheelEvery_ == 0) {
            QScrollBar* bar = jspMain->verticalScrollBar();
            bar->setValue(bar->value() - wheel->angleDelta().y() / 5);
        }
        return true;
    }
    return viewfw::Tfrm_CustomedDlg::eventFilter(watched, e);
}

// ---- modes -----------------------------------------------------------------------------------

void TReportEditBase::ApplyModeToButtons() {
    btnSave->show();
    const bool navigates = mode_ != remAdd;
    btnBtnPrev->setVisible(navigates);
    btnBtnNext->setVisible(navigates);
    if (mode_ == remView) LockForViewing();
}

void TReportEditBase::LockForViewing() {
    for (auto* e : findChildren<kit::TQWTEdit*>()) e->setReadOnly(true);
    for (auto* c : findChildren<kit::TQWTComboBox*>()) c->setEnabled(false);
    btnSave->setEnabled(false);
}

void TReportEditBase::ClearErrorHints() {
    for (const auto& b : bindings_) rbd::SetHintOn(b.control, {});
}

bool TReportEditBase::DoSetVerifyInfos(IQWT_YKYJ_TaxItem* record, bool confirmHints) {
    TraceScope trace(TraceName("DoSetVerifyInfos"));
    try {
        std::string text;
        if (record) record->GetErrorMsg(text);
        auto ui = GetUIService();
        if (text.empty()) {
            ui->ShowInfo("错误信息不明确，请确认！", 0);
            LogError("后台无有效的组织错误信息");
            return false;
        }
        bool tooDeep = false;
        const auto entries = ParseBoundedJson<nlohmann::json>(text, &tooDeep);
        if (!entries.is_array()) throw std::runtime_error(JsonRefusedText("校验信息不是有效的列表", tooDeep));
        std::string trueText = "1";
        if (auto funcs = GetBaseFuncs()) funcs->BoolToText(true, trueText);
        bool passed = !entries.empty();
        for (const auto& entry : entries) {
            if (!entry.is_object()) continue;
            const std::string type = entry.value("Type", std::string());
            const std::string prop = entry.value("PropName", std::string());
            const std::string message = entry.value("ErrorMsg", std::string());
            if (type == "Hint") {
                if (confirmHints && entry.value("HintConfirm", std::string()) == trueText) {
                    if (!ui->Confirm(message, 0)) return false;
                } else {
                    ui->ShowInfo(message, 0);
                }
                continue;
            }
            passed = false;
            QWidget* target = BoundControl(prop);
            if (!target) target = findChild<QWidget*>(QString::fromStdString("edt" + prop));
            if (!target) target = findChild<QWidget*>(QString::fromStdString("cbx" + prop));
            if (!target) {
                LogErrorFmt("属性[%s]的错误，无法在界面上展示:%s", prop, message);
                continue;
            }
            if (!rbd::SetHintOn(target, QString::fromStdString(message)))
                LogErrorFmt("属性[%s]的错误，是非标准控件，无法在界面上展示:%s", prop, message);
        }
        return passed;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("校验", LogTag("DoSetVerifyInfos"), e);
        return false;
    }
}

}  // namespace qwt::wagetax::views
