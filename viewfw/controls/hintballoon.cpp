/*
 * Keeps at most one balloon per caller's pointer, replacing it when the hint has changed and
 * otherwise moving the existing one.
 */
#include "viewfw/controls/hintballoon.h"

namespace qwt::kit {

void ShowHintBalloon(QPointer<TControlMsgHint>& balloon, ErrorHintState& hint, QWidget* owner, const QRect& screenRect,
                     std::uint16_t offsets) {
    if (!hint.Showable()) return;
    if (balloon && hint.changed) ReleaseHintBalloon(balloon);
    if (!balloon) balloon = new TControlMsgHint(owner);
    hint.changed = false;
    balloon->ShowAt(screenRect, hint.text, hint.fixHint, offsets);
}

void ReleaseHintBalloon(QPointer<TControlMsgHint>& balloon) {
    if (!balloon) return;
    // Hidden at once, because deleteLater destroys it only when the event loop runs again.
    balloon->hide();
    balloon->deleteLater();
    balloon = nullptr;
}

}  // namespace qwt::kit
