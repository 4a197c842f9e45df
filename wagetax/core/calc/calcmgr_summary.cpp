#include "wagetax/core/calc/calcmgr.h"

namespace qwt::wagetax {

// Placeholder bodies until this part is written.
bool TYKYJTaxCalcManager::Summarize(IProgressView*) { return false; }
bool TYKYJTaxCalcManager::DoSummarize(IQWT_DeclareInfo*, IProgressView*) { return false; }

}  // namespace qwt::wagetax
