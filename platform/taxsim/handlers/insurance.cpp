// The stand-in's answers for the insurance information platform's exchanges: the identity
// credential (NO005, cloud channel), the download of the month's health-insurance policies (NO009)
// and pension records (NO010), and the upload of the month's schedules (J025, J061), the last four
// on the tax-insurance service platform's channel.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {

using ojson = nlohmann::ordered_json;

SimAnswer credential(const SimRequest&, SimContext&) { return SimAnswer::ok("stub-credential"); }
SimAnswer policies(const SimRequest&, SimContext&) { return SimAnswer::ok(ojson::array()); }
SimAnswer upload(const SimRequest&, SimContext&) { return SimAnswer::ok(); }

}  // namespace

void RegisterInsuranceHandlers(HandlerRegistry& registry) {
    registry.add(Channel::Cloud, "NO005", credential);
    registry.add(Channel::Risk, "NO009", policies);
    registry.add(Channel::Risk, "NO010", policies);
    registry.add(Channel::Risk, "J025", upload);
    registry.add(Channel::Risk, "J061", upload);
}

}  // namespace qwt::taxsim
