#pragma once
// Income from transfers of restricted shares: the transfer record, its lists and query condition,
// the item manager, the family's declaration record and declaration manager. sharexfer.so
// registers the item manager and the declaration manager under the GUIDs below.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// One transfer of restricted shares by one payee in one income month. Its published properties
// (KJYWRID, WYID, NSRID, GH, XM, ZZLX, ZZLXMC, ZZHM, GJ, GZDW, QSRQ, ZZRQ, SDYF, SDXM, SDZM, KJYF,
// GXBZ, SJLY, ZQZH, GPMC, GPDM, MGJSJG, ZRGS, XSGYZ, SRE_CJ, SRE, HLSF, YZSFHJ, YNSSDE, SL,
// SSKCS, YNSE, JMSE, MSSD, KCJJCXMHJ, YSBSRE, CBYNSE, SJYNSE, SFDY, MSXMHJ, BZ, XZCS) are read
// and written by name.
struct IQWT_FLSD_XSGItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{0FA6AA6E-7666-4ECF-A229-6B1BC250AD67}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // 0 when the record is valid; -1 with the offending property in fieldName and the reason in
    // the error information. The first failing check decides.
    virtual std::int32_t Verify(std::string& fieldName) = 0;
    // The amounts worked out from shares, price, costs and reliefs; 0, or -1 after a failure.
    virtual std::int32_t CalcTax_HS() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void SetNsrItem(INsrItem* payee) = 0;
    virtual NsrLookupFunc GetOnLoadNsr() = 0;
    virtual void SetOnLoadNsr(NsrLookupFunc loader) = 0;
    // Per-record processing parameters ("SAVETYPE", "STATE", ...) as a key-value text.
    virtual void GetExcelContent(std::string& out) = 0;
    virtual void SetExcelContent(const std::string& v) = 0;
    virtual void GetContentValue(const std::string& key, std::string& out) = 0;
    virtual void SetContentValue(const std::string& key, const std::string& value) = 0;
    virtual void GetWYID(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetYNSE() = 0;
    virtual Currency GetSJYNSE() = 0;

protected:
    ~IQWT_FLSD_XSGItem() = default;
};

// A list of transfer records in order; the generic item operations act on the same store.
struct IQWT_FLSD_XSGItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{14577E3B-56A0-4D1B-B4F4-B78EC95031B7}");
    using IItems::GetItem;
    virtual void GetTaxItem(int index, ComPtr<IQWT_FLSD_XSGItem>& out) = 0;  // none out of range
    virtual void SetTaxItem(int index, IQWT_FLSD_XSGItem* item) = 0;
    virtual bool GetKeyed() = 0;  // true at creation: the import refuses a WYID it holds
    virtual void SetKeyed(bool v) = 0;
    virtual int AddTaxItem(IQWT_FLSD_XSGItem* item) = 0;
    virtual int IndexOfWYID(const std::string& wyid) = 0;  // the first, or -1

protected:
    ~IQWT_FLSD_XSGItems() = default;
};

// The filter of the restricted-share queries: the payee filters plus the securities account
// (equal for a precise query, containing otherwise) and the income month (equal).
struct IQWT_FLSD_XSGZRQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{824E1F06-9A3F-419E-96EC-78DBD9B3387D}");
    virtual void GetZQZH(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void SetZQZH(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;

protected:
    ~IQWT_FLSD_XSGZRQueryCondition() = default;
};

// The declaration record of the family (report category "SB0636"): the shared record plus its
// creation and invalidation times.
struct IQWT_XSGZR_DeclareInfo : virtual IQWT_DeclareInfo {
    static constexpr Guid IID = Guid::parse("{E7B37693-4806-48C7-8C69-25415F8A1B89}");
    using Parent = IQWT_DeclareInfo;
    virtual TDateTime GetSCSJ() = 0;
    virtual TDateTime GetZFSJ() = 0;
    virtual std::int32_t GetExtraFlag() = 0;
    virtual void GetSBLXMC(std::string& out) = 0;  // "更正申报" or "正常申报"
    virtual void SetSCSJ(TDateTime v) = 0;
    virtual void SetZFSJ(TDateTime v) = 0;
    virtual void SetExtraFlag(std::int32_t v) = 0;

protected:
    ~IQWT_XSGZR_DeclareInfo() = default;
};

// The family's declaration manager: the common 25 operations, nothing of its own.
// It answers the common interface too (Parent), as the views and the query libraries ask for it.
struct IQWT_XSGZR_DeclareManager : virtual IQWT_DeclareManager {
    static constexpr Guid IID = Guid::parse("{41D260D2-8DB8-4EE0-A282-1BB7B621013A}");
    using Parent = IQWT_DeclareManager;

protected:
    ~IQWT_XSGZR_DeclareManager() = default;
};

// The row errors of an import: error informations in row order.
struct IErrorList : virtual IItems {
    static constexpr Guid IID = Guid::parse("{B26F807B-E589-4D67-AF67-867C564C11EB}");
    using IItems::GetItem;
    virtual void GetError(int index, ComPtr<IErrorInfo>& out) = 0;  // none out of range
    virtual void SetError(int index, IErrorInfo* error) = 0;

protected:
    ~IErrorList() = default;
};

// The item manager of the month's transfer records.
struct IQWT_FLSD_XSGMgr : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{62BD2C8F-565D-4FBC-9F02-334B44E8A0BC}");
    virtual void GetLastError(ComPtr<IErrorInfo>& out) = 0;
    // The page of the last load: its total (the accepted records of every page), current page and
    // page size (the row limit).
    virtual void GetPageInfo(ComPtr<IPageInfo>& out) = 0;
    virtual void SetSBZRS(std::int32_t value) = 0;
    virtual void SetSRZEHZ(Currency value) = 0;
    virtual void SetYKJSEHZ(Currency value) = 0;
    virtual void SetYNSEHZ(Currency value) = 0;
    virtual std::int32_t GetSBZRS() = 0;  // distinct payees counted with the totals
    virtual Currency GetSRZEHZ() = 0;     // total income
    virtual Currency GetYKJSEHZ() = 0;    // total tax to withhold
    virtual Currency GetYNSEHZ() = 0;     // total tax payable
    virtual void Getsdyf(std::string& out) = 0;
    virtual void GetTempletMC(std::string& out) = 0;
    virtual void Getkjyf(std::string& out) = 0;
    virtual void GetSDXM(std::string& out) = 0;
    virtual std::int32_t LoadObjects(IQWT_FLSD_XSGZRQueryCondition* condition, ComPtr<IQWT_FLSD_XSGItems>& items,
                                     IQWT_FLSD_XSGItems* refused, IProgressView* progress,
                                     const std::string& options, bool checkNsr, bool clear) = 0;
    virtual std::int32_t QueryObjects(IQWT_FLSD_XSGZRQueryCondition* condition, ComPtr<IQWT_FLSD_XSGItems>& items,
                                      IProgressView* progress, IQWT_FLSD_XSGItems* refused) = 0;
    virtual std::int32_t VerifyObject(IQWT_FLSD_XSGItem* record, std::string& fieldCaption) = 0;
    // params: "SAVETYPE=INSERT;" or "UPDATE" (required); "SAVEBG=1;" writes the backup table.
    virtual std::int32_t SaveObjects(IQWT_FLSD_XSGItems* items, const std::string& params,
                                     IProgressView* progress) = 0;
    virtual std::int32_t DeleteObjects(const std::vector<std::string>& wyids, IProgressView* progress) = 0;
    // errors: the refused rows, each an IErrorInfo (code: the sheet row from 0, text: the entry).
    virtual std::int32_t ImportObjects(const std::string& fileName, std::int32_t& validCount,
                                       IProgressView* progress, const std::string& params, ComPtr<IItems>& errors,
                                       std::int32_t& errorCount) = 0;
    // option "all" (every record) or "lists" (the records of ids, one row each).
    virtual std::int32_t ExportObjects(const std::string& fileName, const std::string& option, IProgressView* progress,
                                       const std::vector<std::string>& ids) = 0;
    virtual void NewTaxItems(ComPtr<IQWT_FLSD_XSGItems>& out) = 0;
    virtual std::int32_t NewTaxItem(ComPtr<IQWT_FLSD_XSGItem>& out) = 0;
    virtual void NewQueryCondition(ComPtr<IQWT_FLSD_XSGZRQueryCondition>& out) = 0;
    // A new, empty list of row errors (an IErrorList).
    virtual void NewErrorList(ComPtr<IItems>& out) = 0;
    virtual void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) = 0;
    // Option 5: the month's payees (sdyf, empty for the current month) that are not in normal state.
    virtual std::int32_t LoadNsrByOption(ComPtr<INsrItems>& payees, bool clear, IProgressView* progress,
                                         std::int32_t option, const std::string& sdyf) = 0;
    virtual void GetDBTable(std::string& out) = 0;
    // Refreshes the month's payees still to confirm an invitation before the month is declared;
    // a failure leaves its reason in the last error.
    virtual void LoadDeclareConfirmationItems(const std::string& sdyf, IProgressView* progress) = 0;
    virtual void GetDeclareConfirmationItems(ComPtr<INoticeInfos>& out) = 0;
    // The page the next load cuts (from 1) and its row limit (0: the page size).
    virtual void SetQueryPage(std::int32_t page, std::int32_t limit) = 0;
    // The accepted records of the last load (all pages).
    virtual std::int32_t GetRecordCount() = 0;
    // The month's totals over all its pages (payees whose register entry refuses them left out).
    virtual std::int32_t QueryTotalInfo() = 0;

protected:
    ~IQWT_FLSD_XSGMgr() = default;
};

}  // namespace qwt
