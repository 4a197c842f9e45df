#pragma once
// The classified-income tests run on the withholding core's test environment (test host,
// globalsvc with the code dictionaries on the program folder's database, payeecore, the agent
// and months set). Here: a record's messages, amounts by property name, and a record of the
// environment's agent and month.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "classinc/core/managers/families.h"
#include "kernel/getters.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_deduct.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"

namespace qwt::classinc::test {

using testsupport::ClearLookupPayees;
using testsupport::LookupCalls;
using testsupport::LookupPayee;
using testsupport::money;
using testsupport::NewPayee;
using testsupport::RegisterLookupPayee;
using testsupport::TestEnv;

#define QWT_REQUIRE_CIENV() QWT_REQUIRE_TESTENV()

// The four managers and the category manager are the factory's instances of their GUIDs, as
// classinccore registers them, once per process.
inline bool RegisterFLSDServices() {
    static bool done = false;
    if (done) return true;
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) return false;
    for (const auto& entry : FLSDServiceTable())
        if (entry.cls) factory->RegisterService(*Guid::fromString(entry.guid), entry.cls->create().get());
    done = true;
    return true;
}

// Each message as "PropName|Type|ErrorMsg", in order.
inline std::vector<std::string> messageLines(IQWT_FLSD_TaxItem* r) {
    std::string text;
    r->GetErrorMsg(text);
    std::vector<std::string> out;
    if (text.empty()) return out;
    for (const auto& e : nlohmann::json::parse(text))
        out.push_back(e.value("PropName", "") + "|" + e.value("Type", "") + "|" + e.value("ErrorMsg", ""));
    return out;
}

// The property's value by name, as the record's text ("800.00").
inline std::string textOf(IBusinessObject* r, const char* prop) {
    std::string text;
    r->GetPropValueByName(prop, text);
    return text;
}

// The donation-method codes of the dictionary.
inline std::int32_t limitedDonationCode() {
    return GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict)->LZBLCode_30();
}
inline std::int32_t fullDonationCode() {
    return GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict)->LZBLCode_100();
}

// The environment's agent and month, the item and the income.
template <class Record>
ComPtr<Record> newRecord(const std::string& sdxm, const char* sre, const std::string& sdyf = TestEnv::Month) {
    auto r = makeCom<Record>();
    r->SetKJYWRID(TestEnv::AgentId);
    r->SetSDYF(sdyf);
    r->SetKJYF(sdyf);
    r->SetSDXM(sdxm);
    r->SetSRE(money(sre));
    return r;
}

// Makes the environment's agent a listed company (or not) for the test's life.
class ListedAgent {
public:
    explicit ListedAgent(bool listed) : agent_(GetGlobalKjywrInfo()) {
        if (agent_) agent_->SetSFSS(listed);
    }
    ~ListedAgent() {
        if (agent_) agent_->SetSFSS(false);
    }

private:
    ComPtr<IKjywrInfo> agent_;
};

}  // namespace qwt::classinc::test
