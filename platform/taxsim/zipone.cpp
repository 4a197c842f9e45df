#include "platform/taxsim/zipone.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>

namespace qwt::taxsim {

namespace {

void zipPut16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void zipPut32(std::string& out, std::uint32_t v) {
    zipPut16(out, v & 0xffff);
    zipPut16(out, v >> 16);
}

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::string ZipOneFile(std::string_view name, std::string_view content) {
    // No zip64: sizes and offsets must fit the plain headers' 32 bits, the name their 16.
    constexpr std::uint64_t kMax = 0xfffffffeu;
    if (name.empty() || name.size() > 0xffff || content.size() > kMax) return {};
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) return {};

    // The file's time as the general writer sets it: now, local, in DOS form (two-second steps).
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    const std::uint32_t dosTime = static_cast<std::uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    const std::uint32_t dosDate =
        static_cast<std::uint32_t>((std::max(t.tm_year - 80, 0) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    const std::uint32_t crc = static_cast<std::uint32_t>(libdeflate_crc32(0, content.data(), content.size()));
    constexpr std::uint32_t kUtf8Name = 0x0800, kDeflated = 8, kVersion = 20;

    auto header = [&](std::string& out, bool central, std::uint32_t packed) {
        zipPut32(out, central ? 0x02014b50 : 0x04034b50);
        if (central) zipPut16(out, (3u << 8) | kVersion);  // made on Unix: the attributes below are its mode
        zipPut16(out, kVersion);
        zipPut16(out, kUtf8Name);
        zipPut16(out, kDeflated);
        zipPut16(out, dosTime);
        zipPut16(out, dosDate);
        zipPut32(out, crc);
        zipPut32(out, packed);
        zipPut32(out, static_cast<std::uint32_t>(content.size()));
        zipPut16(out, static_cast<std::uint32_t>(name.size()));
        zipPut16(out, 0);  // no extra field
        if (central) {
            zipPut16(out, 0);                      // no comment
            zipPut16(out, 0);                      // disk
            zipPut16(out, 0);                      // internal attributes
            zipPut32(out, (0100600u) << 16);       // a regular file, owner only
            zipPut32(out, 0);                      // the local header's offset
        }
        out.append(name);
    };

    std::string zip;
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), content.size());
    header(zip, false, 0);
    const std::size_t dataAt = zip.size();
    zip.resize(dataAt + bound);
    const std::size_t packed =
        libdeflate_deflate_compress(compressor.get(), content.data(), content.size(), zip.data() + dataAt, bound);
    if (packed == 0 && !content.empty()) return {};
    if (packed > kMax) return {};
    zip.resize(dataAt + packed);
    // The compressed size, now known, in the local header (after signature, version, flags,
    // method, time, date and CRC).
    for (int i = 0; i < 4; ++i) zip[18 + i] = static_cast<char>((packed >> (8 * i)) & 0xff);

    const std::size_t centralAt = zip.size();
    if (centralAt > kMax) return {};
    header(zip, true, static_cast<std::uint32_t>(packed));
    const std::size_t centralSize = zip.size() - centralAt;
    zipPut32(zip, 0x06054b50);
    zipPut16(zip, 0);  // this disk
    zipPut16(zip, 0);  // the central directory's disk
    zipPut16(zip, 1);  // entries here
    zipPut16(zip, 1);  // entries in all
    zipPut32(zip, static_cast<std::uint32_t>(centralSize));
    zipPut32(zip, static_cast<std::uint32_t>(centralAt));
    zipPut16(zip, 0);  // no comment
    return zip;
}

}  // namespace qwt::taxsim
