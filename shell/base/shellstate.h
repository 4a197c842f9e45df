#pragma once
// The main view library's module state: one instance per process, reached only from the host's
// user-interface thread.
#include <QPointer>
#include <QWidget>

namespace qwt::shell {

struct ShellState {
    // Set while the user switches to another company; the home page clears it. It keeps the
    // backup question off the exit that the switch causes.
    bool companySwitching = false;
    // The home page, made by the first ShowFrmView and owned by the application object.
    QPointer<QWidget> homePage;
};

ShellState& State();

}  // namespace qwt::shell
