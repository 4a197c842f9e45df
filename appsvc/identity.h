#pragma once
// TIdentityManager: the real-name logins of the application services (account and password,
// QR code), their captcha, the login token with the companies the person may act for, and the
// sign-out. The QR poller of the login window calls QueryQRCode on its own thread while the
// network managers read the token on the main thread: the login state sits behind one mutex.
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/company.h"
#include "kernel/intf/identity.h"

namespace qwt::appsvc {

class TIdentityParam : public ComObject<IIdentityParam> {
public:
    ~TIdentityParam() override;
    void GetAccount(std::string& out) override;
    void SetAccount(const std::string& value) override;
    void GetPassword(std::string& out) override;
    void SetPassword(const std::string& value) override;
    void GetData(std::string& out) override;
    void SetData(const std::string& value) override;
    bool Verify(std::string& message) override;
    void GetKey(std::string& out) override;
    void SetKey(const std::string& value) override;

private:
    std::mutex mutex_;
    std::string account_;
    std::string password_;
    std::string data_;
    std::string key_;
};

class TIdentityManager : public ComObject<IIdentityManager> {
public:
    TIdentityManager();
    ~TIdentityManager() override;

    void GetLoginToken(std::string& out) override;
    void GetAuthCompanies(ComPtr<IStringList>& out) override;
    void GetZrrdah(std::string& out) override;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    void NewStaticIdentity(ComPtr<IIdentityParam>& out) override;
    std::int32_t StaticIdentify(IIdentityParam* identity, IProgressView* progress) override;
    void NewQRCodeParam(ComPtr<IIdentityParam>& out) override;
    bool AcquireQRCode(ComPtr<IIdentityParam>& param, IProgressView* progress) override;
    std::int32_t QueryQRCode(IIdentityParam* param, IProgressView* progress) override;
    void SetLoginKind(std::uint8_t kind) override;
    void GetCaptchaFile(std::string& out) override;
    void GetCaptchaId(std::string& out) override;
    void ClearCaptcha() override;
    std::int32_t CompanyAuthVerify(IKjywrInfo* company) override;
    void GetXM(std::string& out) override;
    std::int32_t SignOutToken() override;
    std::int32_t sendSjyzm(const std::string& scene, std::string& mobile, IProgressView* progress) override;
    void GetServerTime(std::string& out) override;
    std::uint8_t GetLoginKind() override;

    // The local date "yyyy-MM-dd" the server's time is compared with; a seam for tests.
    virtual std::string LocalDate();

private:
    struct LoginState {
        std::string token;
        std::string xm;
        std::string zrrdah;
        std::string serverTime;
        std::vector<std::string> companies;
    };

    std::int32_t doStaticIdentify(IIdentityParam* identity, IProgressView* progress);
    bool doAcquireQRCode(ComPtr<IIdentityParam>& param, IProgressView* progress);
    std::int32_t doQueryQRCode(IIdentityParam* param, IProgressView* progress);
    std::int32_t doCompanyAuthVerify(IKjywrInfo* company);
    std::int32_t doSignOutToken();
    std::int32_t dosendSjyzm(const std::string& scene, std::string& mobile, IProgressView* progress);
    void doGetCaptchaFile(std::string& out);
    void failWith(const char* op, const std::exception& e);
    void setError(std::int32_t code, const std::string& message);
    void resetError();
    // Takes the identity of a successful login answer; false (with the error set) when the
    // answer cannot be a login: no token, or a server time on another day than ours.
    bool acceptLogin(const nlohmann::ordered_json& data, TIdentifyMethod method, const char* how);
    void forgetLogin();
    bool hasLogin();

    std::mutex mutex_;  // guards state_, loginKind_ and which error object is current
    LoginState state_;
    std::uint8_t loginKind_ = 0;
    ComPtr<IErrorInfo> error_;  // replaced, never changed, once handed out

    std::mutex captchaMutex_;  // the captcha is fetched and dropped by the window's thread
    std::string captchaId_;
    std::string captchaFile_;
};

}  // namespace qwt::appsvc
