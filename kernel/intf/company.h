#pragma once
// The company manager of the application services: the withholding agents registered on this
// machine, the login flow and the login method in force, and the callbacks through which it
// drives the login and company dialogs of the main view library.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"  // IErrorInfo, IProgressView
#include "kernel/intf/gvconfig.h"        // IKjywrInfo, IKjywrInfos

namespace qwt {

// Login method kept by the company manager since the last login.
enum class TIdentifyMethod : std::int32_t { imOffline, imAccount, imQRCode, imDeclare, imCA };

// What a registration starts from: the taxpayer number, the name (may be empty), the
// declaration mode (1 network, 0 medium) and a start parameter text.
struct IRegisteInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D01}");
    virtual void GetNSRSBH(std::string& out) = 0;
    virtual void SetNSRSBH(const std::string& value) = 0;
    virtual void GetNSRMC(std::string& out) = 0;
    virtual void SetNSRMC(const std::string& value) = 0;
    virtual std::int32_t GetSBMS() = 0;
    virtual void SetSBMS(std::int32_t value) = 0;
    virtual void GetStartParam(std::string& out) = 0;
    virtual void SetStartParam(const std::string& value) = 0;

protected:
    ~IRegisteInfo() = default;
};

// The state of one company's comprehensive-income return of the month: state code 3 counts as
// declared; the status text is what the company list shows.
struct ICompanySBInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D02}");
    virtual std::int32_t GetKJYWRID() = 0;
    virtual std::int32_t GetZTDM() = 0;
    virtual void GetZTMC(std::string& out) = 0;

protected:
    ~ICompanySBInfo() = default;
};
struct ICompanySBInfos : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D03}");
    virtual int GetCount() = 0;
    virtual void GetItem(int index, ComPtr<ICompanySBInfo>& out) = 0;  // none outside the list
    virtual void FindByKJYWRID(std::int32_t id, ComPtr<ICompanySBInfo>& out) = 0;

protected:
    ~ICompanySBInfos() = default;
};

// Callbacks the main view registers. They carry identities of our own so that QueryInterface
// works on them; the dialogs behind them live in the view library.
struct IDKDJLoginView : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D10}");
    // Shows the window modally; true when it closed with OK.
    virtual bool ShowLongin(const std::string& params) = 0;
    // 0 with the chosen company (none: let the manager ask), -1 when the user left.
    virtual std::int32_t ShowLogin(ComPtr<IKjywrInfo>& company, std::string& params) = 0;

protected:
    ~IDKDJLoginView() = default;
};
struct IDKDJRegisteView : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D11}");
    // 0 registered (company given), 3 cancelled, -1 otherwise.
    virtual std::int32_t ShowRegiste(IRegisteInfo* reg, ComPtr<IKjywrInfo>& company) = 0;

protected:
    ~IDKDJRegisteView() = default;
};
struct IDKDJMutilSelector : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D12}");
    virtual void Select(std::int32_t ignored, ComPtr<IKjywrInfo>& company) = 0;
    // Without a company: the user picks one. With one: it comes back when its check passes.
    virtual void Select(TIdentifyMethod& method, IKjywrInfo* company, ComPtr<IKjywrInfo>& chosen,
                        const std::string& params) = 0;

protected:
    ~IDKDJMutilSelector() = default;
};
struct IDKDJCompanyPicker : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D13}");
    virtual void Pick(IKjywrInfos* candidates, ComPtr<IKjywrInfo>& company) = 0;  // none: no choice

protected:
    ~IDKDJCompanyPicker() = default;
};
struct IDKDJBranchSetter : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D14}");
    virtual bool BranchSet(IKjywrInfo* company) = 0;

protected:
    ~IDKDJBranchSetter() = default;
};
struct IDKDJBranchSelector : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D15}");
    virtual void Select(IKjywrInfos* departments, ComPtr<IKjywrInfo>& department) = 0;

protected:
    ~IDKDJBranchSelector() = default;
};
struct IDKDJOperatorCollector : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D16}");
    virtual bool Collect() = 0;

protected:
    ~IDKDJOperatorCollector() = default;
};
struct IDKDJWelcomeView : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7E0C39B1-4D0B-4F3C-9A53-2F5A8B6C1D17}");
    virtual std::int32_t ShowModal() = 0;  // the modal result

protected:
    ~IDKDJWelcomeView() = default;
};

// The after-login callback of the main view: one ignored argument, 0 or -1.
using TOnLoginedEvent = std::int32_t (*)(std::intptr_t);

struct IDKDJCompanyManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{D68E0B5B-4805-4120-9E24-DFAF1E6903EA}");
    virtual TIdentifyMethod GetIdentifyMethod() = 0;

    virtual void SetIdentifyMethod(TIdentifyMethod method) = 0;
    // The error of the last call; callers may Reset it.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // Creates missing tables, runs the pending upgrade script and the periodic ANALYZE.
    virtual bool ExecuteDBUpgrade() = 0;
    // The whole login: registration wizard or login window, company choice, company login.
    virtual bool SystemLogin(IProgressView* progress) = 0;
    // Makes the company the current agent (also a switch from another one).
    virtual bool Login(IKjywrInfo* company, IProgressView* progress) = 0;
    virtual void NewRegisteInfo(ComPtr<IRegisteInfo>& out) = 0;
    // The registered company, none on failure (the reason in the error information).
    virtual void RegisteCompany(IRegisteInfo* reg, IProgressView* progress, ComPtr<IKjywrInfo>& out) = 0;
    virtual std::int32_t UnRegisteCompany(IKjywrInfo* company, bool deleteData, IProgressView* progress) = 0;
    // params: empty (from the servers) or "MediaFile=<path>".
    virtual std::int32_t UpdateCompanyInfo(IKjywrInfo* company, const std::string& params, IProgressView* progress) = 0;
    // params: key-value text with any of BMBH, BMMC, FBMSBSFQY, CINDEX, BZ.
    virtual std::int32_t SaveCompany(IKjywrInfo* company, const std::string& params) = 0;
    virtual std::int32_t RefreshCustomedFrameInfo(IKjywrInfo* company, const std::string& params) = 0;
    virtual std::int32_t DownLoadXzqhGz(IProgressView* progress) = 0;
    virtual void GetValidCompanies(ComPtr<IKjywrInfos>& out) = 0;
    virtual void GetValidCompanysSBInfos(ComPtr<ICompanySBInfos>& out) = 0;
    // 0 verified, 3 a temporary password that must be changed, other values failure.
    virtual std::int32_t AuthCheck(IKjywrInfo* company, TIdentifyMethod& method, const std::string& paramJson,
                                   IProgressView* progress) = 0;
    // The outbound-business query; JSON texts in and out; -1 on failure.
    virtual std::int32_t DownLoadBYHDJXX(const std::string& requestJson, std::string& responseJson,
                                         IProgressView* progress) = 0;
    // The current agent's data-download filing: 0 with state "01", "03" or another; else failure.
    virtual std::int32_t CheckDataDownloadRecord(std::string& state, IProgressView* progress) = 0;
    // "yyyy-MM-dd hh:mm:ss" of the servers at the last login; empty before one.
    virtual void GetServerTime(std::string& out) = 0;
    // The server time when known, else the local time, "yyyy-MM-dd hh:mm:ss".
    virtual void GetCurDateTime(std::string& out) = 0;
    virtual void PutRightJKZB() = 0;

    virtual void SetLoginView(IDKDJLoginView* view) = 0;
    virtual void GetLoginView(ComPtr<IDKDJLoginView>& out) = 0;
    virtual void SetRegisteView(IDKDJRegisteView* view) = 0;
    virtual void GetRegisteView(ComPtr<IDKDJRegisteView>& out) = 0;
    virtual void SetMutilSelector(IDKDJMutilSelector* view) = 0;
    virtual void GetMutilSelector(ComPtr<IDKDJMutilSelector>& out) = 0;
    virtual void SetCompanyPicker(IDKDJCompanyPicker* view) = 0;
    virtual void GetCompanyPicker(ComPtr<IDKDJCompanyPicker>& out) = 0;
    virtual void SetBranchSetter(IDKDJBranchSetter* view) = 0;
    virtual void GetBranchSetter(ComPtr<IDKDJBranchSetter>& out) = 0;
    virtual void SetBranchSelector(IDKDJBranchSelector* view) = 0;
    virtual void GetBranchSelector(ComPtr<IDKDJBranchSelector>& out) = 0;
    virtual void SetOperatorCollector(IDKDJOperatorCollector* view) = 0;
    virtual void GetOperatorCollector(ComPtr<IDKDJOperatorCollector>& out) = 0;
    virtual void SetOnLogined(TOnLoginedEvent handler) = 0;
    virtual TOnLoginedEvent GetOnLogined() = 0;
    virtual void SetWelcomeView(IDKDJWelcomeView* view) = 0;
    virtual void GetWelcomeView(ComPtr<IDKDJWelcomeView>& out) = 0;

protected:
    ~IDKDJCompanyManager() = default;
};

}  // namespace qwt
