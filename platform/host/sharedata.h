#pragma once
// The host's module tracker (IShareDataInf): Qt-free, so it is tested directly. The host installs
// a control finder for FindControl; everything else is kept here.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/sharedata.h"

namespace qwt::host {

struct DialogRegistration {
    std::intptr_t handle = 0;
    std::string moduleCode;
    std::int32_t kind = 0;
    std::string caption;
};

class TModuleRecord;

class TShareData : public ComObject<IShareDataInf> {
public:
    using ControlFinder = std::function<void*(void* form, const std::string& name)>;

    TShareData();
    ~TShareData() override;

    bool IsTrackingOff() override;
    void GetCurrentViewModule(ComPtr<IModuleRecord>& out) override;
    void GetCurrentDialogModule(ComPtr<IModuleRecord>& out) override;
    bool RefreshCurrentModule(bool force) override;
    void WriteTrace(const std::string& line) override;
    void NotifyModalLoop() override;
    void NotifyModalEnd() override;
    void RegisterDialogWindow(std::intptr_t handle, const std::string& moduleCode, std::int32_t kind,
                              const std::string& caption) override;
    void SetBusyState(std::int32_t state) override;
    std::int32_t GetBusyState() override;
    void SetContextValue(const std::string& key, const std::string& value) override;
    void GetContextValue(const std::string& key, std::string& out) override;
    bool Publish(std::int32_t flags) override;
    void GetRunStateModule(ComPtr<IModuleRecord>& out) override;
    void* FindControl(void* form, const std::string& name) override;
    void UnregisterDialogWindow(std::intptr_t handle) override;

    // Host side.
    void setTrackingOff(bool off);
    void setControlFinder(ControlFinder finder);
    std::vector<std::string> traceLines() const;
    int modalNotifications() const;
    int modalEnds() const;
    std::vector<DialogRegistration> dialogs() const;
    int publications() const;
    // The code of the view record when it was last published ("" before).
    std::string publishedViewCode() const;

private:
    static constexpr std::size_t kMaxTraceLines = 2000;  // oldest lines go first
    static constexpr std::size_t kMaxDialogs = 256;      // oldest registrations go first

    mutable std::mutex mutex_;  // guards everything below: traces may come from worker threads
    bool trackingOff_ = false;
    ComPtr<TModuleRecord> view_;
    ComPtr<TModuleRecord> dialog_;
    ComPtr<TModuleRecord> runState_;
    std::vector<std::string> traces_;
    int modalNotifications_ = 0;
    int modalEnds_ = 0;
    std::vector<DialogRegistration> dialogs_;
    std::int32_t busyState_ = 0;
    std::map<std::string, std::string> context_;
    int publications_ = 0;
    std::string publishedViewCode_;
    ControlFinder finder_;
};

}  // namespace qwt::host
