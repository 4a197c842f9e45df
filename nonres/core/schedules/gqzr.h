#pragma once
// The non-resident equity-transfer schedule: the shared records and manager of
// kernel/bo/equity/ under this family's identities and class names, its stamp duty on the two side
// records, its tables, its source (the equity-transfer records of the non-labour income table) and
// its month (the declaration manager's).
#include <string>

#include "kernel/bo/equity/gqzr_manager.h"
#include "kernel/bo/equity/gqzr_records.h"
#include "kernel/intf/nonressched.h"

namespace qwt::nonres {

class TFJM_GQZR_MXItem : public TGQZR_MXItem {
    QWT_CLASS_NAME(TFJM_GQZR_MXItem)
};

class TFJM_GQZR_MXItems : public TGQZR_MXItems {
protected:
    ComPtr<IGQZR_MXItem> NewLine() override;
    ComPtr<IGQZR_MXItems> NewList() override;
    const char* LogClass() const override { return "TFJM_GQZR_MXItems"; }
};

class TFJM_GQZR_TRANSFEROR_Item : public BusinessObjectOn<TGQZR_TransferorItem, IFJM_GQZR_TRANSFEROR_Item> {
    QWT_PROPERTIES(TFJM_GQZR_TRANSFEROR_Item, TGQZR_TransferorItem, prop("YHS", &TFJM_GQZR_TRANSFEROR_Item::yhs_))

public:
    Currency GetYHS() override { return yhs_; }
    void SetYHS(Currency v) override { yhs_ = v; }

protected:
    Currency StampDuty() override { return yhs_; }

private:
    Currency yhs_;
};

class TFJM_GQZR_TRANSFEREE_Item : public BusinessObjectOn<TGQZR_TransfereeItem, IFJM_GQZR_TRANSFEREE_Item> {
    QWT_PROPERTIES(TFJM_GQZR_TRANSFEREE_Item, TGQZR_TransfereeItem, prop("YHS", &TFJM_GQZR_TRANSFEREE_Item::yhs_))

public:
    Currency GetYHS() override { return yhs_; }
    void SetYHS(Currency v) override { yhs_ = v; }

protected:
    Currency StampDuty() override { return yhs_; }

private:
    Currency yhs_;
};

class TFJM_GQZR_TRANSFEROR_Items : public ComImplements<TGQZR_TransferorItems, IFJM_GQZR_TRANSFEROR_Items> {
protected:
    ComPtr<IGQZR_TransferorItem> NewEntry() override;
    ComPtr<IGQZR_TransferorItems> NewList() override;
};

class TFJM_GQZR_TRANSFEREE_Items : public ComImplements<TGQZR_TransfereeItems, IFJM_GQZR_TRANSFEREE_Items> {
protected:
    ComPtr<IGQZR_TransfereeItem> NewEntry() override;
    ComPtr<IGQZR_TransfereeItems> NewList() override;
};

class TFJM_GQZR_Item : public BusinessObjectOn<TGQZR_Item, IFJM_GQZR_Item> {
    QWT_CLASS_NAME(TFJM_GQZR_Item)
public:
    TFJM_GQZR_Item() { MakeLists(); }

protected:
    ComPtr<IGQZR_MXItems> NewDetails() override;
    ComPtr<IGQZR_TransferorItems> NewTransferors() override;
    ComPtr<IGQZR_TransfereeItems> NewTransferees() override;
    ComPtr<IGQZR_Item> NewRecord() override;
};

class TFJM_GQZR_Items : public ComImplements<TGQZR_Items, IFJM_GQZR_Items> {};

class TFJM_GQZRFB_Manager : public BusinessObjectOn<TGQZRFB_ManagerBase, IFJM_GQZRFB_Manager> {
    QWT_CLASS_NAME(TFJM_GQZRFB_Manager)

protected:
    const char* ManagerClass() const override { return "TFJM_GQZRFB_Manager"; }
    GQZRTables Tables() const override;
    std::string SourceTable() override;
    std::string ScheduleMonth() override;
    void EnsureTables(IDBMechanism* db) override;
    ComPtr<IGQZR_Item> MakeItem() override;
    ComPtr<IGQZR_Items> MakeItems() override;
    ComPtr<IGQZR_MXItem> MakeMXItem() override;
    ComPtr<IGQZR_MXItems> MakeMXItems() override;
    ComPtr<IGQZR_TransferorItem> MakeTransferor() override;
    ComPtr<IGQZR_TransfereeItem> MakeTransferee() override;
};

}  // namespace qwt::nonres
