#include "wagetax/core/calc/calcmgr.h"

namespace qwt::wagetax {

// Placeholder bodies until this part is written.
std::int32_t TYKYJTaxCalcManager::AccumulateWage(IStringList*, const std::string&, IQWT_YKYJ_Jcfy6wItems*, IProgressView*, std::int32_t&, std::int32_t&) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateNonWage(IStringList*, const std::string&, IQWT_YKYJ_Jcfy6wItems*, IProgressView*, std::int32_t&, std::int32_t&) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateQNJ(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateNJLQ(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateTQTX(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateJCHT(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateGQJL(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateYQFZESR(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateDWDJXZGSF(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateNTBC(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::AccumulateSSDYXSYYLJ(std::int32_t&, std::int32_t&, IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForWage(const std::string&, IYKYJPreviousTaxItem*, IQWT_YKYJ_Jcfy6wItem*, const std::string&) { return -1; }
std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForNonWage(const std::string&, const std::string&, IQWT_YKYJ_Jcfy6wItem*, IYKYJPreviousTaxItems*, const std::string&, std::int32_t&, std::int32_t&) { return -1; }
std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForQNJ(const std::string&, std::int32_t&, const std::string&, std::int32_t&) { return -1; }

}  // namespace qwt::wagetax
