#pragma once
// Comprehensive-income withholding records: the income-item record base with its three deduction
// sub-objects, the keyed record list, and the sortable list and list sorter of wagetaxcore.
//
// Amounts are Currency; dates are date-time values (date part only). Income-item codes come from
// the income-item dictionary. Operations never throw across the interface unless said otherwise.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// Special deductions of the period. The business object's Clear sets all four to 0.
struct IQWT_YKYJ_BQZXKC : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{3BC36A65-C5CB-46E1-B9FA-5F4B8D71FD04}");
    using Parent = IBusinessObject;
    virtual Currency GetJBYLAOBXF() = 0;
    virtual Currency GetJBYLBXF() = 0;
    virtual Currency GetSYBXF() = 0;
    virtual Currency GetZFGJJ() = 0;
    virtual Currency GetBQZXKCHJ() = 0;  // sum of the four
    virtual void SetJBYLAOBXF(Currency v) = 0;
    virtual void SetJBYLBXF(Currency v) = 0;
    virtual void SetSYBXF(Currency v) = 0;
    virtual void SetZFGJJ(Currency v) = 0;

protected:
    ~IQWT_YKYJ_BQZXKC() = default;
};

// Special additional deductions. The business object's Clear sets all six to 0.
struct IQWT_YKYJ_BQZXFJKC : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{0270CD89-81C9-410F-AF26-77F1772B904A}");
    using Parent = IBusinessObject;
    virtual Currency GetZNJYZC() = 0;
    virtual Currency GetDBYLZC() = 0;
    virtual Currency GetJXJYZC() = 0;
    virtual Currency GetZFDKLXZC() = 0;
    virtual Currency GetZFZJZC() = 0;
    virtual Currency GetBQZXFJKCHJ() = 0;  // sum of the six
    virtual Currency GetSYLRZC() = 0;
    virtual void SetZNJYZC(Currency v) = 0;
    virtual void SetDBYLZC(Currency v) = 0;
    virtual void SetJXJYZC(Currency v) = 0;
    virtual void SetZFDKLXZC(Currency v) = 0;
    virtual void SetZFZJZC(Currency v) = 0;
    virtual void SetSYLRZC(Currency v) = 0;

protected:
    ~IQWT_YKYJ_BQZXFJKC() = default;
};

// Other deductions. BQQTKCHJ = NJ + QT + SYJKBX + SYYLBX + YXKCDSF + ZYCB, plus JCFY when TJJCFY.
// The business object's Clear zeroes every amount but JCFY and leaves TJJCFY.
struct IQWT_YKYJ_BQQTKC : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{FBC871F7-2384-4EDD-B480-1FCC711469D2}");
    using Parent = IBusinessObject;
    virtual Currency GetNJ() = 0;
    virtual Currency GetSYJKBX() = 0;
    virtual Currency GetSYYLBX() = 0;
    virtual Currency GetQT() = 0;
    virtual Currency GetJCFY() = 0;
    virtual bool GetTJJCFY() = 0;
    virtual Currency GetBQQTKCHJ() = 0;
    virtual void SetNJ(Currency v) = 0;
    virtual void SetSYJKBX(Currency v) = 0;
    virtual void SetSYYLBX(Currency v) = 0;
    virtual void SetQT(Currency v) = 0;
    virtual void SetJCFY(Currency v) = 0;
    virtual void SetTJJCFY(bool v) = 0;
    virtual Currency GetYXKCDSF() = 0;
    virtual Currency GetZYCB() = 0;
    virtual void SetYXKCDSF(Currency v) = 0;
    virtual void SetZYCB(Currency v) = 0;

protected:
    ~IQWT_YKYJ_BQQTKC() = default;
};

// The month record of one payee for one income item. The identity readers (NSRID, GH, XM, ZZLX,
// ZZHM, GJ) answer the payee record's values once one is held or found by the lookup function.
// The business object's CopyFrom copies the published values and then takes the source's payee
// record.
struct IQWT_YKYJ_TaxItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{935EA747-3DB5-4F45-B159-780CFAFF7D1F}");
    using Parent = IBusinessObject;
    virtual void GetErrorMsg(std::string& out) = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual std::int32_t GetGXBZ() = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetGJ(std::string& out) = 0;
    virtual TDateTime GetQSRQ() = 0;
    virtual TDateTime GetZZRQ() = 0;
    virtual void GetSDXM(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetKJYF(std::string& out) = 0;
    virtual std::int32_t GetSJLY() = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetMSSD() = 0;
    virtual void GetBZ(std::string& out) = 0;
    virtual Currency GetJMSE() = 0;
    virtual Currency GetKCJJCHJ() = 0;  // total of the record's deductions; 0 in the base
    virtual Currency GetQTJE() = 0;     // the record's "other" amount; 0 in the base

    virtual NsrLookupFunc GetNsrLookup() = 0;
    virtual Currency GetYKJSE() = 0;
    // "KJYWRID_NSRID_SDYF_SDXM"; the labour-type records answer their WYID when it is set.
    virtual void GetKey(std::string& out) = 0;
    virtual void GetTag(std::string& out) = 0;
    virtual void GetExcelContent(std::string& out) = 0;
    virtual Currency GetZYKCDJZE() = 0;
    virtual void GetWYID(std::string& out) = 0;

    virtual void SetZYKCDJZE(Currency v) = 0;
    virtual void SetErrorMsg(const std::string& v) = 0;
    virtual void SetExcelContent(const std::string& v) = 0;
    virtual void SetMSSD(Currency v) = 0;
    virtual void SetSRE(Currency v) = 0;
    virtual void SetSJLY(std::int32_t v) = 0;
    virtual void SetKJYF(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetZZRQ(TDateTime v) = 0;
    virtual void SetQSRQ(TDateTime v) = 0;
    virtual void SetGJ(const std::string& v) = 0;
    virtual void SetZZHM(const std::string& v) = 0;
    virtual void SetZZLX(const std::string& v) = 0;
    virtual void SetXM(const std::string& v) = 0;
    virtual void SetGH(const std::string& v) = 0;
    // None also clears the lookup-tried mark, so the next read looks the payee up again.
    virtual void SetNsrItem(INsrItem* item) = 0;
    // A different id (letters compared without case) drops the held payee record.
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetGXBZ(std::int32_t v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetBZ(const std::string& v) = 0;
    virtual void SetJMSE(Currency v) = 0;
    virtual void SetYKJSE(Currency v) = 0;
    virtual void SetNsrLookup(NsrLookupFunc f) = 0;
    virtual void SetTag(const std::string& v) = 0;
    virtual void SetWYID(const std::string& v) = 0;

    // Empties ErrorMsg and SDXM, zeroes SRE, MSSD, JMSE and YKJSE, drops the lookup function.
    virtual void Reset() = 0;
    // Tag: the host's key-value text ("KEY=value;").
    virtual void ClearTag() = 0;
    virtual void SetTagValue(const std::string& key, const std::string& value) = 0;
    virtual void GetTagValue(const std::string& key, std::string& out) = 0;
    virtual bool HasTagValue(const std::string& key) = 0;
    virtual void DeleteTagValue(const std::string& key) = 0;
    // Appends one message to the JSON array in ErrorMsg.
    virtual void AddError(const std::string& propName, const std::string& message, const std::string& rowId,
                          bool hint, bool confirm) = 0;
    // Rebuilds ErrorMsg: 0 nothing found, 1 hints only, -1 an error.
    virtual std::int32_t Verify(const std::string& rowId) = 0;
    virtual bool HasError() = 0;
    // The record's derivations; params is a key-value text ("SAVETYPE=IMPORT_EXCEL;" or empty).
    virtual void Calc(const std::string& params) = 0;
    // The default expense of labour-type income.
    virtual Currency GetDefaultFY() = 0;

protected:
    ~IQWT_YKYJ_TaxItem() = default;
};

// The list income-item records travel in, with look-ups by record key and by payee id (letters
// compared without case; when several entries share a text the latest one answers). Items
// handed to Add and SetItem must be income-item records: anything else (or none) is refused,
// Add then answering -1. An index outside the list gives none or changes nothing.
struct IQWT_YKYJ_TaxItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{C56E32FE-E601-4984-B9B7-F02C94A72FFD}");
    using Parent = IItems;
    virtual void GetTaxItem(int index, ComPtr<IQWT_YKYJ_TaxItem>& out) = 0;
    virtual void GetTableName(std::string& out) = 0;
    // Replaces the record and keeps the entry's key; the look-ups are not refreshed.
    virtual void SetTaxItem(int index, IQWT_YKYJ_TaxItem* item) = 0;
    virtual void SetTableName(const std::string& v) = 0;
    virtual TItems* GetListObject() = 0;
    virtual int IndexOf(IQWT_YKYJ_TaxItem* item) = 0;  // -1 when absent (always for none)
    virtual int IndexOfKey(const std::string& key) = 0;
    virtual int IndexOfNSRID(const std::string& nsrid) = 0;
    // The (n + 1)-th entry with that item code (and payee), counting from 0; -1 when none.
    virtual int IndexOfSDXM(const std::string& sdxm, int n) = 0;
    virtual int IndexOfNsrSDXM(const std::string& nsrid, const std::string& sdxm, int n) = 0;
    virtual int AddTaxItem(IQWT_YKYJ_TaxItem* item) = 0;
    // Inserts only when no entry has the record's key yet.
    virtual void InsertTaxItem(int index, IQWT_YKYJ_TaxItem* item) = 0;
    virtual int Remove(IQWT_YKYJ_TaxItem* item) = 0;  // the old position, or -1
    // Sorts by the first property (the second is only checked to exist); 0 or -1.
    virtual std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                                std::int32_t reserved) = 0;

protected:
    ~IQWT_YKYJ_TaxItems() = default;
};

// A list of business objects that sorts itself by one or two published properties.
struct ISortItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{0A261F8C-0688-483D-AEB8-B6F201F4B1FB}");
    using Parent = IItems;
    using IItems::GetItem;
    // The item at the index; none outside the list.
    virtual ComPtr<IInterface> GetItem(int index) = 0;
    // 0 when sorted, -1 when the list was left as it was.
    virtual std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending1,
                                bool ascending2) = 0;

protected:
    ~ISortItems() = default;
};

// Supplies the sort value of an item: its text and the property-type code (0 integer, 1 text,
// 2 floating point, 3 money, 4 date, 5 time, 6 date-time).
struct SortValueFunc {
    void (*proc)(void* context, IInterface* item, const std::string& propName, std::string& value, int& kind) = nullptr;
    void* context = nullptr;
    explicit operator bool() const { return proc != nullptr; }
};

// Sorts an item list by values its owner supplies (or by the items' published properties).
// Inside wagetaxcore only: a value that is no integer under kind 0 raises std::invalid_argument.
struct ISortIntf : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3EAAA2EE-6B14-4131-B8DA-87CB2291E255}");
    virtual void GetValueFunc(SortValueFunc& out) = 0;
    virtual void SetValueFunc(const SortValueFunc& f) = 0;
    virtual void Sort(const std::string& propName, bool ascending) = 0;

protected:
    ~ISortIntf() = default;
};

}  // namespace qwt
