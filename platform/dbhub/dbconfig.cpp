/*
 * Turns the XML list of database connections into ConnectionConfig records and picks a connection
 * string apart. parseDBConfig brings the text to UTF-8, checks the root and list nodes, then
 * builds one record per usable DATABASE entry. Both it and parseConnectionString send file paths
 * through resolvePath, so a path already made absolute passes the second time unchanged.
 */
#include "platform/dbhub/dbconfig.h"

#include <pugixml.hpp>

#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"

namespace qwt::dbhub {
namespace {

std::string childText(const pugi::xml_node& node, const char* name) {
    // pugixml gives "" for a missing child, so absent and empty elements look the same to callers.
    return trim(node.child(name).text().get());
}

bool isEnabled(const pugi::xml_node& db) {
    // A missing ENABLE counts as enabled; only an explicit false value turns a connection off.
    if (!db.child("ENABLE")) return true;
    // Any other text, even an empty ENABLE, leaves the connection on.
    std::string v = childText(db, "ENABLE");
    return !(sameText(v, "False") || v == "0");
}

}  // namespace

std::string resolvePath(std::string_view path, std::string_view baseFolder) {
    std::string p = replaceAll(trim(path), "\\", "/");
    // Empty stays empty, so a missing path never turns into the base folder itself.
    if (p.empty() || p.front() == '/') return p;
    std::string base = replaceAll(baseFolder, "\\", "/");
    if (base.empty()) return p;
    if (base.back() != '/') base += '/';
    // For example, "db\main.db" under "/opt/app" gives "/opt/app/db/main.db".
    return base + p;
}

bool parseDBConfig(std::string_view document, const std::string& baseFolder,
                   std::vector<ConnectionConfig>& out, std::string& error) {
    // Cleared before any check, so a failed parse leaves no earlier entries behind.
    out.clear();
    // In memory text is UTF-8; a file that really is GBK (as the document declares) is not.
    std::string text = isValidUtf8(document) ? std::string(document) : fromGbk(document);
    pugi::xml_document doc;
    // The encoding is fixed because the text is UTF-8 by now, whatever its declaration still says.
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        error = std::string("数据库配置文档格式错误：") + parsed.description();
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (!sameText(root.name(), "DBCONFIG")) {
        error = "数据库配置文档缺少DBCONFIG根节点";
        return false;
    }
    pugi::xml_node list = root.child("DATABASES");
    if (!list) {
        error = "数据库配置文档缺少DATABASES节点";
        return false;
    }
    for (pugi::xml_node db : list.children("DATABASE")) {
        ConnectionConfig c;
        c.name = childText(db, "NAME");
        // Unnamed entries are skipped without an error; repeated names are all kept.
        if (c.name.empty() || !isEnabled(db)) continue;
        c.display = childText(db, "DISPLAY");
        c.localDb = resolvePath(childText(db, "LOCALDB"), baseFolder);
        // Needs localDb resolved first, since that path replaces the placeholder.
        c.connectionString = replaceAllText(childText(db, "CONSTR"), "%LOCALDB%", c.localDb);
        out.push_back(std::move(c));
    }
    return true;
}

ConnectionParams parseConnectionString(std::string_view text, const std::string& baseFolder) {
    ConnectionParams p;
    // Of repeated keys the last one counts.
    for (const KeyValuePiece& kv : SplitKeyValues(text)) {
        if (!kv.hasEquals) continue;
        std::string_view value = kv.value;
        if (sameText(kv.key, "Data Source"))
            p.dataSource = resolvePath(value, baseFolder);
        else if (sameText(kv.key, "Password"))
            p.password = std::string(value);  // taken as it stands: blanks may belong to it
    }
    return p;
}

std::string setConnectionValue(std::string_view text, std::string_view key, std::string_view value) {
    return WithKeyValue(text, key, value);
}

}  // namespace qwt::dbhub
