#include "wagetax/core/calc/splititem.h"

namespace qwt::wagetax {

// Placeholder bodies until the splits are written.
void TYKYJSplitItems::GetSplitItem(int, ComPtr<IYKYJSplitItem>& out) { out = nullptr; }
void TYKYJSplitItems::SetSplitItem(int, IYKYJSplitItem*) {}
void TYKYJSplitItems::FindBySDXM(const std::string&, ComPtr<IYKYJSplitItem>& out) { out = nullptr; }

}  // namespace qwt::wagetax
