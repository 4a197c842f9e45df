// The test programs' main: GoogleTest's, plus the order its cases ran in, and a run of them in the
// reverse of that order. A case leaning on what another left (or on another having run first)
// passes in one order and fails in the other, whatever the shuffle's seed: every pair of a shard's
// cases runs both ways between the shard and its reverse.
//
// QWT_TEST_ORDER_FILE=<path>: the full names of the cases as they started, one a line, written
// when the run ends. QWT_TEST_REVERSE_OF=<path>: runs the cases that file names, last first, each
// on its own through GoogleTest in this one process (its state carries from case to case as in a
// shard), without the shuffle, the sharding or a report; fails when one fails or is not found.
#include "testing/main/order_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace qwt::testorder {

namespace {

class OrderRecorder : public ::testing::EmptyTestEventListener {
public:
    explicit OrderRecorder(std::string path) : path_(std::move(path)) {}
    void OnTestStart(const ::testing::TestInfo& info) override {
        names_.push_back(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        std::ofstream out(path_, std::ios::trunc);
        for (const auto& n : names_) out << n << '\n';
    }

private:
    std::string path_;
    std::vector<std::string> names_;
};

int RunReversed(const char* orderFile) {
    std::ifstream in(orderFile);
    if (!in) {
        std::fprintf(stderr, "reverse order: cannot read %s (the forward shard did not run?)\n", orderFile);
        return 1;
    }
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    std::reverse(names.begin(), names.end());
    // Each case alone through the filter: the shard's own environment must not split them again.
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    GTEST_FLAG_SET(shuffle, false);
    GTEST_FLAG_SET(output, "");
    GTEST_FLAG_SET(brief, true);
    std::vector<std::string> failed;
    for (const auto& name : names) {
        GTEST_FLAG_SET(filter, name);
        const bool ok = RUN_ALL_TESTS() == 0 && ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
        if (!ok) failed.push_back(name);
    }
    std::printf("reverse order: %zu case(s) of %s run last first, %zu failed\n", names.size(), orderFile,
                failed.size());
    for (const auto& f : failed) std::printf("  failed in the reverse order: %s\n", f.c_str());
    return failed.empty() ? 0 : 1;
}

}  // namespace

int Run() {
    if (const char* reverse = std::getenv("QWT_TEST_REVERSE_OF"); reverse && *reverse) return RunReversed(reverse);
    if (const char* order = std::getenv("QWT_TEST_ORDER_FILE"); order && *order)
        ::testing::UnitTest::GetInstance()->listeners().Append(new OrderRecorder(order));
    return RUN_ALL_TESTS();
}

}  // namespace qwt::testorder
