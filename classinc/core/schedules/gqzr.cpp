#include "classinc/core/schedules/gqzr.h"

#include "classinc/core/access.h"
#include "classinc/core/declare/declareinfo.h"
#include "classinc/core/schedules/sched_schema.h"
#include "kernel/intf/classincmgr.h"

namespace qwt::classinc {

ComPtr<IGQZR_MXItem> TFLSD_GQZR_MXItems::NewLine() { return MakeAs<IGQZR_MXItem, TFLSD_GQZR_MXItem>(); }
ComPtr<IGQZR_MXItems> TFLSD_GQZR_MXItems::NewList() { return MakeAs<IGQZR_MXItems, TFLSD_GQZR_MXItems>(); }

ComPtr<IGQZR_TransferorItem> TFLSD_GQZR_TRANSFEROR_Items::NewEntry() {
    return MakeAs<IGQZR_TransferorItem, TFLSD_GQZR_TRANSFEROR_Item>();
}
ComPtr<IGQZR_TransferorItems> TFLSD_GQZR_TRANSFEROR_Items::NewList() {
    return MakeAs<IGQZR_TransferorItems, TFLSD_GQZR_TRANSFEROR_Items>();
}
ComPtr<IGQZR_TransfereeItem> TFLSD_GQZR_TRANSFEREE_Items::NewEntry() {
    return MakeAs<IGQZR_TransfereeItem, TFLSD_GQZR_TRANSFEREE_Item>();
}
ComPtr<IGQZR_TransfereeItems> TFLSD_GQZR_TRANSFEREE_Items::NewList() {
    return MakeAs<IGQZR_TransfereeItems, TFLSD_GQZR_TRANSFEREE_Items>();
}

ComPtr<IGQZR_MXItems> TFLSD_GQZR_Item::NewDetails() { return MakeAs<IGQZR_MXItems, TFLSD_GQZR_MXItems>(); }
ComPtr<IGQZR_TransferorItems> TFLSD_GQZR_Item::NewTransferors() {
    return MakeAs<IGQZR_TransferorItems, TFLSD_GQZR_TRANSFEROR_Items>();
}
ComPtr<IGQZR_TransfereeItems> TFLSD_GQZR_Item::NewTransferees() {
    return MakeAs<IGQZR_TransfereeItems, TFLSD_GQZR_TRANSFEREE_Items>();
}
ComPtr<IGQZR_Item> TFLSD_GQZR_Item::NewRecord() { return MakeAs<IGQZR_Item, TFLSD_GQZR_Item>(); }

GQZRTables TFLSD_GQZRFB_Manager::Tables() const { return {kGQZRTable, kGQZRDetailTable}; }

// The property-transfer manager's table, which holds the equity-transfer records.
std::string TFLSD_GQZRFB_Manager::SourceTable() {
    std::string table;
    if (auto manager = GetFLSDManager(FLSDManager::CCZRSD).as<IQWT_FLSD_TaxItemManager>()) manager->GetTableName(table);
    return table.empty() ? kFLSDDetailTable : table;
}

std::string TFLSD_GQZRFB_Manager::ScheduleMonth() { return FLSDDeclareMonth(); }

void TFLSD_GQZRFB_Manager::EnsureTables(IDBMechanism* db) { EnsureSchedSchema(db); }

ComPtr<IGQZR_Item> TFLSD_GQZRFB_Manager::MakeItem() { return MakeAs<IGQZR_Item, TFLSD_GQZR_Item>(); }
ComPtr<IGQZR_Items> TFLSD_GQZRFB_Manager::MakeItems() { return MakeAs<IGQZR_Items, TFLSD_GQZR_Items>(); }
ComPtr<IGQZR_MXItem> TFLSD_GQZRFB_Manager::MakeMXItem() { return MakeAs<IGQZR_MXItem, TFLSD_GQZR_MXItem>(); }
ComPtr<IGQZR_MXItems> TFLSD_GQZRFB_Manager::MakeMXItems() { return MakeAs<IGQZR_MXItems, TFLSD_GQZR_MXItems>(); }
ComPtr<IGQZR_TransferorItem> TFLSD_GQZRFB_Manager::MakeTransferor() {
    return MakeAs<IGQZR_TransferorItem, TFLSD_GQZR_TRANSFEROR_Item>();
}
ComPtr<IGQZR_TransfereeItem> TFLSD_GQZRFB_Manager::MakeTransferee() {
    return MakeAs<IGQZR_TransfereeItem, TFLSD_GQZR_TRANSFEREE_Item>();
}

}  // namespace qwt::classinc
