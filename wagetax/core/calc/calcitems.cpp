#include "wagetax/core/calc/calcitems.h"

namespace qwt::wagetax {

// Placeholder bodies until the formulas are written.
ComPtr<TYKYJCalcItem> MakeCalcItem(CalcItemKind) { return {}; }
std::int32_t TYKYJCalcItemBase::CalcTax(const std::string& params) { calcParams_ = params; return -1; }
bool TYKYJCalcItemBase::CheckJMSE() { return true; }
bool TYKYJCalcItemLabor::CheckJMSE() { return true; }
TYKYJCalcItemWage::TYKYJCalcItemWage() {}
bool TYKYJCalcItemWage::CalcJCFY() { return false; }
bool TYKYJCalcItemWage::CalcSL() { return false; }
TYKYJCalcItemLabor::TYKYJCalcItemLabor() {}
bool TYKYJCalcItemLabor::CalcJCFY() { return false; }
bool TYKYJCalcItemLabor::CalcSL() { return false; }
TYKYJCalcItemRoyalty::TYKYJCalcItemRoyalty() {}
bool TYKYJCalcItemRoyalty::CalcJCFY() { return false; }
bool TYKYJCalcItemRoyalty::CalcSL() { return false; }
TYKYJCalcItemFranchise::TYKYJCalcItemFranchise() {}
bool TYKYJCalcItemFranchise::CalcJCFY() { return false; }
bool TYKYJCalcItemFranchise::CalcSL() { return false; }
TYKYJCalcItemQNJ::TYKYJCalcItemQNJ() {}
bool TYKYJCalcItemQNJ::CalcJCFY() { return false; }
bool TYKYJCalcItemQNJ::CalcSL() { return false; }
std::int32_t TYKYJCalcItemQNJ::CalcTax(const std::string&) { return -1; }
TYKYJCalcItemNJLQ::TYKYJCalcItemNJLQ() {}
bool TYKYJCalcItemNJLQ::CalcJCFY() { return false; }
bool TYKYJCalcItemNJLQ::CalcSL() { return false; }
std::int32_t TYKYJCalcItemNJLQ::CalcTax(const std::string&) { return -1; }
TYKYJCalcItemJCLDHTYCXBC::TYKYJCalcItemJCLDHTYCXBC() {}
bool TYKYJCalcItemJCLDHTYCXBC::CalcJCFY() { return false; }
bool TYKYJCalcItemJCLDHTYCXBC::CalcSL() { return false; }
TYKYJCalcItemTQTX::TYKYJCalcItemTQTX() {}
bool TYKYJCalcItemTQTX::CalcJCFY() { return false; }
bool TYKYJCalcItemTQTX::CalcSL() { return false; }
std::int32_t TYKYJCalcItemTQTX::CalcTax(const std::string&) { return -1; }
TYKYJCalcItemGQJL::TYKYJCalcItemGQJL() {}
bool TYKYJCalcItemGQJL::CalcJCFY() { return false; }
bool TYKYJCalcItemGQJL::CalcSL() { return false; }
std::int32_t TYKYJCalcItemGQJL::CalcTax(const std::string&) { return -1; }
TYKYJCalcItemYQFZRSR::TYKYJCalcItemYQFZRSR() {}
bool TYKYJCalcItemYQFZRSR::CalcJCFY() { return false; }
bool TYKYJCalcItemYQFZRSR::CalcSL() { return false; }
std::int32_t TYKYJCalcItemYQFZRSR::CalcTax(const std::string&) { return -1; }
TYKYJCalcItemDWDJXZGSF::TYKYJCalcItemDWDJXZGSF() {}
bool TYKYJCalcItemDWDJXZGSF::CalcJCFY() { return false; }
bool TYKYJCalcItemDWDJXZGSF::CalcSL() { return false; }
std::int32_t TYKYJCalcItemDWDJXZGSF::CalcTax(const std::string&) { return -1; }
TYKYJCalcItemNTBC::TYKYJCalcItemNTBC() {}
bool TYKYJCalcItemNTBC::CalcJCFY() { return false; }
bool TYKYJCalcItemNTBC::CalcSL() { return false; }
std::int32_t TYKYJCalcItemNTBC::CalcTax(const std::string&) { return -1; }
TYKYJCalcItemSSDYXSYYLJ::TYKYJCalcItemSSDYXSYYLJ() {}
bool TYKYJCalcItemSSDYXSYYLJ::CalcJCFY() { return false; }
bool TYKYJCalcItemSSDYXSYYLJ::CalcSL() { return false; }
std::int32_t TYKYJCalcItemSSDYXSYYLJ::CalcTax(const std::string&) { return -1; }

}  // namespace qwt::wagetax
