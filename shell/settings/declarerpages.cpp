// The tax declarer's contact page and the company information page.
#include <QFormLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "shell/settings/settingspages.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::shell::settings {

namespace declarer_detail {

// Typed text keeps only the allowed characters; pasted text is checked on save.
QValidator* CharacterFilter(const QString& pattern, QObject* owner) {
    // The pattern must match the whole text, and the patterns used here end in "*", so an emptied
    // field is acceptable. The owner is the edit itself, which deletes the validator with it.
    return new QRegularExpressionValidator(QRegularExpression(pattern), owner);
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace declarer_detail

using namespace declarer_detail;

// Loads the fields once, while the page is built, not each time it is shown. Without an operator
// service the page still opens, with empty fields and a save button that does nothing.
Tfrm_TaxDeclarerInfoMgr::Tfrm_TaxDeclarerInfoMgr(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_TaxDeclarerInfoMgr");
    btnSave = addToolButton("保存");
    auto* form = new QFormLayout(body_);
    form->addRow(new QLabel("办税人员信息", body_));
    // A stored value longer than its field is shown whole, and refused on saving.
    edtName = kit::NewPlainEdit(body_, "edtName", 20, QStringLiteral("姓名"));
    edtMobilePhone = kit::NewPlainEdit(body_, "edtMobilePhone", 11, QStringLiteral("手机"));
    edtTelePhone = kit::NewPlainEdit(body_, "edtTelePhone", 30, QStringLiteral("固定电话"));
    edtAddress = kit::NewPlainEdit(body_, "edtAddress", 200, QStringLiteral("联系地址"));
    form->addRow("姓名：", edtName);
    form->addRow("手机：", edtMobilePhone);
    form->addRow("固定电话：", edtTelePhone);
    form->addRow("联系地址：", edtAddress);
    form->addRow(new QLabel("温馨提示：该信息仅用于客户端本地，不会变更税局登记的企业办税员信息。", body_));
    if (auto& op = services_.operators) {
        std::string v;
        op->GetXM(v);
        edtName->setText(QString::fromStdString(v));
        op->GetSJ(v);
        edtMobilePhone->setText(QString::fromStdString(v));
        op->GetGDDH(v);
        edtTelePhone->setText(QString::fromStdString(v));
        op->GetLXDZ(v);
        edtAddress->setText(QString::fromStdString(v));
    }
    // Filled before the filters go on: a stored value is shown as it is.
    edtMobilePhone->setValidator(CharacterFilter("[0-9]*", edtMobilePhone));
    edtTelePhone->setValidator(CharacterFilter("[0-9-]*", edtTelePhone));
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
}

// Works in stages: refuse unacceptable text, require name and mobile, copy the differing values
// into the operator record, let the record check itself, save it, then hand the data to the
// portal. The early stages return before the record is touched.
void Tfrm_TaxDeclarerInfoMgr::btnSaveClick() {
    auto& op = services_.operators;
    if (!op) return;
    if (viewfw::RefuseTypedText({edtName, edtMobilePhone, edtTelePhone, edtAddress}, services_.ui.get())) return;
    // Trimmed before the test, so a name of blanks counts as missing; the trimmed text is also
    // what gets stored.
    const std::string name = trim(Text(edtName));
    if (name.empty()) {
        showInfo("姓名必须填写。");
        edtName->setFocus();
        return;
    }
    const std::string mobile = trim(Text(edtMobilePhone));
    if (mobile.empty()) {
        showInfo("手机号必须填写。");
        edtMobilePhone->setFocus();
        return;
    }
    // Needed besides the digit filter: a stored value was put in before the filter went on, so
    // something like "138-00" can still stand in the field.
    if (!AllDigits(mobile)) {
        showInfo("手机号码包含非数值型字符。");
        edtMobilePhone->setFocus();
        return;
    }
    const std::string phone = trim(Text(edtTelePhone));
    const std::string address = trim(Text(edtAddress));
    bool changed = false;
    // Takes a getter and setter pair of the operator record, so one routine serves the four
    // fields. A value that sameText finds equal to the stored one is not written; one real
    // difference is enough to set changed.
    auto apply = [&](void (ICZYManager::*get)(std::string&), void (ICZYManager::*set)(const std::string&),
                     const std::string& value) {
        std::string stored;
        (op.get()->*get)(stored);
        if (sameText(stored, value)) return;
        (op.get()->*set)(value);
        changed = true;
    };
    apply(&ICZYManager::GetXM, &ICZYManager::SetXM, name);
    apply(&ICZYManager::GetSJ, &ICZYManager::SetSJ, mobile);
    apply(&ICZYManager::GetGDDH, &ICZYManager::SetGDDH, phone);
    apply(&ICZYManager::GetLXDZ, &ICZYManager::SetLXDZ, address);
    // With nothing changed the click ends here silently: no check, no save, no message and no
    // portal call.
    if (!changed) return;
    std::string field;
    // The check is asked of the record, so the setters have to run before it. Zero means accepted;
    // otherwise field goes to the log only, while the user sees the operator's error text.
    if (op->CheckOperatorFields(field) != 0) {
        const std::string message = OperatorError(op.get());
        showInfo(message);
        LogError("Tfrm_TaxDeclarerInfoMgr.btnSaveClick:" + message + ",字段名:" + field);
    } else {
        // Set before SaveUserInfo so that it is part of what is saved. Here only -1 counts as a
        // failed save.
        op->SetGXBZ(1);
        if (op->SaveUserInfo() == -1) {
            showInfo("信息保存失败。");
            LogError("Tfrm_TaxDeclarerInfoMgr.btnSaveClick:" + OperatorError(op.get()));
        } else {
            showInfo("保存成功。");
        }
    }
    // The portal call is optional. It gets the trimmed mobile, address and name, but not the fixed
    // telephone; without portalUserId the user is passed as empty text.
    if (services_.syncPortalUser) {
        const std::string user = services_.portalUserId ? services_.portalUserId() : std::string();
        services_.syncPortalUser(user, mobile, "SyncType=2;VerifyMobile=2", address, "admin", name);
    }
}

// Only builds the controls; the values come from FormShow. Apart from the department number,
// everything on the page is for reading.
Tfrm_CompanyInfo::Tfrm_CompanyInfo(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_CompanyInfo");
    btnSave = addToolButton("保存");
    auto* form = new QFormLayout(body_);
    form->addRow(new QLabel("基本信息", body_));
    // The label is made by hand, not by the form layout, so that it can be hidden together with
    // its edit. Fields created with false stay hidden but exist, and FormShow fills them like the
    // others.
    auto field = [&](const char* caption, bool visible = true) {
        auto* edit = new QLineEdit(body_);
        edit->setReadOnly(true);
        auto* label = new QLabel(QString::fromUtf8(caption), body_);
        form->addRow(label, edit);
        label->setVisible(visible);
        edit->setVisible(visible);
        return edit;
    };
    edtKJYWRBM = field("纳税人识别号：");
    edtKJYWRMC = field("单位名称：");
    edtZGSWJG = field("主管税务机关：");
    edtZGSWSFKJ = field("主管税务所(科、分局)：");
    edtCWFZR = field("财务负责人：");
    edtFDDBR = field("法定代表人(或单位负责人）：");
    edtTrade = field("行业：");
    edtForm = field("企业类型：");
    edtAddr = field("地址：");
    edtPostCode = field("邮政编码：");
    edtTelphone = field("联系电话：", false);
    edtEmail = field("电子邮箱：", false);
    // Never added to the form layout, and hidden as well as disabled. The order of its items
    // matters: FormShow selects 0 for "是" and 1 for "否".
    cbbIsListed = new QComboBox(body_);
    cbbIsListed->addItems({"是", "否"});
    cbbIsListed->setEnabled(false);
    cbbIsListed->setVisible(false);
    edtTotalCapitalStock = field("公司股本总额：", false);
    // Not made with field(), because this edit can be typed in and its label must be kept to be
    // shown or hidden later.
    edtBMBH = new QLineEdit(body_);
    edtBMBH->setValidator(CharacterFilter("[0-9]*", edtBMBH));
    lblBMBH = new QLabel("部门编号：", body_);
    form->addRow(lblBMBH, edtBMBH);
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
}

// Reads the agent again on each call, overwriting a department number typed but not saved. Without
// an agent the fields keep what they had.
void Tfrm_CompanyInfo::FormShow() {
    auto& agent = services_.agent;
    if (!agent) return;
    auto set = [&](QLineEdit* edit, void (IKjywrInfo::*get)(std::string&)) {
        std::string v;
        (agent.get()->*get)(v);
        edit->setText(QString::fromStdString(v));
    };
    set(edtKJYWRBM, &IKjywrInfo::GetKJYWRBM);
    set(edtKJYWRMC, &IKjywrInfo::GetKJYWRMC);
    set(edtZGSWJG, &IKjywrInfo::GetZGSWJGMC);
    set(edtZGSWSFKJ, &IKjywrInfo::GetZGSWSKFJ_MC);
    set(edtCWFZR, &IKjywrInfo::GetCWFZR);
    set(edtFDDBR, &IKjywrInfo::GetFRDB);
    set(edtTrade, &IKjywrInfo::GetHYMC);
    set(edtForm, &IKjywrInfo::GetJJLXMC);
    set(edtAddr, &IKjywrInfo::GetLXDZ);
    set(edtPostCode, &IKjywrInfo::GetYZBM);
    set(edtTelphone, &IKjywrInfo::GetLXDH);
    set(edtEmail, &IKjywrInfo::GetDZXX);
    set(edtBMBH, &IKjywrInfo::GetBMBH);
    cbbIsListed->setCurrentIndex(agent->GetSFSS() ? 0 : 1);
    edtTotalCapitalStock->setText(QString::fromStdString(agent->GetGSGBZE().toString(2)));
    // The same test decides whether the number is shown and editable here and whether btnSaveClick
    // demands it; the two must stay in step, or a save could ask for a field the user cannot see.
    const bool branches = FilesByBranch(agent->GetFBMSBBABZ());
    lblBMBH->setVisible(branches);
    edtBMBH->setVisible(branches);
    edtBMBH->setReadOnly(!branches);
}

// Checks the department number, asks before changing it, then saves it through the company
// service. Each refusal shows its message and returns without saving.
void Tfrm_CompanyInfo::btnSaveClick() {
    try {
        auto& agent = services_.agent;
        if (!agent || !services_.companies) return;
        const std::string number = trim(Text(edtBMBH));
        // A company that does not file by branch skips these checks, and the hidden field passes
        // on the text FormShow put there. Without departmentNumberValid, any non-empty number is
        // accepted.
        if (FilesByBranch(agent->GetFBMSBBABZ())) {
            if (number.empty()) return showInfo("请输入部门编号。");
            if (services_.departmentNumberValid && !services_.departmentNumberValid(number))
                return showInfo("部门编号只能为三位以内的数字");
        }
        // Compared as exact text: with "12" stored, "012" counts as a change and asks for
        // confirmation. An unchanged number raises no question but is still saved.
        std::string stored;
        agent->GetBMBH(stored);
        if (number != stored &&
            !confirm("综合所得税款计算时，仅支持获取相同部门编号的往期累计数，请确认是否继续修改部门编号？"))
            return;
        // Each call builds on the text the previous one returned, so the pairs collect in params.
        // The one number goes in under both BMBH and BMMC.
        std::string params = WithKeyValue("", "BMBH", number);
        params = WithKeyValue(params, "BMMC", number);
        params = WithKeyValue(params, "FBMSBSFQY", "1");
        // Here any result but 0 is a failure, unlike SaveUserInfo on the declarer page, where -1
        // is tested.
        if (services_.companies->SaveCompany(agent.get(), params) != 0)
            return showInfo(CompanyError(services_.companies.get()));
        showInfo("保存成功。");
    } catch (const std::exception& e) {
        // Caught here because an exception must not leave a slot and pass through Qt's event loop.
        viewfw::ReportActionFailure("保存", "Tfrm_CompanyInfo.btnSaveClick", e, services_.ui.get());
    }
}

}  // namespace qwt::shell::settings
