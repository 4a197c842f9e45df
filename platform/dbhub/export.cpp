// The component's single export.
#include "kernel/intf/db.h"
#include "platform/dbhub/service.h"

extern "C" __attribute__((visibility("default"))) void NewDBService(qwt::IDBService** out) {
    if (!out) return;
    *out = nullptr;
    try {
        *out = qwt::dbhub::newDBService().detach();
    } catch (...) {
        // No exception crosses the library boundary: the caller sees no service.
    }
}
