// The tax servers' JSON answers as the managers read them: the answer members (type, error code,
// message, reason), single members by name, the validity test and the request built from a text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "net/netjsoncore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qwt::JsonAnswer answer;
    bool tooDeep = false;
    const bool parsed = qwt::ParseJsonAnswer(text, answer, &tooDeep);
    if (parsed && tooDeep) __builtin_trap();
    (void)qwt::JsonMemberText(text, "errorCode");
    (void)qwt::JsonMemberText(text, "data");
    const bool valid = qwt::IsJsonText(text);
    if (parsed && !valid) __builtin_trap();
    try {
        (void)qwt::BuildJsonRequestText(text, qwt::JsonMode::First, "1");
    } catch (const std::exception&) {
        // Not an object: refused.
    }
    return 0;
}
