#pragma once
// Unpacking a downloaded zip, 7z or rar archive into a folder on a worker thread while the
// calling thread waits and keeps its own messages flowing. Every entry is checked before
// anything is written: no entry may land outside the target folder (no "..", no absolute path,
// no link pointing out), and the entry count and unpacked size have bounds; a refused archive
// leaves the folder as it was.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "shell/download/synctask.h"

namespace qwt::shell::download {

enum class TArchiveType { None, Zip, Rar, SevenZip };

// From the first two bytes: "PK" zip, "Ra" rar, "7z" 7z.
TArchiveType DetectArchiveType(const std::string& file);

// Progress of an extraction in percent (completed / total × 100), on the worker thread. The
// cancel flag is offered but not acted upon.
using ExtractProgress = std::function<void(double percent, bool& cancel)>;
using ExtractFunction = std::function<bool(const std::string& source, const std::string& destination,
                                           std::string& errorText, const std::string& libraryFolder)>;

// Bounds of what one archive may unpack to.
inline constexpr std::int64_t kMaxArchiveEntries = 100000;
inline constexpr std::int64_t kMaxArchiveUnpackedBytes = 4LL * 1024 * 1024 * 1024;
inline constexpr std::size_t kMaxArchiveNameBytes = 1024;

// Unpacks source into destination (made when missing); existing files are overwritten. The
// library folder is kept for callers: the unpacking library is linked, not looked up.
bool ExtractCompressFile(const std::string& source, const std::string& destination, std::string& errorText,
                         const std::string& libraryFolder);

// A worker thread that records when it is done, its error text and its result.
class TDoEventthread {
public:
    TDoEventthread() = default;
    virtual ~TDoEventthread();
    TDoEventthread(const TDoEventthread&) = delete;
    TDoEventthread& operator=(const TDoEventthread&) = delete;

    void Start();
    void WaitFor();
    bool Done() const { return done_.load(); }
    const std::string& ErrorText() const { return errorText_; }  // read after Done
    bool Result() const { return result_; }                      // read after Done

protected:
    virtual void Work() {}
    std::string errorText_;
    bool result_ = false;

private:
    std::thread thread_;
    std::atomic<bool> done_{false};
};

class TUnzipthread : public TDoEventthread {
public:
    ~TUnzipthread() override { WaitFor(); }
    void SetSource(std::string v) { source_ = std::move(v); }
    void SetDestination(std::string v) { destination_ = std::move(v); }
    void SetLibraryFolder(std::string v) { libraryFolder_ = std::move(v); }
    void SetProgress(ExtractProgress v) { progress_ = std::move(v); }
    void SetExtractFunction(ExtractFunction v) { extract_ = std::move(v); }

protected:
    void Work() override;

private:
    ExtractFunction extract_;
    std::string destination_;
    std::string source_;
    ExtractProgress progress_;
    std::string libraryFolder_;
};

// Runs the extract function (ExtractCompressFile when empty) on a TUnzipthread; while it runs the
// caller's pump is called every 20 ms. The mask is not used.
bool ExtractFileInThread(const std::string& source, const std::string& destination, std::string& errorText,
                         const std::string& libraryFolder, const ExtractProgress& progress,
                         const ExtractFunction& extract, const std::string& mask, const MessagePump& pump = {});

}  // namespace qwt::shell::download
