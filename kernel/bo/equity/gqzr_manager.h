#pragma once
// The equity-transfer schedule's manager, shared by the income families that carry the schedule:
// it pairs each equity-transfer income record of the month with its stored schedule record,
// stores what the agent edits and writes one information workbook per record. A family derives
// from it, naming its tables, its source table, its month and its record classes.
//
// Every value reaches SQL bound; a record's row and detail lines are written in one transaction,
// so a failure keeps nothing of that record.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/excel.h"

namespace qwt {

// The family's tables: the schedule records and their detail lines.
struct GQZRTables {
    std::string schedule;  // e.g. QWT_FJM_GQZRFB, unique on (KJYWRID, SDYF, GQZRWYID)
    std::string details;   // e.g. QWT_FJM_GQZR_MXB
};

// The definitions of the two tables, for the family's schema upgrade.
std::vector<std::string> GQZRTableDdl(const GQZRTables& tables);

class TGQZRFB_ManagerBase : public BusinessObject<IGQZRFB_Manager> {
public:
    TGQZRFB_ManagerBase();
    ~TGQZRFB_ManagerBase() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetItems(ComPtr<IGQZR_Items>& out) override;
    void GetLostItems(ComPtr<IGQZR_Items>& out) override;
    std::int32_t GetCanDeclare() override;
    bool Init(std::int32_t ignored, IProgressView* progress) override;
    void NewItem(ComPtr<IGQZR_Item>& out) override;
    void NewItems(ComPtr<IGQZR_Items>& out) override;
    void NewTransferorItem(ComPtr<IGQZR_TransferorItem>& out) override;
    void NewTransfereeItem(ComPtr<IGQZR_TransfereeItem>& out) override;
    std::int32_t SaveObject(IGQZR_Item* item, bool remove) override;
    std::int32_t SaveObjects(IGQZR_Items* items, bool remove, IProgressView* progress) override;
    std::int32_t ExportObjects(IGQZR_Items* ignoredItems, const std::string& folder, std::int32_t ignored,
                               IProgressView* progress) override;
    void Clear() override;
    void NewMXItem(ComPtr<IGQZR_MXItem>& out) override;

    // The name of the workbook of a record: "<name>_<document type>_<number>_<month>" plus the
    // record's position when two records of one payee and month would share it.
    static std::string WorkbookName(const std::string& folder, const std::string& xm, const std::string& zzlxName,
                                    const std::string& zzhm, const std::string& sdyf, int sameBefore);

protected:
    // ---- what a family supplies ---------------------------------------------------------------
    virtual const char* ManagerClass() const = 0;  // e.g. "TFJM_GQZRFB_Manager", for traces and logs
    virtual GQZRTables Tables() const = 0;
    // The detail table of the family's property-transfer manager, whose equity-transfer records
    // the schedule follows.
    virtual std::string SourceTable() = 0;
    // The month of the family's declaration manager ("yyyyMM").
    virtual std::string ScheduleMonth() = 0;
    // Creates the family's tables when missing; raises on failure.
    virtual void EnsureTables(IDBMechanism* db) = 0;
    // The family's record classes.
    virtual ComPtr<IGQZR_Item> MakeItem() = 0;
    virtual ComPtr<IGQZR_Items> MakeItems() = 0;
    virtual ComPtr<IGQZR_MXItem> MakeMXItem() = 0;
    virtual ComPtr<IGQZR_MXItems> MakeMXItems() = 0;
    virtual ComPtr<IGQZR_TransferorItem> MakeTransferor() = 0;
    virtual ComPtr<IGQZR_TransfereeItem> MakeTransferee() = 0;

private:
    std::string Tag(const char* operation) const;
    bool Caught(const char* operation, const std::string& what);
    void DbFailure(const char* operation, const std::string& sql, const std::string& reason);
    ComPtr<IDBMechanism> Database();
    bool LoadSourceData(IProgressView* progress);
    bool LoadExistData();
    // The statements of one record's save, run by the caller inside one transaction.
    bool DoSave(IDBMechanism* db, IGQZR_Item* item, bool remove);
    bool SaveInTransaction(IDBMechanism* db, IGQZR_Item* item, bool remove);
    bool DoExportObjects(const std::string& folder, IProgressView* progress);
    void WriteWorkbook(IExcelService* excel, IGQZR_Item* item, INsrItem* payee, const std::string& file);

    ComPtr<IErrorInfo> error_;  // owned for the manager's life
    ComPtr<IGQZR_Items> items_;  // made on first use by the family's class
    ComPtr<IGQZR_Items> lost_;
    // The current income records: WYID and NSRID, in the order the source gives them.
    std::vector<std::pair<std::string, std::string>> source_;
};

}  // namespace qwt
