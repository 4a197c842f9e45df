#pragma once
// Zip archives for the workbook package: reading from memory with size caps, writing a file.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct zip;

namespace qwt::excel {

class ZipSource {
public:
    // Takes the archive bytes; raises ExcelError when they are no zip archive.
    explicit ZipSource(std::string bytes);
    ~ZipSource();
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    std::int64_t count() const;
    std::string name(std::int64_t index) const;
    std::uint64_t declaredSize(std::int64_t index) const;
    std::uint64_t packedSize(std::int64_t index) const;
    bool encrypted(std::int64_t index) const;
    // The unpacked entry; raises ExcelError when it is damaged or grows beyond cap bytes.
    std::string read(std::int64_t index, std::uint64_t cap) const;
    // The same through an archive of its own over the same bytes: safe on another thread while
    // this one reads.
    std::string readApart(std::int64_t index, std::uint64_t cap) const;

private:
    std::string bytes_;
    struct zip* za_ = nullptr;
};

// Whether an entry name is a safe relative package path (no "..", no absolute or drive paths,
// no back-slashes or control characters).
bool isSafeEntryName(const std::string& name);

// Writes the entries, in order, as a new archive at path (replaced when present).
void writeZip(const std::string& path, const std::vector<std::pair<std::string, const std::string*>>& entries,
              int level);

}  // namespace qwt::excel
