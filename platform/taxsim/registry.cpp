#include "platform/taxsim/registry.h"

#include "kernel/rtl/text.h"

namespace qwt::taxsim {

const char* channelName(Channel channel) {
    switch (channel) {
        case Channel::Xml: return "xml";
        case Channel::Json: return "json";
        case Channel::Cloud: return "cloud";
        case Channel::Risk: return "risk";
    }
    return "json";
}

// Leaves out unchanged when no name matches, so the caller must check the result before using it.
bool channelFromName(std::string_view name, Channel& out) {
    for (Channel c : {Channel::Xml, Channel::Json, Channel::Cloud, Channel::Risk}) {
        if (sameText(name, channelName(c))) {
            out = c;
            return true;
        }
    }
    return false;
}

std::string SimRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameText(k, name)) return v;
    return {};
}

std::string SimRequest::field(std::string_view name) const {
    for (const auto& [k, v] : fields)
        if (sameText(k, name)) return v;
    return {};
}

// Walks the headers itself because header() returns the same empty text for an absent and an empty
// header: a token header sent empty still wins over the form field.
std::string SimRequest::token() const {
    for (const auto& [k, v] : headers)
        if (sameText(k, "token")) return v;
    return field("token");
}

SimAnswer SimAnswer::ok(nlohmann::ordered_json data) {
    SimAnswer a;
    a.data = std::move(data);
    return a;
}

SimAnswer SimAnswer::fail(std::string code, std::string message, std::string reason) {
    SimAnswer a;
    a.success = false;
    a.code = std::move(code);
    a.message = std::move(message);
    a.reason = std::move(reason);
    return a;
}

// success stays true here, so code that reads an answer must look at processing as well.
SimAnswer SimAnswer::stillProcessing() {
    SimAnswer a;
    a.processing = true;
    a.code = kCodeProcessing;
    a.message = "业务正在处理中，请稍后获取反馈结果。";
    return a;
}

SimAnswer SimAnswer::unknownService(const std::string& code) {
    return fail(kCodeUnknownService, "未知的服务代码：" + code, "服务端没有该服务代码的处理");
}

// A second handler for the same channel and code replaces the first: " echo" and "ECHO" are one
// key.
void HandlerRegistry::add(Channel channel, const std::string& code, Handler handler) {
    std::unique_lock lock(mutex_);
    handlers_[{channel, upperCase(trim(code))}] = std::move(handler);
}

// Each channel gets its own copy of the handler and its own locking, so a look-up running
// meanwhile may find the code on some channels only.
void HandlerRegistry::addEverywhere(const std::string& code, const Handler& handler) {
    for (Channel c : {Channel::Xml, Channel::Json, Channel::Cloud, Channel::Risk}) add(c, code, handler);
}

// After a removal from JSON or cloud, find() may still return the other channel's handler for the
// code.
void HandlerRegistry::remove(Channel channel, const std::string& code) {
    std::unique_lock lock(mutex_);
    handlers_.erase({channel, upperCase(trim(code))});
}

// Returns a copy, so the handler runs after the lock is released and may outlive its removal from
// the map.
Handler HandlerRegistry::find(Channel channel, const std::string& code) const {
    std::shared_lock lock(mutex_);
    std::string key = upperCase(trim(code));
    auto it = handlers_.find({channel, key});
    if (it != handlers_.end()) return it->second;
    if (channel == Channel::Json || channel == Channel::Cloud) {
        Channel other = channel == Channel::Json ? Channel::Cloud : Channel::Json;
        it = handlers_.find({other, key});
        if (it != handlers_.end()) return it->second;
    }
    return {};
}

namespace {

SimAnswer echo(const SimRequest& req) {
    if (req.channel == Channel::Xml) {
        SimAnswer a;
        // The request's own head is left out, since withHead stays true and the answer gets a head
        // of its own.
        for (const auto& f : req.files)
            if (f.name != "SB_HEAD.xml") a.files.push_back(f);
        return a;
    }
    return SimAnswer::ok(req.body);
}

// Feedback exchanges: the first request and the first feedback answer "processing", the second
// feedback the result. Plain requests alternate per channel, so two posts give both answers.
SimAnswer slow(const SimRequest& req, SimContext& ctx) {
    if (!req.serial.empty()) {
        if (!req.feedback || req.poll <= 1) return SimAnswer::stillProcessing();
        return echo(req);
    }
    std::string key = std::string("slow.") + channelName(req.channel);
    // An unset key counts as "0": the first post stores "1" and answers processing, the second
    // stores "0" and echoes, the third starts over.
    bool second = ctx.get(key) == "1";
    ctx.put(key, second ? "0" : "1");
    return second ? echo(req) : SimAnswer::stillProcessing();
}

SimAnswer token(const SimRequest& req) {
    if (req.token() != kGoodToken) return SimAnswer::fail(kCodeTokenInvalid, "", "");
    return echo(req);
}

}  // namespace

void RegisterTestHandlers(HandlerRegistry& registry) {
    registry.addEverywhere("ECHO", [](const SimRequest& r, SimContext&) { return echo(r); });
    registry.addEverywhere("FAIL", [](const SimRequest&, SimContext&) {
        return SimAnswer::fail("1001", "测试失败", "测试服务总是失败");
    });
    // A refusal with its code only, as the servers send some.
    registry.addEverywhere("NOREASON", [](const SimRequest&, SimContext&) { return SimAnswer::fail("10016", "", ""); });
    registry.addEverywhere("SLOW", [](const SimRequest& r, SimContext& c) { return slow(r, c); });
    registry.addEverywhere("TOKEN", [](const SimRequest& r, SimContext&) { return token(r); });
    registry.addEverywhere("EXPIRED", [](const SimRequest&, SimContext&) {
        return SimAnswer::fail(kCodeTokenExpired, "登录已超时，请重新登录。");
    });
    for (Channel c : {Channel::Json, Channel::Cloud}) {
        registry.add(c, "NULLCODE", [](const SimRequest& r, SimContext&) {
            SimAnswer a = echo(r);
            a.nullCode = true;
            return a;
        });
    }
    registry.add(Channel::Xml, "NOHEAD", [](const SimRequest&, SimContext&) {
        SimAnswer a;
        a.withHead = false;
        a.files.push_back({"RESULT.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RESULT/>\n"});
        return a;
    });
    registry.add(Channel::Xml, "BLANK", [](const SimRequest&, SimContext&) {
        SimAnswer a;
        a.code = "   ";
        return a;
    });
}

}  // namespace qwt::taxsim
