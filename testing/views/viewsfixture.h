#pragma once
// The fixture the view tests of every family share: the offscreen application, the shared
// environment (TestEnv), the tax-server stand-in (TestNet), the application services, the scripted UI
// double as the "Default" UI service, a recorder of the host functions the views ask the platform
// manager to open (answered as the test sets) and of the files handed to the desktop, and helpers
// to make payees through the interfaces. One environment per test process; each test starts with
// the UI double's calls and queue emptied, the recorders cleared and the staff register emptied.
// A family's own fixture loads its core and empties its tables on top (testing/views/familytests.h,
// the withholding views' wagetax/views/tests/viewsfixture.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/intf/zxfjkc.h"
#include "platform/host/scripteduiservice.h"
#include "testing/support/env.h"
#include "testing/support/net.h"

namespace qwt::testsupport {

// The host functions asked for through the platform manager's OpenFunction.
class HostFunctionRecorder {
public:
    struct Request {
        int kind = 0;
        std::string code;
        std::string params;
    };
    std::vector<Request> requests;
    bool answer = true;        // what the host answers
    std::string executeMsg;    // on refusal, written as "ExecuteMsg" into the caller's parameter text

    void clear() {
        requests.clear();
        answer = true;
        executeMsg.clear();
    }
};

// What the views hand to the desktop's opener: every file address lands here, so no test starts
// the desktop's file manager.
class DesktopOpenRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> opened;  // the local paths, in order
public slots:
    void open(const QUrl& url) { opened.push_back(url.toLocalFile().toStdString()); }
};

class ViewsEnv {
public:
    // Starts everything on first use; a failure to start is reported by ok() and error().
    static ViewsEnv& get();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    host::TScriptedUIService& ui() const { return *ui_; }
    HostFunctionRecorder& hostFunctions() { return recorder_; }
    DesktopOpenRecorder& desktopOpens() { return desktopOpens_; }

private:
    ViewsEnv();
    void start();

    std::string error_;
    ComPtr<host::TScriptedUIService> ui_;
    HostFunctionRecorder recorder_;
    DesktopOpenRecorder desktopOpens_;
};

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    host::TScriptedUIService& ui() const { return ViewsEnv::get().ui(); }
    HostFunctionRecorder& hostFunctions() const { return ViewsEnv::get().hostFunctions(); }
    // The local paths handed to the desktop's opener since the test began.
    const std::vector<std::string>& desktopOpens() const { return ViewsEnv::get().desktopOpens().opened; }
    // A container standing where the host embeds views (shown, 1000 x 700), deleted after the test.
    QWidget* container();
    // Asks a view library's entry for the view of a function code and embeds it in container()
    // at the host's size; none (the test failed) when the library gives no view of that class.
    template <class View>
    View* openEmbedded(std::intptr_t (*center)(std::intptr_t, const char*, const char*), const char* code,
                       const std::string& params) {
        const std::intptr_t h = center(1, code, params.c_str());
        EXPECT_NE(h, -1) << code;
        auto* view = qobject_cast<View*>(embeddedWidget(h));
        EXPECT_TRUE(view) << code;
        if (view) {
            view->setParent(container());
            view->resize(1000, 700);
            view->show();
        }
        return view;
    }
    static QWidget* embeddedWidget(std::intptr_t handle);

    // A payee saved in the staff register (identity card, employed from 2018, taking the basic
    // deduction, reported and verified; employment type 10 unless given); none when not stored.
    ComPtr<INsrItem> AddPayee(const std::string& nsrid, const std::string& name, const std::string& idNumber,
                              std::int32_t employment = 10, const std::string& gh = "");
    // A valid identity-card number not handed out before in this process, and a payee id to go
    // with it, so that tests of one process never meet each other's payees. The ids are of one
    // width, so that they sort in the order they were handed out whatever ran before ("VT10"
    // sorted before "VT9": a list the database orders by id came in another order).
    static std::string NewIdNumber();
    static std::string NewNsrid();
    std::vector<TextRow> rows(const std::string& sql) const;

    // Processes events until pred holds or ms milliseconds pass; pred's last answer.
    static bool WaitFor(const std::function<bool()>& pred, int ms = 2000);
    // Puts service in place of the host's special-deduction service for this test; the host's
    // service is back when the test ends, so no later test meets the stand-in.
    void UseDeductionService(IQWT_ZXFJKC_CategoryManager* service);

private:
    std::unique_ptr<QWidget> container_;
    ComPtr<IInterface> hostDeductions_;
};

// Runs act on the shown top-level dialog of type D once its modal loop runs; fails the test when
// none shows.
template <class D>
void WhenModal(std::function<void(D&)> act) {
    QTimer::singleShot(0, qApp, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
        ADD_FAILURE() << "no modal dialog showed";
    });
}

// For the start of a test body that cannot go on without the environment.
#define QWT_REQUIRE_VIEWSENV() \
    ASSERT_TRUE(::qwt::testsupport::ViewsEnv::get().ok()) << ::qwt::testsupport::ViewsEnv::get().error()

}  // namespace qwt::testsupport
