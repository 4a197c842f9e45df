#pragma once
// The manager of normal wages and salaries: the base manager over the wage table, its save
// statements and row reader, its totals, the employee rule of its payees and its zero-income
// records (gzxj_manager.cpp); the copy of the previous month, the fill and the checks of the
// special additional deductions and the list of declared months (gzxj_premonth.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/intf/ykyj.h"
#include "wagetax/core/managers/itemmanager.h"

namespace qwt::wagetax {

// Error codes of the wage manager's own refusals.
inline constexpr std::int32_t kGzxjMonthDeclared = 2002004;
inline constexpr std::int32_t kGzxjPreMonthRefused = 2002026;
inline constexpr std::int32_t kGzxjNotEmployee = 2002027;

class TQWT_YKYJ_TaxItemManagerGZXJ
    : public BusinessObjectOn<TQWT_YKYJ_TaxItemManager, IQWT_YKYJ_TaxItemManagerGZXJ> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerGZXJ)
public:
    // Takes the wage code and its name from the income-item dictionary; raises ServiceError when
    // the dictionary cannot be reached.
    TQWT_YKYJ_TaxItemManagerGZXJ();
    ~TQWT_YKYJ_TaxItemManagerGZXJ() override;

    // ---- the base interface ----------------------------------------------------------------
    void GetTableName(std::string& out) override { out = "QWT_YKYJ_GZXJB"; }
    void GetBGTableName(std::string& out) override { out = "QWT_YKYJ_GZXJBBG"; }
    void GetSDXMMC(std::string& out) override { out = TempletName; }
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) override;
    bool IsMySDXM(const std::string& sdxm) override;
    Currency GetTotalLJSRE() override;
    Currency GetTotalYingKJSE() override;
    Currency GetTotalYKJSE() override;
    Currency GetTotalYBTSE() override;
    Currency GetTotalYNSE() override;

    // ---- the wage interface, in its order ----------------------------------------------------
    void GetHistorySBYFList(std::string& out) override;
    std::int32_t GenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target, IProgressView* progress,
                                       const std::string& options) override;
    std::int32_t ImportFromPreMonth(const std::string& month, std::int32_t reserved, IProgressView* progress,
                                    IQWT_YKYJ_TaxItems* target) override;
    std::int32_t AutoCalcZxfjkc(INsrItems* payees, const std::string& options, IProgressView* progress) override;
    Currency GetTotalZXFJKCHJLJ() override;
    bool CanImportFromPreMonth(const std::string& month) override;
    std::int32_t CheckZxfjkcYTJE(std::int32_t reserved, ComPtr<INsrItems>& left,
                                 ComPtr<INsrItems>& undownloaded) override;
    std::int32_t CheckZxfjkcChanged(std::int32_t reserved, IQWT_YKYJ_TaxItem* subject,
                                    IQWT_YKYJ_TaxItem* reference) override;

    // ---- the base's steps --------------------------------------------------------------------
    void GetColumnInfoName(std::string& out) override { out = "QWT_YKYJ_GZXJMXB"; }
    // The base's checks, then, for the current tax period, only employees.
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) override;
    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t DoBeforeSaveObjects(const std::string& saveType, IQWT_YKYJ_TaxItems* items, IProgressView* progress,
                                     const std::string& options) override;
    // Marks the other rows of the month of each payee whose row was deleted as to be calculated.
    std::int32_t DoAfterSaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                    IProgressView* progress) override;
    using TQWT_YKYJ_TaxItemManager::UpdateGXBZByNSR;
    // Sets GXBZ 1 on the wage rows that where (" WHERE ..." with "?" placeholders) selects.
    std::int32_t UpdateGXBZByNSR(const std::string& where, const BoundValues& values);
    void DoBeforeModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& propName) override;
    void GetSDXMCondition(std::string& sql, BoundValues& values) override;
    std::int32_t DoLoadNsrZeroData(ComPtr<INsrItems>& list, bool clear, IQWT_YKYJ_TaxItems* records,
                                   IProgressView* progress, const std::string& sdyf) override;
    std::int32_t GetSDXMList(std::string& out, bool quoted) override;

private:
    std::int32_t DoGenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target, IProgressView* progress,
                                         const std::string& options);
    std::int32_t DoImportFromPreMonth(const std::string& month, IProgressView* progress, IQWT_YKYJ_TaxItems* target);
    // One of the four totals of the split results with the item condition, or the income total.
    Currency Total(const char* operation, const std::string& sql, bool itemCondition);
    // Code 2002004 when the current month is declared already.
    bool RefuseDeclaredMonth();
    // The condition of the month's own records: the month and, with one code, that code.
    ComPtr<IQWT_YKYJ_TaxQueryCondition> MonthCondition(const std::string& month);

    std::vector<std::string> SDXMList;  // the income-item codes the manager covers
    std::string WageCode;               // the dictionary's wage code
    std::string insertSqlTable_, insertSql_;  // the insert statement's text and the table it is of
    std::string recordKey_;  // a record's key for its new id, its room kept from record to record
    std::string tag_;  // a record's tag, its room kept likewise
    TagValueReader saveTypes_{"SAVETYPE"};  // the save type of the records' tags
    // The texts of the last two dates written: the records of a month share their period.
    struct DateText {
        bool held = false;
        double value = 0;
        std::string text;
    };
    DateText periodTexts_[2];
    const std::string& periodText(TDateTime date);
};

}  // namespace qwt::wagetax
