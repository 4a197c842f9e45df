// The non-resident family's declarations as the payment core reads them: the declaration manager
// of the family's root manager, offered under the family's payment service name (report category
// SB0703) while nonrescore is loaded.
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/paydeclare.h"
#include "kernel/plugin.h"
#include "nonres/core/declare/payfamily.h"

namespace qwt::nonres {

namespace {

class TPayFamilyFJM : public ComObject<IPayDeclareFamily> {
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
    // Asked anew each time: a reset of the root manager may replace its declaration manager.
    static ComPtr<IFJMDeclareManager> manager(bool required) {
        ComPtr<IFJMDeclareManager> m;
        if (auto root = qwt::GetFJMCategoryManager()) root->GetDeclareManager(m);
        if (!m && required) throw std::runtime_error("创建非居民代扣代缴申报管理接口失败！");
        return m;
    }
};

const ServiceClass PayFamilyFJMClass{"TPayFamilyFJM", &createInstanceOf<TPayFamilyFJM>};

void startPayFamilyFJM() { RegisterServiceClassByName(PayFamilySB0703.toString(), &PayFamilyFJMClass); }
void endPayFamilyFJM() { UnregisterServiceClassByName(PayFamilySB0703.toString()); }

}  // namespace

ComPtr<IPayDeclareFamily> NewFJMPayFamily() { return makeCom<TPayFamilyFJM>(); }

void AddPayFamilyUnits(AddUnit add) { add(ServiceUnit{&startPayFamilyFJM, &endPayFamilyFJM}); }

}  // namespace qwt::nonres
