// A power cut at any moment of a run of commits leaves every commit that returned there whole: the
// component's connections sync the folder once a commit's journal is deleted. At the engine's
// default level the deletion may not survive the cut; the journal comes back and the next open
// rolls the last commit back. Reopening every cut takes seconds under the sanitizers: the cuts at
// the component's level are checked in parts, a case each, and the engine's level stops at the
// first commit it lost.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kernel/db/transaction.h"
#include "platform/dbhub/tests/dbhub_env.h"
#include "platform/dbhub/tests/dbhub_vfs.h"

namespace qwt::test {
namespace {

namespace power = shimvfs::power;

constexpr int kRows = 200;    // some ten pages: a commit journals and writes several
constexpr int kCommits = 4;
constexpr int kParts = 4;  // the cuts at the component's level, every fourth to a case

// What a power cut would leave at one moment, and how many commits had returned by then.
struct Cut {
    std::map<std::string, std::string> files;
    int returned;
};

std::vector<Cut> g_cuts;
int g_returned = 0;
long long g_syncsSeen = -1;

// Every moment between two calls is a cut point; only the ones after a sync or a commit's return
// leave something new.
void notePoint() {
    if (power::g_syncs == g_syncsSeen && !g_cuts.empty() && g_cuts.back().returned == g_returned) return;
    g_syncsSeen = power::g_syncs;
    g_cuts.push_back({power::Survivors(), g_returned});
}

// Runs kCommits commits, each setting every row's V to its number, at the synchronous level given
// (empty: the component's own), and gathers the cut points.
void runCommits(const TempFolder& dir, const std::string& level) {
    const std::string path = (dir / "RAZEROData.db").string();
    {
        ComPtr<IDBMechanism> db = openDb(path, "pw");
        ASSERT_TRUE(exec(db.get(), "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, V INTEGER)"));
        ASSERT_TRUE(exec(db.get(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                       std::to_string(kRows) +
                                       ") INSERT INTO T (NAME, V) SELECT printf('%0150d', i), 0 FROM n"));
    }
    g_cuts.clear();
    g_returned = 0;
    g_syncsSeen = -1;
    shimvfs::Installed shim(nullptr, nullptr);
    power::Arm(dir.path().string());
    power::g_pointHook = notePoint;
    {
        ComPtr<IDBMechanism> db = openDb(path, "pw");
        if (!level.empty()) ASSERT_TRUE(exec(db.get(), "PRAGMA synchronous = " + level));
        for (int i = 1; i <= kCommits; ++i) {
            TransactionGuard tx(db.get(), false);
            ASSERT_TRUE(tx.opened());
            ASSERT_TRUE(exec(db.get(), "UPDATE T SET V = " + std::to_string(i)));
            ASSERT_TRUE(tx.commit()) << tx.failure();
            g_returned = i;
            notePoint();  // right after the commit returned
        }
    }
    power::Disarm();
}

struct Outcome {
    int cuts = 0, lost = 0, broken = 0;
    std::string first;  // the first cut point that went wrong, told
};

// Each cut's files in a folder of their own, opened as the program would after the cut: every row
// has one V (no commit half there), no commit that returned is missing, the file is sound. Only
// the cuts of one part (every kParts-th from part), or all; stops at the first lost commit when
// asked to.
Outcome reopenCuts(int part, int parts, bool stopAtLost) {
    Outcome out;
    for (std::size_t i = static_cast<std::size_t>(part); i < g_cuts.size(); i += static_cast<std::size_t>(parts)) {
        const Cut& cut = g_cuts[i];
        ++out.cuts;
        const TempFolder after("dbhub-");
        for (const auto& [name, bytes] : cut.files) std::ofstream((after / name).string(), std::ios::binary) << bytes;
        ComPtr<IDBMechanism> db = openDb((after / "RAZEROData.db").string(), "pw");
        const std::string shape = scalar(db.get(), "SELECT count(*) || ' ' || count(DISTINCT V) || ' ' || min(V) FROM T");
        const std::string sound = scalar(db.get(), "PRAGMA integrity_check");
        const int v = std::atoi(shape.substr(shape.rfind(' ') + 1).c_str());
        const bool whole = shape == std::to_string(kRows) + " 1 " + std::to_string(v) && sound == "ok" &&
                           v <= cut.returned + 1;
        if (!whole) ++out.broken;
        if (whole && v < cut.returned) ++out.lost;
        if ((!whole || v < cut.returned) && out.first.empty())
            out.first = "cut " + std::to_string(i + 1) + " after commit " + std::to_string(cut.returned) +
                        ": rows, values, V = " + shape + ", " + sound;
        if (stopAtLost && out.lost) break;
    }
    return out;
}

class DBPowerCutAtTheComponentsLevel : public ::testing::TestWithParam<int> {};

TEST_P(DBPowerCutAtTheComponentsLevel, EveryCommitThatReturnedSurvivesACutAtAnyMomentWhole) {
    const TempFolder dir("dbhub-");
    runCommits(dir, "");
    ASSERT_GT(g_cuts.size(), static_cast<std::size_t>(2 * kCommits)) << "too few cut points were seen";
    const Outcome out = reopenCuts(GetParam(), kParts, false);
    EXPECT_EQ(out.broken, 0) << out.first;
    EXPECT_EQ(out.lost, 0) << out.lost << " of " << out.cuts << " cut points lost a commit; " << out.first;
    std::printf("[ power cut ] component, part %d of %d: %d of %zu cut points, %d lost a commit that returned, "
                "%d broken\n", GetParam() + 1, kParts, out.cuts, g_cuts.size(), out.lost, out.broken);
}

INSTANTIATE_TEST_SUITE_P(Parts, DBPowerCutAtTheComponentsLevel, ::testing::Range(0, kParts));

// The model is sharp enough to see the deleted journal come back at the engine's FULL level.
TEST(DBPowerCut, AtTheEnginesFullLevelACutLosesACommitThatReturned) {
    const TempFolder dir("dbhub-");
    runCommits(dir, "FULL");
    ASSERT_GT(g_cuts.size(), static_cast<std::size_t>(2 * kCommits)) << "too few cut points were seen";
    const Outcome out = reopenCuts(0, 1, true);
    EXPECT_EQ(out.broken, 0) << out.first;
    EXPECT_GT(out.lost, 0) << out.cuts << " cut points, none lost a commit";
    std::printf("[ power cut ] FULL: the first lost commit at %s\n", out.first.c_str());
}

}  // namespace
}  // namespace qwt::test
