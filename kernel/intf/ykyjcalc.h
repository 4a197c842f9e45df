#pragma once
// Comprehensive-income withholding calculation: the calculation rows and their lists, the wage
// split rows, the previous-period rows, and the yearly basic-deduction list with its manager.
// Operations in slot order. Amounts are Currency; texts are UTF-8. Nothing throws across these
// interfaces.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// ---- calculation rows --------------------------------------------------------------------------

// Agent, income month and payee of one calculation row. NSRID reads from the payee record held
// (empty without one); writing it looks the payee up in the staff register's loaded list.
struct IYKYJCalcBase : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{E66B851C-CAD9-4D43-AFA9-C35426A7DA28}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetSDYF(const std::string& value) = 0;
    virtual void SetNsrItem(INsrItem* value) = 0;
    virtual void SetNSRID(const std::string& value) = 0;
    // Copies the published properties, then takes over the source's payee record.
    virtual void Assign(IYKYJCalcBase* source) = 0;

protected:
    ~IYKYJCalcBase() = default;
};

// One payee's row of one income item in a calculation.
struct IYKYJCalcItem : virtual IYKYJCalcBase {
    static constexpr Guid IID = Guid::parse("{42FEBCFA-2708-4B4D-AF35-93FB6664C597}");
    using Parent = IYKYJCalcBase;
    virtual void GetSDXM(std::string& out) = 0;
    virtual void GetSDZM(std::string& out) = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetMSSR() = 0;
    virtual Currency GetJCFY() = 0;
    virtual Currency GetZXKC() = 0;
    virtual Currency GetQTKC() = 0;
    virtual Currency GetZXFJKC() = 0;
    virtual Currency GetKCXMHJ() = 0;
    virtual Currency GetYNSSDE() = 0;
    virtual Currency GetSL() = 0;
    virtual Currency GetSSKCS() = 0;
    virtual Currency GetYNSE() = 0;
    virtual Currency GetJMSE() = 0;
    virtual Currency GetYINGKJSE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual std::uint32_t GetStatus() = 0;
    virtual Currency GetYGZXJSDYJCFYECE() = 0;
    virtual std::uint32_t GetFTYFS() = 0;
    virtual void GetLastError(ComPtr<IErrorInfo>& out) = 0;
    virtual void SetSDZM(const std::string& value) = 0;
    virtual void SetSRE(Currency value) = 0;
    virtual void SetMSSR(Currency value) = 0;
    virtual void SetJCFY(Currency value) = 0;
    virtual void SetZXKC(Currency value) = 0;
    virtual void SetQTKC(Currency value) = 0;
    virtual void SetZXFJKC(Currency value) = 0;
    virtual void SetKCXMHJ(Currency value) = 0;
    virtual void SetYNSSDE(Currency value) = 0;
    virtual void SetSL(Currency value) = 0;
    virtual void SetSSKCS(Currency value) = 0;
    virtual void SetYNSE(Currency value) = 0;
    virtual void SetJMSE(Currency value) = 0;
    virtual void SetYINGKJSE(Currency value) = 0;
    virtual void SetYKJSE(Currency value) = 0;
    virtual void SetYBTSE(Currency value) = 0;
    virtual void SetStatus(std::uint32_t value) = 0;
    virtual Currency GetZYKCDJZE() = 0;
    virtual void SetZYKCDJZE(Currency value) = 0;
    virtual Currency GetNJ() = 0;
    virtual void SetNJ(Currency value) = 0;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency value) = 0;
    virtual void SetYGZXJSDYJCFYECE(Currency value) = 0;
    virtual Currency GetDYGZ() = 0;
    virtual Currency GetDYGZJCFY() = 0;
    virtual void SetDYGZ(Currency value) = 0;
    virtual void SetDYGZJCFY(Currency value) = 0;
    virtual void SetFTYFS(std::uint32_t value) = 0;
    // The row's own tax formula: 0, or -1 with the reason in LastError.
    virtual std::int32_t CalcTax(const std::string& params) = 0;
    virtual Currency GetSREHJ() = 0;
    virtual void SetSREHJ(Currency value) = 0;
    virtual Currency GetLJSRE() = 0;
    virtual void SetLJSRE(Currency value) = 0;
    virtual void GetWYID(std::string& out) = 0;
    virtual void SetWYID(const std::string& value) = 0;

protected:
    ~IYKYJCalcItem() = default;
};

// Name, document and staff-number criteria of a calculation list; empty criteria match all.
struct IYKYJCalcFilter : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{7C0E5B21-4A8D-4F3B-9E61-2D5A8C3F1B40}");
    virtual void GetXM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual void SetXM(const std::string& value) = 0;
    virtual void SetZZLX(const std::string& value) = 0;
    virtual void SetZZHM(const std::string& value) = 0;
    virtual void SetGH(const std::string& value) = 0;
    virtual void Clear() = 0;

protected:
    ~IYKYJCalcFilter() = default;
};

// The calculation rows of a list view; it also answers for ISortIntf through its sorter.
struct IYKYJCalcItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{7C0E5B21-4A8D-4F3B-9E61-2D5A8C3F1B41}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    using IItems::Add;
    // None outside the list or for an item that is no calculation row.
    virtual void GetItem(int index, ComPtr<IYKYJCalcItem>& out) = 0;
    virtual void SetItem(int index, IYKYJCalcItem* item) = 0;
    virtual int Add(IYKYJCalcItem* item) = 0;
    // A new list of the rows every non-empty criterion holds for; none for a null filter.
    virtual void Filte(IYKYJCalcFilter* filter, ComPtr<IYKYJCalcItems>& out) = 0;
    // Page `page` (from 1; 0 counts as 1) of `pageSize` rows: the list itself for size 0 or a
    // size not below the count, none past the last page.
    virtual void PageItems(int pageSize, int page, ComPtr<IYKYJCalcItems>& out) = 0;

protected:
    ~IYKYJCalcItems() = default;
};

// ---- wage splits -------------------------------------------------------------------------------

// One wage sub-item's share of a payee's wage result.
struct IYKYJSplitItem : virtual IYKYJCalcBase {
    static constexpr Guid IID = Guid::parse("{E898B809-D6B9-41CD-9C2C-C62A7AEDC627}");
    using Parent = IYKYJCalcBase;
    virtual void GetSDXM(std::string& out) = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetMSSR() = 0;
    virtual Currency GetJCFY() = 0;
    virtual Currency GetZXKC() = 0;
    virtual Currency GetZXFJKC() = 0;
    virtual Currency GetQTKC() = 0;
    virtual Currency GetYNSSDE() = 0;
    virtual Currency GetSL() = 0;
    virtual Currency GetSSKCS() = 0;
    virtual Currency GetYNSE() = 0;
    virtual Currency GetJMSE() = 0;
    virtual Currency GetYINGKJSE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual std::uint32_t GetStatus() = 0;
    virtual void SetSDXM(const std::string& value) = 0;
    virtual void SetSRE(Currency value) = 0;
    virtual void SetMSSR(Currency value) = 0;
    virtual void SetJCFY(Currency value) = 0;
    virtual void SetZXKC(Currency value) = 0;
    virtual void SetZXFJKC(Currency value) = 0;
    virtual void SetQTKC(Currency value) = 0;
    virtual void SetYNSSDE(Currency value) = 0;
    virtual void SetSL(Currency value) = 0;
    virtual void SetSSKCS(Currency value) = 0;
    virtual void SetYNSE(Currency value) = 0;
    virtual void SetJMSE(Currency value) = 0;
    virtual void SetYINGKJSE(Currency value) = 0;
    virtual void SetYKJSE(Currency value) = 0;
    virtual void SetYBTSE(Currency value) = 0;
    virtual void SetStatus(std::uint32_t value) = 0;
    virtual Currency GetJXJYZC() = 0;
    virtual Currency GetZYKCDJZE() = 0;
    virtual void SetJXJYZC(Currency value) = 0;
    virtual void SetZYKCDJZE(Currency value) = 0;

protected:
    ~IYKYJSplitItem() = default;
};

struct IYKYJSplitItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{7C0E5B21-4A8D-4F3B-9E61-2D5A8C3F1B42}");
    using Parent = IItems;
    virtual void GetSplitItem(int index, ComPtr<IYKYJSplitItem>& out) = 0;  // none when absent or foreign
    virtual void SetSplitItem(int index, IYKYJSplitItem* item) = 0;
    // The first split of that code, letters compared without case; none when absent.
    virtual void FindBySDXM(const std::string& sdxm, ComPtr<IYKYJSplitItem>& out) = 0;

protected:
    ~IYKYJSplitItems() = default;
};

// ---- previous-period amounts --------------------------------------------------------------------

// One payee's amounts of one income item accumulated over the earlier months of the year.
struct IYKYJPreviousTaxItem : virtual IYKYJCalcBase {
    static constexpr Guid IID = Guid::parse("{68D24273-2481-42EC-B468-E71C195473B9}");
    using Parent = IYKYJCalcBase;
    virtual void GetSDXM(std::string& out) = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetMSSR() = 0;
    virtual Currency GetZXKC() = 0;
    virtual Currency GetZXFJKC() = 0;
    virtual Currency GetQTKC() = 0;
    virtual Currency GetJMSE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual std::uint32_t GetGXBZ() = 0;
    virtual Currency GetZYKCDJZE() = 0;
    virtual void SetZYKCDJZE(Currency value) = 0;
    virtual void SetSDXM(const std::string& value) = 0;
    virtual void SetSRE(Currency value) = 0;
    virtual void SetMSSR(Currency value) = 0;
    virtual void SetZXKC(Currency value) = 0;
    virtual void SetZXFJKC(Currency value) = 0;
    virtual void SetQTKC(Currency value) = 0;
    virtual void SetJMSE(Currency value) = 0;
    virtual void SetYKJSE(Currency value) = 0;
    virtual void SetGXBZ(std::uint32_t value) = 0;
    // Every published property's text equal, letters compared without case.
    virtual bool Equals(IYKYJPreviousTaxItem* other) = 0;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency value) = 0;
    virtual Currency GetJCFY() = 0;
    virtual void SetJCFY(Currency value) = 0;

protected:
    ~IYKYJPreviousTaxItem() = default;
};

struct IYKYJPreviousTaxItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{7C0E5B21-4A8D-4F3B-9E61-2D5A8C3F1B43}");
    using Parent = IItems;
    virtual void GetPreTaxItem(int index, ComPtr<IYKYJPreviousTaxItem>& out) = 0;
    virtual void SetPreTaxItem(int index, IYKYJPreviousTaxItem* item) = 0;
    virtual void GetItemsOfNsr(const std::string& nsrid, ComPtr<IYKYJPreviousTaxItems>& out) = 0;
    virtual void GetComprehensiveItemsOfNsr(const std::string& nsrid, ComPtr<IYKYJPreviousTaxItems>& out) = 0;
    virtual void FindItem(const std::string& nsrid, const std::string& sdxm, ComPtr<IYKYJPreviousTaxItem>& out) = 0;
    virtual int IndexOfItem(const std::string& nsrid, const std::string& sdxm) = 0;  // -1 when none

protected:
    ~IYKYJPreviousTaxItems() = default;
};

// ---- yearly basic-deduction list ----------------------------------------------------------------

// One payee's confirmation that the yearly basic deduction is taken in full (SFKC 1) or not (0).
struct IQWT_YKYJ_Jcfy6wItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{8DB3B25D-7868-47AC-80FB-12A7F66A4E6B}");
    using Parent = IBusinessObject;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;  // looked up on first use and kept
    virtual std::int32_t GetSFKC() = 0;
    virtual void GetErrorCode(std::string& out) = 0;
    virtual void SetNSRID(const std::string& value) = 0;
    virtual void SetSFKC(std::int32_t value) = 0;
    virtual void SetErrorCode(const std::string& value) = 0;
    virtual void Clone(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) = 0;
    virtual bool SameAs(IBusinessObject* other) = 0;

protected:
    ~IQWT_YKYJ_Jcfy6wItem() = default;
};

struct IQWT_YKYJ_Jcfy6wItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{ADAB4636-D62F-4988-B2DE-10155DEEE5D4}");
    using Parent = IItems;
    virtual int AddItem(IQWT_YKYJ_Jcfy6wItem* item) = 0;
    virtual void GetJcfy6wItem(int index, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) = 0;
    virtual void FindByNsrid(const std::string& nsrid, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) = 0;
    virtual void SetJcfy6wItem(int index, IQWT_YKYJ_Jcfy6wItem* item) = 0;
    virtual void Sort(const std::string& propName, bool ascending) = 0;

protected:
    ~IQWT_YKYJ_Jcfy6wItems() = default;
};

// The yearly basic-deduction list of the current agent and income year. Results: 0 done, -1
// failed with the reason in the error information.
struct IQWT_YKYJ_Jcfy6wManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{F557F2B1-8929-4103-BB5D-7E266D4EBECB}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void NewJcfy6wItem(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) = 0;
    virtual void NewJcfy6wItems(ComPtr<IQWT_YKYJ_Jcfy6wItems>& out) = 0;
    virtual std::int32_t LoadData(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) = 0;
    virtual std::int32_t LocalDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) = 0;
    virtual std::int32_t NetDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) = 0;
    virtual std::int32_t SaveDatas(IQWT_YKYJ_Jcfy6wItems* items, ComPtr<IQWT_YKYJ_Jcfy6wItems>& failed,
                                   IProgressView* progress) = 0;
    virtual std::int32_t PreYearHasMatchedData(bool& matched, IProgressView* progress) = 0;
    virtual std::int32_t DownloadNoKczz(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) = 0;
    virtual std::int32_t DownloadNeedConfirmed(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) = 0;
    virtual std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress) = 0;
    virtual std::int32_t ImportExcelObjects(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, const std::string& fileName,
                                            IProgressView* progress) = 0;
    virtual std::int32_t ExportFile(IQWT_YKYJ_Jcfy6wItems* items, const std::string& fileName,
                                    IProgressView* progress) = 0;

protected:
    ~IQWT_YKYJ_Jcfy6wManager() = default;
};

}  // namespace qwt
