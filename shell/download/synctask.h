#pragma once
// Work run on a worker thread while the calling thread waits for it with a time-out. The caller
// keeps its own messages flowing through a pump it supplies, called about every 100 ms.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qwt::shell::download {

// The caller's own message processing while it waits; may be empty.
using MessagePump = std::function<void()>;
// The work: fills the error text and answers a result code.
using TaskProc = std::function<std::int32_t(std::string& errorText, std::int32_t param)>;

// Result codes of a run besides the task's own.
inline constexpr std::int32_t kSyncNotRun = -1;
inline constexpr std::int32_t kSyncTimedOut = -2;
inline constexpr std::int32_t kSyncBadType = -3;

class TSyncTask {
public:
    explicit TSyncTask(TaskProc proc = {}) : proc_(std::move(proc)) {}
    virtual ~TSyncTask() = default;
    TSyncTask(const TSyncTask&) = delete;
    TSyncTask& operator=(const TSyncTask&) = delete;

    virtual const char* ClassName() const { return "TSyncTask"; }
    virtual void BeforeExecute() {}
    virtual void Execute();
    virtual void AfterExecute() {}

    std::int32_t ResultCode() const { return resultCode_.load(); }
    void SetResultCode(std::int32_t code) { resultCode_.store(code); }
    std::string ErrorText() const;
    void SetErrorText(const std::string& text);
    bool Done() const { return done_.load(); }
    void SetDone(bool done) { done_.store(done); }
    std::int32_t Param() const { return param_; }

private:
    std::atomic<std::int32_t> resultCode_{0};
    mutable std::mutex errorLock_;  // the worker writes the text while a timed-out caller may read
    std::string errorText_;
    TaskProc proc_;
    std::atomic<bool> done_{false};
    std::int32_t param_ = 0;
};

// Runs one task: before, execute, after. Work that raises leaves the result code -1 (a failure,
// never the initial 0 that reads as success) and the formatted error text; done is set always.
void doSysTask(TSyncTask& task);

// The library's list of the tasks made for procedures. Tasks are shared with their worker
// threads, so a task left behind by a time-out stays valid while its worker runs.
class TSyncTaskMgr {
public:
    std::shared_ptr<TSyncTask> AddTask(TaskProc proc);
    void RemoveTask(const std::shared_ptr<TSyncTask>& task);
    std::size_t Count() const;
    // Drops the tasks that are done; those still running stay.
    void RemoveDoneTasks();

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<TSyncTask>> tasks_;
};

TSyncTaskMgr& SyncTaskMgr();

// The waiting side. Type 0 runs the task given with SetTask, type 1 makes a task for the
// procedure given with SetTaskProc; any other type answers -3 without starting a thread.
class TSyncTaskHelper {
public:
    explicit TSyncTaskHelper(std::uint8_t syncType) : syncType_(syncType) {}

    void SetTask(std::shared_ptr<TSyncTask> task) { task_ = std::move(task); }
    void SetTaskProc(TaskProc proc) { proc_ = std::move(proc); }
    void SetTimeOut(std::int32_t ms) { timeOut_ = ms; }
    void SetMessagePump(MessagePump pump) { pump_ = std::move(pump); }
    // Starts the time-out anew: work that reports progress this way extends its own time.
    // Any thread may call it.
    void RestartTimer();

    void Execute();
    std::int32_t ResultCode() const { return resultCode_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    std::uint8_t syncType_;
    std::shared_ptr<TSyncTask> task_;
    std::string errorText_;
    std::int32_t resultCode_ = kSyncNotRun;
    TaskProc proc_;
    std::int32_t timeOut_ = 0;
    MessagePump pump_;
    std::atomic<std::int64_t> startTicks_{0};
};

}  // namespace qwt::shell::download
