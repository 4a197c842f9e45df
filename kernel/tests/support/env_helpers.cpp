/*
 * Gives tests folders of their own on disk and SQL in one call. MakeTempFolder records each folder
 * it makes in a process-wide list, and an exit handler registered on first use walks that list and
 * deletes them. CopyProgramFolder filters the top level by name and hands what remains to a
 * recursive copy that chooses between link and copy by file content. The SQL helpers report a
 * missing command or query object the same way as a failed statement.
 */
#include "kernel/tests/support/env_helpers.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace qwt::test {

namespace {

std::vector<std::string>& foldersToRemove() {
    static auto* folders = new std::vector<std::string>();  // read at exit: never destroyed first
    return *folders;
}

// Takes errors as codes, so a folder that cannot be deleted is passed over and the next one is
// still tried.
void removeFolders() {
    for (const auto& folder : foldersToRemove()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

// A file that is shorter than four bytes or cannot be opened counts as not ELF, so copyEntry
// copies it.
bool isElf(const std::filesystem::path& file) {
    char magic[4] = {};
    std::ifstream in(file, std::ios::binary);
    return in.read(magic, sizeof magic) && magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

void copyEntry(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    // Does not follow links, so a link to a folder is recreated as a link and not descended into.
    // Sockets, pipes and devices match no branch and are left out.
    const fs::file_status status = fs::symlink_status(from);
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to);
    } else if (fs::is_directory(status)) {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from)) copyEntry(entry.path(), to / entry.path().filename());
    } else if (fs::is_regular_file(status)) {
        std::error_code ec;
        // A link fails across file systems (or where links are not allowed): then a copy.
        if (!isElf(from) || (fs::create_hard_link(from, to, ec), ec)) fs::copy_file(from, to);
    }
}

}  // namespace

void CopyProgramFolder(const std::string& from, const std::string& to, const std::vector<std::string>& skip) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // Compares top-level names only: "data" in skip leaves out from/data but not
        // from/lib/data.
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        copyEntry(entry.path(), fs::path(to) / name);
    }
}

std::string MakeTempFolder(const std::string& prefix) {
    // mkdtemp replaces the six X in place, so pattern itself becomes the folder's name, e.g.
    // "/tmp/envXXXXXX" turns into "/tmp/envk3Tz9a".
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(removeFolders); });
    foldersToRemove().push_back(pattern);
    return pattern;
}

bool Exec(IDBMechanism* db, const std::string& sql) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    return cmd && cmd->ExecSQL(sql);
}

std::string QueryText(IDBMechanism* db, const std::string& sql) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (!q || !q->OpenSQL(sql)) return "<error>";
    std::string out;
    if (!q->Eof()) q->GetFirstText(out);
    q->Close();
    return out;
}

}  // namespace qwt::test
