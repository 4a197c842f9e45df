#pragma once
// A payee as the collection screen gathers it (not saved): resident identity card, Chinese
// nationality, employee hired on 2020-03-01. The register's own tests, the report tests and the
// screen's tests share it.
#include <string>

#include "kernel/intf/payees.h"
#include "kernel/rtl/datetime.h"

namespace qwt::payees::test {

inline ComPtr<INsrItem> NewCollectedPayee(ITaxNsrManager* m, const std::string& xm, const std::string& zzhm) {
    ComPtr<INsrItem> p;
    m->NewNsrItem(p);
    p->SetXM(xm);
    p->SetZZLX("201");
    p->SetZZHM(zzhm);
    p->SetGJ("156");
    p->SetRZSGLX(10);
    p->SetRZSGRQ(encodeDate(2020, 3, 1));
    p->SetSFKCJCFY(1);
    return p;
}

// The register's record of a payee saved before (by its NSRID); none when it holds none.
inline ComPtr<INsrItem> HeldPayee(ITaxNsrManager* m, INsrItem* saved) {
    std::string id;
    saved->GetNSRID(id);
    ComPtr<INsrItem> out;
    m->GetNsrItemByNsrid(id, out);
    return out;
}

}  // namespace qwt::payees::test
