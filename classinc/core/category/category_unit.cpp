// The library's service classes in their registration order: the item managers, the donation,
// relief and equity-transfer schedules and the category manager. Registered here, above every
// layer whose classes it names.
#include <vector>

#include "classinc/core/category/category_manager.h"
#include "classinc/core/managers/families.h"
#include "classinc/core/schedules/gqzr.h"
#include "classinc/core/schedules/jmxx_manager.h"
#include "classinc/core/schedules/jzxx_manager.h"
#include "classinc/core/units.h"
#include "kernel/info/commonunit.h"
#include "kernel/plugin.h"

namespace qwt::classinc {

namespace {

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
