// The annual one-off bonus and the tax-deferred commercial pension lists: plain lists of the list
// base over their types' item managers; what the two types add lives in their edit dialogs.
#include <stdexcept>

#include "nonres/views/fjmlists.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/schedviews.h"

namespace qwt::nonres::views {

QWidget* CreateFJMListQNJ(std::intptr_t callerHandle) {
    return CreateFJMListOf("QNJ", GetFJMTaxItemManager(FJMItemKind::QNJ), callerHandle);
}

QWidget* CreateFJMListSSDYXSYYLJ(std::intptr_t callerHandle) {
    return CreateFJMListOf("SSDYXSYYLJ", GetFJMTaxItemManager(FJMItemKind::SSDYXSYYLJ), callerHandle);
}

}  // namespace qwt::nonres::views
