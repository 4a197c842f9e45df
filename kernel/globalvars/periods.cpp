/*
 * Keeps the four period values as digit strings: DQYF comes from the clock, KJYF from the month
 * before it, SDYF from a start parameter or KJYF, and SDNF from the first four digits of SDYF.
 * Init fills them in that order, since each step reads fields set by an earlier one. SwitchSDYF
 * later changes the income month, has the code dictionaries reloaded and the category managers
 * reset, and puts the old month back on failure. Months are compared as plain strings, which
 * matches date order only while they keep the fixed six-digit form.
 */
#include "kernel/globalvars/periods.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"

namespace qwt {

namespace {

// "202403" gives "2024", while "201812" gives "2018", which sorts before "2019" and is raised to
// it. An empty month also ends as "2019".
std::string yearOf(const std::string& month) {
    std::string year = month.substr(0, 4);
    return year < kFirstIncomeYear ? std::string(kFirstIncomeYear) : year;
}

}  // namespace

// The kernel separates the arguments with NUL bytes, program name first. For "app\0x=1\0y\0" end0
// is 3 and end1 is 7, so substr(4, 3) returns "x=1". A file that cannot be opened reads as empty
// and gives an empty result.
std::string FirstCommandLineParam() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto end0 = all.find('\0');
    if (end0 == std::string::npos || end0 + 1 >= all.size()) return {};
    auto end1 = all.find('\0', end0 + 1);
    return all.substr(end0 + 1, end1 == std::string::npos ? std::string::npos : end1 - end0 - 1);
}

// Both function pointers are non-null from here on, so the methods call them without a check.
TSystemBusinessInfo::TSystemBusinessInfo(IGlobalVars& owner, PeriodClock clock, StartParamSource startParams)
    : owner_(owner), clock_(clock ? clock : &now), startParams_(startParams ? startParams : &FirstCommandLineParam) {}

// Zero padding matters: March 2024 must be "202403", because callers compare months as text.
std::string TSystemBusinessInfo::currentMonth() const {
    DateParts d = decodeDateTime(clock_());
    return Format("%.4d%.2d", d.year, d.month);
}

// storeNow decides between assigning the field here and handing the value to changeValue under its
// property name. The three setters below follow the same pattern.
void TSystemBusinessInfo::SetSDYF(const std::string& value) {
    if (storeNow()) sdyf_ = value;
    else changeValue("SDYF", value);
}
void TSystemBusinessInfo::SetKJYF(const std::string& value) {
    if (storeNow()) kjyf_ = value;
    else changeValue("KJYF", value);
}
void TSystemBusinessInfo::SetDQYF(const std::string& value) {
    if (storeNow()) dqyf_ = value;
    else changeValue("DQYF", value);
}
void TSystemBusinessInfo::SetSDNF(const std::string& value) {
    if (storeNow()) sdnf_ = value;
    else changeValue("SDNF", value);
}

// Reads sdyf_ itself, so it must run after the month has been settled, not before.
void TSystemBusinessInfo::followSDNF() { SetSDNF(yearOf(sdyf_)); }

std::int32_t TSystemBusinessInfo::Init(const std::string&, const std::string&) {
    TraceScope trace("TSystemBusinessInfo.Init");
    try {
        // Must come first: GetPreMonth below works from dqyf_.
        SetDQYF(currentMonth());
        ComPtr<IBaseFuncs> funcs;
        owner_.GetGlobalBaseFuncs(funcs);
        if (!funcs) throw std::runtime_error("创建公共函数集组件接口失败！");
        std::string kjyf;
        funcs->GetPreMonth(dqyf_, kjyf);
        // A previous month of "201812" sorts below "201901" and is raised to it.
        if (kjyf < kFirstIncomeMonth) kjyf = kFirstIncomeMonth;
        SetKJYF(kjyf);
        std::string startMonth;
        // The start parameter is optional: a failure while reading it counts as no parameter, and
        // SDYF falls back to KJYF instead of failing Init.
        try {
            funcs->GetParamByKey(startParams_(), "SDYF", startMonth);
        } catch (...) {
            startMonth.clear();
        }
        // The start value is no change anyone listens for.
        sdyf_ = startMonth.empty() ? kjyf_ : startMonth;
        followSDNF();
        return 0;
    } catch (const std::exception& e) {
        std::string msg = std::string("[TSystemBusinessInfo.Init]") + e.what();
        LogError(msg);
        errorInfo()->SetError(1000001, msg);
        return -1;
    } catch (...) {
        const std::string msg = "[TSystemBusinessInfo.Init]未知错误";
        LogError(msg);
        errorInfo()->SetError(1000001, msg);
        return -1;
    }
}

bool TSystemBusinessInfo::SwitchSDYF(const std::string& newSDYF, IProgressView*) {
    TraceScope trace("TSystemBusinessInfo.SwitchSDYF");
    bool result = false;
    const std::string oldSDYF = sdyf_;
    ComPtr<ICodeDictService> dicts;
    std::string raised;
    try {
        // The month is set before the reload so that the dictionaries are loaded for the new one.
        SetSDYF(newSDYF);
        dicts = GetCodeDictService();
        if (dicts->UpdateAllDict(0) != 0) {
            ComPtr<IErrorInfo> dictError;
            dicts->GetErrorInfo(dictError);
            if (dictError) errorInfo()->Assign(dictError.get());
        } else {
            // A family whose library is not loaded has nothing to drop.
            if (auto m = GetYKYJCategoryManager()) m->ReSet();
            if (auto m = GetFLSDCategoryManager()) m->ReSet();
            if (auto m = GetFJMCategoryManager()) m->ReSet();
            result = true;
        }
    } catch (const std::exception& e) {
        raised = e.what();
        result = false;
    } catch (...) {
        raised = "未知错误";
        result = false;
    }
    if (!result) {
        // Reached both after an exception and after a failed dictionary update. The reload below
        // is skipped when no dictionary service was obtained or when the month is still the
        // requested one.
        SetSDYF(oldSDYF);
        // The dictionaries may already hold the new month's rules: load them for the old one.
        if (dicts && sdyf_ != newSDYF) {
            try {
                if (dicts->UpdateAllDict(0) != 0) LogError("[TSystemBusinessInfo.SwitchSDYF]恢复所得月份后重新加载编码字典失败");
            } catch (const std::exception& e) {
                LogError(std::string("[TSystemBusinessInfo.SwitchSDYF]") + e.what());
            } catch (...) {
                LogError("[TSystemBusinessInfo.SwitchSDYF]未知错误");
            }
        }
    }
    // Runs on success and on failure, so the year matches whichever month remained.
    followSDNF();
    // Only exceptions are reported here; a failed UpdateAllDict has already passed its own error
    // on above.
    if (!raised.empty()) {
        std::string msg = "[TSystemBusinessInfo.SwitchSDYF]" + raised;
        LogError(msg);
        errorInfo()->SetError(1000001, msg);
    }
    return result;
}

// A user setting of "1" answers true at once. If reading it raises a standard exception, that is
// logged and the months decide: with the clock in March 2024, "202403" is in time and "202404" is
// not.
bool TSystemBusinessInfo::IsInDeclareTime() {
    try {
        ComPtr<IUserConfig> user;
        owner_.GetGlobalUserConfig(user);
        if (user) {
            std::string flag;
            user->ReadString("SysConfig", "IsInDeclareTime", "", flag);
            if (flag == "1") return true;
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TSystemBusinessInfo.IsInDeclareTime]") + e.what());
    }
    std::string sdyf = sdyf_;
    ComPtr<ISystemBusinessInfo> global;
    // The owner's shared object takes precedence over this object's own month, which serves only
    // when there is none.
    owner_.GetGlobalSystemBusinessInfo(global);
    if (global) global->GetSDYF(sdyf);
    return sdyf <= currentMonth();
}

ComPtr<ISystemBusinessInfo> NewSystemBusinessInfo(IGlobalVars& owner, PeriodClock clock, StartParamSource startParams) {
    return makeCom<TSystemBusinessInfo>(owner, clock, startParams);
}

}  // namespace qwt
