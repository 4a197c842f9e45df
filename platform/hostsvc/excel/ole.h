#pragma once
// Streams of an OLE compound file (the container of legacy .xls / .et workbooks), read from
// memory. Every sector number, chain and size is checked against the file: a damaged or hostile
// container raises ExcelError, never reads outside the bytes and never follows a chain forever.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qwt::excel {

// Little-endian integers of the binary formats; the caller checked that the bytes are there.
inline std::uint16_t le16(std::string_view s, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
inline std::uint32_t le32(std::string_view s, size_t at) {
    return static_cast<std::uint32_t>(le16(s, at)) | static_cast<std::uint32_t>(le16(s, at + 2)) << 16;
}

// Raises the engine's "文件格式不正确（what）" for a damaged binary file.
[[noreturn]] void throwDamaged(std::string_view what);

// The first stream of the root storage whose name matches one of `names` (ASCII, case ignored),
// tried in the order given; raises ExcelError when the container is damaged or holds none.
std::string readOleStream(std::string_view file, std::initializer_list<std::string_view> names);

}  // namespace qwt::excel
