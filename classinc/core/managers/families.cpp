#include "classinc/core/managers/families.h"

#include <exception>

#include "classinc/core/access.h"
#include "classinc/core/category/category_manager.h"
#include "classinc/core/records/items.h"
#include "classinc/core/schedules/gqzr.h"
#include "classinc/core/schedules/jmxx_manager.h"
#include "classinc/core/schedules/jzxx_manager.h"
#include "classinc/core/units.h"
#include "kernel/info/commonunit.h"
#include "kernel/info/itemrules.h"
#include "kernel/info/sqlbind.h"
#include "kernel/log.h"
#include "kernel/plugin.h"
#include "kernel/rtl/format.h"

namespace qwt::classinc {

namespace {

template <class Record>
ComPtr<IQWT_FLSD_TaxItem> makeRecord() {
    auto made = makeCom<Record>();
    return ComPtr<IQWT_FLSD_TaxItem>(static_cast<IQWT_FLSD_TaxItem*>(made.get()));
}

using D = ISDXMCodeDict;

const ServiceClass LGHClass{"TQWT_FLSD_TaxItemManagerLGH", &createInstanceOf<TQWT_FLSD_TaxItemManagerLGH>};
const ServiceClass CCZLClass{"TQWT_FLSD_TaxItemManagerCCZL", &createInstanceOf<TQWT_FLSD_TaxItemManagerCCZL>};
const ServiceClass ORSDClass{"TQWT_FLSD_TaxItemManagerORSD", &createInstanceOf<TQWT_FLSD_TaxItemManagerORSD>};
const ServiceClass CCZRSDClass{"TQWT_FLSD_TaxItemManagerCCZRSD",
                               &createInstanceOf<TQWT_FLSD_TaxItemManagerCCZRSD>};
const ServiceClass JZXXClass{"TQWT_FLSD_JZXXManager", &createInstanceOf<TQWT_FLSD_JZXXManager>};
const ServiceClass JMXXClass{"TQWT_FLSD_JMXXManager", &createInstanceOf<TQWT_FLSD_JMXXManager>};
const ServiceClass GQZRFBClass{"TFLSD_GQZRFB_Manager", &createInstanceOf<TFLSD_GQZRFB_Manager>};
const ServiceClass CategoryClass{"TQWT_FLSD_CategoryManager", &createInstanceOf<TQWT_FLSD_CategoryManager>};

// One unit's entries of the table, from..to: registered in order, and removed in the same order
// (the units themselves end last to first).
template <int From, int To>
void registerFLSDServices() {
    const auto& table = FLSDServiceTable();
    for (int i = From; i <= To; ++i)
        if (table[i].cls) RegisterServiceClassByName(table[i].guid, table[i].cls);
}

template <int From, int To>
void unregisterFLSDServices() {
    const auto& table = FLSDServiceTable();
    for (int i = From; i <= To; ++i)
        if (table[i].cls) UnregisterServiceClassByName(table[i].guid);
}

}  // namespace

const FLSDFamily& LGHFamily() {
    static const FLSDFamily family{"TQWT_FLSD_TaxItemManagerLGH", "利息股息红利所得", nullptr, "利息、股息、红利所得",
                                   "QWT_FLSD_LXGXHLSD",
                                   {&D::Get0701DM, &D::Get0702DM, &D::Get0703DM, &D::Get0704DM, &D::Get0705DM,
                                    &D::Get0706DM, &D::Get0707DM, &D::Get0708DM, &D::Get0799DM, &D::Get0709DM},
                                   &D::Get0701DM, {}, &makeRecord<TQWT_FLSD_TaxItemLGH>};
    return family;
}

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

std::int32_t TQWT_FLSD_TaxItemManagerLGH::CheckExistSSDYXSYYLJ() {
    ErrorInfo->Reset();
    try {
        std::string table;
        GetTableName(table);
        const std::string code = ItemCode(&D::Get0708DM);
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

const std::vector<FLSDServiceEntry>& FLSDServiceTable() {
    static const std::vector<FLSDServiceEntry> table = {
        {"{47E59546-745A-4695-BB19-1B2166794D00}", nullptr},  // the kernel's six shared objects:
        {"{E45E6A27-9287-45FC-9842-7AF0528BBF49}", nullptr},  // registered by their own unit first
        {"{0D9245BA-BE8E-4BD3-A675-9062D92C523F}", nullptr},
        {"{C212DB2E-E0F7-48E7-8C73-B67C657D6778}", nullptr},
        {"{56B7423F-4B0F-4D90-98AF-FC5B2749739E}", nullptr},
        {"{06DAD754-41BD-4A19-B6E8-EBA7A050950F}", nullptr},
        {"{A0D55D8C-0E5E-4AD1-BCA6-595D9B4F5C37}", &LGHClass},
        {"{18CE97B8-ABDA-4F3C-ABA1-DAD74C2FEF93}", &CCZLClass},
        {"{A4C65384-F6F3-450D-8714-54CA883A3FF7}", &ORSDClass},
        {"{14313DF7-AAF6-4422-B037-6F35C40C262B}", &CCZRSDClass},
        {"{A39B9D7F-A25D-4B9A-A07E-7489FD372BFB}", &JZXXClass},  // the donation schedule
        {"{E1F9E4F6-23B5-4A40-871D-B4857A05F5AC}", &JMXXClass},  // the relief schedule
        {"{C08742A4-FBF6-4C21-909F-2BF5A2AAF5A4}", &CategoryClass},
        {"{7B9F2869-4F26-459A-AF3E-ABE162033EBE}", &GQZRFBClass},  // the equity-transfer schedule
    };
    return table;
}

void AddManagerUnits(AddUnit add) {
    add(ServiceUnit{&RegisterCommonInfoClasses, &UnregisterCommonInfoClasses});
    add(ServiceUnit{&registerFLSDServices<6, 13>, &unregisterFLSDServices<6, 13>});
}

}  // namespace qwt::classinc
