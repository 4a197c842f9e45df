// The records' unit: registers no class (records and lists are made by the item managers of this
// library); at unload it withdraws the caches of the services the library holds.
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {
void finalServiceAccess() { ReleaseServiceCaches(); }
}  // namespace

void AddRecordUnits(AddUnit add) { add(ServiceUnit{nullptr, &finalServiceAccess}); }

}  // namespace qwt::wagetax
