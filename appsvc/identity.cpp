/*
 * Runs the account and QR-code logins, the captcha fetch, the company check, the text-message
 * request and the sign-out, and keeps the resulting login in memory. A public operation that uses
 * the network wraps a "do" method, which resets the current error, posts one service code through
 * PostServiceJson and maps the reply to a result; the wrapper turns exceptions into that same
 * error. Both logins end in acceptLogin, the one place that stores a token. For a QR login,
 * AcquireQRCode puts the key into the parameter that QueryQRCode reads afterwards. mutex_ guards
 * login state and error and is never held during a post; captchaMutex_ is held during the captcha
 * fetch.
 */
#include "appsvc/identity.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "appsvc/identity_net.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::appsvc {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTimeoutValue = "login_token_timeout";
constexpr const char* kNoLogin = "当前未进行实名登录，请先登录。";
constexpr const char* kNoToken = "登录失败：税务局端未返回登录令牌。";
constexpr const char* kClockMismatch = "当前电脑时间与服务器时间（%s）不一致，请确认正确后重新登录。";
// Verify compares both limits with u8Length, and they are inclusive: an account of 60 passes, one
// of 61 is refused.
constexpr std::size_t kMaxAccount = 60;
constexpr std::size_t kMaxPassword = 15;

// Takes the entry "login_token_timeout" out of the host's global values; whether it was there.
bool takeTimeoutEntry() {
    auto factory = GetServiceFactory();
    // A missing factory or value list counts as "no time-out", so the token is kept.
    if (!factory) return false;
    ComPtr<INamedStringList> values;
    factory->GetGlobalValues(values);
    if (!values || values->IndexOf(kTimeoutValue) < 0) return false;
    // Deleting the entry makes the signal one-shot: the next call returns false until the entry is
    // set again.
    values->Delete(kTimeoutValue);
    return true;
}

// Registration numbers of an answer: "djxhList" holds texts or objects with "djxh".
std::vector<std::string> companiesOf(const nlohmann::ordered_json& data) {
    std::vector<std::string> out;
    auto it = data.is_object() ? data.find("djxhList") : data.end();
    if (!data.is_object() || it == data.end() || !it->is_array()) return out;
    for (const auto& item : *it) {
        // Items of other kinds end up as "" and are skipped: ["A1", {"djxh": " B2 "}, 7] gives A1
        // and B2. Duplicates are kept.
        std::string djxh = item.is_string() ? item.get<std::string>() : JsonText(item, "djxh");
        djxh = trim(djxh);
        if (!djxh.empty()) out.push_back(djxh);
    }
    return out;
}

// A file name of our own for a captcha picture: the server's id never names a file.
std::string captchaFileName() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device rd;
    std::string name = "captcha_";
    // The low four bits of a draw index the sixteen digits, so the name is "captcha_", 16 hex
    // digits and ".png".
    for (int i = 0; i < 16; ++i) name += kHex[rd() & 15];
    return name + ".png";
}

std::string captchaFolder() {
    std::string folder;
    if (auto gv = GetGlobalVars()) {
        ComPtr<ISubAppInfo> sub;
        gv->GetGlobalSubAppInfo(sub);
        if (sub) sub->GetTempPath(folder);
    }
    // Still empty when there are no global variables, no sub-application or no path of its own;
    // the system's temporary folder then stands in.
    if (folder.empty()) folder = fs::temp_directory_path().string();
    // The caller appends the file name directly, so the folder has to end in a slash.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// --- TIdentityParam ------------------------------------------------------------------------------

TIdentityParam::~TIdentityParam() { WipeSecret(password_); }

void TIdentityParam::GetAccount(std::string& out) {
    std::lock_guard guard(mutex_);
    out = account_;
}
void TIdentityParam::SetAccount(const std::string& value) {
    std::lock_guard guard(mutex_);
    account_ = value;
}
void TIdentityParam::GetPassword(std::string& out) {
    std::lock_guard guard(mutex_);
    // The caller receives a copy and has to wipe it itself, as doStaticIdentify does.
    out = password_;
}
void TIdentityParam::SetPassword(const std::string& value) {
    std::lock_guard guard(mutex_);
    // Wiped before the assignment, since a shorter new value could leave the tail of the old
    // password in the buffer. SetPassword("") is therefore also the way to drop a password.
    WipeSecret(password_);
    password_ = value;
}
void TIdentityParam::GetData(std::string& out) {
    std::lock_guard guard(mutex_);
    out = data_;
}
// The field serves both logins: doStaticIdentify reads "capText" and "captchaId" out of it as
// keyed text, while doAcquireQRCode stores the decoded picture bytes in it.
void TIdentityParam::SetData(const std::string& value) {
    std::lock_guard guard(mutex_);
    data_ = value;
}
void TIdentityParam::GetKey(std::string& out) {
    std::lock_guard guard(mutex_);
    out = key_;
}
void TIdentityParam::SetKey(const std::string& value) {
    std::lock_guard guard(mutex_);
    key_ = value;
}

// The first rule that fails supplies the message, and an empty message is what makes the result
// true. The account is judged after trimming, the password exactly as typed, so a password of
// blanks is not "empty".
bool TIdentityParam::Verify(std::string& message) {
    std::lock_guard guard(mutex_);
    message.clear();
    const std::string account = trim(account_);
    if (account.empty()) message = "请输入登录账号。";
    else if (u8Length(account) > kMaxAccount) message = Format("登录账号不能超过%d个字符。", static_cast<int>(kMaxAccount));
    else if (password_.empty()) message = "请输入密码。";
    else if (u8Length(password_) > kMaxPassword) message = Format("密码不能超过%d个字符。", static_cast<int>(kMaxPassword));
    return message.empty();
}

// --- TIdentityManager ----------------------------------------------------------------------------

TIdentityManager::TIdentityManager() : error_(makeCom<TErrorInfo>()) {}

TIdentityManager::~TIdentityManager() {
    WipeSecret(state_.token);
    std::error_code ec;
    // The overload with an error code reports a failed removal through ec instead of throwing out
    // of the destructor.
    if (!captchaFile_.empty()) fs::remove(captchaFile_, ec);
}

std::string TIdentityManager::LocalDate() { return dateToStr(today()); }

// The QR poller fails and succeeds on its own thread while the window reads the last error: an
// error object once handed out is never changed again, each new outcome gets a fresh one.
void TIdentityManager::setError(std::int32_t code, const std::string& message) {
    auto fresh = makeCom<TErrorInfo>();
    // Filled before it is published under the mutex, so a reader gets either the previous outcome
    // or the complete new one.
    fresh->SetError(code, message);
    std::lock_guard guard(mutex_);
    error_ = fresh;
}

// Publishes a blank error object, so that after a success GetErrorInfo does not return the text of
// an earlier failure.
void TIdentityManager::resetError() {
    auto fresh = makeCom<TErrorInfo>();
    std::lock_guard guard(mutex_);
    error_ = fresh;
}

void TIdentityManager::GetErrorInfo(ComPtr<IErrorInfo>& out) {
    std::lock_guard guard(mutex_);
    out = error_;
}

void TIdentityManager::GetLoginToken(std::string& out) {
    out.clear();
    // A token the servers declared invalid is dropped on the next read.
    const bool timedOut = takeTimeoutEntry();
    // The host's value list is consulted before mutex_ is taken, so no call into the host runs
    // under this lock.
    std::lock_guard guard(mutex_);
    if (timedOut) {
        // Only the token goes: name, zrrdah, server time and companies stay readable until
        // forgetLogin or the next accepted login.
        WipeSecret(state_.token);
        LogInfo("[TIdentityManager.GetLoginToken]登录令牌已失效，已清除。");
        return;
    }
    out = state_.token;
}

void TIdentityManager::GetAuthCompanies(ComPtr<IStringList>& out) {
    out = nullptr;
    std::vector<std::string> companies;
    {
        // The copy lets the lock go before the list factory is called and the entries are added.
        std::lock_guard guard(mutex_);
        companies = state_.companies;
    }
    // A list of the caller's own: another thread may log in while it is read.
    try {
        GetListFactory()->NewStringList(out);
    } catch (const std::exception& e) {
        LogError(std::string("[TIdentityManager.GetAuthCompanies]") + e.what());
        return;
    }
    // The caller gets a null list when none could be made, which differs from an empty list for a
    // login without companies.
    if (!out) return;
    for (const auto& djxh : companies) out->Add(djxh);
}

void TIdentityManager::GetZrrdah(std::string& out) {
    std::lock_guard guard(mutex_);
    out = state_.zrrdah;
}

void TIdentityManager::GetXM(std::string& out) {
    std::lock_guard guard(mutex_);
    out = state_.xm;
}

void TIdentityManager::GetServerTime(std::string& out) {
    std::lock_guard guard(mutex_);
    out = state_.serverTime;
}

// The value is only kept for GetLoginKind: neither login path reads or changes it, and forgetLogin
// leaves it alone.
void TIdentityManager::SetLoginKind(std::uint8_t kind) {
    std::lock_guard guard(mutex_);
    loginKind_ = kind;
}

std::uint8_t TIdentityManager::GetLoginKind() {
    std::lock_guard guard(mutex_);
    return loginKind_;
}

// A snapshot: the lock is released before the caller acts on it. The time-out entry is not looked
// at here; GetLoginToken is what turns it into an empty token.
bool TIdentityManager::hasLogin() {
    std::lock_guard guard(mutex_);
    return !state_.token.empty();
}

void TIdentityManager::forgetLogin() {
    std::lock_guard guard(mutex_);
    // Wiped first, because replacing the whole state below is not sure to overwrite the old
    // token's bytes.
    WipeSecret(state_.token);
    state_ = LoginState{};
}

void TIdentityManager::NewStaticIdentity(ComPtr<IIdentityParam>& out) { out = makeCom<TIdentityParam>(); }

// Both kinds of login share one parameter type; which of its fields matter depends on the call it
// is passed to.
void TIdentityManager::NewQRCodeParam(ComPtr<IIdentityParam>& out) { out = makeCom<TIdentityParam>(); }

// Nothing is stored until the token and date checks have passed, so a refused answer leaves an
// earlier login in place.
bool TIdentityManager::acceptLogin(const nlohmann::ordered_json& data, TIdentifyMethod method, const char* how) {
    std::string token = JsonText(data, "token");
    if (trim(token).empty()) {
        setError(1, kNoToken);
        return false;
    }
    // Only the first ten characters, the day in "yyyy-MM-dd" form, are compared below: clocks
    // hours apart on one day pass, clocks a minute apart across midnight do not. An answer without
    // "xtsj" skips the check.
    const std::string serverTime = trim(JsonText(data, "xtsj"));
    // The servers refuse requests of a computer whose clock is off: such a login is no login.
    if (!serverTime.empty() && u8Substr(serverTime, 0, 10) != LocalDate()) {
        WipeSecret(token);
        setError(1, Format(kClockMismatch, serverTime));
        return false;
    }
    {
        std::lock_guard guard(mutex_);
        // The five fields change under one lock, so no getter meets a half-filled state; two
        // separate getter calls may still fall on either side of a new login.
        WipeSecret(state_.token);
        state_.token = std::move(token);
        state_.xm = JsonText(data, "xm");
        state_.zrrdah = JsonText(data, "zrrdah");
        state_.serverTime = serverTime;
        // Replaced, not merged: companies that doCompanyAuthVerify added under the previous login
        // are dropped here.
        state_.companies = companiesOf(data);
    }
    resetError();
    // A time-out left over from an earlier login must not drop this new token.
    takeTimeoutEntry();
    // The token is already stored at this point, so a missing company manager is only logged and
    // the login still counts.
    if (auto company = GetDOZACompanyManager())
        company->SetIdentifyMethod(method);
    else
        LogError(std::string("[TIdentityManager]") + how + "成功，但无法设置单位管理的登录方式。");
    LogInfo(std::string("[TIdentityManager]") + how + "成功。");
    return true;
}

std::int32_t TIdentityManager::doStaticIdentify(IIdentityParam* identity, IProgressView* progress) {
    TraceScope trace("TIdentityManager.StaticIdentify");
    resetError();
    if (!identity) {
        setError(1, "登录信息为空。");
        return -1;
    }
    std::string message;
    if (!identity->Verify(message)) {
        setError(1, message);
        // Cleared on a failed check as well, so the parameter does not keep the password after a
        // refused attempt.
        identity->SetPassword("");
        return -1;
    }
    std::string account, password, data;
    identity->GetAccount(account);
    identity->GetPassword(password);
    identity->GetData(data);
    // The password leaves the parameter now: the window sets it again for the next try.
    identity->SetPassword("");

    std::string capText, captchaId;
    // Without the base functions both captcha fields stay empty and the request is still sent.
    if (auto funcs = GetBaseFuncs()) {
        funcs->GetParamByKey(data, "capText", capText);
        funcs->GetParamByKey(data, "captchaId", captchaId);
    }
    nlohmann::ordered_json body;
    // The account is trimmed just as Verify measured it, while the password goes out untouched.
    body["zh"] = trim(account);
    body["mm"] = password;
    body["capText"] = trim(capText);
    body["captchaId"] = trim(captchaId);
    // The body holds its own copy by now, so the local one can go before the post.
    WipeSecret(password);
    JsonReply reply = PostServiceJson("NL002", std::move(body), progress);
    if (!reply.ok) {
        setError(1, reply.message);
        LogError("[TIdentityManager.StaticIdentify]" + reply.message);
        return -1;
    }
    return acceptLogin(reply.data, TIdentifyMethod::imAccount, "实名账号登录") ? 0 : -1;
}

bool TIdentityManager::doAcquireQRCode(ComPtr<IIdentityParam>& param, IProgressView* progress) {
    TraceScope trace("TIdentityManager.AcquireQRCode");
    resetError();
    // A caller's own parameter is reused, so a refresh overwrites the key and picture in place; a
    // null one is created and handed back.
    if (!param) param = makeCom<TIdentityParam>();
    JsonReply reply = PostServiceJson("NL003", nlohmann::ordered_json::object(), progress);
    if (!reply.ok) {
        setError(1, reply.message);
        LogError("[TIdentityManager.AcquireQRCode]" + reply.message);
        return false;
    }
    const std::string key = trim(JsonText(reply.data, "uuid"));
    const std::string picture = Base64DecodeStr(JsonText(reply.data, "ewm"));
    // Both parts are checked before the parameter is touched: a failed refresh leaves its previous
    // key and picture as they were.
    if (key.empty() || picture.empty()) {
        setError(1, "获取二维码失败，请点击刷新进行重试。");
        return false;
    }
    param->SetKey(key);
    param->SetData(picture);
    return true;
}

// Returns 0 once the login is accepted, 1, 2 or 3 as the server's "zt" says, and -1 on a failure.
// The error is reset on each poll, so it describes the latest poll only.
std::int32_t TIdentityManager::doQueryQRCode(IIdentityParam* param, IProgressView* progress) {
    resetError();
    std::string key;
    if (param) param->GetKey(key);
    if (trim(key).empty()) {
        setError(1, "请先获取二维码。");
        return -1;
    }
    nlohmann::ordered_json body;
    body["uuid"] = key;
    JsonReply reply = PostServiceJson("NL004", std::move(body), progress);
    if (!reply.ok) {
        setError(1, reply.message);
        LogError("[TIdentityManager.QueryQRCode]" + reply.message);
        return -1;
    }
    const std::string state = trim(JsonText(reply.data, "zt"));
    // The answer with state "0" carries the login data itself, so no further request follows. If
    // acceptLogin refuses it, for instance over the date, the poll gives -1 and not 0.
    if (state == "0") return acceptLogin(reply.data, TIdentifyMethod::imQRCode, "二维码扫码登录") ? 0 : -1;
    if (state == "1") return 1;
    if (state == "2") return 2;
    if (state == "3") return 3;
    setError(1, "税务局端返回的二维码状态无法识别。");
    return -1;
}

void TIdentityManager::doGetCaptchaFile(std::string& out) {
    out.clear();
    // Held across the download, so a second caller waits and then finds the finished picture
    // instead of fetching another. setError takes mutex_ while this lock is held; code that needs
    // both must keep that order.
    std::lock_guard guard(captchaMutex_);
    std::error_code ec;
    // The same picture is handed out until ClearCaptcha is called or the file has disappeared.
    // This path leaves the current error unchanged.
    if (!captchaFile_.empty() && fs::exists(captchaFile_, ec)) {
        out = captchaFile_;
        return;
    }
    resetError();
    JsonReply reply = PostServiceJson("NL005", nlohmann::ordered_json::object(), nullptr);
    if (!reply.ok) {
        setError(1, reply.message);
        LogError("[TIdentityManager.GetCaptchaFile]" + reply.message);
        return;
    }
    const std::string id = trim(JsonText(reply.data, "captchaId"));
    const std::string picture = Base64DecodeStr(JsonText(reply.data, "captcha"));
    if (id.empty() || picture.empty()) {
        setError(1, "动态验证码获取失败，请确认网络是否正常。");
        return;
    }
    const std::string folder = captchaFolder();
    const std::string file = folder + captchaFileName();
    // The folder has to exist before the picture can be written, and a failure of either step
    // keeps the previous name and id.
    if (!MakePrivateFolder(folder) || !SavePrivateFile(file, picture)) {
        setError(1, "动态验证码获取失败，无法保存验证码图片。");
        return;
    }
    if (!captchaFile_.empty()) fs::remove(captchaFile_, ec);
    // Name and id change together and only after the picture is saved, so GetCaptchaId belongs to
    // the last picture fetched.
    captchaFile_ = file;
    captchaId_ = id;
    out = file;
}

void TIdentityManager::GetCaptchaId(std::string& out) {
    std::lock_guard guard(captchaMutex_);
    out = captchaId_;
}

// Makes the next GetCaptchaFile fetch a new picture. The login methods do not call it, so whoever
// wants a fresh captcha after a failed try has to.
void TIdentityManager::ClearCaptcha() {
    std::lock_guard guard(captchaMutex_);
    std::error_code ec;
    if (!captchaFile_.empty()) fs::remove(captchaFile_, ec);
    captchaFile_.clear();
    captchaId_.clear();
}

std::int32_t TIdentityManager::doCompanyAuthVerify(IKjywrInfo* company) {
    TraceScope trace("TIdentityManager.CompanyAuthVerify");
    resetError();
    if (!company) {
        setError(1, "参数异常，单位信息未指定。");
        return -1;
    }
    if (!hasLogin()) {
        setError(1, kNoLogin);
        return -1;
    }
    std::string djxh, nsrsbh;
    company->GetDJXH(djxh);
    company->GetSWDJZH(nsrsbh);
    djxh = trim(djxh);
    if (djxh.empty()) {
        setError(1, "单位的登记序号为空，无法验证办税授权。");
        return -1;
    }
    nlohmann::ordered_json body;
    body["djxh"] = djxh;
    body["nsrsbh"] = trim(nsrsbh);
    JsonReply reply = PostServiceJson("NL011", std::move(body), nullptr);
    if (!reply.ok) {
        setError(1, reply.message);
        return -1;
    }
    // Taken only after the reply, so the token can be read while the request is under way.
    std::lock_guard guard(mutex_);
    auto& list = state_.companies;
    // Verifying a company that the login answer already listed adds no second entry.
    if (std::find(list.begin(), list.end(), djxh) == list.end()) list.push_back(djxh);
    return 0;
}

std::int32_t TIdentityManager::doSignOutToken() {
    TraceScope trace("TIdentityManager.SignOutToken");
    resetError();
    if (!hasLogin()) {
        // The token may already be gone (dropped after a time-out): the person is still forgotten.
        forgetLogin();
        return 0;
    }
    JsonReply reply = PostServiceJson("NL012", nlohmann::ordered_json::object(), nullptr);
    // Signed out here whatever the servers said: the token is not used again.
    forgetLogin();
    // The local login is gone by now, so -1 speaks only of the server's side. A second call finds
    // hasLogin() false and returns 0.
    if (!reply.ok) {
        setError(1, reply.message);
        LogError("[TIdentityManager.SignOutToken]" + reply.message);
        return -1;
    }
    return 0;
}

std::int32_t TIdentityManager::dosendSjyzm(const std::string& scene, std::string& mobile, IProgressView* progress) {
    TraceScope trace("TIdentityManager.sendSjyzm");
    resetError();
    mobile.clear();
    if (!hasLogin()) {
        setError(1, kNoLogin);
        return -1;
    }
    nlohmann::ordered_json body;
    body["yzmcj"] = scene;
    JsonReply reply = PostServiceJson("NL013", std::move(body), progress);
    if (!reply.ok) {
        setError(1, reply.message);
        return -1;
    }
    // Can be empty although the call succeeds, when the answer has no "sjhm".
    mobile = JsonText(reply.data, "sjhm");
    return 0;
}

// Nothing raised crosses the library: a failure is logged and kept as the error.
void TIdentityManager::failWith(const char* op, const std::exception& e) {
    const std::string text = std::string("[TIdentityManager.") + op + "]" + e.what();
    LogError(text);
    // Code -1 marks an exception; the refusals set by the "do" methods carry code 1.
    setError(-1, text);
}

// The result -1 covers refusals and exceptions alike; GetErrorInfo tells them apart by code and
// text.
std::int32_t TIdentityManager::StaticIdentify(IIdentityParam* identity, IProgressView* progress) {
    try {
        return doStaticIdentify(identity, progress);
    } catch (const std::exception& e) {
        failWith("StaticIdentify", e);
        return -1;
    }
}

bool TIdentityManager::AcquireQRCode(ComPtr<IIdentityParam>& param, IProgressView* progress) {
    try {
        return doAcquireQRCode(param, progress);
    } catch (const std::exception& e) {
        failWith("AcquireQRCode", e);
        return false;
    }
}

std::int32_t TIdentityManager::QueryQRCode(IIdentityParam* param, IProgressView* progress) {
    try {
        return doQueryQRCode(param, progress);
    } catch (const std::exception& e) {
        failWith("QueryQRCode", e);
        return -1;
    }
}

std::int32_t TIdentityManager::CompanyAuthVerify(IKjywrInfo* company) {
    try {
        return doCompanyAuthVerify(company);
    } catch (const std::exception& e) {
        failWith("CompanyAuthVerify", e);
        return -1;
    }
}

std::int32_t TIdentityManager::SignOutToken() {
    try {
        return doSignOutToken();
    } catch (const std::exception& e) {
        failWith("SignOutToken", e);
        return -1;
    }
}

std::int32_t TIdentityManager::sendSjyzm(const std::string& scene, std::string& mobile, IProgressView* progress) {
    try {
        return dosendSjyzm(scene, mobile, progress);
    } catch (const std::exception& e) {
        failWith("sendSjyzm", e);
        return -1;
    }
}

// Has no result to return: a failure shows as an empty out, with the reason in GetErrorInfo.
void TIdentityManager::GetCaptchaFile(std::string& out) {
    try {
        doGetCaptchaFile(out);
    } catch (const std::exception& e) {
        failWith("GetCaptchaFile", e);
    }
}

}  // namespace qwt::appsvc
