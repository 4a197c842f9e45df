#pragma once
// The owner of a window about to open (the platform's owner window): the window a window manager
// keeps it above. Qt gives a window without one an invisible window of its own as owner, and a
// window manager may then open it under the main window.
#include <QApplication>
#include <QWidget>

namespace qwt::host {

// The main window while it shows, else the modal window in front of the user (the login window
// before the main window shows), else none.
inline QWidget* OwnerWindowFor(const QWidget* window, QWidget* mainWindow) {
    auto usable = [window](QWidget* w) { return w && w != window && w->isVisible() && !w->isMinimized(); };
    if (usable(mainWindow)) return mainWindow;
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal)) return modal->window();
    return nullptr;
}

}  // namespace qwt::host
