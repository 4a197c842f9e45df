#pragma once
// The platform's window messages over Qt: one custom event carries a message number with its two
// parameters and the receiver's result. A window handle is the QWidget pointer value as an
// integer; every send or post checks that the handle still names a live widget, so a stale
// handle is ignored (answer 0), never dereferenced.
//
// Header-only so that the host and every view library agree without linking each other: the
// event type is a fixed number, not one registered at run time (each library would otherwise
// get its own). Only code built with Qt includes it; the shared library of this folder does not.
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <cstring>
#include <string>

namespace qwt::win {

using WinHandle = std::intptr_t;

// Message numbers, as the platform and the libraries use them.
namespace msg {
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_COPYDATA = 0x004A;
inline constexpr unsigned WM_NCACTIVATE = 0x0086;  // wp 1: an embedded form was activated
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_USER = 0x0400;

// Shell and host.
inline constexpr unsigned F1Help = 1296;              // F1 pressed in an embedded form
inline constexpr unsigned MultiCompanyQuery = 1330;   // answer 999: the host refuses the view
inline constexpr unsigned RunOnHostThread = 1366;     // wp: procedure, lp: argument
inline constexpr std::intptr_t MultiCompanyRefused = 999;
// Shell forms among themselves.
inline constexpr unsigned Shell1041 = 1041;
inline constexpr unsigned Shell1042 = 1042;
inline constexpr unsigned Shell1043 = 1043;
inline constexpr unsigned Shell1044 = 1044;
inline constexpr unsigned Shell1280 = 1280;
inline constexpr unsigned Shell1282 = 1282;
inline constexpr unsigned Shell1303 = 1303;
inline constexpr unsigned ActivateForm = 1334;
inline constexpr unsigned Shell1335 = 1335;
inline constexpr unsigned Shell3329 = 3329;
// Grids.
inline constexpr unsigned Grid1802 = 1802;
inline constexpr unsigned Grid1803 = 1803;
inline constexpr unsigned Grid1804 = 1804;
// Non-resident views report to their opener.
inline constexpr unsigned RefreshSchedules = 11024;
inline constexpr unsigned GotoDeclareStep = 11025;

// View protocol.
// host -> view (sent): lp the container's handle, wp 0 or a pointer to ViewSize
inline constexpr unsigned ViewEmbed = 33537;
inline constexpr unsigned ViewRecreated = 33538;  // view -> container (posted): wp 0, lp the view's new handle
inline constexpr unsigned ViewClosed = 33539;     // view -> container (sent): wp the close action, lp 0
inline constexpr unsigned ViewReRegister = 9426;  // child view -> owner view (posted)
inline constexpr unsigned Msg35208 = 35208;
inline constexpr unsigned Msg35225 = 35225;

// Numbers of WM_COPYDATA to the main frame (CopyData::number).
inline constexpr std::intptr_t CopyFormFreed = 1302;      // "function code|form address in decimal"
inline constexpr std::intptr_t CopyBeforeSettings = 1316; // empty, before multi-company and settings views
inline constexpr std::intptr_t CopyWindowState = 1329;    // "max" or "reset"
}  // namespace msg

// Size that may come with ViewEmbed.
struct ViewSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Close actions of a form's close event (wparam of ViewClosed).
enum class CloseAction : int { None = 0, Hide = 1, Free = 2, Minimize = 3 };

// Size packed as the platform packs two 16-bit words into one parameter.
inline std::intptr_t MakeLParam(int low, int high) {
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
inline int LoWord(std::intptr_t v) { return static_cast<int>(static_cast<std::uint32_t>(v) & 0xFFFF); }
inline int HiWord(std::intptr_t v) { return static_cast<int>((static_cast<std::uint32_t>(v) >> 16) & 0xFFFF); }

// WM_COPYDATA's parameter block: lparam points at it for the time of the send.
struct CopyData {
    std::intptr_t number = 0;  // dwData
    std::uint32_t size = 0;    // bytes of data, the ending zero byte included for texts
    const void* data = nullptr;

    std::string text() const {
        if (!data || size == 0) return {};
        const char* p = static_cast<const char*>(data);
        return std::string(p, strnlen(p, size));
    }
};

class WinMessageEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3537);

    WinMessageEvent(unsigned message, std::intptr_t wparam, std::intptr_t lparam)
        : QEvent(kType), message(message), wparam(wparam), lparam(lparam) {}

    unsigned message;
    std::intptr_t wparam;
    std::intptr_t lparam;
    std::intptr_t result = 0;  // the receiver's answer (sent messages only)
    bool handled = false;
};

inline WinHandle HandleOf(const QWidget* w) { return reinterpret_cast<WinHandle>(w); }

// The live widget of a handle, nullptr when the handle names none (never dereferences it first).
inline QWidget* WidgetOfHandle(WinHandle h) {
    if (h == 0 || !qApp) return nullptr;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        if (reinterpret_cast<WinHandle>(w) == h) return w;
    return nullptr;
}
inline bool IsWindow(WinHandle h) { return WidgetOfHandle(h) != nullptr; }

// Window class name of a top-level: the dynamic property "winClass", else the C++ class name.
inline std::string WindowClassOf(const QWidget* w) {
    const QVariant v = w->property("winClass");
    if (v.isValid()) return v.toString().toStdString();
    return w->metaObject()->className();
}

// First top-level window of that class (and caption when not empty), 0 when none.
inline WinHandle FindWindowByClass(const std::string& className, const std::string& caption = {}) {
    if (!qApp) return 0;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (WindowClassOf(w) != className) continue;
        if (!caption.empty() && w->windowTitle().toStdString() != caption) continue;
        return HandleOf(w);
    }
    return 0;
}

// Delivers the message synchronously and answers the receiver's result (0 for a stale handle).
// From another thread it waits until the UI thread, where every widget lives, has handled it, as
// the platform's send does; the handle is looked up there too.
inline std::intptr_t SendWinMessage(WinHandle h, unsigned message, std::intptr_t wp, std::intptr_t lp) {
    if (!qApp) return 0;
    auto deliver = [h, message, wp, lp]() -> std::intptr_t {
        QWidget* w = WidgetOfHandle(h);
        if (!w) return 0;
        WinMessageEvent ev(message, wp, lp);
        QApplication::sendEvent(w, &ev);
        return ev.result;
    };
    if (QThread::currentThread() == qApp->thread()) return deliver();
    std::intptr_t result = 0;
    QMetaObject::invokeMethod(
        qApp, [&result, &deliver]() { result = deliver(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Queues the message for the receiver's event loop; false for a stale handle.
// From another thread the handle is checked on the UI thread when the message arrives.
inline bool PostWinMessage(WinHandle h, unsigned message, std::intptr_t wp, std::intptr_t lp) {
    if (!qApp) return false;
    if (QThread::currentThread() != qApp->thread()) {
        QMetaObject::invokeMethod(
            qApp,
            [h, message, wp, lp]() {
                if (QWidget* w = WidgetOfHandle(h)) QApplication::postEvent(w, new WinMessageEvent(message, wp, lp));
            },
            Qt::QueuedConnection);
        return true;
    }
    QWidget* w = WidgetOfHandle(h);
    if (!w) return false;
    QApplication::postEvent(w, new WinMessageEvent(message, wp, lp));
    return true;
}

// Sends WM_COPYDATA with a number and a text (its zero byte counted).
inline std::intptr_t SendCopyData(WinHandle h, WinHandle sender, std::intptr_t number, const std::string& text) {
    CopyData cd;
    cd.number = number;
    cd.size = static_cast<std::uint32_t>(text.size() + 1);
    cd.data = text.c_str();
    return SendWinMessage(h, msg::WM_COPYDATA, sender, reinterpret_cast<std::intptr_t>(&cd));
}

}  // namespace qwt::win
