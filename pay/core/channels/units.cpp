// The payment channels' services: the handling-fee refund, UnionPay payment and payment through
// an online payment platform, each registered under its interface's GUID.
#include "kernel/plugin.h"
#include "pay/core/channels/platform.h"
#include "pay/core/channels/refund.h"
#include "pay/core/channels/unionpay.h"
#include "pay/core/units.h"

namespace qwt::pay {

namespace {

// Registration passes the address of these objects, so they must outlive it. At namespace scope
// they last until the program ends; a local variable would leave a dangling pointer.
const ServiceClass RefundClass{"THdTfSxfManager", &createInstanceOf<THdTfSxfManager>};
const ServiceClass UnionPayClass{"TTaxPayYLManager", &createInstanceOf<TTaxPayYLManager>};
const ServiceClass PlatformClass{"TTaxPayThirdManager", &createInstanceOf<TTaxPayThirdManager>};

// Each start function and its end function must name the same interface GUID, since the GUID is
// all that unregistering passes.
void startRefund() { RegisterServiceClassByName(IHdTfSxfManager::IID.toString(), &RefundClass); }
void endRefund() { UnregisterServiceClassByName(IHdTfSxfManager::IID.toString()); }
void startUnionPay() { RegisterServiceClassByName(ITaxPayYLManager::IID.toString(), &UnionPayClass); }
void endUnionPay() { UnregisterServiceClassByName(ITaxPayYLManager::IID.toString()); }
void startPlatform() { RegisterServiceClassByName(ITaxPayThirdManager::IID.toString(), &PlatformClass); }
void endPlatform() { UnregisterServiceClassByName(ITaxPayThirdManager::IID.toString()); }

}  // namespace

// The start and end functions are private to this source, so a channel gets registered only if its
// pair is handed over here.
void AddChannelUnits(AddUnit add) {
    add(ServiceUnit{&startRefund, &endRefund});
    add(ServiceUnit{&startUnionPay, &endUnionPay});
    add(ServiceUnit{&startPlatform, &endPlatform});
}

}  // namespace qwt::pay
