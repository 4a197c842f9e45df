/*
 * Fits the shared item editor to non-resident income records and lays out the form that the
 * income-type dialogs extend. FJMEditTraits turns the editor's questions into calls on the record,
 * its manager and the dictionaries, with answers often coming back through out parameters. The
 * constructor creates the sections and fields, BindControls ties property names to them, and the
 * combo helpers carry text between a combo and the record. CheckRecord can refuse a one-off bonus
 * record after asking the record itself about wages.
 */
#include "nonres/views/fjmeditbase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/nonresincome.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

// ---- the family's calls -------------------------------------------------------------------------

std::string FJMEditTraits::Caption(Manager* m) {
    std::string caption;
    m->GetSDXMMC(caption);
    return caption;
}

std::int32_t FJMEditTraits::NewItem(Manager* m, ComPtr<Item>& out, const std::string& code) {
    return m->NewTaxItem(out, code);
}

ComPtr<INsrItems> FJMEditTraits::Payees(Manager* m) {
    ComPtr<INsrItems> list;
    m->GetNsrItems(list);
    return list;
}

// Compares codes as decimal text, so a payee whose GetSBFS is 2 becomes "2" and is left out while
// the summary code is "2". That value is also the fallback when the dictionary is not available.
bool FJMEditTraits::OfferPayee(INsrItem* payee) {
    std::string summary = "2";
    if (auto sbfs = viewfw::GetSBFSCodeDict()) sbfs->GetSummaryDeclareCode(summary);
    return std::to_string(payee->GetSBFS()) != summary;
}

ComPtr<INsrItem> FJMEditTraits::PayeeOf(Item* item) {
    ComPtr<INsrItem> payee;
    item->GetNsr(payee);
    return payee;
}

// The month the non-resident declaration works on.
std::string FJMEditTraits::IncomeMonth() {
    // Stays empty when the category manager or its declaration manager is not available, so
    // callers must cope with an empty month.
    std::string month;
    if (auto root = GetFJMCategoryManager()) {
        ComPtr<IFJMDeclareManager> declare;
        root->GetDeclareManager(declare);
        if (declare) declare->GetSDYF(month);
    }
    return month;
}

std::string FJMEditTraits::ColumnText(Manager* m, Item* item, const std::string& prop) {
    std::string text;
    m->GetTextByPropName(item, prop, text);
    return text;
}

std::int32_t FJMEditTraits::Verify(Manager* m, Item* item) {
    // VerifyObject demands a row id out parameter; it is dropped here and only the result code
    // goes back to the editor.
    std::string rowId;
    return m->VerifyObject(item, rowId);
}

// Looks the record up by its unique key and not by pointer, so a separate object with the same key
// still finds its row.
int FJMEditTraits::IndexOfRecord(Items* items, Item* item) {
    std::string key;
    item->GetUniqueKey(key);
    return items->IndexOfKey(key);
}

// ---- the form -----------------------------------------------------------------------------------

TfrmFJMEditBase::TfrmFJMEditBase(const char* logClass, QWidget* parent)
    : viewfw::TItemEditBase<FJMEditTraits>(logClass, parent, {"关闭", {60, 32}}) {
    // Runs in the constructor so that a derived dialog's constructor already finds the sections
    // and fields and can add its own to them.
    BuildForm();
}

TfrmFJMEditBase::~TfrmFJMEditBase() = default;

void TfrmFJMEditBase::BuildForm() {
    resize(999, 580);
    lblSysTitle->setText(QStringLiteral("非居民"));
    auto* client = new QWidget(pnlContent);
    client->setObjectName(QStringLiteral("pnl_client"));
    new QVBoxLayout(client);
    contentLayout->addWidget(client);
    secIncome = NewSection(client, "pnlSRMS", "本期收入及免税收入");
    secDeduct = NewSection(client, "pnlKCJC", "扣除及减除");
    secTax = NewSection(client, "pnlSKJS", "税款计算");
    for (auto* t : {secIncome.title, secDeduct.title, secTax.title}) t->setProperty("Tag", 1);

    edtEdtSRE = AddMoneyField(secIncome, "edtEdtSRE", "收入：", false);
    edtEdtSRE->setText(QStringLiteral("0.00"));
    edtEdtMSSD = AddMoneyField(secIncome, "edtEdtMSSD", "免税收入：", false);
    edtEdtFY = AddMoneyField(secDeduct, "edtEdtFY", "费用：", true, 11);
    // The fee edit is hidden together with its caption but still created, because BindControls
    // binds FY to it.
    ShowWithCaption(edtEdtFY, false);
    edtQT = AddMoneyField(secDeduct, "edtQT", "其他：", false, 11);
    cbbEditJCFY = AddComboField(secDeduct, "cbbEditJCFY", "减除费用：");
    edtEdtZYKCJZE = AddMoneyField(secDeduct, "edtEdtZYKCJZE", "准予扣除的捐赠额：", false);
    edtEdtKCJJCXMHJ = AddMoneyField(secDeduct, "edtEdtKCJJCXMHJ", "扣除及减除项目合计：", true, 11);
    edtEdtYNSSDE = AddMoneyField(secTax, "edtEdtYNSSDE", "应纳税所得额：", true, 11);
    cbbEdtSL = AddComboField(secTax, "cbbEdtSL", "税率：");
    // The base form offers one fixed rate and disables the combo, so the user cannot change it
    // here.
    cbbEdtSL->addItem(QStringLiteral("20.00"));
    cbbEdtSL->setEnabled(false);
    edtEdtSSKCS = AddMoneyField(secTax, "edtEdtSSKCS", "速算扣除数：", true, 11);
    edtEdtYNSE = AddMoneyField(secTax, "edtEdtYNSE", "应纳税额：", true, 11);
    edtEdtJMSE = AddMoneyField(secTax, "edtEdtJMSE", "减免税额：", false);
    edtEdtYingKJSE = AddMoneyField(secTax, "edtEdtYingKJSE", "应扣缴税额：", true, 11);
    edtEdtYSBSE = AddMoneyField(secTax, "edtEdtYSBSE", "已缴税额：", false, 11);
    edtEdtSJYNSE = AddMoneyField(secTax, "edtEdtSJYNSE", "应补（退）税额：", true, 11);
    edtEdtBZ = AddText(secTax, "edtEdtBZ", "备注：", "BZ");
    edtEdtBZ->SetMaxLength(256);

    pnlTips = new QWidget(client);
    pnlTips->setObjectName(QStringLiteral("pnlTips"));
    auto* tips = new QHBoxLayout(pnlTips);
    lblTips = new QLabel(pnlTips);
    lblTips->setObjectName(QStringLiteral("lblTips"));
    lblTips->setWordWrap(true);
    tips->addWidget(lblTips);
    client->layout()->addWidget(pnlTips);
}

// The caption label's name is the field name without its first three characters: "edtEdtSRE" gives
// "EdtSRE" and "edtQT" gives "QT". The name must therefore carry a three-letter prefix; a shorter
// one would move the pointer past its end.
kit::TQWTEdit* TfrmFJMEditBase::AddMoneyField(viewfw::TEditSection& s, const char* name, const char* caption,
                                              bool readOnly, int maxLength) {
    auto* e = AddMoney(s, name, caption, name + 3, false);
    e->SetInputStyle(kit::TInputStyle::ISNumber);
    e->SetMaxLength(maxLength);
    if (readOnly) MakeReadOnly(e);
    return e;
}

kit::TQWTComboBox* TfrmFJMEditBase::AddComboField(viewfw::TEditSection& s, const char* name, const char* caption) {
    return AddCombo(s, name, caption, name + 3);
}

void TfrmFJMEditBase::BindControls() {
    // Property names and control names do not always agree: ZYKCDJZE goes to edtEdtZYKCJZE, YKJSE
    // to edtEdtYSBSE and YBTSE to edtEdtSJYNSE. Take the property from this table and not from the
    // control's name.
    SetBindings({{"GH", edtGH},
                 {"XM", edtXM},
                 {"ZZHM", edtZZHM},
                 {"SRE", edtEdtSRE},
                 {"MSSD", edtEdtMSSD},
                 {"FY", edtEdtFY},
                 {"QT", edtQT},
                 {"JCFY", cbbEditJCFY},
                 {"ZYKCDJZE", edtEdtZYKCJZE},
                 {"KCJJCXMHJ", edtEdtKCJJCXMHJ},
                 {"YNSSDE", edtEdtYNSSDE},
                 {"SL", cbbEdtSL},
                 {"SSKCS", edtEdtSSKCS},
                 {"YNSE", edtEdtYNSE},
                 {"JMSE", edtEdtJMSE},
                 {"YINGKJSE", edtEdtYingKJSE},
                 {"YKJSE", edtEdtYSBSE},
                 {"YBTSE", edtEdtSJYNSE},
                 {"BZ", edtEdtBZ}});
}

// Takes the dictionary getter as a member pointer, so one null check serves whichever entry is
// asked for. Without a dictionary the code is empty, and callers should not compare it with a
// record's code before testing for that.
std::string TfrmFJMEditBase::ItemCode(SDXMGetter get) {
    std::string code;
    if (auto dict = viewfw::GetSDXMCodeDict()) (dict.get()->*get)(code);
    return code;
}

void TfrmFJMEditBase::InitControls(std::int32_t mode, const std::string& caption) {
    // BuildForm creates this edit as writable, so the lock is applied here, ahead of the shared
    // initialisation.
    MakeReadOnly(edtEdtYSBSE);
    viewfw::TItemEditBase<FJMEditTraits>::InitControls(mode, caption);
}

void TfrmFJMEditBase::ShowCalcFailure() {
    // Stays silent until a payee is chosen, since a calculation without one is expected to fail on
    // a half-filled form.
    if (payee_) GetUIService()->ShowInfo("算税出错。", 0);
}

// Only the one-off bonus needs the wage check. A record of another income item passes at once, and
// so does any record when the dictionary yields no bonus code. A bonus record that lacks the bonus
// interface is refused with a log entry and no message to the user.
bool TfrmFJMEditBase::CheckRecord() {
    std::string bonus;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get0103DM(bonus);
    std::string code;
    record_->GetSDXM(code);
    if (bonus.empty() || code != bonus) return true;
    auto qnj = record_.as<IQWT_FJM_TaxItemQNJ>();
    if (!qnj) {
        LogError("[TfrmFJMEditBase.CheckData] 所得项目类型转换出错。");
        return false;
    }
    std::string message;
    // A non-zero result means a conflict, and the message filled in by the record is what the user
    // sees.
    if (qnj->CheckGzxjExist(message) != 0) {
        GetUIService()->ShowInfo(message, 0);
        return false;
    }
    return true;
}

// ---- combos -------------------------------------------------------------------------------------

void TfrmFJMEditBase::ReadComboText(kit::TQWTComboBox* combo) {
    // The prompt is not a value: while it shows, the property keeps what it had. An empty text, by
    // contrast, is written through.
    const QString text = combo->currentText().trimmed();
    if (text == QString::fromUtf8(kFJMPrompt)) return;
    SetPropText(PropOf(combo), text.toStdString());
}

void TfrmFJMEditBase::WriteTreatyRateCombo(kit::TQWTComboBox* combo) {
    // The string works both ways: it goes in as the name of the wanted rate list and comes back as
    // the rates separated by CR LF.
    std::string list = "XDSL";
    std::int32_t index = 0;
    record_->GetSLList(list, index);
    QStringList items{QStringLiteral("不享受")};
    items += QString::fromStdString(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    items.removeDuplicates();
    SetComboItems(combo, items, index);
    // The items carry no percent sign, so it is removed before the search: a shown "10%" becomes
    // "10" and matches an item "10". The match is exact, so "10.00" would not be found, and the
    // index set above then stands. The blocker keeps this selection from being taken for a change
    // by the user.
    QString shown = QString::fromStdString(ColumnText("XDSL"));
    shown.remove(QLatin1Char('%'));
    const QSignalBlocker block(combo);
    if (const int at = combo->findText(shown.trimmed()); at >= 0) combo->setCurrentIndex(at);
}

void TfrmFJMEditBase::WriteOwnTextCombo(kit::TQWTComboBox* combo, const std::string& prop) {
    SetComboItems(combo, {QString::fromStdString(PropText(prop))}, 0);
}

}  // namespace qwt::nonres::views
