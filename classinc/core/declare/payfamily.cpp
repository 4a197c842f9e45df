// The classified family's declarations as the payment core reads them: the declaration manager
// of the family's root manager, offered under the family's payment service name (report category
// SB0702) while classinccore is loaded.
#include "classinc/core/declare/payfamily.h"

#include "kernel/bo/declare/payfamily.h"
#include "kernel/getters.h"
#include "kernel/intf/classincmgr.h"

namespace qwt::classinc {

namespace {

ComPtr<IQWT_DeclareManager> flsdPayManager() {
    ComPtr<IQWT_DeclareManager> m;
    if (auto root = qwt::GetFLSDCategoryManager().as<IQWT_FLSD_CategoryManagerEx>()) root->GetDeclareManager(m);
    return m;
}

class TPayFamilyFLSD : public TPayDeclareFamily {
public:
    TPayFamilyFLSD() : TPayDeclareFamily(&flsdPayManager, "创建分类所得代扣代缴申报管理接口失败！") {}
};

const ServiceClass PayFamilyFLSDClass{"TPayFamilyFLSD", &createInstanceOf<TPayFamilyFLSD>};

void startPayFamilyFLSD() { RegisterServiceClassByName(PayFamilySB0702.toString(), &PayFamilyFLSDClass); }
void endPayFamilyFLSD() { UnregisterServiceClassByName(PayFamilySB0702.toString()); }

}  // namespace

ComPtr<IPayDeclareFamily> NewFLSDPayFamily() { return makeCom<TPayFamilyFLSD>(); }

void AddPayFamilyUnits(AddUnit add) { add(ServiceUnit{&startPayFamilyFLSD, &endPayFamilyFLSD}); }

}  // namespace qwt::classinc
