/*
 * Shows the host's balloon tip and keeps in shown_ whether one is up, so that the time-out, a call
 * of Hide and the destructor close it at most once for each showing.
 */
#include "shell/login/balloon.h"

#include "platform/host/anchorage.h"
#include "platform/win/winmsg.h"

namespace qwt::shell::login {

TBalloonPopup::TBalloonPopup(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Hide(); });
}

TBalloonPopup::~TBalloonPopup() {
    if (shown_) DoCloseBalloon(this);
}

void TBalloonPopup::popup(const std::string& text, const std::string& title, int x, int y) {
    // The host takes the point as one parameter, both coordinates packed as the platform packs them.
    DoPopupBalloon(text.c_str(), title.empty() ? nullptr : title.c_str(),
                   static_cast<std::int32_t>(win::MakeLParam(x, y)), Style);
    shown_ = true;
    // Starting the timer again begins the countdown anew for a replaced text; a TimeOut of 0 or
    // less starts none.
    if (TimeOut > 0) timer_.start(TimeOut);
}

void TBalloonPopup::Show(const std::string& text, const std::string& title, int x, int y) {
    popup(text, title, x, y);
}

void TBalloonPopup::Show(const std::string& text, int x, int y) {
    Style = 2;
    popup(text, {}, x, y);
}

void TBalloonPopup::Hide() {
    timer_.stop();
    if (!shown_) return;
    shown_ = false;
    DoCloseBalloon(this);
}

}  // namespace qwt::shell::login
