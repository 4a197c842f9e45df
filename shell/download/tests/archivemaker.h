#pragma once
// Archives made for the tests with libarchive's writer: regular files, folders and links with
// whatever names a test needs, including names no honest archive would hold.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace qwt::shell::download::test {

struct ArchiveItem {
    ArchiveItem(std::string n, std::string b = {}, std::string l = {}, bool f = false)
        : name(std::move(n)), body(std::move(b)), link(std::move(l)), folder(f) {}
    std::string name;
    std::string body;     // file content
    std::string link;     // symbolic link target when not empty
    bool folder = false;
};

// format: "zip" or "7z". False when the writer refuses.
inline bool MakeArchive(const std::string& file, const std::string& format, const std::vector<ArchiveItem>& items) {
    struct archive* a = archive_write_new();
    if (format == "7z") archive_write_set_format_7zip(a);
    else archive_write_set_format_zip(a);
    bool ok = archive_write_open_filename(a, file.c_str()) == ARCHIVE_OK;
    for (const ArchiveItem& item : items) {
        if (!ok) break;
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, item.name.c_str());
        // The modes archives from outside usually carry, written only into the archive's entries:
        // the extraction must narrow them to the owner, which the tests check on what lands on disk.
        if (item.folder) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
        } else if (!item.link.empty()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, item.link.c_str());
            archive_entry_set_perm(e, 0777);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, static_cast<la_int64_t>(item.body.size()));
        }
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        if (ok && !item.folder && item.link.empty() && !item.body.empty())
            ok = archive_write_data(a, item.body.data(), item.body.size()) == static_cast<la_ssize_t>(item.body.size());
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    // The modes above are data inside the archive; the archive file itself is ours, so owner-only.
    if (ok) ::chmod(file.c_str(), 0600);
    return ok;
}

}  // namespace qwt::shell::download::test
