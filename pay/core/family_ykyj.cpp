// The comprehensive-income family's declarations as the payment core reads them: its declaration
// manager, reached through the family's root manager, under the family's payment service name.
#include "kernel/bo/declare/payfamily.h"
#include "kernel/getters.h"
#include "kernel/intf/paydeclare.h"
#include "kernel/plugin.h"
#include "pay/core/access.h"
#include "pay/core/units.h"

namespace qwt::pay {

namespace {

ComPtr<IQWT_DeclareManager> ykyjPayManager() {
    ComPtr<IYKYJDeclareManager> m;
    if (auto root = GetYKYJCategoryManager()) root->GetDeclareManager(m);
    return m.as<IQWT_DeclareManager>();
}

class TPayFamilyYKYJ : public TPayDeclareFamily {
public:
    TPayFamilyYKYJ() : TPayDeclareFamily(&ykyjPayManager, "创建综合所得申报管理接口失败！") {}
};

const ServiceClass PayFamilyYKYJClass{"TPayFamilyYKYJ", &createInstanceOf<TPayFamilyYKYJ>};

void startFamilyYKYJ() { RegisterServiceClassByName(PayFamilySB0701.toString(), &PayFamilyYKYJClass); }
void endFamilyYKYJ() { UnregisterServiceClassByName(PayFamilySB0701.toString()); }

}  // namespace

ComPtr<IPayDeclareFamily> NewComprehensiveFamily() { return makeCom<TPayFamilyYKYJ>(); }

void AddFamilyUnits(AddUnit add) { add(ServiceUnit{&startFamilyYKYJ, &endFamilyYKYJ}); }

}  // namespace qwt::pay
