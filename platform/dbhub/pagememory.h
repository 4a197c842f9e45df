#pragma once
// Memory for the database engine's cached pages. The engine asks for one block per cached page,
// all of one size, keeps up to a month run's 256 MB of them and frees them at the run's end. From
// the C library's heap every new 4 KiB of them costs the first run a page fault (some 46,000 in a
// month of 100,000 payees); here they come from 2 MiB chunks of one reserved range that the
// kernel may back with huge pages, one fault each, and a chunk emptied goes back to the system.
//
// Only sizes of which the engine holds many blocks at once come from here: the engine's other
// blocks of the same range of sizes come and go one at a time, and a chunk given to each of them
// would be emptied, given back and faulted in again at every statement.
#include <cstddef>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qwt::dbhub {

class PageMemory {
public:
    static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
    static constexpr std::size_t kGranule = 64;
    // The sizes served: a page of 1 to 8 KiB with the engine's header. Sizes of a whole power of
    // two stay on the heap: the cipher's own page buffers are such, and it locks them in memory,
    // which would split the huge pages around them.
    static constexpr std::size_t kMinBytes = 1025;
    static constexpr std::size_t kMaxBytes = 9216;
    // Emptied chunks kept for the next blocks rather than given back: the engine's temporary
    // tables take pages and free them at every statement.
    static constexpr std::size_t kKeepEmpty = 4;
    // Blocks of one size held at once on the heap from which that size comes from here.
    static constexpr std::int32_t kManyBlocks = 1024;

    // Reserves the address range (nothing is touched); a range that cannot be had serves nothing.
    explicit PageMemory(std::size_t reserveBytes);
    ~PageMemory();
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;

    static bool serves(std::size_t bytes) {
        return bytes >= kMinBytes && bytes <= kMaxBytes && (bytes & (bytes - 1)) != 0;
    }
    // A block of at least `bytes`, aligned to kGranule; nullptr when the size is not served, not
    // yet held in many blocks, or the range is used up: the caller's own allocator serves then,
    // and tells of the block it made and later of its end (heapBlock).
    void* allocate(std::size_t bytes);
    void heapBlock(std::size_t bytes, bool made) {
        if (!serves(bytes)) return;
        auto& live = heapLive_[classOf(bytes)];
        if (!made) {
            live.fetch_sub(1, std::memory_order_relaxed);
        } else if (live.fetch_add(1, std::memory_order_relaxed) + 1 >= kManyBlocks) {
            many_[classOf(bytes)].store(true, std::memory_order_relaxed);
        }
    }
    bool owns(const void* p) const {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        return at >= base_ && at < base_ + reserved_;
    }
    // An owned block's usable size.
    std::size_t sizeOf(const void* p) const { return chunks_[chunkOf(p)].blockBytes; }
    void release(void* p);

    struct Stats {
        std::size_t blocksInUse = 0;
        std::size_t chunksInUse = 0;     // holding a block, or emptied and kept
        std::size_t chunksReturned = 0;  // given back to the system since the start
    };
    Stats stats() const;
    std::size_t reserved() const { return reserved_; }

private:
    struct Chunk {
        std::uint32_t blockBytes = 0;  // 0: not in use
        std::uint32_t used = 0;
        std::uint32_t bump = 0;  // bytes handed out from the top so far
        void* freeList = nullptr;
        std::int32_t prev = -1, next = -1;  // in its size's list of chunks with room
        bool listed = false;
    };
    static std::size_t classOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule; }
    std::size_t chunkOf(const void* p) const {
        return (reinterpret_cast<std::uintptr_t>(p) - base_) / kChunkBytes;
    }
    char* chunkBase(std::size_t c) const { return reinterpret_cast<char*>(base_ + c * kChunkBytes); }
    bool full(const Chunk& c) const { return !c.freeList && c.bump + c.blockBytes > kChunkBytes; }
    void link(std::size_t size, std::int32_t c);
    void unlink(std::size_t size, std::int32_t c);

    std::uintptr_t base_ = 0;
    std::size_t reserved_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingBytes_ = 0;

    std::array<std::atomic<std::int32_t>, kMaxBytes / kGranule + 1> heapLive_{};
    std::array<std::atomic<bool>, kMaxBytes / kGranule + 1> many_{};

    mutable std::mutex mutex_;
    std::vector<Chunk> chunks_;
    std::vector<std::int32_t> withRoom_;  // per size class: first chunk with room
    std::vector<std::int32_t> spare_;     // chunks given back, to be used again
    std::size_t fresh_ = 0;               // chunks never used yet start here
    std::size_t keptEmpty_ = 0;
    std::size_t blocks_ = 0;
    std::size_t returned_ = 0;
};

// Puts the engine's page-sized blocks on one process-wide PageMemory and leaves the rest to the
// engine's own allocator. Works only before the engine's first use; false, with nothing changed,
// once the engine has started or when the range cannot be reserved.
bool InstallPageMemory();
// The process-wide instance once installed, else nullptr.
const PageMemory* InstalledPageMemory();

}  // namespace qwt::dbhub
