#pragma once
// How classinccore reaches its managers and shares its small routines: the schedule, item and
// root managers by GUID (asked of the factory once, then held), the relief texts, the current
// periods, the payee lookup that knows the three collective payees, and the declaration file name.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedule.h"

namespace qwt::classinc {

// The managers of the library, in the order of their getters.
enum class FLSDManager {
    JMXX,      // relief schedule
    JZXX,      // donation schedule
    GQZRFB,    // equity-transfer schedule
    LGH,       // interest, dividends, bonuses
    CCZL,      // property lease
    ORSD,      // incidental income
    CCZRSD,    // property transfer
    Category,  // the root service
};
inline constexpr int FLSDManagerCount = 8;

struct FLSDManagerService {
    Guid iid;
    const char* failureText;
    const char* logTag;
};
const FLSDManagerService& FLSDManagerServiceOf(FLSDManager kind);

// The manager's live instance; none, with the tag and the reason in the log, when it cannot be had.
ComPtr<IInterface> GetFLSDManager(FLSDManager kind);
// The business-object face of a schedule manager (relief, donation, equity transfer) or of an
// item manager by GUID; none for any other GUID.
void GetFLSDScheduleManagerObject(const Guid& iid, ComPtr<IBusinessObject>& out);
// An item manager of another library that the category configuration names by its GUID (the
// restricted-share transfers): the factory's singleton under that GUID, none (an information line
// in the log) when that library is not installed or the object is no business object.
void GetFLSDFurtherItemManagerObject(const Guid& iid, ComPtr<IBusinessObject>& out);
void GetFLSDItemManagerObject(const Guid& iid, ComPtr<IBusinessObject>& out);

// The host's schedule manager (donations of the month for the return and the hall export); none,
// with "[QWT_ScheduleManager]" and the reason in the log, when it cannot be had.
ComPtr<IQWT_ScheduleManager> GetFLSDHostScheduleManager();

// "免税收入" for exempt income, "减免税额" for a tax reduction.
std::string GetJMLXText(bool exemptIncome);
// 1 "未填写", 2 "已填写", 3 "填写不完整", else empty.
std::string GetReliefFillStateText(std::int32_t state);
inline std::int32_t ReliefKindCode(std::int32_t kind) { return kind; }

// The current withholding and income months ("yyyyMM") of the tax periods.
std::string FLSDCurrentKJYF();
std::string FLSDCurrentSDYF();

// The tag a collective payee carries.
inline constexpr const char* kVirtualNsrTag = "this is Virtual Nsr.";
// The payee of the id from the staff register's loaded list, else a collective payee, else none.
void FindNsrItem(const std::string& nsrid, ComPtr<INsrItem>& out);
// A collective payee (tagged), or none for an id of no collective payee.
void NewVirtualNsr(const std::string& nsrid, ComPtr<INsrItem>& out);
bool IsVirtualNsr(INsrItem* payee);

// "SB0702_<agent code>_<yyyyMMddhhnnsszzz>_<kind>_<count, two digits at least>" at the current
// local time: the name of a declaration document and the declaration's WYSBH.
std::string MakeDeclareFileName(std::int32_t sblx, std::int32_t sbcs);
std::string MakeDeclareFileNameOf(IQWT_DeclareInfo* info);

// The declaration kind of this family.
inline constexpr const char* kFLSDReportKind = "SB0702";

}  // namespace qwt::classinc
