#include "platform/hostsvc/base/ziparchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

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

// The entry's path relative to the target folder, or empty when the name is refused.
std::string safeRelative(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return {};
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

bool isLink(zip_t* z, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attr) != 0) return false;
    return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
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
    if (std::rename(tmp.c_str(), zipFile.c_str()) != 0) {
        std::remove(tmp.c_str());
        return setError(error, "无法写入压缩文件：" + zipFile), false;
    }
    return true;
}

std::string ZipOneEntry(const std::string& name, const std::string& content) {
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
    bool ok = file && zip_file_add(archive, name.c_str(), file, ZIP_FL_ENC_UTF_8) >= 0;
    if (!ok && file) zip_source_free(file);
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
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!z) return setError(error, "无法打开压缩文件：" + zipFile), false;

    struct Entry {
        zip_uint64_t index;
        std::string rel;
        bool dir;
    };
    std::vector<Entry> entries;
    std::uint64_t declared = 0;
    zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return setError(error, "压缩文件已损坏：" + zipFile), false;
        std::string name = st.name;
        std::string rel = safeRelative(name);
        if (rel.empty() || isLink(z.get(), static_cast<zip_uint64_t>(i)))
            return setError(error, "压缩文件含有不安全的条目：" + name), false;
        bool dir = !name.empty() && (name.back() == '/' || name.back() == '\\');
        if (!dir) declared += (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (declared > maxBytes) return setError(error, "压缩文件解压后超过允许的大小：" + zipFile), false;
        entries.push_back({static_cast<zip_uint64_t>(i), rel, dir});
    }

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return setError(error, "无法创建目录：" + folder), false;
    const fs::path base = fs::path(folder);
    const std::string baseReal = fs::weakly_canonical(base, ec).string();
    auto insideFolder = [&](const fs::path& p) {
        std::error_code e2;
        std::string real = fs::weakly_canonical(p, e2).string();
        return !e2 && (real == baseReal || real.compare(0, baseReal.size() + 1, baseReal + "/") == 0);
    };
    std::vector<std::string> written;
    auto fail = [&](const std::string& text) {
        for (const auto& w : written) std::remove(w.c_str());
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
            fs::create_directories(target, ec);
            continue;
        }
        // A link already inside the folder must not redirect the write elsewhere.
        if (!insideFolder(target.parent_path())) return fail("压缩文件含有不安全的条目：" + e.rel);
        fs::create_directories(target.parent_path(), ec);
        zip_file_t* zf = zip_fopen_index(z.get(), e.index, 0);
        if (!zf) return fail("压缩文件已损坏：" + zipFile);
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            zip_fclose(zf);
            return fail("无法写入文件：" + target.string());
        }
        written.push_back(target.string());
        bool ok = true;
        for (;;) {
            zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
            if (n < 0) { ok = false; break; }
            if (n == 0) break;
            total += static_cast<std::uint64_t>(n);
            if (total > maxBytes) {
                zip_fclose(zf);
                ::close(fd);
                return fail("压缩文件解压后超过允许的大小：" + zipFile);
            }
            std::size_t done = 0;
            while (ok && done < static_cast<std::size_t>(n)) {
                ssize_t w = ::write(fd, buf.data() + done, static_cast<std::size_t>(n) - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) ok = false; else done += static_cast<std::size_t>(w);
            }
            if (!ok) break;
        }
        zip_fclose(zf);
        if (::close(fd) != 0) ok = false;
        if (!ok) return fail("解压文件出错：" + e.rel);
        files.push_back(target.string());
    }
    return true;
}

}  // namespace qwt::hostsvc
