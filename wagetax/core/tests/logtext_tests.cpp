// What the tests read of the log: the entries this process wrote, never those of another test
// process writing the same day's file at the same time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/rendezvous.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"

namespace qwt::wagetax::test {

using qwt::testsupport::logText;

namespace {

TEST(LogText, ReadsThisProcesssEntriesAndNotThoseOfAnotherWritingTheSameFile) {
    QWT_REQUIRE_TESTENV();
    auto debugger = GetDebugger();
    ASSERT_TRUE(debugger);
    const std::string tag = std::to_string(::getpid());
    debugger->WriteError("logtext-own-first-" + tag, "", 0);

    // The file the entry went to, and another process's entries appended to it as that process
    // would: an entry of one line, and one whose text runs on to a second line.
    std::string folder;
    debugger->GetLogFolder(folder);
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("logtext-own-first-" + tag) != std::string::npos) file = entry.path();
    }
    ASSERT_FALSE(file.empty()) << "the entry is in no file of " << folder;
    const std::string other = std::to_string(::getpid() + 100000);
    {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        out << "2026-01-01 10:00:00.000 " << other << " [ERROR] logtext-other-one-" << tag << "\n"
            << "2026-01-01 10:00:00.001 " << other << " [ERROR] logtext-other-two-" << tag << "\n"
            << "logtext-other-continued-" << tag << "\n";
    }
    debugger->WriteError("logtext-own-second-" + tag, "run on\nlogtext-own-continued-" + tag, 0);

    const std::string log = logText();
    for (const char* own : {"logtext-own-first-", "logtext-own-second-", "logtext-own-continued-"})
        EXPECT_NE(log.find(own + tag), std::string::npos) << own;
    for (const char* foreign : {"logtext-other-one-", "logtext-other-two-", "logtext-other-continued-"})
        EXPECT_EQ(log.find(foreign + tag), std::string::npos) << foreign;
}

}  // namespace
}  // namespace qwt::wagetax::test
