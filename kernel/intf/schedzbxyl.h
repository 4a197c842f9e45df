#pragma once
// The insurance information platform's tax-deferred pension records of the agent's payees: a
// record, its list, the loading filter and the manager that downloads, loads, exports, prints,
// uploads and deducts them. Operations in slot order.
#include <cstdint>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// One pension record of one payee for one income month, as the platform gives it. The deduction
// state (DKZT) is set when loaded and never stored; GH is the staff number on the register.
struct IQWT_YKYJ_ZBXSYYLBXItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{29BC4469-0A11-4EC5-AB32-549FE442730F}");
    using Parent = IBusinessObject;
    virtual void GetBDZT(std::string& out) = 0;
    virtual void GetBSJYM(std::string& out) = 0;
    virtual void GetDKZT(std::string& out) = 0;
    virtual void GetDKZTCaption(std::string& out) = 0;  // "未抵扣", "已抵扣" or empty
    virtual void GetGJ(std::string& out) = 0;
    virtual void GetJFQQ(std::string& out) = 0;
    virtual void GetJFQZ(std::string& out) = 0;
    virtual Currency GetNDBF() = 0;
    virtual void GetNsrID(std::string& out) = 0;
    virtual void GetPushtotaxID(std::string& out) = 0;
    virtual void GetSBKCYF(std::string& out) = 0;
    virtual void GetSJXGSJ(std::string& out) = 0;
    virtual void GetSYYLZHBH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual Currency GetYDBF() = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual Currency GetBQKCJE() = 0;
    virtual void SetBQKCJE(Currency v) = 0;
    virtual void SetBDZT(const std::string& v) = 0;
    virtual void SetBSJYM(const std::string& v) = 0;
    virtual void SetDKZT(const std::string& v) = 0;
    virtual void SetGJ(const std::string& v) = 0;
    virtual void SetJFQQ(const std::string& v) = 0;
    virtual void SetJFQZ(const std::string& v) = 0;
    virtual void SetNDBF(Currency v) = 0;
    virtual void SetNsrID(const std::string& v) = 0;
    virtual void SetPushtotaxID(const std::string& v) = 0;
    virtual void SetSBKCYF(const std::string& v) = 0;
    virtual void SetSJXGSJ(const std::string& v) = 0;
    virtual void SetSYYLZHBH(const std::string& v) = 0;
    virtual void SetXM(const std::string& v) = 0;
    virtual void SetYDBF(Currency v) = 0;
    virtual void SetZZHM(const std::string& v) = 0;
    virtual void SetZZLX(const std::string& v) = 0;
    // Checks the record against the month's income records of one item (params holds "SDXM")
    // and writes its capped deduction into the matching ones, recalculating them. 0 passes (the
    // message may then hold the over-cap warning); -1 fails with the field and the message.
    virtual std::int32_t Verify(IQWT_YKYJ_TaxItems* taxItems, std::string& fieldName, const std::string& params,
                                std::string& message) = 0;
    virtual Currency GetYDPJBF() = 0;
    virtual void SetYDPJBF(Currency v) = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual void SetGH(const std::string& v) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYYLBXItem() = default;
};

// The records in the order they were added.
struct IQWT_YKYJ_ZBXSYYLBXItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{234F545F-A760-40EE-910E-5E530F60BB50}");
    using Parent = IItems;
    using IItems::Add;
    using IItems::GetItem;
    virtual int Add(IQWT_YKYJ_ZBXSYYLBXItem* item) = 0;
    virtual void GetItem(int index, ComPtr<IQWT_YKYJ_ZBXSYYLBXItem>& out) = 0;  // none outside the list
    // The first record of exactly that document type and number; -1 when none.
    virtual int IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYYLBXItems() = default;
};

// The filter of the manager's loading: parts of the name, account number and check code, and
// the deduction state (empty: any).
struct IQWT_YKYJ_ZBXSYYLBXQueryCondition : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{103ACE0E-96E4-4207-993D-31658F2E8AC7}");
    using Parent = IBusinessObject;
    virtual void GetDKZT(std::string& out) = 0;
    virtual void GetSYYLZHBH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetBSJYM(std::string& out) = 0;
    virtual void SetBSJYM(const std::string& v) = 0;
    virtual void SetDKZT(const std::string& v) = 0;
    virtual void SetSYYLZHBH(const std::string& v) = 0;
    virtual void SetXM(const std::string& v) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYYLBXQueryCondition() = default;
};

// The platform pension records of the current agent and income month. Integer results: 0 done,
// -1 failed with the reason in the error information. A null progress view is allowed.
struct IQWT_YKYJ_ZBXSYYLBXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{7FB9EE17-5D9E-4AEA-8796-C780562F88DD}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // "code=table" entries: the income tables in which a payee's pension deduction is looked for.
    virtual void GetSDXMTables(ComPtr<IStringList>& out) = 0;
    virtual void SetSDXMTables(IStringList* list) = 0;
    // Downloads the month's records with the pension credential and replaces the stored ones.
    virtual std::int32_t DownLoadSYYLBXXX(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& items, IProgressView* progress) = 0;
    // Uploads the month's pension schedule; the record's declaration time is the submission time.
    virtual std::int32_t UpLoadSYYLBXXX(IQWT_DeclareInfo* source, IProgressView* progress) = 0;
    // Deducts the records into the income item's records and the pension schedule, in one
    // transaction; afterwards the error information's message is the result text.
    virtual std::int32_t ImportToDOZA(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& sdxm,
                                      IProgressView* progress) = 0;
    virtual std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& items,
                                     IQWT_YKYJ_ZBXSYYLBXQueryCondition* condition, IProgressView* progress) = 0;
    virtual std::int32_t ExportObjects(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& fileName,
                                       IProgressView* progress) = 0;
    virtual std::int32_t PrintObjects(IQWT_YKYJ_ZBXSYYLBXItems* items) = 0;
    // Checks each record against the income records; those that pass go to passed (made when
    // null, emptied first); the result text becomes the error information's message.
    virtual std::int32_t VerifyObjects(IQWT_YKYJ_ZBXSYYLBXItems* items, IQWT_YKYJ_TaxItems* taxItems,
                                       ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& passed, std::string& params) = 0;
    virtual void GetDKZTCaption(const std::string& code, std::string& out) = 0;
    virtual void GetDKZTCode(const std::string& caption, std::string& out) = 0;
    virtual void NewQueryCondition(ComPtr<IQWT_YKYJ_ZBXSYYLBXQueryCondition>& out) = 0;
    virtual void NewItems(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& out) = 0;
    virtual void NewItem(ComPtr<IQWT_YKYJ_ZBXSYYLBXItem>& out) = 0;

protected:
    ~IQWT_YKYJ_ZBXSYYLBXManager() = default;
};

}  // namespace qwt
