/*
 * Builds a record in three letter-coded steps: the environment's agent and month, the item and
 * income, then the payee's id and object when one is given.
 */
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

ComPtr<TTestTaxItem> NewRecord(INsrItem* payee, const std::string& sdxm, Currency sre) {
    auto r = makeCom<TTestTaxItem>();
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetSDYF(TestEnv::Month);
    r->SetKJYF("201902");
    r->SetSDXM(sdxm);
    r->SetSRE(sre);
    if (payee) {
        std::string id;
        payee->GetNSRID(id);
        r->SetNSRID(id);
        r->SetNsrItem(payee);
    }
    return r;
}

}  // namespace qwt::wagetax::test
