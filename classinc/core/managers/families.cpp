/*
 * Describes four families of classified income as data and adds one extra declaration check for
 * the LGH family. Each descriptor ties a manager's class name to its table, its income item codes
 * and a function that creates its records. The codes are held as pointers to dictionary getters,
 * so their values are looked up at run time instead of being fixed here. The LGH check runs on top
 * of the base manager's own and refuses a month whose rows contain item 0708.
 */
#include "classinc/core/managers/families.h"

#include <exception>

#include "classinc/core/access.h"
#include "classinc/core/records/items.h"
#include "kernel/rules/itemrules.h"
#include "kernel/db/sqlbind.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"

namespace qwt::classinc {

namespace {

// Gives every record class the same function signature, so a descriptor can hold a plain function
// pointer whatever class it creates.
template <class Record>
ComPtr<IQWT_FLSD_TaxItem> makeRecord() {
    auto made = makeCom<Record>();
    return ComPtr<IQWT_FLSD_TaxItem>(static_cast<IQWT_FLSD_TaxItem*>(made.get()));
}

using D = ISDXMCodeDict;

}  // namespace

// The descriptor is built on the first call and lives until the program ends, so the returned
// reference can be kept. The initializer is positional: a field added or moved in FLSDFamily has
// to be matched in all four functions.
const FLSDFamily& LGHFamily() {
    static const FLSDFamily family{"TQWT_FLSD_TaxItemManagerLGH", "利息股息红利所得", nullptr, "利息、股息、红利所得",
                                   "QWT_FLSD_LXGXHLSD",
                                   {&D::Get0701DM, &D::Get0702DM, &D::Get0703DM, &D::Get0704DM, &D::Get0705DM,
                                    &D::Get0706DM, &D::Get0707DM, &D::Get0708DM, &D::Get0799DM, &D::Get0709DM},
                                   &D::Get0701DM, {}, &makeRecord<TQWT_FLSD_TaxItemLGH>};
    return family;
}

// Both text fields that the other families fill are null here, and the getter for code 0800 is
// given in their place.
const FLSDFamily& CCZLFamily() {
    static const FLSDFamily family{"TQWT_FLSD_TaxItemManagerCCZL", nullptr, &D::Get0800DM, nullptr, "QWT_FLSD_CCZLSD",
                                   {&D::Get0801DM, &D::Get0899DM}, &D::Get0899DM, {},
                                   &makeRecord<TQWT_FLSD_TaxItemCCZL>};
    return family;
}

const FLSDFamily& ORSDFamily() {
    static const FLSDFamily family{"TQWT_FLSD_TaxItemManagerORSD", "偶然所得", nullptr, "偶然所得", "QWT_FLSD_ORSD",
                                   {&D::Get1001DM, &D::Get1002DM, &D::Get1003DM, &D::Get1004DM, &D::Get1005DM,
                                    &D::Get1006DM, &D::Get1008DM, &D::Get1099DM},
                                   &D::Get1001DM, {}, &makeRecord<TQWT_FLSD_TaxItemORSD>};
    return family;
}

// Code 0902 stands in the second list and not among the main codes; the other three families leave
// that list empty.
const FLSDFamily& CCZRSDFamily() {
    static const FLSDFamily family{"TQWT_FLSD_TaxItemManagerCCZRSD", "财产转让所得", nullptr, "财产转让所得",
                                   "QWT_FLSD_CCZRSD", {&D::Get0904DM, &D::Get0905DM, &D::Get0999DM}, &D::Get0904DM,
                                   {&D::Get0902DM}, &makeRecord<TQWT_FLSD_TaxItemCCZRSD>};
    return family;
}

bool TQWT_FLSD_TaxItemManagerLGH::CanDeclare() {
    // A count that cannot be had does not block the declaration.
    return TQWT_FLSD_TaxItemManager::CanDeclare() && CheckExistSSDYXSYYLJ() != 5;
}

// Returns 0 when the month has no row with item 0708, 5 when it has at least one, and -1 when the
// count failed. Only 5 stops CanDeclare.
std::int32_t TQWT_FLSD_TaxItemManagerLGH::CheckExistSSDYXSYYLJ() {
    ErrorInfo->Reset();
    try {
        std::string table;
        GetTableName(table);
        const std::string code = ItemCode(&D::Get0708DM);
        // A table name cannot be a bound parameter, so it is joined into the text; the agent,
        // month and item code are bound in the order of the question marks.
        const std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE KJYWRID =? AND SDYF =? AND SDXM =? ";
        auto db = ClassincDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, FLSDCurrentSDYF(), code}, reason)) {
            LogError("[TQWT_FLSD_TaxItemManagerLGH.CheckExistSSDYXSYYLJ]" + reason, sql);
            ErrorInfo->SetError(kFLSDDatabase, "执行数据库操作失败，请联系主管税务机关。");
            return -1;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IDBValue> v;
        const std::int32_t count = (!query->Eof() && row && row->GetValueByIndex(0, v)) ? StoredInteger(v.get()) : 0;
        query->Close();
        if (count < 1) return 0;
        ErrorInfo->SetError(1, Format("申报数据中存在所得项目【%s】，不能申报。", IncomeItemName(code)));
        return 5;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_TaxItemManagerLGH.CheckExistSSDYXSYYLJ]") + e.what());
        return -1;
    }
}

}  // namespace qwt::classinc
