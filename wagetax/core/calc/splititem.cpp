/*
 * Typed access to a list of split rows, plus a linear search for a row by its SDXM code, which
 * reads through the same typed getter as outside callers.
 */
#include "wagetax/core/calc/splititem.h"

#include "kernel/rtl/text.h"

namespace qwt::wagetax {

void TYKYJSplitItems::GetSplitItem(int index, ComPtr<IYKYJSplitItem>& out) {
    out = queryAs<IYKYJSplitItem>(item(index));
}

void TYKYJSplitItems::SetSplitItem(int index, IYKYJSplitItem* item) {
    TItems::SetItem(index, static_cast<IInterface*>(item));
}

// The first match in list order wins; out stays null without one.
void TYKYJSplitItems::FindBySDXM(const std::string& sdxm, ComPtr<IYKYJSplitItem>& out) {
    out = nullptr;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        ComPtr<IYKYJSplitItem> split;
        GetSplitItem(i, split);
        if (!split) continue;
        std::string code;
        split->GetSDXM(code);
        if (sameText(code, sdxm)) {
            out = split;
            return;
        }
    }
}

}  // namespace qwt::wagetax
