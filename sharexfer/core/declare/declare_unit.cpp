/*
 * Registers the restricted-share services with the kernel and supplies the payment family for
 * report category SB0636. AddShareXferUnits hands over start and end function pairs; the start
 * functions register a class descriptor and the matching end functions withdraw it. The
 * descriptors are file-level constants because registration takes their addresses, so they must
 * outlive it. The payment family reaches the declaration manager through a getter function.
 */
#include "sharexfer/core/units.h"

#include <exception>
#include <stdexcept>

#include "kernel/bo/declare/payfamily.h"
#include "kernel/intf/paydeclare.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/declare/declaremanager.h"
#include "sharexfer/core/managers/xsgmgr.h"

namespace qwt::sharexfer {

namespace {

ComPtr<IQWT_DeclareManager> xsgPayManager() {
    try {
        // A getter that throws becomes an empty pointer here, so no exception leaves this
        // function; the base class is given the message for a missing manager.
        return ComPtr<IQWT_DeclareManager>(GetXSGDeclareManager().get());
    } catch (const std::exception&) {
        return {};
    }
}

// The payment core's view of the family's declarations: the declaration manager's own operations.
class TPayFamilyXSG : public TPayDeclareFamily {
public:
    TPayFamilyXSG() : TPayDeclareFamily(&xsgPayManager, "创建限售股转让所得申报管理接口失败！") {}
};

const ServiceClass DeclareManagerClass{"TQWT_XSGZR_DeclareManager", &createInstanceOf<TQWT_XSGZR_DeclareManager>};
const ServiceClass ItemManagerClass{"TQWT_FLSD_XSGMgr", &createInstanceOf<TQWT_FLSD_XSGMgr>};
const ServiceClass PayFamilyClass{"TPayFamilyXSG", &createInstanceOf<TPayFamilyXSG>};

void startDeclareManager() { RegisterServiceClass<IQWT_XSGZR_DeclareManager>(&DeclareManagerClass); }
void endDeclareManager() { UnregisterServiceClass<IQWT_XSGZR_DeclareManager>(); }
void startItemManager() { RegisterServiceClass<IQWT_FLSD_XSGMgr>(&ItemManagerClass); }
void endItemManager() { UnregisterServiceClass<IQWT_FLSD_XSGMgr>(); }
void startPayFamily() { RegisterServiceClassByName(PayFamilySB0636.toString(), &PayFamilyClass); }
void endPayFamily() { UnregisterServiceClassByName(PayFamilySB0636.toString()); }
// Nothing to start; this unit exists for its end, which releases the services.
void startAccess() {}
void endAccess() { ReleaseShareXferServices(); }

}  // namespace

ComPtr<IPayDeclareFamily> NewXSGPayFamily() { return makeCom<TPayFamilyXSG>(); }

void AddShareXferUnits(void (*add)(const ServiceUnit& unit)) {
    add({&startAccess, &endAccess});
    add({&startDeclareManager, &endDeclareManager});
    add({&startItemManager, &endItemManager});
    add({&startPayFamily, &endPayFamily});
}

}  // namespace qwt::sharexfer
