#pragma once
// The checks that decide whether a month's comprehensive-income data may be declared: per income
// item, payees in an abnormal state or of an employment type the item does not allow, records
// changed since the last calculation and payees never reported to the staff register; for a
// correction whose following month is declared, payees the corrected return did not hold. The
// declaration manager makes one checker per check run.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rendezvous.h"
#include "wagetax/core/records/category_manager.h"

namespace qwt::wagetax {

// What the checks and the declaration manager's whole-staff check write about payees and items.
// "姓名【..】证件类型【..】证件号码【..】" of a payee, the document type by its dictionary name.
std::string DeclarePayeeLine(INsrItem* payee);
// The name of a code in the document-type, employment-type and income-item dictionaries (empty
// when the dictionary has none).
std::string DocumentTypeName(const std::string& zzlx);
std::string EmploymentTypeName(std::int32_t rzsglx);
std::string IncomeItemName(const std::string& sdxm);
// The item manager the category manager hands out for a getter; raises when there is none.
template <class I>
ComPtr<IQWT_YKYJ_TaxItemManager> CategoryItemManager(void (IQWT_YKYJ_CategoryManager::*getter)(ComPtr<I>&)) {
    // Every instance of the category manager hands out the same managers.
    ComPtr<IQWT_YKYJ_CategoryManager> category = makeCom<TQWT_YKYJ_CategoryManager>();
    ComPtr<I> manager;
    (category.get()->*getter)(manager);
    if (!manager) throw ServiceError("创建所得项目管理接口失败！");
    return ComPtr<IQWT_YKYJ_TaxItemManager>(static_cast<IQWT_YKYJ_TaxItemManager*>(manager.get()));
}
// The manager's detail table; raises when it names none.
std::string ItemTableOf(IQWT_YKYJ_TaxItemManager* manager);
// Every row of a statement on the library's database, each as the texts of its first `columns`
// columns (NULL empty); false with the database's reason.
bool ReadDeclareRows(const std::string& sql, const BoundValues& values, int columns,
                     std::vector<std::vector<std::string>>& rows, std::string& reason);
// Writes a message file for the declaration view (a new ".~tmp" file of the host, GBK, 0600)
// and answers its full name; raises std::runtime_error when it cannot.
std::string WriteDeclareMessageFile(const std::string& text);

class TYKYJDeclareDataChecker : public ComObject<IYKYJDeclareDataChecker> {
public:
    // owner: the declaration manager whose month and current record the checks use.
    explicit TYKYJDeclareDataChecker(IYKYJDeclareManager* owner);

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = FErrorInfo; }
    bool CheckWage() override;
    bool CheckLabor() override;
    bool CheckGCSD() override;
    bool CheckTXQSYFSD() override;
    bool DoCheckWYID() override;
    bool checkNSRDjxh() override;
    bool CheckQNJ() override;
    bool CheckNJLQ() override;
    bool CheckAccumulateLabor() override;
    bool CheckJCHT() override;
    bool CheckYQFZRSR() override;
    bool CheckDWDJXZGSF() override;
    bool CheckNTBC() override;
    bool DoCalcCheck(const std::string& sdxm) override;
    std::int32_t HasAddTaxItemAfterAmend(IProgressView* progress) override;
    bool CheckSSDYXSYYLJ() override;
    bool CheckGQJL() override;
    bool CheckTQTX() override;

private:
    enum class LabourKind { None, General, Continuous };
    // The steps of one item's check, stopping at the first that fails.
    bool checkItem(IQWT_YKYJ_TaxItemManager* manager, void (ISDXMCodeDict::*code)(std::string&), LabourKind labour);
    // 0 passed, 1 abnormal payees found, -1 the payee query failed.
    std::int32_t DoCheckUnNormal(IQWT_YKYJ_TaxItemManager* manager);
    bool DoCheckLaborFieldMath(IQWT_YKYJ_TaxItemManager* manager, bool continuous);
    // The new payees of one detail table against its backup, one block per income item in text.
    bool HasSDXMAddTaxItem(IQWT_DeclareInfo* info, const std::string& table, std::string& text,
                           IProgressView* progress, const std::string& backupTable);
    std::string month();
    bool dbFailed(const char* operation, const std::string& table, const std::string& reason);
    void caught(const char* operation, const char* what);

    ComPtr<IYKYJDeclareManager> owner_;
    ComPtr<IErrorInfo> FErrorInfo;  // owned: the last failure of a check
};

}  // namespace qwt::wagetax
