#pragma once
// The staff register of payeecore: the payee record, the payee list with its hashed indexes, the
// staff query condition and the register service of the current withholding agent.
//
// Conventions every caller can rely on:
// - NSRID (the payee id) is text; pseudo payees carry ids such as "50_XX<agent code>".
// - NSRZT: 0 normal, 1 not normal. SBZT: 0 to be submitted, 1 submitted and waiting for the
//   servers' feedback, 2 submitted successfully, 3 refused by the servers (the reason in FKXX).
//   RZZT: 3 identity verification failed.
// - A date that is not set (departure, hire, birth) is MinDateTime (-657434.0): test "> 0".
// - The flags SFCJ, SFGL, SFLS and SFKCJCFY are integers, 1 = yes.
// Operations never throw; the register's failures are in its error information.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

struct INsrItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{88B9B252-510A-45D7-9BD7-C9BB8F8FB03F}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual void GetGJ(std::string& out) = 0;
    virtual void GetXB(std::string& out) = 0;
    virtual void GetLXDH(std::string& out) = 0;
    virtual void GetNSRSBH(std::string& out) = 0;
    virtual std::int32_t GetNSRZT() = 0;
    virtual std::int32_t GetSBZT() = 0;
    virtual void GetTag(std::string& out) = 0;
    virtual std::int32_t GetRZZT() = 0;
    virtual std::int32_t GetSBFS() = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual void GetWJR_XM(std::string& out) = 0;
    virtual void GetXM_PY(std::string& out) = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual TDateTime GetCSNY() = 0;
    virtual TDateTime GetRZSGRQ() = 0;
    virtual TDateTime GetLZRQ() = 0;
    virtual std::int32_t GetRZSGLX() = 0;
    virtual void GetLXDZ_XXDZ(std::string& out) = 0;
    virtual void GetLXDZ_JD(std::string& out) = 0;
    virtual void GetLXDZ_QX(std::string& out) = 0;
    virtual void GetLXDZ_SHENG(std::string& out) = 0;
    virtual void GetLXDZ_SHI(std::string& out) = 0;
    virtual std::int32_t GetSFCJ() = 0;
    virtual std::int32_t GetSFGL() = 0;
    virtual std::int32_t GetSFLS() = 0;
    virtual std::int32_t GetSFKCJCFY() = 0;
    virtual void GetRZNDJYQK(std::string& out) = 0;
    virtual void GetZRRDJXH(std::string& out) = 0;
    virtual void GetZRRDZDAH(std::string& out) = 0;
    virtual void GetBDDAH(std::string& out) = 0;
    virtual void GetBZ(std::string& out) = 0;
    // The two texts of a spreadsheet import: the row's findings, a JSON array of objects
    // "rowId", "errorMsg", "propName"; the row's raw cells, a JSON array of "rowId", "colId", "value".
    virtual void GetErrorMsg(std::string& out) = 0;
    virtual void GetExcelContent(std::string& out) = 0;

    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetGH(const std::string& v) = 0;
    virtual void SetGJ(const std::string& v) = 0;
    virtual void SetXB(const std::string& v) = 0;
    virtual void SetLXDH(const std::string& v) = 0;
    virtual void SetNSRSBH(const std::string& v) = 0;
    virtual void SetNSRZT(std::int32_t v) = 0;
    virtual void SetTag(const std::string& v) = 0;
    virtual void SetRZZT(std::int32_t v) = 0;
    virtual void SetXM(const std::string& v) = 0;  // also refreshes XM_PY
    virtual void SetWJR_XM(const std::string& v) = 0;
    virtual void SetSBFS(std::int32_t v) = 0;
    virtual void SetZZHM(const std::string& v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetZZLX(const std::string& v) = 0;
    virtual void SetCSNY(TDateTime v) = 0;
    virtual void SetRZSGRQ(TDateTime v) = 0;
    virtual void SetLZRQ(TDateTime v) = 0;
    virtual void SetRZSGLX(std::int32_t v) = 0;
    virtual void SetSBZT(std::int32_t v) = 0;
    virtual void SetSFCJ(std::int32_t v) = 0;
    virtual void SetSFGL(std::int32_t v) = 0;
    virtual void SetSFLS(std::int32_t v) = 0;
    virtual void SetSFKCJCFY(std::int32_t v) = 0;
    virtual void SetRZNDJYQK(const std::string& v) = 0;
    virtual void SetZRRDJXH(const std::string& v) = 0;
    virtual void SetZRRDZDAH(const std::string& v) = 0;
    virtual void SetBDDAH(const std::string& v) = 0;
    virtual void SetBZ(const std::string& v) = 0;
    virtual void SetErrorMsg(const std::string& v) = 0;
    virtual void SetExcelContent(const std::string& v) = 0;

    // A person from outside the mainland: false for the resident identity card "201"; for the
    // special document type "50" true when the nationality is not "156"; true for any other type.
    virtual bool IsJWRY() = 0;
    // Same published values (the import texts and the tag included).
    virtual bool IsEqual(INsrItem* other) = 0;
    // A new record with the same values.
    virtual void Clone(ComPtr<INsrItem>& out) = 0;

protected:
    ~INsrItem() = default;
};

// A list of payee records with two hashed indexes: by NSRID and by document type and number.
// Keys compare upper-cased unless the list keeps case; a new list compares upper-cased. The
// indexes follow additions, deletions and key changes of the records in the list.
struct INsrItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{6098BC96-829C-43A9-8BEA-EE8616A5F162}");
    using Parent = IItems;
    using IItems::GetItem;
    // Slots follow the list's base operations: the typed item at 15, the two look-ups at 20, 21.
    virtual void GetNsrItem(int index, ComPtr<INsrItem>& out) = 0;
    virtual int AddNsr(INsrItem* item) = 0;
    virtual void GetItem(int index, ComPtr<INsrItem>& out) = 0;  // none outside 0..count-1
    virtual void AddItems(INsrItems* other) = 0;  // appends every payee of the other list
    virtual int IndexOf(INsrItem* item) = 0;
    virtual void GetNsrItemByNSRID(const std::string& nsrid, ComPtr<INsrItem>& out) = 0;
    virtual void GetNsrItemByDZDAH(const std::string& zrrdzdah, ComPtr<INsrItem>& out) = 0;  // first match
    virtual int IndexOfNSRID(const std::string& nsrid) = 0;                               // -1 when absent
    virtual int IndexOfDocument(const std::string& zzlx, const std::string& zzhm) = 0;    // -1 when absent
    virtual int IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) = 0;    // the same
    virtual bool GetCaseSensitive() = 0;
    virtual void SetCaseSensitive(bool keepCase) = 0;

protected:
    ~INsrItems() = default;
};

// The staff query condition: the kernel condition with the register's meanings of its filters.
// TriFilter1 (SFCJLSGL): 1 = one of SFCJ, SFGL, SFLS set, 0 = none of them. TriFilter2 (SFGDTZZ):
// 1 = shareholder or investor (GRTZE or GRTZBL above zero). TriFilter4 (SFWJR): the IsJWRY
// test. SFGY: equals RZSGLX. XB: equals the sex code. 255 / -1: no filter. Text filters match
// as substrings unless PreciseQuery; XM also matches the pinyin initials.
struct INsrQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{2C1E6B0D-8F43-4A7E-9B52-7D0C4E91A6F3}");
    using Parent = IQueryCondition;
    // The advanced-option flag comes first: its setter is slot 71, after the kernel condition's.
    virtual bool GetHasAdvOption() = 0;
    virtual void SetHasAdvOption(bool v) = 0;
    virtual std::uint8_t GetSFCJLSGL() = 0;
    virtual void SetSFCJLSGL(std::uint8_t v) = 0;
    virtual std::uint8_t GetSFGDTZZ() = 0;
    virtual void SetSFGDTZZ(std::uint8_t v) = 0;
    virtual std::uint8_t GetSFWJR() = 0;
    virtual void SetSFWJR(std::uint8_t v) = 0;

protected:
    ~INsrQueryCondition() = default;
};

// The staff register of the current withholding agent. Init loads the agent's payees once (until
// ReSet); every query, save and delete is limited to that agent. Operations answering an
// integer give 0 on success and -1 (or the code named) on failure, with the reason in the error
// information.
struct ITaxNsrManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{523BB025-5142-4072-9513-CB89218CAE6A}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // Loads the payees of the current agent of the global-variables service (the arguments are
    // not used: no caller picks another agent). A second call before ReSet does nothing and
    // answers 0.
    virtual std::int32_t Init(const std::string& params, std::int32_t flag) = 0;
    virtual void ReSet() = 0;
    virtual bool IsInitialized() = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    // Reloads the agent's payees from the database into the loaded list.
    virtual std::int32_t Refresh(IProgressView* progress) = 0;
    virtual std::int32_t GetNsrCount() = 0;
    // The loaded list; before Init none, with code 1 and "请先调用TTaxNsrManager.Init函数" in the
    // error information.
    virtual void GetNsrItems(ComPtr<INsrItems>& out) = 0;
    virtual void GetNsrItemByNsrid(const std::string& nsrid, ComPtr<INsrItem>& out) = 0;
    virtual void GetNsrItemByDocument(const std::string& zzlx, const std::string& zzhm, ComPtr<INsrItem>& out) = 0;
    virtual void GetNsrItemByDZDAH(const std::string& zrrdzdah, ComPtr<INsrItem>& out) = 0;
    // The payees of the income month: NSRZT 0, hired in or before the month (or no hire date)
    // and not departed before it; rebuilt by RefreshCurrSdyfStatisticsInfo.
    virtual void GetCurrSdyfNsrItems(ComPtr<INsrItems>& out) = 0;
    // The loaded payees with NSRZT 0, rebuilt with the statistics.
    virtual void GetNormalNsrItems(ComPtr<INsrItems>& out) = 0;
    virtual std::int32_t RefreshCurrSdyfStatisticsInfo() = 0;
    virtual std::int32_t GetNormalEmployeeCount() = 0;   // month's payees of employment type 10
    virtual std::int32_t GetVerifyFailCount() = 0;       // RZZT = 3
    virtual std::int32_t GetUnSubmitCount() = 0;         // SBZT = 0 and (NSRZT <> 1 or ZRRDZDAH set)
    virtual std::int32_t GetNormalCount() = 0;           // NSRZT = 0
    virtual bool HasDeclareFailData(IStringList* nsrids, IProgressView* progress) = 0;
    virtual bool HasVerifiedFailData(IStringList* nsrids, IStringList* failed, IProgressView* progress) = 0;
    // 0 when no payee of the month failed identity verification; else 2 with the findings in a
    // ".~tmp" file whose name is the error information's message.
    virtual std::int32_t CheckErrorData() = 0;
    // 0 when no two payees of the list share a mobile number; else 1, Count the payees that do,
    // Text their blocks.
    virtual std::int32_t CheckMobilePhoneBeforDeclare(IStringList* nsrids, std::int32_t& count, std::string& text) = 0;
    virtual bool HasSpecialChar(const std::string& text) = 0;
    virtual void GetSpecialCharsText(std::string& out) = 0;
    virtual void GetPinyinInitials(const std::string& text, std::string& out) = 0;
    // Checks one record; 0, or -1 with the findings (one line each) in the error information.
    virtual std::int32_t VerifyNsrItem(INsrItem* item) = 0;
    // Slots 30, 33 and 34 hold the new list, the new record and the new condition.
    virtual std::int32_t SaveNsrItem(INsrItem* item) = 0;
    virtual void NewNsrItems(ComPtr<INsrItems>& out) = 0;
    // Verifies and stores the records in one transaction (all or none); new records get an
    // NSRID; the loaded list follows.
    virtual std::int32_t SaveObjects(INsrItems* items, IProgressView* progress) = 0;
    // Deletes the records (by NSRID) in one transaction; the loaded list follows.
    virtual std::int32_t DeleteObjects(INsrItems* items, IProgressView* progress) = 0;
    virtual void NewNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void NewQueryCondition(ComPtr<INsrQueryCondition>& out) = 0;
    // Reads a workbook (header row of captions, one payee a row) into Success and Failed (records
    // carrying ErrorMsg and ExcelContent); when Save, stores the successful rows.
    virtual std::int32_t ImportFromExcel(const std::string& fileName, bool save, INsrItems* success, INsrItems* failed,
                                         IProgressView* progress) = 0;
    virtual std::int32_t ExportToExcel(INsrItems* items, const std::string& fileName, IProgressView* progress) = 0;
    // Counts the agent's payees matching the condition.
    virtual std::int32_t QueryCount(INsrQueryCondition* condition, std::int32_t& count) = 0;
    // One page (from 0, PageSize rows, ordered by GH then NSRID) of the matching payees.
    virtual std::int32_t LoadObjectsByPage(INsrItems* items, bool clear, IProgressView* progress,
                                           INsrQueryCondition* condition, std::int32_t pageIndex,
                                           std::int32_t pageSize, std::int32_t& totalCount) = 0;
    // Every matching payee of the agent.
    virtual std::int32_t LoadObjects(INsrItems* items, bool clear, IProgressView* progress,
                                     INsrQueryCondition* condition) = 0;

    // The staff collection screen's operations.
    // The loaded payees whose name, the name's pinyin initials or document number contain the text
    // (letter case ignored), in the loaded order; every payee for a blank text. Out is cleared.
    virtual std::int32_t SearchNsrItems(const std::string& text, INsrItems* out) = 0;
    // One payee the user added or changed: the collection checks; the document of a payee reported
    // successfully cannot change; a change of what the servers hold makes it to be reported again
    // (SBZT 0). The saved record's values (a new NSRID among them) are written back into item.
    virtual std::int32_t SaveCollectedNsrItem(INsrItem* item) = 0;
    // Deletes the payees the user chose; nothing is deleted when one of them was ever reported
    // successfully (it holds a natural-person file number).
    virtual std::int32_t DeleteCollectedNsrItems(INsrItems* items, IProgressView* progress) = 0;
    // Reports every payee to be reported (SBZT 0 or 3) to the tax servers; Count the payees sent,
    // which then wait for the feedback (SBZT 1). 0 also when there was nothing to send.
    virtual std::int32_t ReportNsrItems(IProgressView* progress, std::int32_t& count) = 0;
    // Asks the servers for the state of the payees waiting for feedback (SBZT 1) and stores it:
    // Succeeded reached SBZT 2, Failed were refused (SBZT 3, the reason in FKXX).
    virtual std::int32_t FetchReportFeedback(IProgressView* progress, std::int32_t& succeeded,
                                             std::int32_t& failed) = 0;
    // Copies the shipped import workbook template into the folder (0600); Path the file written.
    virtual std::int32_t SaveImportTemplate(const std::string& folder, std::string& path) = 0;
    // The start-up repairs' part of the register, over every agent's rows (no Init needed), each
    // inside the caller's transaction when there is one. The bank codes of older releases
    // converted: 0, or -1 with the reason in the error information.
    virtual std::int32_t ConvertLegacyBankCodes() = 0;
    // The move from the tables of older releases (payees of the identity card cardCode and of the
    // further supported types furtherCodes, ","-joined), and the rewrite of every payee's three
    // dates from the old main table. -1 failed (nothing kept; the reason in the error
    // information), 0 the old main table is empty, 1 done, 2 nothing written (every payee passed
    // over), 3 the old tables cannot be read. progress (may be none) advances in whole percents.
    virtual std::int32_t TransferLegacyRegister(const std::string& cardCode, const std::string& furtherCodes,
                                                IProgressView* progress) = 0;
    virtual std::int32_t RepairDatesFromLegacy(IProgressView* progress) = 0;

protected:
    ~ITaxNsrManager() = default;
};

// Finds the staff-register record of a payee id; none when the register has none. Set by the
// item managers on the records they make.
using NsrLookupFunc = void (*)(const std::string& nsrid, ComPtr<INsrItem>& out);

}  // namespace qwt
