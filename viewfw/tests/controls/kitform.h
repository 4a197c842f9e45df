#pragma once
// A shown, active top-level form for the kit's offscreen tests: focus, keys and grabs work on it.
#include <QTest>
#include <QWidget>

#include "viewfw/tests/testapp.h"

namespace qwt::test {

// The application exists before the form that the fixture holds.
struct KitApp {
    KitApp() { WidgetTestApp(); }
};

struct KitForm : KitApp {
    KitForm() { form.resize(480, 360); }
    // Shows the form and waits until it is the active window.
    void Show() {
        form.show();
        form.activateWindow();
        (void)QTest::qWaitForWindowActive(&form);
    }
    QWidget form;
};

// The colour of a pixel of the widget's own picture, as a kit colour value (red in the low byte).
inline int PixelOf(QWidget& w, int x, int y) {
    const QImage img = w.grab().toImage();
    const QRgb c = img.pixel(x, y);
    return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

}  // namespace qwt::test
