#include "shell/login/qrcodelogin.h"

#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <set>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/log.h"

namespace qwt::shell::login {

namespace {
std::atomic<bool> qrClockFrozen{false};
std::atomic<QRClock::duration::rep> qrClockAt{0};      // the stopped clock's reading
std::atomic<QRClock::duration::rep> qrClockAhead{0};  // how far a test moved the clock past the steady one
std::mutex qrClockLock;                                 // guards qrClockWakes and moving the stopped clock
std::multiset<QRClock::duration::rep> qrClockWakes;     // when the pollers asleep on the stopped clock wake
}  // namespace

QRClock::time_point QRClock::now() {
    if (qrClockFrozen) return time_point(duration(qrClockAt.load()));
    return std::chrono::steady_clock::now() + duration(qrClockAhead.load());
}

void QRClock::Freeze() {
    std::lock_guard<std::mutex> g(qrClockLock);
    qrClockAt = now().time_since_epoch().count();
    qrClockFrozen = true;
}

// Never past the moment a sleeping poller wakes: it sees that moment before the clock moves on.
void QRClock::Advance(std::chrono::milliseconds by) {
    std::lock_guard<std::mutex> g(qrClockLock);
    auto to = qrClockAt.load() + std::chrono::duration_cast<duration>(by).count();
    if (!qrClockWakes.empty()) to = std::min(to, std::max(qrClockAt.load(), *qrClockWakes.begin()));
    qrClockAt = to;
}

// The clock runs on from the stopped reading, never back behind it.
void QRClock::Thaw() {
    std::lock_guard<std::mutex> g(qrClockLock);
    if (!qrClockFrozen) return;
    const auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    qrClockAhead = std::max<duration::rep>(0, qrClockAt.load() - steady);
    qrClockFrozen = false;
}

bool QRClock::Frozen() { return qrClockFrozen; }

// Sleeps until `until` on the clock (waking early when `stop` says so), lock held by the caller;
// on the stopped clock it is woken by the test moving the clock on, looked at every millisecond.
void QRClock::SleepUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, time_point until,
                         const std::function<bool()>& stop) {
    if (!Frozen()) {
        wake.wait_until(lock, until - duration(qrClockAhead.load()), stop);
        return;
    }
    const auto at = until.time_since_epoch().count();
    std::multiset<duration::rep>::iterator mine;
    {
        std::lock_guard<std::mutex> g(qrClockLock);
        mine = qrClockWakes.insert(at);
    }
    while (!stop() && Frozen() && now() < until) wake.wait_for(lock, std::chrono::milliseconds(1), stop);
    std::lock_guard<std::mutex> g(qrClockLock);
    qrClockWakes.erase(mine);
}

// One message on its way to the window: the worker waits until the user-interface thread has
// handled it or the worker is told to end; the bytes live here as long as either side needs them.
struct TQRCodeQueryThread::Delivery {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::shared_ptr<const std::string> bytes;
};

TQRCodeQueryThread::TQRCodeQueryThread(ComPtr<IIdentityParam> param, int lifetimeSeconds, Clock::time_point startTime,
                                       win::WinHandle window, int quietSeconds)
    : param_(std::move(param)), lifetime_(lifetimeSeconds), quiet_(quietSeconds), start_(startTime), window_(window) {}

TQRCodeQueryThread::~TQRCodeQueryThread() {
    Terminate();
    WaitFor();
}

void TQRCodeQueryThread::Start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void TQRCodeQueryThread::SetPaused(bool paused) {
    std::lock_guard<std::mutex> g(lock_);
    paused_ = paused;
}

bool TQRCodeQueryThread::Paused() {
    std::lock_guard<std::mutex> g(lock_);
    return paused_;
}

void TQRCodeQueryThread::Terminate() {
    terminated_ = true;
    {
        std::lock_guard<std::mutex> g(lock_);
        wake_.notify_all();
    }
    std::shared_ptr<Delivery> pending;
    {
        std::lock_guard<std::mutex> g(pendingLock_);
        pending = pending_;
    }
    if (pending) {
        std::lock_guard<std::mutex> g(pending->m);
        pending->cv.notify_all();
    }
}

bool TQRCodeQueryThread::Terminated() const { return terminated_; }

void TQRCodeQueryThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TQRCodeQueryThread::Sleep(int ms) {
    std::unique_lock<std::mutex> l(lock_);
    Clock::SleepUntil(l, wake_, Clock::now() + std::chrono::milliseconds(ms), [this] { return terminated_.load(); });
}

int TQRCodeQueryThread::WholeSecondsSinceStart() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count());
}

void TQRCodeQueryThread::SendToWindow(unsigned message, std::intptr_t wparam, std::shared_ptr<const std::string> bytes) {
    if (terminated_ || !qApp) return;
    auto d = std::make_shared<Delivery>();
    d->bytes = std::move(bytes);
    {
        std::lock_guard<std::mutex> g(pendingLock_);
        pending_ = d;
    }
    const win::WinHandle window = window_;
    QMetaObject::invokeMethod(
        qApp,
        [d, window, message, wparam]() {
            if (QWidget* w = win::WidgetOfHandle(window)) {
                win::WinMessageEvent ev(message, wparam, reinterpret_cast<std::intptr_t>(d->bytes.get()));
                QApplication::sendEvent(w, &ev);
            }
            std::lock_guard<std::mutex> g(d->m);
            d->done = true;
            d->cv.notify_all();
        },
        Qt::QueuedConnection);
    {
        std::unique_lock<std::mutex> l(d->m);
        d->cv.wait(l, [&] { return d->done || terminated_.load(); });
    }
    std::lock_guard<std::mutex> g(pendingLock_);
    pending_.reset();
}

// Queued on the same path as SendToWindow, so the window sees the messages in the order sent.
void TQRCodeQueryThread::PostToWindow(unsigned message, std::intptr_t wparam) {
    if (!qApp) return;
    const win::WinHandle window = window_;
    QMetaObject::invokeMethod(
        qApp,
        [window, message, wparam]() {
            if (QWidget* w = win::WidgetOfHandle(window)) {
                win::WinMessageEvent ev(message, wparam, 0);
                QApplication::sendEvent(w, &ev);
            }
        },
        Qt::QueuedConnection);
}

bool TQRCodeQueryThread::Body() {
    auto identity = GetIdentityManager();
    if (!identity) throw std::runtime_error("身份认证服务不可用。");

    PostToWindow(qrmsg::WM_QRCODE_BUSY, 0);
    bool acquired = false;
    try {
        acquired = identity->AcquireQRCode(param_, nullptr);
    } catch (...) {
        SendToWindow(qrmsg::WM_QRCODE_BUSY, 1);
        throw;
    }
    SendToWindow(qrmsg::WM_QRCODE_BUSY, 1);
    if (!acquired || !param_) {
        SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::AcquireFailed);
        return false;
    }

    std::string picture;
    param_->GetData(picture);
    SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::PictureArrived,
                 std::make_shared<const std::string>(std::move(picture)));
    start_ = Clock::now();  // the code lives from the moment its picture is shown

    while (!terminated_) {
        const int seconds = WholeSecondsSinceStart();
        if (seconds <= quiet_) {
            Sleep(500);
        } else if (seconds > lifetime_) {
            SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::LifetimeOver);
            return false;
        } else if (!Paused()) {
            switch (identity->QueryQRCode(param_.get(), nullptr)) {
                case -1: SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::QueryFailed); return false;
                case 0: return true;
                case 2: SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::CodeExpired); return false;
                case 3: SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::CancelledOnPhone); return false;
                default: Sleep(1000); break;
            }
        } else {
            Sleep(1000);
        }
    }
    return false;
}

void TQRCodeQueryThread::Execute() {
    bool success = false;
    try {
        success = Body();
    } catch (const std::exception& e) {
        // The poller's own thread shows nothing: the page is told (PollerError) and shows it.
        LogError("[TQRCodeQueryThread.Execute]", e.what());
        SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::PollerError);
    } catch (...) {
        // As above: the page hears of it through PollerError.
        LogError("[TQRCodeQueryThread.Execute]");
        SendToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::PollerError);
    }
    terminated_ = true;
    if (success) PostToWindow(qrmsg::WM_QRCODE_EVENT, qrmsg::LoginConfirmed);
}

// ---- TQRCodeLogin ------------------------------------------------------------------------------

TQRCodeLogin::TQRCodeLogin(win::WinHandle window, int lifetimeSeconds, int quietSeconds)
    : window_(window), lifetime_(lifetimeSeconds), quiet_(quietSeconds) {}

TQRCodeLogin::~TQRCodeLogin() { poller_.reset(); }

void TQRCodeLogin::Login(IIdentityParam* param) {
    TraceScope trace("TQRCodeLogin.Login");
    try {
        if (poller_ && poller_->Terminated()) {
            poller_->WaitFor();
            poller_.reset();
        }
        if (!poller_) {
            start_ = TQRCodeQueryThread::Clock::now();
            poller_ = std::make_unique<TQRCodeQueryThread>(ComPtr<IIdentityParam>(param), lifetime_, start_, window_,
                                                           quiet_);
            poller_->Start();
        }
        poller_->SetPaused(false);
    } catch (const std::exception& e) {
        // Told to the user by the page that asked (EnterQRCodeLogin).
        LogError("[TQRCodeLogin.Login]", e.what());
        throw;
    }
}

void TQRCodeLogin::Abort() {
    try {
        if (!poller_) return;
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(TQRCodeQueryThread::Clock::now() - start_).count();
        if (seconds <= lifetime_ && !poller_->Terminated()) poller_->SetPaused(true);
    } catch (const std::exception& e) {
        // Pausing the poller when the page is left: nobody waits for it.
        LogError("[TQRCodeLogin.Abort]", e.what());
    }
}

}  // namespace qwt::shell::login
