/*
 * Runs the batch-edit dialog, where the agent picks a column, an operator, a value and the records
 * to change. ShowEditColDialog takes a snapshot of the viewer, RunEditColDialog shows the dialog
 * over it, and the choice comes back as a TEditColResult; no row is changed here. Picking a column
 * drives the rest: it resets the operator and decides between the edit and the drop-down.
 * EditValue holds the value in both cases, so the check on OK and Result read it alone.
 */
#include "viewfw/dialogs/batcheditdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace {
// The captions of the operator menu, by tag.
QString operatorCaption(int op) {
    static const char* const captions[] = {"＝ ", "＋ ", "－ ", "× ", "÷ "};
    // Relies on eoAssign being 1 and on the operators running without gaps: tag op takes entry op
    // - 1. An unknown tag gives an empty caption.
    return op >= eoAssign && op <= eoDivide ? QString::fromUtf8(captions[op - 1]) : QString();
}

QStringList commaList(const std::string& text) {
    QStringList out;
    if (text.empty()) return out;
    for (const auto& part : split(text, ",")) out << QString::fromStdString(part);
    return out;
}

// Cuts by UTF-16 units, not bytes: 20 Chinese characters may still give 60 bytes of UTF-8.
std::string shortText(const QString& text, int maxChars) { return text.left(maxChars).toStdString(); }
}  // namespace

TFrm_EditCol::TFrm_EditCol(const TEditColGrid& grid, const TEditColContext& context, TEditValueProvider provider,
                           QWidget* parent)
    : Tfrm_CustomedDlg(parent), grid_(grid), provider_(std::move(provider)) {
    setObjectName("Frm_EditCol");
    setWindowTitle(QStringLiteral("批量修改"));
    lblSysTitle->setText(QStringLiteral("批量修改"));
    resize(473, 289);

    auto* body = new QGridLayout(ClientArea());
    body->setContentsMargins(40, 20, 40, 10);
    body->setHorizontalSpacing(10);
    body->addWidget(new QLabel(QStringLiteral("需要修改的列："), ClientArea()), 0, 0);
    CBoxCol = new kit::TQWTComboBox(ClientArea());
    CBoxCol->setObjectName("CBoxCol");
    CBoxCol->SetStyle(kit::TComboBoxStyle::csDropDownList);
    CBoxCol->setFixedWidth(211);
    body->addWidget(CBoxCol, 0, 1, 1, 3);

    body->addWidget(new QLabel(QStringLiteral("修改为："), ClientArea()), 1, 0);
    BtnOperater = new QToolButton(ClientArea());
    BtnOperater->setObjectName("BtnOperater");
    OperatorMenu = new QMenu(BtnOperater);
    for (int op = eoAssign; op <= eoDivide; ++op) {
        QAction* a = OperatorMenu->addAction(operatorCaption(op));
        a->setData(op);
        // op is captured by value, so each entry keeps its own tag after the loop has ended.
        connect(a, &QAction::triggered, this, [this, op] { SetOperator(op); });
    }
    BtnOperater->setMenu(OperatorMenu);
    BtnOperater->setPopupMode(QToolButton::InstantPopup);
    body->addWidget(BtnOperater, 1, 1);
    EditValue = new kit::TQWTEdit(ClientArea());
    EditValue->setObjectName("EditValue");
    EditValue->SetMaxLength(12);
    EditValue->SetFieldName(QStringLiteral("修改为"));
    EditValue->installEventFilter(this);
    cbxEditValue = new kit::TQWTComboBox(ClientArea());
    cbxEditValue->setObjectName("cbxEditValue");
    cbxEditValue->SetStyle(kit::TComboBoxStyle::csDropDownList);
    cbxEditValue->hide();
    auto* valueCell = new QHBoxLayout;
    valueCell->addWidget(EditValue);
    valueCell->addWidget(cbxEditValue);
    body->addLayout(valueCell, 1, 2);
    lblPercent = new QLabel(QStringLiteral("%"), ClientArea());
    lblPercent->hide();
    body->addWidget(lblPercent, 1, 3);

    rbSelected = new kit::TQWTRadioButton(QStringLiteral("只修改选中记录"), ClientArea());
    rbPage = new kit::TQWTRadioButton(QStringLiteral("只修改当前页记录"), ClientArea());
    rbAll = new kit::TQWTRadioButton(QStringLiteral("修改全部记录"), ClientArea());
    for (auto* rb : {rbSelected, rbPage, rbAll}) rb->SetColor(kit::clWhite);  // the dialog's background
    rbPage->setChecked(true);
    auto* scopes = new QVBoxLayout;
    scopes->addWidget(rbSelected);
    scopes->addWidget(rbPage);
    scopes->addWidget(rbAll);
    body->addLayout(scopes, 2, 1, 1, 3);
    body->setRowStretch(3, 1);

    btnOk = NewDialogButton(pnl_Bottom, "确定", {76, 32});
    btnOk->setObjectName("btnOk");
    btnCancel = NewDialogButton(pnl_Bottom, "取消", {76, 32}, kit::TModalButtonKind::mbkCancel);
    btnCancel->setObjectName("btnCancel");
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    bottom->setContentsMargins(0, 0, 20, 0);

    // activated fires on the agent's choice and not on setCurrentIndex, so code that sets an index
    // must call the select handler itself.
    connect(CBoxCol, &QComboBox::activated, this, [this] { CBoxColSelect(); });
    connect(cbxEditValue, &QComboBox::activated, this, [this] { cbxEditValueSelect(); });
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, &TFrm_EditCol::btnOkClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TFrm_EditCol::btnCancelClick);
    connect(btn_Close, &QToolButton::clicked, this, &TFrm_EditCol::btnCancelClick);

    SetOperator(eoAssign);
    // Last, because it may run CBoxColSelect, which touches the widgets made above.
    fillColumns(context);
}

void TFrm_EditCol::fillColumns(const TEditColContext& context) {
    CBoxCol->addItem(QString::fromUtf8(kEditColPrompt));
    // propNames_ runs parallel to the drop-down's entries; the blank one belongs to the prompt at
    // index 0. Adding an entry to one without the other would pair captions with the wrong
    // property.
    propNames_ << QString();
    for (const auto& column : grid_.Columns) {
        if (!IsEditColOffered(column, context)) continue;
        CBoxCol->addItem(QString::fromStdString(trim(column.Caption)));
        propNames_ << QString::fromStdString(trim(column.PropName));
    }
    // The focused column is looked up by caption, since an offered column's place in the drop-down
    // differs from its index in the grid. The search gives -1 when that column is not offered, and
    // then the prompt stays chosen.
    int chosen = -1;
    if (grid_.FocusedColumn >= 0 && grid_.FocusedColumn < static_cast<int>(grid_.Columns.size()))
        chosen = CBoxCol->findText(QString::fromStdString(trim(grid_.Columns[grid_.FocusedColumn].Caption)),
                                   Qt::MatchExactly);
    if (chosen > 0) {
        CBoxCol->setCurrentIndex(chosen);
        CBoxColSelect();
    } else {
        CBoxCol->setCurrentIndex(0);
    }
    // A selection of several rows suggests that scope; with one or none the current page stays
    // preset.
    if (grid_.SelectedRows > 1) rbSelected->setChecked(true);
}

std::string TFrm_EditCol::SelectedPropName() const {
    const int i = CBoxCol->currentIndex();
    // Empty for the prompt and when nothing is chosen.
    return i >= 0 && i < propNames_.size() ? propNames_[i].toStdString() : std::string();
}

void TFrm_EditCol::SetOperator(int op) {
    if (op < eoAssign || op > eoDivide) return;
    operator_ = op;
    BtnOperater->setText(operatorCaption(op));
}

void TFrm_EditCol::CBoxColSelect() {
    lblPercent->hide();
    const std::string prop = SelectedPropName();
    const auto input = EditValueInputFor(CBoxCol->currentText().toStdString(), prop);
    // Reset before the button is locked, so a column with a locked operator is left with
    // assignment.
    SetOperator(eoAssign);
    BtnOperater->setEnabled(!input.OperatorLocked);
    if (input.Kind == TEditValueKind::Choice) {
        EditValue->hide();
        cbxEditValue->show();
        fillValueChoices(prop);
        // fillValueChoices sets the index in code, which sends no activated signal; without this
        // call EditValue would keep the value of the column before.
        cbxEditValueSelect();
        lblPercent->setVisible(input.Percent);
        return;
    }
    EditValue->show();
    cbxEditValue->hide();
    EditValue->SetMaxLength(input.MaxLength);
    // A date starts empty and a number at 0, so a value typed for another column does not carry
    // over.
    if (input.Kind == TEditValueKind::Date) {
        EditValue->SetInputStyle(kit::TInputStyle::ISText);
        EditValue->clear();
    } else {
        EditValue->SetInputStyle(kit::TInputStyle::ISNumber);
        EditValue->SetDecimalLength(input.Decimals);
        EditValue->SetValue(0);
    }
}

void TFrm_EditCol::fillValueChoices(const std::string& propName) {
    cbxEditValue->clear();
    choiceValues_.clear();
    // The provider hands over captions and values as comma lists in the same order: "a,b" with
    // "1,2" and index 1 shows b and puts 2 into EditValue.
    if (provider_) {
        std::string captions, values;
        int index = -1;
        provider_(propName, captions, index, values);
        cbxEditValue->addItems(commaList(captions));
        choiceValues_ = commaList(values);
        // An index out of range must be set to -1 explicitly, because filling an empty combo box
        // selects its first entry.
        cbxEditValue->setCurrentIndex(index >= 0 && index < cbxEditValue->count() ? index : -1);
        return;
    }
    // Without a provider this is the one column with a built-in choice; for others the list stays
    // empty.
    if (propName != "BQQTKC.JCFY") return;
    try {
        auto zhcs = GetZHCSCodeDict();
        if (!zhcs) return;
        const QString amount = QString::fromStdString(zhcs->GetYZSFYKCS().toString(2));
        cbxEditValue->addItem(amount);
        choiceValues_ << amount;
        cbxEditValue->setCurrentIndex(0);
    } catch (const std::exception& e) {
        // The failure is reported and goes no further, so the dialog stays usable.
        viewfw::ReportActionFailure("批量修改", "TFrm_EditCol.FillValueChoices", e);
    }
}

void TFrm_EditCol::cbxEditValueSelect() {
    const int i = cbxEditValue->currentIndex();
    EditValue->setText(i >= 0 && i < choiceValues_.size() ? choiceValues_[i] : QString());
}

TEditColResult TFrm_EditCol::Result() const {
    TEditColResult r;
    r.Caption = shortText(CBoxCol->currentText(), 50);
    r.ColumnIndex = -1;
    // The index counts the grid's own columns, not the drop-down's entries: if the grid's first
    // two columns are not offered, the third is entry 1 but index 2. It stays -1 when no caption
    // matches.
    for (std::size_t i = 0; i < grid_.Columns.size(); ++i)
        if (grid_.Columns[i].Caption == r.Caption) {
            r.ColumnIndex = static_cast<int>(i);
            break;
        }
    r.Value = shortText(EditValue->text().trimmed(), 20);
    r.Operator = static_cast<std::uint8_t>(operator_);
    r.Scope = rbSelected->isChecked() ? esSelected : rbAll->isChecked() ? esAll : esCurrentPage;
    return r;
}

void TFrm_EditCol::btnOkClick() {
    if (RefuseTypedText(this)) return;
    const std::string message =
        CheckEditColChoice(CBoxCol->currentText().toStdString(), EditValue->text().toStdString(), operator_);
    // An empty message means the choice is accepted; otherwise the dialog stays open for a
    // correction.
    if (!message.empty()) {
        if (auto ui = GetUIService()) ui->ShowInfo(message, 0);
        return;
    }
    done(QDialog::Accepted);
}

// 2 is neither Accepted (1) nor Rejected (0); RunEditColDialog takes everything but Accepted as a
// cancel.
void TFrm_EditCol::btnCancelClick() { done(2); }

bool TFrm_EditCol::acceptsValueKey(const QKeyEvent& key) const {
    const int k = key.key();
    if (k == Qt::Key_Escape || k == Qt::Key_Backspace) return true;
    const QString t = key.text();
    if (t.size() != 1 || !(t[0].isDigit() || t[0] == '.')) return false;
    // No more than two places after an existing point.
    const QString text = EditValue->text();
    const int point = text.indexOf('.');
    // In "12.3" the point is at 2 and one place follows, 4 - 2 - 1 = 1, so another digit may come
    // behind it; in "12.34" the count is 2 and the key is refused. With the caret before the point
    // the count does not matter.
    return point < 0 || EditValue->cursorPosition() <= point || text.size() - point - 1 <= 1;
}

bool TFrm_EditCol::eventFilter(QObject* watched, QEvent* e) {
    if (watched == EditValue) {
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->matches(QKeySequence::Paste)) {
                EditValue->setReadOnly(true);  // until the key is released: nothing is pasted
                return true;
            }
            // Moving the caret and the focus stays possible.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Left ||
                key->key() == Qt::Key_Right || key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return false;
            // Returning true swallows the key, so one that acceptsValueKey refuses does not reach
            // the edit.
            return !acceptsValueKey(*key);
        }
        // Any key's release lifts the read-only state that a paste set.
        if (e->type() == QEvent::KeyRelease && EditValue->isReadOnly()) EditValue->setReadOnly(false);
    }
    return Tfrm_CustomedDlg::eventFilter(watched, e);
}

bool RunEditColDialog(const TEditColGrid& grid, const std::string& caption, TEditColResult& result,
                      bool jcfyAllowed, const TEditValueProvider& provider, bool pastPeriodCorrection) {
    // Cleared first, so after a cancel the caller finds an empty caption and not an earlier
    // choice.
    result.Caption.clear();
    result.ColumnIndex = 0;
    TEditColContext context;
    context.JcfyAllowed = jcfyAllowed;
    context.PastPeriodCorrection = pastPeriodCorrection;
    try {
        if (auto cfg = GetGlobalSysConfig()) context.SyylbxAllowed = cfg->GetCanSyylbxUse();
    } catch (const std::exception& e) {
        // Only this permission is lost: the dialog still opens, with the context's default for
        // SyylbxAllowed.
        viewfw::ReportActionFailure("批量修改", "ShowEditColDialog", e);
    }
    TFrm_EditCol dlg(grid, context, provider, ApplicationMainForm());
    if (!caption.empty()) {
        dlg.setWindowTitle(QString::fromStdString(caption));
        dlg.lblSysTitle->setText(QString::fromStdString(caption));
    }
    if (dlg.ShowModal() != QDialog::Accepted) return false;
    result = dlg.Result();
    return true;
}

TEditColGrid EditColGridOf(grid::TVSTGridViewer& viewer) {
    TEditColGrid g;
    const grid::TVSTColumn* focused = viewer.GetFocusedColumn();
    auto& columns = viewer.Columns();
    // Every column is copied in the viewer's order, hidden ones too, so a ColumnIndex found in the
    // snapshot is also the viewer's index.
    for (int i = 0; i < columns.Count(); ++i) {
        const grid::TVSTColumn* c = columns[i];
        g.Columns.push_back({c->Caption, c->PropName, c->Visible, c->Fixed, c->Configured, c->DisplayType});
        if (c == focused) g.FocusedColumn = i;
    }
    g.SelectedRows = static_cast<int>(viewer.GetSelectedList().size());
    return g;
}

bool ShowEditColDialog(grid::TVSTGridViewer* viewer, const std::string& caption, TEditColResult& result,
                       bool jcfyAllowed, const TEditValueProvider& provider, bool pastPeriodCorrection) {
    const TraceScope trace("ShowEditColDialog");
    try {
        // Without a viewer the grid is empty and the drop-down has just the prompt. An exception
        // gives false, as a cancel does.
        return RunEditColDialog(viewer ? EditColGridOf(*viewer) : TEditColGrid{}, caption, result, jcfyAllowed,
                                provider, pastPeriodCorrection);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("批量修改", "ShowEditColDialog", e);
        return false;
    }
}

}  // namespace qwt::viewfw
