#pragma once
// The main view library's module state: one instance per process, reached only from the host's
// user-interface thread.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kernel/intf/company.h"
#include "shell/base/dbopening.h"
#include "kernel/win/sync.h"

namespace qwt::shell {

struct ShellState {
    // At unload the record of the start is finished, and a start event still held is reset
    // before it closes.
    ~ShellState() {
        if (startRecord.joinable()) startRecord.join();
        databaseOpening.join();
        if (startEvent) startEvent->reset();
    }

    // Set while the user switches to another company; the home page clears it. It keeps the
    // backup question off the exit that the switch causes.
    bool companySwitching = false;
    // The home page, made by the first ShowFrmView and owned by the application object.
    QPointer<QWidget> homePage;
    // The service library, loaded at most once and never freed by this library.
    void* serviceLibrary = nullptr;
    // "StartedTessaryQWT__", held only when the host is one of the two expected programs.
    std::unique_ptr<win::NamedEvent> startEvent;
    // Writes the record of the start (the companion log line, the run count) and then sets
    // startEvent; joined before either is touched again (FinishHostStartRecord).
    std::thread startRecord;
    // The database's open that InitSubApp begins on a thread of its own; what needs the database
    // first waits for it (FinishDatabaseStart), and the repairs then run once.
    DatabaseOpening databaseOpening;
    std::function<void()> repairsAfterOpen;
    bool databaseStartFinished = false;
    // Program name in the companion log's file name.
    std::string companionLogName = "MainExe";
    // What the login window runs when it shows, set by the library's wiring (the home page's and
    // the download framework's libraries are linked whole only into the plug-in): the security
    // notice check and the browser-runtime download thread. Unset: nothing runs.
    std::function<void()> showSecurityTips;
    std::function<void()> startWebRuntimeDownload;
    // What the login windows (shell/login) give the rest of the library when they are built:
    // ExtraInit hands their dialogs to the company manager, CheckAuth opens the company check
    // (declaration password and captcha; true when it passed). Without them the company manager
    // answers the login with its own reason and no company check passes.
    std::function<void(IDKDJCompanyManager*)> registerLoginViews;
    std::function<bool(IKjywrInfo*, std::string& message)> loginAuth;
    // The department-number dialog the home page opens when the current company files by
    // department and has no number yet.
    std::function<void()> showSetBMBH;
    // The registration wizard shown before the database is open, on a first start (a database
    // still being made holds no company), and its end when the start cannot go on. Unset: the
    // wizard shows when the company manager asks for it.
    std::function<void()> showRegistrationEarly;
    std::function<void()> dropEarlyRegistration;
};

ShellState& State();

}  // namespace qwt::shell
