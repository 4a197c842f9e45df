#pragma once
// A test suite on the open database of a started copy of the program folder (globalsvc and
// payeecore loaded, see hosted_program.h): one per test process, the database at hand in each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/hostsvc/base/testing/hosted_program.h"

namespace qwt::test {

class HostedDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_THROW(folder_ = MakeTempFolder("hosteddb"));
        try {
            gv_ = StartHostedProgram(folder_);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    static void TearDownTestSuite() {
        gv_ = nullptr;
        TestHost::stop();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    void SetUp() override {
        ASSERT_TRUE(gv_);
        gv_->GetGlobalDBMechanism(db_);
        ASSERT_TRUE(db_);
    }

    static inline std::string folder_;
    static inline ComPtr<IGlobalVars> gv_;
    ComPtr<IDBMechanism> db_;
};

}  // namespace qwt::test
