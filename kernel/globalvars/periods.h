#pragma once
// TSystemBusinessInfo: the system's periods (income month SDYF, withholding month KJYF,
// current month DQYF, income year SDNF) and the switch of the income month.
#include <string>

#include "kernel/globalvars/baseglobalvar.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

using PeriodClock = TDateTime (*)();
using StartParamSource = std::string (*)();

// The first command-line parameter of this process (empty when there is none).
std::string FirstCommandLineParam();

inline constexpr const char* kFirstIncomeMonth = "201901";
inline constexpr const char* kFirstIncomeYear = "2019";

class TSystemBusinessInfo : public BusinessObjectOn<TBaseGlobalVar, ISystemBusinessInfo> {
public:
    // owner outlives the object. A null clock is the system clock; a null source reads the
    // process's command line.
    TSystemBusinessInfo(IGlobalVars& owner, PeriodClock clock, StartParamSource startParams);

    // IBaseGlobalVar
    std::int32_t Init(const std::string& arg1, const std::string& arg2) override;
    // ISystemBusinessInfo
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetKJYF(std::string& out) override { out = kjyf_; }
    void GetDQYF(std::string& out) override { out = dqyf_; }
    void GetSDNF(std::string& out) override { out = sdnf_; }
    void SetSDYF(const std::string& value) override;
    void SetKJYF(const std::string& value) override;
    void SetDQYF(const std::string& value) override;
    void SetSDNF(const std::string& value) override;
    bool SwitchSDYF(const std::string& newSDYF, IProgressView* progress) override;
    bool IsInDeclareTime() override;
    std::int32_t GetServerCloudFlag() override { return 1; }
    bool IsServerOnline() override { return true; }

    // Published; changes nothing that is read.
    void ResetServerCloudFlag() {}

    const std::string& sdyf() const { return sdyf_; }
    const std::string& kjyf() const { return kjyf_; }
    const std::string& dqyf() const { return dqyf_; }
    const std::string& sdnf() const { return sdnf_; }
    std::int32_t serverCloudFlag() const { return 1; }

    QWT_PROPERTIES(TSystemBusinessInfo, TBaseGlobalVar,
                   prop("SDYF", &TSystemBusinessInfo::sdyf, &TSystemBusinessInfo::SetSDYF),
                   prop("KJYF", &TSystemBusinessInfo::kjyf, &TSystemBusinessInfo::SetKJYF),
                   prop("DQYF", &TSystemBusinessInfo::dqyf, &TSystemBusinessInfo::SetDQYF),
                   prop("SDNF", &TSystemBusinessInfo::sdnf, &TSystemBusinessInfo::SetSDNF),
                   readonlyProp("ServerCloudFlag", &TSystemBusinessInfo::serverCloudFlag))

private:
    std::string currentMonth() const;
    void followSDNF();

    IGlobalVars& owner_;  // not owned; outlives this object
    PeriodClock clock_;
    StartParamSource startParams_;
    std::string sdyf_;
    std::string kjyf_;
    std::string dqyf_;
    std::string sdnf_;
};

ComPtr<ISystemBusinessInfo> NewSystemBusinessInfo(IGlobalVars& owner, PeriodClock clock = nullptr,
                                                  StartParamSource startParams = nullptr);

}  // namespace qwt
