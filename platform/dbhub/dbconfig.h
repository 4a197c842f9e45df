#pragma once
// The connection configuration document (root DBCONFIG) and the connection strings it carries.
#include <string>
#include <string_view>
#include <vector>

namespace qwt::dbhub {

// One enabled DATABASE of the document.
struct ConnectionConfig {
    std::string name;
    std::string display;
    std::string localDb;           // LOCALDB, resolved against the base folder
    std::string connectionString;  // CONSTR with "%LOCALDB%" replaced by localDb
};

// Reads the document (UTF-8, or GBK bytes as the declaration announces) and gives its enabled
// connections in document order. False, with a reason, when the document is malformed: not
// XML, no DBCONFIG root or no DATABASES list. Nothing of the reason repeats a password.
bool parseDBConfig(std::string_view document, const std::string& baseFolder,
                   std::vector<ConnectionConfig>& out, std::string& error);

// What opening a connection needs from its connection string.
struct ConnectionParams {
    std::string dataSource;  // "Data Source", resolved against the base folder
    std::string password;    // "Password", up to the next ";"
};
ConnectionParams parseConnectionString(std::string_view text, const std::string& baseFolder);

// The connection string with the value of Key replaced (or appended when absent).
std::string setConnectionValue(std::string_view text, std::string_view key, std::string_view value);

// Back-slashes become "/"; a relative path is taken below the base folder.
std::string resolvePath(std::string_view path, std::string_view baseFolder);

}  // namespace qwt::dbhub
