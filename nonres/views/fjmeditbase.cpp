#include "nonres/views/fjmeditbase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/nonresincome.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/variants/nonresaccess.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace fjmeditbase_detail {

std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

// The month the non-resident declaration works on.
std::string CurrentMonth() {
    std::string month;
    if (auto root = GetFJMCategoryManager()) {
        ComPtr<IFJMDeclareManager> declare;
        root->GetDeclareManager(declare);
        if (declare) declare->GetSDYF(month);
    }
    return month;
}

QLabel* NewTitle(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty("Tag", 1);  // section titles carry no field help
    return l;
}

}  // namespace fjmeditbase_detail

namespace fed = fjmeditbase_detail;

TfrmFJMEditBase::TfrmFJMEditBase(const char* logClass, QWidget* parent)
    : viewfw::TRecordEditBase(logClass, parent, {"关闭", {60, 32}}) {
    setObjectName(QString::fromLatin1(logClass));
    BuildForm();
}

TfrmFJMEditBase::~TfrmFJMEditBase() = default;

// ---- the form -----------------------------------------------------------------------------------

void TfrmFJMEditBase::BuildForm() {
    resize(999, 580);
    lblSysTitle->setText(QStringLiteral("非居民"));
    pnlNSRInfo = new QWidget(pnlContent);
    pnlNSRInfo->setObjectName(QStringLiteral("pnlNSRInfo"));
    auto* info = new QVBoxLayout(pnlNSRInfo);
    info->addWidget(fed::NewTitle(pnlNSRInfo, "lblJBXX", "基本信息"));
    auto* grid = new QGridLayout();
    info->addLayout(grid);
    auto search = [this, grid](const char* name, const char* caption, const char* tag, int row, int col) {
        auto* box = new kit::TIntelligentSearch(pnlNSRInfo);
        box->setObjectName(QString::fromLatin1(name));
        box->SetShowMaxCount(1000);
        box->SetExtraTag(QString::fromLatin1(tag));
        box->setFixedSize(200, 30);
        auto* label = new QLabel(QString::fromUtf8(caption), pnlNSRInfo);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, col);
        grid->addWidget(box, row, col + 1);
        connect(box, &kit::TIntelligentSearch::completeSelect, this,
                [this](kit::TIntelligentSearch* sender, const QVariant& data) { ChoosePayee(sender, data.toInt()); });
        return box;
    };
    edtGH = search("edtGH", "工号：", "GH", 0, 0);
    edtXM = search("edtXM", "姓名：", "XM", 0, 2);
    edtZZHM = search("edtZZHM", "证件号码：", "ZZHM", 0, 4);
    edtEdtZZLX = new kit::TQWTEdit(pnlNSRInfo);
    edtEdtZZLX->setObjectName(QStringLiteral("edtEdtZZLX"));
    edtEdtZZLX->setMaxLength(80);
    edtEdtZZLX->setFixedSize(200, 30);
    MakeReadOnly(edtEdtZZLX);
    auto* zzlxLabel = new QLabel(QStringLiteral("证件类型："), pnlNSRInfo);
    grid->addWidget(zzlxLabel, 1, 0);
    grid->addWidget(edtEdtZZLX, 1, 1);
    auto date = [this, grid](const char* name, const char* caption, int col) {
        auto* d = new kit::TqxMosselDateEdit(pnlNSRInfo);
        d->setObjectName(QString::fromLatin1(name));
        d->setFixedSize(200, 30);
        d->setEnabled(false);
        auto* label = new QLabel(QString::fromUtf8(caption), pnlNSRInfo);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, 1, col);
        grid->addWidget(d, 1, col + 1);
        return d;
    };
    dtpEdtQSRQ = date("dtpEdtQSRQ", "所得期间起：", 2);
    dtpEdtZZRQ = date("dtpEdtZZRQ", "所得期间止：", 4);
    contentLayout->addWidget(pnlNSRInfo);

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
    ShowWithCaption(edtEdtFY, false);
    edtQT = AddMoneyField(secDeduct, "edtQT", "其他：", false, 11);
    cbbEditJCFY = AddComboField(secDeduct, "cbbEditJCFY", "减除费用：");
    edtEdtZYKCJZE = AddMoneyField(secDeduct, "edtEdtZYKCJZE", "准予扣除的捐赠额：", false);
    edtEdtKCJJCXMHJ = AddMoneyField(secDeduct, "edtEdtKCJJCXMHJ", "扣除及减除项目合计：", true, 11);
    edtEdtYNSSDE = AddMoneyField(secTax, "edtEdtYNSSDE", "应纳税所得额：", true, 11);
    cbbEdtSL = AddComboField(secTax, "cbbEdtSL", "税率：");
    cbbEdtSL->addItem(QStringLiteral("20.00"));
    cbbEdtSL->setEnabled(false);
    edtEdtSSKCS = AddMoneyField(secTax, "edtEdtSSKCS", "速算扣除数：", true, 11);
    edtEdtYNSE = AddMoneyField(secTax, "edtEdtYNSE", "应纳税额：", true, 11);
    edtEdtJMSE = AddMoneyField(secTax, "edtEdtJMSE", "减免税额：", false);
    edtEdtYingKJSE = AddMoneyField(secTax, "edtEdtYingKJSE", "应扣缴税额：", true, 11);
    edtEdtYSBSE = AddMoneyField(secTax, "edtEdtYSBSE", "已缴税额：", false, 11);
    edtEdtSJYNSE = AddMoneyField(secTax, "edtEdtSJYNSE", "应补（退）税额：", true, 11);
    edtEdtBZ = AddText(secTax, "edtEdtBZ", "备注：", "BZ");
    edtEdtBZ->setMaxLength(256);

    pnlTips = new QWidget(client);
    pnlTips->setObjectName(QStringLiteral("pnlTips"));
    auto* tips = new QHBoxLayout(pnlTips);
    lblTips = new QLabel(pnlTips);
    lblTips->setObjectName(QStringLiteral("lblTips"));
    lblTips->setWordWrap(true);
    tips->addWidget(lblTips);
    client->layout()->addWidget(pnlTips);
}

kit::TQWTEdit* TfrmFJMEditBase::AddMoneyField(viewfw::TEditSection& s, const char* name, const char* caption,
                                              bool readOnly, int maxLength) {
    auto* e = AddMoney(s, name, caption, name + 3, false);
    e->SetInputStyle(kit::TInputStyle::ISNumber);
    e->setMaxLength(maxLength);
    if (readOnly) MakeReadOnly(e);
    return e;
}

kit::TQWTComboBox* TfrmFJMEditBase::AddComboField(viewfw::TEditSection& s, const char* name, const char* caption) {
    return AddCombo(s, name, caption, name + 3);
}

void TfrmFJMEditBase::BindControls() {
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

// ---- dictionaries and properties ---------------------------------------------------------------

std::string TfrmFJMEditBase::ItemName(const std::string& code) {
    std::string name;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->GetNameByCode(code, name);
    return name;
}

std::string TfrmFJMEditBase::ItemCodeOf(const std::string& name) {
    std::string code;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->GetCodeByName(name, code);
    return code;
}

std::string TfrmFJMEditBase::ItemCode(SDXMGetter get) {
    std::string code;
    if (auto dict = viewfw::GetSDXMCodeDict()) (dict.get()->*get)(code);
    return code;
}

std::string TfrmFJMEditBase::DocTypeName(const std::string& code) {
    std::string name;
    if (auto dict = viewfw::GetZZLXCodeDict(); dict && !code.empty()) dict->GetNameByCode(code, name);
    return name;
}

std::string TfrmFJMEditBase::PropOf(const QWidget* control) const {
    for (const auto& b : Bindings())
        if (b.control == control) return QString::fromStdString(b.prop).toUpper().toStdString();
    return {};
}

std::string TfrmFJMEditBase::PropText(const std::string& prop) const {
    std::string text;
    if (record_ && record_->HasProperty(prop)) record_->GetPropValueByName(prop, text);
    return text;
}

void TfrmFJMEditBase::SetPropText(const std::string& prop, const std::string& text) {
    if (record_ && record_->HasProperty(prop)) record_->SetPropValueByName(prop, text);
}

std::string TfrmFJMEditBase::ColumnText(const std::string& prop) const {
    std::string text;
    if (manager_ && record_) manager_->GetTextByPropName(record_.get(), prop, text);
    return text;
}

void TfrmFJMEditBase::SetColumnText(const std::string& prop, const std::string& text) {
    if (manager_ && record_) manager_->SetTextByPropName(record_.get(), prop, text);
}

std::int32_t TfrmFJMEditBase::CalcRecord() {
    if (!record_) return -1;
    std::string tag;
    record_->GetTagText(tag);
    return record_->CalcTax(tag);
}

// ---- opening --------------------------------------------------------------------------------------

void TfrmFJMEditBase::SetParams(const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                                const ComPtr<IQWT_FJM_TaxItem>& record) {
    manager_ = manager;
    source_ = record;
}

bool TfrmFJMEditBase::CreateTaxItem() {
    ComPtr<IQWT_FJM_TaxItem> made;
    if (!manager_ || manager_->NewTaxItem(made, "") != 0 || !made) {
        LogError("创建TaxItemManager.NewTaxItem所得项目[" + sdxm_ + "]对象失败！");
        return false;
    }
    record_ = made;
    return true;
}

bool TfrmFJMEditBase::Execute(std::int32_t mode) {
    TraceScope trace(TraceName("Execute"));
    try {
        saved_ = false;
        editMode_ = mode;
        if (!bound_) {
            BindControls();
            bound_ = true;
        }
        if (sdxm_.empty()) {
            GetUIService()->ShowInfo("所得项目没有指定或在编码字典中不存在：信息获取不对，请联系主管税务机关！", 0);
            return false;
        }
        if (!CreateTaxItem()) return false;
        if (editMode_ != femAdd && source_) record_->CopyFrom(source_.get());
        std::string error;
        bool stop = false;
        DoFormInit(error, stop);
        if (!error.empty()) GetUIService()->ShowInfo(error, 0);
        if (stop) return false;
        ShowModal();
        return saved_;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, LogTag("Execute"), e);
        return false;
    }
}

void TfrmFJMEditBase::DoFormInit(std::string& errorText, bool& stop) {
    try {
        manager_->GetSDXMMC(caption_);
        std::string title;
        if (editMode_ == femAdd) {
            title = caption_ + " 新增";
        } else if (editMode_ == femModify) {
            title = caption_ + " 编辑";
        } else {
            std::string code;
            record_->GetSDXM(code);
            title = ItemName(code) + " 浏览";
        }
        lblSysTitle->setText(QString::fromStdString(title));
        setWindowTitle(lblSysTitle->text());
        InitControls(editMode_, caption_);
        btnSave->setVisible(true);
        if (editMode_ == femAdd) {
            dtpEdtQSRQ->SetDate(record_->GetQSRQ());
            dtpEdtZZRQ->SetDate(record_->GetZZRQ());
            SetDataToView();
        } else {
            LoadNsrInfo();
            DisableNsrInput();
        }
        if (editMode_ == femView) {
            btnSave->setVisible(false);
            for (auto* e : findChildren<kit::TQWTEdit*>()) e->setEnabled(false);
            for (auto* c : findChildren<kit::TQWTComboBox*>()) c->setEnabled(false);
            for (auto* s : findChildren<kit::TIntelligentSearch*>()) s->setEnabled(false);
            SetViewChangeEvent(false);
        }
        TakeSnapshot();
    } catch (const std::exception& e) {
        errorText = e.what();
        stop = true;
        LogError(LogTag("DoFormInit") + e.what());
    }
}

void TfrmFJMEditBase::InitControls(std::int32_t, const std::string&) {
    MakeReadOnly(edtEdtYSBSE);
    SetViewChangeEvent(true);
}

bool TfrmFJMEditBase::Hookable(QWidget* w) const {
    if (!w) return false;
    if (auto* e = qobject_cast<kit::TQWTEdit*>(w)) return !e->isReadOnly() && e->isEnabled();
    if (auto* c = qobject_cast<kit::TQWTComboBox*>(w)) return c->isEnabled();
    return false;
}

void TfrmFJMEditBase::LoadNsrInfo() {
    std::string gh, xm, zzhm, zzlx;
    record_->GetGH(gh);
    record_->GetXM(xm);
    record_->GetZZHM(zzhm);
    record_->GetZZLX(zzlx);
    edtGH->SetText(QString::fromStdString(gh));
    edtXM->SetText(QString::fromStdString(xm));
    edtZZHM->SetText(QString::fromStdString(zzhm));
    edtEdtZZLX->setText(QString::fromStdString(DocTypeName(zzlx)));
    dtpEdtQSRQ->SetDate(record_->GetQSRQ());
    dtpEdtZZRQ->SetDate(record_->GetZZRQ());
    SetDataToView();
    TakeSnapshot();
}

void TfrmFJMEditBase::DisableNsrInput() {
    for (auto* box : {edtGH, edtXM, edtZZHM}) box->setEnabled(false);
}

void TfrmFJMEditBase::FormShow() {
    viewfw::TRecordEditBase::FormShow();
    try {
        pnlNSRInfo->setFocus();
        InitNsrSearch();
        AfterFormShow();
    } catch (const std::exception& e) {
        LogError(LogTag("FormShow") + e.what());
    }
}

void TfrmFJMEditBase::InitNsrSearch() {
    std::string section;
    manager_->GetSDXM(section);
    if (!hints_) NewHintMgr();
    hints_->AttachToForm(QString::fromStdString(section), this);
    for (auto* box : {edtGH, edtXM, edtZZHM}) box->ClearItems();
    candidates_.clear();
    if (editMode_ != femAdd) return;
    ComPtr<INsrItems> list;
    manager_->GetNsrItems(list);
    std::string summary = "2";
    if (auto sbfs = viewfw::nonres::GetSBFSCodeDict()) sbfs->GetSummaryDeclareCode(summary);
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<INsrItem> payee;
        list->GetNsrItem(i, payee);
        if (!payee || std::to_string(payee->GetSBFS()) == summary) continue;
        std::string gh, xm, zzhm;
        payee->GetGH(gh);
        payee->GetXM(xm);
        payee->GetZZHM(zzhm);
        const QVariant data(static_cast<int>(candidates_.size()));
        candidates_.push_back(payee);
        if (!gh.empty()) edtGH->AddItem(QString::fromStdString(gh + "[" + xm + "]"), data);
        if (!xm.empty()) edtXM->AddItem(QString::fromStdString(gh.empty() ? xm : xm + "[" + gh + "]"), data);
        edtZZHM->AddItem(QString::fromStdString(zzhm + "[" + xm + "]"), data);
    }
    edtGH->SetDefaultText(QStringLiteral("请输入工号"));
    edtXM->SetDefaultText(QStringLiteral("请输入姓名"));
    edtZZHM->SetDefaultText(QStringLiteral("请输入证件号码"));
}

void TfrmFJMEditBase::SetLabelHint(QLabel* label) {
    if (!label || !manager_) return;
    std::string section, text;
    manager_->GetSDXM(section);
    if (auto help = viewfw::GetFollowHelpCodeDict())
        help->HintByPropName(label->objectName().toStdString(), section, text);
    if (text.empty()) return;
    label->setToolTip(QString::fromStdString(text));
    label->setCursor(Qt::WhatsThisCursor);
}

// ---- choosing the payee -------------------------------------------------------------------------------

void TfrmFJMEditBase::ChoosePayee(kit::TIntelligentSearch* box, int candidate) {
    TraceScope trace(TraceName("edtGHCompleteSelect"));
    try {
        if (candidate < 0 || candidate >= static_cast<int>(candidates_.size())) return;
        payee_ = candidates_[static_cast<std::size_t>(candidate)];
        std::string gh, xm, zzhm, zzlx;
        payee_->GetGH(gh);
        payee_->GetXM(xm);
        payee_->GetZZHM(zzhm);
        payee_->GetZZLX(zzlx);
        // The three boxes show the chosen payee whichever was used.
        edtGH->SetText(QString::fromStdString(gh));
        edtXM->SetText(QString::fromStdString(xm));
        edtZZHM->SetText(QString::fromStdString(zzhm));
        edtEdtZZLX->setText(QString::fromStdString(DocTypeName(zzlx)));
        if (OnNsrSelect) OnNsrSelect(box);
        DoNsrSelected(true, true);
        edtEdtZZLX->setText(QString::fromStdString(DocTypeName(zzlx)));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择纳税人", LogTag("edtGHCompleteSelect"), e);
    }
}

void TfrmFJMEditBase::ReadBaseInfo() {
    const std::string gh = fed::Trimmed(edtGH->Text());
    const std::string xm = fed::Trimmed(edtXM->Text());
    const std::string zzhm = fed::Trimmed(edtZZHM->Text());
    std::string zzlx;
    if (auto dict = viewfw::GetZZLXCodeDict(); dict && !edtEdtZZLX->text().isEmpty())
        dict->GetCodeByName(edtEdtZZLX->text().toStdString(), zzlx);
    record_->SetGH(gh);
    record_->SetZZLX(zzlx);
    record_->SetXM(xm);
    record_->SetZZHM(zzhm);
    record_->SetSDXM(sdxm_);
    record_->SetQSRQ(dtpEdtQSRQ->Date());
    record_->SetZZRQ(dtpEdtZZRQ->Date());
    record_->SetSDYF(fed::CurrentMonth());
    if (gh.empty() && zzhm.empty() && xm.empty()) payee_ = nullptr;
    if (editMode_ == femAdd && payee_) {
        std::string nsrid;
        payee_->GetNSRID(nsrid);
        record_->SetNSRID(nsrid);
        record_->SetNsr(payee_.get());
    }
    SetViewToData();
}

void TfrmFJMEditBase::DoNsrSelected(bool loadRecord, bool calculate) {
    LoadPayeeRecord(loadRecord, calculate);
    SetDataToView();
}

void TfrmFJMEditBase::LoadPayeeRecord(bool loadRecord, bool calculate) {
    ReadBaseInfo();
    if (loadRecord && payee_) {
        std::string nsrid;
        payee_->GetNSRID(nsrid);
        record_->SetNSRID(nsrid);
        record_->SetNsr(payee_.get());
        InitTaxItem(record_.get());
        if (OnTaxItemLoaded) OnTaxItemLoaded(record_.get());
        if (calculate && CalcRecord() != 0) GetUIService()->ShowInfo("算税出错", 0);
    }
}

void TfrmFJMEditBase::InitTaxItem(IQWT_FJM_TaxItem* record) {
    bool found = false;
    if (manager_->GetCheckRepeatNsr()) {
        if (manager_->LoadExistData(record, found) == -1) {
            ComPtr<IErrorInfo> info;
            manager_->GetErrorInfo(info);
            std::string message;
            if (info) info->GetErrorMsg(message);
            GetUIService()->ShowError(message);
            return;
        }
    }
    if (found) return;
    std::string nsrid, code;
    record->GetNSRID(nsrid);
    record->GetSDXM(code);
    ComPtr<IQWT_FJM_TaxItem> fresh;
    if (manager_->NewTaxItem(fresh, freshRecordWithCode_ ? code : std::string()) != 0 || !fresh) return;
    ComPtr<INsrItem> payee;
    record->GetNsr(payee);
    fresh->SetNSRID(nsrid);
    fresh->SetNsr(payee.get());
    fresh->SetSDXM(code);
    fresh->SetQSRQ(record->GetQSRQ());
    fresh->SetZZRQ(record->GetZZRQ());
    fresh->SetSDYF(fed::CurrentMonth());
    record->CopyFrom(fresh.get());
    manager_->UpdateTaxItemBasicData(record, nullptr, false);
}

// ---- view and record --------------------------------------------------------------------------------

void TfrmFJMEditBase::SetViewToData() {
    for (const auto& b : Bindings()) {
        try {
            if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control)) {
                SetPropText(b.prop, fed::Trimmed(e->text()));
            } else if (auto* c = qobject_cast<kit::TQWTComboBox*>(b.control)) {
                ReadDataFromQWTComboBox(c);
            }
        } catch (const std::exception& ex) {
            LogError(LogTag("SetViewToData") + "出错属性：[" + b.prop + "]" + ex.what());
        }
    }
}

void TfrmFJMEditBase::ReadDataFromQWTComboBox(kit::TQWTComboBox* combo) {
    const QString text = combo->currentText().trimmed();
    if (text == QString::fromUtf8(kFJMPrompt)) return;
    SetColumnText(PropOf(combo), text.toStdString());
}

void TfrmFJMEditBase::ReadComboText(kit::TQWTComboBox* combo) {
    const QString text = combo->currentText().trimmed();
    if (text == QString::fromUtf8(kFJMPrompt)) return;
    SetPropText(PropOf(combo), text.toStdString());
}

void TfrmFJMEditBase::SetComboItems(kit::TQWTComboBox* combo, const QStringList& items, int index) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(index < combo->count() ? index : -1);
}

void TfrmFJMEditBase::WriteRateCombo(kit::TQWTComboBox* combo, int whenMissing) {
    std::string list;
    std::int32_t index = 0;
    record_->GetSLList(list, index);
    QStringList items = QString::fromStdString(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    SetComboItems(combo, items, index);
    const QSignalBlocker block(combo);
    const QString rate = QString::fromStdString(PropText("SL"));
    int at = combo->findText(rate);
    if (at < 0 && (whenMissing < 0 || combo->count() == 0) && !rate.isEmpty()) {
        // The rate the record was computed with is shown even when the list lacks it: the combo is
        // read back into the record, and an empty choice would store a rate of zero.
        combo->addItem(rate);
        at = combo->count() - 1;
    }
    combo->setCurrentIndex(at >= 0 ? at : whenMissing);
}

void TfrmFJMEditBase::WriteTreatyRateCombo(kit::TQWTComboBox* combo) {
    std::string list = "XDSL";
    std::int32_t index = 0;
    record_->GetSLList(list, index);
    QStringList items{QStringLiteral("不享受")};
    items += QString::fromStdString(list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    items.removeDuplicates();
    SetComboItems(combo, items, index);
    QString shown = QString::fromStdString(ColumnText("XDSL"));
    shown.remove(QLatin1Char('%'));
    const QSignalBlocker block(combo);
    if (const int at = combo->findText(shown.trimmed()); at >= 0) combo->setCurrentIndex(at);
}

void TfrmFJMEditBase::WriteOwnTextCombo(kit::TQWTComboBox* combo, const std::string& prop) {
    SetComboItems(combo, {QString::fromStdString(PropText(prop))}, 0);
}

void TfrmFJMEditBase::WriteComboValue(kit::TQWTComboBox* combo, const std::string& value) {
    const QSignalBlocker block(combo);
    const QString text = QString::fromStdString(value);
    int at = combo->findText(text);
    if (at < 0) {
        combo->addItem(text);
        at = 0;
    }
    combo->setCurrentIndex(at);
}

void TfrmFJMEditBase::WriteDataToQWTComboBox(kit::TQWTComboBox* combo) {
    const std::string prop = PropOf(combo);
    if (prop == "SL")
        WriteRateCombo(combo, -1);
    else
        WriteComboValue(combo, PropText(prop));
}

void TfrmFJMEditBase::DoShowData(QWidget* except) {
    if (!record_) return;
    // Writing never raises a change.
    const bool wasHooked = !inDataChange_;
    inDataChange_ = true;
    for (const auto& b : Bindings()) {
        try {
            BeforeShowControl(b.control);
            if (b.control == except) continue;
            if (auto* e = qobject_cast<kit::TQWTEdit*>(b.control)) {
                const QSignalBlocker block(e);
                e->setText(QString::fromStdString(PropText(b.prop)));
            } else if (auto* c = qobject_cast<kit::TQWTComboBox*>(b.control)) {
                const QSignalBlocker block(c);
                WriteDataToQWTComboBox(c);
            } else if (auto* s = qobject_cast<kit::TIntelligentSearch*>(b.control)) {
                const QSignalBlocker block(s);
                s->SetText(QString::fromStdString(PropText(b.prop)));
            } else if (auto* l = qobject_cast<QLabel*>(b.control)) {
                l->setText(QString::fromStdString(PropText(b.prop)));
            }
        } catch (const std::exception& ex) {
            LogError(LogTag("DoShowData") + "出错属性：[" + b.prop + "]" + ex.what());
        }
    }
    AfterShowData();
    if (wasHooked) inDataChange_ = false;
}

void TfrmFJMEditBase::SetUserChangeColumn(const std::string& prop) { record_->SetTagValue("COL_USERCHANGE", prop); }

bool TfrmFJMEditBase::ProcessDataOnChange() {
    if (CalcRecord() == 0) return true;
    if (payee_) GetUIService()->ShowInfo("算税出错。", 0);
    return false;
}

void TfrmFJMEditBase::DoDataChangeEvent(QWidget* control) {
    if (inDataChange_ || !record_) return;
    if (OnDataChange) OnDataChange(control);
    SetViewToData();
    const std::string prop = PropOf(control);
    if (prop.empty()) {
        LogError(LogTag("DoDataChangeEvent") + "获取属性出错：" + control->objectName().toStdString());
        return;
    }
    SetUserChangeColumn(prop);
    if (ProcessDataOnChange()) DoShowData(control);
}

viewfw::TUnsavedAnswer TfrmFJMEditBase::AskUnsaved() {
    if (editMode_ == femView) return viewfw::TUnsavedAnswer::NotModified;
    return viewfw::TRecordEditBase::AskUnsaved();
}

// ---- saving -------------------------------------------------------------------------------------------

bool TfrmFJMEditBase::CheckData() {
    ClearErrorHints();
    auto ui = GetUIService();
    if (fed::Trimmed(edtEdtZZLX->text()).empty()) {
        ui->ShowInfo("纳税人信息不全，系统不能进行保存，请检查！", 0);
        (edtGH->isEnabled() ? static_cast<QWidget*>(edtGH) : edtXM)->setFocus();
        return false;
    }
    if (!CheckViewData()) return false;
    std::string bonus;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get0103DM(bonus);
    std::string code;
    record_->GetSDXM(code);
    if (!bonus.empty() && code == bonus) {
        auto qnj = record_.as<IQWT_FJM_TaxItemQNJ>();
        if (!qnj) {
            LogError("[TfrmFJMEditBase.CheckData] 所得项目类型转换出错。");
            return false;
        }
        std::string message;
        if (qnj->CheckGzxjExist(message) != 0) {
            ui->ShowInfo(message, 0);
            return false;
        }
    }
    // The checks of a new record differ from those of a stored one: the manager marks which it is.
    if (manager_->MarkEditedSaveType(record_.get()) != 0) {
        ShowSaveError();
        return false;
    }
    std::string rowId;
    if (manager_->VerifyObject(record_.get(), rowId) == 0) return true;
    std::string text;
    record_->GetErrorMsg(text);
    return ShowVerifyEntries(text, viewfw::TVerifyHints::Skip);
}

void TfrmFJMEditBase::ShowSaveError() {
    ComPtr<IErrorInfo> info;
    manager_->GetErrorInfo(info);
    if (!info) return;
    std::string message;
    info->GetErrorMsg(message);
    if (message.empty()) return;
    auto ui = GetUIService();
    if (info->GetErrorCode() == 2) {
        ComPtr<ITextFileViewer> viewer;
        ui->GetTextFileViewer(viewer);
        if (viewer) viewer->ShowFile(message, "关闭", editMode_ == femAdd ? "新增报表" : "修改报表");
        std::error_code ec;
        std::filesystem::remove(message, ec);
        return;
    }
    ui->ShowInfo(message, 0);
}

bool TfrmFJMEditBase::DoSave() {
    TraceScope trace(TraceName("DoSave"));
    try {
        if (!record_ || editMode_ == femView) return false;
        ReadBaseInfo();
        if (!CheckData()) return false;
        if (manager_->SaveEditedObject(record_.get()) != 0) {
            ShowSaveError();
            return false;
        }
        std::string savedAs;
        record_->GetTagValue("SAVETYPE", savedAs);
        auto ui = GetUIService();
        ComPtr<IQWT_FJM_TaxItems> loaded;
        manager_->GetAllTaxItems(loaded);
        if (savedAs == "INSERT") {
            if (loaded) loaded->AddTaxItem(record_.get());
            ui->ShowInfo("新增成功！", 0);
            saved_ = true;
            if (OnSaved) OnSaved(false);
            if (!CreateTaxItem()) return true;
            source_ = record_;
            ResetForNextRecord();
            TakeSnapshot();
            return true;
        }
        saved_ = true;
        std::string key;
        record_->GetUniqueKey(key);
        if (const int at = loaded ? loaded->IndexOfKey(key) : -1; at >= 0) {
            ComPtr<IQWT_FJM_TaxItem> held;
            loaded->GetTaxItem(at, held);
            if (held) {
                source_ = held;
                source_->CopyFrom(record_.get());
            }
        }
        ui->ShowInfo("修改成功！", 0);
        if (OnSaved) OnSaved(true);
        TakeSnapshot();
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存", LogTag("DoSave"), e);
        return false;
    }
}

void TfrmFJMEditBase::ResetForNextRecord() {
    payee_ = nullptr;
    for (auto* box : {edtGH, edtXM, edtZZHM}) box->SetText({});
    edtEdtZZLX->clear();
    record_->SetQSRQ(dtpEdtQSRQ->Date());
    record_->SetZZRQ(dtpEdtZZRQ->Date());
    SetDataToView();
}

// ---- sub-items -------------------------------------------------------------------------------------

ComPtr<IQWT_FJM_TaxItem> TfrmFJMEditBase::NewRecordFor(const std::string& code, bool withCode) {
    ComPtr<IQWT_FJM_TaxItem> fresh;
    if (manager_->NewTaxItem(fresh, withCode ? code : std::string()) != 0 || !fresh) return nullptr;
    ComPtr<INsrItem> payee;
    record_->GetNsr(payee);
    std::string nsrid, zzlx, xm, zzhm;
    record_->GetNSRID(nsrid);
    record_->GetZZLX(zzlx);
    record_->GetXM(xm);
    record_->GetZZHM(zzhm);
    fresh->SetNsr(payee.get());
    fresh->SetNSRID(nsrid);
    fresh->SetZZLX(zzlx);
    fresh->SetXM(xm);
    fresh->SetZZHM(zzhm);
    fresh->SetSDXM(code);
    fresh->SetQSRQ(record_->GetQSRQ());
    fresh->SetZZRQ(record_->GetZZRQ());
    fresh->SetSDYF(fed::CurrentMonth());
    return fresh;
}

void TfrmFJMEditBase::SwitchSubItem(const std::string& code, bool withCode) {
    if (code.empty()) return;
    sdxm_ = code;
    std::string current;
    record_->GetSDXM(current);
    if (code != current) {
        auto fresh = NewRecordFor(code, withCode);
        if (!fresh) return;
        ComPtr<INsrItem> payee;
        fresh->GetNsr(payee);
        if (payee) InitTaxItem(fresh.get());
        record_->CopyFrom(fresh.get());
    }
    record_->SetSDXM(code);
}

}  // namespace qwt::nonres::views
