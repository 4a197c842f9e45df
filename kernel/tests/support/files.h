#pragma once
// Whole-file reading and writing for the tests of every folder (bytes as they stand).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qwt::test {

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the missing folders and replaces the file.
inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace qwt::test
