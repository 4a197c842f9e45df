#pragma once
// The component's service: connections by name from the connection configuration document.
#include "kernel/com/com.h"
#include "kernel/intf/db.h"

namespace qwt::dbhub {

ComPtr<IDBService> newDBService();

}  // namespace qwt::dbhub
