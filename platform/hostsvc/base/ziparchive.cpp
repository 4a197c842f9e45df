#include "platform/hostsvc/base/ziparchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace fs = std::filesystem;

namespace qwt::hostsvc {
namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Control characters (line breaks above all) would split or garble the list of unpacked files.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// The entry's path relative to the target folder, or empty when the name is refused.
std::string safeRelative(const std::string& name) {
    if (name.empty() || std::any_of(name.begin(), name.end(), isControl)) return {};
    std::string n = replaceAll(name, "\\", "/");
    if (n[0] == '/') return {};
    std::vector<std::string> kept;
    for (const auto& part : split(n, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find(':') != std::string::npos) return {};
        kept.push_back(part);
    }
    return join(kept, "/");
}

// An entry name as an error message may show it: control characters as "?".
std::string printableName(std::string name) {
    std::replace_if(name.begin(), name.end(), isControl, '?');
    return name;
}

bool isLink(zip_t* z, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attr) != 0) return false;
    return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
}

std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The entry count an archive's end record declares, read before libzip takes in the whole
// directory (which costs time and memory per entry); 0 when no end record is found, and libzip
// judges the archive. tail: the archive's last bytes (end record and comment); readAt fills a
// record of the given size at an offset of the archive, false when there is none.
template <class ReadAt>
std::uint64_t declaredEntryCountOf(const std::string& tail, ReadAt&& readAt) {
    const std::size_t end = tail.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > tail.size()) return 0;
    const std::uint64_t count = littleEndian(tail, end + 10, 2);
    // More than 65,534 entries: the ZIP64 end record, found through the locator before the end record.
    if (count != 0xFFFF || end < 20 || tail.compare(end - 20, 4, std::string("PK\x06\x07", 4)) != 0) return count;
    std::string record(56, '\0');
    if (!readAt(littleEndian(tail, end - 20 + 8, 8), record) || record.compare(0, 4, std::string("PK\x06\x06", 4)) != 0)
        return count;
    return littleEndian(record, 32, 8);
}

constexpr std::streamoff kTailSize = 22 + 0xFFFF;  // end record and the longest comment

std::uint64_t declaredEntryCount(const std::string& zipFile) {
    std::ifstream in(zipFile, std::ios::binary | std::ios::ate);
    if (!in) return 0;
    const std::streamoff size = in.tellg();
    const std::streamoff tailSize = std::min<std::streamoff>(size, kTailSize);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    in.seekg(size - tailSize);
    if (!in.read(tail.data(), tailSize)) return 0;
    return declaredEntryCountOf(tail, [&](std::uint64_t at, std::string& record) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in.read(record.data(), static_cast<std::streamsize>(record.size())));
    });
}

std::uint64_t declaredEntryCountInMemory(const std::string& bytes) {
    const std::size_t tailSize = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(kTailSize));
    return declaredEntryCountOf(bytes.substr(bytes.size() - tailSize), [&](std::uint64_t at, std::string& record) {
        if (at > bytes.size() || bytes.size() - at < record.size()) return false;
        record = bytes.substr(static_cast<std::size_t>(at), record.size());
        return true;
    });
}

}  // namespace

bool ZipFileList(const std::vector<std::string>& files, const std::string& zipFile, std::string* error) {
    std::set<std::string> names;
    for (const auto& f : files) {
        std::error_code ec;
        if (!fs::is_regular_file(f, ec)) return setError(error, "文件不存在：" + f), false;
        if (!names.insert(fs::path(f).filename().string()).second)
            return setError(error, "压缩文件中有重名文件：" + fs::path(f).filename().string()), false;
    }
    // Build beside the target and rename, so a failure leaves no half archive.
    std::string tmp = zipFile + ".part";
    std::remove(tmp.c_str());
    int err = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return setError(error, "无法创建压缩文件：" + zipFile), false;
    for (const auto& f : files) {
        zip_source_t* src = zip_source_file(z, f.c_str(), 0, -1);
        if (!src) {
            zip_discard(z);
            return setError(error, "无法读取文件：" + f), false;
        }
        if (zip_file_add(z, fs::path(f).filename().string().c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return setError(error, "无法加入压缩文件：" + f), false;
        }
    }
    if (files.empty()) {
        // libzip writes nothing for an empty archive; write the end record ourselves.
        zip_discard(z);
        static const char empty[22] = {'P', 'K', 5, 6};
        FILE* fp = std::fopen(tmp.c_str(), "wb");
        bool ok = fp && std::fwrite(empty, 1, sizeof empty, fp) == sizeof empty;
        if (fp && std::fclose(fp) != 0) ok = false;
        if (!ok) return std::remove(tmp.c_str()), setError(error, "无法写入压缩文件：" + zipFile), false;
    } else if (zip_close(z) != 0) {
        zip_discard(z);
        std::remove(tmp.c_str());
        return setError(error, "无法写入压缩文件：" + zipFile), false;
    }
    // The zip library and fopen make the file with the umask's mode: it is the user's alone.
    if (!MakeFilePrivate(tmp) || !RenameIntoPlace(tmp, zipFile)) {
        std::remove(tmp.c_str());
        return setError(error, "无法写入压缩文件：" + zipFile), false;
    }
    return true;
}

std::string ZipOneEntry(const std::string& name, const std::string& content, int level) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) return {};
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);  // read back after the archive is closed
    std::string bytes;
    zip_source_t* file = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = file ? zip_file_add(archive, name.c_str(), file, ZIP_FL_ENC_UTF_8) : -1;
    bool ok = index >= 0;
    if (!ok && file) zip_source_free(file);  // the archive owns it once added
    if (ok && level > 0)
        ok = zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                      static_cast<zip_uint32_t>(level)) == 0;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        ok = false;
    }
    if (ok && zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            if (zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size)) != size) bytes.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

bool UnzipToFolder(const std::string& zipFile, const std::string& folder, std::uint64_t maxBytes,
                   std::vector<std::string>& files, std::string* error) {
    files.clear();
    const std::string tooMany = "压缩文件中的条目超过" + std::to_string(kMaxUnzipEntries) + "个，拒绝解压：" + zipFile;
    if (declaredEntryCount(zipFile) > kMaxUnzipEntries) return setError(error, tooMany), false;
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!z) return setError(error, "无法打开压缩文件：" + zipFile), false;

    struct Entry {
        zip_uint64_t index;
        std::string rel;
        bool dir;
        std::optional<std::uint64_t> size;  // as declared
    };
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxUnzipEntries) return setError(error, tooMany), false;
    const fs::path base = fs::path(folder);
    std::vector<Entry> entries;
    std::set<std::string> names;
    std::uint64_t declared = 0;
    std::error_code ec;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return setError(error, "压缩文件已损坏：" + zipFile), false;
        std::string name = st.name;
        std::string rel = safeRelative(name);
        // A name not marked UTF-8 reaches us converted from code page 437, control bytes as
        // symbols: the bytes themselves are checked as well.
        const char* raw = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw || std::any_of(raw, raw + std::strlen(raw), isControl)) rel.clear();
        if (rel.empty() || isLink(z.get(), static_cast<zip_uint64_t>(i)))
            return setError(error, "压缩文件含有不安全的条目：" + printableName(name)), false;
        bool dir = !name.empty() && (name.back() == '/' || name.back() == '\\');
        if (!dir) {
            // Nothing already in the folder is ever replaced: a failed unpack could not give it back.
            if (!names.insert(rel).second)
                return setError(error, "压缩文件含有重名的条目：" + rel), false;
            if (fs::exists(fs::symlink_status(base / fs::path(rel), ec)))
                return setError(error, "目标目录中已有同名文件，不予覆盖：" + rel), false;
            declared += (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        }
        if (declared > maxBytes) return setError(error, "压缩文件解压后超过允许的大小：" + zipFile), false;
        entries.push_back({static_cast<zip_uint64_t>(i), rel, dir,
                           (st.valid & ZIP_STAT_SIZE) ? std::optional<std::uint64_t>(st.size) : std::nullopt});
    }

    // Folders this call makes, outermost first, so that a failure can take the empty ones away.
    std::vector<fs::path> madeFolders;
    auto makeFolders = [&](const fs::path& p) {
        std::vector<fs::path> missing;
        for (fs::path q = p; !q.empty() && !fs::exists(fs::symlink_status(q, ec)); q = q.parent_path()) {
            missing.push_back(q);
            if (q == q.parent_path()) break;
        }
        MakePrivateFolder(p.string());
        madeFolders.insert(madeFolders.end(), missing.rbegin(), missing.rend());
    };
    makeFolders(base);
    if (!fs::is_directory(folder, ec)) return setError(error, "无法创建目录：" + folder), false;
    const std::string baseReal = fs::weakly_canonical(base, ec).string();
    auto insideFolder = [&](const fs::path& p) {
        std::error_code e2;
        std::string real = fs::weakly_canonical(p, e2).string();
        return !e2 && (real == baseReal || real.compare(0, baseReal.size() + 1, baseReal + "/") == 0);
    };
    std::vector<std::string> written;
    std::string partial;  // the entry being written, under its temporary name
    auto fail = [&](const std::string& text) {
        if (!partial.empty()) ::unlink(partial.c_str());
        for (const auto& w : written) ::unlink(w.c_str());
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) fs::remove(*it, ec);  // empty ones only
        files.clear();
        setError(error, text);
        return false;
    };

    std::uint64_t total = 0;
    std::vector<char> buf(64 * 1024);
    for (const auto& e : entries) {
        fs::path target = base / fs::path(e.rel);
        if (e.dir) {
            if (!insideFolder(target)) return fail("压缩文件含有不安全的条目：" + e.rel);
            makeFolders(target);
            continue;
        }
        // A link already inside the folder must not redirect the write elsewhere.
        if (!insideFolder(target.parent_path())) return fail("压缩文件含有不安全的条目：" + e.rel);
        makeFolders(target.parent_path());
        zip_file_t* zf = zip_fopen_index(z.get(), e.index, 0);
        if (!zf) return fail("压缩文件已损坏：" + zipFile);
        // Written under a temporary name and put in place only once whole.
        partial = target.string() + ".XXXXXX";
        int fd = ::mkostemp(partial.data(), O_CLOEXEC);
        if (fd < 0) {
            partial.clear();
            zip_fclose(zf);
            return fail("无法写入文件：" + target.string());
        }
        bool ok = true;
        std::uint64_t entryBytes = 0;
        for (;;) {
            zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
            if (n < 0) { ok = false; break; }
            if (n == 0) break;
            total += static_cast<std::uint64_t>(n);
            entryBytes += static_cast<std::uint64_t>(n);
            // An entry larger than it declares would slip past the check of the declared sizes.
            if (total > maxBytes || (e.size && entryBytes > *e.size)) {
                zip_fclose(zf);
                ::close(fd);
                return fail(total > maxBytes ? "压缩文件解压后超过允许的大小：" + zipFile
                                             : "压缩文件已损坏（条目大小与声明不符）：" + e.rel);
            }
            std::size_t done = 0;
            while (ok && done < static_cast<std::size_t>(n)) {
                ssize_t w = ::write(fd, buf.data() + done, static_cast<std::size_t>(n) - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) ok = false; else done += static_cast<std::size_t>(w);
            }
            if (!ok) break;
        }
        // libzip reports a size or checksum that disagrees with the entry only at its end.
        if (zip_fclose(zf) != 0) ok = false;
        if (::close(fd) != 0) ok = false;
        if (!ok) return fail("解压文件出错：" + e.rel);
        if (!RenameIntoPlace(partial, target.string(), false))
            return fail(errno == EEXIST ? "目标目录中已有同名文件，不予覆盖：" + e.rel : "无法写入文件：" + target.string());
        partial.clear();
        written.push_back(target.string());
        files.push_back(target.string());
    }
    return true;
}

bool UnzipInMemory(const std::string& archive, std::uint64_t maxEntries, std::uint64_t maxBytes,
                   std::vector<ZipEntry>& entries, std::string* error) {
    entries.clear();
    const std::string tooMany = "压缩文件中的条目超过" + std::to_string(maxEntries) + "个，拒绝解压。";
    if (declaredEntryCountInMemory(archive) > maxEntries) return setError(error, tooMany), false;
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &zerr);
    zip_error_fini(&zerr);
    if (!source) return setError(error, "无法打开压缩文件。"), false;
    zip_error_init(&zerr);
    std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    zip_error_fini(&zerr);
    if (!z) {
        zip_source_free(source);
        return setError(error, "压缩文件已损坏。"), false;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > maxEntries) return setError(error, tooMany), false;
    struct Item {
        zip_uint64_t index;
        std::string name;
        std::optional<std::uint64_t> size;  // as declared
        bool whole = false;                 // deflated, not encrypted, its sizes and CRC told
        std::uint64_t packed = 0;
        std::uint32_t crc = 0;
    };
    std::vector<Item> items;
    std::set<std::string> names;
    std::uint64_t declared = 0;
    const std::string tooLarge = "压缩文件解压后超过允许的大小（" + std::to_string(maxBytes) + "字节）。";
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return setError(error, "压缩文件已损坏。"), false;
        const std::string name = st.name;
        std::string rel = safeRelative(name);
        const char* raw = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw || std::any_of(raw, raw + std::strlen(raw), isControl)) rel.clear();
        if (rel.empty() || isLink(z.get(), static_cast<zip_uint64_t>(i)))
            return setError(error, "压缩文件含有不安全的条目：" + printableName(name)), false;
        if (name.back() == '/' || name.back() == '\\') continue;
        if (!names.insert(rel).second) return setError(error, "压缩文件含有重名的条目：" + rel), false;
        declared += (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (declared > maxBytes) return setError(error, tooLarge), false;
        items.push_back({static_cast<zip_uint64_t>(i), rel,
                         (st.valid & ZIP_STAT_SIZE) ? std::optional<std::uint64_t>(st.size) : std::nullopt});
        constexpr zip_uint64_t kWhole =
            ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
        Item& item = items.back();
        item.whole = (st.valid & kWhole) == kWhole && st.comp_method == ZIP_CM_DEFLATE &&
                     st.encryption_method == ZIP_EM_NONE && st.size > 0 && st.comp_size > 0 && st.comp_size <= maxBytes;
        item.packed = st.comp_size;
        item.crc = st.crc;
    }
    std::uint64_t total = 0;
    std::vector<char> buf(64 * 1024);
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    // The entry's packed bytes inflated whole into text; false, with text empty, when they do not
    // read, inflate to exactly the declared size or match the CRC.
    auto inflateWhole = [&](const Item& item, std::string& text) {
        zip_file_t* zf = zip_fopen_index(z.get(), item.index, ZIP_FL_COMPRESSED);
        if (!zf) return false;
        std::string packed(static_cast<std::size_t>(item.packed), '\0');
        std::size_t got = 0;
        while (got < packed.size()) {
            const zip_int64_t n = zip_fread(zf, packed.data() + got, packed.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        zip_fclose(zf);
        if (got != packed.size()) return false;
        text.resize(static_cast<std::size_t>(*item.size));
        std::size_t inflated = 0;
        if (libdeflate_deflate_decompress(inflater.get(), packed.data(), packed.size(), text.data(), text.size(),
                                          &inflated) == LIBDEFLATE_SUCCESS &&
            inflated == text.size() && libdeflate_crc32(0, text.data(), text.size()) == item.crc)
            return true;
        text.clear();
        return false;
    };
    for (const auto& item : items) {
        // A deflated entry that tells its sizes and CRC: inflated in one call into its declared
        // size (half the work of the zlib stream below) and checked against both; any other entry,
        // or one that fails this, goes through the stream with its checks and messages.
        if (item.whole && inflater) {
            ZipEntry entry{item.name, {}};
            if (inflateWhole(item, entry.data)) {
                total += entry.data.size();
                entries.push_back(std::move(entry));
                continue;
            }
        }
        zip_file_t* zf = zip_fopen_index(z.get(), item.index, 0);
        if (!zf) return entries.clear(), setError(error, "压缩文件已损坏。"), false;
        ZipEntry entry{item.name, {}};
        // The declared sizes are within maxBytes already: the entry is read into its size at once.
        if (item.size) entry.data.reserve(static_cast<std::size_t>(*item.size));
        bool ok = true;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
            if (n < 0) ok = false;
            if (n <= 0) break;
            total += static_cast<std::uint64_t>(n);
            // An entry larger than it declares would slip past the check of the declared sizes.
            if (total > maxBytes || (item.size && entry.data.size() + static_cast<std::size_t>(n) > *item.size)) {
                zip_fclose(zf);
                entries.clear();
                return setError(error, total > maxBytes ? tooLarge : "压缩文件已损坏（条目大小与声明不符）：" + item.name),
                       false;
            }
            entry.data.append(buf.data(), static_cast<std::size_t>(n));
        }
        // libzip reports a size or checksum that disagrees with the entry only at its end.
        if (zip_fclose(zf) != 0) ok = false;
        if (!ok) return entries.clear(), setError(error, "解压文件出错：" + item.name), false;
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace qwt::hostsvc
