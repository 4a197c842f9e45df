#pragma once
// The import lists of classified income, as far as the views read them (non-resident income's
// are in nonres.h): each record carries the two texts of its spreadsheet row in the capitalised
// JSON form of the comprehensive-income records ("RowId", "PropName", "ErrorMsg"; "RowId", "ColId", "Value").
// Operations never throw.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/nonres.h"

namespace qwt {

struct IQWT_FLSD_TaxItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{2A7D5E19-84C3-4F6B-B0E2-95C1D7A3F468}");
    using Parent = IBusinessObject;
    virtual void GetErrorMsg(std::string& out) = 0;
    virtual void GetExcelContent(std::string& out) = 0;

protected:
    ~IQWT_FLSD_TaxItem() = default;
};

struct IQWT_FLSD_TaxItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{A1E3D0FE-7C99-4357-AEA4-5218CBB2F926}");
    using Parent = IItems;
    virtual void GetTaxItem(int index, ComPtr<IQWT_FLSD_TaxItem>& out) = 0;  // none outside 0..count-1

protected:
    ~IQWT_FLSD_TaxItems() = default;
};

}  // namespace qwt
