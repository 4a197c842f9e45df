/*
 * Builds the income edit dialogs and moves values between their controls and the tax record. Three
 * of them share TfrmFJMFormulaEdit, where the chosen formula decides whether the income is typed
 * or comes from a details dialog; the fourth sits directly on TfrmFJMEditBase and derives a
 * tax-free amount from the income. SetParams supplies the record and item code, and BindControls
 * ties columns to controls. The enabled state of btnLLMX is shared state: WriteFormula sets it and
 * eventFilter obeys it.
 */
#include "nonres/views/editdlg_wages.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/nonresitems.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/views/sredetails.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/failurereport.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/dialogs/formulawizard.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace editdlg_wages_detail {

constexpr kit::TColor kGreyFieldColor = 16118512;
constexpr int kFormulaGuideNonResident = 3;

// The names of the formulas offered (codes 0 to 6) and of the two whose income is typed whole.
struct Formulas {
    QStringList offered;
    // Kept apart from the offered names because WriteFormula compares the shown text with them to
    // decide whether the details apply.
    std::string whole1, whole2;
};

// Reads the dictionary afresh on each call. Without a dictionary the result is empty, and the
// combo then holds nothing but its prompt.
Formulas FormulaNames() {
    Formulas f;
    auto dict = viewfw::GetSYGSCodeDict();
    if (!dict) return f;
    using Getter = void (ISYGSCodeDict::*)(std::string&);
    // The order here becomes the order of the combo. The prompt takes index 0, so the name from
    // GetSYGS2MC, third in this list, lands at index 3.
    for (Getter g : {&ISYGSCodeDict::GetSYGS0MC, &ISYGSCodeDict::GetSYGS1MC, &ISYGSCodeDict::GetSYGS2MC,
                     &ISYGSCodeDict::GetSYGS3MC, &ISYGSCodeDict::GetSYGS4MC, &ISYGSCodeDict::GetSYGS5MC,
                     &ISYGSCodeDict::GetSYGS6MC}) {
        // A fresh string on each pass keeps one formula's name from carrying over to the next.
        std::string name;
        (dict.get()->*g)(name);
        f.offered << QString::fromStdString(name);
    }
    dict->GetSYGS7MC(f.whole1);
    dict->GetSYGS8MC(f.whole2);
    return f;
}

}  // namespace editdlg_wages_detail

namespace edw = editdlg_wages_detail;

// ---- the formula dialogs -----------------------------------------------------------------------------

TfrmFJMFormulaEdit::TfrmFJMFormulaEdit(const char* logClass, QWidget* parent, bool firstRateWhenMissing)
    : TfrmFJMEditBase(logClass, parent), firstRateWhenMissing_(firstRateWhenMissing) {
    cbxSYGS = AddComboField(secIncome, "cbxSYGS", "适用公式：");
    cbxSYGS->SetExtraTag(QStringLiteral("SYGS"));
    cbxSYGS->setMaxVisibleItems(12);
    cbxSYGS->setFixedWidth(360);
    auto* guide = new QWidget(secIncome.panel);
    guide->setObjectName(QStringLiteral("pnlGuide"));
    auto* row = new QHBoxLayout(guide);
    row->setContentsMargins(0, 0, 0, 0);
    auto* before = new QLabel(QStringLiteral("如不能确定适用公式，可点击"), guide);
    before->setObjectName(QStringLiteral("Label9"));
    // The anchor exists so that the label emits linkActivated; "#" itself leads nowhere.
    Label13 = new QLabel(QStringLiteral("<a href=\"#\">帮助</a>"), guide);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setCursor(Qt::PointingHandCursor);
    connect(Label13, &QLabel::linkActivated, this, [this] { Label13Click(); });
    auto* after = new QLabel(QStringLiteral("进行系统引导"), guide);
    btnLLMX = viewfw::NewDialogButton(guide, "请录入明细", {96, 30});
    btnLLMX->setObjectName(QStringLiteral("btnLLMX"));
    connect(btnLLMX, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMFormulaEdit::btnLLMXClick);
    for (QWidget* w : std::initializer_list<QWidget*>{before, Label13, after, btnLLMX}) row->addWidget(w);
    row->addStretch(1);
    // Integer halving turns the slot into a grid row, and the panel spans four columns: slot 5
    // gives row 3.
    secIncome.grid->addWidget(guide, secIncome.slot / 2 + 1, 0, 1, 4);
    // Adding the remainder leaves the counter even, so the next field starts a new pair: 4 becomes
    // 6 and 5 becomes 8.
    secIncome.slot += 2 + secIncome.slot % 2;
    // The filter sees key presses before the edit does, which is how eventFilter can drop them.
    edtEdtSRE->installEventFilter(this);
}

void TfrmFJMFormulaEdit::InitControls(std::int32_t mode, const std::string& caption) {
    {
        // Clearing and refilling would emit index changes that look like a user's choice. The
        // block ends before the base call, so signals work again from there.
        const QSignalBlocker block(cbxSYGS);
        cbxSYGS->clear();
        // Index 0 stands for "no formula"; WriteFormula relies on this prompt staying first.
        cbxSYGS->addItem(QStringLiteral("-请选择-"));
        cbxSYGS->addItems(edw::FormulaNames().offered);
        cbxSYGS->setCurrentIndex(0);
    }
    // The base runs after the list is filled, so anything it shows of the record can find its
    // formula name.
    TfrmFJMEditBase::InitControls(mode, caption);
    if (mode == femView) {
        Label13->setEnabled(false);
        btnLLMX->setEnabled(false);
    }
}

// Selects the record's formula in the combo, then sets the details button and the income edit's
// colour to match. Both must follow the same flag, or the edit would look typable while its keys
// are dropped.
void TfrmFJMFormulaEdit::WriteFormula() {
    {
        const QSignalBlocker block(cbxSYGS);
        const QString text = QString::fromStdString(ColumnText("SYGS"));
        // An empty or unlisted name ends at index 0, the prompt, and with it the details are off.
        const int at = text.isEmpty() ? -1 : cbxSYGS->findText(text);
        cbxSYGS->setCurrentIndex(at >= 0 ? at : 0);
    }
    const auto formulas = edw::FormulaNames();
    const std::string shown = cbxSYGS->currentIndex() > 0 ? cbxSYGS->currentText().toStdString() : std::string();
    // View mode keeps the details off whatever the formula, so this does not undo what
    // InitControls disabled.
    const bool details =
        editMode_ != femView && !shown.empty() && shown != formulas.whole1 && shown != formulas.whole2;
    // eventFilter reads this state to decide whether typed income is dropped, so enabling the
    // button elsewhere would also lock the income.
    btnLLMX->setEnabled(details);
    // The income comes from the details while they apply: the income edit turns grey.
    edtEdtSRE->SetUnfocusedColor(details ? edw::kGreyFieldColor : kit::TColor(0xFFFFFF));
}

// Turns a formula's name into its code and stores that in the SYGS column. With an empty name or
// no dictionary the code stays empty, which clears the column.
void TfrmFJMFormulaEdit::SetFormulaFromName(const std::string& name) {
    std::string code;
    if (auto dict = viewfw::GetSYGSCodeDict(); dict && !name.empty()) dict->GetCodeByName(name, code);
    SetColumnText("SYGS", code);
}

void TfrmFJMFormulaEdit::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    // The formula needs its name translated to a code, so it must not take the base's path.
    if (combo == cbxSYGS) {
        SetFormulaFromName(combo->currentText().trimmed().toStdString());
        return;
    }
    TfrmFJMEditBase::ReadDataFromQWTComboBox(combo);
}

void TfrmFJMFormulaEdit::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        if (combo == cbxSYGS) {
            WriteFormula();
            return;
        }
        if (combo == cbbEdtSL) {
            // Only TfrmEditGPQQXQSR is constructed with the flag true and passes 0 here; the other
            // two formula dialogs pass -1.
            WriteRateCombo(combo, firstRateWhenMissing_ ? 0 : -1);
            return;
        }
        WriteComboValue(combo, PropText(PropOf(combo)));
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditGPQQXQSR.WriteDataToQWTComboBox]") + e.what());
    }
}

void TfrmFJMFormulaEdit::BeforeShowControl(QWidget* control) {
    // Going through this method instead of WriteFormula means an exception is logged and does not
    // escape while the control is being shown.
    if (control == cbxSYGS) WriteDataToQWTComboBox(cbxSYGS);
}

// While the details apply, keys typed into the income are dropped.
bool TfrmFJMFormulaEdit::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edtEdtSRE && e->type() == QEvent::KeyPress && btnLLMX->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Characters are caught by their text, while Backspace and Delete are named so that they
        // are caught whether or not they carry any. Arrow keys have no text and pass, so the
        // cursor still moves.
        if (!key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) return true;
    }
    return TfrmFJMEditBase::eventFilter(watched, e);
}

void TfrmFJMFormulaEdit::btnLLMXClick() {
    try {
        ShowFJMSREDetailsEdit(manager_.get(), record_.get());
        // The details dialog works on the same record, so the view is redrawn from it afterwards.
        SetDataToView();
    } catch (const std::exception& e) {
        // An exception must not escape into Qt's event loop, so it ends here as a message to the
        // user.
        viewfw::ReportActionFailure("录入明细", LogTag("btnLLMXClick"), e);
    }
}

void TfrmFJMFormulaEdit::Label13Click() {
    try {
        // InitControls disables the label in view mode; this check keeps the handler from changing
        // a record that is only shown.
        if (!Label13->isEnabled()) return;
        std::string formula;
        viewfw::ShowFormulaWizard(edw::kFormulaGuideNonResident, formula);
        // An empty name means the wizard gave no formula, so the record is left as it was.
        if (formula.empty()) return;
        // The formula is stored before CalcTax because the calculation runs on the record.
        SetFormulaFromName(formula);
        // A calculation that failed leaves no figures to show: the user is told instead.
        if (record_->CalcTax("") != 0) {
            // Stays empty when the record offers no message; the fixed text below is then shown
            // instead.
            std::string reason;
            record_->GetErrorMsg(reason);
            viewfw::ReportActionFailure("计算", LogTag("Label13Click"), reason.empty() ? "税款计算失败，请核对填写的数据。" : reason);
            return;
        }
        SetDataToView();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("公式引导", LogTag("Label13Click"), e);
    }
}

TfrmEditWJRZCGZXJ::TfrmEditWJRZCGZXJ(QWidget* parent) : TfrmFJMFormulaEdit("TfrmEditWJRZCGZXJ", parent, false) {}

void TfrmEditWJRZCGZXJ::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                                  const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    // Set after the base call, so nothing done there can replace this dialog's item code.
    sdxm_ = ItemCode(&ISDXMCodeDict::Get0102DM);
}

void TfrmEditWJRZCGZXJ::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("SYGS", cbxSYGS);
}

TfrmFJMEditWJRYSYJJ::TfrmFJMEditWJRYSYJJ(QWidget* parent) : TfrmFJMFormulaEdit("TfrmFJMEditWJRYSYJJ", parent, false) {
    CaptionOf(edtEdtSRE)->setText(QStringLiteral("当月取得数月奖金额："));
    // The combo is hidden, not removed, so base code that uses the pointer still finds a live
    // control.
    ShowWithCaption(cbbEditJCFY, false);
}

void TfrmFJMEditWJRYSYJJ::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                                    const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    sdxm_ = ItemCode(&ISDXMCodeDict::Get0104DM);
}

void TfrmFJMEditWJRYSYJJ::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("SYGS", cbxSYGS);
}

TfrmEditGPQQXQSR::TfrmEditGPQQXQSR(QWidget* parent) : TfrmFJMFormulaEdit("TfrmEditGPQQXQSR", parent, true) {
    CaptionOf(edtEdtSRE)->setText(QStringLiteral("本月股权激励收入："));
    ShowWithCaption(cbbEditJCFY, false);
    // The base constructor has already advanced the slot past the guide panel, so this field lands
    // below it.
    edtLJXQSR = AddMoneyField(secIncome, "edtLJXQSR", "本年累计股权激励收入(不含本月)：", false);
    // Only the captions change from here on: the base's edits and their column bindings are
    // reused, now labelled as year-to-date amounts.
    CaptionOf(edtEdtZYKCJZE)->setText(QStringLiteral("本年累计准予\n扣除的捐赠额："));
    CaptionOf(edtEdtJMSE)->setText(QStringLiteral("本年累计减免税额："));
    CaptionOf(edtEdtMSSD)->setText(QStringLiteral("本年累计免税收入："));
    CaptionOf(edtEdtYSBSE)->setText(QStringLiteral("本年累计已缴税额："));
    CaptionOf(edtQT)->setText(QStringLiteral("本年累计其他："));
}

void TfrmEditGPQQXQSR::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                                 const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    sdxm_ = ItemCode(&ISDXMCodeDict::Get0109DM);
}

void TfrmEditGPQQXQSR::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("LJXQSR", edtLJXQSR);
    AddBinding("SYGS", cbxSYGS);
}

void TfrmEditGPQQXQSR::InitControls(std::int32_t mode, const std::string& caption) {
    // Must come first: the lines below replace settings that the base makes on the same edit.
    TfrmFJMFormulaEdit::InitControls(mode, caption);
    // The tax already paid this year is typed here.
    edtEdtYSBSE->setReadOnly(false);
    edtEdtYSBSE->setFocusPolicy(Qt::StrongFocus);
    edtEdtYSBSE->SetSideLines(kit::AllSideLines);
    SetViewChangeEvent(true);
}

// ---- contract-termination compensation --------------------------------------------------------------

TfrmEditJCLDHTYCXBC::TfrmEditJCLDHTYCXBC(QWidget* parent) : TfrmFJMEditBase("TfrmEditJCLDHTYCXBC", parent) {
    CaptionOf(edtEdtSRE)->setText(QStringLiteral("一次性补偿收入："));
    ShowWithCaption(cbbEditJCFY, false);
    cbbEdtSJGZNXS = AddComboField(secIncome, "cbbEdtSJGZNXS", "实际工作年限数：");
    // Although hidden, the combo is still bound to SJGZNXS and filled like the others.
    ShowWithCaption(cbbEdtSJGZNXS, false);
}

void TfrmEditJCLDHTYCXBC::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                                    const ComPtr<IQWT_FJM_TaxItem>& record) {
    TfrmFJMEditBase::SetParams(manager, record);
    sdxm_ = ItemCode(&ISDXMCodeDict::Get0108DM);
    // Keeps its default value when there is no dictionary, and the limit and the tip are then
    // built from that.
    Currency wage;
    if (auto dict = viewfw::GetZHCSCodeDict()) wage = dict->GetDDZGNDPJGZ();
    // The ceiling for tax-free compensation, used by SetUserChangeColumn: a wage of 100000 gives
    // 300000.
    limit_ = wage.mulInt(3);
    pnlTips->setFixedHeight(25);
    lblTips->setText(QString::fromStdString("温馨提示：本地年平均工资为：" + wage.toString(2) + "元"));
}

void TfrmEditJCLDHTYCXBC::BindControls() {
    TfrmFJMEditBase::BindControls();
    AddBinding("SJGZNXS", cbbEdtSJGZNXS);
}

void TfrmEditJCLDHTYCXBC::SetUserChangeColumn(const std::string& prop) {
    // The base handles the change first; the amounts are read back from the record only
    // afterwards.
    TfrmFJMEditBase::SetUserChangeColumn(prop);
    if (prop == "SRE") {
        // The compensation is tax-free up to three local average annual wages.
        const Currency sre = record_->GetSRE();
        // Takes the smaller of income and limit. With a limit of 300000, an income of 250000 is
        // wholly tax-free, while 400000 gives 300000. Each change of the income overwrites a
        // tax-free amount typed earlier.
        record_->SetMSSD(sre <= limit_ ? sre : limit_);
    } else if (prop == "MSSD" && record_->GetMSSD() > limit_) {
        // This only informs the user; the typed amount is not cut back here.
        GetUIService()->ShowInfo("免税收入不能大于年平均工资的3倍！", 0);
    }
}

void TfrmEditJCLDHTYCXBC::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        TfrmFJMEditBase::ReadDataFromQWTComboBox(combo);
        // The first entry counts as no years chosen. It comes after the base call so that "0"
        // replaces whatever the entry's text stored.
        if (combo == cbbEdtSJGZNXS && combo->currentIndex() == 0) SetPropText("SJGZNXS", "0");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择", "[TfrmEditJCLDHTYCXBC.ReadDataFromQWTComboBox]", e);
    }
}

void TfrmEditJCLDHTYCXBC::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    try {
        TfrmFJMEditBase::WriteDataToQWTComboBox(combo);
        // Other combos are finished by the base; only the years list has to be fetched from the
        // record.
        if (combo != cbbEdtSJGZNXS) return;
        auto item = record_.as<IQWT_FJM_TaxItemJCLDHTYCXBC>();
        std::string list;
        std::int32_t index = 0;
        // A record without this interface and a non-zero return are treated alike. The null test
        // comes first, so the call is never made on an empty pointer.
        if (!item || item->GetSJGZNXSList(list, index) != 0) {
            GetUIService()->ShowInfo("获取实际工作年限数出错", 0);
            return;
        }
        // Empty parts are skipped, so a trailing comma adds no blank entry.
        SetComboItems(combo, QString::fromStdString(list).split(QLatin1Char(','), Qt::SkipEmptyParts), index);
        const Currency years = item->GetSJGZNXS();
        // Zero means no years are stored, so the selection supplied with the list stands.
        if (years != Currency()) {
            const QSignalBlocker block(combo);
            // The number is formatted before the search because entries are matched as text: 5 is
            // looked up as "5.00". Without a match the selection stays as it is.
            const int at = combo->findText(QString::fromStdString(FormatCurrency("#0.00", years)));
            if (at >= 0) combo->setCurrentIndex(at);
        }
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TfrmEditJCLDHTYCXBC.WriteDataToQWTComboBox]") + e.what());
    }
}

}  // namespace qwt::nonres::views
