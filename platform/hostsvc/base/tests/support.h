/*
 * Gives the tests of this folder a common fixture: path() turns a name into a full path under the
 * test's own folder, and the static file helpers work on such full paths.
 */
#pragma once
// A scratch folder per test, removed afterwards, and small file helpers.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"

namespace qwt::hostsvc::test {

class ScratchTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string dir() const { return dir_.folder(); }

    static void writeFile(const std::string& file, const std::string& bytes) { qwt::test::writeFile(file, bytes); }
    static std::string readFile(const std::string& file) { return qwt::test::readFile(file); }
    static bool exists(const std::string& file) { return std::filesystem::exists(file); }

private:
    // GoogleTest builds a new fixture object per test, so tests share no files.
    const qwt::test::TempFolder dir_{"qwt_hostbase_"};
};

}  // namespace qwt::hostsvc::test
