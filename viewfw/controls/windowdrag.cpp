/*
 * Hands the move to the window system when it accepts; otherwise Begin stores the grab offset,
 * Follow moves the window by it and End stops.
 */
#include "viewfw/controls/windowdrag.h"

#include <QWindow>

namespace qwt::kit {

void TWindowDrag::Begin(QPoint globalPos) {
    following_ = false;
    if (!window_) return;
    QWindow* handle = window_->window()->windowHandle();
    if (handle && handle->startSystemMove()) return;
    // Mouse 510, window 500: offset 10.
    offset_ = globalPos - window_->frameGeometry().topLeft();
    following_ = true;
}

bool TWindowDrag::Follow(QPoint globalPos) {
    if (!following_ || !window_) return false;
    window_->move(globalPos - offset_);
    return true;
}

bool TWindowDrag::End() {
    const bool was = following_;
    following_ = false;
    return was;
}

}  // namespace qwt::kit
