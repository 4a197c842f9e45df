#pragma once
// The error balloon of an input control: shown for a screen rectangle while the control is in
// error and has the focus, made anew when the text changed since it was made, released on leave.
#include <QPointer>
#include <QRect>
#include <cstdint>

#include "viewfw/controls/msghint.h"

namespace qwt::kit {

// offsets: low byte the balloon's move to the left, high byte the gap to the control.
void ShowHintBalloon(QPointer<TControlMsgHint>& balloon, ErrorHintState& hint, QWidget* owner, const QRect& screenRect,
                     std::uint16_t offsets);
void ReleaseHintBalloon(QPointer<TControlMsgHint>& balloon);

}  // namespace qwt::kit
