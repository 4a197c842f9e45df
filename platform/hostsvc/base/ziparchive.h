#pragma once
// Zip archives of the base functions over libzip.
#include <cstdint>
#include <string>
#include <vector>

namespace qwt::hostsvc {

// Stores each file under its own file name (no folders); two files of the same name, a missing
// file or a failed write give false and leave no archive behind.
bool ZipFileList(const std::vector<std::string>& files, const std::string& zipFile, std::string* error = nullptr);

// An archive made in memory holding one entry of the given bytes; empty on failure.
std::string ZipOneEntry(const std::string& name, const std::string& content);

// Unpacks every entry under folder (created when missing). Before anything is written each entry
// name is checked: absolute names, drive letters, ".." parts and links are refused ("\" counts as
// a separator), and the declared total size must stay within maxBytes; while writing, the real
// size is counted against the same cap. Any failure removes what this call wrote and gives false.
bool UnzipToFolder(const std::string& zipFile, const std::string& folder, std::uint64_t maxBytes,
                   std::vector<std::string>& files, std::string* error = nullptr);

}  // namespace qwt::hostsvc
