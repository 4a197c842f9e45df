#pragma once
// What the settings pages' tests run on: the scripted UI service, a real agent record, and
// doubles of the operator, menu, company, previous-period and deduction services that record
// what the pages asked of them; per-user settings in a map.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/info/errorinfo.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "platform/host/scripteduiservice.h"
#include "shell/settings/settingspages.h"

namespace qwt::shell::settings::test {

class AgentOwner : public ComObject<IGlobalVars>, public qwt::test::GlobalVarsStub {};

// The operator record; the password is held by the double as the service would hold its stored
// form, and the page only ever asks the service to compare.
class OperatorDouble : public ComObject<ICZYManager> {
public:
    std::string xm = "张三", sj = "13800000000", gddh = "010-1234", lxdz = "北京", password;
    bool sfqy = false;
    std::int32_t gxbz = 0, saveAnswer = 0, savePasswordAnswer = 0, checkFieldsAnswer = 0;
    int saves = 0;
    std::vector<std::string> savedPasswords;
    std::string lastError;

    void GetXM(std::string& out) override { out = xm; }
    void SetXM(const std::string& v) override { xm = v; }
    void GetSJ(std::string& out) override { out = sj; }
    void SetSJ(const std::string& v) override { sj = v; }
    void GetGDDH(std::string& out) override { out = gddh; }
    void SetGDDH(const std::string& v) override { gddh = v; }
    void GetLXDZ(std::string& out) override { out = lxdz; }
    void SetLXDZ(const std::string& v) override { lxdz = v; }
    void GetMM(std::string& out) override { out = password.empty() ? "" : "sealed"; }
    bool GetSFQY() override { return sfqy; }
    void SetSFQY(bool v) override { sfqy = v; }
    bool GetSFJZMM() override { return false; }
    void SetSFJZMM(bool) override {}
    std::int32_t GetSZBZ() override { return 0; }
    void SetSZBZ(std::int32_t) override {}
    std::int32_t GetGXBZ() override { return gxbz; }
    void SetGXBZ(std::int32_t v) override { gxbz = v; }
    std::int32_t CheckPassword(const std::string& p) override { return VerifyLoginPassword(p); }
    std::int32_t VerifyLoginPassword(const std::string& p) override {
        if (p == password) return 0;
        lastError = "密码错误！";
        return -1;
    }
    std::int32_t CheckPasswordRule(const std::string& p) override {
        if (p.size() >= 8) return 0;
        lastError = "密码8-20位，由字母、数字和符号中的至少两种组成。";
        return -1;
    }
    std::int32_t SavePassword(const std::string& p) override {
        if (savePasswordAnswer != 0) return savePasswordAnswer;
        password = p;
        savedPasswords.push_back(p);
        return 0;
    }
    std::int32_t SaveUserInfo() override {
        ++saves;
        return saveAnswer;
    }
    std::int32_t VerifyUserInfo(std::string&) override { return 0; }
    std::int32_t CheckOperatorFields(std::string& field) override {
        if (checkFieldsAnswer != 0) {
            field = "SJ";
            lastError = "手机号码格式不正确";
        }
        return checkFieldsAnswer;
    }
    void GetLastError(ComPtr<IErrorInfo>& out) override {
        auto info = makeCom<TErrorInfo>();
        info->SetError(1, lastError);
        out = info;
    }
};

class MenuDouble : public ComObject<IMenuManager> {
public:
    std::vector<std::string> calls;  // "Show:codes" or "Hide:codes"
    bool inUse = true;

    void GetFullFuncCode(const std::string& code, std::string& out) override { out = "M9" + code; }
    std::int32_t ShowMenu(const std::string& codes) override {
        calls.push_back("Show:" + codes);
        return 0;
    }
    std::int32_t HideMenu(const std::string& codes) override {
        calls.push_back("Hide:" + codes);
        return 0;
    }
    bool IsMenuUse(const std::string&) override { return inUse; }
    std::int32_t SetMenusState(const std::string&) override { return 0; }
    void GetRYCJFuncCode(std::string& out) override { out.clear(); }
    void GetJKFuncCode(std::string& out) override { out.clear(); }
    void GetYHDDYSZFuncCode(std::string& out) override { out.clear(); }
    void GetJMXXMenus(std::string& out) override { out = "JMXX"; }
    void GetPayModeCheckMenus(std::string& out) override { out = "CHECK"; }
    void GetPayModeMenus(std::string& out) override { out = "PAYMODE"; }
};

// Updates copy a given result into the agent, or fail leaving the record as the caller made it.
class CompanyDouble : public qwt::test::FakeCompanyManager {
public:
    std::int32_t updateAnswer = 0, saveAnswer = 0, xzqhAnswer = 0;
    std::vector<std::string> updateParams, saveParams;
    TDateTime newGXSJ{45000.5};
    std::int32_t newFBMSBBABZ = -1;  // -1: unchanged
    std::string error = "更新失败";
    std::string raise;  // when set, updates and saves raise it

    std::int32_t UpdateCompanyInfo(IKjywrInfo* agent, const std::string& params, IProgressView*) override {
        updateParams.push_back(params);
        if (!raise.empty()) throw std::runtime_error(raise);
        if (updateAnswer != 0) return updateAnswer;
        agent->SetGXSJ(newGXSJ);
        if (newFBMSBBABZ >= 0) agent->SetFBMSBBABZ(newFBMSBBABZ);
        return 0;
    }
    std::int32_t SaveCompany(IKjywrInfo*, const std::string& params) override {
        saveParams.push_back(params);
        if (!raise.empty()) throw std::runtime_error(raise);
        return saveAnswer;
    }
    std::int32_t DownLoadXzqhGz(IProgressView*) override { return xzqhAnswer; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override {
        auto info = makeCom<TErrorInfo>();
        info->SetError(1, error);
        out = info;
    }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The services every page gets.
    SettingsServices services();
    // Texts of the boxes shown so far.
    std::vector<std::string> boxes() const { return ui->messages(); }

    ComPtr<host::TScriptedUIService> ui;
    ComPtr<AgentOwner> owner;
    ComPtr<IKjywrInfo> agent;
    ComPtr<OperatorDouble> operators;
    ComPtr<MenuDouble> menus;
    ComPtr<CompanyDouble> companies;
    std::map<std::string, std::string> values;  // "section/key" -> value
    std::vector<std::string> logs;              // operation log lines
    std::vector<std::string> syncs;             // portal user synchronisations
    std::int32_t payType = 0;
    std::string dir;  // a folder of the test's, with "/"
};

}  // namespace qwt::shell::settings::test
