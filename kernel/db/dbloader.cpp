#include "kernel/db/dbloader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "kernel/log.h"

namespace qwt {
namespace {

// The loaded components of this library, freed when this library unloads. Nothing the
// components handed out may be released after that: their code is gone.
class DBLibraries {
public:
    DBLibraries() = default;
    DBLibraries(const DBLibraries&) = delete;
    DBLibraries& operator=(const DBLibraries&) = delete;
    ~DBLibraries() {
        for (auto& [path, lib] : libs_) dlclose(lib.handle);
    }

    // The export of the component at Path, loading it on first use; null on failure.
    NewDBServiceProc load(const std::string& path) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (auto it = libs_.find(path); it != libs_.end()) return it->second.proc;
        std::error_code ec;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
            LogError("数据库组件不存在：" + path);
            return nullptr;
        }
        // Local binding: the component's own database engine must not meet another copy of the
        // same symbols elsewhere in the process. The engine keeps process-wide state (its own and
        // its cipher library's), so the component stays mapped once loaded.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) {
            const char* why = dlerror();
            LogError("加载数据库组件失败：" + path + " " + (why ? why : ""));
            return nullptr;
        }
        auto proc = reinterpret_cast<NewDBServiceProc>(dlsym(handle, "NewDBService"));
        if (!proc) {
            LogError("数据库组件缺少NewDBService：" + path);
            dlclose(handle);
            return nullptr;
        }
        libs_.emplace(path, Library{handle, proc});
        return proc;
    }

private:
    struct Library {
        void* handle;  // owned: closed by the destructor
        NewDBServiceProc proc;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Library> libs_;
};

DBLibraries& libraries() {
    static DBLibraries holder;
    return holder;
}

}  // namespace

bool LoadDBLibrary(const std::string& path) { return libraries().load(path) != nullptr; }

bool NewDBService(const std::string& path, ComPtr<IDBService>& out) {
    out = nullptr;
    NewDBServiceProc proc = libraries().load(path);
    if (!proc) return false;
    IDBService* raw = nullptr;
    proc(&raw);
    out = ComPtr<IDBService>(adoptRef, raw);
    return static_cast<bool>(out);
}

bool ProbeDatabase(IDBMechanism* db) {
    if (!db) return false;
    ComPtr<IDBQuery> probe;
    db->NewQuery(0, probe);
    if (!probe) return false;
    const bool ok = probe->OpenSQL("SELECT count(*) FROM sqlite_master");
    probe->Close();
    return ok;
}

bool RekeyDatabase(IDBMechanism* db, const std::string& newPassword, std::string& error) {
    error.clear();
    ComPtr<IDBConnection> connection;
    if (db) db->GetConnectionObject(connection);
    if (!connection) {
        error = "数据库连接不可用";
        return false;
    }
    std::string before;
    db->GetConnectionString(before);
    if (!connection->ChangePassword(newPassword)) {
        db->GetLastError(error);
        if (error.empty()) error = "修改数据库密码失败";
        return false;
    }
    // Closed, the next statement opens with the string the change left: the new key.
    connection->SetConnected(false);
    if (ProbeDatabase(db)) return true;
    db->GetLastError(error);
    error = "数据库无法用新密钥打开：" + error;
    db->SetConnectionString(before);
    return false;
}

std::string DBKeyField(IDBMechanism* db, const std::string& table) {
    if (!db) return {};
    std::string type;
    db->GetDBType(type);
    if (type == "SQLITE") return "ROWID";
    if (db->FieldExists(table, "ID")) return "ID";
    return {};
}

}  // namespace qwt
