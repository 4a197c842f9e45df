/*
 * Unpacks zip, rar and 7z files with libarchive, on the calling thread or on a worker.
 * ExtractCompressFile looks at the leading bytes, lets CheckEntries read through the archive
 * without writing, and then has WriteEntries open it again and write below the destination.
 * ExtractFileInThread runs that function, or one given by the caller, in a TUnzipthread and pumps
 * messages until it ends. Failures travel as exceptions inside archive_detail and become false
 * plus an error text in ExtractCompressFile. Progress goes through a thread-local pointer, because
 * the extract function has no parameter for it.
 */
#include "shell/download/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::shell::download {

namespace archive_detail {

namespace fs = std::filesystem;

// The progress target of the extraction running on this thread (set by TUnzipthread).
thread_local const ExtractProgress* t_progressTarget = nullptr;

// Lets the unique_ptr free the libarchive handle when a throw leaves the function, too.
struct ReaderDeleter {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(struct archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderDeleter>;
using Writer = std::unique_ptr<struct archive, WriterDeleter>;

// Opens the archive for reading in blocks of 65536 bytes. The formats enabled here are recognised
// by content, not by file extension. The reader is used as a stream, front to back, so each pass
// opens its own.
Reader OpenReader(const std::string& source) {
    Reader r(archive_read_new());
    if (!r) throw std::runtime_error("无法创建解压对象");
    archive_read_support_format_zip(r.get());
    archive_read_support_format_7zip(r.get());
    archive_read_support_format_rar(r.get());
    archive_read_support_format_rar5(r.get());
    archive_read_support_filter_all(r.get());
    // archive_error_string can answer null, hence the fixed text; the exception copies the message
    // before the reader is freed.
    if (archive_read_open_filename(r.get(), source.c_str(), 65536) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(r.get()) ? archive_error_string(r.get()) : "无法打开压缩文件");
    return r;
}

// Prefers the UTF-8 form of the name and falls back to the raw one when there is none. An entry
// with neither gets an empty name, which SafeRelativePath refuses.
std::string EntryName(struct archive_entry* e) {
    const char* utf8 = archive_entry_pathname_utf8(e);
    const char* raw = utf8 ? utf8 : archive_entry_pathname(e);
    return raw ? raw : "";
}

// The entry's path made relative and checked: "\" counts as a separator, empty and "." parts go,
// and a name that is absolute, climbs with "..", holds control characters or is too long is
// refused (empty answer).
std::string SafeRelativePath(const std::string& name) {
    if (name.empty() || name.size() > kMaxArchiveNameBytes) return {};
    std::string unified = replaceAll(name, "\\", "/");
    // The second test catches drive names such as "C:/x", and with them any other name whose
    // second character is a colon.
    if (unified[0] == '/' || (unified.size() > 1 && unified[1] == ':')) return {};
    std::vector<std::string> parts;
    // For example "a\.\b//c.txt" is first unified to "a/./b//c.txt" and ends as "a/b/c.txt", while
    // "a/../b" is refused although it would stay inside.
    for (const std::string& part : split(unified, "/", true)) {
        if (part == ".") continue;
        if (part == "..") return {};
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F) return {};
        parts.push_back(part);
    }
    // A name made of "." parts alone, such as "./", leaves nothing over and so gets the refusing
    // answer too.
    return parts.empty() ? std::string() : join(parts, "/");
}

// A symbolic link stays inside when its target is relative and only descends from the link's
// folder. A ".." is refused outright: with other links in the archive a climb that looks
// harmless as text can end above the target folder.
bool LinkStaysInside(const std::string& target) {
    if (target.empty() || target[0] == '/' || target[0] == '\\') return false;
    for (const std::string& part : split(replaceAll(target, "\\", "/"), "/", true))
        if (part == "..") return false;
    return true;
}

[[noreturn]] void Refuse(const std::string& name) {
    throw std::runtime_error(Format("压缩文件中的条目路径不安全[%s]，已拒绝解压。", name));
}

// First pass: every entry is checked and counted before anything is written. Answers the total
// announced size.
std::int64_t CheckEntries(const std::string& source) {
    Reader r = OpenReader(source);
    struct archive_entry* e = nullptr;
    std::int64_t count = 0, total = 0;
    int rc;
    // An entry read with ARCHIVE_WARN is still usable, so the loop carries on with it. Any other
    // code ends the loop, and the test after it accepts just ARCHIVE_EOF as a normal end.
    while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        // Incremented before the comparison, so an archive with exactly kMaxArchiveEntries entries
        // still passes.
        if (++count > kMaxArchiveEntries)
            throw std::runtime_error(Format("压缩文件条目数超过%d个，已拒绝解压。", static_cast<long long>(kMaxArchiveEntries)));
        std::string name = EntryName(e);
        std::string rel = SafeRelativePath(name);
        if (rel.empty()) Refuse(name);
        // A hard link names another entry by its path in the archive, so its target gets the same
        // check as an entry name. A symbolic link's target is relative to the link's own folder
        // and is judged by LinkStaysInside. Devices, pipes and sockets are refused.
        if (const char* hard = archive_entry_hardlink(e)) {
            if (SafeRelativePath(hard).empty()) Refuse(name);
        } else {
            mode_t type = archive_entry_filetype(e);
            if (type == AE_IFLNK) {
                const char* target = archive_entry_symlink(e);
                if (!target || !LinkStaysInside(target)) Refuse(name);
            } else if (type != AE_IFREG && type != AE_IFDIR) {
                Refuse(name);
            }
        }
        // An entry without an announced size adds nothing here; the count of written bytes in
        // WriteEntries still bounds it.
        if (archive_entry_size_is_set(e)) total += archive_entry_size(e);
        if (total > kMaxArchiveUnpackedBytes) throw std::runtime_error("压缩文件解压后大小超过4GB，已拒绝解压。");
        archive_read_data_skip(r.get());
    }
    if (rc != ARCHIVE_EOF)
        throw std::runtime_error(archive_error_string(r.get()) ? archive_error_string(r.get()) : "读取压缩文件失败");
    return total;
}

// Turns a byte count into a percentage: 512 of 2048 gives 25.0. The substitute for a total of 0
// avoids a division by zero. It must run on the extracting thread, where the target was set, and
// does nothing without a target or with an empty function.
void Report(std::int64_t completed, std::int64_t total) {
    if (!t_progressTarget || !*t_progressTarget) return;
    bool cancel = false;
    double whole = total > 0 ? static_cast<double>(total) : 100.0;
    (*t_progressTarget)(static_cast<double>(completed) / whole * 100.0, cancel);
}

// Second pass: writes the entries. Files are the user's own (owner bits of the archive kept,
// rw for the owner, nothing for others). What this pass made is removed again when it fails.
void WriteEntries(const std::string& source, const std::string& destination, std::int64_t total) {
    Reader r = OpenReader(source);
    Writer w(archive_write_disk_new());
    if (!w) throw std::runtime_error("无法创建解压对象");
    // Entry names are checked and made absolute here; the writer refuses ".." once more and
    // removes an existing file (or link) before writing, so nothing is written through a link.
    archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_UNLINK |
                                                ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM);
    std::vector<std::string> made;
    std::int64_t completed = 0;
    try {
        struct archive_entry* e = nullptr;
        int rc;
        while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
            // The archive is read anew in this pass, so the name is checked again. It is appended
            // without a separator, so a folder passed as destination must already end in "/".
            std::string rel = SafeRelativePath(EntryName(e));
            if (rel.empty()) Refuse(EntryName(e));
            std::string full = destination + rel;
            bool isDir = archive_entry_filetype(e) == AE_IFDIR;
            // An archive need not list a folder before the files in it, so the parent folder is
            // made for a file as well.
            MakePrivateFolder(isDir ? full : fs::path(full).parent_path().string());
            if (isDir) continue;
            archive_entry_set_pathname(e, full.c_str());
            if (const char* hard = archive_entry_hardlink(e)) {
                // The link's target has to be placed below the destination just like the entry
                // itself, or it would be looked up from the process's working folder.
                std::string hardFull = destination + SafeRelativePath(hard);
                archive_entry_set_hardlink(e, hardFull.c_str());
            }
            // For example 0644 becomes 0600, 0755 becomes 0700, and a read-only 0444 becomes 0600.
            // Masking with 0700 also drops set-user-ID and the like.
            archive_entry_set_perm(e, (archive_entry_perm(e) & 0700) | 0600);
            archive_entry_set_uid(e, ::getuid());
            archive_entry_set_gid(e, ::getgid());
            // Codes below ARCHIVE_WARN mean that the entry failed; a mere warning passes here and
            // when the entry is finished, but not while its data is written.
            if (archive_write_header(w.get(), e) < ARCHIVE_WARN)
                throw std::runtime_error(archive_error_string(w.get()) ? archive_error_string(w.get()) : "写文件失败");
            // Recorded before the data is copied, so that a failure in the middle of the file
            // removes the partial file as well.
            made.push_back(full);
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int drc;
            while ((drc = archive_read_data_block(r.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                completed += static_cast<std::int64_t>(size);
                // Announced sizes may lie: the bound holds for what is really written.
                if (completed > kMaxArchiveUnpackedBytes)
                    throw std::runtime_error("压缩文件解压后大小超过4GB，已拒绝解压。");
                if (archive_write_data_block(w.get(), block, size, offset) < ARCHIVE_OK)
                    throw std::runtime_error(archive_error_string(w.get()) ? archive_error_string(w.get()) : "写文件失败");
                Report(completed, total);
            }
            if (drc != ARCHIVE_EOF)
                throw std::runtime_error(archive_error_string(r.get()) ? archive_error_string(r.get()) : "读取压缩文件失败");
            if (archive_write_finish_entry(w.get()) < ARCHIVE_WARN)
                throw std::runtime_error(archive_error_string(w.get()) ? archive_error_string(w.get()) : "写文件失败");
        }
        if (rc != ARCHIVE_EOF)
            throw std::runtime_error(archive_error_string(r.get()) ? archive_error_string(r.get()) : "读取压缩文件失败");
        archive_write_close(w.get());
    } catch (...) {
        // Closed before the removal, so that the writer is finished with the files when they are
        // unlinked.
        archive_write_close(w.get());
        for (const std::string& f : made) ::unlink(f.c_str());
        throw;
    }
}

}  // namespace archive_detail

// Judges by the first two bytes, so the file's extension plays no part. A file that cannot be
// opened or is shorter than two bytes counts as None.
TArchiveType DetectArchiveType(const std::string& file) {
    char magic[2] = {0, 0};
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return TArchiveType::None;
    std::size_t n = std::fread(magic, 1, 2, f);
    std::fclose(f);
    if (n < 2) return TArchiveType::None;
    if (magic[0] == 'P' && magic[1] == 'K') return TArchiveType::Zip;
    if (magic[0] == 'R' && magic[1] == 'a') return TArchiveType::Rar;
    if (magic[0] == '7' && magic[1] == 'z') return TArchiveType::SevenZip;
    return TArchiveType::None;
}

bool ExtractCompressFile(const std::string& source, const std::string& destination, std::string& errorText,
                         const std::string& /*libraryFolder*/) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With the error code overload a path that cannot be examined reads as not a regular file
    // instead of throwing.
    if (!fs::is_regular_file(source, ec)) {
        errorText = Format("源文件不存在[%s]！", source);
        return false;
    }
    if (DetectArchiveType(source) == TArchiveType::None) {
        errorText = Format("ExtractCompressFile Failed. 未知的压缩文件类型[%s]", source);
        return false;
    }
    try {
        std::string dest = destination;
        if (!dest.empty() && dest.back() != '/') dest += '/';
        // Runs before the destination folder is made, so a refused archive leaves nothing behind
        // on disk.
        std::int64_t total = archive_detail::CheckEntries(source);
        if (!MakePrivateFolder(dest)) throw std::runtime_error(Format("无法创建目录[%s]", dest));
        archive_detail::WriteEntries(source, dest, total);
        return true;
    } catch (const std::exception& e) {
        errorText = std::string("ForgeUnZipFile Err + ") + e.what();
        return false;
    }
}

// Destroying a std::thread that is still joinable would end the program, so the destructor waits
// for the work first.
TDoEventthread::~TDoEventthread() { WaitFor(); }

void TDoEventthread::Start() {
    done_.store(false);
    thread_ = std::thread([this] {
        Work();
        // Set after Work has returned, so whoever sees done_ as true finds the result and error
        // text complete.
        done_.store(true);
    });
}

void TDoEventthread::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

void TUnzipthread::Work() {
    // The pointer is thread-local, so it has to be set here on the worker and not by the caller.
    // Progress is therefore reported on the worker thread as well.
    archive_detail::t_progressTarget = &progress_;
    try {
        ExtractFunction fn = extract_ ? extract_ : ExtractFunction(ExtractCompressFile);
        result_ = fn(source_, destination_, errorText_, libraryFolder_);
    } catch (const std::exception& e) {
        // An exception that left the thread function would end the program, so one thrown by a
        // caller's extract function becomes a failed result here.
        result_ = false;
        errorText_ = std::string("ForgeUnZipFile Err + ") + e.what();
    }
    archive_detail::t_progressTarget = nullptr;
}

bool ExtractFileInThread(const std::string& source, const std::string& destination, std::string& errorText,
                         const std::string& libraryFolder, const ExtractProgress& progress,
                         const ExtractFunction& extract, const std::string& /*mask*/, const MessagePump& pump) {
    TUnzipthread thread;
    thread.SetSource(source);
    thread.SetDestination(destination);
    thread.SetExtractFunction(extract);
    thread.SetProgress(progress);
    thread.SetLibraryFolder(libraryFolder);
    thread.Start();
    // The pump runs on the calling thread, about every 20 ms, so its window keeps responding while
    // the worker extracts.
    while (!thread.Done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pump) pump();
    }
    thread.WaitFor();
    // Read after the join, when the worker can no longer write it. The caller's text is replaced
    // on success as well.
    errorText = thread.ErrorText();
    return thread.Result();
}

}  // namespace qwt::shell::download
