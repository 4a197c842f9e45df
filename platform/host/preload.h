#pragma once
// Libraries mapped and relocated on a thread of their own while the start does other work: the
// dynamic loader's work (most of the host's processor time before its first window) then runs
// beside Qt's start instead of after it. Nothing is called in them; the code that uses a library
// opens it as before and finds it loaded. The loader serialises loading, so the gain is what
// the other thread does meanwhile that is not loading.
#include <string>
#include <thread>
#include <vector>

namespace qwt::host {

class LibraryPreloader {
public:
    // Starts loading the libraries in turn (absent ones are skipped: their user reports them).
    explicit LibraryPreloader(std::vector<std::string> paths);
    // release().
    ~LibraryPreloader();
    LibraryPreloader(const LibraryPreloader&) = delete;
    LibraryPreloader& operator=(const LibraryPreloader&) = delete;

    // Waits until every library is loaded (or found missing).
    void wait();
    // Waits, then drops this loader's own references: a library its user opened meanwhile stays
    // loaded, one nobody opened is unloaded again.
    void release();
    // How many of the libraries were loaded (after wait).
    std::size_t loaded() const { return handles_.size(); }

private:
    std::vector<std::string> paths_;
    std::vector<void*> handles_;  // written by the thread until it is joined
    std::thread thread_;
};

}  // namespace qwt::host
