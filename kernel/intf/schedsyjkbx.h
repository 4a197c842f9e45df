#pragma once
// The commercial health insurance schedule of a month of comprehensive income: its policy
// records, payee summaries and manager.
#include <cstdint>
#include <string>

#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"

namespace qwt {

// One policy of one payee in one income month. Setters store what they are given; Verify checks.
struct IQWT_YKYJ_SYJKBXItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{29853ECD-B1BA-408A-A289-167924346753}");
    using Parent = IBusinessObject;
    virtual Currency GetBQKCJE() = 0;
    virtual void GetBZ(std::string& out) = 0;
    virtual Currency GetNDBF() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual TDateTime GetQSRQ() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetSYSBM(std::string& out) = 0;
    virtual Currency GetYDBF() = 0;
    virtual TDateTime GetZZRQ() = 0;
    virtual void GetLSID(std::string& out) = 0;
    // The payee's staff number, name, document number and document type code; empty without a payee.
    virtual void GetGH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual std::int32_t GetSJLY() = 0;
    virtual TDateTime GetBDSXRQ() = 0;  // 0: not given
    virtual void SetBQKCJE(Currency value) = 0;
    virtual void SetBZ(const std::string& value) = 0;
    virtual void SetNDBF(Currency value) = 0;
    virtual void SetNsrItem(INsrItem* value) = 0;
    virtual void SetQSRQ(TDateTime value) = 0;
    virtual void SetSDYF(const std::string& value) = 0;
    virtual void SetSYSBM(const std::string& value) = 0;
    virtual void SetYDBF(Currency value) = 0;
    virtual void SetZZRQ(TDateTime value) = 0;
    virtual void SetLSID(const std::string& value) = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetSJLY(std::int32_t value) = 0;
    virtual void SetBDSXRQ(TDateTime value) = 0;
    // 0 valid; -1 with the failing field and its message (both left as given when valid).
    virtual std::int32_t Verify(std::string& fieldName, std::string& message) = 0;
    // Published properties by name, then the payee.
    virtual void Assign(IQWT_YKYJ_SYJKBXItem* source) = 0;

protected:
    ~IQWT_YKYJ_SYJKBXItem() = default;
};

struct IQWT_YKYJ_SYJKBXItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{87301754-EEF0-4B20-9DAF-EBF84EAA4DD9}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IQWT_YKYJ_SYJKBXItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, IQWT_YKYJ_SYJKBXItem* item) = 0;
    // Clears this list and appends a new copy of each source record, in order.
    virtual void AssignFrom(IQWT_YKYJ_SYJKBXItems* source) = 0;

protected:
    ~IQWT_YKYJ_SYJKBXItems() = default;
};

// One payee of the month: the premium the income records state (BXHJ) and the payee's policies.
struct IQWT_YKYJ_SYJKBXSummaryItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{2E97555F-5580-4034-9096-9134A6D4D56C}");
    using Parent = IBusinessObject;
    // 1 no policies, 2 their deductions add up to BXHJ, 3 they do not.
    virtual std::int32_t GetVerifyState() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetItems(ComPtr<IQWT_YKYJ_SYJKBXItems>& out) = 0;
    virtual Currency GetBXHJ() = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetNsrItem(INsrItem* value) = 0;
    virtual void SetBXHJ(Currency value) = 0;
    virtual Currency GetMXBQKCJE() = 0;  // sum of the policies' BQKCJE
    // Properties, payee and new copies of the source's policies.
    virtual void Assign(IQWT_YKYJ_SYJKBXSummaryItem* source) = 0;

protected:
    ~IQWT_YKYJ_SYJKBXSummaryItem() = default;
};

struct IQWT_YKYJ_SYJKBXSummaryItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{BAFE8281-D1E7-4291-ACC4-1B030C55D11D}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    // 4 empty, 1 or 2 when every summary is, else 3.
    virtual std::int32_t GetVerifyState() = 0;
    virtual std::int32_t GetMXCount() = 0;  // summaries with at least one policy
    virtual Currency GetMXBQKCJE() = 0;
    virtual void GetItem(int index, ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>& out) = 0;
    virtual void SetItem(int index, IQWT_YKYJ_SYJKBXSummaryItem* item) = 0;
    virtual void FindByNSRID(const std::string& nsrid, ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>& out) = 0;

protected:
    ~IQWT_YKYJ_SYJKBXSummaryItems() = default;
};

struct IQWT_YKYJ_SYJKBXQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{6AC6BB49-397C-4662-8EF2-D12A87DE093F}");
    using Parent = IQueryCondition;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void SetSDYF(const std::string& value) = 0;

protected:
    ~IQWT_YKYJ_SYJKBXQueryCondition() = default;
};

// The schedule's manager for the current agent and income month. Integer results: 0 done, -1
// with the reason in the error information (code 1 a message, 2 the path of a report file,
// 1000001 a caught exception or a failed batch save, 1000002 a failed look-up of stored codes).
// The premium list holds one summary per itemised payee whose income records state a premium;
// the other list the stored policies of every other payee.
struct IQWT_YKYJ_SYJKBXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{F6909982-3231-4A47-A990-871E0B3666C1}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetSYJKBXSummarys(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) = 0;  // the list itself
    virtual void GetOtherSummarys(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) = 0;   // the list itself
    virtual void NewItem(ComPtr<IQWT_YKYJ_SYJKBXItem>& out) = 0;
    virtual void NewItems(ComPtr<IQWT_YKYJ_SYJKBXItems>& out) = 0;
    virtual void NewSummaryItems(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) = 0;
    virtual void NewSummaryItem(ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>& out) = 0;
    virtual void NewQueryCondition(ComPtr<IQWT_YKYJ_SYJKBXQueryCondition>& out) = 0;
    // Loads both lists for the month; with carry, premium payees without policies take those of
    // their latest earlier month (at most eleven back) when they pass the checks.
    virtual std::int32_t Init(const std::string& sdyf, bool carry) = 0;
    // Reads nothing and returns 0.
    virtual std::int32_t LoadObjects(IQWT_YKYJ_SYJKBXQueryCondition* condition,
                                     ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& items, IProgressView* progress) = 0;
    // Replaces the payee's stored policies of the current month and updates the premium list.
    virtual std::int32_t SaveObject(IQWT_YKYJ_SYJKBXSummaryItem* summary) = 0;
    // All summaries in one transaction: a failure stores none of them.
    virtual std::int32_t SaveObjects(IQWT_YKYJ_SYJKBXSummaryItems* items, const std::string& options,
                                     IProgressView* progress) = 0;
    // -1 invalid, 0 valid, 1 valid with a warning; the message in the out text.
    virtual std::int32_t VerifyObject(IQWT_YKYJ_SYJKBXItem* item, std::string& message, bool checkStored,
                                      std::string& fieldName) = 0;
    // -1 invalid, 0 valid, 1 valid with a warning; the message in the error information.
    virtual std::int32_t VerifyObject(IQWT_YKYJ_SYJKBXSummaryItem* summary, std::string& fieldName,
                                      bool checkStored) = 0;
    // Fills the summary list (made when none) from the import template; 0 with code 2 and the log's path.
    virtual std::int32_t ImportObjectsFromFile(const std::string& fileName, ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& items,
                                               IProgressView* progress) = 0;
    // The schedule form of the given policies.
    virtual std::int32_t ExportObjectsToFile(const std::string& fileName, IQWT_YKYJ_SYJKBXItems* items,
                                             IProgressView* progress) = 0;
    virtual bool CheckSYJKBXExist() = 0;
    // False with code 2 and a report's path when a premium payee's policies do not pass.
    virtual bool GetCanDeclare() = 0;
    // Deletes the stored policies of every payee of the other list.
    virtual std::int32_t ClearZeroList() = 0;
    // Export mode 1: the form of the given policies; otherwise the premium list on the import template.
    virtual std::int32_t ExportObjects(IExportInfo* info, IQWT_YKYJ_SYJKBXItems* items, IProgressView* progress) = 0;

protected:
    ~IQWT_YKYJ_SYJKBXManager() = default;
};

}  // namespace qwt
