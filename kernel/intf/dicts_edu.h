#pragma once
// The interfaces of the code lists of the additional deductions (专项附加扣除): education phases and
// degree levels, continuing-education types, the two vocational-qualification lists, house
// certificates, loan kinds, lessor kinds, elder-support sharing, only-child status, the housing
// rent amount of each working city and the deduction-item codes. Each dictionary's own
// operations follow those of IBaseCodeDict in slot order. Text results are UTF-8, empty when
// there is nothing to give; lists end every entry with CR LF.
//
// The rent amounts and the two qualification lists carry one GUID text, and the elder-support
// and only-child interfaces carry none: the code-dictionary service hands them out directly and
// nobody asks for them by GUID. The GUID text is the rent-amount interface's own identity; the
// two qualification lists have identities of their own, so QueryInterface tells the three
// apart, and name the shared text as their ServiceIID. The elder-support and only-child
// interfaces have private identities.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dictbase.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// The GUID text the rent-amount and qualification interfaces share (IZFZJDKJECodeDict::IID).
inline constexpr Guid kSharedEduDictGuid = Guid::parse("{E3A8CD86-96A7-4D53-B8F0-B3BE40EE4D2F}");

// Education phases (教育阶段) and degree levels (学历层次): two lists of their own that share codes
// with different meanings; the base's look-ups find nothing.
struct IEduPhaseCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{4C5A2CEA-F685-4476-9F95-69657B6AF8B9}");
    using Parent = IBaseCodeDict;
    virtual void GetDegreeCodeList(std::string& out) = 0;
    virtual void GetDegreeNameList(std::string& out) = 0;
    virtual void GetPhaseCodeList(std::string& out) = 0;
    virtual void GetPhaseNameList(std::string& out) = 0;
    // Index from 0, -1 when absent.
    virtual std::int32_t IndexOfPhaseCode(const std::string& code) = 0;
    virtual std::int32_t IndexOfDegreeCode(const std::string& code) = 0;
    // "10" once loaded, empty before.
    virtual void GetPreschoolCode(std::string& out) = 0;
    virtual void GetPhaseNameByCode(const std::string& code, std::string& out) = 0;
    virtual void GetPhaseCodeByName(const std::string& name, std::string& out) = 0;
    virtual void GetDegreeNameByCode(const std::string& code, std::string& out) = 0;
    virtual void GetDegreeCodeByName(const std::string& name, std::string& out) = 0;

protected:
    ~IEduPhaseCodeDict() = default;
};

// Kinds of continuing education; the codes are empty until the first load.
struct IJXJYLXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{9858E3FE-0828-40A5-A332-278B46AE9870}");
    using Parent = IBaseCodeDict;
    virtual void GetDegreeEducationCode(std::string& out) = 0;          // "10"
    virtual void GetSkilledQualificationCode(std::string& out) = 0;      // "21"
    virtual void GetProfessionalQualificationCode(std::string& out) = 0;  // "22"

protected:
    ~IJXJYLXCodeDict() = default;
};

// Vocational qualifications of skilled workers (code type 21).
struct IJNRYZYZGCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{235B2F2E-8866-408F-91CB-0E0D10C83EB0}");
    static constexpr Guid ServiceIID = kSharedEduDictGuid;
    using Parent = IBaseCodeDict;

protected:
    ~IJNRYZYZGCodeDict() = default;
};

// Vocational qualifications of professional and technical staff (code type 22).
struct IZYJSRYZYZGCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{C8729177-B158-449E-A471-D359D907D0B2}");
    static constexpr Guid ServiceIID = kSharedEduDictGuid;
    using Parent = IBaseCodeDict;

protected:
    ~IZYJSRYZYZGCodeDict() = default;
};

// Types of house certificate.
struct IFWZSLXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{F4E00987-B933-4254-973D-F00327161949}");
    using Parent = IBaseCodeDict;

protected:
    ~IFWZSLXCodeDict() = default;
};

// Loan kinds. The codes go back to "1", "2" (and "3") on every load; a setter changes a code
// only, never the rows.
struct IDKFSCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{ED5B96D7-AE9C-4E92-BAF4-773440113D68}");
    using Parent = IBaseCodeDict;
    virtual void GetProvidentFundLoanCode(std::string& out) = 0;
    virtual void GetCommercialLoanCode(std::string& out) = 0;
    virtual void SetProvidentFundLoanCode(const std::string& code) = 0;
    virtual void SetCommercialLoanCode(const std::string& code) = 0;

protected:
    ~IDKFSCodeDict() = default;
};

// Lessor kinds of a rented home; the codes are empty until the first load.
struct ICZFLXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{C828B3FD-4728-4148-9732-33CD30934C51}");
    using Parent = IBaseCodeDict;
    virtual void GetPersonLessorCode(std::string& out) = 0;        // "0"
    virtual void GetOrganizationLessorCode(std::string& out) = 0;  // "1"

protected:
    ~ICZFLXCodeDict() = default;
};

// Ways of sharing elder support; no aliases.
struct ISYLRFTFSCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{26A150D4-2741-4821-8293-6B36BDF534A0}");
    using Parent = IBaseCodeDict;
    virtual void GetAverageShareCode(std::string& out) = 0;
    virtual void GetAverageShareName(std::string& out) = 0;
    virtual void GetAgreedShareCode(std::string& out) = 0;
    virtual void GetAgreedShareName(std::string& out) = 0;
    virtual void GetDesignatedShareCode(std::string& out) = 0;
    virtual void GetDesignatedShareName(std::string& out) = 0;

protected:
    ~ISYLRFTFSCodeDict() = default;
};

// The taxpayer's status as only child; no aliases.
struct INSRSFCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{C839F2B9-3934-427F-A061-E0A1551B41FC}");
    using Parent = IBaseCodeDict;
    virtual void GetOnlyChildCode(std::string& out) = 0;
    virtual void GetOnlyChildName(std::string& out) = 0;
    virtual void GetNonOnlyChildCode(std::string& out) = 0;
    virtual void GetNonOnlyChildName(std::string& out) = 0;

protected:
    ~INSRSFCodeDict() = default;
};

// The monthly housing-rent deduction of each working city (rows: city code, city name), from
// the newest yearly file from the income year down to 2019.
struct IZFZJDKJECodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = kSharedEduDictGuid;
    using Parent = IBaseCodeDict;
    // The amount of the first row with the city code; 0 when absent or not a number.
    virtual Currency GetDeductionAmount(const std::string& cityCode) = 0;
    // The largest amount read (0 before a load).
    virtual Currency GetMaxDeductionAmount() = 0;

protected:
    ~IZFZJDKJECodeDict() = default;
};

// Codes of the additional deduction items (专项附加扣除); no rows.
struct IZXFJKCCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{E95D5865-61B2-486D-9E5B-5E24FC61094B}");
    using Parent = IBaseCodeDict;
    virtual void Get0203DM(std::string& out) = 0;
    virtual void Get0204DM(std::string& out) = 0;
    virtual void Get0202DM(std::string& out) = 0;
    virtual void Get0206DM(std::string& out) = 0;
    virtual void Get0205DM(std::string& out) = 0;
    virtual void Get0201DM(std::string& out) = 0;

protected:
    ~IZXFJKCCodeDict() = default;
};

}  // namespace qwt
