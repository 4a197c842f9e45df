#pragma once
// The classified equity-transfer schedule: the shared records and manager of kernel/bo/equity/
// under this family's identities and class names, without the stamp duty of the non-resident side
// records, on its own tables, with the property-transfer records of QWT_FLSD_MXB as its source and
// the declaration manager's month.
#include <string>

#include "kernel/bo/equity/gqzr_manager.h"
#include "kernel/bo/equity/gqzr_records.h"
#include "kernel/intf/classincsched.h"

namespace qwt::classinc {

class TFLSD_GQZR_MXItem : public TGQZR_MXItem {
    QWT_CLASS_NAME(TFLSD_GQZR_MXItem)
};

class TFLSD_GQZR_MXItems : public TGQZR_MXItems {
protected:
    ComPtr<IGQZR_MXItem> NewLine() override;
    ComPtr<IGQZR_MXItems> NewList() override;
    const char* LogClass() const override { return "TFLSD_GQZR_MXItems"; }
};

class TFLSD_GQZR_TRANSFEROR_Item : public BusinessObjectOn<TGQZR_TransferorItem, IFLSD_GQZR_TRANSFEROR_Item> {
    QWT_CLASS_NAME(TFLSD_GQZR_TRANSFEROR_Item)
};

class TFLSD_GQZR_TRANSFEREE_Item : public BusinessObjectOn<TGQZR_TransfereeItem, IFLSD_GQZR_TRANSFEREE_Item> {
    QWT_CLASS_NAME(TFLSD_GQZR_TRANSFEREE_Item)
};

class TFLSD_GQZR_TRANSFEROR_Items : public ComImplements<TGQZR_TransferorItems, IFLSD_GQZR_TRANSFEROR_Items> {
protected:
    ComPtr<IGQZR_TransferorItem> NewEntry() override;
    ComPtr<IGQZR_TransferorItems> NewList() override;
};

class TFLSD_GQZR_TRANSFEREE_Items : public ComImplements<TGQZR_TransfereeItems, IFLSD_GQZR_TRANSFEREE_Items> {
protected:
    ComPtr<IGQZR_TransfereeItem> NewEntry() override;
    ComPtr<IGQZR_TransfereeItems> NewList() override;
};

class TFLSD_GQZR_Item : public BusinessObjectOn<TGQZR_Item, IFLSD_GQZR_Item> {
    QWT_CLASS_NAME(TFLSD_GQZR_Item)
public:
    TFLSD_GQZR_Item() { MakeLists(); }

protected:
    ComPtr<IGQZR_MXItems> NewDetails() override;
    ComPtr<IGQZR_TransferorItems> NewTransferors() override;
    ComPtr<IGQZR_TransfereeItems> NewTransferees() override;
    ComPtr<IGQZR_Item> NewRecord() override;
};

class TFLSD_GQZR_Items : public ComImplements<TGQZR_Items, IFLSD_GQZR_Items> {};

class TFLSD_GQZRFB_Manager : public BusinessObjectOn<TGQZRFB_ManagerBase, IFLSD_GQZRFB_Manager> {
    QWT_CLASS_NAME(TFLSD_GQZRFB_Manager)

protected:
    const char* ManagerClass() const override { return "TFLSD_GQZRFB_Manager"; }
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

}  // namespace qwt::classinc
