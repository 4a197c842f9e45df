#include "kernel/tests/support/env_helpers.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace qwt::test {

namespace {

std::vector<std::string>& foldersToRemove() {
    static auto* folders = new std::vector<std::string>();  // read at exit: never destroyed first
    return *folders;
}

void removeFolders() {
    for (const auto& folder : foldersToRemove()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}

}  // namespace

std::string MakeTempFolder(const std::string& prefix) {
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
