// The non-resident family's declarations as the payment core reads them: the declaration manager
// of the family's root manager, offered under the family's payment service name (report category
// SB0703) while nonrescore is loaded.
#include "nonres/core/declare/payfamily.h"

#include "kernel/bo/declare/payfamily.h"
#include "kernel/getters.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/plugin.h"

namespace qwt::nonres {

namespace {

ComPtr<IQWT_DeclareManager> fjmPayManager() {
    ComPtr<IFJMDeclareManager> m;
    if (auto root = qwt::GetFJMCategoryManager()) root->GetDeclareManager(m);
    return m.as<IQWT_DeclareManager>();
}

class TPayFamilyFJM : public TPayDeclareFamily {
public:
    TPayFamilyFJM() : TPayDeclareFamily(&fjmPayManager, "创建非居民代扣代缴申报管理接口失败！") {}
};

const ServiceClass PayFamilyFJMClass{"TPayFamilyFJM", &createInstanceOf<TPayFamilyFJM>};

void startPayFamilyFJM() { RegisterServiceClassByName(PayFamilySB0703.toString(), &PayFamilyFJMClass); }
void endPayFamilyFJM() { UnregisterServiceClassByName(PayFamilySB0703.toString()); }

}  // namespace

ComPtr<IPayDeclareFamily> NewFJMPayFamily() { return makeCom<TPayFamilyFJM>(); }

void AddPayFamilyUnits(AddUnit add) { add(ServiceUnit{&startPayFamilyFJM, &endPayFamilyFJM}); }

}  // namespace qwt::nonres
