#pragma once
// What the component tests share: the component loaded by path, a fresh folder per test and
// connection documents shaped like the ones the system writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/db/dbloader.h"
#include "kernel/intf/db.h"
#include "kernel/tests/support/tempfolder.h"

namespace qwt::test {

// The connection document as the system builds it for the encrypted database.
inline std::string dbConfigText(const std::string& localDb, const std::string& password,
                                const std::string& name = "RAZEROMainCon") {
    return "<?xml version=\"1.0\" encoding=\"GBK\"?><DBCONFIG>  <DATABASES>    <DATABASE>"
           "      <DISPLAY>代扣代缴数据库</DISPLAY>      <NAME>" + name + "</NAME>      <ENABLE>True</ENABLE>"
           "      <DBTYPE>SQLITE3</DBTYPE>      <CONTYPE>SQLITE</CONTYPE>      <LOCALDB>" + localDb + "</LOCALDB>"
           "      <CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=" + password +
           ";</CONSTR>      <COMMENT>代扣代缴数据库</COMMENT>      <!-- 类型：MSACCESS-->      <DETAILS>"
           "        <PROVIDER>Microsoft.Jet.OLEDB.4.0</PROVIDER>        <DATASOURCE>" + localDb + "</DATASOURCE>"
           "        <PERSIST_SECURITY_INFO>True</PERSIST_SECURITY_INFO>        <USERID>admin</USERID>"
           "        <JET_OLEDB_PASSWORD>" + password + "</JET_OLEDB_PASSWORD>        <MODE>share deny none</MODE>"
           "        <PASSWORD/>      </DETAILS>    </DATABASE>  </DATABASES>  <DATABACKUP_PATH/>  <DATABACKUP_LOG/>"
           "</DBCONFIG>";
}

inline ComPtr<IDBService> loadService() {
    ComPtr<IDBService> service;
    EXPECT_TRUE(NewDBService(QWT_DBHUB_PATH, service));
    return service;
}

// A connection to Path with Password through a service of its own.
inline ComPtr<IDBMechanism> openDb(const std::string& path, const std::string& password) {
    ComPtr<IDBService> service = loadService();
    ComPtr<IDBMechanism> db;
    if (!service) return db;
    // The folder of the file is the base folder: relative names land beside it.
    const std::string base = std::filesystem::path(path).parent_path().string();
    EXPECT_TRUE(service->LoadConfigText(base, dbConfigText(path, password), 0, 0));
    EXPECT_TRUE(service->GetConnection("RAZEROMainCon", db));
    return db;
}

inline bool exec(IDBMechanism* db, const std::string& sql) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    bool ok = cmd && cmd->ExecSQL(sql);
    if (!ok && cmd) {
        std::string err;
        cmd->GetLastError(err);
        ADD_FAILURE() << sql << ": " << err;
    }
    return ok;
}

// The first column of the first row, or "<error>" when the statement fails.
inline std::string scalar(IDBMechanism* db, const std::string& sql) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (!q || !q->OpenSQL(sql)) return "<error>";
    std::string out;
    q->GetFirstText(out);
    q->Close();
    return out;
}

inline std::string readHead(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace qwt::test
