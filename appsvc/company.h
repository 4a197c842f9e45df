#pragma once
// TDKDJCompanyManager: the withholding agents registered on this machine (tables KJYWRXXB and
// KJYWRXXBMFB through the kernel's agent store), registration and login of a company, the
// declaration-password check, the login method in force and the dialogs the main view hands in.
// Database, network manager and clock are reached through overridable hooks so tests can give
// their own.
#include <atomic>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "kernel/intf/db.h"
#include "kernel/intf/net.h"
#include "kernel/rtl/datetime.h"

namespace qwt::appsvc {

// Service codes the manager posts on the client channel.
inline constexpr const char* kCodeRegiste = "NL001";
inline constexpr const char* kCodeAuthCheck = "NL006";
inline constexpr const char* kCodeOutbound = "NL009";
inline constexpr const char* kCodeDownloadRecord = "NQ007";

// Fixed texts the callers compare with or show.
inline constexpr const char* kNoLoginView = "系统异常，登录界面丢失。";
inline constexpr const char* kNoRegisteView = "系统异常，注册向导丢失。";
inline constexpr const char* kNoPicker = "系统错误，请联系主管税务机关。";
inline constexpr const char* kUserCancelled = "用户取消操作。";
inline constexpr const char* kNoCompany = "参数异常，单位信息未指定。";

// Error code of caught exceptions.
inline constexpr std::int32_t kErrException = 1000001;

class TRegisteInfo : public ComObject<IRegisteInfo> {
public:
    void GetNSRSBH(std::string& out) override { out = nsrsbh_; }
    void SetNSRSBH(const std::string& value) override { nsrsbh_ = value; }
    void GetNSRMC(std::string& out) override { out = nsrmc_; }
    void SetNSRMC(const std::string& value) override { nsrmc_ = value; }
    std::int32_t GetSBMS() override { return sbms_; }
    void SetSBMS(std::int32_t value) override { sbms_ = value; }
    void GetStartParam(std::string& out) override { out = startParam_; }
    void SetStartParam(const std::string& value) override { startParam_ = value; }

private:
    std::string nsrsbh_, nsrmc_, startParam_;
    std::int32_t sbms_ = 1;
};

class TDKDJCompanyManager : public ComObject<IDKDJCompanyManager> {
public:
    TDKDJCompanyManager();
    ~TDKDJCompanyManager() override;

    TIdentifyMethod GetIdentifyMethod() override;
    void SetIdentifyMethod(TIdentifyMethod method) override;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    bool ExecuteDBUpgrade() override;
    bool SystemLogin(IProgressView* progress) override;
    bool Login(IKjywrInfo* company, IProgressView* progress) override;
    void NewRegisteInfo(ComPtr<IRegisteInfo>& out) override;
    void RegisteCompany(IRegisteInfo* reg, IProgressView* progress, ComPtr<IKjywrInfo>& out) override;
    std::int32_t UnRegisteCompany(IKjywrInfo* company, bool deleteData, IProgressView* progress) override;
    std::int32_t UpdateCompanyInfo(IKjywrInfo* company, const std::string& params, IProgressView* progress) override;
    std::int32_t SaveCompany(IKjywrInfo* company, const std::string& params) override;
    std::int32_t RefreshCustomedFrameInfo(IKjywrInfo* company, const std::string& params) override;
    std::int32_t DownLoadXzqhGz(IProgressView* progress) override;
    void GetValidCompanies(ComPtr<IKjywrInfos>& out) override;
    void GetValidCompanysSBInfos(ComPtr<ICompanySBInfos>& out) override;
    std::int32_t AuthCheck(IKjywrInfo* company, TIdentifyMethod& method, const std::string& paramJson,
                           IProgressView* progress) override;
    std::int32_t DownLoadBYHDJXX(const std::string& requestJson, std::string& responseJson,
                                 IProgressView* progress) override;
    std::int32_t CheckDataDownloadRecord(std::string& state, IProgressView* progress) override;
    void GetServerTime(std::string& out) override;
    void GetCurDateTime(std::string& out) override;
    void PutRightJKZB() override;

    void SetLoginView(IDKDJLoginView* view) override;
    void GetLoginView(ComPtr<IDKDJLoginView>& out) override { out = loginView_; }
    void SetRegisteView(IDKDJRegisteView* view) override;
    void GetRegisteView(ComPtr<IDKDJRegisteView>& out) override { out = registeView_; }
    void SetMutilSelector(IDKDJMutilSelector* view) override;
    void GetMutilSelector(ComPtr<IDKDJMutilSelector>& out) override { out = mutilSelector_; }
    void SetCompanyPicker(IDKDJCompanyPicker* view) override;
    void GetCompanyPicker(ComPtr<IDKDJCompanyPicker>& out) override { out = companyPicker_; }
    void SetBranchSetter(IDKDJBranchSetter* view) override;
    void GetBranchSetter(ComPtr<IDKDJBranchSetter>& out) override { out = branchSetter_; }
    void SetBranchSelector(IDKDJBranchSelector* view) override;
    void GetBranchSelector(ComPtr<IDKDJBranchSelector>& out) override { out = branchSelector_; }
    void SetOperatorCollector(IDKDJOperatorCollector* view) override;
    void GetOperatorCollector(ComPtr<IDKDJOperatorCollector>& out) override { out = operatorCollector_; }
    void SetOnLogined(TOnLoginedEvent handler) override;
    TOnLoginedEvent GetOnLogined() override { return onLogined_; }
    void SetWelcomeView(IDKDJWelcomeView* view) override;
    void GetWelcomeView(ComPtr<IDKDJWelcomeView>& out) override { out = welcomeView_; }

protected:
    // The local database; none when it cannot be had.
    virtual ComPtr<IDBMechanism> database();
    // The manager that carries the client-channel codes.
    virtual ComPtr<INetManager> netManager();
    virtual TDateTime now();
    // "Common/DUVODCompany.ini" of the program folder; empty when the folder is unknown.
    virtual std::string companyFile();

private:
    // Posts code with the JSON body; 0 with the answer's "data" member, else -1 and the error set.
    std::int32_t post(const char* code, const nlohmann::ordered_json& body, nlohmann::ordered_json& data);
    void ensureTables(IDBMechanism* db);
    ComPtr<IKjywrInfo> newRecord();
    ComPtr<IKjywrInfos> newList();
    // Every stored row (valid or not).
    bool loadAll(ComPtr<IKjywrInfos>& out);
    bool save(IKjywrInfo* company);
    void fillFromServer(IKjywrInfo* info, const nlohmann::ordered_json& entry);
    void writeCompanyFile(IKjywrInfo* current);
    void setSBMMToken(const std::string& token);
    void applyPayType();
    void resetCategoryManagers(bool& ok);
    void setError(std::int32_t code, const std::string& msg);
    void clearError();
    bool loginLoop(IProgressView* progress, ComPtr<IKjywrInfo> preselected);

    ComPtr<IErrorInfo> error_;
    // Read by the network managers from any thread while the login dialogs change it. Online until
    // someone chooses the offline login: the first start registers its company with the servers
    // before any login window has been shown.
    std::atomic<TIdentifyMethod> method_{TIdentifyMethod::imAccount};
    std::string serverTime_;
    ComPtr<IDKDJLoginView> loginView_;
    ComPtr<IDKDJRegisteView> registeView_;
    ComPtr<IDKDJMutilSelector> mutilSelector_;
    ComPtr<IDKDJCompanyPicker> companyPicker_;
    ComPtr<IDKDJBranchSetter> branchSetter_;
    ComPtr<IDKDJBranchSelector> branchSelector_;
    ComPtr<IDKDJOperatorCollector> operatorCollector_;
    ComPtr<IDKDJWelcomeView> welcomeView_;
    TOnLoginedEvent onLogined_ = nullptr;
    bool tablesChecked_ = false;
};

}  // namespace qwt::appsvc
