#pragma once
// Classified income (classinccore): interest and dividends, property lease, property transfer
// and incidental income, taxed item by item at flat rates. The record every item derives from,
// the four items' records and the record lists. Operations in the order the other libraries
// call them.
//
// Amounts are Currency; SL is a rate in per cent (20.00 for 20 %); dates are date-time values
// (date part only). Operations never throw across the interface unless said otherwise.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/importitems.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

class TItems;

// One payee's income of one classified-income item in one income month. The payee's own fields
// (NSRID, GH, XM, ZZLX, ZZHM, GJ) come from the linked payee record when there is one, else from
// the stored copy. ErrorMsg is the message list of the last check (kernel/rules/itemrules.h).
struct IQWT_FLSD_TaxItem : virtual IQWT_FLSD_ImportRow {
    static constexpr Guid IID = Guid::parse("{657CBAED-9DA1-4174-87F7-DF62C9184EA8}");
    using Parent = IQWT_FLSD_ImportRow;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetWYID(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    // The payee, asked of the lookup once until the link is emptied.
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
    virtual Currency GetSREHS() = 0;
    virtual Currency GetMSSD() = 0;
    virtual Currency GetSJJZE() = 0;
    virtual std::int32_t GetJZLX() = 0;
    virtual Currency GetZYKCJZE() = 0;
    virtual Currency GetZYKCJZE_SX() = 0;
    virtual Currency GetKCJJCXMHJ() = 0;
    virtual Currency GetYNSSDE() = 0;
    virtual Currency GetSL() = 0;
    virtual Currency GetYNSE() = 0;
    virtual Currency GetJMSE() = 0;
    virtual Currency GetYINGKJSE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual Currency GetReservedAmount() = 0;
    virtual void GetBZ(std::string& out) = 0;
    virtual bool GetCanSelectSl() = 0;
    virtual void GetTag(std::string& out) = 0;
    virtual NsrLookupFunc GetNsrItemProc() = 0;
    virtual Currency GetSQKCXMHJ() = 0;
    virtual Currency GetMSXMHJ() = 0;
    virtual Currency GetQT() = 0;
    virtual Currency GetQTHJ() = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetWYID(const std::string& v) = 0;
    // Another payee id empties a link to a payee of a different id.
    virtual void SetNSRID(const std::string& v) = 0;
    // None empties the link, so that the lookup is asked again.
    virtual void SetNsrItem(INsrItem* v) = 0;
    virtual void SetGH(const std::string& v) = 0;
    virtual void SetXM(const std::string& v) = 0;
    virtual void SetZZLX(const std::string& v) = 0;
    virtual void SetZZHM(const std::string& v) = 0;
    virtual void SetGJ(const std::string& v) = 0;
    virtual void SetQSRQ(TDateTime v) = 0;
    virtual void SetZZRQ(TDateTime v) = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetKJYF(const std::string& v) = 0;
    virtual void SetSJLY(std::int32_t v) = 0;
    virtual void SetSRE(Currency v) = 0;
    virtual void SetSREHS(Currency v) = 0;
    virtual void SetMSSD(Currency v) = 0;
    virtual void SetSJJZE(Currency v) = 0;
    virtual void SetJZLX(std::int32_t v) = 0;
    virtual void SetZYKCJZE(Currency v) = 0;
    virtual void SetZYKCJZE_SX(Currency v) = 0;
    virtual void SetKCJJCXMHJ(Currency v) = 0;
    virtual void SetYNSSDE(Currency v) = 0;
    virtual void SetSL(Currency v) = 0;
    virtual void SetYNSE(Currency v) = 0;
    virtual void SetJMSE(Currency v) = 0;
    virtual void SetYINGKJSE(Currency v) = 0;
    virtual void SetYKJSE(Currency v) = 0;
    virtual void SetYBTSE(Currency v) = 0;
    virtual void SetReservedAmount(Currency v) = 0;
    virtual void SetBZ(const std::string& v) = 0;
    virtual void SetCanSelectSl(bool v) = 0;
    virtual void SetTag(const std::string& v) = 0;
    virtual void SetNsrItemProc(NsrLookupFunc v) = 0;
    virtual void SetSQKCXMHJ(Currency v) = 0;
    virtual void SetMSXMHJ(Currency v) = 0;
    virtual void SetQT(Currency v) = 0;
    virtual void SetQTHJ(Currency v) = 0;
    // The checks: 0 valid, 1 hints only, -1 errors; `prop` names the last failing property.
    // `params` may carry "EXCEL_ROW", the row the messages name ("-1" without).
    virtual std::int32_t Verify(std::string& prop, const std::string& params) = 0;
    // The item's tax; 0, or -1 with the reason in the error info.
    virtual std::int32_t CalcTax(const std::string& params) = 0;
    // Property transfer: the rate and amounts the proof of the acquisition value allows; 0.
    virtual std::int32_t ApplyProofRule() = 0;
    // The rates one a line (CR LF) and the index shown first; 0, or -1 after a failure.
    virtual std::int32_t GetSLList(std::string& list, std::int32_t& defaultIndex) = 0;
    // Income and every amount worked out back to zero, the income item emptied, the lookup gone.
    virtual void ResetAmounts() = 0;
    virtual void ClearTag() = 0;
    virtual void SetTagValue(const std::string& key, const std::string& value) = 0;
    virtual void GetTagValue(const std::string& key, std::string& out) = 0;
    virtual std::int32_t FindTagKey(const std::string& key) = 0;
    virtual void DeleteTagValue(const std::string& key) = 0;
    virtual void GetUniqueID(std::string& out) = 0;  // WYID
    virtual void SetErrorMsg(const std::string& v) = 0;
    virtual void SetExcelContent(const std::string& v) = 0;
    virtual void AddErrorInfo(const std::string& propName, const std::string& message, bool hint,
                              const std::string& rowId) = 0;
    virtual void GetFirstErrorMsg(std::string& out) = 0;

protected:
    ~IQWT_FLSD_TaxItem() = default;
};

// Property lease (0801, 0899): taxes and fees deductible, the deduction of expenses.
struct IQWT_FLSD_TaxItemCCZL : virtual IQWT_FLSD_TaxItem {
    static constexpr Guid IID = Guid::parse("{88EB0CAB-6376-4781-85EF-988C10502B87}");
    using Parent = IQWT_FLSD_TaxItem;
    virtual Currency GetYXKCSF() = 0;
    virtual Currency GetJCFY() = 0;
    virtual void SetYXKCSF(Currency v) = 0;
    virtual void SetJCFY(Currency v) = 0;

protected:
    ~IQWT_FLSD_TaxItemCCZL() = default;
};

// Property transfer (0901-0999): acquisition value, taxes and fees, its proof, investment offset.
struct IQWT_FLSD_TaxItemCCZRSD : virtual IQWT_FLSD_TaxItem {
    static constexpr Guid IID = Guid::parse("{3E2FE4B7-651B-4EE7-BF71-CD1A5387F101}");
    using Parent = IQWT_FLSD_TaxItem;
    virtual Currency GetYXKCSF() = 0;
    virtual Currency GetCCYZ() = 0;
    virtual std::int32_t GetSFTGCCYZPZ() = 0;
    virtual Currency GetTZDK() = 0;
    virtual void SetYXKCSF(Currency v) = 0;
    virtual void SetCCYZ(Currency v) = 0;
    virtual void SetSFTGCCYZPZ(std::int32_t v) = 0;
    virtual void SetTZDK(Currency v) = 0;

protected:
    ~IQWT_FLSD_TaxItemCCZRSD() = default;
};

// Interest, dividends and bonuses (0701-0799): shareholding months, rural credit cooperative,
// the taxed share in per cent.
struct IQWT_FLSD_TaxItemLGH : virtual IQWT_FLSD_TaxItem {
    static constexpr Guid IID = Guid::parse("{866E850D-05F3-4F0D-B843-28DC93B34425}");
    using Parent = IQWT_FLSD_TaxItem;
    virtual std::int32_t GetCGYFS() = 0;
    virtual bool GetNCXYS() = 0;
    virtual void SetCGYFS(std::int32_t v) = 0;
    virtual void SetNCXYS(bool v) = 0;
    // "－请选择－", "1个月" .. "12个月", "12个月以上" joined by CR LF, index 0.
    virtual std::int32_t GetCGYFSList(std::string& list, std::int32_t& defaultIndex) = 0;
    virtual std::int32_t CGYFSFromText(const std::string& text) = 0;
    virtual void CGYFSToText(std::int32_t months, std::string& out) = 0;
    virtual Currency GetJJBL() = 0;
    virtual void SetJJBL(Currency v) = 0;
    // "0", "50", "100" joined by CR LF, index 2.
    virtual std::int32_t GetJJBLList(std::string& list, std::int32_t& defaultIndex) = 0;

protected:
    ~IQWT_FLSD_TaxItemLGH() = default;
};

// Incidental income (1001-1099).
struct IQWT_FLSD_TaxItemORSD : virtual IQWT_FLSD_TaxItem {
    static constexpr Guid IID = Guid::parse("{20117B7A-3930-4131-8396-95186DA08528}");
    using Parent = IQWT_FLSD_TaxItem;

protected:
    ~IQWT_FLSD_TaxItemORSD() = default;
};

// The record list, with look-ups by WYID and by payee id (letters compared without case) and
// the totals of SREHS and YBTSE.
struct IQWT_FLSD_TaxItems : virtual IQWT_FLSD_ImportRows {
    static constexpr Guid IID = Guid::parse("{A1E3D0FE-7C99-4357-AEA4-5218CBB2F926}");
    using Parent = IQWT_FLSD_ImportRows;
    using IQWT_FLSD_ImportRows::GetTaxItem;
    virtual bool IsTaxItemList() = 0;
    virtual void GetTaxItem(int index, ComPtr<IQWT_FLSD_TaxItem>& out) = 0;  // none outside the list
    virtual Currency GetTotalSREHS() = 0;
    virtual Currency GetTotalYBTSE() = 0;
    virtual void GetTableName(std::string& out) = 0;
    virtual void SetTaxItem(int index, IQWT_FLSD_TaxItem* item) = 0;
    // Only on an empty list (else std::logic_error "在列表中有数据时不能设置IsUnique！").
    virtual void SetIsUnique(bool v) = 0;
    virtual void SetTableName(const std::string& v) = 0;
    virtual int IndexOf(IQWT_FLSD_TaxItem* item) = 0;
    // By WYID; -1 when absent or the list is not unique.
    virtual int IndexOfKey(const std::string& wyid) = 0;
    virtual int IndexOfNSRID(const std::string& nsrid) = 0;
    // The position of the n-th (0 = first) record of the item, of the payee and item; -1.
    virtual int IndexOfSDXM(const std::string& sdxm, int n) = 0;
    virtual int IndexOfNsrSDXM(const std::string& nsrid, const std::string& sdxm, int n) = 0;
    virtual int AddTaxItem(IQWT_FLSD_TaxItem* item) = 0;
    // Not inserted when a record of the same WYID is present in a unique list.
    virtual void InsertTaxItem(int index, IQWT_FLSD_TaxItem* item) = 0;
    virtual int Remove(IQWT_FLSD_TaxItem* item) = 0;
    // Orders by the first property (the second is only checked to exist); 0 or -1.
    virtual std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                                std::int32_t reserved) = 0;

protected:
    ~IQWT_FLSD_TaxItems() = default;
};

// Makes the record of a query row: out record, the row's income item, error text, flag (1), the
// row's payee id; 0 for success.
using FLSDNewTaxItemFunc = std::function<std::int32_t(ComPtr<IQWT_FLSD_TaxItem>& out, const std::string& sdxm,
                                                      std::string& error, std::int32_t flag,
                                                      const std::string& nsrid)>;

// The list filled page by page from an open query of `rowCount` rows (the database tells no count
// of its own): fields map to properties by the column set's field names (SetQuery) or by the
// names of a property list (SetQueryWithProps, whose totals then come from SetTotals). A row that
// cannot become a record raises std::runtime_error from the operation that loads it; the rows
// before it stay.
struct IQWT_FLSD_QueryTaxItems : virtual IQWT_FLSD_TaxItems {
    static constexpr Guid IID = Guid::parse("{368A35BA-5FA6-4E4C-BBB2-CFC67A9F3573}");
    using Parent = IQWT_FLSD_TaxItems;
    virtual int GetPageSize() = 0;
    virtual void GetQuery(ComPtr<IDBQuery>& out) = 0;
    virtual void GetOnNewTaxItem(FLSDNewTaxItemFunc& out) = 0;
    virtual void SetPageSize(int v) = 0;
    virtual void SetQuery(IDBQuery* query, int rowCount) = 0;
    virtual void SetOnNewTaxItem(const FLSDNewTaxItemFunc& v) = 0;
    virtual void SetQueryWithProps(IDBQuery* query, int rowCount, const std::vector<std::string>& propNames) = 0;
    virtual void SetTotals(Currency totalSREHS, Currency totalYBTSE) = 0;

protected:
    ~IQWT_FLSD_QueryTaxItems() = default;
};

}  // namespace qwt
