#pragma once
// The one application object of the offscreen widget tests, made on first use.
#include <QApplication>

namespace qwt::test {

inline QApplication& WidgetTestApp() {
    static int argc = 1;
    static char arg0[] = "viewfw_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* a = qApp ? qApp : new QApplication(argc, argv);
    return *a;
}

}  // namespace qwt::test
