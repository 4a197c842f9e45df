#include "pay/core/channels/families.h"

#include <string>

#include "kernel/bo/items.h"
#include "kernel/intf/paydeclare.h"
#include "pay/core/access.h"

namespace qwt::pay {

namespace {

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
            if (info && id == wysbh) return i;
        }
        return -1;
    }
};

void copyError(IPayDeclareFamily* family, IErrorInfo* error) {
    ComPtr<IErrorInfo> source;
    family->GetErrorInfo(source);
    if (source)
        error->Assign(source.get());
    else
        error->SetError(1000002, "执行数据库操作失败，请联系主管税务机关。");
}

}  // namespace

ComPtr<IQWT_DeclareInfos> NewDeclareList() { return makeCom<TPayDeclareInfos>(); }

std::int32_t LoadPayDeclarations(ComPtr<IQWT_DeclareInfos>& list, IErrorInfo* error) {
    if (!list) list = NewDeclareList();
    list->Clear();
    for (const char* bblb : kReportCategories) {
        ComPtr<IPayDeclareFamily> family = GetPayFamily(bblb);
        if (!family) continue;  // the family's library is not installed
        ComPtr<IQWT_DeclareInfos> own;
        if (family->LoadDataList(0, own) != 0) {
            copyError(family.get(), error);
            return -1;
        }
        for (int i = 0; own && i < own->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> info;
            own->GetItem(i, info);
            if (info) list->Add(info.get());
        }
    }
    return 0;
}

std::int32_t SavePayDeclaration(IQWT_DeclareInfo* info, IErrorInfo* error) {
    if (!info) return 0;
    std::string bblb;
    info->GetBBLB(bblb);
    ComPtr<IPayDeclareFamily> family = GetPayFamily(bblb);
    if (!family) return 0;
    if (family->SaveDeclareInfo(info) == 0) return 0;
    copyError(family.get(), error);
    return -1;
}

}  // namespace qwt::pay
