/*
 * Runs a task on a detached worker thread while the caller waits in short slices and pumps its
 * messages between them. TSyncTaskHelper::Execute picks or makes the task, the worker takes it
 * through doSysTask, and the outcome is copied back once the worker signals. Both sides hold the
 * task and the signal through shared pointers, so a caller that times out can leave at once. The
 * manager's list is a further owner of the tasks made from procedures.
 */
#include "shell/download/synctask.h"

#include <condition_variable>
#include <exception>
#include <thread>

#include "kernel/rtl/format.h"

namespace qwt::shell::download {

namespace synctask_detail {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The signal between a worker and its waiting caller; shared, so a caller that gave up on a
// time-out leaves it valid for the worker.
struct DoneSignal {
    std::mutex lock;
    std::condition_variable cv;
    bool set = false;
};

}  // namespace synctask_detail

void TSyncTask::Execute() {
    if (proc_) {
        std::string error;
        // The text goes to a local string first, so errorLock_ is not held while the work runs. A
        // procedure that leaves it empty keeps the earlier text.
        std::int32_t code = proc_(error, param_);
        if (!error.empty()) SetErrorText(error);
        resultCode_.store(code);
    }
}

std::string TSyncTask::ErrorText() const {
    std::lock_guard<std::mutex> guard(errorLock_);
    return errorText_;
}

void TSyncTask::SetErrorText(const std::string& text) {
    std::lock_guard<std::mutex> guard(errorLock_);
    errorText_ = text;
}

void doSysTask(TSyncTask& task) {
    task.SetDone(false);
    try {
        task.BeforeExecute();
        task.Execute();
        task.AfterExecute();
    } catch (const std::exception& e) {
        task.SetResultCode(-1);
        task.SetErrorText(Format("ClassName:[%s],Funcname:[%s],err:[%s]", task.ClassName(), "doSysTask", e.what()));
    } catch (...) {
        task.SetResultCode(-1);
        task.SetErrorText(Format("ClassName:[%s],Funcname:[%s],err:[%s]", task.ClassName(), "doSysTask", "未知异常"));
    }
    // Set last, so whoever sees Done() also finds the final code and text.
    task.SetDone(true);
}

std::shared_ptr<TSyncTask> TSyncTaskMgr::AddTask(TaskProc proc) {
    auto task = std::make_shared<TSyncTask>(std::move(proc));
    std::lock_guard<std::mutex> guard(lock_);
    tasks_.push_back(task);
    return task;
}

void TSyncTaskMgr::RemoveTask(const std::shared_ptr<TSyncTask>& task) {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase(tasks_, task);
}

std::size_t TSyncTaskMgr::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return tasks_.size();
}

void TSyncTaskMgr::RemoveDoneTasks() {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(tasks_, [](const std::shared_ptr<TSyncTask>& t) { return t->Done(); });
}

TSyncTaskMgr& SyncTaskMgr() {
    static TSyncTaskMgr mgr;
    return mgr;
}

void TSyncTaskHelper::RestartTimer() { startTicks_.store(synctask_detail::NowMs()); }

void TSyncTaskHelper::Execute() {
    using synctask_detail::DoneSignal;
    resultCode_ = kSyncNotRun;
    errorText_.clear();
    RestartTimer();

    std::shared_ptr<TSyncTask> task;
    if (syncType_ == 0) {
        task = task_;
    } else if (syncType_ == 1) {
        task = SyncTaskMgr().AddTask(proc_);
        task_ = task;
    } else {
        resultCode_ = kSyncBadType;
        errorText_ = Format("参数错误，请检查 FsyncType 参数值：[%d]", static_cast<int>(syncType_));
        return;
    }
    // Type 0 without a task ends here with kSyncNotRun and an empty text.
    if (!task) return;

    auto signal = std::make_shared<DoneSignal>();
    std::thread([task, signal] {
        doSysTask(*task);
        std::lock_guard<std::mutex> guard(signal->lock);
        // Set under the lock, or the notify could fall between the waiter's check and its sleep
        // and cost it a whole slice.
        signal->set = true;
        signal->cv.notify_all();
    }).detach();

    bool signalled = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(signal->lock);
            signalled = signal->cv.wait_for(guard, std::chrono::milliseconds(100), [&] { return signal->set; });
        }
        if (pump_) pump_();
        // Tested before the time-out, so work that ends within the last slice still counts as
        // finished.
        if (signalled) break;
        // The limit is checked once per slice: with 250 ms the slices end near 100, 200 and 300,
        // so the wait stops near 300. startTicks_ is read afresh each time, which lets
        // RestartTimer move the limit during the wait.
        if (synctask_detail::NowMs() - startTicks_.load() > static_cast<std::int64_t>(timeOut_)) break;
    }

    if (!signalled) {
        // The worker goes on with its task; the list keeps it until it is done.
        resultCode_ = kSyncTimedOut;
        errorText_ = Format("执行类 [%s] 中的方法超时，当前设置的超时时间 [%d ms]", task->ClassName(), timeOut_);
        return;
    }
    errorText_ = task->ErrorText();
    resultCode_ = task->ResultCode();
    if (syncType_ == 1) SyncTaskMgr().RemoveTask(task);
}

}  // namespace qwt::shell::download
