#pragma once
// The root service of non-resident income: the report categories (income items, each row bound
// to its item manager) and the schedule categories read from the enciphered category
// configuration, and the family's declaration manager, made on first request.
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/nonresdeclare.h"
#include "nonres/core/category/category_config.h"

namespace qwt::nonres {

inline constexpr const char* kFJMCategoryConfigFile = "QWT_FJM_CategoryConfig.dat";
// The function code of the schedule row that opens a view of the host rather than a manager.
inline constexpr const char* kFJMHostFunctionRow = "300-19-01-00-00";

class TQWT_FJM_ReportItem : public BusinessObject<IQWT_FJM_ReportItem> {
    QWT_PROPERTIES(TQWT_FJM_ReportItem, TBusinessObject,
        prop("Name", &TQWT_FJM_ReportItem::name_),
        prop("Code", &TQWT_FJM_ReportItem::code_),
        prop("Enable", &TQWT_FJM_ReportItem::enable_),
        prop("NbFuncCode", &TQWT_FJM_ReportItem::nbFuncCode_))

public:
    void GetName(std::string& out) override { out = name_; }
    void GetCode(std::string& out) override { out = code_; }
    bool GetEnable() override { return enable_; }
    void GetManager(ComPtr<IBusinessObject>& out) override;
    void GetNbFuncCode(std::string& out) override { out = nbFuncCode_; }
    void SetName(const std::string& v) override { name_ = v; }
    void SetCode(const std::string& v) override { code_ = v; }
    void SetEnable(bool v) override { enable_ = v; }
    void SetNbFuncCode(const std::string& v) override { nbFuncCode_ = v; }
    void SetManager(IBusinessObject* manager) override { manager_ = ComPtr<IBusinessObject>(manager); }
    void BeginUpdate() override { updating_ = true; }
    void EndUpdate() override { updating_ = false; }
    // The published fields, then the manager the source row resolves to (raising when it has none).
    void CopyFrom(IBusinessObject* source) override;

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
    void Assign(ListI* source, bool clearFirst) override;

protected:
    // The first item whose text (by getter) is text, exactly or without regard to letter case.
    int indexBy(void (I::*getter)(std::string&), const std::string& text, bool anyCase);
};

class TQWT_FJM_ReportItems : public TCategoryList<IQWT_FJM_ReportItems, IQWT_FJM_ReportItem, TQWT_FJM_ReportItem> {
public:
    int IndexOfCode(const std::string& code) override { return indexBy(&IQWT_FJM_ReportItem::GetCode, code, false); }
    int IndexOfName(const std::string& name) override { return indexBy(&IQWT_FJM_ReportItem::GetName, name, false); }
};

class TQWT_FJM_CategoryItem : public BusinessObject<IQWT_FJM_CategoryItem> {
    QWT_PROPERTIES(TQWT_FJM_CategoryItem, TBusinessObject,
        prop("Name", &TQWT_FJM_CategoryItem::name_),
        prop("Code", &TQWT_FJM_CategoryItem::code_),
        readonlyProp("Enable", &TQWT_FJM_CategoryItem::enabled))

public:
    TQWT_FJM_CategoryItem();
    void GetName(std::string& out) override { out = name_; }
    void GetCode(std::string& out) override { out = code_; }
    bool GetEnable() override { return enabled(); }
    void GetReportItems(ComPtr<IQWT_FJM_ReportItems>& out) override { out = rows_; }
    void NewReportItems(ComPtr<IQWT_FJM_ReportItems>& out) override;
    void SetName(const std::string& v) override { name_ = v; }
    void SetCode(const std::string& v) override { code_ = v; }
    // The published fields, then a copy of each of the source's rows appended to its own.
    void CopyFrom(IBusinessObject* source) override;

private:
    bool enabled() const;

    std::string name_, code_;
    ComPtr<IQWT_FJM_ReportItems> rows_;  // owned, made with the category
};

class TQWT_FJM_CategoryItems
    : public TCategoryList<IQWT_FJM_CategoryItems, IQWT_FJM_CategoryItem, TQWT_FJM_CategoryItem> {
public:
    int IndexOfName(const std::string& name) override { return indexBy(&IQWT_FJM_CategoryItem::GetName, name, false); }
    int IndexOfCode(const std::string& code) override { return indexBy(&IQWT_FJM_CategoryItem::GetCode, code, true); }
};

class TQWT_FJM_CategoryManager : public BusinessObject<IQWT_FJM_CategoryManager> {
    QWT_CLASS_NAME(TQWT_FJM_CategoryManager)
public:
    // Reads the configuration; a configuration that does not load leaves fewer or no categories.
    TQWT_FJM_CategoryManager();
    // Takes its categories from the given document instead (a configuration already deciphered).
    explicit TQWT_FJM_CategoryManager(const TXMLRootType& root);
    ~TQWT_FJM_CategoryManager() override;

    void GetCategoryItems(ComPtr<IQWT_FJM_CategoryItems>& out) override { out = categories_; }
    void GetFBCategoryItems(ComPtr<IQWT_FJM_CategoryItems>& out) override { out = schedules_; }
    void GetDeclareManager(ComPtr<IFJMDeclareManager>& out) override;
    std::int32_t ReSet() override;
    void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) override;

    // Fills the lists from the document at the configuration folder; true when all of it was
    // taken in (what was read before a failure stays).
    bool LoadItemFromXML();
    // The same from a loaded document (the part after the deciphering).
    bool LoadItemsFromRoot(const TXMLRootType& root);

private:
    void loadReportGroup(const TXMLRepType& group);
    void loadScheduleGroup(const TXMLRepType& group);

    ComPtr<IQWT_FJM_CategoryItems> categories_;  // owned
    ComPtr<IQWT_FJM_CategoryItems> schedules_;   // owned
    ComPtr<IFJMDeclareManager> declare_;         // made on first request
    ComPtr<IQWT_ExportMgr> export_;              // made on first request
};

// The category manager of the factory (registered under its GUID) through the kernel's cached
// getter; none, with "[QWT_FJM_CategoryManager]创建填写报表模式管理接口失败！" in the log, when it
// cannot be had.
void GetFJMCategoryManager(ComPtr<IQWT_FJM_CategoryManager>& out);

}  // namespace qwt::nonres
