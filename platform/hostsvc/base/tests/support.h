#pragma once
// A scratch folder per test, removed afterwards, and small file helpers.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kernel/tests/support/files.h"

namespace qwt::hostsvc::test {

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("qwt_hostbase_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string dir() const { return dir_.string() + "/"; }

    static void writeFile(const std::string& file, const std::string& bytes) { qwt::test::writeFile(file, bytes); }
    static std::string readFile(const std::string& file) { return qwt::test::readFile(file); }
    static bool exists(const std::string& file) { return std::filesystem::exists(file); }

private:
    std::filesystem::path dir_;
};

}  // namespace qwt::hostsvc::test
