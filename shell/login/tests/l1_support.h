#pragma once
// What the login window's tests share: a window closed without a login closes the database
// connection (as the host expects), so the tests open it again before they go on.
#include "kernel/getters.h"
#include "kernel/intf/db.h"

namespace qwt::shell::login::test {

inline bool L1DatabaseConnected() {
    auto db = GetGlobalDBMechanism();
    ComPtr<IDBConnection> connection;
    if (db) db->GetConnectionObject(connection);
    return connection && connection->GetConnected();
}

inline void L1ReconnectDatabase() {
    auto db = GetGlobalDBMechanism();
    ComPtr<IDBConnection> connection;
    if (db) db->GetConnectionObject(connection);
    if (connection && !connection->GetConnected()) connection->SetConnected(true);
}

}  // namespace qwt::shell::login::test
