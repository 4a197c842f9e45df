#pragma once
// The categories of an income family's root manager, for every family: report rows (a caption,
// the GUID text of the manager behind it, its enabled state, the function code of its view),
// category rows holding them, their lists, and the filling of the report and schedule categories
// from the family's category configuration. A family passes its interfaces and how a GUID
// becomes its manager.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/bo/categoryconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

// The GUID a row's code names; raises std::invalid_argument for a text that is no GUID.
Guid CategoryGuidOf(const std::string& text);
// "TRUE" in any letter case.
inline bool CategoryEnabled(const std::string& text) { return sameText(text, "TRUE"); }

template <class RowI, ComPtr<IBusinessObject> (*Resolve)(const Guid&)>
class TCategoryReportRow : public BusinessObject<RowI> {
    QWT_PROPERTIES(TCategoryReportRow, TBusinessObject, prop("Name", &TCategoryReportRow::name_),
                   prop("Code", &TCategoryReportRow::code_), prop("Enable", &TCategoryReportRow::enable_),
                   prop("NbFuncCode", &TCategoryReportRow::nbFuncCode_))

public:
    void GetName(std::string& out) override { out = name_; }
    void GetCode(std::string& out) override { out = code_; }
    bool GetEnable() override { return enable_; }
    void GetManager(ComPtr<IBusinessObject>& out) override {
        if (!manager_) {
            manager_ = Resolve(CategoryGuidOf(code_));
            if (!manager_) throw std::runtime_error(Format("未找到[%s]相关的税项管理对象！", name_));
        }
        out = manager_;
    }
    void GetNbFuncCode(std::string& out) override { out = nbFuncCode_; }
    void SetName(const std::string& v) override { name_ = v; }
    void SetCode(const std::string& v) override { code_ = v; }
    void SetEnable(bool v) override { enable_ = v; }
    void SetNbFuncCode(const std::string& v) override { nbFuncCode_ = v; }
    void SetManager(IBusinessObject* manager) override { manager_ = ComPtr<IBusinessObject>(manager); }
    void BeginUpdate() override { updating_ = true; }
    void EndUpdate() override { updating_ = false; }
    // The published fields, then the manager the source row resolves to (raising when it has none).
    void CopyFrom(IBusinessObject* source) override {
        TBusinessObject::CopyFrom(source);
        auto row = queryAs<RowI>(source);
        if (!row) return;
        ComPtr<IBusinessObject> manager;
        row->GetManager(manager);
        manager_ = manager;
    }

private:
    std::string name_, code_, nbFuncCode_;
    bool enable_ = false;
    ComPtr<IBusinessObject> manager_;  // resolved once, kept
    bool updating_ = false;
};

// What the row list and the category list share: typed access, identity look-up, adding,
// inserting, removing and copying, over items of the class Made.
template <class ListI, class I, class Made>
class TCategoryList : public ComImplements<TItems, ListI> {
public:
    using TItems::Add;
    using TItems::GetItem;
    void GetItem(int index, ComPtr<I>& out) override { out = queryAs<I>(this->item(index)); }
    int IndexOf(I* wanted) override {
        if (!wanted) return -1;
        for (int i = 0; i < this->count(); ++i)
            if (this->item(i) == static_cast<IInterface*>(wanted)) return i;
        return -1;
    }
    void Add(ComPtr<I>& out) override {
        auto made = makeCom<Made>();
        out = ComPtr<I>(static_cast<I*>(made.get()));
        TItems::Add(out.get());
    }
    int AddItem(I* item) override { return TItems::Add(item); }
    void Insert(int index, I* item) override {
        if (!item) return;
        auto& items = this->list();
        if (index < 0 || index > this->count()) index = this->count();
        items.insert(items.begin() + index, ComPtr<IInterface>(static_cast<IInterface*>(item)));
    }
    int Remove(I* item) override {
        const int at = IndexOf(item);
        if (at >= 0) this->Delete(at);
        return at;
    }
    // An error stops the copying; it is logged, not raised.
    void Assign(ListI* source, bool clearFirst) override {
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

protected:
    // The first item whose text (by getter) is text, exactly or without regard to letter case.
    int indexBy(void (I::*getter)(std::string&), const std::string& text, bool anyCase) {
        for (int i = 0; i < this->count(); ++i) {
            std::string value;
            if (auto each = queryAs<I>(this->item(i))) (each.get()->*getter)(value);
            if (anyCase ? sameText(value, text) : value == text) return i;
        }
        return -1;
    }
};

// The rows of a category: code and name searched exactly.
template <class ListI, class I, class Made>
class TCategoryReportRows : public TCategoryList<ListI, I, Made> {
public:
    using Row = I;
    int IndexOfCode(const std::string& code) override { return this->indexBy(&I::GetCode, code, false); }
    int IndexOfName(const std::string& name) override { return this->indexBy(&I::GetName, name, false); }
};

// A category: its name and code, and its rows (enabled when one of them is).
template <class CatI, class RowsI, class RowsMade>
class TCategoryRow : public BusinessObject<CatI> {
    QWT_PROPERTIES(TCategoryRow, TBusinessObject, prop("Name", &TCategoryRow::name_),
                   prop("Code", &TCategoryRow::code_), readonlyProp("Enable", &TCategoryRow::enabled))

public:
    TCategoryRow() { NewReportItems(rows_); }
    void GetName(std::string& out) override { out = name_; }
    void GetCode(std::string& out) override { out = code_; }
    bool GetEnable() override { return enabled(); }
    void GetReportItems(ComPtr<RowsI>& out) override { out = rows_; }
    void NewReportItems(ComPtr<RowsI>& out) override {
        auto made = makeCom<RowsMade>();
        out = ComPtr<RowsI>(static_cast<RowsI*>(made.get()));
    }
    void SetName(const std::string& v) override { name_ = v; }
    void SetCode(const std::string& v) override { code_ = v; }
    // The published fields, then a copy of each of the source's rows appended to its own.
    void CopyFrom(IBusinessObject* source) override {
        TBusinessObject::CopyFrom(source);
        auto category = queryAs<CatI>(source);
        if (!category) return;
        ComPtr<RowsI> rows;
        category->GetReportItems(rows);
        rows_->Assign(rows.get(), false);
    }

private:
    bool enabled() const {
        for (int i = 0; i < rows_->GetCount(); ++i) {
            ComPtr<typename RowsMade::Row> row;
            rows_->GetItem(i, row);
            if (row && row->GetEnable()) return true;
        }
        return false;
    }

    std::string name_, code_;
    ComPtr<RowsI> rows_;  // owned, made with the category
};

// The categories: name searched exactly, code without regard to letter case.
template <class ListI, class I, class Made>
class TCategoryRows : public TCategoryList<ListI, I, Made> {
public:
    int IndexOfName(const std::string& name) override { return this->indexBy(&I::GetName, name, false); }
    int IndexOfCode(const std::string& code) override { return this->indexBy(&I::GetCode, code, true); }
};

// How a family's configuration becomes its categories.
struct CategoryLoadRules {
    std::function<ComPtr<IBusinessObject>(const Guid&)> itemManager;      // none when unknown
    std::function<ComPtr<IBusinessObject>(const Guid&)> scheduleManager;  // none when unknown
    std::function<bool(const std::string& caption)> withdrawn;            // a report the settings leave out
    std::string hostFunctionRow;  // the schedule row of a host view, listed without a manager
};

// Fills the report (TYPE 1) and schedule (TYPE 2) categories from the document; a category left
// without rows is removed. Raises on a TYPE that is no number or a CLASS that is no GUID (what was
// read before stays).
template <class ListI, class CatI, class RowsI, class RowI>
void LoadCategoryGroups(const TXMLRootType& root, ListI* reports, ListI* schedules, const CategoryLoadRules& rules) {
    for (int g = 0; g < root.GetCount(); ++g) {
        const TXMLRepType group = root.GetItem(g);
        const int type = group.GetTYPE();
        if (type != 1 && type != 2) continue;
        ListI* target = type == 1 ? reports : schedules;
        for (int c = 0; c < group.GetCount(); ++c) {
            const TXMLRepCategoryType source = group.GetItem(c);
            ComPtr<CatI> category;
            target->Add(category);
            category->SetName(source.GetCAPTION());
            category->SetCode(source.GetCODE());
            ComPtr<RowsI> rows;
            category->GetReportItems(rows);
            for (int r = 0; r < source.GetCount(); ++r) {
                const TXMLReportType report = source.GetItem(r);
                ComPtr<IBusinessObject> manager;
                if (type == 1) {
                    manager = rules.itemManager(CategoryGuidOf(report.GetCLASS()));
                    if (!manager || !CategoryEnabled(report.GetENABLE())) continue;
                    if (rules.withdrawn && rules.withdrawn(report.GetCAPTION())) continue;
                } else if (report.GetNbFuncCode() != rules.hostFunctionRow) {
                    // The host's own function is listed as configured, without a manager.
                    manager = rules.scheduleManager(CategoryGuidOf(report.GetCLASS()));
                    if (!manager || !CategoryEnabled(report.GetENABLE())) continue;
                }
                ComPtr<RowI> row;
                rows->Add(row);
                row->BeginUpdate();
                row->SetName(report.GetCAPTION());
                row->SetCode(report.GetCLASS());
                row->SetNbFuncCode(report.GetNbFuncCode());
                row->SetEnable(CategoryEnabled(report.GetENABLE()));
                row->SetManager(manager.get());
                row->EndUpdate();
            }
            if (rows->GetCount() == 0) target->Remove(category.get());
        }
    }
}

// The family's configuration file deciphered and loaded (the plain copy removed again); raises
// "系统异常，解密失败！" when it cannot be deciphered, and the binding's errors.
CategoryConfigDocument ReadCategoryConfig(const std::string& fileName);

}  // namespace qwt
