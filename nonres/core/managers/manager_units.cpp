// The classes of the thirteen item managers, which the registration hands to the factory, and the
// wage query the annual-bonus records read the month's wage through, set while the library runs.
#include "nonres/core/managers/employee_managers.h"
#include "nonres/core/managers/labour_managers.h"
#include "nonres/core/managers/nonlabour_managers.h"
#include "nonres/core/managers/registration.h"
#include "nonres/core/units.h"

namespace qwt::nonres {

namespace {

// The one argument is both pasted into identifiers and turned into text, so it must be the exact
// suffix of a manager class. For example, LGH defines LGHManagerClass, named
// "TQWT_FJM_TaxItemManagerLGH" and created through createInstanceOf of that class. The switch
// below relies on the pasted constant names.
#define QWT_FJM_MANAGER_CLASS(NAME)                                            \
    const ServiceClass NAME##ManagerClass{"TQWT_FJM_TaxItemManager" #NAME, \
                                          &createInstanceOf<TQWT_FJM_TaxItemManager##NAME>};
QWT_FJM_MANAGER_CLASS(WJRZCGZXJ)
QWT_FJM_MANAGER_CLASS(WJRYSYJJ)
QWT_FJM_MANAGER_CLASS(JCLDHTYCXBC)
QWT_FJM_MANAGER_CLASS(GPQQXQSR)
QWT_FJM_MANAGER_CLASS(LWBC)
QWT_FJM_MANAGER_CLASS(GCSD)
QWT_FJM_MANAGER_CLASS(TXQSYFSD)
QWT_FJM_MANAGER_CLASS(LGH)
QWT_FJM_MANAGER_CLASS(QTCCZL)
QWT_FJM_MANAGER_CLASS(CCZRSD)
QWT_FJM_MANAGER_CLASS(ORSD)
QWT_FJM_MANAGER_CLASS(QNJ)
QWT_FJM_MANAGER_CLASS(SSDYXSYYLJ)
#undef QWT_FJM_MANAGER_CLASS

void startWageQuery() { SetWageQuery(NewManagerWageQuery()); }
// Setting null replaces the query installed at the start, so nothing obtained through this library
// stays set after it has finished.
void endWageQuery() { SetWageQuery(nullptr); }

}  // namespace

// The pointers refer to constants at namespace scope, so they stay valid after the call and the
// caller must not free them. A new ManagerKind needs both a macro line above and a case here.
const ServiceClass* PerTypeManagerClass(ManagerKind kind) {
    switch (kind) {
        case ManagerKind::WJRZCGZXJ: return &WJRZCGZXJManagerClass;
        case ManagerKind::WJRYSYJJ: return &WJRYSYJJManagerClass;
        case ManagerKind::JCLDHTYCXBC: return &JCLDHTYCXBCManagerClass;
        case ManagerKind::GPQQXQSR: return &GPQQXQSRManagerClass;
        case ManagerKind::LWBC: return &LWBCManagerClass;
        case ManagerKind::GCSD: return &GCSDManagerClass;
        case ManagerKind::TXQSYFSD: return &TXQSYFSDManagerClass;
        case ManagerKind::LGH: return &LGHManagerClass;
        case ManagerKind::QTCCZL: return &QTCCZLManagerClass;
        case ManagerKind::CCZRSD: return &CCZRSDManagerClass;
        case ManagerKind::ORSD: return &ORSDManagerClass;
        case ManagerKind::QNJ: return &QNJManagerClass;
        case ManagerKind::SSDYXSYYLJ: return &SSDYXSYYLJManagerClass;
    }
    // A kind without a case ends here. Registration and unregistration both test for null and pass
    // over such a kind.
    return nullptr;
}

// The two functions go in as one unit, which keeps the setting of the wage query paired with its
// clearing.
void AddWageQueryUnits(AddUnit add) { add(ServiceUnit{&startWageQuery, &endWageQuery}); }

}  // namespace qwt::nonres
