// The function-code table of the entry: codes it does not serve answer -1 without making anything.
#include <gtest/gtest.h>

#include "nonres/views/viewentry.h"

namespace qwt::nonres::views {
namespace {

TEST(NonresEntry, CodesNotServedAnswerMinusOne) {
    for (const char* code : {"09-02-11-00", "09-02-12-00", "09-01-00-0", "09-01-00-00 ", " 09-02-05-00", "",
                             "06-01-00-00", "09-99-00-00"}) {
        EXPECT_EQ(ViewCenter(0, code, "Handle=12"), -1) << code;
    }
    EXPECT_EQ(ViewCenter(0, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace qwt::nonres::views
