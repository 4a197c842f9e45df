/*
 * Holds one piece of state, the login method, which GetIdentifyMethod returns and which a test
 * changes by assigning the member or through SetIdentifyMethod. The other overrides keep nothing
 * and do not look at their arguments. Calls that give out an object set it to null, and the
 * integer results are -1. No order of calls matters, since nothing but the login method carries
 * over from one call to the next.
 */
#pragma once
// A company manager for tests of the libraries that only ask it for the login method; every
// other operation answers as a manager without companies would.
#include "kernel/com/com.h"
#include "kernel/intf/company.h"

namespace qwt::test {

class FakeCompanyManager : public ComObject<IDKDJCompanyManager> {
public:
    // Read afresh by each GetIdentifyMethod call, so a test may switch it while the tested library
    // is already running.
    TIdentifyMethod method = TIdentifyMethod::imAccount;
    TIdentifyMethod GetIdentifyMethod() override { return method; }

    void SetIdentifyMethod(TIdentifyMethod m) override { method = m; }
    // Null is assigned rather than left to the caller, so a variable used before does not keep an
    // older object that would pass for this answer.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    // True here and false from both logins below: a caller gets past the upgrade step and then
    // stops at the login.
    bool ExecuteDBUpgrade() override { return true; }
    bool SystemLogin(IProgressView*) override { return false; }
    bool Login(IKjywrInfo*, IProgressView*) override { return false; }
    void NewRegisteInfo(ComPtr<IRegisteInfo>& out) override { out = nullptr; }
    // There is no return value, so the null out is the only sign that nothing was registered.
    void RegisteCompany(IRegisteInfo*, IProgressView*, ComPtr<IKjywrInfo>& out) override { out = nullptr; }
    std::int32_t UnRegisteCompany(IKjywrInfo*, bool, IProgressView*) override { return -1; }
    std::int32_t UpdateCompanyInfo(IKjywrInfo*, const std::string&, IProgressView*) override { return -1; }
    std::int32_t SaveCompany(IKjywrInfo*, const std::string&) override { return -1; }
    std::int32_t RefreshCustomedFrameInfo(IKjywrInfo*, const std::string&) override { return -1; }
    std::int32_t DownLoadXzqhGz(IProgressView*) override { return -1; }
    void GetValidCompanies(ComPtr<IKjywrInfos>& out) override { out = nullptr; }
    void GetValidCompanysSBInfos(ComPtr<ICompanySBInfos>& out) override { out = nullptr; }
    // The TIdentifyMethod argument stays as the caller passed it and is not filled from method;
    // only the -1 tells the outcome.
    std::int32_t AuthCheck(IKjywrInfo*, TIdentifyMethod&, const std::string&, IProgressView*) override { return -1; }
    // The text reference is not written, here or in CheckDataDownloadRecord, so it still holds
    // what the caller had in it.
    std::int32_t DownLoadBYHDJXX(const std::string&, std::string&, IProgressView*) override { return -1; }
    std::int32_t CheckDataDownloadRecord(std::string&, IProgressView*) override { return -1; }
    void GetServerTime(std::string& out) override { out.clear(); }
    void GetCurDateTime(std::string& out) override { out.clear(); }
    void PutRightJKZB() override {}

    // This setter and the ones below drop their argument and the matching getters answer null:
    // what is set cannot be read back, and no reference to it is held.
    void SetLoginView(IDKDJLoginView*) override {}
    void GetLoginView(ComPtr<IDKDJLoginView>& out) override { out = nullptr; }
    void SetRegisteView(IDKDJRegisteView*) override {}
    void GetRegisteView(ComPtr<IDKDJRegisteView>& out) override { out = nullptr; }
    void SetMutilSelector(IDKDJMutilSelector*) override {}
    void GetMutilSelector(ComPtr<IDKDJMutilSelector>& out) override { out = nullptr; }
    void SetCompanyPicker(IDKDJCompanyPicker*) override {}
    void GetCompanyPicker(ComPtr<IDKDJCompanyPicker>& out) override { out = nullptr; }
    void SetBranchSetter(IDKDJBranchSetter*) override {}
    void GetBranchSetter(ComPtr<IDKDJBranchSetter>& out) override { out = nullptr; }
    void SetBranchSelector(IDKDJBranchSelector*) override {}
    void GetBranchSelector(ComPtr<IDKDJBranchSelector>& out) override { out = nullptr; }
    void SetOperatorCollector(IDKDJOperatorCollector*) override {}
    void GetOperatorCollector(ComPtr<IDKDJOperatorCollector>& out) override { out = nullptr; }
    // The handler is not stored, so it is not called from here, and GetOnLogined gives nullptr
    // even straight after a set.
    void SetOnLogined(TOnLoginedEvent) override {}
    TOnLoginedEvent GetOnLogined() override { return nullptr; }
    void SetWelcomeView(IDKDJWelcomeView*) override {}
    void GetWelcomeView(ComPtr<IDKDJWelcomeView>& out) override { out = nullptr; }
};

}  // namespace qwt::test
