// The export unit: the category manager makes the one export manager (it is no registered class).
#include "kernel/plugin.h"
#include "wagetax/core/export/exportmgr.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

void startExport() {
    SetManagerConstructor(YkyjManagerKind::Export, [] {
        auto manager = makeCom<TYKYJExportMgr>();
        return ComPtr<IInterface>(static_cast<IQWT_ExportMgr*>(manager.get()));
    });
}

void endExport() { SetManagerConstructor(YkyjManagerKind::Export, nullptr); }

}  // namespace

void AddExportUnits(AddUnit add) { add(ServiceUnit{&startExport, &endExport}); }

}  // namespace qwt::wagetax
