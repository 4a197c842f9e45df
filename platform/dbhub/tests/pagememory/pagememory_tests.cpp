// The engine's page memory: which sizes it takes and from when, blocks that keep their contents
// through any order of taking and giving back, chunks given back to the system and used again, a
// range used up, several threads at once, and the engine's cached pages really coming from it.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "kernel/tests/support/tempfolder.h"
#include "platform/dbhub/pagememory.h"

namespace qwt::dbhub {
namespace {

// The tests below count on a block of this size taking 1344 bytes of a chunk, the next multiple of
// 64 above 1304. Change this size and the literal 1344 in the chunk counts has to follow.
constexpr std::size_t kPage = 1304;  // a 1 KiB page with the engine's header, as the engine asks

// Makes a size "held in many blocks", as the engine's page cache does before the memory serves it.
void makeMany(PageMemory& memory, std::size_t bytes) {
    // Only the count is reported here and no heap block is made. The count belongs to this exact
    // byte size, so a test that asks for several sizes has to call this for each.
    for (std::int32_t i = 0; i < PageMemory::kManyBlocks; ++i) memory.heapBlock(bytes, true);
}

// Byte i holds the low eight bits of seed * 31 + i: with seed 10 the first byte is 310 - 256 = 54
// and the next 55. As 31 is odd, seeds less than 256 apart give different patterns, so a block
// overwritten by a neighbour of another seed shows.
void fill(void* block, std::size_t bytes, unsigned seed) {
    auto* p = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(seed * 31 + i);
}

// Must use the same formula as fill, and the byte count the block was filled with: the rest of a
// larger block was never written.
bool holds(const void* block, std::size_t bytes, unsigned seed) {
    const auto* p = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != static_cast<unsigned char>(seed * 31 + i)) return false;
    return true;
}

// The cases stand on both sides of each edge: 1024 is refused and 1025 taken, 9216 is the last
// size taken and 9217 the first refused. 2048 and 4096 lie within the range and are refused as
// powers of two.
TEST(PageMemoryTest, TakesOnlyPageSizesNotAPowerOfTwo) {
    const struct {
        std::size_t bytes;
        bool served;
    } cases[] = {
        {1024, false}, {1025, true}, {1304, true}, {2048, false}, {2049, true},
        {4096, false}, {4400, true}, {9216, true}, {9217, false}, {64, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PageMemory::serves(c.bytes), c.served) << c.bytes;
}

TEST(PageMemoryTest, ServesASizeOnlyOnceTheHeapHoldsManyBlocksOfIt) {
    PageMemory memory(8 * PageMemory::kChunkBytes);
    ASSERT_GT(memory.reserved(), 0u);
    // Stops one short of kManyBlocks, so that a single further block decides.
    for (std::int32_t i = 0; i < PageMemory::kManyBlocks - 1; ++i) memory.heapBlock(kPage, true);
    EXPECT_EQ(memory.allocate(kPage), nullptr) << "one block short of many";
    // One freed and one made leave the balance at kManyBlocks - 1. A memory that counted only
    // blocks made would have reached kManyBlocks here and begun to serve.
    memory.heapBlock(kPage, false);
    memory.heapBlock(kPage, true);
    EXPECT_EQ(memory.allocate(kPage), nullptr) << "a block freed and one made: still one short";
    memory.heapBlock(kPage, true);
    void* block = memory.allocate(kPage);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(memory.owns(block));
    // No block of 1504 bytes was ever reported, so its own count is still zero.
    EXPECT_EQ(memory.allocate(kPage + 200), nullptr) << "another size is not served with it";
    // Served from now on, however few the heap holds later.
    for (std::int32_t i = 0; i < PageMemory::kManyBlocks; ++i) memory.heapBlock(kPage, false);
    void* second = memory.allocate(kPage);
    EXPECT_NE(second, nullptr);
    memory.release(block);
    memory.release(second);
    EXPECT_EQ(memory.allocate(4096), nullptr);
    int onStack = 0;
    // An address outside the range must be told apart, since the owner of a block decides who
    // takes it back.
    EXPECT_FALSE(memory.owns(&onStack));
}

TEST(PageMemoryTest, BlocksKeepTheirContentsThroughAnyOrderOfTakingAndGivingBack) {
    PageMemory memory(64 * PageMemory::kChunkBytes);
    const std::size_t sizes[] = {kPage, 1800, 4400};
    // The steps below ask for each size less 0 to 39 bytes, for example 1265 to 1304, so all 120
    // exact sizes are made "many" first. Without this allocate would answer null for them.
    for (std::size_t s : sizes)
        for (std::size_t less = 0; less < 40; ++less) makeMany(memory, s - less);
    // A fixed seed gives the same run of random numbers each time.
    std::mt19937 random(7);
    struct Live {
        std::size_t bytes;
        unsigned seed;
    };
    std::map<void*, Live> live;
    for (unsigned step = 0; step < 60000; ++step) {
        // Taking is slightly likelier than giving back, 55 to 45, so the live blocks grow to some
        // 6000 over the run. With none live it has to take, which also keeps the modulo by
        // live.size() below from dividing by zero.
        const bool take = live.empty() || random() % 100 < 55;
        if (take) {
            const std::size_t bytes = sizes[random() % 3] - random() % 40;
            void* block = memory.allocate(bytes);
            ASSERT_NE(block, nullptr) << step;
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % PageMemory::kGranule, 0u);
            ASSERT_GE(memory.sizeOf(block), bytes);
            // The address may have served before, but must not belong to a block that is still
            // live.
            ASSERT_EQ(live.count(block), 0u) << "a block handed out twice";
            fill(block, bytes, step);
            live[block] = {bytes, step};
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            // Checked just before the release, while the contents are still the test's to read.
            ASSERT_TRUE(holds(it->first, it->second.bytes, it->second.seed)) << "a block was overwritten";
            memory.release(it->first);
            live.erase(it);
        }
    }
    for (const auto& [block, what] : live) {
        ASSERT_TRUE(holds(block, what.bytes, what.seed));
        memory.release(block);
    }
    EXPECT_EQ(memory.stats().blocksInUse, 0u);
}

TEST(PageMemoryTest, EmptiedChunksGoBackToTheSystemAndServeAgain) {
    PageMemory memory(32 * PageMemory::kChunkBytes);
    makeMany(memory, kPage);
    // Whole blocks only: the remainder at a chunk's end holds none. Ten times this number
    // therefore fills ten chunks exactly, and one block more would open an eleventh.
    const std::size_t perChunk = PageMemory::kChunkBytes / 1344;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < perChunk * 10; ++i) blocks.push_back(memory.allocate(kPage));
    ASSERT_EQ(memory.stats().chunksInUse, 10u);
    for (void* b : blocks) memory.release(b);
    const auto after = memory.stats();
    EXPECT_EQ(after.blocksInUse, 0u);
    EXPECT_EQ(after.chunksInUse, PageMemory::kKeepEmpty) << "emptied chunks beyond the few kept were kept";
    EXPECT_EQ(after.chunksReturned, 10u - PageMemory::kKeepEmpty);
    // A chunk given back serves again (from zeroed memory), and the range's fresh chunks are
    // not taken while one waits.
    blocks.clear();
    for (std::size_t i = 0; i < perChunk * 10; ++i) {
        blocks.push_back(memory.allocate(kPage));
        ASSERT_NE(blocks.back(), nullptr);
        fill(blocks.back(), kPage, static_cast<unsigned>(i));
    }
    EXPECT_EQ(memory.stats().chunksInUse, 10u);
    // Checked only after all blocks are filled, so that two blocks sharing bytes would show.
    for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_TRUE(holds(blocks[i], kPage, static_cast<unsigned>(i)));
    for (void* b : blocks) memory.release(b);
}

TEST(PageMemoryTest, AUsedUpRangeLeavesTheBlocksToTheHeap) {
    PageMemory memory(2 * PageMemory::kChunkBytes);
    makeMany(memory, kPage);
    std::vector<void*> blocks;
    while (void* b = memory.allocate(kPage)) {
        blocks.push_back(b);
        // Ends the loop if the memory never runs out. The division here is over both chunks
        // together, so the bound may lie one above the exact count checked below.
        ASSERT_LE(blocks.size(), 2 * PageMemory::kChunkBytes / 1344);
    }
    // Divides per chunk before doubling, because a block does not reach from one chunk into the
    // next.
    EXPECT_EQ(blocks.size(), 2 * (PageMemory::kChunkBytes / 1344));
    memory.release(blocks.back());
    // The range was full, so the block handed out can only be the one just released. The vector
    // therefore still lists each taken block once, and the loop below releases none twice.
    EXPECT_NE(memory.allocate(kPage), nullptr) << "a block given back serves again";
    for (void* b : blocks) memory.release(b);
}

TEST(PageMemoryTest, SeveralThreadsTakeAndGiveBackAtOnce) {
    PageMemory memory(64 * PageMemory::kChunkBytes);
    makeMany(memory, kPage);
    makeMany(memory, 1800);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counts need no lock. They are read after the
    // joins.
    std::vector<int> broken(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&memory, &broken, t] {
            std::vector<std::pair<void*, unsigned>> mine;
            std::mt19937 random(static_cast<unsigned>(t));
            // Threads 1 and 3 take 1304 bytes, 0 and 2 take 1800, so each size is contended by two
            // threads while all four share the memory.
            const std::size_t bytes = t % 2 ? kPage : 1800;
            for (unsigned step = 0; step < 20000; ++step) {
                if (mine.empty() || random() % 100 < 60) {
                    void* b = memory.allocate(bytes);
                    if (!b) {
                        ++broken[t];
                        continue;
                    }
                    fill(b, bytes, step);
                    mine.emplace_back(b, step);
                } else {
                    const std::size_t at = random() % mine.size();
                    if (!holds(mine[at].first, bytes, mine[at].second)) ++broken[t];
                    memory.release(mine[at].first);
                    // The last entry fills the gap, which saves moving the rest. The released
                    // pointer must be used before this line overwrites it.
                    mine[at] = mine.back();
                    mine.pop_back();
                }
            }
            for (auto& [b, seed] : mine) {
                if (!holds(b, bytes, seed)) ++broken[t];
                memory.release(b);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(broken, std::vector<int>(4, 0));
    EXPECT_EQ(memory.stats().blocksInUse, 0u);
}

// The engine's own cache of a database with many pages: its pages come from the installed memory
// and go back to it when the connection closes; what the database holds is unchanged.
TEST(PageMemoryTest, TheEnginesCachedPagesComeFromTheInstalledMemory) {
    // SQLite takes its memory settings only before it is initialised. The tests above open no
    // database and work on PageMemory objects of their own.
    ASSERT_TRUE(InstallPageMemory()) << "installed before the engine's first use";
    const PageMemory* memory = InstalledPageMemory();
    ASSERT_NE(memory, nullptr);
    const qwt::test::TempFolder dir("pagememory_");
    const std::string file = (dir / "engine.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The key has to be set before the first statement touches the database; 1 is the length of
    // "k" in bytes.
    ASSERT_EQ(sqlite3_key(db, "k", 1), SQLITE_OK);
    auto exec = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    // A negative value is in KiB, so this allows 64 MiB, far more than the rows below need, and
    // their pages can stay cached until they are counted.
    ASSERT_EQ(exec("PRAGMA cache_size = -65536"), SQLITE_OK);
    ASSERT_EQ(exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)"), SQLITE_OK);
    ASSERT_EQ(exec("BEGIN"), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t (body) VALUES (?)", -1, &insert, nullptr), SQLITE_OK);
    const std::string body(300, 'x');
    for (int i = 0; i < 20000; ++i) {
        // SQLITE_STATIC makes the engine read the string in place, so body must stay unchanged
        // while it is bound.
        sqlite3_bind_text(insert, 1, body.c_str(), static_cast<int>(body.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(exec("COMMIT"), SQLITE_OK);
    // Three rows of 300 bytes fit a 1 KiB page, so 20000 rows need over 6600 pages, well above
    // this bound.
    EXPECT_GT(memory->stats().blocksInUse, 4000u) << "the cache's pages came from the heap";
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(LENGTH(body)) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 20000);
    EXPECT_EQ(sqlite3_column_int64(count, 1), 20000 * 300);
    // A statement left open would make sqlite3_close answer SQLITE_BUSY and keep the connection
    // with its pages.
    sqlite3_finalize(count);
    sqlite3_close(db);
    EXPECT_LT(memory->stats().blocksInUse, 100u) << "the closed connection's pages were not given back";
}

}  // namespace
}  // namespace qwt::dbhub
