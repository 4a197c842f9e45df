#pragma once
// The insurance information platform's side of the schedules: the identity credential that its
// exchanges carry, and the commercial health insurance policies it holds for the agent's payees
// (download, display, upload and the automatic deduction into the month's income records).
#include <cstdint>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"

namespace qwt {

struct IQWT_YKYJ_TaxItems;

// ---- identity credential -----------------------------------------------------------------------

// One credential of an agent for one income month and kind (0 health insurance, 1 pension).
struct IQWT_YKYJ_ZBXSFPZInfo : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{8EA4BB1F-7EE6-49DF-A473-7DEC68CF2137}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual std::int32_t GetPZLX() = 0;
    virtual void GetSCSJ(std::string& out) = 0;  // "yyyy-MM-dd HH:mm:ss" of the upload; empty before
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetSFPZ(std::string& out) = 0;
    virtual std::int32_t GetSFSC() = 0;  // 1 once used for a successful upload
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetPZLX(std::int32_t value) = 0;
    virtual void SetSCSJ(const std::string& value) = 0;
    virtual void SetSDYF(const std::string& value) = 0;
    virtual void SetSFPZ(const std::string& value) = 0;
    virtual void SetSFSC(std::int32_t value) = 0;

protected:
    ~IQWT_YKYJ_ZBXSFPZInfo() = default;
};

// Requests, keeps and hands out the credentials. Integer results: 0 done, -1 with the reason in
// the error information.
struct IQWT_YKYJ_ZBXZDDKManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{2764092C-6DFE-468A-AD8A-0CE30A2FD4BE}");
    using Parent = IBusinessObject;
    virtual void GetLastError(ComPtr<IErrorInfo>& out) = 0;
    virtual void NewSFPZInfo(ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& out) = 0;
    // Replaces the row of the record's agent, month and kind, in one transaction.
    virtual std::int32_t SaveSFPZInfo(IQWT_YKYJ_ZBXSFPZInfo* info) = 0;
    // The stored credential of the current agent and month of that kind; a month without one
    // succeeds and leaves the record as it was (a new one when none is given).
    virtual std::int32_t LoadCurSFPZInfo(std::int32_t pzlx, ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& info) = 0;
    // Asks the tax servers for a new credential of the current agent and month and stores it.
    // An empty password takes the configured one.
    virtual std::int32_t DownLoadSFPZInfo(const std::string& password, std::int32_t pzlx,
                                          IProgressView* progress) = 0;

protected:
    ~IQWT_YKYJ_ZBXZDDKManager() = default;
};

// ---- health insurance policies -----------------------------------------------------------------

// One policy of one payee for one income month, as the platform sends it.
struct IQWT_YKYJ_ZBXSYJKBXItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{E6DA3896-490E-4DDF-AE8B-CB4D7B3D54C9}");
    using Parent = IBusinessObject;
    virtual void GetBDSXRQ(std::string& out) = 0;
    virtual void GetReserve(std::string& out) = 0;  // a text kept for callers; nothing here reads it
    virtual void GetBDZT(std::string& out) = 0;
    virtual Currency GetBQKCJE() = 0;
    virtual void GetDKZT(std::string& out) = 0;
    virtual Currency GetNDBF() = 0;
    virtual void GetPushtotaxID(std::string& out) = 0;
    virtual void GetSYSBM(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual Currency GetYDBF() = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetBDZTCaption(std::string& out) = 0;
    virtual void GetDKZTCaption(std::string& out) = 0;
    virtual void GetNsrID(std::string& out) = 0;
    virtual void GetGJ(std::string& out) = 0;
    virtual Currency GetNDKDKBF() = 0;
    virtual void GetSJXGSJ(std::string& out) = 0;
    virtual Currency GetYDKDKBF() = 0;
    virtual void SetNDKDKBF(Currency value) = 0;
    virtual void SetSJXGSJ(const std::string& value) = 0;
    virtual void SetYDKDKBF(Currency value) = 0;
    virtual void SetGJ(const std::string& value) = 0;
    virtual void SetBDSXRQ(const std::string& value) = 0;
    virtual void SetReserve(const std::string& value) = 0;
    virtual void SetBDZT(const std::string& value) = 0;
    virtual void SetBQKCJE(Currency value) = 0;
    virtual void SetDKZT(const std::string& value) = 0;
    virtual void SetNDBF(Currency value) = 0;
    virtual void SetPushtotaxID(const std::string& value) = 0;
    virtual void SetSYSBM(const std::string& value) = 0;
    virtual void SetXM(const std::string& value) = 0;
    virtual void SetYDBF(Currency value) = 0;
    virtual void SetZZHM(const std::string& value) = 0;
    virtual void SetZZLX(const std::string& value) = 0;
    virtual void SetNsrID(const std::string& value) = 0;
    // Writes this policy's deduction into the payee's record of the item named by "SDXM" in params
    // and checks it there, then checks the policy; 0 passed, -1 with the field and the message.
    virtual std::int32_t Verify(IQWT_YKYJ_TaxItems* taxItems, std::string& fieldName, const std::string& params,
                                std::string& message) = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual void SetGH(const std::string& value) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYJKBXItem() = default;
};

struct IQWT_YKYJ_ZBXSYJKBXItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{8696AC43-5CA4-4478-93E0-2325843DB334}");
    using Parent = IItems;
    using IItems::GetItem;
    virtual void GetItem(int index, ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>& out) = 0;  // none outside the list
    // The first policy of exactly this document type and number; -1 when none.
    virtual int IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYJKBXItems() = default;
};

// The filter of the policies' loading: parts of the name and code, the policy state ("00" or
// empty: any) and the deduction state (empty: any).
struct IQWT_YKYJ_ZBXSYJKBXQueryCondition : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{9412BCDA-4FFF-40E0-AFEA-71A2DF5F1E0E}");
    using Parent = IBusinessObject;
    virtual void GetBDZT(std::string& out) = 0;
    virtual void GetDKZT(std::string& out) = 0;
    virtual void GetSYSBM(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void SetBDZT(const std::string& value) = 0;
    virtual void SetDKZT(const std::string& value) = 0;
    virtual void SetSYSBM(const std::string& value) = 0;
    virtual void SetXM(const std::string& value) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYJKBXQueryCondition() = default;
};

// The platform's health insurance policies of the current agent and month. Integer results: 0
// done, -1 with the reason in the error information.
struct IQWT_YKYJ_ZBXSYJKBXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{CEAB2BA9-D58B-4C55-AD80-42E7E707C364}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // "income item code=table" pairs of the tables in which a payee's deduction is looked for.
    virtual void GetSDXMTables(ComPtr<IStringList>& out) = 0;
    virtual void SetSDXMTables(IStringList* list) = 0;
    // Downloads the month's policies and replaces the stored ones; a list is made when none is given.
    virtual std::int32_t DownLoadSYJKBXXX(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& items, IProgressView* progress) = 0;
    // Uploads the month's schedule, its declaration time taken from source.
    virtual std::int32_t UpLoadSYJKBXXX(IQWT_DeclareInfo* source, IProgressView* progress) = 0;
    // The automatic deduction of the given policies into the income item sdxm; afterwards the
    // error information's message is the run's result text.
    virtual std::int32_t ImportToDOZA(IQWT_YKYJ_ZBXSYJKBXItems* items, const std::string& sdxm,
                                      IProgressView* progress) = 0;
    virtual std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& items,
                                     IQWT_YKYJ_ZBXSYJKBXQueryCondition* condition, IProgressView* progress) = 0;
    virtual std::int32_t ExportObjects(IQWT_YKYJ_ZBXSYJKBXItems* items, const std::string& fileName,
                                       IProgressView* progress) = 0;
    virtual std::int32_t PrintObjects(IQWT_YKYJ_ZBXSYJKBXItems* items) = 0;
    // Checks each policy against the income records; passed receives those that pass (made when
    // none is given) and the error information's message the result text.
    virtual std::int32_t VerifyObjects(IQWT_YKYJ_ZBXSYJKBXItems* items, IQWT_YKYJ_TaxItems* taxItems,
                                       ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& passed, const std::string& params) = 0;
    virtual void GetBDZTCaption(const std::string& code, std::string& out) = 0;
    virtual void GetBDZTCode(const std::string& caption, std::string& out) = 0;
    virtual void GetDKZTCaption(const std::string& code, std::string& out) = 0;
    virtual void GetDKZTCode(const std::string& caption, std::string& out) = 0;
    virtual void GetBDZTCaptions(std::string& out) = 0;  // the filter's choices, CR LF between
    virtual void NewQueryCondition(ComPtr<IQWT_YKYJ_ZBXSYJKBXQueryCondition>& out) = 0;
    virtual void NewItems(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& out) = 0;
    virtual void NewItem(ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>& out) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYJKBXManager() = default;
};

}  // namespace qwt
