/*
 * Answers the income-item records' calls to their managers from public fields a test sets, and
 * counts calls in other fields the test reads afterwards. An item manager's double is built in
 * layers: NullOwnOperations covers what one interface adds, NullItemManager the shared operations,
 * and FakeItemManager replaces the few that need real lists, conditions and records. handOut wraps
 * a double in a constructor that returns the same object at each call, so a field changed in
 * mid-test shows in the next answer and the counts add up over all callers. Set the fields before
 * the code under test runs, and keep ManagerDoubles alive while it runs.
 */
#pragma once
// Doubles of the managers the income-item records consult through the category manager: the
// declaration manager (its month), the tax-deferred pension schedule (its cap) and the item
// managers (table, caption, records to load). ManagerDoubles installs them for one test and
// takes them out again.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt::wagetax::test {

// A constructor of the category manager's that hands out the one double it was given.
template <class T>
std::function<ComPtr<IInterface>()> handOut(const ComPtr<T>& manager) {
    // The lambda holds its own reference, so the double lives as long as the constructor is
    // registered, even if the test drops its pointer. It hands out that one object rather than a
    // new one; otherwise the test could neither steer nor count what the records see.
    return [manager]() -> ComPtr<IInterface> { return ComPtr<IInterface>(static_cast<IInterface*>(manager.get())); };
}

// Operations returning a number report success (0) without doing anything unless a field says
// otherwise, and objects mostly come back null. Override a method in a derived double where a test
// needs a real record, as CalcDeclareManager does.
class FakeDeclareManager : public ComObject<IYKYJDeclareManager> {
public:
    // Year and month as six digits: 201901 is January 2019. SetSDYF overwrites it without checking
    // the form.
    std::string sdyf = "201901";
    int sdyfReads = 0;  // the calls of GetSDYF
    int resets = 0;
    std::function<void()> onReset;  // called by every ResetDeclareInfo
    bool declared = false;                          // what IsDeclared answers
    std::vector<ComPtr<IQWT_DeclareInfo>> records;  // what LoadData and LoadDataList find
    std::int32_t nextDeclared = 0;                  // what IsDeclaredNextSDYF answers

    std::int32_t Init() override { return 0; }
    // Counts before answering, so a test can tell how often the month was asked for. Reading sdyf
    // directly leaves the count alone.
    void GetSDYF(std::string& out) override {
        ++sdyfReads;
        out = sdyf;
    }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    // There is no current record here, so code that goes on to use it must cope with null.
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
    void SetSDYF(const std::string& value) override { sdyf = value; }
    void NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
    void NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) override { out = nullptr; }
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo*) override { return 0; }
    void LoadData(const std::string& month, ComPtr<IQWT_DeclareInfo>& out) override;
    std::int32_t LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& out) override;
    std::int32_t Declare(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t FeedBack(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t StartAmend(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t RevokeAmend(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    std::int32_t InvalidDeclare(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    bool IsDeclared() override { return declared; }
    // Does not look at declared: a month set as declared still answers that it can be declared. A
    // test of the two together needs its own override.
    bool CanDeclare() override { return true; }
    void ResetDeclareInfo() override {
        // Raised before the callback, so onReset already sees the current call counted: 1 during
        // the first reset.
        ++resets;
        // An empty std::function throws when called, and tests that do not care about resets leave
        // it empty.
        if (onReset) onReset();
    }
    bool GenerateQueryFile(IQWT_DeclareInfo*, std::string&, std::int32_t) override { return false; }
    std::int32_t GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) override { return 0; }
    std::int32_t CanDeclareEx(IProgressView*, const std::string&) override { return 0; }
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo*, IProgressView*) override { return 0; }
    // Reports success but leaves the caller's list as it was, so a null list stays null although
    // the result is 0.
    std::int32_t LoadAllNsridListBySDYF(const std::string&, ComPtr<IStringList>&, IProgressView*) override {
        return 0;
    }
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return nextDeclared; }
    void GetNormalDeclareByAmend(IQWT_DeclareInfo*, ComPtr<IQWT_DeclareInfo>& out) override { out = nullptr; }
    // Success here comes with a null findings object; the result 0 does not promise one.
    std::int32_t CheckBeforeSend(const DeskPreparation&, IProgressView*, ComPtr<IQWT_DeclareFindings>& out) override {
        out = nullptr;
        return 0;
    }
    std::int32_t FeedBackAfterSend(IQWT_DeclareInfo* info, IProgressView* progress, bool& laterMonths) override {
        // Set before the feedback runs, so the caller has a definite value whatever FeedBack
        // answers.
        laterMonths = false;
        // FeedBack is virtual, so a derived double that overrides it changes the answer of both
        // entry points at once.
        return FeedBack(info, progress);
    }
    std::int32_t GetItemTotals(ComPtr<IQWT_DeclareItemTotals>& out) override {
        out = nullptr;
        return 0;
    }
    std::int32_t ResetDeductionFeedback(std::int32_t, const std::string&, const std::string&) override { return 0; }
    bool SendRunStatistics(IQWT_DeclareInfo*) override { return true; }
};

// Writing operations answer -1 here, unlike those of the declaration double, so code that saves or
// imports through this schedule sees a failure and not a silent success.
class FakeSyylbxManager : public BusinessObject<IQWT_YKYJ_SYYLBXManager> {
public:
    // A whole amount of 1000, not hundredths. It is returned as it stands; nothing is computed
    // from the amounts passed in.
    Currency cap = Currency::fromInt(1000);
    int calls = 0;
    bool lastFixed = false;
    // Both amounts are ignored: with the default cap, 200 and 5000 alike give 1000. Only the flag
    // of the latest call is kept, and lastFixed is false before the first call too, so check calls
    // along with it.
    Currency GetSyylbxSx(bool fixedCap, Currency, Currency) override {
        ++calls;
        lastFixed = fixedCap;
        return cap;
    }
    // The rest of the schedule answers "nothing": the record checks ask only for the cap.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    void GetSYYLBXSummarys(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) override { out = nullptr; }
    void GetOtherSummarys(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) override { out = nullptr; }
    void NewItem(ComPtr<IQWT_YKYJ_SYYLBXItem>& out) override { out = nullptr; }
    void NewItems(ComPtr<IQWT_YKYJ_SYYLBXItems>& out) override { out = nullptr; }
    void NewSummaryItem(ComPtr<IQWT_YKYJ_SYYLBXSummaryItem>& out) override { out = nullptr; }
    void NewSummaryItems(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) override { out = nullptr; }
    void NewQueryCondition(ComPtr<IQWT_YKYJ_SYYLBXQueryCondition>& out) override { out = nullptr; }
    std::int32_t Init(const std::string&, bool) override { return -1; }
    std::int32_t SaveObject(IQWT_YKYJ_SYYLBXSummaryItem*, const std::string&, IProgressView*) override { return -1; }
    std::int32_t SaveObjects(IQWT_YKYJ_SYYLBXSummaryItems*, const std::string&, IProgressView*) override { return -1; }
    // An empty load that succeeds: the result is 0 and the caller's list is neither created nor
    // cleared.
    std::int32_t LoadObjects(IQWT_YKYJ_SYYLBXQueryCondition*, ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>&,
                             IProgressView*) override {
        return 0;
    }
    std::int32_t VerifyObject(IQWT_YKYJ_SYYLBXSummaryItem*, std::string&, const std::string&) override { return -1; }
    // Checking a whole list against the cap passes, while VerifyObject for a single record answers
    // -1 and leaves its message text untouched.
    std::int32_t VerifySyylbxSx(IQWT_YKYJ_SYYLBXSummaryItems*, IProgressView*) override { return 0; }
    std::int32_t ExportObjects(const std::string&, IQWT_YKYJ_SYYLBXItems*, IProgressView*) override { return -1; }
    std::int32_t ImportObjectsFromFile(const std::string&, ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>&,
                                       IProgressView*) override {
        return -1;
    }
    // No pension rows exist and, by the next method, the schedule does not hold back a
    // declaration.
    bool CheckSYYLBXExist() override { return false; }
    bool GetCanDeclare() override { return true; }
    std::int32_t ClearZeroList() override { return 0; }
    std::int32_t ExportObjects(IExportInfo*, IQWT_YKYJ_SYYLBXItems*, IProgressView*) override { return -1; }
};

// Helpers of FakeItemManager (defined in fakes.cpp).
ComPtr<IErrorInfo> CreateErrorInfoForFakes();
ComPtr<IQWT_YKYJ_TaxItems> NewFakeTaxItems(const std::string& tableName);
ComPtr<IQWT_YKYJ_TaxQueryCondition> NewFakeCondition();
bool Matches(IQWT_YKYJ_TaxItem* record, IQWT_YKYJ_TaxQueryCondition* condition);

// The operations an item's own interface adds, answering "nothing" as NullItemManager does.
template <class I>
class NullOwnOperations : public BusinessObject<I> {};
// The empty primary template serves interfaces that add no operations. One with pure virtual
// operations of its own needs a specialization like this, or the double built on it stays abstract
// and cannot be created. An operation added to such an interface must be added here too.
template <>
class NullOwnOperations<IQWT_YKYJ_TaxItemManagerGZXJ> : public BusinessObject<IQWT_YKYJ_TaxItemManagerGZXJ> {
public:
    // Clearing the text matters: a caller that reuses a string would otherwise read its old
    // content as the answer.
    void GetHistorySBYFList(std::string& out) override { out.clear(); }
    std::int32_t GenerateZeroSRObjects(INsrItems*, IQWT_YKYJ_TaxItems*, IProgressView*, const std::string&) override {
        return -1;
    }
    std::int32_t ImportFromPreMonth(const std::string&, std::int32_t, IProgressView*, IQWT_YKYJ_TaxItems*) override {
        return -1;
    }
    std::int32_t AutoCalcZxfjkc(INsrItems*, const std::string&, IProgressView*) override { return -1; }
    Currency GetTotalZXFJKCHJLJ() override { return {}; }
    bool CanImportFromPreMonth(const std::string&) override { return false; }
    // Neither list is touched, so the result must be looked at before the lists are used.
    std::int32_t CheckZxfjkcYTJE(std::int32_t, ComPtr<INsrItems>&, ComPtr<INsrItems>&) override { return -1; }
    std::int32_t CheckZxfjkcChanged(std::int32_t, IQWT_YKYJ_TaxItem*, IQWT_YKYJ_TaxItem*) override { return -1; }
};

template <>
class NullOwnOperations<IQWT_YKYJ_TaxItemManagerQNJ> : public BusinessObject<IQWT_YKYJ_TaxItemManagerQNJ> {
public:
    // Answers 0 and not -1: a clean-up that ran and found nothing to clear, so the calling code
    // carries on.
    std::int32_t ClearPreBonusDeductions(std::int32_t& cleared) override {
        cleared = 0;
        return 0;
    }
};
template <>
class NullOwnOperations<IQWT_YKYJ_TaxItemManagerNJLQ> : public BusinessObject<IQWT_YKYJ_TaxItemManagerNJLQ> {
public:
    std::int32_t CountAgentRecords() override { return 0; }
};
template <>
class NullOwnOperations<IQWT_YKYJ_TaxItemManagerLWBC> : public BusinessObject<IQWT_YKYJ_TaxItemManagerLWBC> {
public:
    // Succeeds with nothing cleared, like the clean-up of the QNJ manager above.
    std::int32_t ClearDonationDeductions(const std::string&, std::int32_t& cleared) override {
        cleared = 0;
        return 0;
    }
};

template <>
class NullOwnOperations<IQWT_YKYJ_TaxItemManagerGQJL> : public BusinessObject<IQWT_YKYJ_TaxItemManagerGQJL> {
public:
    Currency GetBQSRE() override { return {}; }
};

// An item manager whose every operation answers "nothing": none for objects, empty texts, 0 for
// counts and amounts, -1 for actions. Doubles derive from it and answer what their test needs.
template <class I>
class NullItemManager : public NullOwnOperations<I> {
public:
    void GetColumnInfos(ComPtr<IColumnInfos>& out) override { out = nullptr; }
    void GetTableName(std::string& out) override { out.clear(); }
    void GetBGTableName(std::string& out) override { out.clear(); }
    void GetSDXM(std::string& out) override { out.clear(); }
    void GetSDXMMC(std::string& out) override { out.clear(); }
    bool IsInitialized() override { return false; }
    void GetPageInfo(ComPtr<IPageInfo>& out) override { out = nullptr; }
    void GetQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) override { out = nullptr; }
    void GetAllTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override { out = nullptr; }
    void GetPageTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override { out = nullptr; }
    void GetTextByCaption(IQWT_YKYJ_TaxItem*, const std::string&, std::string& out) override { out.clear(); }
    void GetTextByColumn(IQWT_YKYJ_TaxItem*, int, std::string& out) override { out.clear(); }
    void GetTextByPropName(IQWT_YKYJ_TaxItem*, const std::string&, std::string& out) override { out.clear(); }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    std::int32_t GetSBCBSBRS() override { return 0; }
    std::int32_t GetSBCBSBRC() override { return 0; }
    Currency GetSBCBSRE() override { return {}; }
    Currency GetSBCBMSSD() override { return {}; }
    Currency GetSBCBKCJJCHJ() override { return {}; }
    void GetNsrInfos(ComPtr<INsrItems>& out) override { out = nullptr; }
    void SetSDXM(const std::string&) override {}
    void SetTextByCaption(IQWT_YKYJ_TaxItem*, const std::string&, const std::string&) override {}
    void SetTextByColumn(IQWT_YKYJ_TaxItem*, int, const std::string&) override {}
    void SetTextByPropName(IQWT_YKYJ_TaxItem*, const std::string&, const std::string&) override {}
    void AddColumnInfo(IColumnInfo*) override {}
    // Both signs of failure are given, a null record and -1, so a caller that tests either one
    // stops.
    std::int32_t NewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string&) override {
        out = nullptr;
        return -1;
    }
    void NewTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override { out = nullptr; }
    void NewExportInfo(ComPtr<IExportInfo>& out) override { out = nullptr; }
    void NewQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) override { out = nullptr; }
    std::int32_t UpdateNsrInfo(const std::string&, IQWT_YKYJ_TaxItem*, std::int32_t, std::int32_t,
                               std::int32_t) override {
        return -1;
    }
    std::int32_t QueryNsrInfos(const std::string&, ComPtr<INsrItems>&) override { return -1; }
    // Succeeds, yet IsInitialized goes on answering false. Code that initialises a manager
    // whenever it is not ready will therefore call this again each time.
    std::int32_t Init() override { return 0; }
    void ResetQuery() override {}
    void ResetObjects() override {}
    std::int32_t DownLoadTemplet() override { return -1; }
    std::int32_t VerifyObject(IQWT_YKYJ_TaxItem*, const std::string&) override { return -1; }
    // found is set even though the call fails, so it never keeps a stale true from an earlier
    // call.
    std::int32_t LoadExistData(IQWT_YKYJ_TaxItem*, bool& found) override {
        found = false;
        return -1;
    }
    std::int32_t LoadNsrByOption(ComPtr<INsrItems>&, bool, IQWT_YKYJ_TaxItems*, IProgressView*, std::int32_t,
                                 const std::string&) override {
        return -1;
    }
    // Fails without touching the list: one passed in with records still holds them after the -1.
    std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>&, bool, IQWT_YKYJ_TaxItems*, IProgressView*,
                             IQWT_YKYJ_TaxQueryCondition*, bool) override {
        return -1;
    }
    std::int32_t QueryObjects(ComPtr<IQWT_YKYJ_TaxItems>&, IQWT_YKYJ_TaxItems*, IProgressView*,
                              IQWT_YKYJ_TaxQueryCondition*, bool, bool) override {
        return -1;
    }
    std::int32_t SaveObjects(IQWT_YKYJ_TaxItems*, const std::string&, IProgressView*) override { return -1; }
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem*, std::string&) override { return -1; }
    std::int32_t ExportObjects(IExportInfo*, IProgressView*) override { return -1; }
    std::int32_t ExportObjects(IExportInfo*, IColumnInfos*, IProgressView*) override { return -1; }
    std::int32_t ExportErrorObjects(IExportInfo*, IProgressView*) override { return -1; }
    std::int32_t ImportExcelObjects(const std::string&, IQWT_YKYJ_TaxItems*, IQWT_YKYJ_TaxItems*,
                                    const TExcelColumnInfoRec*, std::int32_t, std::string&, IProgressView*) override {
        return -1;
    }
    std::int32_t ModifyEntireColumn(IQWT_YKYJ_TaxItems*, const std::string&, const std::string&, const std::string&,
                                    IProgressView*) override {
        return -1;
    }
    // An exception among the actions: it succeeds, since there is nothing in memory to clear.
    std::int32_t ClearMemItems() override { return 0; }
    // FakeItemManager does not override this, so even a double whose itemCode is set disowns its
    // own code. A test that looks a manager up by code must derive and answer here.
    bool IsMySDXM(const std::string&) override { return false; }
    void GetTempletFileName(std::string& out) override { out.clear(); }
    Currency GetTotalLJSRE() override { return {}; }
    Currency GetTotalYingKJSE() override { return {}; }
    Currency GetTotalYKJSE() override { return {}; }
    Currency GetTotalYBTSE() override { return {}; }
    Currency GetTotalYNSE() override { return {}; }
};

// An item manager that hands out real record lists and conditions and loads the records given
// to it whose payee id and item code match the condition (empty condition texts match all).
template <class I>
class FakeItemManager : public NullItemManager<I> {
public:
    // Passed along when a list is made, so set it before the first NewTaxItems or LoadObjects
    // call.
    std::string tableName;
    std::string caption;
    std::string itemCode;
    std::vector<ComPtr<IQWT_YKYJ_TaxItem>> records;
    std::int32_t recordCount = -1; // what GetSBCBSBRC answers; the records' count when negative
    std::int32_t loadResult = 0;   // -1 makes LoadObjects fail with errorText
    // Reaches the error information only when loadResult is not 0; setting it alone makes nothing
    // fail.
    std::string errorText = "读取工资薪金数据失败";
    int loads = 0;
    std::int32_t clearResult = 0;
    int clears = 0;
    std::function<void()> onClear;  // called by every ClearMemItems

    // One error object serves the double for its whole life. A later successful load does not
    // clear it, so go by the result before reading the text.
    FakeItemManager() : error_(CreateErrorInfoForFakes()) {}
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetTableName(std::string& out) override { out = tableName; }
    void GetSDXM(std::string& out) override { out = itemCode; }
    void GetSDXMMC(std::string& out) override { out = caption; }
    std::int32_t GetSBCBSBRC() override {
        // With three records and the default -1 the answer is 3; with recordCount 0 it is 0
        // although the records are there. This lets a test state a count without building records.
        return recordCount >= 0 ? recordCount : static_cast<std::int32_t>(records.size());
    }
    void NewTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override { out = NewFakeTaxItems(tableName); }
    void NewQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) override { out = NewFakeCondition(); }
    // The second list, the progress view and the last flag are ignored; clear and the condition
    // alone decide what the list ends up with.
    std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear, IQWT_YKYJ_TaxItems*, IProgressView*,
                             IQWT_YKYJ_TaxQueryCondition* condition, bool) override {
        // Counted before the failure branch, so failed loads count as well.
        ++loads;
        if (loadResult != 0) {
            // The error code is 1 whatever loadResult is; the caller gets loadResult itself back,
            // and its list is left as it was.
            if (error_) error_->SetError(1, errorText);
            return loadResult;
        }
        // Must come before the clearing and adding below, which use the list without a null check.
        // A list passed in is reused: with clear false its contents stay and the matches are added
        // to them, so loading twice offers the same records again.
        if (!items) items = NewFakeTaxItems(tableName);
        if (clear) items->Clear();
        for (const auto& r : records)
            if (Matches(r.get(), condition)) items->AddTaxItem(r.get());
        return 0;
    }
    std::int32_t ClearMemItems() override {
        // The order is count, callback, result: onClear sees the current call counted and may
        // still change clearResult for this very call. The records field is not emptied, so a
        // later LoadObjects finds the same records.
        ++clears;
        if (onClear) onClear();
        return clearResult;
    }

private:
    ComPtr<IErrorInfo> error_;
};

// Installs the doubles as the category manager's managers for the life of the object; every
// kind it does not set stays without a constructor. Taken out (and released) at destruction.
class ManagerDoubles {
public:
    // The doubles below are created by their member initialisers before this body runs, so they
    // all exist when it installs them.
    ManagerDoubles();
    ~ManagerDoubles();
    // Not copyable, because a copy's destructor would take the doubles out while the first object
    // still counts on them.
    ManagerDoubles(const ManagerDoubles&) = delete;
    ManagerDoubles& operator=(const ManagerDoubles&) = delete;

    // Public so that a test can set fields and read counts directly on the doubles.
    ComPtr<FakeDeclareManager> declare = makeCom<FakeDeclareManager>();
    ComPtr<FakeSyylbxManager> syylbx = makeCom<FakeSyylbxManager>();
    ComPtr<FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ>> gzxj = makeCom<FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ>>();
    ComPtr<FakeItemManager<IQWT_YKYJ_TaxItemManagerQNJ>> qnj = makeCom<FakeItemManager<IQWT_YKYJ_TaxItemManagerQNJ>>();
    ComPtr<FakeItemManager<IQWT_YKYJ_TaxItemManagerGQJL>> gqjl = makeCom<FakeItemManager<IQWT_YKYJ_TaxItemManagerGQJL>>();

    // Leaves a kind without a manager (as before its library part exists).
    void remove(int kind);
};

}  // namespace qwt::wagetax::test
