// The stand-in's identity answers: account login (NL002), QR code (NL003 fetch, NL004 state),
// captcha (NL005), change of a declaration password (NL007), company authorisation (NL011),
// sign-out (NL012) and SMS code (NL013), each also under its older action code. Accounts, tokens,
// QR codes and captchas live in the stand-in's state; passwords and tokens only as digests.
//
// Seeded accounts (made again after a reset of the state):
//   "test001" / "Test@1234"   张三, may act for DJXH "10011234567890", mobile 13800000001
//   "test002" / "Test@5678"   李四, may act for no company
//   "locked001" / "Test@1234" locked by the tax authority
// Five wrong passwords in a row lock an account for 30 minutes.
//
// The test-only code "SIMLOGIN" drives what a person would do elsewhere, by its member "action":
//   "confirmQR" {"uuid", "zh" (default "test001")}: the code is scanned and the login confirmed;
//   "cancelQR" {"uuid"}; "expireQR" {"uuid"}: the code is older than its lifetime;
//   "captchaText" {"captchaId"} -> data {"text"}; "clockSkew" {"days"}: the server's clock runs
//   ahead by so many days; "grant" {"zh", "djxh"}: the account may act for one more company;
//   "setSBMM" {"djxh", "sbmm"}: a company's declaration password.
#include <openssl/evp.h>
#include <qrencode.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/clock.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/secret.h"

namespace qwt::taxsim {

namespace {

using json = nlohmann::ordered_json;

constexpr int kMaxFails = 5;
constexpr std::int64_t kAccountLockSeconds = 30 * 60;
constexpr std::int64_t kQRLifetime = 900;

// Handlers run on the server's threads; each answer reads and writes several entries at once.
std::mutex& loginMutex() {
    static std::mutex m;
    return m;
}

std::string hex(const unsigned char* data, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    return out;
}

std::string randomHex(std::size_t bytes) {
    unsigned char buf[32];
    bytes = std::min(bytes, sizeof buf);
    RAND_bytes(buf, static_cast<int>(bytes));
    return hex(buf, bytes);
}

std::string sha256Hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    return hex(md, len);
}

void save(SimContext& ctx, const std::string& key, const json& value) { ctx.put(key, value.dump()); }

std::string accountKey(const std::string& zh) { return "acct." + zh; }
std::string tokenKey(const std::string& token) { return "token." + SecretDigest(token); }
// The declaration passwords are the company answers' (the same entry their check reads).
std::string sbmmKey(const std::string& djxh) { return "company.sbmm." + djxh; }

void seed(SimContext& ctx) {
    if (ctx.get("login.seeded") == "1") return;
    auto account = [&](const char* zh, const char* password, const char* xm, const char* zrrdah, const char* mobile,
                       json companies, bool locked) {
        json a{{"password", PasswordRecord(password)}, {"xm", xm},       {"zrrdah", zrrdah},
               {"sjhm", mobile},                       {"djxhList", companies}, {"fails", 0},
               {"lockedUntil", 0},                     {"lockedByAuthority", locked}};
        save(ctx, accountKey(zh), a);
    };
    account("test001", "Test@1234", "张三", "ZRR10000001", "13800000001", json::array({"10011234567890"}), false);
    account("test002", "Test@5678", "李四", "ZRR10000002", "13800000002", json::array(), false);
    account("locked001", "Test@1234", "王五", "ZRR10000003", "13800000003", json::array(), true);
    ctx.put("login.seeded", "1");
}

std::string serverTime(SimContext& ctx) {
    long long days = 0;
    tryParseInt(ctx.get("login.clockSkewDays"), days);
    return LocalTimeText(std::time(nullptr) + static_cast<std::time_t>(days) * 86400);
}

// --- Pictures ------------------------------------------------------------------------------------

void put32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

std::uint32_t crc32Of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, crc32Of(body));
}

// A grey-scale PNG (stored deflate blocks: no compression library needed) whose pixels come from
// pixel(x, y) (0 black, 255 white).
template <class Pixel>
std::string makePng(int width, int height, Pixel pixel) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < width; ++x) raw += static_cast<char>(pixel(x, y));
    }
    std::string z = "\x78\x01";
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// A real QR symbol of the code's key, so that a client test can read back what the phone would
// scan; grey 8-bit pixels, 4 per module, a margin of 2 modules.
std::string qrPicture(const std::string& key) {
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString(key.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                     &QRcode_free);
    if (!code) return {};
    const int modules = code->width;
    constexpr int kScale = 4, kMargin = 2;
    const int side = (modules + 2 * kMargin) * kScale;
    return makePng(side, side, [&](int px, int py) {
        int x = px / kScale - kMargin, y = py / kScale - kMargin;
        if (x < 0 || y < 0 || x >= modules || y >= modules) return 255;
        return (code->data[y * modules + x] & 1) ? 0 : 255;
    });
}

std::string captchaPicture(const std::string& seedText) {
    const std::string noise = sha256Hex(seedText);
    return makePng(110, 39, [&](int x, int y) {
        int n = std::stoi(noise.substr(static_cast<std::size_t>(x * 7 + y * 3) % noise.size(), 1), nullptr, 16);
        return 160 + n * 6;
    });
}

// --- Answers -------------------------------------------------------------------------------------

json loginData(SimContext& ctx, const std::string& zh, const json& account) {
    const std::string token = "tk" + randomHex(24);
    ctx.put(tokenKey(token), zh);
    return json{{"token", token},
                {"xm", account.value("xm", "")},
                {"zrrdah", account.value("zrrdah", "")},
                {"xtsj", serverTime(ctx)},
                {"djxhList", account.value("djxhList", json::array())}};
}

SimAnswer accountLogin(const SimRequest& req, SimContext& ctx) {
    const std::string zh = trim(MemberText(req.body, "zh"));
    const std::string password = MemberText(req.body, "mm");
    if (zh.empty() || password.empty()) return SimAnswer::fail("10100", "账号和密码不能为空。");

    const std::string captchaId = trim(MemberText(req.body, "captchaId"));
    if (!captchaId.empty()) {
        const std::string want = ctx.get("captcha." + captchaId);
        ctx.put("captcha." + captchaId, "");  // one try per captcha
        if (want.empty() || !sameText(want, trim(MemberText(req.body, "capText"))))
            return SimAnswer::fail("10103", "验证码错误或已失效，请重新获取验证码。");
    }

    json account = StateJson<json>(ctx, accountKey(zh));
    if (!account.is_object()) return SimAnswer::fail("10101", "账号或密码错误。");
    if (account.value("lockedByAuthority", false))
        return SimAnswer::fail("10102", "账号已被锁定，请联系主管税务机关解锁。");
    const std::int64_t now = NowSeconds();
    const std::int64_t lockedUntil = account.value("lockedUntil", std::int64_t{0});
    if (lockedUntil > now) return SimAnswer::fail("10102", "账号已被锁定，请30分钟后重试。");
    if (lockedUntil != 0) {  // the lock has run out: a fresh count
        account["lockedUntil"] = 0;
        account["fails"] = 0;
    }
    if (!PasswordMatches(account.value("password", ""), password)) {
        const int fails = account.value("fails", 0) + 1;
        account["fails"] = fails;
        if (fails >= kMaxFails) {
            account["lockedUntil"] = now + kAccountLockSeconds;
            save(ctx, accountKey(zh), account);
            return SimAnswer::fail("10102", "账号或密码连续输错5次，账号已被锁定，请30分钟后重试。");
        }
        save(ctx, accountKey(zh), account);
        return SimAnswer::fail("10101", "账号或密码错误，您还可以尝试" + std::to_string(kMaxFails - fails) +
                                            "次，连续输错5次账号将被锁定。");
    }
    account["fails"] = 0;
    save(ctx, accountKey(zh), account);
    return SimAnswer::ok(loginData(ctx, zh, account));
}

SimAnswer acquireQRCode(const SimRequest&, SimContext& ctx) {
    const std::string uuid = randomHex(16);
    save(ctx, "qr." + uuid, json{{"created", NowSeconds()}, {"state", "1"}});
    return SimAnswer::ok(json{{"uuid", uuid}, {"ewm", Base64EncodeStr(qrPicture(uuid))}});
}

SimAnswer queryQRCode(const SimRequest& req, SimContext& ctx) {
    const std::string uuid = trim(MemberText(req.body, "uuid"));
    json qr = uuid.empty() ? json(nullptr) : StateJson<json>(ctx, "qr." + uuid);
    if (!qr.is_object()) return SimAnswer::fail("10201", "二维码不存在或已失效，请重新获取。");
    const std::string state = qr.value("state", "1");
    if (state == "3") return SimAnswer::ok(json{{"zt", "3"}});
    if (state == "used" || NowSeconds() - qr.value("created", std::int64_t{0}) > kQRLifetime)
        return SimAnswer::ok(json{{"zt", "2"}});
    if (state != "0") return SimAnswer::ok(json{{"zt", "1"}});
    const std::string zh = qr.value("zh", "");
    json account = StateJson<json>(ctx, accountKey(zh));
    if (!account.is_object()) return SimAnswer::fail("10202", "扫码账号不存在。");
    qr["state"] = "used";  // one login per code
    save(ctx, "qr." + uuid, qr);
    json data = loginData(ctx, zh, account);
    data["zt"] = "0";
    return SimAnswer::ok(data);
}

SimAnswer captcha(const SimRequest&, SimContext& ctx) {
    static constexpr char kChars[] = "23456789abcdefghjkmnpqrstuvwxyz";
    const std::string id = randomHex(12);
    std::string code;
    const std::string r = randomHex(4);
    for (char c : r.substr(0, 4)) code += kChars[static_cast<unsigned char>(c) % (sizeof kChars - 1)];
    ctx.put("captcha." + id, code);
    return SimAnswer::ok(json{{"captchaId", id}, {"captcha", Base64EncodeStr(captchaPicture(id + code))}});
}

// The account of the request's login token; empty when the token is no live login.
std::string accountOfToken(const SimRequest& req, SimContext& ctx) {
    const std::string token = req.token();
    return token.empty() ? std::string() : ctx.get(tokenKey(token));
}

SimAnswer notLoggedIn() { return SimAnswer::fail(kCodeTokenInvalid, "登录令牌无效，请重新登录。"); }

SimAnswer companyAuth(const SimRequest& req, SimContext& ctx) {
    const std::string zh = accountOfToken(req, ctx);
    if (zh.empty()) return notLoggedIn();
    const std::string djxh = trim(MemberText(req.body, "djxh"));
    json account = StateJson<json>(ctx, accountKey(zh));
    const json list = account.is_object() ? account.value("djxhList", json::array()) : json::array();
    for (const auto& d : list)
        if (d.is_string() && d.get<std::string>() == djxh && !djxh.empty()) return SimAnswer::ok(json{{"sqbz", "Y"}});
    return SimAnswer::fail("10301", "您还未取得该单位的办税授权，请先取得授权或使用申报密码登录。");
}

SimAnswer signOut(const SimRequest& req, SimContext& ctx) {
    const std::string token = req.token();
    if (!token.empty()) ctx.put(tokenKey(token), "");
    return SimAnswer::ok();
}

SimAnswer sendSms(const SimRequest& req, SimContext& ctx) {
    const std::string zh = accountOfToken(req, ctx);
    if (zh.empty()) return notLoggedIn();
    json account = StateJson<json>(ctx, accountKey(zh));
    std::string mobile = account.is_object() ? account.value("sjhm", "") : std::string();
    if (mobile.size() < 11) return SimAnswer::fail("10401", "未登记手机号码，无法发送验证码。");
    return SimAnswer::ok(json{{"sjhm", mobile.substr(0, 3) + "****" + mobile.substr(7)}});
}

SimAnswer modifySBMM(const SimRequest& req, SimContext& ctx) {
    const std::string djxh = trim(MemberText(req.body, "djxh"));
    const std::string oldPassword = MemberText(req.body, "ysbmm");
    const std::string newPassword = MemberText(req.body, "xsbmm");
    if (djxh.empty() || oldPassword.empty() || newPassword.empty())
        return SimAnswer::fail("10500", "申报密码修改请求缺少必要信息。");
    const std::string stored = ctx.get(sbmmKey(djxh));
    if (stored.empty()) return SimAnswer::fail("10501", "该单位尚未设置申报密码。");
    if (!PasswordMatches(stored, oldPassword)) return SimAnswer::fail("10502", "原申报密码错误。");
    ctx.put(sbmmKey(djxh), PasswordRecord(newPassword));
    return SimAnswer::ok();
}

SimAnswer simLogin(const SimRequest& req, SimContext& ctx) {
    const std::string action = MemberText(req.body, "action");
    if (action == "confirmQR" || action == "cancelQR" || action == "expireQR") {
        const std::string uuid = trim(MemberText(req.body, "uuid"));
        json qr = StateJson<json>(ctx, "qr." + uuid);
        if (!qr.is_object()) return SimAnswer::fail("10201", "二维码不存在。");
        if (action == "confirmQR") {
            std::string zh = trim(MemberText(req.body, "zh"));
            qr["state"] = "0";
            qr["zh"] = zh.empty() ? std::string("test001") : zh;
        } else if (action == "cancelQR") {
            qr["state"] = "3";
        } else {
            qr["created"] = NowSeconds() - kQRLifetime - 1;
        }
        save(ctx, "qr." + uuid, qr);
        return SimAnswer::ok();
    }
    if (action == "captchaText") return SimAnswer::ok(json{{"text", ctx.get("captcha." + trim(MemberText(req.body, "captchaId")))}});
    if (action == "clockSkew") {
        ctx.put("login.clockSkewDays", MemberText(req.body, "days"));
        return SimAnswer::ok();
    }
    if (action == "grant") {
        const std::string zh = trim(MemberText(req.body, "zh"));
        json account = StateJson<json>(ctx, accountKey(zh));
        if (!account.is_object()) return SimAnswer::fail("10101", "账号不存在。");
        account["djxhList"].push_back(trim(MemberText(req.body, "djxh")));
        save(ctx, accountKey(zh), account);
        return SimAnswer::ok();
    }
    if (action == "setSBMM") {
        ctx.put(sbmmKey(trim(MemberText(req.body, "djxh"))), PasswordRecord(MemberText(req.body, "sbmm")));
        return SimAnswer::ok();
    }
    return SimAnswer::fail("10400", "未知的模拟操作。");
}

// Serialised, with the seeded accounts in place first.
Handler guarded(SimAnswer (*answer)(const SimRequest&, SimContext&)) {
    return [answer](const SimRequest& req, SimContext& ctx) {
        std::lock_guard guard(loginMutex());
        seed(ctx);
        return answer(req, ctx);
    };
}

}  // namespace

std::string QrSymbolPng(const std::string& text) { return qrPicture(text); }

void RegisterLoginHandlers(HandlerRegistry& registry) {
    // Each code under its own name and under the older action code the client's settings use.
    const struct {
        const char* code;
        const char* older;
        SimAnswer (*answer)(const SimRequest&, SimContext&);
    } codes[] = {
        {"NL002", "J069", &accountLogin}, {"NL003", "J071", &acquireQRCode}, {"NL004", "J072", &queryQRCode},
        {"NL005", "J157", &captcha},      {"NL007", "J158", &modifySBMM},    {"NL011", "J177", &companyAuth},
        {"NL012", nullptr, &signOut},     {"NL013", nullptr, &sendSms},      {"SIMLOGIN", nullptr, &simLogin},
    };
    for (const auto& c : codes) {
        registry.add(Channel::Json, c.code, guarded(c.answer));
        if (c.older) registry.add(Channel::Json, c.older, guarded(c.answer));
    }
}

}  // namespace qwt::taxsim
