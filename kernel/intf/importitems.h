#pragma once
// The import lists of classified income, as far as the views read them (non-resident income's
// are in nonres.h; the records and lists of classified income, in classinc.h, derive from these):
// each record carries the two texts of its spreadsheet row in the capitalised
// JSON form of the comprehensive-income records ("RowId", "PropName", "ErrorMsg"; "RowId", "ColId", "Value").
// Operations never throw.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/nonres.h"

namespace qwt {

struct IQWT_FLSD_ImportRow : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{2A7D5E19-84C3-4F6B-B0E2-95C1D7A3F468}");
    using Parent = IBusinessObject;
    virtual void GetErrorMsg(std::string& out) = 0;
    virtual void GetExcelContent(std::string& out) = 0;

protected:
    ~IQWT_FLSD_ImportRow() = default;
};

struct IQWT_FLSD_ImportRows : virtual IItems {
    static constexpr Guid IID = Guid::parse("{5B0E3C7A-1D64-4F2E-9A8B-3C7D21E4F906}");
    using Parent = IItems;
    virtual void GetTaxItem(int index, ComPtr<IQWT_FLSD_ImportRow>& out) = 0;  // none outside 0..count-1

protected:
    ~IQWT_FLSD_ImportRows() = default;
};

}  // namespace qwt
