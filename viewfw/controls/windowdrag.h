#pragma once
// Moving a borderless window by a press on one of its parts (a title strip, a header, a picture):
// the window system's own move where it offers one, else the window follows the mouse until the
// button is released.
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace qwt::kit {

class TWindowDrag {
public:
    explicit TWindowDrag(QWidget* window) : window_(window) {}

    // The left button went down at globalPos over the part that moves the window.
    void Begin(QPoint globalPos);
    // The mouse moved: true when the window followed it.
    bool Follow(QPoint globalPos);
    // The button went up: true when the window had been following the mouse.
    bool End();
    bool Active() const { return following_; }

private:
    QPointer<QWidget> window_;  // not owned
    QPoint offset_;             // global mouse position less the window's, while following
    bool following_ = false;
};

}  // namespace qwt::kit
