/*
 * Keeps the user's hidden menu codes as comma-separated text in the user configuration and tells
 * the host platform which entries to show. ShowMenu and HideMenu share change, which edits and
 * stores the list and then publishes it; SetMenusState publishes the stored list again. The
 * entries that can be shown come from the sub-application's menu configuration, cached per code
 * and folder. These operations and IsMenuUse hold mutex_, and the helpers that use the cache rely
 * on it.
 */
#include "kernel/rtl/json.h"
#include "appsvc/menu.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::appsvc {

namespace {

std::vector<std::string> codeList(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& part : split(text, ",", true)) {
        std::string c = trim(part);
        // Keeps the first of equal codes and the given order: "B, A,,B" gives B and A.
        if (!c.empty() && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

// Throws instead of returning null, so the callers' catch blocks can turn a missing service into
// -1 or false.
ComPtr<IUserConfig> userConfig() {
    auto gv = GetGlobalVars();
    if (!gv) throw std::runtime_error("全局变量服务不可用。");
    ComPtr<IUserConfig> cfg;
    gv->GetGlobalUserConfig(cfg);
    if (!cfg) throw std::runtime_error("用户配置不可用。");
    return cfg;
}

}  // namespace

// Both texts stay empty when the service or the sub-application is missing; nothing is thrown.
void TMenuManager::subApp(std::string& code, std::string& configsPath) {
    code.clear();
    configsPath.clear();
    auto gv = GetGlobalVars();
    if (!gv) return;
    ComPtr<ISubAppInfo> info;
    gv->GetCurSubAppInfo(info);
    if (!info) return;
    info->GetCode(code);
    info->GetConfigsPath(configsPath);
}

std::string TMenuManager::readHidden() {
    std::string text;
    userConfig()->GetHideMenus(text);
    return text;
}

void TMenuManager::writeHidden(const std::string& text) { userConfig()->SetHideMenus(text); }

void TMenuManager::publishToHost(const std::string& codes, bool visible) {
    auto platform = GetPlatformManager();
    if (!platform) throw std::runtime_error("平台管理服务不可用。");
    platform->SetMenusVisible(codes, visible);
}

std::string TMenuManager::subAppCode() {
    std::string code, folder;
    subApp(code, folder);
    return code;
}

// The prefix is joined without a separator: sub-application "X1" and "300-07-01-00-00" give
// "X1300-07-01-00-00". With no sub-application the bare code comes back.
void TMenuManager::GetFullFuncCode(const std::string& code, std::string& out) { out = subAppCode() + code; }

void TMenuManager::GetRYCJFuncCode(std::string& out) { GetFullFuncCode("300-02-01-00-00", out); }
void TMenuManager::GetJKFuncCode(std::string& out) { GetFullFuncCode("300-07-01-00-00", out); }
void TMenuManager::GetYHDDYSZFuncCode(std::string& out) { GetFullFuncCode("300-07-03-00-00", out); }
void TMenuManager::GetJMXXMenus(std::string& out) { out.clear(); }
void TMenuManager::GetPayModeCheckMenus(std::string& out) { out.clear(); }
void TMenuManager::GetPayModeMenus(std::string& out) { out.clear(); }

std::vector<std::string> TMenuManager::knownEntries() {
    std::vector<std::string> out;
    std::string code, folder;
    subApp(code, folder);
    if (folder.empty()) return out;
    // The newline keeps the two parts apart: "a" with "bc" must not match "ab" with "c".
    const std::string key = code + '\n' + folder;
    // While code and folder stay the same the configuration is not read again, so later edits to
    // it go unnoticed by this object.
    if (key == knownFor_) return known_;
    std::ifstream in(folder + kMenuConfigFile, std::ios::binary);
    // A failed read or a malformed file is not cached, so the next call tries again.
    if (!in) return out;
    std::stringstream text;
    text << in.rdbuf();
    auto j = ParseBoundedJson<nlohmann::json>(text.str());
    if (!j.is_object() || !j.contains("menus") || !j["menus"].is_array()) {
        LogError(std::string("[TMenuManager]菜单配置文件格式错误：") + kMenuConfigFile);
        return out;
    }
    for (const auto& m : j["menus"])
        if (m.is_string()) {
            std::string full = code + m.get<std::string>();
            if (std::find(out.begin(), out.end(), full) == out.end()) out.push_back(full);
        }
    knownFor_ = key;
    known_ = out;
    return out;
}

std::vector<std::string> TMenuManager::hiddenEntries() { return codeList(readHidden()); }

void TMenuManager::storeHidden(const std::vector<std::string>& hidden) { writeHidden(join(hidden, ",")); }

void TMenuManager::publish(const std::vector<std::string>& hidden) {
    std::vector<std::string> visible;
    for (const std::string& code : knownEntries())
        if (std::find(hidden.begin(), hidden.end(), code) == hidden.end()) visible.push_back(code);
    // An empty list is not sent to the host. Hidden codes go out even when the configuration does
    // not list them.
    if (!visible.empty()) publishToHost(join(visible, ","), true);
    if (!hidden.empty()) publishToHost(join(hidden, ","), false);
}

std::int32_t TMenuManager::change(const char* tag, const std::string& codes, bool show) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        std::vector<std::string> hidden = hiddenEntries();
        std::vector<std::string> shown;
        // With "A,B" hidden, showing "B,C" leaves "A" and records only B as shown, since C was not
        // hidden; hiding "B,C" instead gives "A,B,C".
        for (const std::string& code : codeList(codes)) {
            auto at = std::find(hidden.begin(), hidden.end(), code);
            if (show && at != hidden.end()) {
                hidden.erase(at);
                shown.push_back(code);
            } else if (!show && at == hidden.end()) {
                hidden.push_back(code);
            }
        }
        // Stored before publishing: if the host call fails, the result is -1 but the new list is
        // saved, and SetMenusState can send it again.
        storeHidden(hidden);
        publish(hidden);
        // An entry shown again that the configuration does not list still reaches the host.
        if (!shown.empty()) publishToHost(join(shown, ","), true);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string(tag) + e.what());
        return -1;
    }
}

std::int32_t TMenuManager::ShowMenu(const std::string& codes) { return change("[TMenuManager.ShowMenu]", codes, true); }
std::int32_t TMenuManager::HideMenu(const std::string& codes) { return change("[TMenuManager.HideMenu]", codes, false); }

bool TMenuManager::IsMenuUse(const std::string& codes) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        const auto wanted = codeList(codes);
        // An empty request is answered false, not taken as "all usable".
        if (wanted.empty()) return false;
        const auto known = knownEntries();
        const auto hidden = hiddenEntries();
        for (const std::string& code : wanted) {
            // One unknown or hidden code makes the whole answer false; with an unreadable
            // configuration no code is known.
            if (std::find(known.begin(), known.end(), code) == known.end()) return false;
            if (std::find(hidden.begin(), hidden.end(), code) != hidden.end()) return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TMenuManager.IsMenuUse]") + e.what());
        return false;
    }
}

// The argument is ignored: the complete stored state is sent, whichever codes are named.
std::int32_t TMenuManager::SetMenusState(const std::string&) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        publish(hiddenEntries());
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TMenuManager.SetMenusState]") + e.what());
        return -1;
    }
}

}  // namespace qwt::appsvc
