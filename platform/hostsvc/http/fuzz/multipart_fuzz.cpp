// The tax servers' form answers: the input's first line is the answer's content type, the rest its
// body. The boundary is taken from the type, the body split into parts, and each part's header
// values decoded; a damaged body is refused, never read past.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hostsvc/http/multipart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = input.find('\n');
    const std::string_view type = input.substr(0, nl);
    const std::string_view body = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    std::string boundary = qwt::http::MultipartBoundary(type);
    if (boundary.empty()) boundary = "B";
    std::vector<qwt::http::ReceivedPart> parts;
    qwt::http::ParseMultipart(body, boundary, parts);
    for (const auto& p : parts) {
        (void)qwt::http::DecodeHeaderValue(p.name);
        (void)qwt::http::DecodeHeaderValue(p.body.substr(0, 256));
        // A value encoded for the wire decodes to itself.
        if (qwt::http::DecodeHeaderValue(qwt::http::EncodeHeaderValue(p.name)) != p.name) __builtin_trap();
    }
    return 0;
}
