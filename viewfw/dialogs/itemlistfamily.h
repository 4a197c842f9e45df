#pragma once
// The part of a family's item-list adapter (ItemListFamily) that reads alike over every family's
// item manager: its columns, pager, record lists, query condition, batch save, record tags, the
// export and the rows an import refused, and the month and state of the family's declaration.
// Manager is the family's item-manager interface, Items its record list, Item its record and
// Condition its query condition; the family's adapter derives from it for what its manager names
// otherwise (caption, loading, totals, sorting, the import).
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"
#include "viewfw/dialogs/itemlistbase.h"
#include "viewfw/grid/gridmanagers.h"

namespace qwt::viewfw {

// A generic record list as the family's own list interface; none for none or another list.
template <class Items>
ComPtr<Items> ItemsAs(IItems* items) {
    return items ? ComPtr<IItems>(items).template as<Items>() : ComPtr<Items>();
}

template <class Manager, class Items, class Item, class Condition>
class TItemListFamilyOf : public ItemListFamily {
public:
    bool HasManager() override { return static_cast<bool>(m()); }
    std::string IncomeMonth() override {
        std::string month;
        if (auto declare = Declaration()) declare->GetSDYF(month);
        return month;
    }
    bool IsDeclared() override {
        auto declare = Declaration();
        return declare && declare->IsDeclared();
    }
    std::int32_t Init() override { return m()->Init(); }
    ComPtr<IErrorInfo> Error() override {
        ComPtr<IErrorInfo> e;
        if (m()) m()->GetErrorInfo(e);
        return e;
    }
    ComPtr<IColumnInfos> Columns() override {
        ComPtr<IColumnInfos> infos;
        if (m()) m()->GetColumnInfos(infos);
        return infos;
    }
    ComPtr<IPageInfo> Pager() override {
        ComPtr<IPageInfo> pager;
        if (m()) m()->GetPageInfo(pager);
        return pager;
    }
    ComPtr<IItems> AllItems() override {
        ComPtr<Items> items;
        if (m()) m()->GetAllTaxItems(items);
        return items;
    }
    ComPtr<IItems> PageItems() override {
        ComPtr<Items> items;
        if (m()) m()->GetPageTaxItems(items);
        return items;
    }
    ComPtr<IItems> NewItems() override {
        ComPtr<Items> items;
        m()->NewTaxItems(items);
        return items;
    }
    void ResetQuery() override {
        if (auto c = condition()) c->ClearConditions(false);
    }
    void SetSearch(const ItemListSearch& search) override {
        auto c = condition();
        if (!c) return;
        c->SetSDXM(search.code);
        c->SetGH(search.gh);
        c->SetZZHM(search.zzhm);
        c->SetXM(search.xm);
        c->SetTriFilter1(search.marks);
    }
    std::int32_t Save(IItems* items, const std::string& saveType, IProgressView* progress) override {
        std::string params = "SAVETYPE=" + saveType + ";";
        return m()->SaveObjects(AsItems(items).get(), params, progress);
    }
    std::string TagValue(IInterface* record, const std::string& key) override {
        std::string value;
        if (auto r = queryAs<Item>(record)) r->GetTagValue(key, value);
        return value;
    }
    void RemoveRecord(IItems* list, IInterface* record) override {
        auto records = AsItems(list);
        if (auto r = queryAs<Item>(record); r && records) records->Remove(r.get());
    }
    std::int32_t Export(IExportInfo* info, IProgressView* progress) override { return m()->ExportObjects(info, progress); }
    std::string ItemCode() override {
        std::string code;
        m()->GetSDXM(code);
        return code;
    }
    std::int32_t ExportFailedRows(IExportInfo* info, IExcelColumnInfoItems* columns, IProgressView* progress) override {
        return m()->ExportErrorObjects(info, columns, progress);
    }
    ComPtr<IBaseVSTMgr> ImportRowsManager(IItems* rows, IColumnInfos* columns) override {
        return CreateImportVSTMgr<Items, Item>(ImportRowsKind(), rows, columns);
    }

protected:
    // The list's item manager (none before the family's list set it) and the family's declaration.
    virtual const ComPtr<Manager>& m() const = 0;
    virtual ComPtr<IQWT_DeclareManager> Declaration() const = 0;
    // How the import result's grids of the family's records behave.
    virtual TVSTMgrKind ImportRowsKind() const { return TaxImportKind("TImportVSTMgr", false); }
    ComPtr<Condition> condition() const {
        ComPtr<Condition> c;
        if (m()) m()->GetQueryCondition(c);
        return c;
    }
    static ComPtr<Items> AsItems(IItems* items) { return ItemsAs<Items>(items); }
};

}  // namespace qwt::viewfw
