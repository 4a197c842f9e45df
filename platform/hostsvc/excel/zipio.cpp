#include "platform/hostsvc/excel/zipio.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "kernel/rtl/files.h"
#include "platform/hostsvc/excel/xlsx_util.h"

namespace qwt::excel {

namespace {
// The entry's statistics with the field `valid` must carry, or none.
bool statOf(zip_t* za, std::int64_t index, zip_uint64_t valid, zip_stat_t& st) {
    zip_stat_init(&st);
    return zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & valid);
}

// An archive over the bytes, which stay the caller's; ExcelError when they are none.
zip_t* openArchive(const std::string& bytes, int flags) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) {
        zip_error_fini(&err);
        throw ExcelError(kBadFormat);
    }
    zip_t* za = zip_open_from_source(src, flags, &err);
    zip_error_fini(&err);
    if (!za) {
        zip_source_free(src);
        throw ExcelError(std::string(kBadFormat) + "（压缩包已损坏或不完整）");
    }
    return za;
}

std::string entryName(zip_t* za, std::int64_t index) {
    const char* n = zip_get_name(za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    return n ? std::string(n) : std::string();
}

// A deflated entry that tells its size truly, inflated by libdeflate in one call straight into
// the text (half the instructions of the zlib stream libzip reads through) and checked against
// its CRC. False, with nothing kept, for any other entry (stored, encrypted, declared beyond the
// cap, longer or shorter than declared, damaged): libzip's stream reads it then, with its checks
// and messages.
bool inflateWhole(zip_t* za, std::int64_t index, std::uint64_t cap, std::string& out) {
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    zip_stat_t st;
    if (!statOf(za, index, kNeeded, st) || (st.valid & kNeeded) != kNeeded) return false;
    if (st.comp_method != ZIP_CM_DEFLATE || st.encryption_method != ZIP_EM_NONE) return false;
    if (st.size == 0 || st.size > cap || st.comp_size == 0 || st.comp_size > cap) return false;
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
    if (!f) return false;
    std::string packed(static_cast<size_t>(st.comp_size), '\0');
    size_t got = 0;
    while (got < packed.size()) {
        const zip_int64_t n = zip_fread(f, packed.data() + got, packed.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    zip_fclose(f);
    if (got != packed.size()) return false;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater) return false;
    std::string text(static_cast<size_t>(st.size), '\0');
    size_t inflated = 0;
    if (libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(), text.data(), text.size(),
                                      &inflated) != LIBDEFLATE_SUCCESS ||
        inflated != text.size() || libdeflate_crc32(0, text.data(), text.size()) != st.crc)
        return false;
    out = std::move(text);
    return true;
}

std::string readEntry(zip_t* za, std::int64_t index, std::uint64_t cap) {
    if (std::string whole; inflateWhole(za, index, cap, whole)) return whole;
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!f) throw ExcelError(std::string(kBadFormat) + "（无法读取压缩项 " + entryName(za, index) + "）");
    auto fail = [&](std::string why) {
        zip_fclose(f);
        throw ExcelError(std::move(why));
    };
    // Inflated straight into the text, up to the declared size; what a lying entry holds beyond
    // that comes through a small buffer, still against the cap.
    zip_stat_t st;
    const std::uint64_t declared = statOf(za, index, ZIP_STAT_SIZE, st) ? st.size : 0;
    std::string out(static_cast<size_t>(std::min(declared, cap)), '\0');
    size_t got = 0;
    while (got < out.size()) {
        zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
        if (n < 0) fail(std::string(kBadFormat) + "（压缩项已损坏：" + entryName(za, index) + "）");
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    char buf[65536];
    for (;;) {
        zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) fail(std::string(kBadFormat) + "（压缩项已损坏：" + entryName(za, index) + "）");
        if (n == 0) break;
        if (out.size() + static_cast<std::uint64_t>(n) > cap)
            fail("文件过大或压缩比异常，拒绝打开（" + entryName(za, index) + "）");
        out.append(buf, static_cast<size_t>(n));
    }
    zip_fclose(f);
    return out;
}
}  // namespace

ZipSource::ZipSource(std::string bytes) : bytes_(std::move(bytes)) {
    za_ = openArchive(bytes_, ZIP_RDONLY | ZIP_CHECKCONS);
}

ZipSource::~ZipSource() {
    if (za_) zip_discard(za_);
}

std::int64_t ZipSource::count() const { return zip_get_num_entries(za_, 0); }

std::string ZipSource::name(std::int64_t index) const { return entryName(za_, index); }

std::uint64_t ZipSource::declaredSize(std::int64_t index) const {
    zip_stat_t st;
    return statOf(za_, index, ZIP_STAT_SIZE, st) ? st.size : 0;
}

std::uint64_t ZipSource::packedSize(std::int64_t index) const {
    zip_stat_t st;
    return statOf(za_, index, ZIP_STAT_COMP_SIZE, st) ? st.comp_size : 0;
}

bool ZipSource::encrypted(std::int64_t index) const {
    zip_stat_t st;
    return statOf(za_, index, ZIP_STAT_ENCRYPTION_METHOD, st) && st.encryption_method != ZIP_EM_NONE;
}

std::string ZipSource::read(std::int64_t index, std::uint64_t cap) const { return readEntry(za_, index, cap); }

std::string ZipSource::readApart(std::int64_t index, std::uint64_t cap) const {
    // The archive was checked when this source was made: opened again without the checks.
    const std::unique_ptr<zip_t, void (*)(zip_t*)> za(openArchive(bytes_, ZIP_RDONLY), &zip_discard);
    return readEntry(za.get(), index, cap);
}

bool isSafeEntryName(const std::string& n) {
    if (n.empty() || n.size() > 1024) return false;
    if (n[0] == '/' || n.find('\\') != std::string::npos || n.find(':') != std::string::npos) return false;
    for (unsigned char c : n)
        if (c < 0x20) return false;
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        std::string_view seg(n.data() + start, end - start);
        if (seg == ".." || seg == ".") return false;
        start = end + 1;
    }
    return true;
}

void writeZip(const std::string& path, const std::vector<std::pair<std::string, const std::string*>>& entries,
              int level) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw ExcelError("无法创建文件：" + path);
    for (const auto& [name, data] : entries) {
        zip_source_t* src = zip_source_buffer(za, data->data(), data->size(), 0);
        if (!src) {
            zip_discard(za);
            throw ExcelError("写文件失败：" + path);
        }
        zip_int64_t idx = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(za);
            throw ExcelError("写文件失败：" + path);
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
    }
    if (zip_close(za) != 0) {
        std::string why = zip_strerror(za);
        zip_discard(za);
        throw ExcelError("写文件失败：" + path + "（" + why + "）");
    }
    // The zip library gives a new file the umask's mode and keeps an old file's: a saved
    // workbook is the user's alone.
    MakeFilePrivate(path);
}

}  // namespace qwt::excel
