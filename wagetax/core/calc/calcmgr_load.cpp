#include "wagetax/core/calc/calcmgr.h"

namespace qwt::wagetax {

// Placeholder bodies until this part is written.
bool TYKYJTaxCalcManager::Init(IProgressView*) { return false; }
void TYKYJTaxCalcManager::NewCalcItem(const std::string&, ComPtr<IYKYJCalcItem>& out) { out = nullptr; }
std::int32_t TYKYJTaxCalcManager::LoadData(const std::string&, ComPtr<IYKYJCalcItems>&, IProgressView*, ComPtr<IYKYJCalcItems>&) { return -1; }
void TYKYJTaxCalcManager::NewCalcItems(ComPtr<IYKYJCalcItems>& out) { out = nullptr; }
void TYKYJTaxCalcManager::UnCalcClerkList(ComPtr<INsrItems>& out) { out = nullptr; }
std::int32_t TYKYJTaxCalcManager::LoadData(const std::string&, ComPtr<IYKYJCalcItems>&, const std::string&, IProgressView*, ComPtr<IYKYJCalcItems>&) { return -1; }
bool TYKYJTaxCalcManager::DoInit(IProgressView*) { return false; }
std::int32_t TYKYJTaxCalcManager::DoLoadData(const std::string&, IYKYJCalcItems*, const std::string&, IProgressView*, IYKYJCalcItems*) { return -1; }
bool TYKYJTaxCalcManager::QueryNsrNeedCalcTax(const std::string&, ComPtr<IStringList>&) { return false; }
void TYKYJTaxCalcManager::FilteMinSDXM(IYKYJSplitItems*, std::string& out) { out.clear(); }

}  // namespace qwt::wagetax
