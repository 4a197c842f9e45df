#pragma once
// How nonrescore reaches its item managers and the other services: the thirteen item managers by
// their GUIDs (asked of the factory once, then held), the resolvers that turn a manager GUID of
// the category configuration into a manager, the current months, and the small conversions the
// income types and managers share. The code dictionaries and the global-variables services are
// reached through the kernel's getters (kernel/getters.h) unchanged.
#include <cstdint>
#include <string>

#include "kernel/intf/schedule.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/nonressched.h"

namespace qwt::nonres {

// The item managers, in the order their GUIDs are compared.
enum class ManagerKind {
    WJRZCGZXJ,   // wages of individuals without domicile
    WJRYSYJJ,    // several months' bonus
    JCLDHTYCXBC, // contract-termination compensation
    GPQQXQSR,    // equity incentive
    LWBC,        // labour remuneration
    GCSD,        // author's remuneration
    TXQSYFSD,    // royalties
    LGH,         // interest, dividends, bonuses
    QTCCZL,      // property lease
    CCZRSD,      // property transfer
    ORSD,        // incidental income
    QNJ,         // annual one-off bonus
    SSDYXSYYLJ,  // tax-deferred commercial pension
};
inline constexpr int ManagerKindCount = 13;

struct ManagerService {
    Guid iid;
    const char* failureText;  // raised inside the accessor, so it reaches the log only
    const char* logTag;
};
const ManagerService& ManagerServiceOf(ManagerKind kind);

// The manager's live instance, made by the factory from the class registered under its GUID on
// first use and held from then on; none, with the tag and the reason in the log, when it cannot
// be had.
ComPtr<IInterface> GetFJMTaxItemManager(ManagerKind kind);
// The business-object face of the manager of one of the thirteen GUIDs; none for any other GUID.
void GetFJMTaxItemManagerByIID(const Guid& iid, ComPtr<IBusinessObject>& out);
// The exemption-schedule and equity-transfer schedule managers by their GUIDs; none otherwise.
void GetFJMScheduleManagerByIID(const Guid& iid, ComPtr<IBusinessObject>& out);
inline constexpr Guid FJMJMXXManagerIID = Guid::parse("{AB13F46D-58A5-46F5-877C-AC30164CC0C3}");
inline constexpr Guid FJMGQZRFBManagerIID = Guid::parse("{F8B20374-0CC2-450D-8B65-AC6D7A8DC306}");
// The month's exemption and treaty schedule and the equity-transfer schedule, loaded as the
// return and the forms read them; none with the manager's reason (or a message of its own) in
// error. Both raise ServiceError when the manager cannot be had.
ComPtr<IQWT_FJM_JMXXManager> LoadedFJMReliefSchedule(const std::string& sdyf, IErrorInfo* error);
ComPtr<IGQZRFB_Manager> LoadedFJMEquitySchedule(IErrorInfo* error);

// The host's schedule manager (the month's donation schedule); raises ServiceError when it
// cannot be had.
ComPtr<IQWT_ScheduleManager> GetFJMDonationScheduleManager();

// The current income month and withholding month ("yyyyMM") of the tax-period information,
// asked anew at every call.
std::string FJMIncomeMonth();
std::string FJMWithholdingMonth();

// The column that addresses one row of the table in SQL ("ROWID" on the local database).
void GetRowIdFieldName(const std::string& tableName, std::string& out);

}  // namespace qwt::nonres
