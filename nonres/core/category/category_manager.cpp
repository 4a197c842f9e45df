/*
 * Builds the two category lists of non-resident income from the configuration document and resets
 * what hangs on them. Construction creates both lists empty, then loads the document and passes
 * its root to the kernel's group loader, together with callbacks that resolve GUIDs to managers
 * and decide which rows are withdrawn. Load failures are logged and turned into false, so the
 * object exists even when its lists are incomplete. ReSet later walks the same category list down
 * to the item managers and finishes with the declaration manager.
 */
#include "nonres/core/category/category_manager.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/declare/declare_manager.h"

namespace qwt::nonres {

namespace {

// The four income items a system setting can withdraw from the list, with the managers whose
// caption names them.
constexpr ManagerKind kWithdrawableItems[] = {ManagerKind::LGH, ManagerKind::QTCCZL, ManagerKind::CCZRSD,
                                              ManagerKind::ORSD};

// Whether the system setting withdraws the row: the setting is off and the row's caption is the
// caption of one of the four items' managers, exactly.
bool categoryWithdrawn(const std::string& caption) {
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    // Without a configuration service nothing is withdrawn, the same as with the setting switched
    // on.
    if (!config || config->SDXMEnable()) return false;
    for (ManagerKind kind : kWithdrawableItems) {
        auto manager = GetFJMTaxItemManager(kind).as<IQWT_FJM_TaxItemManager>();
        // An item whose manager cannot be had gives no caption to compare with, so it cannot
        // withdraw a row; the other items are still tried.
        if (!manager) continue;
        std::string itemCaption;
        manager->GetSDXMMC(itemCaption);
        if (caption == itemCaption) return true;
    }
    return false;
}

}  // namespace

ComPtr<IBusinessObject> FJMRowManager(const Guid& iid) {
    ComPtr<IBusinessObject> found;
    GetFJMTaxItemManagerByIID(iid, found);
    // Also reached when an item manager's GUID is known but its manager could not be made; that
    // GUID matches neither schedule, so the result stays none.
    if (!found) GetFJMScheduleManagerByIID(iid, found);
    return found;
}

// ---- the manager ------------------------------------------------------------------------------

TQWT_FJM_CategoryManager::TQWT_FJM_CategoryManager()
    : categories_(makeCom<TQWT_FJM_CategoryItems>()), schedules_(makeCom<TQWT_FJM_CategoryItems>()) {
    // Both lists must exist by now, since the loader fills them through plain pointers. The result
    // is dropped: a failed load is in the log only.
    LoadItemFromXML();
}

TQWT_FJM_CategoryManager::TQWT_FJM_CategoryManager(const TXMLRootType& root)
    : categories_(makeCom<TQWT_FJM_CategoryItems>()), schedules_(makeCom<TQWT_FJM_CategoryItems>()) {
    LoadItemsFromRoot(root);
}

TQWT_FJM_CategoryManager::~TQWT_FJM_CategoryManager() {
    // Callers may still hold a list they were given, so releasing the members alone need not end
    // it; the rows are therefore cleared explicitly.
    categories_->Clear();
    schedules_->Clear();
}

bool TQWT_FJM_CategoryManager::LoadItemFromXML() {
    TraceScope trace("TQWT_FJM_CategoryManager.LoadItemFromXML");
    try {
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) throw ServiceError("创建全局访问接口失败！");
        std::string source;
        subApp->GetConfigsPath(source);
        // The two parts are joined without a separator, so the configured path has to end with
        // one.
        CategoryConfigDocument doc = ReadCategoryConfig(source + kFJMCategoryConfigFile);
        return LoadItemsFromRoot(doc.root);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_CategoryManager.LoadItemFromXML]") + e.what());
        return false;
    }
}

bool TQWT_FJM_CategoryManager::LoadItemsFromRoot(const TXMLRootType& root) {
    try {
        // The lambdas adapt the resolvers, which answer through an out parameter, to callbacks
        // that return the manager.
        CategoryLoadRules rules;
        rules.itemManager = [](const Guid& iid) {
            ComPtr<IBusinessObject> found;
            GetFJMTaxItemManagerByIID(iid, found);
            return found;
        };
        rules.scheduleManager = [](const Guid& iid) {
            ComPtr<IBusinessObject> found;
            GetFJMScheduleManagerByIID(iid, found);
            return found;
        };
        rules.withdrawn = &categoryWithdrawn;
        rules.hostFunctionRow = kFJMHostFunctionRow;
        LoadCategoryGroups<IQWT_FJM_CategoryItems, IQWT_FJM_CategoryItem, IQWT_FJM_ReportItems, IQWT_FJM_ReportItem>(
            root, categories_.get(), schedules_.get(), rules);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_CategoryManager.LoadItemFromXML]") + e.what());
        return false;
    }
}

void TQWT_FJM_CategoryManager::GetDeclareManager(ComPtr<IFJMDeclareManager>& out) {
    // Made once and kept, so later callers share one declaration manager and its state.
    if (!declare_) {
        auto made = makeCom<TFJMDeclareManager>();
        declare_ = ComPtr<IFJMDeclareManager>(static_cast<IFJMDeclareManager*>(made.get()));
    }
    out = declare_;
}

std::int32_t TQWT_FJM_CategoryManager::ReSet() {
    TraceScope trace("TQWT_FJM_CategoryManager.ReSet");
    try {
        for (int c = 0; c < categories_->GetCount(); ++c) {
            ComPtr<IQWT_FJM_CategoryItem> category;
            categories_->GetItem(c, category);
            ComPtr<IQWT_FJM_ReportItems> rows;
            category->GetReportItems(rows);
            for (int r = 0; r < rows->GetCount(); ++r) {
                ComPtr<IQWT_FJM_ReportItem> row;
                rows->GetItem(r, row);
                ComPtr<IBusinessObject> manager;
                row->GetManager(manager);
                auto items = manager.as<IQWT_FJM_TaxItemManager>();
                // The first row whose manager is not an item manager ends the whole run with -1.
                // Managers before it stay reset, while those after it and the declaration manager
                // are not touched.
                if (!items) throw std::runtime_error("税项管理对象不支持重置。");
                items->Reset();
            }
        }
        ComPtr<IFJMDeclareManager> declare;
        GetDeclareManager(declare);
        declare->ResetDeclareInfo();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_CategoryManager.ReSet]") + e.what());
        return -1;
    }
}

// The qualifier is needed: inside this namespace the plain name finds this function itself, which
// takes an argument and returns nothing.
void GetFJMCategoryManager(ComPtr<IQWT_FJM_CategoryManager>& out) { out = qwt::GetFJMCategoryManager(); }

}  // namespace qwt::nonres
