#pragma once
// A temporary program folder with the control library and a fake clock for the start sequence.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/win/sync.h"
#include "launcher/core/launchenv.h"

namespace g4test {

namespace fs = std::filesystem;

class G4ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder + "locks");
        ::setenv("QWT_LOCK_DIR", (folder + "locks").c_str(), 1);
        fs::create_directories(folder + "Modules");
        fs::copy_file(QWT_APP_DIR "/Modules/TQIOCtl.so", folder + "Modules/TQIOCtl.so");
        // Owner-only, as the program keeps its own files and folders.
        for (const char* rel : {"locks", "Modules", "Modules/TQIOCtl.so"})
            fs::permissions(folder + rel, fs::perms::owner_all, fs::perm_options::replace);

        env.programFolder = folder;
        env.tickMs = [this] { return clock; };
        env.sleepMs = [this](int ms) { clock += ms; };
        env.pump = [this] { ++pumps; };
        env.startDetached = [this](const std::vector<std::string>& argv) {
            started.push_back(fs::path(argv.at(0)).filename().string());
            startedArgc.push_back(argv.size());
            if (signalling.count(started.back())) qwt::win::NamedEvent("StartedTessaryQWT__").set();
            return true;
        };
        env.waitEvent = [this](qwt::win::NamedEvent& event, int ms) {
            if (event.wait(0)) return true;
            clock += ms;
            return false;
        };
    }
    void TearDown() override {
        qwt::win::NamedEvent::unlinkName("StartedTessaryQWT__");
        ::unsetenv("QWT_LOCK_DIR");
    }

    // A program image of this system under that name in the program folder.
    void addHost(const std::string& name) const {
        fs::copy_file("/usr/bin/true", folder + name, fs::copy_options::overwrite_existing);
        ::chmod((folder + name).c_str(), 0700);
    }
    std::string runEnvValue() const;

    const qwt::test::TempFolder tmp_{"g4launch"};
    const std::string folder = tmp_.folder();
    qwt::launcher::LaunchEnv env;
    std::int64_t clock = 1000;
    int pumps = 0;
    std::vector<std::string> started;   // programs started detached, in order
    std::vector<std::size_t> startedArgc;
    std::set<std::string> signalling;   // programs that set the started event when started
};

}  // namespace g4test
