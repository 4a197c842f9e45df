#include "wagetax/core/calc/calcmgr.h"

namespace qwt::wagetax {

// Placeholder bodies until this part is written.
std::int32_t TYKYJTaxCalcManager::SaveCalcTax(IYKYJCalcItem*) { return -1; }
std::int32_t TYKYJTaxCalcManager::SaveSplitTax(IYKYJSplitItems*) { return -1; }
std::int32_t TYKYJTaxCalcManager::DoRelativeAction(const std::string&, const std::string&, const std::string&, const std::string&, bool, const std::string&) { return -1; }
void TYKYJTaxCalcManager::UpdateFullDeductionRemark(const std::string&, const std::string&, const std::string&, bool, const std::string& remark, std::string& out) { out = remark; }
bool TYKYJTaxCalcManager::LoadAmendJcfy(const std::string&) { return false; }
void TYKYJTaxCalcManager::PrepareCalcParams(IYKYJCalcItem*, std::string&, IQWT_YKYJ_Jcfy6wItem*) {}
bool TYKYJTaxCalcManager::SyncGXZJAndNTBC() { return false; }

}  // namespace qwt::wagetax
