#pragma once
// The non-resident records' tests run on the withholding core's test environment (test host,
// globalsvc with the code dictionaries on the program folder's database, payeecore, the agent
// and months set, the income-item dictionary loaded). Here: amounts from text, a record's
// messages, and a fresh record of the environment's agent and month.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/intf/nonres.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"

namespace qwt::nonres::test {

using testsupport::LookupCalls;
using testsupport::LookupPayee;
using testsupport::money;
using testsupport::NewPayee;
using testsupport::QueryRows;
using testsupport::RegisterLookupPayee;
using testsupport::TestEnv;

#define QWT_REQUIRE_NRENV() QWT_REQUIRE_TESTENV()

// A record's ErrorMsg as JSON: an empty array when there is none.
inline nlohmann::json messages(IQWT_FJM_TaxItem* r) {
    std::string text;
    r->GetErrorMsg(text);
    return text.empty() ? nlohmann::json::array() : nlohmann::json::parse(text);
}

// Each message as "PropName|Type|ErrorMsg", in order.
inline std::vector<std::string> messageLines(IQWT_FJM_TaxItem* r) {
    std::vector<std::string> out;
    for (const auto& e : messages(r))
        out.push_back(e.value("PropName", "") + "|" + e.value("Type", "") + "|" + e.value("ErrorMsg", ""));
    return out;
}

// Fills a record with the environment's agent and months, the item, the income and the payee
// (none leaves the payee out).
template <class Record>
void fillRecord(Record& r, INsrItem* payee, const std::string& sdxm, Currency sre,
                const std::string& sdyf = TestEnv::Month) {
    r.SetKJYWRID(TestEnv::AgentId);
    r.SetSDYF(sdyf);
    r.SetKJYF("201902");
    r.SetSDXM(sdxm);
    r.SetSRE(sre);
    if (payee) {
        std::string id;
        payee->GetNSRID(id);
        r.SetNSRID(id);
        r.SetNsr(payee);
    }
}

}  // namespace qwt::nonres::test
