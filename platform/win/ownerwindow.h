#pragma once
// The owner of a window about to open (the platform's owner window): the window a window manager
// keeps it above. Qt gives a window without one an invisible window of its own as owner, and a
// window manager may then open it under the main window. A platform facility beside the window
// messages: the host and the plug-ins' forms share it without a plug-in reaching the host program.
#include <QApplication>
#include <QWidget>

namespace qwt::win {

// The modal window in front of the user (a dialog over the main window, the login window before
// the main window shows), else the active dialog of the program (a window of its own over the main
// window, such as the settings), else the main window while it shows, else none. A box owned by the
// main window behind a modal dialog would hand the focus back to that blocked main window when it
// closes, and the dialog would be left without it.
inline QWidget* OwnerWindowFor(const QWidget* window, QWidget* mainWindow) {
    auto usable = [window](QWidget* w) { return w && w != window && w->isVisible() && !w->isMinimized(); };
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal)) return modal->window();
    if (QWidget* active = QApplication::activeWindow(); usable(active) && active->inherits("QDialog") &&
        !active->inherits("QProgressDialog"))
        return active;
    if (usable(mainWindow)) return mainWindow;
    return nullptr;
}

}  // namespace qwt::win
