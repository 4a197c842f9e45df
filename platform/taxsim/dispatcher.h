#pragma once
// The envelopes of the channels, independent of the HTTP server: takes one POST (path, headers,
// body or form parts), opens its envelope, runs the handler of its service code and wraps the
// answer in the envelope of the same channel.
//
// Which channel a POST belongs to:
//   - a multipart/form-data body: the XML channel (any path); the code is the field ACTION_CODE;
//   - otherwise a JSON body, by the first segment of the path: "sxfw" the tax-risk channel,
//     "cloud" (and the cloud feedback path "/doza/synfk") the cloud channel, anything else the
//     JSON channel. The code is the body's member "serviceCode" when present, otherwise the last
//     segment of the path ("/json/ECHO" -> "ECHO").
// Asynchronous exchanges: a JSON body with "yblsh" (an XML form with YBFK "N" and a YBLSH) opens
// the exchange under that serial; a JSON POST to a path ending in "synfk", or a body holding only
// a known "yblsh", is a feedback request (XML: YBFK "Y"), answered by the handler of the original
// request with SimRequest::feedback set and poll counting the feedback requests.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/taxsim/registry.h"
#include "platform/taxsim/state.h"

namespace qwt::taxsim {

struct FormPart {
    std::string name;
    std::string fileName;  // empty for a text field
    std::string contentType;
    std::string data;
};

struct HttpIn {
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    bool multipart = false;
    std::string body;              // non-multipart
    std::vector<FormPart> parts;   // multipart, in order
};

struct HttpOut {
    int status = 200;
    std::string contentType;
    std::string body;
};

struct DispatchLimits {
    std::uint64_t maxUnzipBytes = 256ull << 20;  // unpacked request files per request
};

class Dispatcher {
public:
    // tempRoot: a folder for the request and answer files of one exchange (removed after each).
    Dispatcher(HandlerRegistry& registry, SimState& state, std::string fileKey, std::string tempRoot,
               DispatchLimits limits = {});

    HttpOut post(const HttpIn& in);

    // POST /_sim/script: a scripted XML answer for an action code, which takes the place of the
    // code's handler until removed or reset. The body, JSON:
    //   {"code": "6012", "head": "<raw SB_HEAD.xml text>" | null, "files": [{"name", "data"}]}
    //   a missing or null "head" answers without "SB_HEAD.xml";
    //   {"code": "6012", "remove": true} drops the script of the code.
    // False with a message when the body is not such an object.
    bool script(const std::string& body, std::string& error);
    void clearScripts();

    // GET /_sim/last and /_sim/count.
    std::string lastRecord();
    std::string countRecord(const std::string& code, const std::string& channel);

    // Percent-decodes %XX sequences (others stay as they are).
    static std::string percentDecode(const std::string& text);
    // The multipart/form-data answer of the XML channel; contentType gets the boundary.
    static std::string buildForm(const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::string* data, const std::string& dataName, std::string& contentType);
    static std::string sbHeadXml(const std::string& code, const std::string& message);

private:
    HttpOut postXml(const HttpIn& in);
    HttpOut postJson(const HttpIn& in);
    SimAnswer run(const SimRequest& req);
    HttpOut renderJson(const SimRequest& req, const SimAnswer& answer);
    HttpOut renderXml(const SimRequest& req, const SimAnswer& answer, bool encrypt);
    void remember(const SimRequest& req);

    HandlerRegistry& registry_;
    SimState& state_;
    std::string fileKey_;
    std::string tempRoot_;
    DispatchLimits limits_;
    std::mutex scriptsMutex_;
    std::map<std::string, SimAnswer> scripts_;  // XML answers by upper-case action code
};

}  // namespace qwt::taxsim
