/*
 * Writes and reads whole files byte for byte and tells a path's mode, for checks of content and
 * permissions.
 */
#pragma once
// Small file helpers of the launcher's tests (their folders are qwt::test::TempFolder).
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/tests/support/tempfolder.h"

namespace g3test {

inline std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteAll(const std::string& file, const std::string& bytes, mode_t mode = 0600) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The unnamed stream closes with this statement, so the bytes are written before the mode
    // changes.
    std::ofstream(file, std::ios::binary) << bytes;
    ::chmod(file.c_str(), mode);
}

inline mode_t ModeOf(const std::string& path) {
    // Zeroed, so a path that cannot be read answers 0.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Drops the file type: 0100600 becomes 0600.
    return st.st_mode & 07777;
}

}  // namespace g3test
