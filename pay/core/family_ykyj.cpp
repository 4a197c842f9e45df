// The comprehensive-income family's declarations as the payment core reads them: its declaration
// manager, reached through the family's root manager, under the family's payment service name.
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/paydeclare.h"
#include "kernel/plugin.h"
#include "pay/core/access.h"
#include "pay/core/units.h"

namespace qwt::pay {

namespace {

class TPayFamilyYKYJ : public ComObject<IPayDeclareFamily> {
public:
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override {
        out = nullptr;
        if (auto m = manager(false)) m->GetErrorInfo(out);
    }
    std::int32_t LoadDataList(std::int32_t unused, ComPtr<IQWT_DeclareInfos>& list) override {
        return manager(true)->LoadDataList(unused, list);
    }
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info) override { return manager(true)->SaveDeclareInfo(info); }
    std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) override {
        return manager(true)->FeedBack(info, progress);
    }
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) override {
        return manager(true)->GetTaxPaymentResult(info, progress);
    }

private:
    // Asked anew each time: the root manager keeps its declaration manager, and a reset of the
    // root manager may replace it.
    static ComPtr<IYKYJDeclareManager> manager(bool required) {
        ComPtr<IYKYJDeclareManager> m;
        if (auto root = GetYKYJCategoryManager()) root->GetDeclareManager(m);
        if (!m && required) throw std::runtime_error("创建综合所得申报管理接口失败！");
        return m;
    }
};

const ServiceClass PayFamilyYKYJClass{"TPayFamilyYKYJ", &createInstanceOf<TPayFamilyYKYJ>};

void startFamilyYKYJ() { RegisterServiceClassByName(PayFamilySB0701.toString(), &PayFamilyYKYJClass); }
void endFamilyYKYJ() { UnregisterServiceClassByName(PayFamilySB0701.toString()); }

}  // namespace

ComPtr<IPayDeclareFamily> NewComprehensiveFamily() { return makeCom<TPayFamilyYKYJ>(); }

void AddFamilyUnits(AddUnit add) { add(ServiceUnit{&startFamilyYKYJ, &endFamilyYKYJ}); }

}  // namespace qwt::pay
