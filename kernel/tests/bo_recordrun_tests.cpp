// What the records of a run share, read once in the run and every time outside one.
#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace
}  // namespace qwt::test
