// The stand-in's answers for the company manager: the registration information of a taxpayer
// number, the declaration-password check, the outbound-business query and the
// data-download filing. The test companies live in the stand-in's own state, seeded once.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/clock.h"
#include "platform/taxsim/secret.h"

namespace qwt::taxsim {

namespace {

using ojson = nlohmann::ordered_json;

// Wrong declaration passwords in a row before a company is locked, and how long the lock lasts.
constexpr int kMaxWrongTries = 5;
// Compared with differences of NowSeconds(). The refusal text divides it by 60, so 300 is shown as
// 5 minutes; keep it a whole number of minutes or the text will round down.
constexpr long long kPasswordLockSeconds = 5 * 60;

// Test companies: registration facts, declaration password, temporary-password flag.
struct SeedCompany {
    // Not unique: two rows below share one number, and their records then go into the same state
    // list.
    const char* nsrsbh;
    // The key of everything kept per company: password record, temporary flag, wrong tries, lock
    // and download state. It must differ in each row.
    const char* djxh;
    const char* nsrmc;
    // Plain text only in this table; the state receives what PasswordRecord makes of it.
    const char* sbmm;
    bool temporary;
};
constexpr SeedCompany kSeed[] = {
    {"91110000TEST00001X", "10011234567890", "测试扣缴单位", "Sbmm1234", false},
    {"91110000TWIN00002X", "10029990000001", "双户测试单位（总部）", "Twin1234", false},
    {"91110000TWIN00002X", "10029990000002", "双户测试单位（分部）", "Twin5678", false},
    {"91110000TEMP00003X", "10039990000003", "临时密码测试单位", "Temp1234", true},
    {"91110000MORE00004X", "10049990000004", "第二测试单位", "More1234", false},
};
// Outbound numbers and the companies they cover.
constexpr const char* kSeedOutbound = "BYHD0001";

// Only the first three members come from the seed row; the rest is the same for each company. The
// two authority codes and names also stand in codes.cpp, so change them in both places.
ojson companyJson(const SeedCompany& c) {
    ojson j;
    j["djxh"] = c.djxh;
    j["nsrsbh"] = c.nsrsbh;
    j["nsrmc"] = c.nsrmc;
    j["zgswjgDm"] = "11101000000";
    j["zgswjgMc"] = "国家税务总局北京市东城区税务局";
    j["zgswskfjDm"] = "11101010000";
    j["zgswskfjMc"] = "国家税务总局北京市东城区税务局第一税务所";
    j["fddbrxm"] = "张三";
    j["scjydz"] = "北京市东城区测试路1号";
    j["lxdh"] = "01012345678";
    j["djzclxDm"] = "110";
    j["hyDm"] = "6510";
    j["hyMc"] = "软件开发";
    j["djrq"] = "2015-06-01";
    j["nsrztMc"] = "正常";
    j["jdxzDm"] = "110101001";
    return j;
}

// Seeds the state once; later requests (and tests through the state) see and change it.
void ensureSeeded(SimContext& ctx) {
    if (ctx.get("company.seeded") == "1") return;
    for (const auto& c : kSeed) {
        const std::string key = std::string("company.nsrsbh.") + c.nsrsbh;
        // The non-throwing parse gives a discarded value for an absent or unreadable entry, which
        // then starts as an empty array. An existing array is extended, so the two rows with one
        // taxpayer number end up as two elements under one key.
        auto list = ojson::parse(ctx.get(key), nullptr, false);
        if (list.is_discarded() || !list.is_array()) list = ojson::array();
        list.push_back(companyJson(c));
        ctx.put(key, list.dump());
        ctx.put(std::string("company.sbmm.") + c.djxh, PasswordRecord(c.sbmm));
        ctx.put(std::string("company.temporary.") + c.djxh, c.temporary ? "1" : "0");
    }
    // Covers the first seeded company only, so the same outbound number asked for another one
    // finds no row.
    ctx.put(std::string("company.outbound.") + kSeedOutbound, ojson::array({"10011234567890"}).dump());
    ctx.put("company.download.10011234567890", "02");
    ctx.put("company.seeded", "1");
}

// Answers the whole list kept under the taxpayer number, so a number with two registrations
// returns both and the client has to choose by "djxh".
SimAnswer registration(const SimRequest& req, SimContext& ctx) {
    ensureSeeded(ctx);
    const std::string nsrsbh = req.body.is_object() ? MemberText(req.body, "nsrsbh") : std::string();
    if (nsrsbh.empty()) return SimAnswer::fail("1001", "纳税人识别号不能为空。");
    auto list = ojson::parse(ctx.get("company.nsrsbh." + nsrsbh), nullptr, false);
    if (list.is_discarded() || !list.is_array() || list.empty())
        return SimAnswer::fail("1002", "未查询到纳税人识别号【" + nsrsbh + "】的登记信息，请确认后重新输入。");
    return SimAnswer::ok(list);
}

// Checks run in a fixed order: known company, password present, lock, then the password itself. An
// unknown company or an empty password is therefore refused without touching the try counter, and
// an empty one gets 1003 even during a lock.
SimAnswer declarationPassword(const SimRequest& req, SimContext& ctx) {
    ensureSeeded(ctx);
    const std::string djxh = RequestDjxh(req);
    const std::string stored = djxh.empty() ? std::string() : ctx.get("company.sbmm." + djxh);
    if (stored.empty()) return SimAnswer::fail("1002", "未查询到该单位的登记信息。");
    const std::string given = req.body.is_object() ? MemberText(req.body, "sbmm") : std::string();
    if (given.empty()) return SimAnswer::fail("1003", "申报密码不能为空。");

    const std::string triesKey = "company.wrong." + djxh;
    const std::string lockKey = "company.locked." + djxh;
    long long lockedAt = 0;
    try {
        // An absent entry counts as 0, meaning not locked; text that is no number makes stoll
        // throw and ends as 0 too.
        lockedAt = std::stoll(ctx.get(lockKey).empty() ? "0" : ctx.get(lockKey));
    } catch (...) {
        lockedAt = 0;
    }
    const std::string lockText = "申报密码已连续输错" + std::to_string(kMaxWrongTries) + "次，已被锁定，请" +
                                 std::to_string(kPasswordLockSeconds / 60) + "分钟后重试。";
    // A locked company is refused even with the right password until the lock has run out.
    if (lockedAt > 0 && NowSeconds() - lockedAt < kPasswordLockSeconds) return SimAnswer::fail("1006", lockText);
    // The lock has run out: with a lock set at second 1000, a request at 1299 is still refused and
    // one at 1300 gets here. The counter must be cleared along with the lock, otherwise it would
    // still stand at 5 and the next wrong password would lock the company again at once.
    if (lockedAt > 0) {
        ctx.put(lockKey, "0");
        ctx.put(triesKey, "0");
    }
    if (!PasswordMatches(stored, given)) {
        int wrong = 0;
        try {
            wrong = std::stoi(ctx.get(triesKey).empty() ? "0" : ctx.get(triesKey));
        } catch (...) {
            wrong = 0;
        }
        ++wrong;
        // Stored before the limit is tested, so the count survives either refusal. The first wrong
        // password leaves 4 tries, the fourth leaves 1, and the fifth sets the lock.
        ctx.put(triesKey, std::to_string(wrong));
        if (wrong >= kMaxWrongTries) {
            ctx.put(lockKey, std::to_string(NowSeconds()));
            return SimAnswer::fail("1006", lockText);
        }
        return SimAnswer::fail("1005", "申报密码错误，您还有" + std::to_string(kMaxWrongTries - wrong) + "次机会。");
    }
    // A right password clears the count, so only wrong ones in a row add up to a lock.
    ctx.put(triesKey, "0");
    int serial = 0;
    try {
        serial = std::stoi(ctx.get("company.token.serial").empty() ? "0" : ctx.get("company.token.serial"));
    } catch (...) {
        serial = 0;
    }
    // One counter serves all companies, and its growing number makes each token differ from the
    // earlier ones, even for the same company.
    ctx.put("company.token.serial", std::to_string(++serial));
    const std::string token = "sbmm-" + djxh + "-" + std::to_string(serial);
    // Only a digest of the token is kept, so that the state never holds a usable one.
    ctx.put("company.tokenof." + SecretDigest(token), djxh);
    ojson data;
    data["token"] = token;
    data["xtsj"] = LocalTimeText();
    data["sfls"] = ctx.get("company.temporary." + djxh) == "1" ? "Y" : "N";
    return SimAnswer::ok(data);
}

// An unknown number is a failure, but a known one that covers none of the asked companies succeeds
// with an empty array.
SimAnswer outbound(const SimRequest& req, SimContext& ctx) {
    ensureSeeded(ctx);
    const std::string number = req.body.is_object() ? MemberText(req.body, "wcjyhdssglzmbh") : std::string();
    if (number.empty()) return SimAnswer::fail("1001", "外出经营活动税收管理证明编号不能为空。");
    auto covered = ojson::parse(ctx.get("company.outbound." + number), nullptr, false);
    if (covered.is_discarded() || !covered.is_array())
        return SimAnswer::fail("1002", "未查询到编号为【" + number + "】的外出经营活动税收管理证明。");
    ojson data = ojson::array();
    // The body is known to be an object here, since otherwise the number would have been empty. A
    // missing or non-array list asks for nothing.
    auto list = req.body.find("djxhList");
    if (list != req.body.end() && list->is_array()) {
        for (const auto& d : *list) {
            // A serial sent as a JSON number is compared by its JSON text, so it matches the
            // stored string with the same digits.
            const std::string djxh = d.is_string() ? d.get<std::string>() : d.dump();
            for (const auto& c : covered)
                if (c.is_string() && c.get<std::string>() == djxh)
                    data.push_back({{"djxh", djxh}, {"wcjyhdssglzmbh", number}, {"yxqz", "2099-12-31"}});
        }
    }
    return SimAnswer::ok(data);
}

// Does not check that the company exists: any serial without a stored state answers "01", while
// the first seeded company answers "02".
SimAnswer downloadRecord(const SimRequest& req, SimContext& ctx) {
    ensureSeeded(ctx);
    const std::string djxh = RequestDjxh(req);
    if (djxh.empty()) return SimAnswer::fail("1001", "登记序号不能为空。");
    std::string state = ctx.get("company.download." + djxh);
    if (state.empty()) state = "01";
    return SimAnswer::ok(ojson{{"djxh", djxh}, {"zt", state}});
}

// A null older code registers the service under its one code only, as for NQ007.
void addBoth(HandlerRegistry& registry, const char* code, const char* olderCode, const Handler& h) {
    registry.addEverywhere(code, h);
    if (olderCode) registry.addEverywhere(olderCode, h);
}

}  // namespace

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The body's member wins over the DJXH header. The result may be empty, which both callers here
// test before using it in a state key.
std::string RequestDjxh(const SimRequest& req) {
    const std::string djxh = MemberText(req.body, "djxh");
    return djxh.empty() ? req.header("DJXH") : djxh;
}

void RegisterCompanyHandlers(HandlerRegistry& registry) {
    // The JSON channel knows the older action codes of the same services.
    addBoth(registry, "NL001", "J034", registration);
    addBoth(registry, "NL006", "J156", declarationPassword);
    addBoth(registry, "NL009", "J174", outbound);
    addBoth(registry, "NQ007", nullptr, downloadRecord);
}

}  // namespace qwt::taxsim
