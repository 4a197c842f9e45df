#pragma once
// The QR login's worker: fetches the code picture through the identity service, then polls the
// scan state until the login is confirmed, the code expires or is cancelled, or a call fails. It
// reaches the window that shows the code only by window messages, and shares with the user
// interface only its pause flag.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "kernel/com/com.h"
#include "kernel/intf/identity.h"
#include "platform/win/winmsg.h"

namespace qwt::shell::login {

// Messages of the QR login to the window that shows the code.
namespace qrmsg {
inline constexpr unsigned WM_QRCODE_EVENT = 1281;  // wParam the event, lParam see below
inline constexpr unsigned WM_QRCODE_BUSY = 1283;   // wParam 0 busy, 1 idle

// Events of WM_QRCODE_EVENT.
inline constexpr int PictureArrived = 0;  // lParam: a const std::string* holding the PNG file
inline constexpr int AcquireFailed = 1;
inline constexpr int LifetimeOver = 2;
inline constexpr int LoginConfirmed = 3;
inline constexpr int QueryFailed = 4;
inline constexpr int PollerError = 5;
inline constexpr int CodeExpired = 6;
inline constexpr int CancelledOnPhone = 7;
}  // namespace qrmsg

inline constexpr int kQRCodeLifetimeSeconds = 900;
inline constexpr int kQRCodeQuietSeconds = 3;  // no state query this long after the picture arrived

struct IQRCodeLogin : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3C9A5E12-7B4D-4E61-A8F0-5D2B91C7E640}");
    // Starts polling with a new code, or resumes the paused poller with the code it holds.
    virtual void Login(IIdentityParam* param) = 0;
    // Pauses the poller while the code is still alive.
    virtual void Abort() = 0;

protected:
    ~IQRCodeLogin() = default;
};

// The poller's clock: the steady clock, unless a test has stopped it (Freeze); then it moves only
// when the test moves it on (Advance), so that the quiet seconds, the pauses between queries and
// the code's lifetime pass without real waiting.
struct QRClock {
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;
    static time_point now();
    static void Freeze();
    static void Advance(std::chrono::milliseconds by);
    static void Thaw();
    static bool Frozen();
    static void SleepUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, time_point until,
                           const std::function<bool()>& stop);
};

class TQRCodeQueryThread {
public:
    using Clock = QRClock;

    TQRCodeQueryThread(ComPtr<IIdentityParam> param, int lifetimeSeconds, Clock::time_point startTime,
                       win::WinHandle window, int quietSeconds = kQRCodeQuietSeconds);
    // Stops the thread and waits for it.
    ~TQRCodeQueryThread();
    TQRCodeQueryThread(const TQRCodeQueryThread&) = delete;
    TQRCodeQueryThread& operator=(const TQRCodeQueryThread&) = delete;

    void Start();
    void SetPaused(bool paused);
    bool Paused();
    // Asks the thread to end; a message it is waiting to deliver is given up.
    void Terminate();
    bool Terminated() const;
    // Waits for the thread body to end (never from inside it).
    void WaitFor();

private:
    struct Delivery;
    void Execute();
    bool Body();
    // Sleeps up to ms, waking early when terminated.
    void Sleep(int ms);
    // Delivers the message on the user-interface thread and waits for it unless terminated;
    // bytes, when given, are kept alive until the window has handled it.
    void SendToWindow(unsigned message, std::intptr_t wparam, std::shared_ptr<const std::string> bytes = nullptr);
    void PostToWindow(unsigned message, std::intptr_t wparam);
    int WholeSecondsSinceStart() const;

    ComPtr<IIdentityParam> param_;
    const int lifetime_;
    const int quiet_;
    Clock::time_point start_;
    const win::WinHandle window_;

    std::mutex lock_;  // guards paused_ and the wake-up of Sleep and SendToWindow
    std::condition_variable wake_;
    bool paused_ = false;
    std::atomic<bool> terminated_{false};
    std::mutex pendingLock_;  // guards pending_, the message the worker waits to see handled
    std::shared_ptr<Delivery> pending_;
    std::thread thread_;
};

class TQRCodeLogin : public ComObject<IQRCodeLogin> {
public:
    // window: the widget that handles the QR messages.
    explicit TQRCodeLogin(win::WinHandle window, int lifetimeSeconds = kQRCodeLifetimeSeconds,
                          int quietSeconds = kQRCodeQuietSeconds);
    ~TQRCodeLogin() override;

    void Login(IIdentityParam* param) override;
    void Abort() override;

private:
    win::WinHandle window_;
    const int lifetime_;
    const int quiet_;
    TQRCodeQueryThread::Clock::time_point start_{};
    std::unique_ptr<TQRCodeQueryThread> poller_;
};

}  // namespace qwt::shell::login
