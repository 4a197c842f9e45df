#pragma once
// What the identity and declaration-password services share: one JSON request through the
// JSON network manager of the global-variables service, and the wiping of secrets in memory.
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt::appsvc {

// The answer of one request: the member "data" (null when it had none) or the failure's text.
struct JsonReply {
    bool ok = false;
    std::int32_t code = -1;   // the network manager's result (0 on success)
    std::string errorCode;    // the server's "errorCode" when it answered with a failure
    std::string message;      // the reason of a failure, as the user is shown it
    nlohmann::ordered_json data;
};

// Posts body (a JSON object; "serviceCode" is set to code) as the service code's request.
// Requests of the services are serialised: the network managers keep per-request state.
JsonReply PostServiceJson(const std::string& code, nlohmann::ordered_json body, IProgressView* progress);

// Overwrites the bytes of a secret before it is dropped.
void WipeSecret(std::string& secret);

// The text of a member of a JSON object: strings unquoted, numbers as written, "" otherwise.
std::string JsonText(const nlohmann::ordered_json& object, const char* member);

}  // namespace qwt::appsvc
