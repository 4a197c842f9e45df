#pragma once
// The payment channels' requests: a JSON text posted under a service code through the cloud (or
// JSON) network manager, the answer's body and the manager's error information handed back, and
// the readers of the answers' loosely typed members.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/net.h"
#include "kernel/rtl/currency.h"

namespace qwt::pay {

using cjson = nlohmann::ordered_json;

struct CloudAnswer {
    std::int32_t result = -1;  // HttpPost's: 0 delivered and accepted
    std::string body;          // the answer's body, also after a refusal
    std::int32_t errorCode = 0;
    std::string errorMessage;  // the network manager's
    // Copies the network manager's error information (code and text).
    void copyErrorTo(IErrorInfo* error) const { error->SetError(errorCode, errorMessage); }
};
// Raises ServiceError when the manager cannot be had.
CloudAnswer PostCloud(const std::string& code, const std::string& request);
CloudAnswer PostJson(const std::string& code, const std::string& request);
// HttpPost's results that mean the request never got an answer.
bool IsTransportFailure(std::int32_t result);

// The body as JSON; null when it is none.
cjson ParseAnswer(const std::string& body);
// A member as text: strings as they stand, null and absent members empty, other values as JSON.
std::string JsonText(const cjson& obj, const char* member);
// Empty, or the text "null" (without regard to case).
bool IsEmptyOrNull(const std::string& text);
// A member as money: a number or a decimal text (blanks trimmed); absent, null or blank is 0, and
// anything else that is not an amount within the limit raises PayRefusal naming the member.
Currency JsonMoney(const cjson& obj, const char* member);
// An amount owed: as JsonMoney, and below zero raises PayRefusal too.
Currency JsonArrears(const cjson& obj, const char* member);

// The view given, or the do-nothing view.
ComPtr<IProgressView> ViewOrDefault(IProgressView* progress);
// Finishes a progress view on every way out; toEnd first sets it to its maximum and lets the user
// interface catch up.
class ProgressCloser {
public:
    explicit ProgressCloser(IProgressView* view, bool toEnd = false) : view_(view), toEnd_(toEnd) {}
    ~ProgressCloser();
    ProgressCloser(const ProgressCloser&) = delete;
    ProgressCloser& operator=(const ProgressCloser&) = delete;

private:
    IProgressView* view_;  // not owned; the caller holds it for the closer's life
    bool toEnd_;
};
// The income month of the system's business information ("yyyyMM").
std::string CurrentIncomeMonth();

}  // namespace qwt::pay
