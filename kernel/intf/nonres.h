#pragma once
// Non-resident income: the income record every income type derives from, and the keyed list the
// item managers and views hand records around in. The operations are declared in the order the
// views and the other libraries call them; the income types' interfaces add theirs after these.
//
// Amounts are Currency; SL is a rate in per cent (20.00 for 20 %); dates are date-time values
// (date part only). Operations never throw across the interface unless said otherwise.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

class TItems;

// One non-resident income record: one payee, one income item, one income month, one agent.
// The payee's own fields (GH, XM, ZZLX, ZZHM, GJ, NSRID) are answered from the linked payee
// record when there is one, else from the record's stored copy.
struct IQWT_FJM_TaxItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{BFA28A12-8F18-44AB-985B-91D6C94EE75C}");
    using Parent = IBusinessObject;
    // "agent_payee_month_item"; income types with a unique row id extend it.
    virtual void GetUniqueKey(std::string& out) = 0;
    virtual void GetErrorMsg(std::string& out) = 0;
    // The payee, asked of the loader once until SetNsr(nullptr).
    virtual void GetNsr(ComPtr<INsrItem>& out) = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetGJ(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetTag(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetKJYF(std::string& out) = 0;
    virtual TDateTime GetQSRQ() = 0;
    virtual void GetSDXM(std::string& out) = 0;
    virtual TDateTime GetZZRQ() = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetSREHS() = 0;
    virtual std::int32_t GetSJLY() = 0;
    virtual Currency GetSL() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual Currency GetSJJZE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual Currency GetZYKCDJZE() = 0;
    virtual Currency GetZYKCJZE_SX() = 0;
    virtual Currency GetYNSSDE() = 0;
    virtual Currency GetYNSE() = 0;
    virtual Currency GetJMSE() = 0;
    virtual NsrLookupFunc GetNsrLoader() = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    // Labour-type income (the detail table QWT_FJM_LDSDB) or not (QWT_FJM_FLDSDB).
    virtual bool IsLDSD() = 0;
    virtual Currency GetMSSD() = 0;
    virtual void GetBZ(std::string& out) = 0;
    virtual Currency GetKCJJCXMHJ() = 0;
    virtual Currency GetSQKCXMHJ() = 0;
    virtual std::int32_t GetJZLX() = 0;
    virtual Currency GetMSXMHJ() = 0;
    virtual Currency GetSSKCS() = 0;
    virtual Currency GetJCFY() = 0;
    virtual Currency GetQT() = 0;
    virtual Currency GetYINGKJSE() = 0;
    virtual void GetExcelContent(std::string& out) = 0;
    virtual void SetYINGKJSE(Currency v) = 0;
    virtual void SetExcelContent(const std::string& v) = 0;
    virtual void SetErrorMsg(const std::string& v) = 0;
    virtual void SetQT(Currency v) = 0;
    virtual void SetJCFY(Currency v) = 0;
    virtual void SetSSKCS(Currency v) = 0;
    virtual void SetMSXMHJ(Currency v) = 0;
    virtual void SetJZLX(std::int32_t v) = 0;
    virtual void SetSQKCXMHJ(Currency v) = 0;
    virtual void SetKCJJCXMHJ(Currency v) = 0;
    virtual void SetBZ(const std::string& v) = 0;
    virtual void SetNsr(INsrItem* v) = 0;
    virtual void SetGH(const std::string& v) = 0;
    virtual void SetXM(const std::string& v) = 0;
    virtual void SetZZLX(const std::string& v) = 0;
    virtual void SetZZHM(const std::string& v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetKJYF(const std::string& v) = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetQSRQ(TDateTime v) = 0;
    virtual void SetZZRQ(TDateTime v) = 0;
    virtual void SetTag(const std::string& v) = 0;
    virtual void SetSRE(Currency v) = 0;
    virtual void SetSREHS(Currency v) = 0;
    virtual void SetSJLY(std::int32_t v) = 0;
    virtual void SetSL(Currency v) = 0;
    virtual void SetYBTSE(Currency v) = 0;
    virtual void SetSJJZE(Currency v) = 0;
    virtual void SetYKJSE(Currency v) = 0;
    virtual void SetZYKCDJZE(Currency v) = 0;
    virtual void SetZYKCJZE_SX(Currency v) = 0;
    virtual void SetYNSSDE(Currency v) = 0;
    virtual void SetYNSE(Currency v) = 0;
    virtual void SetJMSE(Currency v) = 0;
    virtual void SetNsrLoader(NsrLookupFunc v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetMSSD(Currency v) = 0;
    // Rebuilds ErrorMsg; 0 passed, -1 at least one rule failed.
    virtual std::int32_t Verify(const std::string& rowId) = 0;
    // The income type's calculation; 0, or -1 when it failed.
    virtual std::int32_t CalcTax(const std::string& text) = 0;
    // The rates the item allows in the month, one a line ("0.00", CR LF, "20.00"); 0 (code 0) or
    // -1. Some income types read a list mode from `list` on entry.
    virtual std::int32_t GetSLList(std::string& list, std::int32_t& code) = 0;
    virtual void ClearData() = 0;
    virtual void ClearTag() = 0;
    virtual void SetTagValue(const std::string& key, const std::string& value) = 0;
    virtual void GetTagValue(const std::string& key, std::string& out) = 0;
    virtual std::int32_t HasTagValue(const std::string& key) = 0;  // 1 present, 0 absent
    virtual void DeleteTagValue(const std::string& key) = 0;
    virtual std::int32_t GetExtValue() = 0;
    // One message per property: a second error replaces the first one's text; a hint never
    // replaces anything.
    virtual void AddError(const std::string& propName, const std::string& message, const std::string& rowId,
                          bool hint) = 0;
    virtual void GetFirstError(std::string& out) = 0;
    virtual void GetWYID(std::string& out) = 0;
    virtual void SetWYID(const std::string& v) = 0;
    virtual Currency GetXDJM() = 0;
    virtual void SetXDJM(Currency v) = 0;

protected:
    ~IQWT_FJM_TaxItem() = default;
};

// The record list, with look-ups by record key and by payee id (letters compared without case).
struct IQWT_FJM_TaxItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{03A853D0-2860-4653-9841-2CBBC4784275}");
    using Parent = IItems;
    virtual void GetTaxItem(int index, ComPtr<IQWT_FJM_TaxItem>& out) = 0;  // none outside 0..count-1
    virtual void GetTableName(std::string& out) = 0;
    virtual bool GetUseHash() = 0;
    virtual void SetTaxItem(int index, IQWT_FJM_TaxItem* item) = 0;
    virtual void SetTableName(const std::string& v) = 0;
    // Off: the look-ups by key answer -1 and the indexes are not kept.
    virtual void SetUseHash(bool v) = 0;
    virtual TItems* GetItemsObject() = 0;
    virtual int IndexOf(IQWT_FJM_TaxItem* item) = 0;
    virtual int IndexOfKey(const std::string& key) = 0;
    virtual int IndexOfNSRID(const std::string& nsrid) = 0;
    // The position of the n-th (0 = first) record of the item, of the payee and item; -1.
    virtual int IndexOfSDXM(const std::string& sdxm, int n) = 0;
    virtual int IndexOfNsrSDXM(const std::string& nsrid, const std::string& sdxm, int n) = 0;
    virtual int AddTaxItem(IQWT_FJM_TaxItem* item) = 0;
    // Not inserted when a record of the same key is present.
    virtual void InsertTaxItem(int index, IQWT_FJM_TaxItem* item) = 0;
    virtual int Remove(IQWT_FJM_TaxItem* item) = 0;
    // Orders by the first property (the second is only checked to exist); 0 or -1.
    virtual std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                                bool ascending2) = 0;

protected:
    ~IQWT_FJM_TaxItems() = default;
};

// The selection an item manager loads a month's records with: the common person filters and the
// record's own fields. A date of NoConditionDate and an amount of -1 mean "not set".
struct IQWT_FJM_TaxQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{DF20205C-3EF5-4E6A-BE42-7BCBE40678A0}");
    using Parent = IQueryCondition;
    static constexpr double NoConditionDate = -657434.0;  // 0100-01-01
    virtual void GetSDXM(std::string& out) = 0;
    virtual TDateTime GetQSRQ() = 0;
    virtual TDateTime GetZZRQ() = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSDYF_Q(std::string& out) = 0;
    virtual void GetSDYF_Z(std::string& out) = 0;
    virtual Currency GetSRE_Q() = 0;
    virtual Currency GetSRE_Z() = 0;
    virtual Currency GetSE_Q() = 0;
    virtual Currency GetSE_Z() = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetQSRQ(TDateTime v) = 0;
    virtual void SetZZRQ(TDateTime v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetSDYF_Q(const std::string& v) = 0;
    virtual void SetSDYF_Z(const std::string& v) = 0;
    virtual void SetSRE_Q(Currency v) = 0;
    virtual void SetSRE_Z(Currency v) = 0;
    virtual void SetSE_Q(Currency v) = 0;
    virtual void SetSE_Z(Currency v) = 0;
    // Back to the defaults (the person filters too, both months the current income month),
    // keeping the income item unless clearSDXM.
    virtual void ClearConditions(bool clearSDXM) = 0;

protected:
    ~IQWT_FJM_TaxQueryCondition() = default;
};

}  // namespace qwt
