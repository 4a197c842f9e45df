/*
 * Two independent fakes whose token and id getters copy out public strings, so what a test assigns
 * is what the next call returns. FakeIdentityManager builds its company list with the process's
 * list factory, which must therefore be available before GetAuthCompanies is called.
 * FakeSBMMManager's token can also be changed through the interface, so a test can look at the
 * member to see whether the tested code set or cleared it.
 */
#pragma once
// Identity and declaration-password managers for tests of the libraries that only read their
// tokens; a test sets the members it needs.
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/identity.h"
#include "kernel/rendezvous.h"

namespace qwt::test {

class FakeIdentityManager : public ComObject<IIdentityManager> {
public:
    std::string loginToken = "good-token";
    std::string zrrdah = "ZRR0001";
    std::vector<std::string> authCompanies{"10011234567890"};
    void GetLoginToken(std::string& out) override { out = loginToken; }
    // A fresh list per call, filled from authCompanies, so a test can change it at any time.
    void GetAuthCompanies(ComPtr<IStringList>& out) override {
        // Emptied first so that the check below sees only what the factory made; otherwise
        // companies could be added to a list the caller already held.
        out = nullptr;
        GetListFactory()->NewStringList(out);
        if (!out) return;
        for (auto& c : authCompanies) out->Add(c);
    }
    void GetZrrdah(std::string& out) override { out = zrrdah; }

    // The rest answers as if no real-name login took place.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    void NewStaticIdentity(ComPtr<IIdentityParam>& out) override { out = nullptr; }
    std::int32_t StaticIdentify(IIdentityParam*, IProgressView*) override { return -1; }
    void NewQRCodeParam(ComPtr<IIdentityParam>& out) override { out = nullptr; }
    // The parameter is left as passed; only the false says that no code was acquired.
    bool AcquireQRCode(ComPtr<IIdentityParam>&, IProgressView*) override { return false; }
    std::int32_t QueryQRCode(IIdentityParam*, IProgressView*) override { return -1; }
    void SetLoginKind(std::uint8_t) override {}
    void GetCaptchaFile(std::string& out) override { out.clear(); }
    void GetCaptchaId(std::string& out) override { out.clear(); }
    void ClearCaptcha() override {}
    std::int32_t CompanyAuthVerify(IKjywrInfo*) override { return -1; }
    void GetXM(std::string& out) override { out = xm; }
    // Answers 0 where the other std::int32_t results of this class are -1. loginToken is not
    // touched, so GetLoginToken still gives it after a sign-out.
    std::int32_t SignOutToken() override { return 0; }
    // mobile is emptied before the -1, so a number from an earlier call cannot be taken for this
    // one's.
    std::int32_t sendSjyzm(const std::string&, std::string& mobile, IProgressView*) override {
        mobile.clear();
        return -1;
    }
    void GetServerTime(std::string& out) override { out.clear(); }
    // Stays 0 after SetLoginKind, which keeps nothing.
    std::uint8_t GetLoginKind() override { return 0; }

    // What GetXM returns; empty until a test sets it.
    std::string xm;
};

class FakeSBMMManager : public ComObject<ISBMMManager> {
public:
    std::string token = "sbmm-token";
    void GetSBMMToken(std::string& out) override { out = token; }
    // Empties the member itself: the initial token does not come back until someone sets it again.
    void ClearSBMMToken() override { token.clear(); }
    void SetSBMMToken(const std::string& value) override { token = value; }
    // Answers 0 whatever is passed, while ModifySBMM answers -1, so a caller that checks first
    // gets as far as the change and meets the failure there, with an empty message.
    std::int32_t CheckNewSBMM(const std::string&, std::string& message) override {
        message.clear();
        return 0;
    }
    std::int32_t ModifySBMM(const std::string&, const std::string&, std::string& message, IProgressView*) override {
        message.clear();
        return -1;
    }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
};

}  // namespace qwt::test
