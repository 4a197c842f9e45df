#pragma once
// The home page tests' environment: the offscreen application, the withholding environment
// (factory, globalsvc, payeecore, the agent and months) with appcore for the menu and company
// services, the tax-server stand-in, the scripted UI double, a message centre double, the host's
// module tracker and a recorder of the host functions asked for. One per test process; each test
// starts with the doubles emptied and the agent, months and per-user notice marks reset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/intf/notice.h"
#include "platform/host/scripteduiservice.h"
#include "platform/host/sharedata.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "shell/home/homepage.h"

namespace qwt::shell::home::test {

// A message of the double.
class TestNotice : public ComObject<INoticeItem> {
public:
    TestNotice(std::int32_t n, std::string t, std::string ty, std::string ti, std::string ext = {})
        : number(n), title(std::move(t)), type(std::move(ty)), time(std::move(ti)), extension(std::move(ext)) {}
    std::int32_t GetNumber() override { return number; }
    void GetTitle(std::string& out) override { out = title; }
    void GetContent(std::string& out) override { out = "内容" + std::to_string(number); }
    void GetTime(std::string& out) override { out = time; }
    void GetTypeCode(std::string& out) override { out = type; }
    void GetExtension(std::string& out) override { out = extension; }
    void SetExtension(const std::string& value) override { extension = value; }

    std::int32_t number;
    std::string title, type, time, extension;
};

// The message centre double: loads what the test put in, counts fetches (made on the news thread).
class NoticeCentre : public ComObject<INoticeManager> {
public:
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    void NewNoticeList(ComPtr<INoticeInfos>& out) override { out = nullptr; }
    bool SendConfirmInvitation(const std::string&, const std::string&, INoticeInfos*, TDateTime,
                               IProgressView*) override {
        return false;
    }
    std::int32_t QueryPendingConfirmations(const std::string&, const std::string&, IProgressView*, TDateTime,
                                           INoticeInfos*) override {
        return -1;
    }
    void NewCondition(ComPtr<INoticeCondition>& out) override;
    void NewNoticeItems(ComPtr<INoticeItems>& out) override;
    std::int32_t LoadNotices(INoticeCondition* condition, INoticeItems* list) override;
    void FetchNotices(std::int32_t) override {
        if (failFetch) {
            ++failedFetches;
            throw std::runtime_error("fetch failed");
        }
        ++fetches;
    }
    std::int32_t GetMessageCount() override { return messageCount; }

    std::vector<ComPtr<TestNotice>> items;
    std::string lastTypes;  // the type list of the last load
    std::int32_t messageCount = 0;
    std::atomic<int> fetches{0};
    std::atomic<bool> failFetch{false};
    std::atomic<int> failedFetches{0};
    // The items are stored (loaded) only once this many fetches have been made.
    std::atomic<int> storedAfterFetches{0};
};

struct HostFunction {
    std::string code;
    std::string params;
};

class HomeEnv {
public:
    static HomeEnv& get();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    host::TScriptedUIService& ui() const { return *ui_; }
    NoticeCentre& notices() const { return *notices_; }
    host::TShareData& tracker() const { return *tracker_; }
    hostsvc::TPlatformManager& platform() const { return *platform_; }
    hostsvc::TBaseFuncs& baseFuncs() const { return *baseFuncs_; }
    std::vector<HostFunction>& functions() { return functions_; }
    bool& functionAnswer() { return functionAnswer_; }
    // The reason the host leaves ("ExecuteMsg") when it refuses; none when empty.
    std::string& refusalReason() { return refusalReason_; }
    // A fresh temporary folder of the test process, ending with "/".
    std::string newFolder(const std::string& name) const;

private:
    HomeEnv();
    void start();

    std::string error_;
    std::string tempRoot_;
    ComPtr<host::TScriptedUIService> ui_;
    ComPtr<NoticeCentre> notices_;
    ComPtr<host::TShareData> tracker_;
    ComPtr<hostsvc::TPlatformManager> platform_;
    ComPtr<hostsvc::TBaseFuncs> baseFuncs_;
    std::vector<HostFunction> functions_;
    bool functionAnswer_ = true;
    std::string refusalReason_;
};

class HomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HomeEnv& env() const { return HomeEnv::get(); }
    host::TScriptedUIService& ui() const { return env().ui(); }
    std::vector<HostFunction>& functions() const { return env().functions(); }

    // The page, made and shown in a 1000 x 700 container (deleted after the test); its posted
    // messages have run when this returns.
    Tfrm_QWTHomePage& page();
    // Processes events until pred holds or ms milliseconds pass; pred's last answer.
    static bool WaitFor(const std::function<bool()>& pred, int ms = 3000);
    static void Pump(int ms = 50);
    // Per-user setting of the current user.
    static std::string UserValue(const std::string& section, const std::string& key);
    static void SetUserValue(const std::string& section, const std::string& key, const std::string& value);
    static void SetMonths(const std::string& kjyf, const std::string& sdyf, const std::string& dqyf);
    static std::string SDYF();
    static void SetPayType(std::int32_t payType);

    std::string tempFolder_;  // the sub-application's temporary folder for this test

private:
    std::unique_ptr<QWidget> container_;
    QPointer<Tfrm_QWTHomePage> page_;
};

#define QWT_REQUIRE_HOMEENV()                                                                       \
    ASSERT_TRUE(::qwt::shell::home::test::HomeEnv::get().ok()) << ::qwt::shell::home::test::HomeEnv::get().error()

}  // namespace qwt::shell::home::test
