/*
 * Changes the declaration password through the remote service and holds the related token in
 * memory. ModifySBMM turns exceptions into an error result, while doModifySBMM checks the input,
 * takes the company's numbers from the global variables and posts the request. The token and the
 * error object share mutex_, which is not held during the request.
 */
#include "appsvc/sbmm.h"

#include "appsvc/identity_net.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::appsvc {

// Stricter than a two-of-three rule: "Abcdefg1" passes, while "abcdefg1" fails for want of a
// capital. Counting bytes is enough, as accepted text is pure ASCII.
bool IsAcceptableSBMM(const std::string& password) {
    if (password.size() < 8 || password.size() > 20) return false;
    bool digit = false, lower = false, upper = false;
    for (char c : password) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c >= 'a' && c <= 'z') lower = true;
        else if (c >= 'A' && c <= 'Z') upper = true;
        else return false;  // only letters and digits (this also keeps out every multi-byte character)
    }
    return digit && lower && upper;
}

TSBMMManager::TSBMMManager() : error_(makeCom<TErrorInfo>()) {}

TSBMMManager::~TSBMMManager() { WipeSecret(token_); }

// Takes mutex_ itself, so it must be called without it held.
void TSBMMManager::setError(std::int32_t code, const std::string& message) {
    std::lock_guard guard(mutex_);
    error_->SetError(code, message);
}

void TSBMMManager::GetErrorInfo(ComPtr<IErrorInfo>& out) {
    std::lock_guard guard(mutex_);
    out = error_;
}

void TSBMMManager::GetSBMMToken(std::string& out) {
    std::lock_guard guard(mutex_);
    out = token_;
}

void TSBMMManager::ClearSBMMToken() {
    std::lock_guard guard(mutex_);
    WipeSecret(token_);
}

// The old token goes through WipeSecret before the new one is assigned, as it does in
// ClearSBMMToken and the destructor.
void TSBMMManager::SetSBMMToken(const std::string& value) {
    std::lock_guard guard(mutex_);
    WipeSecret(token_);
    token_ = value;
}

std::int32_t TSBMMManager::CheckNewSBMM(const std::string& newPassword, std::string& message) {
    message.clear();
    if (IsAcceptableSBMM(newPassword)) return 0;
    message = kSBMMRule;
    return -1;
}

// Exceptions leave error code -1 and refusals from doModifySBMM leave 1, but both return -1 with
// the reason in message.
std::int32_t TSBMMManager::ModifySBMM(const std::string& oldPassword, const std::string& newPassword,
                                      std::string& message, IProgressView* progress) {
    try {
        return doModifySBMM(oldPassword, newPassword, message, progress);
    } catch (const std::exception& e) {
        const std::string text = std::string("[TSBMMManager.ModifySBMM]") + e.what();
        LogError(text);
        message = text;
        setError(-1, text);
        return -1;
    }
}

std::int32_t TSBMMManager::doModifySBMM(const std::string& oldPassword, const std::string& newPassword,
                                        std::string& message, IProgressView* progress) {
    TraceScope trace("TSBMMManager.ModifySBMM");
    message.clear();
    auto fail = [&](const std::string& text) {
        message = text;
        setError(1, text);
        return -1;
    };
    if (oldPassword.empty()) return fail("请输入原申报密码");
    // Here fail receives message itself as its text; assigning a string to itself leaves it
    // unchanged.
    if (CheckNewSBMM(newPassword, message) != 0) return fail(message);
    if (oldPassword == newPassword) return fail("新申报密码不能与原申报密码相同。");
    ComPtr<IKjywrInfo> agent;
    if (auto gv = GetGlobalVars()) gv->GetGlobalKjywrInfo(agent);
    if (!agent) return fail("参数异常，单位信息未指定。");
    std::string djxh, nsrsbh;
    agent->GetDJXH(djxh);
    agent->GetSWDJZH(nsrsbh);
    // Only djxh is required; nsrsbh is sent even when empty.
    if (trim(djxh).empty()) return fail("单位的登记序号为空，无法修改申报密码。");

    nlohmann::ordered_json body;
    body["djxh"] = trim(djxh);
    body["nsrsbh"] = trim(nsrsbh);
    body["ysbmm"] = oldPassword;
    body["xsbmm"] = newPassword;
    JsonReply reply = PostServiceJson("NL007", std::move(body), progress);
    if (!reply.ok) {
        LogError("[TSBMMManager.ModifySBMM]" + reply.message);
        return fail(reply.message);
    }
    {
        // Clears an error left by an earlier attempt, and only once the service has accepted the
        // change.
        std::lock_guard guard(mutex_);
        error_->Reset();
    }
    LogInfo("[TSBMMManager.ModifySBMM]申报密码修改成功。");
    return 0;
}

}  // namespace qwt::appsvc
