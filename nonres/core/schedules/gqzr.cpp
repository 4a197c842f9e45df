#include "nonres/core/schedules/gqzr.h"

#include "nonres/core/schema.h"
#include "nonres/core/schedules/sched_schema.h"

namespace qwt::nonres {

ComPtr<IGQZR_MXItem> TFJM_GQZR_MXItems::NewLine() { return MakeAs<IGQZR_MXItem, TFJM_GQZR_MXItem>(); }
ComPtr<IGQZR_MXItems> TFJM_GQZR_MXItems::NewList() { return MakeAs<IGQZR_MXItems, TFJM_GQZR_MXItems>(); }

ComPtr<IGQZR_TransferorItem> TFJM_GQZR_TRANSFEROR_Items::NewEntry() {
    return MakeAs<IGQZR_TransferorItem, TFJM_GQZR_TRANSFEROR_Item>();
}
ComPtr<IGQZR_TransferorItems> TFJM_GQZR_TRANSFEROR_Items::NewList() {
    return MakeAs<IGQZR_TransferorItems, TFJM_GQZR_TRANSFEROR_Items>();
}
ComPtr<IGQZR_TransfereeItem> TFJM_GQZR_TRANSFEREE_Items::NewEntry() {
    return MakeAs<IGQZR_TransfereeItem, TFJM_GQZR_TRANSFEREE_Item>();
}
ComPtr<IGQZR_TransfereeItems> TFJM_GQZR_TRANSFEREE_Items::NewList() {
    return MakeAs<IGQZR_TransfereeItems, TFJM_GQZR_TRANSFEREE_Items>();
}

ComPtr<IGQZR_MXItems> TFJM_GQZR_Item::NewDetails() { return MakeAs<IGQZR_MXItems, TFJM_GQZR_MXItems>(); }
ComPtr<IGQZR_TransferorItems> TFJM_GQZR_Item::NewTransferors() {
    return MakeAs<IGQZR_TransferorItems, TFJM_GQZR_TRANSFEROR_Items>();
}
ComPtr<IGQZR_TransfereeItems> TFJM_GQZR_Item::NewTransferees() {
    return MakeAs<IGQZR_TransfereeItems, TFJM_GQZR_TRANSFEREE_Items>();
}
ComPtr<IGQZR_Item> TFJM_GQZR_Item::NewRecord() { return MakeAs<IGQZR_Item, TFJM_GQZR_Item>(); }

GQZRTables TFJM_GQZRFB_Manager::Tables() const { return {kGQZRTable, kGQZRDetailTable}; }

// The property-transfer manager's detail table, which holds the equity-transfer records.
std::string TFJM_GQZRFB_Manager::SourceTable() { return kNonLabourTable; }

std::string TFJM_GQZRFB_Manager::ScheduleMonth() { return FJMDeclareMonth(); }

void TFJM_GQZRFB_Manager::EnsureTables(IDBMechanism* db) {
    EnsureNonresSchema(db);
    EnsureSchedSchema(db);
}

ComPtr<IGQZR_Item> TFJM_GQZRFB_Manager::MakeItem() { return MakeAs<IGQZR_Item, TFJM_GQZR_Item>(); }
ComPtr<IGQZR_Items> TFJM_GQZRFB_Manager::MakeItems() { return MakeAs<IGQZR_Items, TFJM_GQZR_Items>(); }
ComPtr<IGQZR_MXItem> TFJM_GQZRFB_Manager::MakeMXItem() { return MakeAs<IGQZR_MXItem, TFJM_GQZR_MXItem>(); }
ComPtr<IGQZR_MXItems> TFJM_GQZRFB_Manager::MakeMXItems() { return MakeAs<IGQZR_MXItems, TFJM_GQZR_MXItems>(); }
ComPtr<IGQZR_TransferorItem> TFJM_GQZRFB_Manager::MakeTransferor() {
    return MakeAs<IGQZR_TransferorItem, TFJM_GQZR_TRANSFEROR_Item>();
}
ComPtr<IGQZR_TransfereeItem> TFJM_GQZRFB_Manager::MakeTransferee() {
    return MakeAs<IGQZR_TransfereeItem, TFJM_GQZR_TRANSFEREE_Item>();
}

}  // namespace qwt::nonres
