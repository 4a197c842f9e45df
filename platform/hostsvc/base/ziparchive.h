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
// level: the deflate level, 1 (fastest) to 9; 0 the library's default.
std::string ZipOneEntry(const std::string& name, const std::string& content, int level = 0);

// Archives with more entries than this are refused before anything is unpacked.
inline constexpr std::uint64_t kMaxUnzipEntries = 10000;

// Unpacks every entry under folder (created when missing). Before anything is written each entry
// name is checked: absolute names, drive letters, ".." parts, control characters and links are
// refused ("\" counts as a separator), as are more than kMaxUnzipEntries entries, two entries of
// one name and an entry whose file is already in the folder (nothing there is ever replaced); the
// declared total size must stay within maxBytes. While writing, the real size is counted against
// the same cap, and each file is written under a temporary name (owner only) and put in place once
// whole. Any failure removes what this call wrote and gives false.
bool UnzipToFolder(const std::string& zipFile, const std::string& folder, std::uint64_t maxBytes,
                   std::vector<std::string>& files, std::string* error = nullptr);

struct ZipEntry {
    std::string name;  // relative path inside the archive, "/" as separator
    std::string data;
};

// Unpacks an archive held in memory, folder entries left out. The same names are refused as by
// UnzipToFolder, and so are more than maxEntries entries and a total above maxBytes (declared or
// real); false with a message and no entries on any of them or on a damaged archive.
bool UnzipInMemory(const std::string& archive, std::uint64_t maxEntries, std::uint64_t maxBytes,
                   std::vector<ZipEntry>& entries, std::string* error = nullptr);

}  // namespace qwt::hostsvc
