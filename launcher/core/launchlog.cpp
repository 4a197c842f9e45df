/*
 * Finds the running program's path and folder once for the process, and passes log lines on to the
 * companion log, stamped with the current time when none is given.
 */
#include "launcher/core/launchlog.h"

#include <filesystem>

#include "kernel/rtl/companionlog.h"

namespace qwt::launcher {

const std::string& GetProgramFile() {
    static const std::string file = [] {
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/self/exe", ec).string();
    }();
    return file;
}

const std::string& GetProgramFolder() {
    static const std::string folder = [] {
        std::string dir = std::filesystem::path(GetProgramFile()).parent_path().string();
        // An unreadable link gives an empty path, which makes the folder "./".
        if (dir.empty()) dir = ".";
        return dir.back() == '/' ? dir : dir + "/";
    }();
    return folder;
}

void WriteLaunchLog(const std::string& programFolder, const std::string& text) {
    WriteLaunchLog(programFolder, now(), text);
}

void WriteLaunchLog(const std::string& programFolder, TDateTime at, const std::string& text) {
    WriteCompanionLog(programFolder, "", at, text);
}

}  // namespace qwt::launcher
