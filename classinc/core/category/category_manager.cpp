/*
 * Fills the income and schedule category lists from a configuration document, handing the loader
 * callbacks that find a row's manager by GUID and decide whether a row is withdrawn. Construction
 * loads the lists, from the configuration file or from a document passed in, and both ways meet in
 * LoadItemsFromRoot. The declaration and export managers are created when first asked for and then
 * kept. A reset goes through the four item managers before the declaration manager.
 */
#include "classinc/core/category/category_manager.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "classinc/core/access.h"
#include "classinc/core/declare/declaremanager.h"
#include "classinc/core/declare/formexport.h"
#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"

namespace qwt::classinc {

namespace {

// The item managers a system setting can withdraw from the list, in the order it asks.
constexpr FLSDManager kWithdrawable[] = {FLSDManager::LGH, FLSDManager::CCZL, FLSDManager::CCZRSD, FLSDManager::ORSD};

// Whether the setting withdraws the row: it is off and the row's caption is the short name of one
// of the four items' managers, exactly.
bool flsdWithdrawn(const std::string& caption) {
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    // Without a system configuration nothing is withdrawn, the same as with the setting on; the
    // managers are asked for their names only when it is off.
    if (!config || config->SDXMEnable()) return false;
    for (FLSDManager kind : kWithdrawable) {
        auto manager = GetFLSDManager(kind).as<IQWT_FLSD_TaxItemManager>();
        // A manager that cannot be had gives no name to compare, so its row stays in the list.
        if (!manager) continue;
        std::string name;
        manager->GetSDXMName(name);
        if (caption == name) return true;
    }
    return false;
}

// One of the four items' managers, else an item manager of another library the configuration
// names (the restricted-share transfers are declared on this desk too).
ComPtr<IBusinessObject> itemManagerOf(const Guid& iid) {
    ComPtr<IBusinessObject> found;
    GetFLSDItemManagerObject(iid, found);
    // The further lookup refuses every GUID of the library's own table, so a schedule manager's
    // GUID still comes back as none here and FLSDRowManager goes on to the schedule lookup.
    if (!found) GetFLSDFurtherItemManagerObject(iid, found);
    return found;
}

ComPtr<IBusinessObject> scheduleManagerOf(const Guid& iid) {
    ComPtr<IBusinessObject> found;
    GetFLSDScheduleManagerObject(iid, found);
    return found;
}

}  // namespace

ComPtr<IBusinessObject> FLSDRowManager(const Guid& iid) {
    ComPtr<IBusinessObject> found = itemManagerOf(iid);
    return found ? found : scheduleManagerOf(iid);
}

TQWT_FLSD_CategoryManager::TQWT_FLSD_CategoryManager()
    : categories_(makeCom<TQWT_FLSD_CategoryItems>()), schedules_(makeCom<TQWT_FLSD_CategoryItems>()) {
    // Both lists must exist before this call, which fills them through raw pointers. The result is
    // dropped: a failed load is logged and construction still completes.
    LoadItemFromXML();
}

TQWT_FLSD_CategoryManager::TQWT_FLSD_CategoryManager(const TXMLRootType& root)
    : categories_(makeCom<TQWT_FLSD_CategoryItems>()), schedules_(makeCom<TQWT_FLSD_CategoryItems>()) {
    LoadItemsFromRoot(root);
}

TQWT_FLSD_CategoryManager::~TQWT_FLSD_CategoryManager() {
    // The getters hand out these same list objects, so a caller may still hold one; clearing acts
    // on the shared list, not just on this object's reference.
    categories_->Clear();
    schedules_->Clear();
}

bool TQWT_FLSD_CategoryManager::LoadItemFromXML() {
    TraceScope trace("TQWT_FLSD_CategoryManager.LoadItemFromXML");
    try {
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) throw ServiceError("创建全局访问接口失败！");
        std::string source;
        subApp->GetConfigsPath(source);
        // The file name is appended as it is, so the configured path has to end with its own
        // separator.
        CategoryConfigDocument doc = ReadCategoryConfig(source + kFLSDCategoryConfigFile);
        return LoadItemsFromRoot(doc.root);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_CategoryManager.LoadItemFromXML]") + e.what());
        return false;
    }
}

bool TQWT_FLSD_CategoryManager::LoadItemsFromRoot(const TXMLRootType& root) {
    // Catches here as well as in LoadItemFromXML, because the constructor that takes a document
    // calls this method directly.
    try {
        CategoryLoadRules rules;
        rules.itemManager = &itemManagerOf;
        rules.scheduleManager = &scheduleManagerOf;
        rules.withdrawn = &flsdWithdrawn;
        rules.hostFunctionRow = kFLSDHostFunctionRow;
        LoadCategoryGroups<IQWT_FLSD_CategoryItems, IQWT_FLSD_CategoryItem, IQWT_FLSD_ReportItems,
                           IQWT_FLSD_ReportItem>(root, categories_.get(), schedules_.get(), rules);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_CategoryManager.LoadItemFromXML]") + e.what());
        return false;
    }
}

void TQWT_FLSD_CategoryManager::GetExportMgr(ComPtr<IQWT_ExportMgr>& out) {
    if (!export_) export_ = NewFLSDExportMgr();
    out = export_;
}

void TQWT_FLSD_CategoryManager::GetDeclareManager(ComPtr<IQWT_DeclareManager>& out) {
    if (!declare_) {
        auto made = makeCom<TQWT_FLSD_DeclareManager>();
        declare_ = ComPtr<IQWT_DeclareManager>(static_cast<IQWT_DeclareManager*>(made.get()));
    }
    out = declare_;
}

std::int32_t TQWT_FLSD_CategoryManager::ReSet() {
    TraceScope trace("TQWT_FLSD_CategoryManager.ReSet");
    try {
        // Stops at the first failure and undoes nothing: if CCZRSD cannot be had, LGH and CCZL are
        // already reset while ORSD and the declaration record are untouched. A repeated call
        // starts again from LGH.
        for (FLSDManager kind : {FLSDManager::LGH, FLSDManager::CCZL, FLSDManager::CCZRSD, FLSDManager::ORSD}) {
            auto manager = GetFLSDManager(kind).as<IQWT_FLSD_TaxItemManager>();
            if (!manager) throw std::runtime_error(FLSDManagerServiceOf(kind).failureText);
            manager->ReSet();
        }
        ComPtr<IQWT_DeclareManager> declare;
        // Goes through the getter, not declare_, because the declaration manager may not have been
        // made yet; a reset then creates it.
        GetDeclareManager(declare);
        declare->ResetDeclareInfo();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_CategoryManager.ReSet]") + e.what());
        return -1;
    }
}

}  // namespace qwt::classinc
