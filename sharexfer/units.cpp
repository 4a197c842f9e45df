/*
 * Registers the share transfer services with the kernel and gives the payment core a thin adapter
 * over the declaration manager. AddShareXferUnits hands out pairs of functions: the start function
 * registers a class descriptor and the end function takes that registration back. The adapter
 * keeps no state of its own, so an instance from NewXSGPayFamily behaves like one made through the
 * registered class.
 */
#include "sharexfer/units.h"

#include <stdexcept>

#include "kernel/intf/paydeclare.h"
#include "sharexfer/access.h"
#include "sharexfer/declare/declaremanager.h"
#include "sharexfer/manager/xsgmgr.h"

namespace qwt::sharexfer {

namespace {

// The payment core's view of the family's declarations: the declaration manager's own operations.
class TPayFamilyXSG : public ComObject<IPayDeclareFamily> {
public:
    // The manager is fetched anew on each call, so the adapter holds no reference to it between
    // calls.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { GetXSGDeclareManager()->GetErrorInfo(out); }
    std::int32_t LoadDataList(std::int32_t unused, ComPtr<IQWT_DeclareInfos>& list) override {
        return GetXSGDeclareManager()->LoadDataList(unused, list);
    }
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info) override {
        return GetXSGDeclareManager()->SaveDeclareInfo(info);
    }
    std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) override {
        return GetXSGDeclareManager()->FeedBack(info, progress);
    }
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) override {
        return GetXSGDeclareManager()->GetTaxPaymentResult(info, progress);
    }
};

const ServiceClass DeclareManagerClass{"TQWT_XSGZR_DeclareManager", &createInstanceOf<TQWT_XSGZR_DeclareManager>};
const ServiceClass ItemManagerClass{"TQWT_FLSD_XSGMgr", &createInstanceOf<TQWT_FLSD_XSGMgr>};
const ServiceClass PayFamilyClass{"TPayFamilyXSG", &createInstanceOf<TPayFamilyXSG>};

void startDeclareManager() { RegisterServiceClass<IQWT_XSGZR_DeclareManager>(&DeclareManagerClass); }
void endDeclareManager() { UnregisterServiceClass<IQWT_XSGZR_DeclareManager>(); }
void startItemManager() { RegisterServiceClass<IQWT_FLSD_XSGMgr>(&ItemManagerClass); }
void endItemManager() { UnregisterServiceClass<IQWT_FLSD_XSGMgr>(); }
// Registered under a name string, not under its interface as the two managers are; the end
// function has to build the same string to find the entry again.
void startPayFamily() { RegisterServiceClassByName(PayFamilySB0636.toString(), &PayFamilyClass); }
void endPayFamily() { UnregisterServiceClassByName(PayFamilySB0636.toString()); }
void startAccess() {}
void endAccess() { ReleaseShareXferServices(); }

}  // namespace

ComPtr<IPayDeclareFamily> NewXSGPayFamily() { return makeCom<TPayFamilyXSG>(); }

void AddShareXferUnits(void (*add)(const ServiceUnit& unit)) {
    // The access unit is listed for its end function alone, as its start is empty.
    add({&startAccess, &endAccess});
    add({&startDeclareManager, &endDeclareManager});
    add({&startItemManager, &endItemManager});
    add({&startPayFamily, &endPayFamily});
}

}  // namespace qwt::sharexfer
