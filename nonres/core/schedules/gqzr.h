#pragma once
// The non-resident equity-transfer schedule: the shared records and manager of
// kernel/bo/equity/ under this family's identities and class names, its stamp duty on the two side
// records, its tables, its source (the equity-transfer records of the non-labour income table) and
// its month (the declaration manager's).
#include <string>

#include "kernel/bo/equity/gqzr_family.h"
#include "kernel/intf/nonressched.h"

namespace qwt::nonres {

// A side record with the stamp duty (YHS) this family's schedule adds; Name is its class name.
template <class Base, class Face, const char* Name>
class TFJM_GQZR_StampDutySide : public BusinessObjectOn<Base, Face> {
public:
    static const PropTable& classPropTable() {
        static const PropTable table(&Base::classPropTable(), {prop("YHS", &TFJM_GQZR_StampDutySide::yhs_)});
        return table;
    }
    const PropTable& propTable() const override { return classPropTable(); }
    const char* ClassName() const override { return Name; }

    Currency GetYHS() override { return yhs_; }
    void SetYHS(Currency v) override { yhs_ = v; }

protected:
    Currency StampDuty() override { return yhs_; }

private:
    Currency yhs_;
};

inline constexpr char kFJMTransferorClass[] = "TFJM_GQZR_TRANSFEROR_Item";
inline constexpr char kFJMTransfereeClass[] = "TFJM_GQZR_TRANSFEREE_Item";
using TFJM_GQZR_TRANSFEROR_Item =
    TFJM_GQZR_StampDutySide<TGQZR_TransferorItem, IFJM_GQZR_TRANSFEROR_Item, kFJMTransferorClass>;
using TFJM_GQZR_TRANSFEREE_Item =
    TFJM_GQZR_StampDutySide<TGQZR_TransfereeItem, IFJM_GQZR_TRANSFEREE_Item, kFJMTransfereeClass>;

struct FJMEquityNames {
    using Transferor = TFJM_GQZR_TRANSFEROR_Item;
    using Transferee = TFJM_GQZR_TRANSFEREE_Item;
    using TransferorsFace = IFJM_GQZR_TRANSFEROR_Items;
    using TransfereesFace = IFJM_GQZR_TRANSFEREE_Items;
    using ItemFace = IFJM_GQZR_Item;
    using ItemsFace = IFJM_GQZR_Items;
    using ManagerFace = IFJM_GQZRFB_Manager;
    static constexpr const char* kLine = "TFJM_GQZR_MXItem";
    static constexpr const char* kLines = "TFJM_GQZR_MXItems";
    static constexpr const char* kItem = "TFJM_GQZR_Item";
    static constexpr const char* kManager = "TFJM_GQZRFB_Manager";
};

using TFJM_GQZR_MXItem = GQZRLineOf<FJMEquityNames>;
using TFJM_GQZR_MXItems = GQZRLinesOf<FJMEquityNames>;
using TFJM_GQZR_TRANSFEROR_Items = GQZRTransferorsOf<FJMEquityNames>;
using TFJM_GQZR_TRANSFEREE_Items = GQZRTransfereesOf<FJMEquityNames>;
using TFJM_GQZR_Item = GQZRItemOf<FJMEquityNames>;
using TFJM_GQZR_Items = GQZRItemsOf<FJMEquityNames>;

class TFJM_GQZRFB_Manager : public GQZRManagerOf<FJMEquityNames> {
protected:
    GQZRTables Tables() const override;
    std::string SourceTable() override;
    std::string ScheduleMonth() override;
    void EnsureTables(IDBMechanism* db) override;
};

}  // namespace qwt::nonres
