#include "wagetax/core/calc/pretax.h"

#include "wagetax/core/units.h"

namespace qwt::wagetax {

// Placeholder bodies until the previous-tax manager is written.
bool TYKYJPreviousTaxItem::Equals(IYKYJPreviousTaxItem*) { return false; }
int TYKYJPreviousTaxItems::Add(IInterface* item) { return TItems::Add(item); }
void TYKYJPreviousTaxItems::SetItem(int index, IInterface* item) { TItems::SetItem(index, item); }
void TYKYJPreviousTaxItems::Clear() { TItems::Clear(); }
void TYKYJPreviousTaxItems::Delete(int index) { TItems::Delete(index); }
void TYKYJPreviousTaxItems::Exchange(int a, int b) { TItems::Exchange(a, b); }
void TYKYJPreviousTaxItems::GetPreTaxItem(int, ComPtr<IYKYJPreviousTaxItem>& out) { out = nullptr; }
void TYKYJPreviousTaxItems::SetPreTaxItem(int, IYKYJPreviousTaxItem*) {}
void TYKYJPreviousTaxItems::GetItemsOfNsr(const std::string&, ComPtr<IYKYJPreviousTaxItems>& out) { out = nullptr; }
void TYKYJPreviousTaxItems::GetComprehensiveItemsOfNsr(const std::string&, ComPtr<IYKYJPreviousTaxItems>& out) { out = nullptr; }
void TYKYJPreviousTaxItems::FindItem(const std::string&, const std::string&, ComPtr<IYKYJPreviousTaxItem>& out) { out = nullptr; }
int TYKYJPreviousTaxItems::IndexOfItem(const std::string&, const std::string&) { return -1; }
TYKYJPreviousTaxManager::TYKYJPreviousTaxManager() {}
std::int32_t TYKYJPreviousTaxManager::LoadData(ComPtr<IYKYJPreviousTaxItems>&, IProgressView*) { return -1; }
std::int32_t TYKYJPreviousTaxManager::Download(const std::string&, ComPtr<IYKYJPreviousTaxItems>&, IProgressView*) { return -1; }
bool TYKYJPreviousTaxManager::HasCurrentDataDownloaded() { return false; }
bool TYKYJPreviousTaxManager::Summary(const std::string&, const std::string&, Currency& value) { value = Currency(); return false; }
TTaxBaseSource TYKYJPreviousTaxManager::GetTaxBaseSource() { return source_; }
void TYKYJPreviousTaxManager::SetTaxBaseSource(TTaxBaseSource) {}
std::int32_t TYKYJPreviousTaxManager::HasTaxBaseChanged(const std::string&, bool& changed, IProgressView*) { changed = false; return -1; }
std::int32_t TYKYJPreviousTaxManager::SaveObjects(IYKYJPreviousTaxItems*, bool, IProgressView*) { return -1; }
std::int32_t TYKYJPreviousTaxManager::SaveObject(IYKYJPreviousTaxItem*) { return -1; }
std::int32_t TYKYJPreviousTaxManager::DoLoadData(IYKYJPreviousTaxItems*, IProgressView*) { return -1; }

void AddPreviousTaxUnits(AddUnit) {}

}  // namespace qwt::wagetax
