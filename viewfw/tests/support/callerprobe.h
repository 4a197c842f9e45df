#pragma once
// A window standing for a view's caller or the host's container in the views' tests: the
// protocol messages sent and posted to it, in order.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/winmsg.h"

namespace qwt::viewfw::support {

// A window standing for a view's caller: the messages the views send and post to it.
class CallerProbe : public QWidget {
public:
    std::vector<std::pair<unsigned, std::intptr_t>> received;  // message, wParam
    std::string Param() const { return "Handle=" + std::to_string(static_cast<long long>(win::HandleOf(this))); }
    bool Told(unsigned message, std::intptr_t wparam) const {
        QApplication::processEvents();
        for (const auto& r : received)
            if (r.first == message && r.second == wparam) return true;
        return false;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == win::WinMessageEvent::kType) {
            auto* m = static_cast<win::WinMessageEvent*>(e);
            received.emplace_back(m->message, m->wparam);
            return true;
        }
        return QWidget::event(e);
    }
};

}  // namespace qwt::viewfw::support
