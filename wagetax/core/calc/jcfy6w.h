#pragma once
// The yearly basic-deduction list: the payees of the current agent and income year who take the
// year's basic deduction in full, kept in QWT_YKYJ_KC6W.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/net.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

class TQWT_YKTJ_Jcfy6wItem : public BusinessObject<IQWT_YKYJ_Jcfy6wItem> {
    QWT_PROPERTIES(TQWT_YKTJ_Jcfy6wItem, TBusinessObject,
                   prop("NSRID", &TQWT_YKTJ_Jcfy6wItem::nsridValue, &TQWT_YKTJ_Jcfy6wItem::SetNSRID),
                   prop("SFKC", &TQWT_YKTJ_Jcfy6wItem::sfkc_))
public:
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override;
    std::int32_t GetSFKC() override { return sfkc_; }
    void GetErrorCode(std::string& out) override { out = errorCode_; }
    void SetNSRID(const std::string& value) override;
    void SetSFKC(std::int32_t value) override { sfkc_ = value; }
    void SetErrorCode(const std::string& value) override { errorCode_ = value; }
    void Clone(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    bool SameAs(IBusinessObject* other) override;

private:
    std::string nsridValue() const { return nsrid_; }

    std::string nsrid_;
    std::int32_t sfkc_ = 0;
    std::string errorCode_;
    ComPtr<INsrItem> payee_;
};

class TQWT_YKYJ_Jcfy6wItems : public ComImplements<TItems, IQWT_YKYJ_Jcfy6wItems> {
public:
    int Add(IInterface* item) override;
    void SetItem(int index, IInterface* item) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    int AddItem(IQWT_YKYJ_Jcfy6wItem* item) override;
    void GetJcfy6wItem(int index, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    void FindByNsrid(const std::string& nsrid, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    void SetJcfy6wItem(int index, IQWT_YKYJ_Jcfy6wItem* item) override;
    void Sort(const std::string& propName, bool ascending) override;

private:
    void rebuildIndex();
    void forget(int index);  // drops the key of the item at index when it points there

    std::unordered_map<std::string, int> index_;  // NSRID -> position
    bool dirty_ = false;
};

// What the local archive found of one payee in the previous year.
struct Jcfy6wYearFacts {
    std::uint16_t months = 0;  // bit m-1 set: a record of month m
    Currency income;           // the year's income (SRE) over the records counted
    bool hasWages = false;
    bool hasLabours = false;
};
using Jcfy6wYear = std::unordered_map<std::string, Jcfy6wYearFacts>;  // by payee id

// One local archive: the years, the dictionary values a payee is held against, and the facts.
struct Jcfy6wArchive {
    std::string incomeYear;
    std::string otherType;     // the employment type "other" ("29")
    std::int32_t noValue = 0;  // the yes/no value of "否"
    Jcfy6wYear year;
};

class TQWT_YKYJ_Jcfy6wManager : public BusinessObject<IQWT_YKYJ_Jcfy6wManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_Jcfy6wManager)
public:
    TQWT_YKYJ_Jcfy6wManager();
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    void NewJcfy6wItem(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) override;
    void NewJcfy6wItems(ComPtr<IQWT_YKYJ_Jcfy6wItems>& out) override;
    std::int32_t LoadData(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t LocalDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t NetDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t SaveDatas(IQWT_YKYJ_Jcfy6wItems* items, ComPtr<IQWT_YKYJ_Jcfy6wItems>& failed,
                           IProgressView* progress) override;
    std::int32_t PreYearHasMatchedData(bool& matched, IProgressView* progress) override;
    std::int32_t DownloadNoKczz(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t DownloadNeedConfirmed(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, IProgressView* progress) override;
    std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress) override;
    std::int32_t ImportExcelObjects(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items, const std::string& fileName,
                                    IProgressView* progress) override;
    std::int32_t ExportFile(IQWT_YKYJ_Jcfy6wItems* items, const std::string& fileName,
                            IProgressView* progress) override;

private:
    // Candidates from the local income records of the previous year (nothing stored).
    bool DoArchiveLocalData(IQWT_YKYJ_Jcfy6wItems* items, IProgressView* view);
    // Whether the payee is a candidate by what the archive found of his previous year.
    bool DoArchiveNsr(INsrItem* payee, const Jcfy6wArchive& archive, ComPtr<IQWT_YKYJ_Jcfy6wItem>& item);
    // The previous year's rows of the agent, read once for all payees: the wage tables' and the
    // continuous-labour rows. False with the error set when a statement fails.
    bool DoArchiveWages(const std::string& from, const std::string& to, Jcfy6wYear& year);
    bool DoArchiveLabors(const std::string& from, const std::string& to, Jcfy6wYear& year);

    // ND006, every page; `kind` 0 the whole list, 1 without the choice, 2 to confirm.
    bool DoNetDownload(IQWT_YKYJ_Jcfy6wItems* items, int kind, ComPtr<IQWT_YKYJ_Jcfy6wItems>& confirmed,
                       IProgressView* view);
    bool DoLoopDownload(int page, IQWT_YKYJ_Jcfy6wItems* items, std::int64_t& total, std::int64_t& pageSize,
                        int kind, IQWT_YKYJ_Jcfy6wItems* confirmed, IProgressView* view);
    bool DeleteItems(IQWT_YKYJ_Jcfy6wItems* items, IProgressView* view);

    // ND007: the declaration of the confirmations; Accepted gets what the servers took.
    bool DoSaveData2Server(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed,
                           IQWT_YKYJ_Jcfy6wItems* accepted, IProgressView* view);
    // The request text for the items first..last; empty when none of them has a payee record.
    std::string OrganiseRequest(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed, int first, int last);
    bool DoSynDeclare(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed);
    bool DoASynDeclare(IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed, IProgressView* view);
    bool DoParseReport(INetInfo* info, IQWT_YKYJ_Jcfy6wItems* items, IQWT_YKYJ_Jcfy6wItems* failed);
    // A failed exchange: a business error code of the servers becomes the text itself, anything
    // else takes the network manager's error.
    void TakeNetError(INetInfo* info, INetManager* net);

    bool DoSaveData2DB(IQWT_YKYJ_Jcfy6wItems* items, bool deleteFirst, IProgressView* view);
    // Why the item may not take the full deduction; empty when it may.
    std::string CheckJcfy6wItem(IQWT_YKYJ_Jcfy6wItem* item);

    // A caught exception of an operation: logged with its bracketed tag, kept as 1000001.
    std::int32_t Caught(const char* operation, const std::exception& e);
    // The list given, emptied, or a new one; false with the message set when the current income
    // month lies before the list's first.
    bool OpenList(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items);

    ComPtr<IErrorInfo> errorInfo_;
};

// What the manager's operations share across its source files.
namespace jcfy6w {

inline constexpr const char* kClass = "TQWT_YKYJ_Jcfy6wManager";
inline constexpr const char* kNotThisPeriod = "当前属期不允许办理该业务。";
inline constexpr const char* kFirstMonth = "202101";  // the list exists from this income month on
inline constexpr const char* kCaption = "进度";

// "TQWT_YKYJ_Jcfy6wManager.<operation>".
std::string TagOf(const char* operation);
// The first four characters of the system's current income month.
std::string IncomeYear();
// The year before "yyyy", by the host's base functions.
std::string PreviousYear(const std::string& year);
// Whether the current income month lies before the list's first month.
bool BeforeFirstMonth();
// The list given, emptied, or a new one.
void MakeOrClear(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items);
// `first` on the progress up to `split`, then, when it succeeded, `then` on the rest.
bool InTwoPhases(IProgressView* view, int split, const std::function<bool()>& first,
                 const std::function<bool()>& then);
// Position i of count as a percentage, then the interface's messages.
void Advance(IProgressView* view, std::int64_t done, std::int64_t count);
// The payee of the staff register's loaded list with that id; none when absent.
ComPtr<INsrItem> PayeeById(const std::string& nsrid);
// The employment-type dictionary's code of a kind ("10" employees, "29" other), compared with
// the text of a payee's integer code.
std::string EmploymentCode(void (IRZSGCYLXCodeDict::*reader)(std::string&));
// The yes/no dictionary's value of "否" (0).
std::int32_t NoValue();
// The three continuous-labour codes of the income-item dictionary ("0402", "0403", "0489").
std::vector<std::string> ContinuousLabourCodes();

// Shows the progress window for the life of the object.
class ProgressWindow {
public:
    ProgressWindow(IProgressView* view, const std::string& text);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

private:
    IProgressView* view_;
};

}  // namespace jcfy6w

}  // namespace qwt::wagetax
