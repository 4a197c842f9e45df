/*
 * Turns the user's answers into the name of a formula by asking the dictionaries, and hands that
 * name back as text. ShowFormulaWizard sets the kind before showing the dialog, because FormShow
 * uses it to fill the days list and to lock or free the domicile answer. A click on an answer
 * refills the list and recomputes the formula; choosing days only recomputes it. The result is
 * taken from the formula field when the user confirms, and stays empty otherwise.
 */
#include "viewfw/dialogs/formulawizard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "kernel/log.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace {

constexpr const char* kChoose = "-请选择-";
constexpr const char* kHelpTopic = "SYGS";

using DaysName = void (ILJJZTSCodeDict::*)(std::string&);

// The residence-days entries offered per kind and treaty answer, in order.
std::vector<DaysName> daysOffered(int kind, bool treaty) {
    if (kind != 1 && kind != 3) return {};
    if (treaty) return {&ILJJZTSCodeDict::GetNotOver183Name, &ILJJZTSCodeDict::GetTreatyResidentName};
    std::vector<DaysName> out{&ILJJZTSCodeDict::GetNotOver90Name, &ILJJZTSCodeDict::GetOver90Under183Name,
                              &ILJJZTSCodeDict::GetUnderSixYearsName};
    if (kind == 1) out.push_back(&ILJJZTSCodeDict::GetSixYearsName);
    return out;
}

}  // namespace

// The values follow the declaration order of the struct's fields: days, formulas, help.
TFormulaWizardDicts TFormulaWizardDicts::FromHost() {
    return {GetLJJZTSCodeDict(), GetSYGSCodeDict(), GetFollowHelpCodeDict()};
}

// The days list and the formula stay empty here, since the kind is set only after construction;
// FormShow fills them.
TfrmFormulaWizard::TfrmFormulaWizard(TFormulaWizardDicts dicts, QWidget* parent)
    : Tfrm_CustomedDlg(parent), dicts_(std::move(dicts)) {
    setWindowTitle(QStringLiteral("适用公式向导"));
    if (lblSysTitle) lblSysTitle->setText(QStringLiteral("适用公式向导"));
    resize(711, 424);
    auto* client = ClientArea();
    auto* col = new QVBoxLayout(client);
    col->setContentsMargins(30, 12, 30, 8);
    for (const char* line : {"根据相关政策法规，非居民个人和无住所居民个人的正常工资薪金所得、数月奖金以及股权",
                             "激励所得计算个人所得税时，与人员在境内的担当职务、居住天数、停留时间等有关，您可以提",
                             "供以下信息，确认适用的计算公式"}) {
        auto* l = new QLabel(QString::fromUtf8(line), client);
        l->setTextFormat(Qt::PlainText);
        col->addWidget(l);
    }
    auto* box = new QWidget(client);
    box->setObjectName("pnlQuestions");
    box->setStyleSheet("#pnlQuestions{border:1px solid #E8E4E3}");
    auto* grid = new QGridLayout(box);
    // The object name is more than a label for debugging: FormShow passes it to the help
    // dictionary as the key of the hint.
    auto question = [&](int row, const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), box);
        l->setObjectName(name);
        grid->addWidget(l, row, 0);
        return l;
    };
    auto pair = [&](int row, const char* no, const char* yes, kit::TQWTRadioButton*& rbNo, kit::TQWTRadioButton*& rbYes) {
        // All six radio buttons share one parent, so each question needs its own group; without
        // it, answering one question could clear the answer to another.
        auto* group = new QButtonGroup(this);
        rbNo = new kit::TQWTRadioButton(QString::fromUtf8(no), box);
        rbYes = new kit::TQWTRadioButton(QString::fromUtf8(yes), box);
        group->addButton(rbNo);
        group->addButton(rbYes);
        rbNo->setChecked(true);
        auto* cell = new QHBoxLayout();
        cell->addWidget(rbNo);
        cell->addWidget(rbYes);
        cell->addStretch(1);
        grid->addLayout(cell, row, 1);
        // Qt emits clicked for user clicks but not for setChecked, so preselecting the "no" answer
        // triggers no computation. Both buttons use the same handler, which reads the state of the
        // buttons instead of asking who sent the signal.
        for (auto* rb : {rbNo, rbYes}) connect(rb, &QAbstractButton::clicked, this, &TfrmFormulaWizard::rbZS_NoClick);
    };
    lblYWZS = question(0, "lblYWZS", "有无住所：");
    pair(0, "无", "有", rbZS_No, rbZS_Yes);
    lblSFSYSSXD = question(1, "lblSFSYSSXD", "是否适用税收协定：");
    pair(1, "否", "是", rbSSXD_No, rbSSXD_Yes);
    lblSFGG = question(2, "lblSFGG", "是否高管：");
    pair(2, "否", "是", rbGG_No, rbGG_Yes);
    lblLJJZTS = question(3, "lblLJJZTS", "累计居住天数：");
    cbbEdtJZTS = new kit::TQWTComboBox(box);
    cbbEdtJZTS->setMinimumWidth(360);
    grid->addWidget(cbbEdtJZTS, 3, 1);
    col->addWidget(box);
    auto* formulaRow = new QHBoxLayout();
    formulaRow->addWidget(new QLabel(QStringLiteral("适用公式："), client));
    edtEdtSYGS = new kit::TQWTEdit(client);
    edtEdtSYGS->setReadOnly(true);
    edtEdtSYGS->SetMaxLength(80);
    edtEdtSYGS->SetFieldName(QStringLiteral("适用公式"));
    edtEdtSYGS->setStyleSheet("background:#F0F0F5");  // 16118512
    formulaRow->addWidget(edtEdtSYGS, 1);
    col->addLayout(formulaRow);
    col->addStretch(1);

    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(30, 12, 30, 12);
    bottom->addStretch(1);
    btnSave = new kit::TQWTSpeedButton(pnl_Bottom);
    btnSave->SetCaption(QStringLiteral("确定"));
    btnSave->SetButtonKind(kit::TModalButtonKind::mbkOK);
    btnCancel = new kit::TQWTSpeedButton(pnl_Bottom);
    btnCancel->SetCaption(QStringLiteral("取消"));
    btnCancel->SetButtonKind(kit::TModalButtonKind::mbkCancel);
    for (auto* button : {btnSave, btnCancel}) {
        button->setFixedSize(66, 32);
        bottom->addWidget(button);
    }
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, &TfrmFormulaWizard::btnSaveClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, [this] {
        // ShowFormulaWizard reads Result without looking at how the dialog ended, so a cancel has
        // to leave it empty.
        result_.clear();
        reject();
    });
    // The activated signal comes from a choice made by the user, not from setCurrentIndex, so
    // refilling the list does not come back through this connection.
    connect(cbbEdtJZTS, qOverload<int>(&QComboBox::activated), this, [this] { cbbEdtJZTSClick(); });
}

TfrmFormulaWizard::~TfrmFormulaWizard() = default;

void TfrmFormulaWizard::FormShow() {
    Tfrm_CustomedDlg::FormShow();
    rememberedDays_.clear();
    // Does the first fill and computation, now that the kind is known. It runs after the
    // remembered choice was cleared, so the list starts on the prompt.
    rbZS_NoClick();
    // For kinds other than 1 the domicile answer is locked at its preselected "无".
    rbZS_No->setEnabled(kind_ == 1);
    rbZS_Yes->setEnabled(kind_ == 1);
    for (QLabel* label : {lblYWZS, lblSFSYSSXD, lblSFGG, lblLJJZTS}) {
        std::string hint;
        if (dicts_.help) dicts_.help->HintByPropName(label->objectName().toStdString(), kHelpTopic, hint);
        label->setToolTip(QString::fromStdString(hint));
        label->setCursor(Qt::PointingHandCursor);
    }
}

// Rebuilds the list for the current answers and tries to keep the user's choice. Say an entry
// offered only without a treaty was chosen: switching the treaty on no longer finds it and selects
// the prompt, but rememberedDays_ is kept, so switching back selects the entry again.
void TfrmFormulaWizard::fillDays() {
    const bool noDomicile = rbZS_No->isChecked();
    // While this is set, cbbEdtJZTSClick returns at once, so a refill cannot overwrite the
    // remembered choice.
    filling_ = true;
    cbbEdtJZTS->clear();
    cbbEdtJZTS->addItem(QString::fromUtf8(kChoose));
    if (noDomicile && dicts_.days)
        for (DaysName name : daysOffered(kind_, rbSSXD_Yes->isChecked())) {
            std::string text;
            (dicts_.days.get()->*name)(text);
            cbbEdtJZTS->addItem(QString::fromStdString(text));
        }
    const int found = rememberedDays_.isEmpty() ? -1 : cbbEdtJZTS->findText(rememberedDays_);
    // Index 0 is the prompt and -1 means not found; both end on the prompt, and only a real entry,
    // from 1 up, is restored.
    cbbEdtJZTS->setCurrentIndex(found > 0 ? found : 0);
    filling_ = false;
}

// The other questions apply only without a domicile, so "有" disables them. Their radio answers are
// kept for a switch back. The list must be refilled before computing, because the formula depends
// on the entry then selected.
void TfrmFormulaWizard::rbZS_NoClick() {
    const bool noDomicile = rbZS_No->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{rbSSXD_No, rbSSXD_Yes, rbGG_No, rbGG_Yes, cbbEdtJZTS})
        w->setEnabled(noDomicile);
    fillDays();
    computeFormula();
}

void TfrmFormulaWizard::cbbEdtJZTSClick() {
    if (filling_) return;
    rememberedDays_ = cbbEdtJZTS->currentText();
    computeFormula();
}

// Works in two lookups: the selected days text becomes a code, then that code and the three yes/no
// answers become a formula code, whose name is displayed. Without the formula dictionary the field
// is emptied.
void TfrmFormulaWizard::computeFormula() {
    try {
        std::string daysCode, formulaCode, formula;
        // The prompt text is looked up like an ordinary entry; daysCode starts empty and holds
        // whatever the dictionary puts there.
        if (dicts_.days) dicts_.days->GetCodeByName(cbbEdtJZTS->currentText().toStdString(), daysCode);
        if (dicts_.formulas) {
            dicts_.formulas->GetSYGSDM(rbZS_Yes->isChecked(), rbSSXD_Yes->isChecked(), rbGG_Yes->isChecked(), daysCode,
                                       formulaCode);
            dicts_.formulas->GetNameByCode(formulaCode, formula);
        }
        edtEdtSYGS->setText(QString::fromStdString(formula));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("计算", "TfrmFormulaWizard.ComputeFormula", e);
    }
}

void TfrmFormulaWizard::btnSaveClick() {
    // This is the formula's display name, not its code, and it may be empty when no formula was
    // found.
    result_ = edtEdtSYGS->text().toStdString();
    accept();
}

void ShowFormulaWizard(int kind, std::string& formula) {
    TraceScope trace("ShowFormulaWizard");
    // Cleared before anything can throw, so a failure gives the caller the same empty text as a
    // cancel.
    formula.clear();
    try {
        auto dialog = std::make_unique<TfrmFormulaWizard>(TFormulaWizardDicts::FromHost());
        dialog->SetKind(kind);
        dialog->ShowModal();
        formula = dialog->Result();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowFormulaWizard", e);
    }
}

}  // namespace qwt::viewfw
