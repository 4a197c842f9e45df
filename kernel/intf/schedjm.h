#pragma once
// The tax-exemption schedule of a month: its detail lines, payee summaries and query condition,
// which every family's relief schedule shares (the non-resident and classified-income records
// derive from them), and the comprehensive-income family's manager.
//
// A detail line is one reduction item and nature of one payee, month and income item; a summary
// is the amount the income records carry for one payee, month, income item and mode (JMFS 0:
// reduction of tax from JMSE, 1: tax-free income from MSSD) with the detail lines that explain
// it. Amounts are Currency. Lists hand out the objects they hold (no copies) except Assign.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// Filling states of a summary and of a summary list.
inline constexpr std::int32_t kJMStateUnfilled = 1;      // no details
inline constexpr std::int32_t kJMStateConsistent = 2;    // details add up to the amount exactly
inline constexpr std::int32_t kJMStateInconsistent = 3;  // they do not (lists: also a mixture of 1 and 2)
inline constexpr std::int32_t kJMStateEmpty = 4;         // lists only: no summaries

// One reduction item of one payee, month and income item. The payee record is shared, never
// copied; lines made by the automatic author's-remuneration proposal carry none, only NSRID.
struct IQWT_JMItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{F4BD2BD7-13EF-4F9D-904D-AEB0C11691F1}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetSDXM(std::string& out) = 0;
    virtual void GetJMSX(std::string& out) = 0;  // reduction item code
    virtual void GetJMXZ(std::string& out) = 0;  // reduction nature code
    virtual Currency GetJMJE() = 0;
    virtual std::int32_t GetSJLY() = 0;
    virtual std::int32_t GetJMFS() = 0;
    virtual void SetSJLY(std::int32_t v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetNsrItem(INsrItem* item) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetJMSX(const std::string& v) = 0;
    virtual void SetJMXZ(const std::string& v) = 0;
    virtual void SetJMJE(Currency v) = 0;
    virtual void SetJMFS(std::int32_t v) = 0;
    // Copies every published property and takes the source's payee reference.
    virtual void Assign(IQWT_JMItem* source) = 0;
    // Free text; an import keeps a key-value text with "RowId" (the sheet's row number) here.
    virtual void GetTag(std::string& out) = 0;
    virtual void SetTag(const std::string& v) = 0;

protected:
    ~IQWT_JMItem() = default;
};

// Detail lines. Typed forms beside those of IItems.
struct IQWT_JMItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{15211A48-DED3-455B-A087-2ADFB193851C}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IQWT_JMItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, IQWT_JMItem* item) = 0;         // ignores an invalid index
    // Clears the list and appends a new copy of every source line (payee references shared).
    virtual void Assign(IQWT_JMItems* source) = 0;

protected:
    ~IQWT_JMItems() = default;
};

// The amount of one payee, month, income item and mode, with its own list of detail lines.
struct IQWT_JMSummary : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{BE8EB974-41DF-4118-A767-A32ACD676A0C}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetSDXM(std::string& out) = 0;
    virtual void GetJMItems(ComPtr<IQWT_JMItems>& out) = 0;  // the held list
    virtual Currency GetMXJMJE() = 0;                             // exact sum of the details' JMJE
    virtual std::int32_t GetJMFS() = 0;
    virtual std::int32_t GetVerifyState() = 0;  // kJMStateUnfilled, kJMStateConsistent or kJMStateInconsistent
    virtual Currency GetJMJE() = 0;             // the income records' amount
    virtual void SetJMFS(std::int32_t v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetNsrItem(INsrItem* item) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetJMJE(Currency v) = 0;
    virtual void SetJMItems(IQWT_JMItems* items) = 0;  // replaces the list reference (none: an empty list)
    // Copies the published properties, takes the payee reference and deep-copies the details.
    virtual void Assign(IQWT_JMSummary* source) = 0;

protected:
    ~IQWT_JMSummary() = default;
};

struct IQWT_JMSummarys : virtual IItems {
    static constexpr Guid IID = Guid::parse("{34111554-F9EE-4AA4-825C-D28E5BF35703}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IQWT_JMSummary>& out) = 0;  // none outside the list
    // kJMStateEmpty when empty; 1 or 2 when every summary is; else kJMStateInconsistent.
    virtual std::int32_t GetVerifyState() = 0;
    virtual std::int32_t GetCountWithItems() = 0;  // summaries with at least one detail
    virtual Currency GetMXJMJE() = 0;              // sum of their details
    virtual void SetItem(int index, IQWT_JMSummary* item) = 0;
    // The first summary with exactly these NSRID and SDXM texts and this mode; none otherwise.
    virtual void FindSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                             ComPtr<IQWT_JMSummary>& out) = 0;

protected:
    ~IQWT_JMSummarys() = default;
};

// The manager reads JMFS (0 the reduction summaries, any other value the tax-free ones) and TXZT
// (0 every summary, else those in that filling state); the rest travels for the callers.
struct IQWT_JMQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{EE801B94-9F00-424A-AD1A-547864AD4CD1}");
    using Parent = IQueryCondition;
    virtual void GetJMDM(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual std::int32_t GetJMFS() = 0;
    virtual std::int32_t GetTXZT() = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetJMDM(const std::string& v) = 0;
    virtual void SetJMFS(std::int32_t v) = 0;
    virtual void SetTXZT(std::int32_t v) = 0;

protected:
    ~IQWT_JMQueryCondition() = default;
};

// The exemption schedule of the current agent. Integer results: 0 done, -1 with the reason in the
// error information (code 1 a message for the user, 2 the path of a report file, 1000001 a caught
// exception). A null progress view is allowed everywhere.
struct IQWT_YKYJ_JMXXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{8DF24AAF-AB2F-4496-885D-351DB3C30E56}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetJMSummarys(ComPtr<IQWT_JMSummarys>& out) = 0;    // mode 0, the held list
    virtual void GetMSSDSummarys(ComPtr<IQWT_JMSummarys>& out) = 0;  // mode 1, the held list
    // Summaries of stored lines whose payee, item and mode carry no amount now (JMJE 0).
    virtual void GetOtherSummarys(ComPtr<IQWT_JMSummarys>& out) = 0;
    // False while a list is unfilled (code 1) or inconsistent (code 2, the report file's path).
    virtual bool GetCanDeclare() = 0;
    virtual std::int32_t Init(const std::string& sdyf) = 0;  // reloads the month
    // Fresh objects the manager does not keep.
    virtual void NewJMItem(ComPtr<IQWT_JMItem>& out) = 0;
    virtual void NewJMItems(ComPtr<IQWT_JMItems>& out) = 0;
    virtual void NewJMSummary(ComPtr<IQWT_JMSummary>& out) = 0;
    virtual void NewJMSummarys(ComPtr<IQWT_JMSummarys>& out) = 0;
    virtual void NewQueryCondition(ComPtr<IQWT_JMQueryCondition>& out) = 0;
    // Fills list (made when none) with the held summaries the condition selects.
    virtual std::int32_t LoadObjects(IQWT_JMQueryCondition* condition, ComPtr<IQWT_JMSummarys>& list,
                                     std::int32_t reserved) = 0;
    // Replaces the summary's stored lines as a whole and updates the held list of its mode.
    virtual std::int32_t SaveObject(IQWT_JMSummary* summary, std::int32_t reserved) = 0;
    // Saves every summary in one transaction. On success a non-empty error message is a notice
    // for the user (payees given the disabled/elderly/bereaved reduction without that record).
    virtual std::int32_t SaveObjects(IQWT_JMSummarys* list, std::int32_t reserved, IProgressView* progress) = 0;
    // Removes the summaries that fail VerifyJMSummary, collecting their messages (last first).
    virtual std::int32_t VerifyJMSummarys(IQWT_JMSummarys* list, std::string& message) = 0;
    virtual std::int32_t VerifyJMSummary(IQWT_JMSummary* summary) = 0;
    // Reads a filled import workbook into list (made when none); saves nothing. On 0 the error
    // information holds code 2 with the report file's path.
    virtual std::int32_t ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_JMSummarys>& list,
                                          IProgressView* progress) = 0;
    virtual std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress) = 0;
    // The report form of the month's schedule into fileName.
    virtual std::int32_t ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                       const std::string& fileName) = 0;
    virtual std::int32_t ClearZeroList() = 0;  // deletes the other summaries' stored lines
    // Export kind 1 of the export information: the report form; any other: the import layout.
    virtual std::int32_t ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                       IProgressView* progress, IExportInfo* info) = 0;
    // One proposed tax-free line (item 0501) per itemised payee of the month whose author's
    // remuneration has a tax-free amount and who has no stored line of that item; always a list.
    virtual void GetNeedAutoCreateJMItemsForGCSD(const std::string& sdyf, ComPtr<IQWT_JMItems>& out) = 0;
    virtual std::int32_t SaveAutoCreateJMItemsForGCSD(IQWT_JMItems* items, IProgressView* progress) = 0;

protected:
    ~IQWT_YKYJ_JMXXManager() = default;
};

}  // namespace qwt
