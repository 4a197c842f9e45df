#pragma once
// TTaxNsrManager: the staff register service of the current withholding agent.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/net.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/datetime.h"

namespace qwt::payees {

class TNsrItems;
class TNsrItem;

// What the register works on: the database, the agent and the income month.
struct NsrContext {
    ComPtr<IDBMechanism> db;
    std::int32_t kjywrid = 0;
    std::string sdyf;  // "yyyyMM"; empty: the current month
};

inline constexpr const char* kNotInitialized = "请先调用TTaxNsrManager.Init函数";

class TTaxNsrManager : public ComObject<ITaxNsrManager> {
public:
    TTaxNsrManager();
    ~TTaxNsrManager() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    std::int32_t Init(const std::string& params, std::int32_t flag) override;
    void ReSet() override;
    bool IsInitialized() override { return initialized_; }
    std::int32_t GetKJYWRID() override { return ctx_.kjywrid; }
    std::int32_t Refresh(IProgressView* progress) override;
    std::int32_t GetNsrCount() override;
    void GetNsrItems(ComPtr<INsrItems>& out) override;
    void GetNsrItemByNsrid(const std::string& nsrid, ComPtr<INsrItem>& out) override;
    void GetNsrItemByDocument(const std::string& zzlx, const std::string& zzhm, ComPtr<INsrItem>& out) override;
    void GetNsrItemByDZDAH(const std::string& zrrdzdah, ComPtr<INsrItem>& out) override;
    void GetCurrSdyfNsrItems(ComPtr<INsrItems>& out) override;
    void GetNormalNsrItems(ComPtr<INsrItems>& out) override;
    std::int32_t RefreshCurrSdyfStatisticsInfo() override;
    std::int32_t GetNormalEmployeeCount() override { return normalEmployees_; }
    std::int32_t GetVerifyFailCount() override { return verifyFailed_; }
    std::int32_t GetUnSubmitCount() override { return unsubmitted_; }
    std::int32_t GetNormalCount() override;
    bool HasDeclareFailData(IStringList* nsrids, IProgressView* progress) override;
    bool HasVerifiedFailData(IStringList* nsrids, IStringList* failed, IProgressView* progress) override;
    std::int32_t CheckErrorData() override;
    std::int32_t CheckMobilePhoneBeforDeclare(IStringList* nsrids, std::int32_t& count, std::string& text) override;
    bool HasSpecialChar(const std::string& text) override;
    void GetSpecialCharsText(std::string& out) override;
    void GetPinyinInitials(const std::string& text, std::string& out) override;
    std::int32_t VerifyNsrItem(INsrItem* item) override;
    void NewNsrItems(ComPtr<INsrItems>& out) override;
    void NewNsrItem(ComPtr<INsrItem>& out) override;
    void NewQueryCondition(ComPtr<INsrQueryCondition>& out) override;
    std::int32_t SaveObjects(INsrItems* items, IProgressView* progress) override;
    std::int32_t SaveNsrItem(INsrItem* item) override;
    std::int32_t DeleteObjects(INsrItems* items, IProgressView* progress) override;
    std::int32_t ImportFromExcel(const std::string& fileName, bool save, INsrItems* success, INsrItems* failed,
                                 IProgressView* progress) override;
    std::int32_t ExportToExcel(INsrItems* items, const std::string& fileName, IProgressView* progress) override;
    std::int32_t QueryCount(INsrQueryCondition* condition, std::int32_t& count) override;
    std::int32_t LoadObjectsByPage(INsrItems* items, bool clear, IProgressView* progress,
                                   INsrQueryCondition* condition, std::int32_t pageIndex, std::int32_t pageSize,
                                   std::int32_t& totalCount) override;
    std::int32_t LoadObjects(INsrItems* items, bool clear, IProgressView* progress,
                             INsrQueryCondition* condition) override;
    std::int32_t SearchNsrItems(const std::string& text, INsrItems* out) override;
    std::int32_t SaveCollectedNsrItem(INsrItem* item) override;
    std::int32_t DeleteCollectedNsrItems(INsrItems* items, IProgressView* progress) override;
    std::int32_t ReportNsrItems(IProgressView* progress, std::int32_t& count) override;
    std::int32_t FetchReportFeedback(IProgressView* progress, std::int32_t& succeeded, std::int32_t& failed) override;
    std::int32_t SaveImportTemplate(const std::string& folder, std::string& path) override;
    std::int32_t ConvertLegacyBankCodes() override;
    std::int32_t TransferLegacyRegister(const std::string& cardCode, const std::string& furtherCodes,
                                        IProgressView* progress) override;
    std::int32_t RepairDatesFromLegacy(IProgressView* progress) override;

protected:
    // The database, agent and month of the global-variables service; raises with the reason.
    virtual NsrContext resolveContext();
    // The database of the global-variables service, with or without a current agent; raises.
    virtual ComPtr<IDBMechanism> repairDatabase();
    // The host's spreadsheet service; raises when there is none.
    virtual ComPtr<IExcelService> excelService();
    // The document-type dictionary of the code-dictionary service; none when the service is
    // not there (the built-in names then serve).
    virtual ComPtr<IZZLXCodeDict> zzlxDict();
    virtual TDateTime today();
    // The channel the payee services go through (the cloud channel's manager).
    virtual ComPtr<INetManager> netManager();
    // The registration number (DJXH) of the current agent; empty when unknown.
    virtual std::string agentDjxh();
    // The program's template folder (ends with "/").
    virtual std::string templatesFolder();

private:
    void requireInit();  // raises the "call Init first" text
    std::int32_t fail(const char* where, const std::exception& e);
    // Clears out, then fills it through find once the register is initialised; an error is
    // recorded under where.
    template <class Out, class Find>
    void lookup(const char* where, Out& out, Find&& find) {
        out = nullptr;
        try {
            requireInit();
            find(out);
        } catch (const std::exception& e) {
            fail(where, e);
        }
    }
    void reload(IProgressView* progress);
    // Where a payee counts in the statistics of month `month` (yyyymm).
    struct Standing {
        bool normal = false, month = false, employee = false, verifyFailed = false, unsubmitted = false;
    };
    static Standing standingOf(const TNsrItem& p, int month);
    int statisticsMonth();
    // Adds (sign 1) or takes away (-1) a payee's standing from the counts.
    void count(const Standing& s, int sign);
    void rebuildStatistics();
    void loadInto(INsrItems* items, bool clear, IProgressView* progress, INsrQueryCondition* condition,
                  std::int64_t limit, std::int64_t offset);
    // Takes a saved record into the register and, with keepStatistics, its statistics; false
    // when the statistics must be rebuilt for it (always without keepStatistics).
    bool applySaved(TNsrItem* saved, int month, bool keepStatistics);
    nlohmann::ordered_json postPayeeService(const std::string& code, nlohmann::ordered_json body);
    void storeStates(const std::vector<ComPtr<TNsrItem>>& changed);

    ComPtr<IErrorInfo> error_;
    NsrContext ctx_;
    bool initialized_ = false;
    ComPtr<TNsrItems> items_;       // the loaded payees of the agent
    ComPtr<TNsrItems> normal_;      // NSRZT 0
    ComPtr<TNsrItems> currSdyf_;    // the month's payees
    std::int32_t normalEmployees_ = 0, verifyFailed_ = 0, unsubmitted_ = 0;
};

}  // namespace qwt::payees
