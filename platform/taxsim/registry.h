#pragma once
// What a handler of the stand-in sees and answers: one request of one channel, already taken out
// of its envelope (form fields, decrypted and unzipped files, JSON body, decoded headers), and an
// answer that the channel puts back into its own envelope. Handlers are registered by channel
// and service code; later work adds the business answers through the same registry.
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qwt::taxsim {

enum class Channel { Xml, Json, Cloud, Risk };

// "xml", "json", "cloud", "risk".
const char* channelName(Channel channel);
bool channelFromName(std::string_view name, Channel& out);

// Result codes the stand-in itself answers with (texts, as they travel).
inline constexpr const char* kCodeProcessing = "10042";      // still processing: poll again
inline constexpr const char* kCodeTokenExpired = "19008";
inline constexpr const char* kCodeTokenInvalid = "19009";
inline constexpr const char* kCodeBadRequest = "10400";      // JSON body unreadable
inline constexpr const char* kCodeUnknownService = "10404";  // no handler for the service code
inline constexpr const char* kCodeUnknownSerial = "10044";   // feedback for a serial never seen
inline constexpr const char* kCodeXmlDecrypt = "9001";       // XML body could not be decrypted
inline constexpr const char* kCodeXmlUnzip = "9002";         // XML body could not be unzipped
inline constexpr const char* kCodeXmlBadForm = "9999";       // XML form lacks what it needs

struct SimFile {
    std::string name;  // bare file name (XML: relative path inside the request zip)
    std::string data;  // bytes
};

struct SimRequest {
    Channel channel = Channel::Json;
    std::string code;  // service or action code, as sent
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // values percent-decoded
    std::vector<std::pair<std::string, std::string>> fields;   // XML form text fields, in order
    std::vector<SimFile> files;                                // XML request files
    std::string text;                                          // JSON channels: the body as text
    nlohmann::ordered_json body;                               // JSON channels: the parsed body
    std::string serial;     // YBLSH / "yblsh"; empty for a plain request
    bool feedback = false;  // a feedback request for serial (the original request is shown)
    int poll = 0;           // the number of this feedback request for serial (1 = the first)

    // Case-insensitive look-ups; empty when absent.
    std::string header(std::string_view name) const;
    std::string field(std::string_view name) const;
    // The login token: header "token", or the XML form field "token" when there is no header.
    std::string token() const;
};

struct SimAnswer {
    bool success = true;
    // Still processing (the feedback exchange polls again): JSON "10042" with type SUCCESS,
    // XML GGCWDM "10042", tax-risk type FAIL with code "10042".
    bool processing = false;
    std::string code;     // JSON "errorCode" / tax-risk "code" / XML GGCWDM (blank = success)
    std::string message;  // "errorMessage" / "content" / GGCWXX
    std::string reason;   // "reason" / "cause"
    nlohmann::ordered_json data;  // JSON channels: member "data" when not null
    std::vector<SimFile> files;   // XML: answer files besides "SB_HEAD.xml"
    bool withHead = true;         // XML: whether "SB_HEAD.xml" is added
    // XML: the bytes of "SB_HEAD.xml" exactly as given, in place of the one made of code and
    // message (lets a test send a broken or odd head file).
    std::optional<std::string> rawHead;
    bool nullCode = false;        // JSON and cloud: "errorCode" goes as null
    // JSON and cloud: "type" as given in place of SUCCESS / FAIL (the servers refuse a declaration
    // with "ERROR").
    std::string type;
    // JSON channels: the whole body exactly as given (lets a test send non-JSON or odd answers).
    std::optional<std::string> rawBody;
    // JSON channels: the HTTP status; anything but 200 is a failure of the network, not an answer.
    int httpStatus = 200;

    static SimAnswer ok(nlohmann::ordered_json data = nullptr);
    static SimAnswer fail(std::string code, std::string message, std::string reason = {});
    static SimAnswer stillProcessing();
    static SimAnswer unknownService(const std::string& code);
};

class SimState;

// Durable key-value state the handlers may keep between requests (declarations sent, paid, ...),
// and the stand-in's own tables of the returns it took (the state's, see state.h).
class SimContext {
public:
    virtual ~SimContext() = default;
    virtual std::string get(const std::string& key) = 0;
    virtual void put(const std::string& key, const std::string& value) = 0;
    virtual SimState& store() = 0;
};

using Handler = std::function<SimAnswer(const SimRequest&, SimContext&)>;

// Handlers by channel and service code (codes compared without regard to case). A JSON-channel
// code without a handler of its own falls back to the cloud channel's, and the other way round:
// both channels speak the same envelope.
class HandlerRegistry {
public:
    void add(Channel channel, const std::string& code, Handler handler);
    void addEverywhere(const std::string& code, const Handler& handler);
    void remove(Channel channel, const std::string& code);
    // Empty function when none.
    Handler find(Channel channel, const std::string& code) const;

private:
    mutable std::shared_mutex mutex_;
    std::map<std::pair<Channel, std::string>, Handler> handlers_;
};

// The test codes: ECHO (the request back), FAIL ("1001" "测试失败"), NOREASON ("10016" with no
// message), SLOW (still processing until the second feedback request), TOKEN ("19009" with an
// empty message unless the token is "good-token"), EXPIRED ("19008") on every channel; NOHEAD (no "SB_HEAD.xml") and BLANK (blank
// GGCWDM) on the XML channel; NULLCODE (success with "errorCode": null, the request's body back)
// on the JSON and cloud channels.
void RegisterTestHandlers(HandlerRegistry& registry);

inline constexpr const char* kGoodToken = "good-token";

}  // namespace qwt::taxsim
