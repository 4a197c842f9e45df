#pragma once
// The host menus' visibility: the entries named by the menu configuration of the current
// sub-application, the user's hidden list, and their publication to the host.
#include <mutex>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/operator.h"

namespace qwt::appsvc {

// The menu configuration: a JSON file in the sub-application's configuration folder with the
// function codes of the entries ("menus"), without the sub-application code.
inline constexpr const char* kMenuConfigFile = "MenuConfig.json";

class TMenuManager : public ComObject<IMenuManager> {
public:
    void GetFullFuncCode(const std::string& code, std::string& out) override;
    std::int32_t ShowMenu(const std::string& codes) override;
    std::int32_t HideMenu(const std::string& codes) override;
    bool IsMenuUse(const std::string& codes) override;
    std::int32_t SetMenusState(const std::string& state) override;
    void GetRYCJFuncCode(std::string& out) override;
    void GetJKFuncCode(std::string& out) override;
    void GetYHDDYSZFuncCode(std::string& out) override;
    void GetJMXXMenus(std::string& out) override;
    void GetPayModeCheckMenus(std::string& out) override;
    void GetPayModeMenus(std::string& out) override;

protected:
    // The current sub-application, the user's hidden list and the host; tests give their own.
    virtual void subApp(std::string& code, std::string& configsPath);
    virtual std::string readHidden();
    virtual void writeHidden(const std::string& text);
    virtual void publishToHost(const std::string& codes, bool visible);

private:
    std::string subAppCode();
    // Full codes of the configured entries.
    std::vector<std::string> knownEntries();
    std::vector<std::string> hiddenEntries();
    void storeHidden(const std::vector<std::string>& hidden);
    // Visible = known and not hidden; both lists go to the host.
    void publish(const std::vector<std::string>& hidden);
    std::int32_t change(const char* tag, const std::string& codes, bool show);

    std::mutex mutex_;
    // The configured entries, read once per sub-application and folder.
    std::string knownFor_;
    std::vector<std::string> known_;
};

}  // namespace qwt::appsvc
