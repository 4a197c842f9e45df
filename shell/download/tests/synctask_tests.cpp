/*
 * Drives TSyncTaskHelper with short pieces of work and checks the result code and error text that
 * the caller finds once Execute returns. Execute waits in the calling thread, so the expectations
 * can follow it directly. The constructor's number picks the source of the work: 1 takes the
 * procedure, 0 a task object, and 2 is refused. The tests share the list behind SyncTaskMgr(), so
 * one that leaves a worker behind must empty the list before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "shell/download/synctask.h"

namespace qwt::shell::download {
namespace {

TEST(SyncTaskTest, AnswersTheWorksCodeAndTextAndPumpsWhileWaiting) {
    TSyncTaskHelper helper(1);
    std::atomic<int> pumped{0};
    helper.SetTaskProc([](std::string& error, std::int32_t) {
        // Long enough for the waiting side to pump more than once; the exact count depends on
        // scheduling, so only a lower bound is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        error = "done with a note";
        return 42;
    });
    helper.SetTimeOut(2147483647);  // the longest wait still ends when the work does
    helper.SetMessagePump([&] { ++pumped; });
    helper.Execute();
    EXPECT_EQ(helper.ResultCode(), 42);
    EXPECT_EQ(helper.ErrorText(), "done with a note");
    EXPECT_GE(pumped.load(), 2);
    EXPECT_EQ(SyncTaskMgr().Count(), 0u);  // a finished task leaves the list
}

TEST(SyncTaskTest, RaisingWorkIsAFailure) {
    TSyncTaskHelper helper(1);
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    helper.SetTaskProc([](std::string&, std::int32_t) -> std::int32_t { throw std::runtime_error("boom"); });
    helper.SetTimeOut(5000);
    helper.Execute();
    EXPECT_EQ(helper.ResultCode(), -1);
    EXPECT_EQ(helper.ErrorText(), "ClassName:[TSyncTask],Funcname:[doSysTask],err:[boom]");
}

TEST(SyncTaskTest, WrongTypeStartsNothing) {
    TSyncTaskHelper helper(2);
    bool ran = false;
    helper.SetTaskProc([&](std::string&, std::int32_t) {
        ran = true;
        return 0;
    });
    helper.Execute();
    EXPECT_EQ(helper.ResultCode(), kSyncBadType);
    EXPECT_EQ(helper.ErrorText(), "参数错误，请检查 FsyncType 参数值：[2]");
    EXPECT_FALSE(ran);
}

TEST(SyncTaskTest, TimeOutLeavesTheWorkerRunningWithItsTask) {
    // Both flags live outside the helper's block because the worker still uses them by reference
    // after the helper is gone.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    {
        TSyncTaskHelper helper(1);
        helper.SetTaskProc([&](std::string&, std::int32_t) {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            finished = true;
            return 0;
        });
        helper.SetTimeOut(150);
        helper.Execute();
        EXPECT_EQ(helper.ResultCode(), kSyncTimedOut);
        EXPECT_EQ(helper.ErrorText(), "执行类 [TSyncTask] 中的方法超时，当前设置的超时时间 [150 ms]");
    }
    EXPECT_EQ(SyncTaskMgr().Count(), 1u);
    release = true;
    // Bounded at 2000 waits of 5 ms, about 10 seconds, so a stuck worker fails the test instead of
    // hanging it.
    for (int i = 0; i < 2000 && !finished.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(finished.load());
    // The flag is set inside the procedure, before the task itself has ended, so removal is
    // retried until the list is empty.
    for (int i = 0; i < 2000 && SyncTaskMgr().Count() > 0; ++i) {
        SyncTaskMgr().RemoveDoneTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(SyncTaskMgr().Count(), 0u);
}

TEST(SyncTaskTest, RestartingTheTimerExtendsTheTime) {
    TSyncTaskHelper helper(1);
    helper.SetTaskProc([&](std::string&, std::int32_t) {
        // Longer in all than the time-out, each step well within it even on a busy machine.
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            helper.RestartTimer();
        }
        return 5;
    });
    // Eight steps of 150 ms take 1200 ms, twice this limit; a restart after every step leaves
    // about 450 ms to spare.
    helper.SetTimeOut(600);
    helper.Execute();
    EXPECT_EQ(helper.ResultCode(), 5);
}

TEST(SyncTaskTest, GivenTaskObjectRunsWithTypeZero) {
    class CountingTask : public TSyncTask {
    public:
        int before = 0, after = 0;
        const char* ClassName() const override { return "CountingTask"; }
        void BeforeExecute() override { ++before; }
        void Execute() override { SetResultCode(9); }
        void AfterExecute() override { ++after; }
    };
    // Shared ownership keeps the task alive for reading its counters after the run.
    auto task = std::make_shared<CountingTask>();
    TSyncTaskHelper helper(0);
    helper.SetTask(task);
    helper.SetTimeOut(5000);
    helper.Execute();
    EXPECT_EQ(helper.ResultCode(), 9);
    EXPECT_EQ(task->before, 1);
    EXPECT_EQ(task->after, 1);
    EXPECT_TRUE(task->Done());
}

}  // namespace
}  // namespace qwt::shell::download
