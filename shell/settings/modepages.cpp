// The declaration mode, payment mode and calculation source pages.
#include <QVBoxLayout>

#include "kernel/intf/ykyjcalc.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "shell/settings/settingspages.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::settings {

namespace modepages_detail {

// Only the tail of the menu's code: btnSaveClick puts subAppCode in front of it.
constexpr const char* kPayMenu = "300-07-01-00-00";

// The key under which the payment mode is read and written. Without an agent it is empty text.
std::string AgentCode(const SettingsServices& s) {
    std::string code;
    if (s.agent) s.agent->GetKJYWRBM(code);
    return code;
}

// The fallback is passed to the reader and is also the answer when there is no reader. Callers
// choose it differently: without a reader RefreshPayMenu gets "YHD", while the payment page gets
// "SFXY" and preselects the agreement.
std::string PayMode(const SettingsServices& s, const char* fallback) {
    return s.readValue ? s.readValue(AgentCode(s), "PayTaxModel", fallback) : std::string(fallback);
}

// The buttons of a page share body as parent, which is what makes Qt treat them as exclusive:
// checking one clears the other. No button group is needed as long as a page has one set of
// options.
QRadioButton* Option(QWidget* body, QVBoxLayout* layout, const char* caption, const char* note = nullptr) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), body);
    // As wide as its circle and text: a click beside them would change nothing.
    layout->addWidget(button, 0, Qt::AlignLeft);
    if (note) {
        auto* label = new QLabel(QString::fromUtf8(note), body);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    return button;
}

}  // namespace modepages_detail

using namespace modepages_detail;

// Shows or hides the payment menus as one set, from the pay type and the stored payment mode. A
// missing payType callback counts as 0, so the mode alone decides then.
void RefreshPayMenu(const SettingsServices& services) {
    if (!services.menus) return;
    std::string menus;
    services.menus->GetPayModeMenus(menus);
    const std::int32_t payType = services.payType ? services.payType() : 0;
    // Hidden only when both conditions fail: pay type 0 with "YHD" hides the menus, while 3 with
    // "YHD" or 0 with "SFXY" shows them.
    if (payType != 3 && PayMode(services, "YHD") != "SFXY")
        services.menus->HideMenu(menus);
    else
        services.menus->ShowMenu(menus);
}

Tfrm_DeclareModeSet::Tfrm_DeclareModeSet(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_DeclareModeSet");
    btnSave = addToolButton("保存");
    auto* layout = new QVBoxLayout(body_);
    layout->addWidget(new QLabel("申报模式设置", body_));
    layout->addWidget(new QLabel("请选择一种适合您的申报模式", body_));
    rbMedium = Option(body_, layout, "介质申报",
                      "未连接互联网时，可通过代扣代缴客户端软件完成申报表填写，并导出介质申报文件至办税大厅申报，"
                      "并拷贝申报反馈文件导入系统完成申报流程。");
    rbNetwork = Option(body_, layout, "网络申报", "通过在线方式进行申报，请确认本地网络可正常连接税局。");
    layout->addStretch(1);
    connect(btnSave, &QToolButton::clicked, this, [this] { DoSave(); });
}

// Any mode other than 0 is shown as network declaration; without an agent the medium option is
// checked.
void Tfrm_DeclareModeSet::FormShow() {
    const bool network = services_.agent && services_.agent->GetSBMS() != 0;
    (network ? rbNetwork : rbMedium)->setChecked(true);
}

// Changes the live agent record in place, after taking a copy to go back to. A refused save and a
// raised exception both restore record and choice from that copy. The button is disabled
// meanwhile, so a second click cannot start another save. If the agent, the copy or the company
// service is unavailable, nothing is saved and no message appears.
void Tfrm_DeclareModeSet::DoSave() {
    btnSave->setEnabled(false);
    ComPtr<IKjywrInfo> copy;
    // Declared outside the try so that the handler can tell whether the copy was filled. Restoring
    // from a copy that was never filled would overwrite the agent with blank data.
    bool copied = false;
    try {
        auto& agent = services_.agent;
        copy = services_.newAgent ? services_.newAgent() : ComPtr<IKjywrInfo>();
        if (agent && copy && services_.companies) {
            const std::int32_t before = agent->GetSBMS();
            const bool network = rbNetwork->isChecked();
            // Only a real switch is written: 0 with network chosen becomes 1, and 1 with medium
            // chosen becomes 0. In other cases SBMS keeps its value, though the rest of the save
            // still runs.
            const bool changes = (network && before == 0) || (!network && before == 1);
            copy->CopyFrom(agent.get());
            copied = true;
            if (changes) agent->SetSBMS(network ? 1 : 0);
            agent->SetGXSJ(TDateTime{});
            ComPtr<IProgressView> progress;
            if (services_.ui) services_.ui->GetProgressView(progress);
            // The record must already carry the new mode, since it is what gets passed. progress
            // is null when there is no UI service.
            if (services_.companies->UpdateCompanyInfo(agent.get(), "", progress.get()) == -1) {
                showInfo(CompanyError(services_.companies.get()));
                // Puts the record back first, then sets the buttons from it, so the page shows the
                // mode that is really in force.
                agent->CopyFrom(copy.get());
                (agent->GetSBMS() != 0 ? rbNetwork : rbMedium)->setChecked(true);
            } else {
                showInfo("修改成功！");
                RefreshPayMenu(services_);
                if (services_.writeLog) services_.writeLog(Format("设置用户的申报模式为[%d]", agent->GetSBMS()));
            }
        }
    } catch (const std::exception& e) {
        // A save that raised leaves the record and the choice as they were, as a refused one does.
        if (copied) {
            // copied is true only after both the agent and the copy were found present, so neither
            // needs another check here.
            services_.agent->CopyFrom(copy.get());
            (services_.agent->GetSBMS() != 0 ? rbNetwork : rbMedium)->setChecked(true);
        }
        viewfw::ReportActionFailure("保存", "Tfrm_DeclareModeSet.DoSave", e, services_.ui.get());
    }
    // Reached after success, refusal and a reported exception alike, as no path returns earlier.
    btnSave->setEnabled(true);
}

Tfrm_PayTaxModelSet::Tfrm_PayTaxModelSet(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_PayTaxModelSet");
    btnSave = addToolButton("保存");
    auto* layout = new QVBoxLayout(body_);
    layout->addWidget(new QLabel("缴款模式设置", body_));
    layout->addWidget(new QLabel("请选择适合贵单位的缴款方式", body_));
    rbAgreement = Option(body_, layout, "三方协议缴款（推荐）",
                         "已与税务机关、银行签订三方协议的单位，申报成功后可直接在客户端发起缴款。");
    rbVoucher = Option(body_, layout, "“银行端查询缴税凭证”缴款",
                       "申报成功后打印银行端查询缴税凭证，到银行柜台或通过网上银行缴款。");
    layout->addStretch(1);
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
}

// Every stored value other than "SFXY" selects the voucher option, not just "YHD".
void Tfrm_PayTaxModelSet::FormShow() {
    current = PayMode(services_, "SFXY");
    (current == "SFXY" ? rbAgreement : rbVoucher)->setChecked(true);
}

// Stores the choice under the agent's code, then shows or hides one menu to match. Unlike
// RefreshPayMenu it neither asks for the pay type nor touches the whole set of payment menus.
void Tfrm_PayTaxModelSet::btnSaveClick() {
    const bool agreement = rbAgreement->isChecked();
    current = agreement ? "SFXY" : "YHD";
    if (services_.writeValue) services_.writeValue(AgentCode(services_), "PayTaxModel", current);
    if (services_.menus) {
        const std::string menu = services_.subAppCode + kPayMenu;
        if (agreement)
            services_.menus->ShowMenu(menu);
        else
            services_.menus->HideMenu(menu);
    }
    showInfo("修改成功！");
}

// This page confirms with its own button in the body, so the tool bar of the base page is hidden.
Tfrm_TaxBaseSource::Tfrm_TaxBaseSource(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_TaxBaseSource");
    auto* layout = new QVBoxLayout(body_);
    layout->addWidget(new QLabel("综合所得预扣预缴累计算税方式：", body_));
    rbOnline = Option(body_, layout, "在线算税");
    rbOffline = Option(body_, layout, "离线算税");
    btnOK = new QPushButton("确定", body_);
    layout->addWidget(btnOK, 0, Qt::AlignLeft);
    layout->addStretch(1);
    toolBar_->hide();
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

// Without the previous tax service the offline option is checked, the same as for any source other
// than tbsOnline.
void Tfrm_TaxBaseSource::FormShow() {
    const bool online =
        services_.previousTax && services_.previousTax->GetTaxBaseSource() == TTaxBaseSource::tbsOnline;
    (online ? rbOnline : rbOffline)->setChecked(true);
}

// Stores the chosen calculation source and, if it really changed, may download the earlier figures
// again. Choosing the current source only confirms.
void Tfrm_TaxBaseSource::btnOKClick() {
    auto& previous = services_.previousTax;
    if (!previous) return;
    btnOK->setEnabled(false);
    const TTaxBaseSource chosen = rbOnline->isChecked() ? TTaxBaseSource::tbsOnline : TTaxBaseSource::tbsLocal;
    if (chosen == previous->GetTaxBaseSource()) {
        showInfo("设置成功。");
        // This early return has to enable the button itself; it does not reach the line at the end
        // that does so.
        btnOK->setEnabled(true);
        return;
    }
    // Set before the download below, so the new source is already in place when Download runs. It
    // stays set if the download fails.
    previous->SetTaxBaseSource(chosen);
    showInfo("保存成功，算税方式发生变化，请自行确认当前未申报的综合所得申报表是否需重新算税。");
    const std::string month = services_.declareMonth ? services_.declareMonth() : std::string();
    // The length test comes first, since substr(4) throws on a shorter text than four characters.
    // "202403" gives "03" and goes on; "202401" stops, as January has no earlier month in its
    // year. A missing monthDeclared counts as not declared, but a missing monthHasPersons prevents
    // the download.
    if (month.size() == 6 && month.substr(4) != "01" && !(services_.monthDeclared && services_.monthDeclared()) &&
        services_.monthHasPersons && services_.monthHasPersons()) {
        ComPtr<IProgressView> progress;
        if (services_.ui) services_.ui->GetProgressView(progress);
        ComPtr<IYKYJPreviousTaxItems> items;
        // Runs for a switch in either direction. Only the result matters here: the items are not
        // read, and a result other than 0 shows the service's own error text.
        if (previous->Download("", items, progress.get()) != 0) {
            ComPtr<IErrorInfo> info;
            previous->GetErrorInfo(info);
            showInfo(ErrorMessage(info.get()));
        }
    }
    btnOK->setEnabled(true);
}

}  // namespace qwt::shell::settings
