/*
 * Collects the host's services into one SettingsServices value that the settings pages can work
 * with. CurrentSettingsServices takes the interface pointers once, while most of its functions
 * look up their configuration or manager again on each call and so use the one present at that
 * moment. An absent service shows up as an empty pointer, empty text, zero, false or a call
 * without effect, not as an error. The small text and number helpers here serve the pages
 * directly.
 */
#include "shell/settings/settingsservices.h"

#include "kernel/bo/declare/states.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "viewfw/viewservices.h"

namespace qwt::shell::settings {

namespace settingsservices_detail {

constexpr viewfw::GuardedServiceText kOperatorText{"创建操作员信息管理单元出错。", "[ICZYManager]"};

// Empty when there is no category manager, so each caller tests the result before using it.
ComPtr<IYKYJDeclareManager> DeclareManager() {
    ComPtr<IYKYJDeclareManager> declare;
    if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(declare);
    return declare;
}

// The key the stand-in of the portal's security-type store keeps its value under: the per-user
// setting the page reads back.
std::string AgentSection() {
    // The agent's KJYWRBM serves as the section name, which gives each agent a security type of
    // its own. It stays empty when there is no current agent.
    std::string section;
    if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRBM(section);
    return section;
}

}  // namespace settingsservices_detail

using namespace settingsservices_detail;

std::string ErrorMessage(IErrorInfo* info) {
    std::string text;
    if (info) info->GetErrorMsg(text);
    return text;
}

// A null service and a service that supplies no error object end the same way: info stays empty
// and ErrorMessage returns empty text.
std::string OperatorError(ICZYManager* operators) {
    ComPtr<IErrorInfo> info;
    if (operators) operators->GetLastError(info);
    return ErrorMessage(info.get());
}

std::string CompanyError(IDKDJCompanyManager* companies) {
    ComPtr<IErrorInfo> info;
    if (companies) companies->GetErrorInfo(info);
    return ErrorMessage(info.get());
}

// Compares bytes with '0' to '9' instead of using a locale-dependent test. The UTF-8 bytes of a
// full-width digit lie outside that range, so such a digit is refused.
bool AllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The empty test is needed because AllDigits accepts empty text. "7" and "001" pass, "1234" and
// "1a" do not.
bool DepartmentNumberValid(const std::string& number) {
    return !number.empty() && number.size() <= 3 && AllDigits(number);
}

SettingsServices CurrentSettingsServices() {
    SettingsServices s;
    s.ui = GetGlobalUIService();
    s.agent = GetGlobalKjywrInfo();
    s.companies = GetDOZACompanyManager();
    s.operators = viewfw::GuardedService<ICZYManager>(kOperatorText);
    s.menus = viewfw::GetMenuManager();
    s.previousTax = GetYKYJPreviousTaxManager();
    if (auto deductions = viewfw::GetZXFJKCCategoryManager()) s.deductions = deductions.as<IZXFJKCUpdates>();
    if (auto subApp = GetGlobalSubAppInfo()) {
        subApp->GetCode(s.subAppCode);
        subApp->GetPath(s.subAppPath);
        // An empty path stays empty; adding the slash to it would turn it into the root folder.
        if (!s.subAppPath.empty() && s.subAppPath.back() != '/') s.subAppPath += '/';
    }
    s.newAgent = [] {
        ComPtr<IKjywrInfo> copy;
        if (auto gv = GetGlobalVars()) gv->NewKjywrInfo(copy);
        return copy;
    };
    s.readValue = [](const std::string& section, const std::string& key, const std::string& def) {
        // Starting from the default means the caller still gets it when there is no configuration
        // service.
        std::string out = def;
        if (auto config = GetGlobalUserConfig()) config->ReadString(section, key, def, out);
        return out;
    };
    s.writeValue = [](const std::string& section, const std::string& key, const std::string& value) {
        if (auto config = GetGlobalUserConfig()) config->WriteString(section, key, value);
    };
    s.writeLog = [](const std::string& text) {
        if (auto gv = GetGlobalVars()) gv->WriteDOZALog(text);
    };
    s.payType = [] {
        auto config = GetGlobalSysConfig();
        return config ? config->GetPayType() : 0;
    };
    s.exemptionsAvailable = [] {
        auto dict = viewfw::CodeDictOf<IJMXXCodeDict>(&ICodeDictService::GetJMXXCodeDict);
        return dict && dict->IsLoaded();
    };
    s.declareMonth = [] {
        std::string month;
        if (auto declare = DeclareManager()) declare->GetSDYF(month);
        return month;
    };
    s.monthDeclared = [] {
        ComPtr<IQWT_DeclareInfo> info;
        if (auto declare = DeclareManager()) declare->GetDeclareInfo(info);
        return IsDeclared(info);
    };
    // Wages are asked first, and labour remuneration only when they report no person. A missing
    // manager counts as having none.
    s.monthHasPersons = [] {
        auto category = GetYKYJCategoryManager();
        if (!category) return false;
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        category->GetGZXJManager(wages);
        if (wages && wages->GetSBCBSBRS() > 0) return true;
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> labour;
        category->GetAccumulateLWBCManager(labour);
        return labour && labour->GetSBCBSBRS() > 0;
    };
    s.departmentNumberValid = DepartmentNumberValid;
    s.desktopFolder = [] { return UserDesktopFolder(); };
    // This host shows no status icons: the state is logged for the diagnosis of a session.
    s.setStatusIcon = [](const std::string& name, const std::string& params) {
        LogInfo("[SetStatusIcon]" + name + ":" + params);
    };
    // The sub-application argument is ignored here and in the setter below, so an agent has one
    // security type for all of them. Both must keep the same section and key, or a saved type
    // would not be read back.
    s.securityType = [](const std::string&) {
        std::string type;
        if (auto config = GetGlobalUserConfig()) config->ReadString(AgentSection(), "cryptType", "", type);
        return type;
    };
    s.setSecurityType = [](const std::string&, const std::string& type) {
        if (auto config = GetGlobalUserConfig()) config->WriteString(AgentSection(), "cryptType", type);
    };
    s.portalUserId = [] { return std::string(); };
    // The portal keeps no user records of its own here; the contact is the operator record's.
    s.syncPortalUser = [](const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) {};
    // Calling an empty std::function throws std::bad_function_call, so users of this function and
    // the next must test it first.
    s.showWebPage = nullptr;
    s.modifyDeclareCode = nullptr;
    return s;
}

}  // namespace qwt::shell::settings
