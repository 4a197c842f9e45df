#include "wagetax/core/calc/calcrecord.h"

namespace qwt::wagetax {

// Placeholder bodies until the rows are written.
TYKYJCalcBase::TYKYJCalcBase() {}
void TYKYJCalcBase::GetXM(std::string& out) { out.clear(); }
void TYKYJCalcBase::GetZZLX(std::string& out) { out.clear(); }
void TYKYJCalcBase::GetZZHM(std::string& out) { out.clear(); }
void TYKYJCalcBase::Assign(IYKYJCalcBase*) {}
std::string TYKYJCalcBase::nsridText() const { return {}; }
void TYKYJCalcBase::setNsridText(const std::string&) {}
TYKYJCalcItem::TYKYJCalcItem() {}
bool TYKYJCalcItem::CheckIncome() { return false; }
TYKYJCalcItems::TYKYJCalcItems() {}
TYKYJCalcItems::~TYKYJCalcItems() {}
HResult TYKYJCalcItems::QueryInterface(const Guid& iid, void** out) { return ComImplements<TItems, IYKYJCalcItems>::QueryInterface(iid, out); }
void TYKYJCalcItems::GetItem(int, ComPtr<IYKYJCalcItem>& out) { out = nullptr; }
void TYKYJCalcItems::SetItem(int, IYKYJCalcItem*) {}
int TYKYJCalcItems::Add(IYKYJCalcItem*) { return -1; }
void TYKYJCalcItems::Filte(IYKYJCalcFilter*, ComPtr<IYKYJCalcItems>& out) { out = nullptr; }
void TYKYJCalcItems::PageItems(int, int, ComPtr<IYKYJCalcItems>& out) { out = nullptr; }
void TYKYJCalcItems::GetDataFunc(void*, IInterface*, const std::string&, std::string& value, int& kind) { value.clear(); kind = 1; }
ComPtr<INsrItem> FindRegisteredPayee(const std::string&) { return {}; }

}  // namespace qwt::wagetax
