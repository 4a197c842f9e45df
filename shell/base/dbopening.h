#pragma once
// The database's open at the start (the key derivation, the schema and its upgrade) on a thread
// of its own, so that the first window shows and takes input while it runs. Whoever needs the
// database first waits for it and reads its outcome; the outcome is kept, so that a failure is
// told once and never lost.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qwt::shell {

class DatabaseOpening {
public:
    // The open: an empty text when the database is open, else why not, for the user.
    using Open = std::function<std::string()>;

    DatabaseOpening() = default;
    ~DatabaseOpening() { join(); }
    DatabaseOpening(const DatabaseOpening&) = delete;
    DatabaseOpening& operator=(const DatabaseOpening&) = delete;

    // Runs open on the worker; finished(), called on the worker once the outcome is kept, tells
    // whoever waits with an event loop. A second start waits for the first open to end.
    // newDatabase: the file did not exist yet, so nothing can be registered in it.
    void start(Open open, bool newDatabase, std::function<void()> finished = {});
    bool started() const;
    bool newDatabase() const;
    // The open ended (its outcome is kept).
    bool done() const;
    // Blocks until the open ended; its outcome: empty when the database is open (also when none
    // was started).
    std::string wait();
    // Takes the failure to tell: its text the first time after a failed open, empty after that.
    std::string takeFailure();
    // Waits for the worker and forgets the open and its outcome (the database is about to close;
    // take an untold failure first).
    void join();

private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::thread worker_;
    bool started_ = false;
    bool newDatabase_ = false;
    bool done_ = false;
    bool told_ = false;
    std::string failure_;
};

}  // namespace qwt::shell
