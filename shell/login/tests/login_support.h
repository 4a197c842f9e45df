#pragma once
// What the login window's tests share: a window closed without a login closes the database
// connection (as the host expects), so the tests open it again before they go on.
#include <QTimer>

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "shell/login/loginviewer.h"
#include "viewfw/controls/qwtedit.h"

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

// Types the stand-in's test account (it may act for "91110000TEST00001X") into a login window
// the company manager shows and presses "登 录" once the caller's timer slot has returned.
inline void L1SubmitTestAccount(Tfrm_LoginViewer* w) {
    w->edtAccount->setText("test001");
    w->edtPassword->setText("Test@1234");
    QTimer::singleShot(0, w, [w] { w->btnStaticClick(); });
}

}  // namespace qwt::shell::login::test
