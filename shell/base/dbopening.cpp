/*
 * Runs the database open on a worker thread and keeps its outcome under mutex_ for whoever asks.
 * start resets the flags and launches the worker, which stores the outcome, wakes the waiters and
 * then calls finished; join brings the object back to its unstarted state.
 */
#include "shell/base/dbopening.h"

#include <exception>
#include <utility>

namespace qwt::shell {

void DatabaseOpening::start(Open open, bool newDatabase, std::function<void()> finished) {
    join();
    {
        // Reset before the thread exists, so a wait right after start cannot see a done_ left from
        // an earlier open.
        std::lock_guard<std::mutex> stateGuard(mutex_);
        started_ = true;
        newDatabase_ = newDatabase;
        done_ = false;
        told_ = false;
        failure_.clear();
    }
    worker_ = std::thread([this, open = std::move(open), finished = std::move(finished)] {
        std::string failure;
        try {
            failure = open();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "数据库打开失败。";
        }
        {
            std::lock_guard<std::mutex> stateGuard(mutex_);
            failure_ = std::move(failure);
            done_ = true;
        }
        ended_.notify_all();
        if (finished) finished();
    });
}

bool DatabaseOpening::started() const {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    return started_;
}

bool DatabaseOpening::newDatabase() const {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    return started_ && newDatabase_;
}

bool DatabaseOpening::done() const {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    return !started_ || done_;
}

std::string DatabaseOpening::wait() {
    std::unique_lock<std::mutex> stateGuard(mutex_);
    ended_.wait(stateGuard, [this] { return !started_ || done_; });
    return failure_;
}

std::string DatabaseOpening::takeFailure() {
    // wait has released mutex_ by the time it is locked again below, which matters as std::mutex
    // is not recursive. told_ is tested and set under one lock, so of two concurrent callers one
    // gets the text.
    const std::string failure = wait();
    std::lock_guard<std::mutex> stateGuard(mutex_);
    if (told_ || failure.empty()) return {};
    told_ = true;
    return failure;
}

void DatabaseOpening::join() {
    // Joined without holding mutex_, since the worker needs it to store its outcome. Must not be
    // reached from finished, where the worker would wait for itself.
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> stateGuard(mutex_);
    started_ = false;
    failure_.clear();
}

}  // namespace qwt::shell
