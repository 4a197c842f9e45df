#pragma once
// The host's special additional deduction service: what the agent's local deduction data (the
// amounts the payees declared, downloaded by the deduction collection) says to the views. No
// plug-in registers it; the host does, and the views reach it through the factory by its GUID.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"

namespace qwt {

struct IQWT_ZXFJKC_CategoryManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{0213008D-F057-41CD-BA14-909B23986A15}");
    // The result of the last check: code 1 a message for the user, 2 the path of a report file.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // True when the current agent holds deduction data of the year ("yyyy") to fill in.
    virtual bool HasDeductionData(const std::string& year) = 0;
    // Whether the payees who hold deduction data have been reported to the tax authority (params
    // reserved, may be empty; a null progress view is allowed). 0 when nothing is wrong; else
    // non-zero with the result in the error information.
    virtual std::int32_t CheckReportStatus(const std::string& params, IProgressView* progress) = 0;

protected:
    ~IQWT_ZXFJKC_CategoryManager() = default;
};

}  // namespace qwt

namespace qwt {

// The special-deduction service's download of all employees' data, asked of the same object
// through QueryInterface.
struct IZXFJKCUpdates : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9C4B1E27-5D3A-4F86-B0C2-7E1A94D35F60}");
    // 0 when newer deduction data can be downloaded.
    virtual std::int32_t CheckForUpdates(const std::string& params, std::int32_t reserved) = 0;
    // Downloads with the parameter text ("QL=1"); the outcome is GetLastResult's.
    virtual std::int32_t Download(const std::string& params, IProgressView* progress) = 0;
    // Code 2: the message is the path of a text file with the result.
    virtual void GetLastResult(ComPtr<IErrorInfo>& out) = 0;

protected:
    ~IZXFJKCUpdates() = default;
};

}  // namespace qwt

namespace qwt {

// The service's steps before the automatic fill of the payees' special additional deductions,
// asked of the same object through QueryInterface.
struct IZXFJKCPrefill : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{17E55B12-1A64-48BA-B05A-8A48FB5AD31C}");
    // Looks in the agent's deduction data of the year ("yyyy") of the listed payees (none or an
    // empty list: every payee the agent holds data of) for a month collected twice: housing rent,
    // a housing loan or elderly support held twice, or housing rent beside a housing loan. The
    // answer, also in result: 0 nothing found; 1 found, one line per payee and finding as the text
    // of the error information (code 1); -1 failure with the reason there.
    virtual std::int32_t CheckZXFJKC(std::int32_t kjywrid, const std::string& year, INsrItems* payees,
                                     std::int32_t& result, IProgressView* progress) = 0;
    // Recomputes the amounts the fill takes from the listed payees' deduction data of the income
    // month's year (none or empty: all of them): every record must give an amount, so a record
    // with a negative amount, a day of validity that is no day, a first day after its last, or
    // a monthly flag other than 0 or 1 is refused. 0 when every record gives its amount; 1 with
    // one line per refused record as the text of the error information; -1 failure.
    virtual std::int32_t RecalcDeductions(INsrItems* payees, IProgressView* progress) = 0;

protected:
    ~IZXFJKCPrefill() = default;
};

// The start-up repairs of the local deduction data, asked of the special-deduction service
// through QueryInterface. Each runs inside the caller's transaction when there is one, so the
// caller's done flag joins its work; on failure nothing is kept and the reason is in the error
// information.
struct IZXFJKCRepairs : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{E9B1DA0D-49E6-4D9F-8A16-50FBADFDFB10}");
    // The latest 2019 spouse of each payee that the children-education, housing-loan or
    // housing-rent declarations record with a document type and an unmasked number becomes one
    // family member (relationship spouseCode, a new member id, no birth date). 0 (copied: the
    // members added), or -1.
    virtual std::int32_t CopySpousesOf2019(const std::string& spouseCode, std::int32_t& copied) = 0;
    // The relationship of the children in the education details: from the sex digit of an
    // unmasked 18-character number of the identity card (cardCode), else 2 for another document
    // or a masked number of another length. 0, or -1.
    virtual std::int32_t RepairChildRelationships(const std::string& cardCode) = 0;

protected:
    ~IZXFJKCRepairs() = default;
};

}  // namespace qwt
