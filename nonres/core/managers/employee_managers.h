#pragma once
// The managers of the income types only employees and full-time intern students may have from
// the withholding month on: wages and several months' bonus of individuals without domicile,
// contract-termination compensation, equity incentive and the annual one-off bonus; and the
// tax-deferred pension, saved like the bonus one record at a time through the list save.
//
// The wage manager keeps the month's annual-bonus records in step with the wages: it refuses to
// delete the wages of a payee with an annual bonus, recalculates and saves that bonus after the
// payee's wages were saved, and gives the bonus record its wage query (set at library start).
#include <memory>
#include <string>

#include "kernel/intf/nonresmgr.h"
#include "nonres/core/managers/typed.h"
#include "nonres/core/records/annualbonus.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItemManagerWJRZCGZXJ
    : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerWJRZCGZXJ> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerWJRZCGZXJ)
public:
    TQWT_FJM_TaxItemManagerWJRZCGZXJ();

    void GetSDXMMC(std::string& out) override;
    std::int32_t ImportFromPreMonth(const std::string& sdyf, std::string& report, IProgressView* progress,
                                    IQWT_FJM_TaxItems* target) override {
        return TFJMTypedManager::ImportFromPreMonth(sdyf, report, progress, target);
    }
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) override {
        return EmployeeRule(payee, propName, item);
    }
    void DoBeforeModifyColumn(IQWT_FJM_TaxItem* item, const std::string& field) override {
        ClearFormulaOnIncomeEdit(item, field);
    }
    std::int32_t DoBeforeSaveObjects(const std::string& saveType, IQWT_FJM_TaxItems* items, std::string& command,
                                     IProgressView* progress) override;
    std::int32_t DoAfterSaveObjects(IQWT_FJM_TaxItems* items, std::string& command, IProgressView* progress) override;
    std::int32_t SaveObject(IQWT_FJM_TaxItem* item, std::string& command) override {
        return SaveThroughList(item, command);
    }
    bool CanImportFromPreMonth() override { return true; }
    std::int32_t HasPreMonthData(const std::string& sdyf, bool& has) override;
    // Copies the previous month's wages into sdyf, recalculated; the report names every copy
    // dropped and why (Chinese, CR LF lines) and goes to a temporary file named by error code 2.
    std::int32_t DoImportFromPreMonth(const std::string& sdyf, std::string& report, IProgressView* progress,
                                      IQWT_FJM_TaxItems* target) override;

private:
    // The annual-bonus manager's records of its current query, loaded at each save.
    ComPtr<IQWT_FJM_TaxItems> bonusCache_;
};

class TQWT_FJM_TaxItemManagerWJRYSYJJ
    : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerWJRYSYJJ> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerWJRYSYJJ)
public:
    TQWT_FJM_TaxItemManagerWJRYSYJJ();
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) override {
        return EmployeeRule(payee, propName, item);
    }
    void DoBeforeModifyColumn(IQWT_FJM_TaxItem* item, const std::string& field) override {
        ClearFormulaOnIncomeEdit(item, field);
    }
};

class TQWT_FJM_TaxItemManagerJCLDHTYCXBC
    : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerJCLDHTYCXBC> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerJCLDHTYCXBC)
public:
    TQWT_FJM_TaxItemManagerJCLDHTYCXBC();
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) override {
        return EmployeeRule(payee, propName, item);
    }
    // An empty or zero exempt income of an imported compensation becomes the exempt part the law
    // allows: the income up to three times the local annual average wage.
    bool DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column, const std::string& text) override;
};

class TQWT_FJM_TaxItemManagerGPQQXQSR
    : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerGPQQXQSR> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerGPQQXQSR)
public:
    TQWT_FJM_TaxItemManagerGPQQXQSR();
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) override {
        return EmployeeRule(payee, propName, item);
    }
    void DoBeforeModifyColumn(IQWT_FJM_TaxItem* item, const std::string& field) override {
        ClearFormulaOnIncomeEdit(item, field);
    }
    // The income of earlier exercises of the year and the tax withheld on them, from the latest
    // earlier record of the payee in the same year (0 when there is none).
    std::int32_t DoUpdateTaxItemBasicData(IQWT_FJM_TaxItem* item, IInterface* reserved, bool flag) override;
};

class TQWT_FJM_TaxItemManagerQNJ : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerQNJ> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerQNJ)
public:
    TQWT_FJM_TaxItemManagerQNJ();
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) override {
        return EmployeeRule(payee, propName, item);
    }
    std::int32_t SaveObject(IQWT_FJM_TaxItem* item, std::string& command) override {
        return SaveThroughList(item, command);
    }
};

class TQWT_FJM_TaxItemManagerSSDYXSYYLJ
    : public BusinessObjectOn<TFJMTypedManager, IQWT_FJM_TaxItemManagerSSDYXSYYLJ> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManagerSSDYXSYYLJ)
public:
    TQWT_FJM_TaxItemManagerSSDYXSYYLJ();
    void GetSDXMMC(std::string& out) override;
    std::int32_t SaveObject(IQWT_FJM_TaxItem* item, std::string& command) override {
        return SaveThroughList(item, command);
    }
    // A batch edit of the income sets the exempt quarter; one of the exempt income keeps it at
    // least that quarter.
    void DoAfterModifyColumn(IQWT_FJM_TaxItem* item, const std::string& field) override;
};

// The wage query of the annual-bonus records, over the wage manager; set at library start.
std::shared_ptr<WageQuery> NewManagerWageQuery();

}  // namespace qwt::nonres
