// What the records of a run share, read once in the run and every time outside one.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kernel/bo/itemmgr/support.h"

namespace qwt::test {
namespace {

TEST(RecordRun, ASlotIsReadOncePerRunEachRunForItselfAndAFailedReadingIsNotKept) {
    static const char wage = 0, other = 0;
    int reads = 0;
    Currency value = Currency::fromInt(5000);
    auto read = [&] {
        ++reads;
        return value;
    };
    EXPECT_EQ(RecordRun::once(&wage, read), Currency::fromInt(5000));
    EXPECT_EQ(RecordRun::once(&wage, read), Currency::fromInt(5000));
    EXPECT_EQ(reads, 2);  // no run: every record asks
    {
        RecordRun run;
        EXPECT_EQ(reads, 2);  // nothing read before a record asks
        for (int i = 0; i < 3; ++i) EXPECT_EQ(RecordRun::once(&wage, read), Currency::fromInt(5000));
        EXPECT_EQ(reads, 3);
        value = Currency::fromInt(6000);
        EXPECT_EQ(RecordRun::once(&other, read), Currency::fromInt(6000));  // another slot reads its own
        EXPECT_EQ(RecordRun::once(&wage, read), Currency::fromInt(5000));
        EXPECT_EQ(reads, 4);
        {
            RecordRun inner;
            EXPECT_EQ(RecordRun::once(&wage, read), Currency::fromInt(6000));  // a nested run reads for itself
            EXPECT_THROW(RecordRun::once(&other, [&]() -> Currency { throw std::runtime_error("gone"); }),
                         std::runtime_error);
            EXPECT_EQ(RecordRun::once(&other, read), Currency::fromInt(6000));  // asked again, not kept
            EXPECT_EQ(reads, 6);
        }
        EXPECT_EQ(RecordRun::once(&wage, read), Currency::fromInt(5000));  // the outer run's again
        EXPECT_EQ(reads, 6);
    }
    EXPECT_EQ(RecordRun::once(&wage, read), Currency::fromInt(6000));  // the run is over
    EXPECT_EQ(reads, 7);
}

// Each answer is the rewrite of the key asked, whether it comes from the key asked before, the
// kept ones or, past the 256 kept, worked out anew.
TEST(TagRewrites, EveryAnswerIsItsKeysRewriteFromTheLastKeyTheKeptOnesOrAfreshPastThem) {
    TagRewrites<> rewrites;
    int made = 0;
    auto ask = [&](const std::string& key) {
        return rewrites.get(key, [&] {
            ++made;
            return "R:" + key;
        });
    };
    struct Step {
        std::string key;
        int madeAfter;
    };
    const Step steps[] = {{"A", 1}, {"A", 1}, {"B", 2}, {"A", 2}, {"B", 2}, {"C", 3}, {"A", 3}};
    for (const auto& s : steps) {
        EXPECT_EQ(ask(s.key), "R:" + s.key);
        EXPECT_EQ(made, s.madeAfter) << s.key;
    }
    for (int i = 0; i < 300; ++i) ask("K" + std::to_string(i));  // fills the 256 kept, then past them
    const int before = made;
    EXPECT_EQ(ask("K299"), "R:K299");  // the last key, not kept: answered from the last rewrite
    EXPECT_EQ(made, before);
    EXPECT_EQ(ask("K298"), "R:K298");  // not kept: worked out anew
    EXPECT_EQ(ask("K299"), "R:K299");
    EXPECT_EQ(made, before + 2);
    EXPECT_EQ(ask("A"), "R:A");  // kept from the start
    EXPECT_EQ(made, before + 2);
}

}  // namespace
}  // namespace qwt::test
