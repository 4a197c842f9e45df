#pragma once
// The classified equity-transfer schedule: the shared records and manager of kernel/bo/equity/
// under this family's identities and class names, without the stamp duty of the non-resident side
// records, on its own tables, with the property-transfer records of QWT_FLSD_MXB as its source and
// the declaration manager's month.
#include <string>

#include "kernel/bo/equity/gqzr_family.h"
#include "kernel/intf/classincsched.h"

namespace qwt::classinc {

class TFLSD_GQZR_TRANSFEROR_Item : public BusinessObjectOn<TGQZR_TransferorItem, IFLSD_GQZR_TRANSFEROR_Item> {
    QWT_CLASS_NAME(TFLSD_GQZR_TRANSFEROR_Item)
};

class TFLSD_GQZR_TRANSFEREE_Item : public BusinessObjectOn<TGQZR_TransfereeItem, IFLSD_GQZR_TRANSFEREE_Item> {
    QWT_CLASS_NAME(TFLSD_GQZR_TRANSFEREE_Item)
};

struct FLSDEquityNames {
    using Transferor = TFLSD_GQZR_TRANSFEROR_Item;
    using Transferee = TFLSD_GQZR_TRANSFEREE_Item;
    using TransferorsFace = IFLSD_GQZR_TRANSFEROR_Items;
    using TransfereesFace = IFLSD_GQZR_TRANSFEREE_Items;
    using ItemFace = IFLSD_GQZR_Item;
    using ItemsFace = IFLSD_GQZR_Items;
    using ManagerFace = IFLSD_GQZRFB_Manager;
    static constexpr const char* kLine = "TFLSD_GQZR_MXItem";
    static constexpr const char* kLines = "TFLSD_GQZR_MXItems";
    static constexpr const char* kItem = "TFLSD_GQZR_Item";
    static constexpr const char* kManager = "TFLSD_GQZRFB_Manager";
};

using TFLSD_GQZR_MXItem = GQZRLineOf<FLSDEquityNames>;
using TFLSD_GQZR_MXItems = GQZRLinesOf<FLSDEquityNames>;
using TFLSD_GQZR_TRANSFEROR_Items = GQZRTransferorsOf<FLSDEquityNames>;
using TFLSD_GQZR_TRANSFEREE_Items = GQZRTransfereesOf<FLSDEquityNames>;
using TFLSD_GQZR_Item = GQZRItemOf<FLSDEquityNames>;
using TFLSD_GQZR_Items = GQZRItemsOf<FLSDEquityNames>;

class TFLSD_GQZRFB_Manager : public GQZRManagerOf<FLSDEquityNames> {
protected:
    GQZRTables Tables() const override;
    std::string SourceTable() override;
    std::string ScheduleMonth() override;
    void EnsureTables(IDBMechanism* db) override;
};

}  // namespace qwt::classinc
