#pragma once
// A JSON request of the host's services to the tax servers over the cloud channel: refused after
// an offline login, the agent's registration number and department added, the answer capped and
// read, and its "data" handed back (a data text holding JSON is read as well). Every refusal is a
// CloudRefusal whose text the user reads; RunRefusable turns one into -1 and the error information.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/info/errorinfo.h"
#include "kernel/log.h"

namespace qwt {

class CloudRefusal : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CloudPostTexts {
    std::string offline;  // refused after an offline login
    std::string failed;   // put before the network's reason
    std::string subject;  // what the answer is, in "税务局端返回的…格式不正确。"
    bool needsCompany = true;  // refused as offline also when no company manager is there
};

// Raises CloudRefusal; the answer is refused past maxAnswerBytes.
nlohmann::ordered_json PostCloudData(const char* serviceCode, nlohmann::ordered_json request,
                                     const CloudPostTexts& texts, std::size_t maxAnswerBytes = 32u << 20);

// Runs body as the operation of a service: 0, or -1 with the reason in error (a refusal logged as
// a warning, any other failure as an error), both logged under "[scope]".
template <class F>
std::int32_t RunRefusable(TErrorInfo* error, const std::string& scope, F&& body) {
    TraceScope trace(scope);
    error->Reset();
    try {
        body();
        return 0;
    } catch (const CloudRefusal& e) {
        LogWarning("[" + scope + "]" + e.what());
        error->SetError(1, e.what());
    } catch (const std::exception& e) {
        LogError("[" + scope + "]" + e.what());
        error->SetError(1, e.what());
    }
    return -1;
}

}  // namespace qwt
