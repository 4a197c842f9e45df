#pragma once
// What the settings pages work with: the host's services and the application services, gathered
// once when a page is made (CurrentSettingsServices), or given by whoever makes the page. The
// operations of the portal platform that this host does not offer (status icons, the declaration
// security type, the portal's user records, web pages in a panel) are the functions at the end.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/zxfjkc.h"

namespace qwt::shell::settings {

struct SettingsServices {
    ComPtr<IUIService> ui;
    ComPtr<IKjywrInfo> agent;  // the current withholding agent
    ComPtr<IDKDJCompanyManager> companies;
    ComPtr<ICZYManager> operators;
    ComPtr<IMenuManager> menus;
    ComPtr<IYKYJPreviousTaxManager> previousTax;
    ComPtr<IZXFJKCUpdates> deductions;  // none when the host offers no deduction download
    std::string subAppCode;
    std::string subAppPath;  // with its trailing "/"

    // A new agent record to copy the current one into.
    std::function<ComPtr<IKjywrInfo>()> newAgent;
    // Per-user settings (section, key).
    std::function<std::string(const std::string&, const std::string&, const std::string&)> readValue;
    std::function<void(const std::string&, const std::string&, const std::string&)> writeValue;
    // The operation log of the agent.
    std::function<void(const std::string&)> writeLog;
    // The system configuration's payment type.
    std::function<std::int32_t()> payType;
    // Whether the exemption-item dictionary is available.
    std::function<bool()> exemptionsAvailable;
    // The declaration manager's month, whether it is declared, and whether wages or cumulative
    // labour remuneration have a person in it.
    std::function<std::string()> declareMonth;
    std::function<bool()> monthDeclared;
    std::function<bool()> monthHasPersons;
    // The base functions' department-number check.
    std::function<bool(const std::string&)> departmentNumberValid;
    // The user's desktop folder.
    std::function<std::string()> desktopFolder;

    // Portal platform: the login status icon ("TQ-ZXZT"), the declaration security type of a
    // sub-application, the portal's user record and its synchronisation, a web page in a panel.
    std::function<void(const std::string& name, const std::string& params)> setStatusIcon;
    std::function<std::string(const std::string& subApp)> securityType;
    std::function<void(const std::string& subApp, const std::string& type)> setSecurityType;
    std::function<std::string()> portalUserId;
    std::function<void(const std::string& userId, const std::string& mobile, const std::string& options,
                       const std::string& address, const std::string& user, const std::string& name)>
        syncPortalUser;
    std::function<void(const std::string& address)> showWebPage;
    // The declaration-password change dialog of the current agent.
    std::function<void()> modifyDeclareCode;
};

// The services of the running program.
SettingsServices CurrentSettingsServices();

// True when every character is a digit 0-9 (so also for empty text).
bool AllDigits(const std::string& text);
// The department number of branch filing: one to three digits.
bool DepartmentNumberValid(const std::string& number);

// Text of an error-information object ("" for none), and the last error of the operator service
// and of the company manager.
std::string ErrorMessage(IErrorInfo* info);
std::string OperatorError(ICZYManager* operators);
std::string CompanyError(IDKDJCompanyManager* companies);

}  // namespace qwt::shell::settings
