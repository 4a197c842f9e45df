/*
 * Turns one HTTP post into a request record, answers it from a script or a registered handler, and
 * renders the result in the form its channel expects. A multipart post takes the XML path and
 * everything else the JSON path; both fill a SimRequest, record it, run it and render it. A
 * request with a serial number is stored before it runs, so that a later feedback request can
 * restore it and run it again with a poll number. Scripts live in memory behind a mutex, while
 * counts, stored requests and the last record live in the shared state. Exceptions that escape any
 * of these steps become a fixed error answer in post.
 */
#include "platform/taxsim/dispatcher.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/logmask.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/clock.h"
#include "platform/taxsim/secret.h"

namespace fs = std::filesystem;

namespace qwt::taxsim {

namespace {

constexpr const char* kJsonType = "application/json;charset=UTF-8";
// Bound on the body text kept in the last record, 65536 bytes; the request itself is handled in
// full.
constexpr std::size_t kLastBodyCap = 64 * 1024;

// A private folder for the files of one exchange, removed with everything in it.
class TempDir {
public:
    // Failure is not thrown: path_ stays empty and the caller has to ask ok() before using file(),
    // which would otherwise give a path relative to the working directory.
    explicit TempDir(const std::string& root) {
        std::error_code ec;
        fs::create_directories(root, ec);
        std::string pattern = (fs::path(root) / "x-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder for this user alone, so
        // exchanges running at the same time get separate folders.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    // Removal uses the error_code form because an exception leaving a destructor would end the
    // process; a failed removal is ignored.
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // One object owns one folder. A copy would remove it while the other still works in it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// Unpacked request files hold the returns' people: 0600 like the rest of the state.
bool writeFile(const std::string& file, const std::string& data) {
    const int fd = OpenPrivateFile(file, O_TRUNC);
    if (fd < 0) return false;
    // The result is held back so that close runs after a failed write too. The close result counts
    // as well, since some write errors only show there.
    const bool whole = WriteAll(fd, data);
    return ::close(fd) == 0 && whole;
}

// False means the file could not be opened, and data is then untouched. An empty file gives true
// with empty data.
bool readFile(const std::string& file, std::string& data) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    data = ss.str();
    return true;
}

// A bare file name that is safe inside our folder; empty when nothing usable is left.
std::string bareName(const std::string& name) {
    // Backslashes become slashes first, so both styles of path are cut alike: "C:\in\a.xml" and
    // "in/a.xml" both give "a.xml", and "in/" gives an empty name. A NUL is refused because the
    // system's file calls would end the name there.
    std::string n = replaceAll(name, "\\", "/");
    auto slash = n.find_last_of('/');
    if (slash != std::string::npos) n = n.substr(slash + 1);
    if (n == "." || n == ".." || n.find('\0') != std::string::npos) return {};
    return n;
}

// The query is cut off before splitting, so the last segment of "/cloud/synfk?x=1" is "synfk" and
// still matches the feedback path.
std::vector<std::string> pathSegments(const std::string& path) {
    std::string p = path;
    auto q = p.find('?');
    if (q != std::string::npos) p.resize(q);
    return split(p, "/", true);
}

// The first segment decides, except for the two-segment doza/synfk path; whatever matches no rule
// is the plain JSON channel. For a feedback request this is only a first choice, which postJson
// replaces with the channel of the stored request.
Channel channelForPath(const std::string& path) {
    auto segs = pathSegments(path);
    if (!segs.empty() && sameText(segs[0], "sxfw")) return Channel::Risk;
    if (!segs.empty() && sameText(segs[0], "cloud")) return Channel::Cloud;
    if (segs.size() == 2 && sameText(segs[0], "doza") && sameText(segs[1], "synfk")) return Channel::Cloud;
    return Channel::Json;
}

// Lets a caller read an identifier whether it was sent as text or as a number: "12" and 12 both
// give "12". Missing members, null, booleans, objects and arrays all give an empty text, so
// callers can't tell these cases apart. On an array the lookup finds nothing, which is also empty.
std::string memberText(const nlohmann::ordered_json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// The login token travels as header "token" (and, on the XML channel, as form field "token").
bool isTokenName(const std::string& name) { return sameText(name, "token"); }

// The original request of an asynchronous exchange, kept in the state as JSON. Its token is kept
// only as a digest: a feedback request brings its own.
std::string storeRequest(const SimRequest& req) {
    // Fields and headers are stored as arrays of pairs, not as objects, because their order and
    // repeated names have to survive. File data goes in as Base64 since JSON text can't hold
    // arbitrary bytes. Names and layout must stay in step with restoreRequest.
    nlohmann::ordered_json j;
    j["path"] = req.path;
    j["fields"] = nlohmann::ordered_json::array();
    for (const auto& [k, v] : req.fields) j["fields"].push_back({k, isTokenName(k) ? SecretDigest(v) : v});
    j["headers"] = nlohmann::ordered_json::array();
    for (const auto& [k, v] : req.headers) j["headers"].push_back({k, isTokenName(k) ? SecretDigest(v) : v});
    j["files"] = nlohmann::ordered_json::array();
    for (const auto& f : req.files) j["files"].push_back({{"name", f.name}, {"data", Base64EncodeStr(f.data)}});
    j["text"] = req.text;
    // With the replace handler, bytes that are not valid UTF-8 become a replacement character; the
    // default handler would throw and lose the whole exchange.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Overwrites path, fields, headers, files and text, and leaves the rest of req alone: code,
// channel, serial and poll are the caller's to set. Text that is not a JSON object changes
// nothing. A member of the wrong type throws, which ends in the catch of post.
void restoreRequest(const std::string& stored, SimRequest& req) {
    auto j = ParseBoundedJson<nlohmann::ordered_json>(stored);
    if (j.is_discarded() || !j.is_object()) return;
    req.path = j.value("path", req.path);
    req.fields.clear();
    for (const auto& p : j.value("fields", nlohmann::ordered_json::array()))
        if (p.is_array() && p.size() == 2) req.fields.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    req.headers.clear();
    for (const auto& p : j.value("headers", nlohmann::ordered_json::array()))
        if (p.is_array() && p.size() == 2) req.headers.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    req.files.clear();
    for (const auto& f : j.value("files", nlohmann::ordered_json::array()))
        req.files.push_back({f.value("name", ""), Base64DecodeStr(f.value("data", ""))});
    req.text = j.value("text", "");
    // The parsed body isn't stored separately; it is rebuilt from the text. With empty text, as on
    // the XML channel, req.body keeps what it had.
    if (!req.text.empty()) {
        auto body = ParseBoundedJson<nlohmann::ordered_json>(req.text);
        if (!body.is_discarded()) req.body = std::move(body);
    }
}

// The view of the state that a handler gets. The "h." prefix keeps handler keys apart from other
// keys in the same store: put("n", "1") writes "h.n". A handler going through store() works
// without the prefix. The state is held by reference and has to outlive this object.
class StateContext : public SimContext {
public:
    explicit StateContext(SimState& state) : state_(state) {}
    std::string get(const std::string& key) override { return state_.get("h." + key); }
    void put(const std::string& key, const std::string& value) override { state_.put("h." + key, value); }
    SimState& store() override { return state_; }

private:
    SimState& state_;
};

}  // namespace

Dispatcher::Dispatcher(HandlerRegistry& registry, SimState& state, std::string fileKey, std::string tempRoot,
                       DispatchLimits limits)
    : registry_(registry), state_(state), fileKey_(std::move(fileKey)), tempRoot_(std::move(tempRoot)),
      limits_(limits) {}

std::string Dispatcher::percentDecode(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decodes only a percent sign followed by two hex digits: "%41" gives 4 * 16 + 1 = 65, the
        // letter A. Anything else, such as "%4" at the end or "%zz", is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            // Skipping the two digits keeps this to a single pass: "%2541" gives "%41" and is not
            // decoded again. A plus sign stays a plus sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Dispatcher::sbHeadXml(const std::string& code, const std::string& message) {
    // Both values are escaped, so a message holding "<" or "&" can't break the document.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SB_HEAD><GGCW><GGCWDM>" + XmlEscape(code) +
           "</GGCWDM><GGCWXX>" + XmlEscape(message) + "</GGCWXX></GGCW></SB_HEAD>\n";
}

// Builds the multipart body and sets contentType. The two belong together, because the reader
// finds the boundary only in the content type. A null data pointer leaves the DATA part out; an
// empty string still sends the part, with no bytes in it.
std::string Dispatcher::buildForm(const std::vector<std::pair<std::string, std::string>>& fields,
                                  const std::string* data, const std::string& dataName, std::string& contentType) {
    std::string boundary;
    // A boundary that occurs inside a value would end that part early, so a new one is drawn until
    // none of the values holds it. The 12 random bytes become 24 hex digits after a 13-character
    // prefix, 37 characters in all and within the 70 that MIME allows.
    for (;;) {
        unsigned char rnd[12];
        RAND_bytes(rnd, sizeof rnd);
        boundary = "----qwtTaxSim";
        static const char* digits = "0123456789abcdef";
        for (unsigned char b : rnd) {
            boundary += digits[b >> 4];
            boundary += digits[b & 15];
        }
        bool clash = data && data->find(boundary) != std::string::npos;
        for (const auto& f : fields) clash = clash || f.second.find(boundary) != std::string::npos;
        if (!clash) break;
    }
    std::string out;
    for (const auto& [name, value] : fields) {
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
               "\"\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + value + "\r\n";
    }
    if (data) {
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"DATA\"; filename=\"" + dataName +
               "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        out += *data;
        out += "\r\n";
    }
    // The two extra dashes mark the end of the form; without them a reader would expect another
    // part.
    out += "--" + boundary + "--\r\n";
    contentType = "multipart/form-data; boundary=" + boundary;
    return out;
}

HttpOut Dispatcher::post(const HttpIn& in) {
    try {
        // Handler exceptions are already turned into answers in run, so what arrives in the catch
        // comes from reading, storing, recording or rendering. The answer there is JSON even for a
        // form request, and leaves out the exception's text.
        return in.multipart ? postXml(in) : postJson(in);
    } catch (const std::exception& e) {
        HttpOut out;
        out.status = 500;
        out.contentType = kJsonType;
        nlohmann::ordered_json j{{"type", "FAIL"}, {"errorCode", "10500"}, {"errorMessage", "服务端处理异常"}};
        out.body = j.dump();
        return out;
    }
}

// Sets or removes the canned answer for one code. The answer is built aside and put into scripts_
// at the very end, so a refused script leaves the earlier one in force.
bool Dispatcher::script(const std::string& body, std::string& error) {
    bool tooDeep = false;
    auto j = ParseBoundedJson<nlohmann::ordered_json>(body, &tooDeep);
    if (j.is_discarded() || !j.is_object()) {
        error = JsonRefusedText("脚本不是合法的JSON对象。", tooDeep);
        return false;
    }
    // Trimmed and upper-cased exactly as run does for its lookup; changing one side alone would
    // make scripts unreachable.
    const std::string code = upperCase(trim(memberText(j, "code")));
    if (code.empty()) {
        error = "脚本缺少code。";
        return false;
    }
    std::lock_guard lock(scriptsMutex_);
    auto remove = j.find("remove");
    // Only a real boolean true removes; the text "true" is passed over and the script is read as a
    // new answer. Removing a code that has no script also succeeds.
    if (remove != j.end() && remove->is_boolean() && remove->get<bool>()) {
        scripts_.erase(code);
        return true;
    }
    SimAnswer a;
    // Three cases: a text becomes the head file as it is, null or a missing member means an answer
    // without a head file, and any other type is refused.
    auto head = j.find("head");
    if (head != j.end() && head->is_string()) {
        a.rawHead = head->get<std::string>();
    } else if (head != j.end() && !head->is_null()) {
        error = "脚本的head必须是文本或null。";
        return false;
    } else {
        a.withHead = false;
    }
    auto files = j.find("files");
    if (files != j.end()) {
        if (!files->is_array()) {
            error = "脚本的files必须是数组。";
            return false;
        }
        for (const auto& f : *files) {
            if (!f.is_object() || !f.contains("name") || !f["name"].is_string()) {
                error = "脚本的文件缺少name。";
                return false;
            }
            // Missing or null data gives an empty file rather than an error, and a number is
            // written as its digits.
            a.files.push_back({f["name"].get<std::string>(), memberText(f, "data")});
        }
    }
    // A second script for the same code replaces the first.
    scripts_[code] = std::move(a);
    return true;
}

void Dispatcher::clearScripts() {
    std::lock_guard lock(scriptsMutex_);
    scripts_.clear();
}

// Finds the answer in order of precedence: a script on the XML channel, then the registered
// handler, then the unknown-service answer. It neither records nor stores, so callers do that
// beforehand.
SimAnswer Dispatcher::run(const SimRequest& req) {
    if (req.channel == Channel::Xml) {
        std::lock_guard lock(scriptsMutex_);
        auto it = scripts_.find(upperCase(trim(req.code)));
        // The answer is copied while the lock is held, so a script changed or cleared meanwhile
        // doesn't touch it. The lock ends with this block and isn't held while a handler runs.
        if (it != scripts_.end()) return it->second;
    }
    Handler h = registry_.find(req.channel, req.code);
    if (!h) return SimAnswer::unknownService(req.code);
    StateContext ctx(state_);
    try {
        return h(req, ctx);
    } catch (const std::exception& e) {
        return SimAnswer::fail("10500", std::string("服务端处理异常：") + e.what());
    }
}

namespace {

// What the record of a request shows hides what the client's logger hides (the kernel's one
// list): a member with a secret name keeps only that it was there, texts have their secrets masked.
void maskRemembered(nlohmann::ordered_json& j) {
    // Works in place on a copy made by remember. Under a secret name the whole value is replaced,
    // even an object or array; null and empty text stay, which shows that nothing was sent.
    // Recursion depth is bounded because the body came through ParseBoundedJson.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const auto& v = it.value();
            if (isSecretName(it.key()) && !v.is_null() && !(v.is_string() && v.get_ref<const std::string&>().empty()))
                it.value() = "******";
            else
                maskRemembered(it.value());
        }
    } else if (j.is_array()) {
        for (auto& e : j) maskRemembered(e);
    } else if (j.is_string() || j.is_number_integer()) {
        // Integers are checked by their digits too, and one that gets masked turns from a number
        // into a text.
        const std::string text = j.is_string() ? j.get<std::string>() : j.dump();
        std::string masked = maskSecrets(text);
        if (masked != text) j = std::move(masked);
    }
}

// A form field or header as the record shows it; the login token as its digest.
std::string rememberedValue(const std::string& name, const std::string& value) {
    // This test comes before the secret names so that a token shows as its digest and two requests
    // can be compared by it.
    if (isTokenName(name)) return SecretDigest(value);
    if (isSecretName(name)) return value.empty() ? value : std::string("******");
    return maskSecrets(value);
}

}  // namespace

// Counts the request and replaces the last record. It runs before the handler, so a request whose
// handler fails is still recorded. Feedback requests arrive here with the code of the stored
// request and count under it; a request refused before its code is known isn't counted.
void Dispatcher::remember(const SimRequest& req) {
    if (!req.code.empty()) state_.count(channelName(req.channel), req.code);
    nlohmann::ordered_json j;
    j["channel"] = channelName(req.channel);
    j["code"] = req.code;
    j["path"] = req.path;
    j["feedback"] = req.feedback;
    j["serial"] = req.serial;
    j["poll"] = req.poll;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    nlohmann::ordered_json order = nlohmann::ordered_json::array();
    for (const auto& [k, v] : req.fields) {
        // Declaration passwords are never kept; the record only says whether one came.
        fields[k] = rememberedValue(k, v);
        // The fields object holds one value per name, the last one sent. This list keeps every
        // name in the order received, repeats included.
        order.push_back(k);
    }
    j["fields"] = fields;
    j["fieldOrder"] = order;
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    for (const auto& [k, v] : req.headers) headers[k] = rememberedValue(k, v);
    j["headers"] = headers;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    // Only name and size are recorded, not the content.
    for (const auto& f : req.files) files.push_back({{"name", f.name}, {"size", f.data.size()}});
    j["files"] = files;
    std::string body = req.text;
    if (req.body.is_object() || req.body.is_array()) {
        nlohmann::ordered_json masked = req.body;
        maskRemembered(masked);
        // The body is written anew only when masking changed something; otherwise the record keeps
        // the text exactly as received, spacing included.
        if (masked != req.body) body = masked.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } else {
        body = maskSecrets(body);
    }
    // The cut follows the masking, so a secret lying across the limit is masked whole first. It
    // counts bytes and can split a character: with three-byte characters, 21845 of them fill 65535
    // bytes and the next keeps one byte. The replace handler in the dump below copes with that.
    j["body"] = body.size() > kLastBodyCap ? body.substr(0, kLastBodyCap) : body;
    state_.setLast(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string Dispatcher::lastRecord() {
    std::string last = state_.last();
    // An empty object stands for "no request yet", so the reader gets valid JSON either way.
    return last.empty() ? std::string("{}") : last;
}

std::string Dispatcher::countRecord(const std::string& code, const std::string& channel) {
    nlohmann::ordered_json j;
    j["code"] = code;
    if (!channel.empty()) j["channel"] = channel;
    j["count"] = state_.countOf(code, channel);
    // The counts arrive as JSON text and are parsed so that they nest as a value instead of
    // appearing as a quoted string.
    j["channels"] = nlohmann::ordered_json::parse(state_.countsByChannel(code));
    return j.dump();
}

// --- JSON, cloud and tax-risk channels -----------------------------------------------------------

HttpOut Dispatcher::postJson(const HttpIn& in) {
    SimRequest req;
    req.channel = channelForPath(in.path);
    req.path = in.path;
    // Header values are percent-decoded before anything else sees them, so the record and the
    // handlers work with the plain text.
    for (const auto& [k, v] : in.headers) req.headers.emplace_back(k, percentDecode(v));
    req.text = in.body;

    // Nesting past the bound is refused here: the handlers copy and dump what they are given.
    bool tooDeep = false;
    auto body = ParseBoundedJson<nlohmann::ordered_json>(in.body, &tooDeep);
    // An object; the payment page's request (NM018) is the one the servers take as an array.
    const bool arrayCode = in.path.size() >= 6 && sameText(in.path.substr(in.path.size() - 6), "/NM018");
    if (body.is_discarded() || !(body.is_object() || (arrayCode && body.is_array()))) {
        // At this point req has no code, so the refusal is recorded without being counted.
        remember(req);
        return renderJson(req, SimAnswer::fail(kCodeBadRequest, JsonRefusedText("请求报文不是合法的JSON对象。", tooDeep)));
    }
    req.body = std::move(body);
    req.serial = trim(memberText(req.body, "yblsh"));
    auto segs = pathSegments(in.path);
    bool fkPath = !segs.empty() && sameText(segs.back(), "synfk");
    SimState::AsyncEntry entry;
    bool known = !req.serial.empty() && state_.getAsync(req.serial, entry);
    // Two signs of a feedback request: a path ending in synfk, or a known serial as the body's
    // only member. {"yblsh":"A1"} is feedback once A1 is stored; with a second member, or while A1
    // is unknown, it is handled as a first request.
    bool feedback = fkPath || (known && req.body.size() == 1);

    if (feedback) {
        req.feedback = true;
        if (req.serial.empty()) {
            remember(req);
            return renderJson(req, SimAnswer::fail(kCodeBadRequest, "反馈请求缺少流水号yblsh。"));
        }
        if (!known) {
            remember(req);
            return renderJson(req, SimAnswer::fail(kCodeUnknownSerial, "未找到流水号为" + req.serial + "的异步请求。"));
        }
        Channel stored;
        // The answer takes the shape of the channel the request first came in on, not that of the
        // feedback path.
        if (channelFromName(entry.channel, stored)) req.channel = stored;
        req.code = entry.code;
        // Saved first because restoreRequest overwrites the headers, and the stored ones carry
        // only a digest of the token.
        auto headers = req.headers;
        restoreRequest(entry.request, req);
        req.headers = headers;  // the feedback's own identity and token count
        // Taken before the run, so that the handler sees which poll it is answering.
        req.poll = state_.nextPoll(req.serial);
        remember(req);
        return renderJson(req, run(req));
    }

    req.code = trim(memberText(req.body, "serviceCode"));
    // Without a serviceCode the last path segment names the service: "/cloud/NM018" gives "NM018".
    if (req.code.empty() && !segs.empty()) req.code = segs.back();
    if (!req.serial.empty())
        state_.putAsync({req.serial, channelName(req.channel), req.code, storeRequest(req), 0});
    remember(req);
    return renderJson(req, run(req));
}

HttpOut Dispatcher::renderJson(const SimRequest& req, const SimAnswer& a) {
    nlohmann::ordered_json j;
    if (req.channel == Channel::Risk) {
        // On this channel a request still being processed is reported as FAIL, while the other
        // channels below report it by its success flag unless the answer sets a type itself.
        bool ok = a.success && !a.processing;
        j["type"] = ok ? "SUCCESS" : "FAIL";
        j["code"] = a.code;
        j["content"] = a.message;
        j["cause"] = a.reason;
    } else {
        // "Still processing" is an accepted request: the feedback loop reads errorCode.
        j["type"] = !a.type.empty() ? a.type : a.success ? "SUCCESS" : "FAIL";
        if (a.nullCode)
            j["errorCode"] = nullptr;
        else
            j["errorCode"] = a.code;
        j["errorMessage"] = a.message;
        j["reason"] = a.reason;
        if (!req.serial.empty()) j["yblsh"] = req.serial;
    }
    // A null result leaves the member out altogether instead of sending "data": null.
    if (!a.data.is_null()) j["data"] = a.data;
    HttpOut out;
    out.status = a.httpStatus;
    out.contentType = kJsonType;
    // A raw body replaces everything built above; only the status and the content type still
    // apply.
    out.body = a.rawBody ? *a.rawBody : j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return out;
}

// --- XML channel ---------------------------------------------------------------------------------

HttpOut Dispatcher::postXml(const HttpIn& in) {
    SimRequest req;
    req.channel = Channel::Xml;
    req.path = in.path;
    for (const auto& [k, v] : in.headers) req.headers.emplace_back(k, percentDecode(v));
    // Points into in.parts, so nothing is copied until the body is known to be needed.
    const FormPart* data = nullptr;
    for (const auto& p : in.parts) {
        if (p.name == "DATA") {
            // The file part counts; a text field of that name only when no file part came.
            if (!data || (data->fileName.empty() && !p.fileName.empty())) data = &p;
            continue;
        }
        req.fields.emplace_back(p.name, p.data);
    }
    const bool encrypted = req.field("IS_CRYPT") == "1";
    req.code = trim(req.field("ACTION_CODE"));
    // Captures req by reference, so each refusal records whatever had been read by then. The
    // refusal is encrypted when the request said it was.
    auto failWith = [&](const char* code, const std::string& message) {
        remember(req);
        return renderXml(req, SimAnswer::fail(code, message), encrypted);
    };
    if (req.code.empty()) return failWith(kCodeXmlBadForm, "请求报文缺少ACTION_CODE。");

    if (req.field("HAS_BODY") == "1") {
        if (!data) return failWith(kCodeXmlBadForm, "请求报文缺少DATA。");
        // Decryption comes before unpacking because the sender packs first and encrypts the
        // result; renderXml follows the same order for the answer.
        std::string bytes = data->data;
        if (encrypted) {
            std::string plain;
            if (!DecryptBytes(bytes, fileKey_, plain)) return failWith(kCodeXmlDecrypt, "请求报文解密失败。");
            bytes.swap(plain);
        }
        if (req.field("IS_COMPRESS") == "1") {
            // The folder lives until the end of this block, so every unpacked file is read into
            // memory before it goes.
            TempDir tmp(tempRoot_);
            if (!tmp.ok()) return failWith(kCodeXmlUnzip, "服务端无法建立临时目录。");
            std::string zip = tmp.file("request.zip");
            // A subfolder of its own keeps the entries apart from request.zip and serves as the
            // base for their relative names: files/a/b.xml becomes "a/b.xml".
            std::string folder = tmp.file("files");
            std::vector<std::string> unpacked;
            if (!writeFile(zip, bytes) ||
                !hostsvc::UnzipToFolder(zip, folder, limits_.maxUnzipBytes, unpacked, nullptr))
                return failWith(kCodeXmlUnzip, "请求报文解压缩失败。");
            for (const auto& f : unpacked) {
                SimFile file;
                file.name = fs::relative(f, folder).generic_string();
                if (!readFile(f, file.data)) return failWith(kCodeXmlUnzip, "请求报文解压缩失败。");
                req.files.push_back(std::move(file));
            }
        } else {
            std::string name = bareName(data->fileName);
            req.files.push_back({name.empty() ? std::string("DATA") : name, std::move(bytes)});
        }
    }

    req.serial = trim(req.field("YBLSH"));
    if (req.field("YBFK") == "Y") {
        req.feedback = true;
        SimState::AsyncEntry entry;
        if (req.serial.empty()) return failWith(kCodeXmlBadForm, "反馈请求缺少流水号YBLSH。");
        if (!state_.getAsync(req.serial, entry))
            return failWith(kCodeUnknownSerial, "未找到流水号为" + req.serial + "的异步请求。");
        // Starts as a copy to keep the serial, channel and feedback flag; restoring then replaces
        // the path, fields and files with those of the first request.
        SimRequest original = req;
        restoreRequest(entry.request, original);
        original.headers = req.headers;
        // The stored token is a digest: the feedback request's own token counts.
        for (auto& [k, v] : original.fields)
            if (isTokenName(k)) v = req.field("token");
        original.code = entry.code;
        original.poll = state_.nextPoll(req.serial);
        remember(original);
        // The answer follows the feedback request's own envelope (sent unencrypted).
        SimRequest envelope = req;
        // Two requests are in play here: the handler runs on the restored one, while the echoed
        // fields and the encryption choice come from the feedback form.
        envelope.poll = original.poll;
        SimAnswer a = run(original);
        return renderXml(envelope, a, encrypted);
    }
    if (!req.serial.empty())
        state_.putAsync({req.serial, channelName(req.channel), req.code, storeRequest(req), 0});
    remember(req);
    return renderXml(req, run(req), encrypted);
}

HttpOut Dispatcher::renderXml(const SimRequest& req, const SimAnswer& a, bool encrypt) {
    std::vector<SimFile> files;
    // The head file goes in first and so keeps its plain name when another file is also called
    // SB_HEAD.xml.
    if (a.withHead && a.rawHead) {
        files.push_back({"SB_HEAD.xml", *a.rawHead});
    } else if (a.withHead) {
        std::string code = a.processing ? std::string(kCodeProcessing) : a.code;
        files.push_back({"SB_HEAD.xml", sbHeadXml(code, a.message)});
    }
    for (const auto& f : a.files) files.push_back(f);

    HttpOut out;
    std::string body;
    // With no head and no files the answer is the form fields alone, and the three flags for body,
    // encryption and compression are all "0", whatever the request asked for.
    bool hasBody = !files.empty();
    if (hasBody) {
        TempDir tmp(tempRoot_);
        if (!tmp.ok()) {
            out.status = 500;
            out.contentType = "text/plain; charset=utf-8";
            out.body = "服务端无法建立临时目录";
            return out;
        }
        // This form throws on failure, which ends in the catch of post. Answer files get their own
        // folder, so none of them can collide with answer.zip.
        fs::create_directories(tmp.file("out"));
        std::vector<std::string> paths;
        std::set<std::string> used;
        for (const auto& f : files) {
            std::string name = bareName(f.name);
            if (name.empty()) name = "FILE";
            std::string unique = name;
            // Names that became equal after cutting get a number in front: three files called
            // a.xml are written as a.xml, 1_a.xml and 2_a.xml. Without this a later file would
            // overwrite the earlier one.
            for (int n = 1; !used.insert(unique).second; ++n) unique = intToStr(n) + "_" + name;
            std::string path = (fs::path(tmp.file("out")) / unique).string();
            if (!writeFile(path, f.data)) {
                out.status = 500;
                out.body = "服务端无法写入应答文件";
                return out;
            }
            paths.push_back(path);
        }
        std::string zip = tmp.file("answer.zip");
        // The archive is read into memory here because the folder disappears at the end of this
        // block.
        if (!hostsvc::ZipFileList(paths, zip, nullptr) || !readFile(zip, body)) {
            out.status = 500;
            out.body = "服务端无法压缩应答文件";
            return out;
        }
        if (encrypt) {
            std::string sealed;
            if (!EncryptBytes(body, fileKey_, sealed)) {
                out.status = 500;
                out.body = "服务端无法加密应答文件";
                return out;
            }
            body.swap(sealed);
        }
    }
    std::vector<std::pair<std::string, std::string>> fields;
    fields.reserve(24);  // also keeps g++ 12 from a false out-of-bounds warning on the first insert
    // Copies a field of the request into the answer under the same name, so the client can match
    // the two.
    auto echo = [&](const char* name) { fields.emplace_back(name, req.field(name)); };
    fields.emplace_back("HAS_BODY", hasBody ? "1" : "0");
    fields.emplace_back("IS_CRYPT", hasBody && encrypt ? "1" : "0");
    fields.emplace_back("SJJMFS", "0004");
    fields.emplace_back("IS_COMPRESS", hasBody ? "1" : "0");
    fields.emplace_back("ACTION_CODE", req.code);
    for (const char* name : {"SENDER", "XJHZBZ", "ZZDJXH"}) echo(name);
    fields.emplace_back("CREATE_DATE", LocalTimeText());
    echo("CPBM");
    echo("ZIPFILENAME");
    echo("RESERVE");
    fields.emplace_back("SBMM", "");
    fields.emplace_back("NEWSBMM", "");
    for (const char* name : {"WYSBH", "ZYXX", "RESUME", "RESUME_BEGIN", "YBFK", "YBLSH"}) echo(name);
    // buildForm also fills out.contentType with the boundary it drew.
    out.body = buildForm(fields, hasBody ? &body : nullptr, "Response_" + bareName(req.code) + ".dat",
                         out.contentType);
    return out;
}

}  // namespace qwt::taxsim
