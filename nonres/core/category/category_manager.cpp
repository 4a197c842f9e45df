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
#include "nonres/core/declare/exportmgr.h"

namespace qwt::nonres {

namespace {

// The four income items a system setting can withdraw from the list, with the managers whose
// caption names them.
constexpr ManagerKind kWithdrawableItems[] = {ManagerKind::LGH, ManagerKind::QTCCZL, ManagerKind::CCZRSD,
                                              ManagerKind::ORSD};

Guid categoryGuidOf(const std::string& text) {
    const auto guid = Guid::fromString(text);
    if (!guid) throw std::invalid_argument("'" + text + "' is not a valid GUID value");
    return *guid;
}

// The item manager, else the schedule manager, of the GUID; none when neither knows it.
ComPtr<IBusinessObject> categoryManagerOf(const Guid& iid, bool items, bool schedules) {
    ComPtr<IBusinessObject> found;
    if (items) GetFJMTaxItemManagerByIID(iid, found);
    if (!found && schedules) GetFJMScheduleManagerByIID(iid, found);
    return found;
}

bool categoryEnabled(const std::string& text) { return sameText(text, "TRUE"); }

// Whether the system setting withdraws the row: the setting is off and the row's caption is the
// caption of one of the four items' managers, exactly.
bool categoryWithdrawn(const std::string& caption) {
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    if (!config || config->SDXMEnable()) return false;
    for (ManagerKind kind : kWithdrawableItems) {
        auto manager = GetFJMTaxItemManager(kind).as<IQWT_FJM_TaxItemManager>();
        if (!manager) continue;
        std::string itemCaption;
        manager->GetSDXMMC(itemCaption);
        if (caption == itemCaption) return true;
    }
    return false;
}

void fillCategoryRow(IQWT_FJM_ReportItem* row, const TXMLReportType& report, IBusinessObject* manager) {
    row->BeginUpdate();
    row->SetName(report.GetCAPTION());
    row->SetCode(report.GetCLASS());
    row->SetNbFuncCode(report.GetNbFuncCode());
    row->SetEnable(categoryEnabled(report.GetENABLE()));
    row->SetManager(manager);
    row->EndUpdate();
}

}  // namespace

// ---- rows -------------------------------------------------------------------------------------

void TQWT_FJM_ReportItem::GetManager(ComPtr<IBusinessObject>& out) {
    if (!manager_) {
        manager_ = categoryManagerOf(categoryGuidOf(code_), true, true);
        if (!manager_) throw std::runtime_error(Format("未找到[%s]相关的税项管理对象！", name_));
    }
    out = manager_;
}

void TQWT_FJM_ReportItem::CopyFrom(IBusinessObject* source) {
    TBusinessObject::CopyFrom(source);
    auto row = queryAs<IQWT_FJM_ReportItem>(source);
    if (!row) return;
    ComPtr<IBusinessObject> manager;
    row->GetManager(manager);
    manager_ = manager;
}

// ---- categories -------------------------------------------------------------------------------

TQWT_FJM_CategoryItem::TQWT_FJM_CategoryItem() { NewReportItems(rows_); }

void TQWT_FJM_CategoryItem::NewReportItems(ComPtr<IQWT_FJM_ReportItems>& out) {
    out = makeCom<TQWT_FJM_ReportItems>();
}

bool TQWT_FJM_CategoryItem::enabled() const {
    for (int i = 0; i < rows_->GetCount(); ++i) {
        ComPtr<IQWT_FJM_ReportItem> row;
        rows_->GetItem(i, row);
        if (row && row->GetEnable()) return true;
    }
    return false;
}

void TQWT_FJM_CategoryItem::CopyFrom(IBusinessObject* source) {
    TBusinessObject::CopyFrom(source);
    auto category = queryAs<IQWT_FJM_CategoryItem>(source);
    if (!category) return;
    ComPtr<IQWT_FJM_ReportItems> rows;
    category->GetReportItems(rows);
    rows_->Assign(rows.get(), false);
}

template <class ListI, class I, class Made>
void TCategoryList<ListI, I, Made>::Assign(ListI* source, bool clearFirst) {
    if (clearFirst) this->Clear();
    try {
        for (int i = 0; source && i < source->GetCount(); ++i) {
            ComPtr<I> from, copy;
            source->GetItem(i, from);
            Add(copy);
            copy->CopyFrom(from.get());
        }
    } catch (const std::exception& e) {
        LogError(e.what());
    }
}

template <class ListI, class I, class Made>
int TCategoryList<ListI, I, Made>::indexBy(void (I::*getter)(std::string&), const std::string& text, bool anyCase) {
    for (int i = 0; i < this->count(); ++i) {
        std::string value;
        if (auto each = queryAs<I>(this->item(i))) (each.get()->*getter)(value);
        if (anyCase ? sameText(value, text) : value == text) return i;
    }
    return -1;
}

template class TCategoryList<IQWT_FJM_ReportItems, IQWT_FJM_ReportItem, TQWT_FJM_ReportItem>;
template class TCategoryList<IQWT_FJM_CategoryItems, IQWT_FJM_CategoryItem, TQWT_FJM_CategoryItem>;

// ---- the manager ------------------------------------------------------------------------------

TQWT_FJM_CategoryManager::TQWT_FJM_CategoryManager()
    : categories_(makeCom<TQWT_FJM_CategoryItems>()), schedules_(makeCom<TQWT_FJM_CategoryItems>()) {
    LoadItemFromXML();
}

TQWT_FJM_CategoryManager::TQWT_FJM_CategoryManager(const TXMLRootType& root)
    : categories_(makeCom<TQWT_FJM_CategoryItems>()), schedules_(makeCom<TQWT_FJM_CategoryItems>()) {
    LoadItemsFromRoot(root);
}

TQWT_FJM_CategoryManager::~TQWT_FJM_CategoryManager() {
    categories_->Clear();
    schedules_->Clear();
}

bool TQWT_FJM_CategoryManager::LoadItemFromXML() {
    TraceScope trace("TQWT_FJM_CategoryManager.LoadItemFromXML");
    std::string plain;
    try {
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (!subApp || !funcs) throw ServiceError("创建全局访问接口失败！");
        std::string source;
        subApp->GetConfigsPath(source);
        source += kFJMCategoryConfigFile;
        funcs->GetTempFileName(".~tmp", plain);
        if (!funcs->DecryptFile(source, plain, GetGlobalFileKey(), 0)) {
            LogInfo("系统异常，解密失败！");
            throw std::runtime_error("系统异常，解密失败！");
        }
        CategoryConfigDocument doc = LoadRoot(plain);
        // The plain copy of the configuration does not outlive its reading.
        std::error_code ec;
        std::filesystem::remove(plain, ec);
        plain.clear();
        return LoadItemsFromRoot(doc.root);
    } catch (const std::exception& e) {
        if (!plain.empty()) {
            std::error_code ec;
            std::filesystem::remove(plain, ec);
        }
        LogError(std::string("[TQWT_FJM_CategoryManager.LoadItemFromXML]") + e.what());
        return false;
    }
}

bool TQWT_FJM_CategoryManager::LoadItemsFromRoot(const TXMLRootType& root) {
    try {
        for (int g = 0; g < root.GetCount(); ++g) {
            const TXMLRepType group = root.GetItem(g);
            const int type = group.GetTYPE();
            if (type == 1) loadReportGroup(group);
            else if (type == 2) loadScheduleGroup(group);
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_CategoryManager.LoadItemFromXML]") + e.what());
        return false;
    }
}

void TQWT_FJM_CategoryManager::loadReportGroup(const TXMLRepType& group) {
    for (int c = 0; c < group.GetCount(); ++c) {
        const TXMLRepCategoryType source = group.GetItem(c);
        ComPtr<IQWT_FJM_CategoryItem> category;
        categories_->Add(category);
        category->SetName(source.GetCAPTION());
        category->SetCode(source.GetCODE());
        ComPtr<IQWT_FJM_ReportItems> rows;
        category->GetReportItems(rows);
        for (int r = 0; r < source.GetCount(); ++r) {
            const TXMLReportType report = source.GetItem(r);
            ComPtr<IBusinessObject> manager = categoryManagerOf(categoryGuidOf(report.GetCLASS()), true, false);
            if (!manager || !categoryEnabled(report.GetENABLE())) continue;
            if (categoryWithdrawn(report.GetCAPTION())) continue;
            ComPtr<IQWT_FJM_ReportItem> row;
            rows->Add(row);
            fillCategoryRow(row.get(), report, manager.get());
        }
        if (rows->GetCount() == 0) categories_->Remove(category.get());
    }
}

void TQWT_FJM_CategoryManager::loadScheduleGroup(const TXMLRepType& group) {
    for (int c = 0; c < group.GetCount(); ++c) {
        const TXMLRepCategoryType source = group.GetItem(c);
        ComPtr<IQWT_FJM_CategoryItem> category;
        schedules_->Add(category);
        category->SetName(source.GetCAPTION());
        category->SetCode(source.GetCODE());
        ComPtr<IQWT_FJM_ReportItems> rows;
        category->GetReportItems(rows);
        for (int r = 0; r < source.GetCount(); ++r) {
            const TXMLReportType report = source.GetItem(r);
            ComPtr<IBusinessObject> manager;
            // The host's own function is listed as configured, without a manager.
            if (report.GetNbFuncCode() != kFJMHostFunctionRow) {
                manager = categoryManagerOf(categoryGuidOf(report.GetCLASS()), false, true);
                if (!manager || !categoryEnabled(report.GetENABLE())) continue;
            }
            ComPtr<IQWT_FJM_ReportItem> row;
            rows->Add(row);
            fillCategoryRow(row.get(), report, manager.get());
        }
        if (rows->GetCount() == 0) schedules_->Remove(category.get());
    }
}

void TQWT_FJM_CategoryManager::GetDeclareManager(ComPtr<IFJMDeclareManager>& out) {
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
                if (!items) throw std::runtime_error("税项管理对象不支持重置。");
                items->Reset();
            }
        }
        ComPtr<IFJMDeclareManager> declare;
        GetDeclareManager(declare);
        declare->ResetDeclareInfo();
        // The equity-transfer schedule follows the month and the company: emptied, it reloads on next use.
        ComPtr<IBusinessObject> equity;
        GetFJMScheduleManagerByIID(FJMGQZRFBManagerIID, equity);
        if (equity) equity->Clear();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_CategoryManager.ReSet]") + e.what());
        return -1;
    }
}

void TQWT_FJM_CategoryManager::GetExportMgr(ComPtr<IQWT_ExportMgr>& out) {
    if (!export_) export_ = NewFJMExportMgr();
    out = export_;
}

void GetFJMCategoryManager(ComPtr<IQWT_FJM_CategoryManager>& out) { out = qwt::GetFJMCategoryManager(); }

}  // namespace qwt::nonres
