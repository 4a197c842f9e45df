#pragma once
// The calculation manager: computes the current agent's current income month of cumulative
// withholding tax, loads, saves and summarises the results. Its operations lie in several files:
// calcmgr_run.cpp (construction, the whole-month run, clean-up, deletion, the parameterised and
// selected-payee calculation), calcmgr_accum.cpp (the accumulation per income item),
// calcmgr_load.cpp (preparing and loading), calcmgr_summary.cpp (the month's summary),
// calcmgr_save.cpp (saving the results, the past-period amendment and the wage synchronisation)
// and calcmgr_export.cpp (the export of the details). One run's state is a CalcRun (calcrun.h),
// made by each public operation and handed down to the parts.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "wagetax/core/calc/calcrun.h"
#include "wagetax/core/calc/calcsql.h"

namespace qwt::wagetax {

// The declaration manager, the same one every category manager of the library hands out.
ComPtr<IYKYJDeclareManager> CalcDeclareManager();

// The month's wage rows as the month's run reads them (every row, its flag and rowid), read by the
// step's download and save in place of a query of its own and handed to the run that follows. With
// the connection's count of changed rows and its data version taken after the save's commit: the
// run takes them only while both still stand, so that nothing written since (the set-up's wage
// rows, another connection) is missed.
struct HandedWageRows {
    std::unique_ptr<MonthRows> rows;
    std::int64_t agent = 0;
    std::string month;
    std::string table;
    std::int64_t changes = -1;
    std::int64_t version = -1;

    // Stamps the rows with the connection as it stands now; false when that cannot be read.
    bool stamp(IDBMechanism* db);
    // Whether the rows are still the agent's month of the table as the connection holds it.
    bool fits(IDBMechanism* db, std::int64_t forAgent, const std::string& forMonth, const std::string& ofTable) const;
};

// Every wage row of the agent's month as the month's run reads them; false with the engine's error.
bool ReadWageMonthRows(IDBMechanism* db, std::int64_t agent, const std::string& month, std::unique_ptr<MonthRows>& rows,
                       std::string& error);
// The payees (in the rows' order, each once) with a normal-wage row (`wageCode`) flagged for the
// calculation.
std::vector<std::string> FlaggedNormalWagePayees(const MonthRows& rows, const std::string& wageCode);
// The payees (in the rows' order, each once) with any wage row flagged for the calculation: the
// payees the wage accumulation calculates from the rows.
std::vector<std::string> FlaggedWagePayees(const MonthRows& rows);

class TYKYJTaxCalcManager : public BusinessObject<IYKYJTaxCalcManager> {
    QWT_CLASS_NAME(TYKYJTaxCalcManager)
public:
    TYKYJTaxCalcManager();
    ~TYKYJTaxCalcManager() override;

    // ---- the service's operations ----
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    bool Init(IProgressView* progress) override;
    void NewCalcItem(const std::string& sdxm, ComPtr<IYKYJCalcItem>& out) override;
    std::int32_t LoadData(const std::string& sdxm, ComPtr<IYKYJCalcItems>& items, IProgressView* progress,
                          ComPtr<IYKYJCalcItems>& withoutPayee) override;
    void Reserved1(IInterface*) override {}
    void Reserved2() override {}
    std::int32_t CalcTax(IProgressView* progress) override;
    void NewCalcItems(ComPtr<IYKYJCalcItems>& out) override;
    bool ExportItems(IYKYJCalcItems* items, const std::string& fileName, IProgressView* progress,
                     const std::string& params) override;
    std::int32_t DeleteInvalidItems(IYKYJCalcItems* items) override;
    void NewCalcFilter(ComPtr<IYKYJCalcFilter>& out) override;
    void UnCalcClerkList(ComPtr<INsrItems>& out) override;
    bool Summarize(IProgressView* progress) override;
    std::int32_t LoadData(const std::string& sdxm, ComPtr<IYKYJCalcItems>& items, const std::string& params,
                          IProgressView* progress, ComPtr<IYKYJCalcItems>& withoutPayee) override;
    bool CleanDirtyData(const std::string& sdyf, IProgressView* progress) override;
    std::int32_t CalcTax(IStringList* nsrids, const std::string& sdxm, IProgressView* progress,
                         const std::string& params) override;
    // The calculation step's run (calcworkflow.cpp).
    std::int32_t RunCalcWorkflow(std::int32_t mode, IStringList* nsrids, const std::string& sdxm,
                                 const std::string& params, bool pastPeriodCorrection, IYKYJCalcQuestions* questions,
                                 IProgressView* progress, std::string& notice, std::int32_t& done) override;

    // ---- the run (calcmgr_run.cpp) ----
    // Empty params: none given. Every accumulation in one transaction; 0, 1 (failure file) or -1.
    std::int32_t DoCalcTax(const std::string& params, IProgressView* progress);
    bool DoDeleteInvalidItem(IYKYJCalcItem* item, std::string& message);
    // Opens a query of the statement with its values bound; false with the error information set.
    bool DoExecuteQuery(const std::string& sql, const SqlValues& values, ComPtr<IDBQuery>& out);
    bool DoExecuteQuery(CalcRun& run, const std::string& sql, const SqlValues& values, ComPtr<IDBQuery>& out);
    std::int32_t CalcSpecifiedTax(IStringList* nsrids, const std::string& sdxm, IProgressView* progress,
                                  const std::string& params);

    // ---- the accumulations (calcmgr_accum.cpp); counts are failures and total ----
    std::int32_t AccumulateWage(CalcRun& run, IStringList* nsrids, const std::string& params,
                                IQWT_YKYJ_Jcfy6wItems* jcfyList, IProgressView* progress, std::int32_t& failures,
                                std::int32_t& total);
    std::int32_t AccumulateNonWage(CalcRun& run, IStringList* nsrids, const std::string& params,
                                   IQWT_YKYJ_Jcfy6wItems* jcfyList, IProgressView* progress, std::int32_t& failures,
                                   std::int32_t& total);
    std::int32_t AccumulateQNJ(CalcRun& run, std::int32_t& total, std::int32_t& failures, IProgressView* progress);
    std::int32_t AccumulateNJLQ(CalcRun& run, std::int32_t& total, std::int32_t& failures, IProgressView* progress);
    std::int32_t AccumulateTQTX(CalcRun& run, std::int32_t& total, std::int32_t& failures, IProgressView* progress);
    std::int32_t AccumulateJCHT(CalcRun& run, std::int32_t& total, std::int32_t& failures, IProgressView* progress);
    std::int32_t AccumulateGQJL(CalcRun& run, std::int32_t& total, std::int32_t& failures, IProgressView* progress);
    std::int32_t AccumulateYQFZESR(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                   IProgressView* progress);
    std::int32_t AccumulateDWDJXZGSF(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                     IProgressView* progress);
    std::int32_t AccumulateNTBC(CalcRun& run, std::int32_t& total, std::int32_t& failures, IProgressView* progress);
    std::int32_t AccumulateSSDYXSYYLJ(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                      IProgressView* progress);
    std::int32_t DoCalcSingleNsrForWage(CalcRun& run, const std::string& nsrid, IYKYJPreviousTaxItem* previous,
                                        IQWT_YKYJ_Jcfy6wItem* entry, const std::string& params);
    std::int32_t DoCalcSingleNsrForNonWage(CalcRun& run, const std::string& nsrid, const std::string& params,
                                           IQWT_YKYJ_Jcfy6wItem* entry, IYKYJPreviousTaxItems* previous,
                                           const std::string& sdxm, std::int32_t& failures, std::int32_t& total);
    std::int32_t DoCalcSingleNsrForQNJ(CalcRun& run, const std::string& nsrid, std::int32_t& total,
                                       const std::string& sdxm, std::int32_t& failures);

    // ---- preparing and loading (calcmgr_load.cpp) ----
    bool DoInit(IProgressView* progress);
    std::int32_t DoLoadData(const std::string& sdxm, IYKYJCalcItems* items, const std::string& params,
                            IProgressView* progress, IYKYJCalcItems* withoutPayee);
    // The payees flagged in the detail table (`flagged`, when known: taken over, not copied) or, for the
    // item, in the previous-period table.
    bool QueryNsrNeedCalcTax(CalcRun& run, const std::string& detailTable, std::vector<std::string>& nsrids,
                             std::vector<std::string>* flagged = nullptr);
    // Calls `each` for every registered payee whose data need calculation (UnCalcClerkList's
    // payees, without building a list); with `count`, only counts the distinct payee ids. False
    // with the error information set on a failed query.
    bool PendingPayees(CalcRun& run, const std::function<void(INsrItem*)>& each, std::int32_t* count = nullptr);
    // The month's wage rows held for the wage accumulation as handed rows: those handed over when
    // they still fit, else read now; null when they cannot be read or stamped.
    HandedWageRows* monthWageRows(CalcRun& run);
    void FilteMinSDXM(IYKYJSplitItems* splits, std::string& out);

    // ---- the summary (calcmgr_summary.cpp) ----
    bool DoSummarize(IQWT_DeclareInfo* info, IProgressView* progress);

    // ---- saving (calcmgr_save.cpp) ----
    std::int32_t SaveCalcTax(CalcRun& run, IYKYJCalcItem* item);
    std::int32_t SaveSplitTax(CalcRun& run, IYKYJSplitItems* splits);
    std::int32_t DoRelativeAction(CalcRun& run, const std::string& nsrid, const std::string& sdxm,
                                  const std::string& sdzm, const std::string& wyid, bool fullDeduction,
                                  const std::string& remark);
    void UpdateFullDeductionRemark(CalcRun& run, const std::string& nsrid, const std::string& sdxm,
                                   const std::string& sdzm, bool fullDeduction, const std::string& remark,
                                   std::string& out);

    // ---- past-period amendment and wage synchronisation (calcmgr_save.cpp) ----
    // Fills the run's kept deductions of the item when the run amends a past period.
    bool LoadAmendJcfy(CalcRun& run, const std::string& sdxm);
    // `params` is the caller's own copy for this row: the options set here stay with it.
    void PrepareCalcParams(CalcRun& run, IYKYJCalcItem* item, std::string& params, IQWT_YKYJ_Jcfy6wItem* entry);
    bool SyncGXZJAndNTBC(CalcRun& run);

    // ---- state, for the parts and their tests ----
    IErrorInfo* errorInfo() const { return errorInfo_.get(); }
    // Whether a calculation is under way.
    bool busy() const { return busy_; }
    // Whether the last parameterised calculation amends a past period; its runs take it over.
    bool amendFlag() const { return amendFlag_; }
    // The valid item codes, in the order of CalcItemKind.
    const std::vector<std::string>& validCodes() const { return validCodes_; }
    // Result table = detail table, in the fixed order.
    const std::vector<std::pair<std::string, std::string>>& detailTables() const { return detailTables_; }
    // Result table = clean-up condition (a fragment " AND SDXM = '...'" or empty), in the fixed order.
    const std::vector<std::pair<std::string, std::string>>& cleanupConditions() const { return cleanupConditions_; }

private:
    // ---- the export of the details (calcmgr_export.cpp) ----
    // Writes the month's calculated rows (all items, or the one item of "SDXM" in `params`) into a
    // copy of the template and saves it under the file name; nothing is written when it stops.
    bool DoExportAllEx(const std::string& fileName, IProgressView* progress, const std::string& params);
    void GetExportTemplateName(std::string& out) const;
    bool executeQuery(IDBMechanism* db, const std::string& sql, const SqlValues& values, ComPtr<IDBQuery>& out);

    ComPtr<IErrorInfo> errorInfo_;
    // The previous months' list the calculation step's download just saved, for the month's run
    // that follows it in the same step (RunCalcWorkflow); none outside the step.
    ComPtr<IYKYJPreviousTaxItems> handedPrevious_;
    // The month's wage rows that download's save read, for the same run; none outside the step.
    std::unique_ptr<HandedWageRows> handedWageRows_;
    bool busy_ = false;
    bool amendFlag_ = false;
    std::vector<std::string> validCodes_;
    std::vector<std::pair<std::string, std::string>> detailTables_;
    std::vector<std::pair<std::string, std::string>> cleanupConditions_;
};

}  // namespace qwt::wagetax
