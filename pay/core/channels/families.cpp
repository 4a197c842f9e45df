/*
 * Offers the declarations read by LoadPayDeclarations as an interface list. LoadPayDeclarationList
 * makes or empties the list and then adds each record read, and TPayDeclareInfos is the list class
 * behind it.
 */
#include "pay/core/channels/families.h"

#include <string>

#include "kernel/bo/items.h"
#include "pay/core/access.h"

namespace qwt::pay {

namespace {

// The using lines keep the base class's overloads visible, which the overrides of the same names
// would otherwise hide.
class TPayDeclareInfos : public ComImplements<TItems, IQWT_DeclareInfos> {
public:
    using TItems::Add;
    using TItems::GetItem;
    using TItems::SetItem;
    int Add(IQWT_DeclareInfo* info) override { return TItems::Add(info); }
    void GetItem(int index, ComPtr<IQWT_DeclareInfo>& out) override { out = queryAs<IQWT_DeclareInfo>(item(index)); }
    void SetItem(int index, IQWT_DeclareInfo* info) override { TItems::SetItem(index, info); }
    int IndexOfWYSBH(const std::string& wysbh) override {
        for (int i = 0; i < count(); ++i) {
            auto info = queryAs<IQWT_DeclareInfo>(item(i));
            std::string id;
            if (info) info->GetWYSBH(id);
            // The first match wins, and entries that are no declaration are passed over.
            if (info && id == wysbh) return i;
        }
        return -1;
    }
};

}  // namespace

ComPtr<IQWT_DeclareInfos> NewDeclareList() { return makeCom<TPayDeclareInfos>(); }

std::int32_t LoadPayDeclarationList(ComPtr<IQWT_DeclareInfos>& list, IErrorInfo* error) {
    if (!list) list = NewDeclareList();
    list->Clear();
    DeclareList read;
    const std::int32_t result = LoadPayDeclarations(read, error);
    // Runs whatever the result was, so records read before a failure reach the caller along with
    // the -1.
    for (const auto& info : read) list->Add(info.get());
    return result;
}

}  // namespace qwt::pay
