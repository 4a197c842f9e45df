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

template <class List, class Item>
int categoryIndexOf(List* list, Item* wanted) {
    if (!wanted) return -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i) == static_cast<IInterface*>(wanted)) return i;
    return -1;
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

void TQWT_FJM_ReportItems::GetItem(int index, ComPtr<IQWT_FJM_ReportItem>& out) {
    out = queryAs<IQWT_FJM_ReportItem>(item(index));
}

int TQWT_FJM_ReportItems::IndexOf(IQWT_FJM_ReportItem* wanted) { return categoryIndexOf(this, wanted); }

int TQWT_FJM_ReportItems::IndexOfCode(const std::string& code) {
    for (int i = 0; i < count(); ++i) {
        std::string text;
        if (auto row = queryAs<IQWT_FJM_ReportItem>(item(i))) row->GetCode(text);
        if (text == code) return i;
    }
    return -1;
}

int TQWT_FJM_ReportItems::IndexOfName(const std::string& name) {
    for (int i = 0; i < count(); ++i) {
        std::string text;
        if (auto row = queryAs<IQWT_FJM_ReportItem>(item(i))) row->GetName(text);
        if (text == name) return i;
    }
    return -1;
}

void TQWT_FJM_ReportItems::Add(ComPtr<IQWT_FJM_ReportItem>& out) {
    auto row = makeCom<TQWT_FJM_ReportItem>();
    out = ComPtr<IQWT_FJM_ReportItem>(static_cast<IQWT_FJM_ReportItem*>(row.get()));
    TItems::Add(out.get());
}

int TQWT_FJM_ReportItems::AddItem(IQWT_FJM_ReportItem* row) { return TItems::Add(row); }

void TQWT_FJM_ReportItems::Insert(int index, IQWT_FJM_ReportItem* row) {
    if (!row) return;
    auto& items = list();
    if (index < 0 || index > count()) index = count();
    items.insert(items.begin() + index, ComPtr<IInterface>(static_cast<IInterface*>(row)));
}

int TQWT_FJM_ReportItems::Remove(IQWT_FJM_ReportItem* row) {
    const int at = IndexOf(row);
    if (at >= 0) Delete(at);
    return at;
}

void TQWT_FJM_ReportItems::Assign(IQWT_FJM_ReportItems* source, bool clearFirst) {
    if (clearFirst) Clear();
    try {
        for (int i = 0; source && i < source->GetCount(); ++i) {
            ComPtr<IQWT_FJM_ReportItem> from, copy;
            source->GetItem(i, from);
            Add(copy);
            copy->CopyFrom(from.get());
        }
    } catch (const std::exception& e) {
        LogError(e.what());
    }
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

void TQWT_FJM_CategoryItems::GetItem(int index, ComPtr<IQWT_FJM_CategoryItem>& out) {
    out = queryAs<IQWT_FJM_CategoryItem>(item(index));
}

int TQWT_FJM_CategoryItems::IndexOf(IQWT_FJM_CategoryItem* wanted) { return categoryIndexOf(this, wanted); }

int TQWT_FJM_CategoryItems::IndexOfName(const std::string& name) {
    for (int i = 0; i < count(); ++i) {
        std::string text;
        if (auto category = queryAs<IQWT_FJM_CategoryItem>(item(i))) category->GetName(text);
        if (text == name) return i;
    }
    return -1;
}

int TQWT_FJM_CategoryItems::IndexOfCode(const std::string& code) {
    for (int i = 0; i < count(); ++i) {
        std::string text;
        if (auto category = queryAs<IQWT_FJM_CategoryItem>(item(i))) category->GetCode(text);
        if (sameText(text, code)) return i;
    }
    return -1;
}

void TQWT_FJM_CategoryItems::Add(ComPtr<IQWT_FJM_CategoryItem>& out) {
    auto category = makeCom<TQWT_FJM_CategoryItem>();
    out = ComPtr<IQWT_FJM_CategoryItem>(static_cast<IQWT_FJM_CategoryItem*>(category.get()));
    TItems::Add(out.get());
}

int TQWT_FJM_CategoryItems::AddItem(IQWT_FJM_CategoryItem* category) { return TItems::Add(category); }

void TQWT_FJM_CategoryItems::Insert(int index, IQWT_FJM_CategoryItem* category) {
    if (!category) return;
    auto& items = list();
    if (index < 0 || index > count()) index = count();
    items.insert(items.begin() + index, ComPtr<IInterface>(static_cast<IInterface*>(category)));
}

int TQWT_FJM_CategoryItems::Remove(IQWT_FJM_CategoryItem* category) {
    const int at = IndexOf(category);
    if (at >= 0) Delete(at);
    return at;
}

void TQWT_FJM_CategoryItems::Assign(IQWT_FJM_CategoryItems* source, bool clearFirst) {
    if (clearFirst) Clear();
    try {
        for (int i = 0; source && i < source->GetCount(); ++i) {
            ComPtr<IQWT_FJM_CategoryItem> from, copy;
            source->GetItem(i, from);
            Add(copy);
            copy->CopyFrom(from.get());
        }
    } catch (const std::exception& e) {
        LogError(e.what());
    }
}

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
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_CategoryManager.ReSet]") + e.what());
        return -1;
    }
}

void GetFJMCategoryManager(ComPtr<IQWT_FJM_CategoryManager>& out) { out = qwt::GetFJMCategoryManager(); }

}  // namespace qwt::nonres
