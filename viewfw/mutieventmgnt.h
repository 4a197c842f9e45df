#pragma once
// Passes a notice to another program running beside the host: the notice text goes into
// "<platform root>/Common/Data/<name>.dat" and the named event of the same name is set. A thread
// of its own can also wait on watched events (none are watched in this system).
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "viewfw/controls/orderlist.h"

namespace qwt::viewfw {

class TMutiEventMgnt {
public:
    using WaitHandler = std::function<void(const std::string& text1, const std::string& text2)>;
    using FolderProvider = std::function<std::string()>;

    // dataFolder: gives the notice folder (ending with "/"); by default the platform manager's
    // root followed by "Common/Data/". idleStep: how long the loop rests when nothing is watched.
    explicit TMutiEventMgnt(FolderProvider dataFolder = {}, std::chrono::milliseconds idleStep = std::chrono::milliseconds(400));
    ~TMutiEventMgnt();  // stops the thread promptly, closes every event
    TMutiEventMgnt(const TMutiEventMgnt&) = delete;
    TMutiEventMgnt& operator=(const TMutiEventMgnt&) = delete;

    // Writes the notice file and sets the event; always 0. Raises when the file cannot be made.
    int AddEvent(const std::string& data, const std::string& name);
    // Watches a named event; the handler gets the two texts when it is set.
    void WatchEvent(const std::string& name, const std::string& text1, const std::string& text2);
    void SetWaitHandler(WaitHandler h);
    std::string DataFolder();
    int LoopRounds() const { return rounds_; }

private:
    void loop();

    FolderProvider folderProvider_;
    std::string dataFolder_;
    std::chrono::milliseconds idleStep_;
    kit::TStrOrderList signals_;  // data: TEventData, owned through OnRemove
    kit::TStrOrderList watched_;  // guarded by mutex_
    std::size_t rotate_ = 0;
    WaitHandler handler_;         // guarded by mutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    bool terminated_ = false;
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

}  // namespace qwt::viewfw
