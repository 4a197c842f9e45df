#pragma once
// Libraries mapped and relocated on a thread of their own while the start does other work: the
// dynamic loader's work (most of the host's processor time before its first window) then runs
// beside Qt's start instead of after it. Nothing is called in them; the code that uses a library
// opens it as before and finds it loaded. The loader serialises loading, so the gain is what
// the other thread does meanwhile that is not loading; and an opening on another thread waits
// until the library being loaded is done: the first library's entry is therefore handed over
// (takeFirstEntry), so that its user need not wait for the libraries after it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qwt::host {

class LibraryPreloader {
public:
    // Starts loading the libraries in turn (absent ones are skipped: their user reports them);
    // `firstEntry`, when given, is looked up in the first library right after it is loaded.
    explicit LibraryPreloader(std::vector<std::string> paths, std::string firstEntry = {});
    // release().
    ~LibraryPreloader();
    LibraryPreloader(const LibraryPreloader&) = delete;
    LibraryPreloader& operator=(const LibraryPreloader&) = delete;

    // Waits until the first library is loaded and its entry looked up, not for the others. The
    // entry, or nullptr when the library or the entry is missing (its user then opens it itself
    // and reports why). Once an entry is answered, the first library stays loaded for good.
    void* takeFirstEntry();
    // Waits until every library is loaded (or found missing).
    void wait();
    // Waits, then drops this loader's own references: a library its user opened meanwhile stays
    // loaded, one nobody opened is unloaded again.
    void release();
    // How many of the libraries were loaded (after wait).
    std::size_t loaded() const { return handles_.size() + (first_ ? 1 : 0); }

private:
    std::vector<std::string> paths_;
    std::string firstEntryName_;
    std::vector<void*> handles_;  // written by the thread until it is joined
    std::mutex firstMutex_;
    std::condition_variable firstReady_;
    bool firstDone_ = false;
    void* first_ = nullptr;       // the first library, apart: its entry may be handed over early
    void* firstEntry_ = nullptr;
    bool firstKept_ = false;      // handed over: not dropped at release
    std::thread thread_;
};

}  // namespace qwt::host
