#pragma once
// The payment core's tests: the withholding core's test environment (test host, globalsvc, the
// program folder's database, the stand-in), the payment service registered with the factory, and
// fake income families whose declaration records live in memory behind the same interface the
// real families offer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/intf/pay.h"
#include "kernel/intf/paydeclare.h"
#include "kernel/rendezvous.h"
#include "pay/core/k7/k7manager.h"
#include "testing/support/env.h"
#include "testing/support/net.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::pay::test {

using testsupport::TestEnv;
using testsupport::TestNet;

// A declaration record of any family.
class TFakeDeclareInfo : public TQWT_DeclareInfo {
public:
    explicit TFakeDeclareInfo(const std::string& bblb) { setBBLB(bblb); }
};

// A record declared successfully and left to pay: SBBZ 2, SBFKBZ 3, KKFKBZ 0, SBRS 1.
inline ComPtr<IQWT_DeclareInfo> Declared(const std::string& bblb, const std::string& wysbh, const std::string& sdyf,
                                         const std::string& sbxh = {}, std::int32_t sybz = 1) {
    auto r = makeCom<TFakeDeclareInfo>(bblb);
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetWYSBH(wysbh);
    r->SetSDYF(sdyf);
    r->SetSBBZ(2);
    r->SetSBFKBZ(3);
    r->SetKKFKBZ(0);
    r->SetSBRS(1);
    r->SetSBXH(sbxh);
    r->SetSYBZ(sybz);
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(r.get()));
}

// An income family with its records in memory; counts what it was asked.
class TFakeFamily : public ComObject<IPayDeclareFamily> {
public:
    std::vector<ComPtr<IQWT_DeclareInfo>> records;
    int saves = 0, feedbacks = 0;
    bool failLoad = false, failSave = false;
    // Feedback sets these flags on the record asked (none: left as it was).
    int feedbackKKFKBZ = -1;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    std::int32_t LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) override;
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo*) override;
    std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView*) override;
    // Counts the asks; the payment flag stays as the test set it.
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo*, IProgressView*) override {
        ++paymentResultCalls;
        return 0;
    }
    int paymentResultCalls = 0;

private:
    std::string failure_;
};

// Registers a fake family under the category's service name (none withdraws it).
void InstallFamily(const Guid& family, TFakeFamily* fake);
// Withdraws every family and empties the agent's payment tables.
void ResetPayment();
// A new payment service, registered with the factory as the live one.
ComPtr<TTaxPayK7Manager> NewK7Manager();

// Text of a batch's field through its published properties.
std::string Prop(IBusinessObject* o, const char* name);

#define QWT_REQUIRE_PAYENV()                   \
    do {                                       \
        QWT_REQUIRE_TESTENV();                   \
        ::qwt::pay::test::ResetPayment();      \
    } while (0)

}  // namespace qwt::pay::test
