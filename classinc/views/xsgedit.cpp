/*
 * Runs a modal form on a working record that the manager creates, so the caller's own record stays
 * untouched until an update has been stored. Execute fills the payee box and the fields; after
 * that each change on the form passes through ReadView, which writes the typed texts into the
 * record and has it recompute, and ShowRecord, which brings the computed figures back. DoSave
 * checks the typed fields and the payee, reads the form once more, then lets the manager verify
 * and store the record. The property names tie all this together: the same name finds the control
 * on the form and the value in the record.
 */
#include "classinc/views/xsgedit.h"

#include <exception>
#include <stdexcept>

#include "classinc/views/xsgaccess.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/familyroutines.h"

namespace qwt::classinc::views {

namespace xsgedit_detail {

// The typed fields, in the order of the form: property and what it holds. A number or an amount
// left empty is zero (the record refuses an empty number); an amount shows two decimals, the price
// and the shares as the record keeps them.
enum class Kind { Text, Number, Money };
// The name in prop is used twice, for the record's property and for the control bound to it in
// BuildForm, so a new entry needs a binding there as well.
struct TypedField {
    const char* prop;
    Kind kind;
};
constexpr TypedField kTyped[] = {{"ZQZH", Kind::Text},    {"GPDM", Kind::Text},   {"GPMC", Kind::Text},
                                 {"MGJSJG", Kind::Number}, {"ZRGS", Kind::Number}, {"XSGYZ", Kind::Money},
                                 {"HLSF", Kind::Money},   {"MSSD", Kind::Money},  {"JMSE", Kind::Money}};
// The figures the record works out.
constexpr const char* kComputed[] = {"SRE", "YZSFHJ", "YNSSDE", "YNSE", "SJYNSE"};

// The text stays empty when the record does not offer IBusinessObject.
std::string PropText(IQWT_FLSD_XSGItem* record, const char* prop) {
    std::string text;
    if (auto bo = queryAs<IBusinessObject>(record)) bo->GetPropValueByName(prop, text);
    return text;
}

// A stored "12.5" is shown as "12.50"; a text that does not parse is shown as a default Currency
// instead of raising an error.
std::string MoneyText(const std::string& stored) {
    const auto value = Currency::parse(stored);
    return FormatCurrency("0.00", value ? *value : Currency());
}

// Execute builds the same form by hand for a payee missing from the box, so the two have to change
// together.
std::string PayeeText(INsrItem* payee) {
    std::string xm, zzhm;
    payee->GetXM(xm);
    payee->GetZZHM(zzhm);
    return xm + "（" + zzhm + "）";
}

// Used in both directions: the caller's record into the working one on opening, and back again
// after a stored update. Nothing is copied when either side lacks IBusinessObject.
void CopyRecord(IQWT_FLSD_XSGItem* to, IQWT_FLSD_XSGItem* from) {
    auto target = queryAs<IBusinessObject>(to);
    auto source = queryAs<IBusinessObject>(from);
    if (target && source) target->CopyFrom(source.get());
}

}  // namespace xsgedit_detail

namespace xed = xsgedit_detail;

// The working record does not exist yet: record_ stays null until Execute asks the manager for
// one, and ChoosePayee and DoSave do nothing before that.
TfrmXSGEdit::TfrmXSGEdit(ComPtr<IQWT_FLSD_XSGMgr> manager, ComPtr<IQWT_FLSD_XSGItem> record, std::int32_t mode,
                         QWidget* parent)
    : viewfw::TRecordEditBase("TfrmXSGEdit", parent),
      manager_(std::move(manager)),
      source_(std::move(record)),
      mode_(mode) {
    setObjectName(QStringLiteral("TfrmXSGEdit"));
    setWindowTitle(QString::fromUtf8(mode == 0 ? "限售股转让所得 新增" : (mode == 1 ? "限售股转让所得 修改"
                                                                                   : "限售股转让所得 查看")));
    // The frameless dialog shows its own title bar, not the window manager's.
    lblSysTitle->setText(windowTitle());
    BuildForm();
}

void TfrmXSGEdit::BuildForm() {
    viewfw::TEditSection payee = NewSection(pnlContent, "pnlNsr", "纳税人信息");
    // The payee box and the document number carry no property name and are left out of the
    // bindings; ChoosePayee and Execute keep them in step with the record.
    cbxNsr = AddCombo(payee, "cbxNsr", "*纳税人", "");
    edtZZHM = AddText(payee, "edtZZHM", "证件号码", "");
    edtZZHM->setReadOnly(true);
    viewfw::TEditSection share = NewSection(pnlContent, "pnlXSG", "限售股转让信息");
    edtZQZH = AddText(share, "edtZQZH", "*证券账户号", "ZQZH");
    edtGPDM = AddText(share, "edtGPDM", "*股票代码", "GPDM");
    edtGPMC = AddText(share, "edtGPMC", "*股票名称", "GPMC");
    edtMGJSJG = AddMoney(share, "edtMGJSJG", "*每股计税价格", "MGJSJG");
    edtMGJSJG->SetDecimalLength(6);  // the price keeps six decimals
    edtZRGS = AddMoney(share, "edtZRGS", "*转让股数", "ZRGS");
    edtZRGS->SetDecimalLength(0);
    // With ten digits 2,147,483,648 could be typed, one more than a signed 32-bit number holds.
    edtZRGS->SetMaxLength(9);  // a whole number of shares the record holds (below 2^31)
    edtXSGYZ = AddMoney(share, "edtXSGYZ", "限售股原值", "XSGYZ");
    edtHLSF = AddMoney(share, "edtHLSF", "合理税费", "HLSF");
    edtMSSD = AddMoney(share, "edtMSSD", "免税收入", "MSSD");
    edtJMSE = AddMoney(share, "edtJMSE", "减免税额", "JMSE");
    // Shares, prices and their costs are never negative.
    for (auto* e : {edtMGJSJG, edtZRGS, edtXSGYZ, edtHLSF, edtMSSD, edtJMSE}) e->SetAllowNegative(false);
    viewfw::TEditSection tax = NewSection(pnlContent, "pnlTax", "税款计算");
    edtSRE = AddMoney(tax, "edtSRE", "转让收入额", "SRE", true);
    edtYZSFHJ = AddMoney(tax, "edtYZSFHJ", "小计（原值及税费）", "YZSFHJ", true);
    edtYNSSDE = AddMoney(tax, "edtYNSSDE", "应纳税所得额", "YNSSDE", true);
    // The rate is bound for display but is not among the typed fields, so ReadView never writes it
    // back.
    edtSL = AddText(tax, "edtSL", "税率（%）", "SL");
    edtSL->setReadOnly(true);
    edtYNSE = AddMoney(tax, "edtYNSE", "应纳税额", "YNSE", true);
    edtSJYNSE = AddMoney(tax, "edtSJYNSE", "应扣缴税额", "SJYNSE", true);
    SetBindings({{"ZQZH", edtZQZH}, {"GPDM", edtGPDM}, {"GPMC", edtGPMC}, {"MGJSJG", edtMGJSJG},
                 {"ZRGS", edtZRGS}, {"XSGYZ", edtXSGYZ}, {"HLSF", edtHLSF}, {"MSSD", edtMSSD},
                 {"JMSE", edtJMSE}, {"SRE", edtSRE}, {"YZSFHJ", edtYZSFHJ}, {"YNSSDE", edtYNSSDE},
                 {"SL", edtSL}, {"YNSE", edtYNSE}, {"SJYNSE", edtSJYNSE}});
    // The signal comes from the user's choice, not from setCurrentIndex, so ChoosePayee can set
    // the box without being called again. Row 0 is the prompt: row 3 means payees_[2], and row 0
    // gives -1, which ChoosePayee ignores.
    connect(cbxNsr, qOverload<int>(&QComboBox::activated), this, [this](int index) { ChoosePayee(index - 1); });
}

void TfrmXSGEdit::LoadPayees() {
    payees_.clear();
    cbxNsr->clear();
    cbxNsr->addItem(QStringLiteral("－请选择－"));
    auto staff = TryGetTaxNsrManager();
    ComPtr<INsrItems> list;
    if (staff) staff->GetNsrItems(list);
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<INsrItem> payee;
        list->GetNsrItem(i, payee);
        // Payees in normal state only: the manager refuses the others on saving.
        if (!IsNormalPayee(payee.get())) continue;
        // The payee and its row are added together, which keeps box row n on payees_[n - 1]; a
        // payee skipped above must enter neither.
        payees_.push_back(payee);
        cbxNsr->addItem(QString::fromStdString(xed::PayeeText(payee.get())));
    }
}

// Takes a position in payees_, not a box row, and sets the record, the box and the document number
// together. An index out of range or a missing working record changes nothing.
void TfrmXSGEdit::ChoosePayee(int index) {
    if (index < 0 || index >= static_cast<int>(payees_.size()) || !record_) return;
    INsrItem* payee = payees_[static_cast<std::size_t>(index)].get();
    record_->SetNsrItem(payee);
    cbxNsr->setCurrentIndex(index + 1);
    std::string zzhm;
    payee->GetZZHM(zzhm);
    edtZZHM->setText(QString::fromStdString(zzhm));
}

// The answer is saved_, which DoSave sets at its first success, so it stays true when a later save
// in the same run is refused.
bool TfrmXSGEdit::Execute() {
    TraceScope trace("TfrmXSGEdit.Execute");
    try {
        if (!manager_) throw std::runtime_error("创建限售股转让所得管理接口失败！");
        if (manager_->NewTaxItem(record_) != 0 || !record_) {
            viewfw::family::Info(XSGErrorText(manager_.get()));
            return false;
        }
        LoadPayees();
        if (source_) {
            xed::CopyRecord(record_.get(), source_.get());
            ComPtr<INsrItem> payee;
            source_->GetNsrItem(payee);
            if (payee) record_->SetNsrItem(payee.get());
            std::string nsrid;
            record_->GetNSRID(nsrid);
            for (std::size_t i = 0; i < payees_.size(); ++i) {
                std::string id;
                payees_[i]->GetNSRID(id);
                // The loop position is passed as it is; ChoosePayee adds the one for the prompt
                // row.
                if (id == nsrid) ChoosePayee(static_cast<int>(i));
            }
            // Row 0 is the prompt, so a row of 0 or less means no payee matched the record's
            // NSRID.
            if (cbxNsr->currentIndex() <= 0) {
                // A payee no longer among the month's: shown as stored.
                std::string xm, zzhm;
                record_->GetXM(xm);
                zzhm = xed::PropText(record_.get(), "ZZHM");
                // This row has no partner in payees_: with two payees listed it is row 3, and its
                // index 2 would be refused by ChoosePayee.
                cbxNsr->addItem(QString::fromStdString(xm + "（" + zzhm + "）"));
                cbxNsr->setCurrentIndex(cbxNsr->count() - 1);
                edtZZHM->setText(QString::fromStdString(zzhm));
            }
            cbxNsr->setEnabled(false);  // a stored transfer keeps its payee
        }
        ShowRecord(true);
        if (mode_ == 2) {
            // The payee box is not among the bindings, so this loop does not reach it; it was
            // disabled above together with the stored record.
            for (const auto& b : Bindings()) b.control->setEnabled(false);
            btnSave->setEnabled(false);
        }
        SetViewChangeEvent(mode_ != 2);
        // Taken after the fields are filled, so that it holds the record as loaded.
        TakeSnapshot();
        ShowModal();
        return saved_;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "[TfrmXSGEdit.Execute]", e);
        return false;
    }
}

void TfrmXSGEdit::ReadView() {
    auto bo = queryAs<IBusinessObject>(record_.get());
    if (!bo) return;
    for (const auto& f : xed::kTyped) {
        // The record keeps its former value for such a field, and the figures are worked out from
        // that value.
        if (!TypedTextTaken(BoundControl(f.prop))) continue;  // the save refuses it, naming the field
        std::string text = ControlText(BoundControl(f.prop));
        // Thousands separators are the view's, not the value's.
        std::erase(text, ',');
        // An amount typed as "1,234.50" is stored as "1234.50"; an empty one becomes "0", while an
        // empty text field stays empty.
        bo->SetPropValueByName(f.prop, text.empty() && f.kind != xed::Kind::Text ? "0" : text);
    }
    // Runs once after the loop, so the figures come from the whole form and not from a
    // half-written record.
    record_->CalcTax_HS();
}

// While the user types, only the computed figures are rewritten. Rewriting the typed fields too
// would turn an amount of "5" into "5.00" before its next digit.
void TfrmXSGEdit::ShowRecord(bool typedFieldsToo) {
    auto setText = [this](const char* prop, const std::string& text) {
        if (auto* e = qobject_cast<kit::TQWTEdit*>(BoundControl(prop))) e->setText(QString::fromStdString(text));
    };
    if (typedFieldsToo) {
        for (const auto& f : xed::kTyped) {
            const std::string stored = xed::PropText(record_.get(), f.prop);
            setText(f.prop, f.kind == xed::Kind::Money ? xed::MoneyText(stored) : stored);
        }
    }
    for (const char* prop : xed::kComputed) setText(prop, xed::MoneyText(xed::PropText(record_.get(), prop)));
    setText("SL", xed::PropText(record_.get(), "SL"));
}

// The sender does not matter, because the whole form is read each time.
void TfrmXSGEdit::OnViewChanged(QWidget*) {
    ReadView();
    ShowRecord(false);
}

bool TfrmXSGEdit::DoSave() {
    if (!record_ || mode_ == 2) return false;
    // Has to come before ReadView, which skips a text that is not taken; without this check the
    // record's former value would be stored in its place.
    if (RefuseTypedFields()) return false;
    std::string nsrid;
    record_->GetNSRID(nsrid);
    if (nsrid.empty()) {
        viewfw::family::Info("请选择纳税人！");
        return false;
    }
    ReadView();
    std::string caption;
    if (manager_->VerifyObject(record_.get(), caption) != 0) {
        ComPtr<IErrorInfo> error;
        record_->GetErrorInfo(error);
        // The record's own message comes first and the manager's last error stands in when it is
        // empty. The caption, when given, goes in front in 【】.
        std::string why = viewfw::family::MessageOf(error.get());
        if (why.empty()) why = XSGErrorText(manager_.get());
        viewfw::family::Info((caption.empty() ? std::string() : "【" + caption + "】") + why);
        return false;
    }
    ComPtr<IQWT_FLSD_XSGItems> items;
    manager_->NewTaxItems(items);
    items->AddTaxItem(record_.get());
    if (manager_->SaveObjects(items.get(), mode_ == 0 ? "SAVETYPE=INSERT;" : "SAVETYPE=UPDATE;", nullptr) != 0) {
        viewfw::family::Info("保存失败：" + XSGErrorText(manager_.get()));
        return false;
    }
    saved_ = true;
    // As every editor: the clerk is told, and the editor stays for the next record (a new one)
    // or for more changes (a stored one); the list reads the month again when it closes.
    if (mode_ == 0) {
        GetUIService()->ShowInfo("新增成功！", 0);
        ComPtr<IQWT_FLSD_XSGItem> next;
        if (manager_->NewTaxItem(next) == 0 && next) {
            // With notices on, a change in the middle of ShowRecord would let ReadView write the
            // previous record's remaining texts into the new one.
            SetViewChangeEvent(false);
            record_ = next;
            cbxNsr->setCurrentIndex(0);
            edtZZHM->clear();
            ShowRecord(true);
            SetViewChangeEvent(true);
            cbxNsr->setFocus();
        }
    } else {
        // Brings the caller's record up to what was just stored.
        if (source_) xed::CopyRecord(source_.get(), record_.get());
        GetUIService()->ShowInfo("修改成功！", 0);
    }
    TakeSnapshot();
    return true;
}

bool ExecuteXSGEditor(const ComPtr<IQWT_FLSD_XSGMgr>& manager, const ComPtr<IQWT_FLSD_XSGItem>& record,
                      std::int32_t mode, QWidget* parent) {
    TfrmXSGEdit editor(manager, record, mode, parent);
    return editor.Execute();
}

}  // namespace qwt::classinc::views
