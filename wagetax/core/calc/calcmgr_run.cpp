#include "wagetax/core/calc/calcmgr.h"

namespace qwt::wagetax {

// Placeholder bodies until this part is written.
TYKYJTaxCalcManager::TYKYJTaxCalcManager() {}
TYKYJTaxCalcManager::~TYKYJTaxCalcManager() {}
std::int32_t TYKYJTaxCalcManager::CalcTax(IProgressView*) { return -1; }
std::int32_t TYKYJTaxCalcManager::DeleteInvalidItems(IYKYJCalcItems*) { return -1; }
void TYKYJTaxCalcManager::NewCalcFilter(ComPtr<IYKYJCalcFilter>& out) { out = nullptr; }
bool TYKYJTaxCalcManager::CleanDirtyData(const std::string&, IProgressView*) { return false; }
std::int32_t TYKYJTaxCalcManager::CalcTax(IStringList*, const std::string&, IProgressView*, const std::string&) { return -1; }
std::int32_t TYKYJTaxCalcManager::DoCalcTax(const std::string&, IProgressView*) { return -1; }
bool TYKYJTaxCalcManager::DoDeleteInvalidItem(IYKYJCalcItem*, std::string&) { return false; }
bool TYKYJTaxCalcManager::DoExecuteQuery(const std::string&, const SqlValues&, ComPtr<IDBQuery>& out) { out = nullptr; return false; }
std::int32_t TYKYJTaxCalcManager::CalcSpecifiedTax(IStringList*, const std::string&, IProgressView*, const std::string&) { return -1; }

}  // namespace qwt::wagetax
