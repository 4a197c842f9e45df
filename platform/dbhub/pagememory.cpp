/*
 * Hands the database engine's page-sized blocks out of a reserved address range cut into 2 MiB
 * chunks, and passes other requests to the allocator the engine came with. InstallPageMemory swaps
 * the pm functions in through sqlite3_config; they try the chunks first and count what lands on
 * the heap, and those counts decide when a size moves to the chunks. A pointer that comes back is
 * told apart by owns(). A chunk in use serves one block size, and a list per size links the chunks
 * with room; mutex_ guards both, while the heap counts are atomics.
 */
#include "platform/dbhub/pagememory.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace qwt::dbhub {

PageMemory::PageMemory(std::size_t reserveBytes) {
    // Rounded down to whole chunks: 5 MiB gives 4 MiB, two chunks, and less than 2 MiB reserves
    // nothing. With reserved_ at 0, owns() is false for every address and allocate() answers
    // nullptr.
    reserveBytes -= reserveBytes % kChunkBytes;
    if (reserveBytes == 0) return;
    // One chunk more than asked for, so that the range can start on a chunk's boundary, where a
    // huge page can back it.
    const std::size_t bytes = reserveBytes + kChunkBytes;
    void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) return;
    mapping_ = mapping;
    mappingBytes_ = bytes;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    // Rounds up to a 2 MiB boundary: a mapping at 0x300000 gets base_ 0x400000, and the extra
    // chunk makes up for the shift.
    base_ = (start + kChunkBytes - 1) / kChunkBytes * kChunkBytes;
    reserved_ = reserveBytes;
    // Without huge pages (switched off, or an older kernel) the range still serves, a page at a time.
    (void)::madvise(reinterpret_cast<void*>(base_), reserved_, MADV_HUGEPAGE);
    chunks_.resize(reserved_ / kChunkBytes);
    withRoom_.assign(classOf(kMaxBytes) + 1, -1);
}

PageMemory::~PageMemory() {
    if (mapping_) ::munmap(mapping_, mappingBytes_);
}

void PageMemory::link(std::size_t size, std::int32_t c) {
    Chunk& chunk = chunks_[static_cast<std::size_t>(c)];
    std::int32_t& head = withRoom_[classOf(size)];
    chunk.prev = -1;
    chunk.next = head;
    if (head >= 0) chunks_[static_cast<std::size_t>(head)].prev = c;
    head = c;
    chunk.listed = true;
}

void PageMemory::unlink(std::size_t size, std::int32_t c) {
    Chunk& chunk = chunks_[static_cast<std::size_t>(c)];
    if (chunk.prev >= 0)
        chunks_[static_cast<std::size_t>(chunk.prev)].next = chunk.next;
    else
        withRoom_[classOf(size)] = chunk.next;
    if (chunk.next >= 0) chunks_[static_cast<std::size_t>(chunk.next)].prev = chunk.prev;
    chunk.prev = chunk.next = -1;
    chunk.listed = false;
}

void* PageMemory::allocate(std::size_t bytes) {
    // serves() stands first because it bounds the index into many_. The flag is read before the
    // lock and with relaxed order: a thread that misses a fresh true merely puts one more block on
    // the heap.
    if (!serves(bytes) || reserved_ == 0 || !many_[classOf(bytes)].load(std::memory_order_relaxed)) return nullptr;
    const std::size_t size = classOf(bytes) * kGranule;
    std::lock_guard<std::mutex> lock(mutex_);
    std::int32_t c = withRoom_[classOf(size)];
    if (c < 0) {
        if (!spare_.empty()) {
            c = spare_.back();
            spare_.pop_back();
        } else if (fresh_ < chunks_.size()) {
            c = static_cast<std::int32_t>(fresh_++);
        } else {
            return nullptr;
        }
        chunks_[static_cast<std::size_t>(c)] = Chunk{};
        chunks_[static_cast<std::size_t>(c)].blockBytes = static_cast<std::uint32_t>(size);
        link(size, c);
    } else if (chunks_[static_cast<std::size_t>(c)].used == 0) {
        --keptEmpty_;  // an emptied chunk kept for this: in use again
    }
    Chunk& chunk = chunks_[static_cast<std::size_t>(c)];
    void* block;
    // A freed block holds the address of the next free one in its own first bytes, so the list
    // costs no memory. With no freed block, the next comes from the untouched part: 4360 bytes
    // asked become 4416, and a chunk gives 474 of those with 3968 bytes left over.
    if (chunk.freeList) {
        block = chunk.freeList;
        std::memcpy(&chunk.freeList, block, sizeof(void*));
    } else {
        block = chunkBase(static_cast<std::size_t>(c)) + chunk.bump;
        chunk.bump += chunk.blockBytes;
    }
    ++chunk.used;
    ++blocks_;
    // A full chunk leaves the list, so the head of a size's list has room and no search is needed.
    if (full(chunk)) unlink(size, c);
    return block;
}

void PageMemory::release(void* p) {
    if (!p) return;
    const std::size_t index = chunkOf(p);
    const auto c = static_cast<std::int32_t>(index);
    std::lock_guard<std::mutex> lock(mutex_);
    Chunk& chunk = chunks_[index];
    std::memcpy(p, &chunk.freeList, sizeof(void*));
    chunk.freeList = p;
    --chunk.used;
    --blocks_;
    if (!chunk.listed) link(chunk.blockBytes, c);
    if (chunk.used > 0) return;
    if (keptEmpty_ < kKeepEmpty) {
        ++keptEmpty_;
        return;
    }
    // Given back: the range stays reserved, its memory is the system's until it is touched again.
    unlink(chunk.blockBytes, c);
    // Reset after unlink, which reads the chunk's size and links. The free list must go too: it
    // runs through the blocks themselves, which read as zeros once the system has taken the memory
    // back.
    chunk = Chunk{};
    (void)::madvise(chunkBase(index), kChunkBytes, MADV_DONTNEED);
    spare_.push_back(c);
    ++returned_;
}

PageMemory::Stats PageMemory::stats() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Stats out;
    out.blocksInUse = blocks_;
    out.chunksInUse = fresh_ - spare_.size();
    out.chunksReturned = returned_;
    return out;
}

namespace {

// Room for the month run's 256 MB of pages and the other connections' caches beside it; pages
// beyond it come from the engine's own allocator.
constexpr std::size_t kReserveBytes = std::size_t{512} << 20;

sqlite3_mem_methods engineOwn{};
PageMemory* pages = nullptr;

void* heapMalloc(int n) {
    void* p = engineOwn.xMalloc(n);
    // Counted by the size the engine's allocator reports, which heapFree asks for again, so the
    // count goes down in the class where it went up.
    if (p) pages->heapBlock(static_cast<std::size_t>(engineOwn.xSize(p)), true);
    return p;
}

void heapFree(void* p) {
    if (!p) return;
    pages->heapBlock(static_cast<std::size_t>(engineOwn.xSize(p)), false);
    engineOwn.xFree(p);
}

void* pmMalloc(int n) {
    if (n > 0 && PageMemory::serves(static_cast<std::size_t>(n)))
        if (void* p = pages->allocate(static_cast<std::size_t>(n))) return p;
    return heapMalloc(n);
}

void pmFree(void* p) {
    if (pages->owns(p))
        pages->release(p);
    else
        heapFree(p);
}

int pmSize(void* p) {
    return pages->owns(p) ? static_cast<int>(pages->sizeOf(p)) : engineOwn.xSize(p);
}

void* pmRealloc(void* p, int n) {
    if (!pages->owns(p)) {
        const std::size_t had = p ? static_cast<std::size_t>(engineOwn.xSize(p)) : 0;
        void* moved = n > 0 ? pages->allocate(static_cast<std::size_t>(n)) : nullptr;
        if (moved) {
            if (p) std::memcpy(moved, p, std::min<std::size_t>(had, static_cast<std::size_t>(n)));
            heapFree(p);
            return moved;
        }
        moved = engineOwn.xRealloc(p, n);
        if (!moved) return nullptr;  // the old block stays as it was
        if (p) pages->heapBlock(had, false);
        pages->heapBlock(static_cast<std::size_t>(engineOwn.xSize(moved)), true);
        return moved;
    }
    const std::size_t have = pages->sizeOf(p);
    // A new size that rounds to the same block stays put: 4360 and 4400 both take 4416 bytes. A
    // request for 4096, not a served size, moves to the heap even from a block of 4096 bytes.
    if (n > 0 && PageMemory::serves(static_cast<std::size_t>(n)) &&
        (static_cast<std::size_t>(n) + PageMemory::kGranule - 1) / PageMemory::kGranule * PageMemory::kGranule == have)
        return p;
    void* moved = pmMalloc(n);
    if (!moved) return nullptr;  // the engine keeps the old block, as with realloc
    std::memcpy(moved, p, std::min<std::size_t>(have, static_cast<std::size_t>(n)));
    pages->release(p);
    return moved;
}

int pmRoundup(int n) { return engineOwn.xRoundup(n); }
int pmInit(void*) { return engineOwn.xInit(engineOwn.pAppData); }
void pmShutdown(void*) { engineOwn.xShutdown(engineOwn.pAppData); }

}  // namespace

bool InstallPageMemory() {
    static std::mutex once;
    std::lock_guard<std::mutex> lock(once);
    if (pages) return true;
    sqlite3_mem_methods own{};
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &own) != SQLITE_OK || !own.xMalloc) return false;
    // Never freed: the engine may hand back blocks until the process ends.
    auto* reserved = new PageMemory(kReserveBytes);
    if (reserved->reserved() == 0) {
        delete reserved;
        return false;
    }
    // Both are set before the engine gets the table, since the pm functions use them from their
    // first call.
    engineOwn = own;
    pages = reserved;
    static const sqlite3_mem_methods methods{pmMalloc, pmFree, pmRealloc, pmSize, pmRoundup, pmInit, pmShutdown,
                                             nullptr};
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) {
        pages = nullptr;
        delete reserved;
        return false;
    }
    return true;
}

const PageMemory* InstalledPageMemory() { return pages; }

}  // namespace qwt::dbhub
