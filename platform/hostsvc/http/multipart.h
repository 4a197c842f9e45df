#pragma once
// The wire forms the client speaks: multipart/form-data bodies (built for form posts, read from
// the server's answers) and the header values that carry the request identity.
#include <string>
#include <string_view>
#include <vector>

namespace qwt::http {

// One part of a form: a text field, or a file whose bytes are read when the form is encoded.
struct FormPart {
    std::string name;
    std::string value;     // text fields
    std::string fileName;  // file parts: the file on disk; empty for text fields
    bool isFile() const { return !fileName.empty(); }
};

// A random boundary that occurs in none of the given bodies.
std::string NewBoundary(const std::vector<std::string_view>& bodies);

// Encodes the parts in order. Files are read now; false (and the file in failedFile) when one
// cannot be read. contentType receives the header value with the boundary.
bool EncodeForm(const std::vector<FormPart>& parts, std::string& body, std::string& contentType,
                std::string* failedFile = nullptr);

// A part of a received multipart body.
struct ReceivedPart {
    std::string name;
    std::string fileName;     // from the disposition's filename, may be empty
    std::string contentType;  // as sent, may be empty
    std::string body;
    bool hasFileName = false;
};

// The boundary of a "multipart/..." content type; empty when it is not multipart.
std::string MultipartBoundary(std::string_view contentType);

// Splits a multipart body. False when it is damaged (no closing boundary, a part without headers,
// more parts than any answer holds);
// parts then holds what was read before the damage.
bool ParseMultipart(std::string_view body, std::string_view boundary, std::vector<ReceivedPart>& parts);

// A header value safe on the wire: printable ASCII stays as it is; any other byte (line breaks,
// UTF-8 of Chinese text) and "%" make the whole value percent-encoded UTF-8.
std::string EncodeHeaderValue(std::string_view value);
// The reverse, for the tests and the server side of the tests.
std::string DecodeHeaderValue(std::string_view value);

// True for a header name made only of token characters.
bool IsValidHeaderName(std::string_view name);

}  // namespace qwt::http
