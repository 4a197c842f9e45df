/*
 * Publishes named notices as a data file plus a named event, and watches other named events on a
 * background thread. AddEvent writes the file and then sets the event; WatchEvent puts a record in
 * watched_, which the thread polls in batches, passing the two texts of fired records to the wait
 * handler. The mutex guards watched_, the handler and the stop flag, and is released while the
 * handler runs. The destructor stops and joins the thread before it empties the lists.
 */
#include "viewfw/mutieventmgnt.h"

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"

namespace qwt::viewfw {

namespace {
// The lists keep this record as an untyped pointer. Those in signals_ leave the texts empty; only
// watched records carry them for the handler.
struct TEventData {
    std::unique_ptr<win::NamedEvent> event;
    std::string text1, text2;
};
void disposeEventData(void* p) { delete static_cast<TEventData*>(p); }

// A notice name becomes a file name: it must not lead out of the notice folder.
void checkNoticeName(const std::string& name) {
    // Only the whole names "." and ".." are refused, so "a..b" passes, while "a/b" and "a\b" do
    // not.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw std::invalid_argument("invalid notice name: " + name);
}
}  // namespace

TMutiEventMgnt::TMutiEventMgnt(FolderProvider dataFolder, std::chrono::milliseconds idleStep)
    : folderProvider_(std::move(dataFolder)), idleStep_(idleStep) {
    signals_.OnRemove = disposeEventData;
    watched_.OnRemove = disposeEventData;
    // Started last, because the thread uses the mutex, the lists and the idle step right away.
    thread_ = std::thread([this] { loop(); });
}

TMutiEventMgnt::~TMutiEventMgnt() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the thread cannot miss it between testing its wait condition and
        // going to sleep. The lock is released before the join, since the thread needs it to leave
        // its loop.
        terminated_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    watched_.Clear();
    signals_.Clear();
}

// Works the folder out on first use and keeps it. Without a provider, a root of "/opt/app" gives
// "/opt/app/Common/Data/".
std::string TMutiEventMgnt::DataFolder() {
    if (dataFolder_.empty()) {
        if (folderProvider_) {
            dataFolder_ = folderProvider_();
        } else {
            std::string root;
            GetPlatformManager()->GetPlatformRoot(root);
            if (!root.empty() && root.back() != '/') root += '/';
            dataFolder_ = root + "Common/Data/";
        }
    }
    return dataFolder_;
}

int TMutiEventMgnt::AddEvent(const std::string& data, const std::string& name) {
    checkNoticeName(name);
    const std::filesystem::path file = std::filesystem::path(DataFolder()) / (name + ".dat");
    if (!MakePrivateFolder(file.parent_path().string())) throw std::runtime_error("cannot create " + file.string());
    // The file is written before the event is set, so whoever the event wakes finds the new data
    // in place.
    if (!SavePrivateFile(file.string(), toGbk(data))) throw std::runtime_error("cannot create " + file.string());

    kit::TStrOrderListNode* node = nullptr;
    if (signals_.Find(name, node)) {
        static_cast<TEventData*>(node->Data)->event->set();
        return 0;
    }
    auto rec = std::make_unique<TEventData>();
    rec->event = std::make_unique<win::NamedEvent>(name);
    rec->event->set();
    // On success the list takes over the record; if Add refuses it, the unique_ptr still owns it
    // and frees it.
    if (signals_.Add(name, rec.get())) rec.release();
    return 0;
}

void TMutiEventMgnt::WatchEvent(const std::string& name, const std::string& text1, const std::string& text2) {
    auto rec = std::make_unique<TEventData>();
    rec->event = std::make_unique<win::NamedEvent>(name);
    rec->text1 = text1;
    rec->text2 = text2;
    std::lock_guard<std::mutex> lock(mutex_);
    if (watched_.Add(name, rec.get())) rec.release();
    wake_.notify_all();
}

// A handler call already running works on its own copy, so the old handler may still be active for
// a moment after this returns.
void TMutiEventMgnt::SetWaitHandler(WaitHandler h) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(h);
}

void TMutiEventMgnt::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!terminated_) {
        ++rounds_;
        try {
            std::vector<TEventData*> batch;
            const std::size_t count = static_cast<std::size_t>(watched_.GetCount());
            // Large lists are polled in turns: with 100 records one round takes 0 to 62, the next
            // 63 to 99, and then rotate_ is 100 and starts over at 0.
            if (rotate_ >= count) rotate_ = 0;
            for (std::size_t i = rotate_; i < count && batch.size() < 63; ++i)
                batch.push_back(static_cast<TEventData*>(watched_.GetItem(static_cast<int>(i))->Data));
            rotate_ += batch.size();
            if (batch.empty()) {
                // The wait gives up the mutex, so WatchEvent can add a record and end the pause
                // early.
                wake_.wait_for(lock, idleStep_, [this] { return terminated_ || watched_.GetCount() > 0; });
                continue;
            }
            // The handler runs outside the lock, on copies: it may watch further events itself.
            std::vector<std::pair<std::string, std::string>> fired;
            for (TEventData* rec : batch)
                if (rec->event->wait(0)) fired.emplace_back(rec->text1, rec->text2);
            if (fired.empty()) {
                // Keeps the polling from spinning. Only termination cuts this pause short; a newly
                // watched event is picked up in a later round.
                wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return terminated_; });
                continue;
            }
            WaitHandler handler = handler_;
            if (!handler) continue;
            lock.unlock();
            try {
                for (const auto& [text1, text2] : fired) handler(text1, text2);
            } catch (...) {
                // The lock must be held again before the exception leaves, because the outer catch
                // waits on it. Texts of this round not yet delivered are dropped.
                lock.lock();
                throw;
            }
            lock.lock();
        } catch (...) {
            // After a failure the thread pauses for up to a second and carries on, so a handler
            // that keeps throwing neither ends the watching nor spins the loop.
            wake_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return terminated_; });
        }
    }
}

}  // namespace qwt::viewfw
