#include "pay/core/access.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rendezvous.h"
#include "kernel/log.h"
#include "pay/core/units.h"

namespace qwt::pay {

namespace {

// Uncounted: the factory empties it when it lets the service go.
IInterface* k7Slot = nullptr;

const Guid* familyGuid(const std::string& bblb) {
    if (bblb == "SB0701") return &PayFamilySB0701;
    if (bblb == "SB0702") return &PayFamilySB0702;
    if (bblb == "SB0703") return &PayFamilySB0703;
    if (bblb == "SB0636") return &PayFamilySB0636;
    return nullptr;
}

void releaseAccessSlots() {
    if (k7Slot) ReleaseSingletonSlot(k7Slot);
}

}  // namespace

std::string GetBBLBMC(const std::string& code) {
    if (code == "SB0701") return "综合所得预扣预缴表";
    if (code == "SB0702") return "分类所得代扣代缴表";
    if (code == "SB0703") return "非居民代扣代缴表";
    if (code == "SB0636") return "限售股转让所得扣缴表";
    return {};
}

ComPtr<ITaxPayK7Manager> GetTaxPayK7Manager() {
    return getGuardedSingleton<ITaxPayK7Manager>("创建协议缴款管理接口失败！", "[TaxPayK7Manager]", k7Slot);
}

ComPtr<IPayDeclareFamily> GetPayFamily(const std::string& bblb) {
    const Guid* guid = familyGuid(bblb);
    if (!guid) return {};
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> instance;
    factory->GetService(*guid, instance);
    if (!instance) {
        if (!factory->CreateService(guid->toString(), IPayDeclareFamily::IID, instance) || !instance) return {};
        factory->RegisterService(*guid, instance.get());
    }
    return instance.as<IPayDeclareFamily>();
}

void AddAccessUnits(AddUnit add) { add(ServiceUnit{nullptr, &releaseAccessSlots}); }

}  // namespace qwt::pay
