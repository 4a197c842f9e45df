#pragma once
// Identity verification and the declaration password of the application services: the tokens
// the network managers send with every request, the real-name logins (account and password, QR
// code) with their captcha, the companies a person may act for, and the declaration password.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

struct IErrorInfo;
struct IProgressView;
struct IKjywrInfo;

// The input of one login: for an account login the account, the password and the captcha text
// ("capText=...;captchaId=..."); for a QR login the code's key and, once fetched, the picture
// bytes (a PNG file) as data text. Safe to share between threads.
struct IIdentityParam : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6B0E2C71-4F3A-4D8B-9E51-2A7C6D90B3F4}");
    virtual void GetAccount(std::string& out) = 0;
    virtual void SetAccount(const std::string& value) = 0;
    virtual void GetPassword(std::string& out) = 0;
    virtual void SetPassword(const std::string& value) = 0;
    virtual void GetData(std::string& out) = 0;
    virtual void SetData(const std::string& value) = 0;
    // Whether account and password may be sent: both given, the account at most 60 characters,
    // the password under 16; otherwise false with the reason.
    virtual bool Verify(std::string& message) = 0;
    // The server's key of a QR code; empty before it was fetched.
    virtual void GetKey(std::string& out) = 0;
    virtual void SetKey(const std::string& value) = 0;

protected:
    ~IIdentityParam() = default;
};

struct IIdentityManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{130938BC-8308-4043-84CE-E8C94D1CC504}");
    // Empty (and the token forgotten) once the global value "login_token_timeout" is present.
    virtual void GetLoginToken(std::string& out) = 0;
    // Registration serial numbers (DJXH) of the companies authorised for the current login.
    virtual void GetAuthCompanies(ComPtr<IStringList>& out) = 0;
    virtual void GetZrrdah(std::string& out) = 0;

    // The error of the last call that failed.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void NewStaticIdentity(ComPtr<IIdentityParam>& out) = 0;
    // Account login (request NL002); 0 on success, which also sets the company manager's login
    // method to imAccount. The password is wiped from the parameter either way.
    virtual std::int32_t StaticIdentify(IIdentityParam* identity, IProgressView* progress) = 0;
    virtual void NewQRCodeParam(ComPtr<IIdentityParam>& out) = 0;
    // Fetches a new QR code (request NL003) into the parameter (made when none is given): its key
    // and the picture bytes as data text.
    virtual bool AcquireQRCode(ComPtr<IIdentityParam>& param, IProgressView* progress) = 0;
    // The state of the code (request NL004): 0 logged in (the login method becomes imQRCode),
    // 1 waiting for the scan, 2 expired, 3 cancelled by the user, -1 failure. May run on a
    // worker thread while other threads read the tokens.
    virtual std::int32_t QueryQRCode(IIdentityParam* param, IProgressView* progress) = 0;
    virtual void SetLoginKind(std::uint8_t kind) = 0;
    // The picture file of the current captcha, fetched (request NL005) when there is none; empty
    // when it cannot be had.
    virtual void GetCaptchaFile(std::string& out) = 0;
    virtual void GetCaptchaId(std::string& out) = 0;
    // Forgets the captcha and deletes its picture.
    virtual void ClearCaptcha() = 0;
    // 0 when the logged-in person may act for the company (request NL011); the company then
    // joins the authorised companies.
    virtual std::int32_t CompanyAuthVerify(IKjywrInfo* company) = 0;
    // The name ("xm") of the person of the last account or QR login; empty without one.
    virtual void GetXM(std::string& out) = 0;
    // Signs the login token out (request NL012) and forgets the identity login.
    virtual std::int32_t SignOutToken() = 0;
    // Sends a verification code by SMS (request NL013) for the scene; 0 with the (masked)
    // mobile number it went to.
    virtual std::int32_t sendSjyzm(const std::string& scene, std::string& mobile, IProgressView* progress) = 0;
    // The server's time ("xtsj") of the last successful login; empty before one.
    virtual void GetServerTime(std::string& out) = 0;
    virtual std::uint8_t GetLoginKind() = 0;

protected:
    ~IIdentityManager() = default;
};

struct ISBMMManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{14854071-A2BE-4850-9B2E-D915A4864253}");
    virtual void GetSBMMToken(std::string& out) = 0;
    virtual void ClearSBMMToken() = 0;

    virtual void SetSBMMToken(const std::string& value) = 0;
    // 0 when the new declaration password is acceptable; otherwise -1 with the rule as message.
    virtual std::int32_t CheckNewSBMM(const std::string& newPassword, std::string& message) = 0;
    // Changes the declaration password of the current agent; 0 when changed, otherwise -1 with
    // the reason as message.
    virtual std::int32_t ModifySBMM(const std::string& oldPassword, const std::string& newPassword,
                                    std::string& message, IProgressView* progress) = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;

protected:
    ~ISBMMManager() = default;
};

}  // namespace qwt
