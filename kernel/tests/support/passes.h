#pragma once
// The two passes of the tests: the Release build, and the unoptimised sanitizer build (the test
// programs there are compiled with QWT_SANITIZER_PASS). A case whose size is what it proves (a
// package that moves to a second copy past thousands of rows, a sheet of a million rows) takes
// seconds unoptimised under the sanitizers: it runs in the Release pass only, and the sanitizers
// still see the same writer or reader through the smaller cases beside it.
#include <gtest/gtest.h>

namespace qwt::test {

inline constexpr bool kSanitizerPass =
#ifdef QWT_SANITIZER_PASS
    true;
#else
    false;
#endif

}  // namespace qwt::test

// Skips the case in the sanitizer pass, saying why.
#define QWT_RELEASE_PASS_ONLY(why)                                                   \
    do {                                                                             \
        if (::qwt::test::kSanitizerPass) GTEST_SKIP() << "run in the Release pass: " << (why); \
    } while (0)
