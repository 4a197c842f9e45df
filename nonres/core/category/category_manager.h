#pragma once
// The root service of non-resident income: the report categories (income items, each row bound
// to its item manager) and the schedule categories read from the enciphered category
// configuration, and the family's declaration manager, made on first request.
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/categorylist.h"
#include "kernel/bo/items.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/bo/categoryconfig.h"

namespace qwt::nonres {

inline constexpr const char* kFJMCategoryConfigFile = "QWT_FJM_CategoryConfig.dat";
// The function code of the schedule row that opens a view of the host rather than a manager.
inline constexpr const char* kFJMHostFunctionRow = "300-19-01-00-00";

// The manager a row's GUID names: an item manager, else a schedule manager; none for neither.
ComPtr<IBusinessObject> FJMRowManager(const Guid& iid);

class TQWT_FJM_ReportItem : public TCategoryReportRow<IQWT_FJM_ReportItem, &FJMRowManager> {
    QWT_CLASS_NAME(TQWT_FJM_ReportItem)
};

class TQWT_FJM_ReportItems
    : public TCategoryReportRows<IQWT_FJM_ReportItems, IQWT_FJM_ReportItem, TQWT_FJM_ReportItem> {};

class TQWT_FJM_CategoryItem
    : public TCategoryRow<IQWT_FJM_CategoryItem, IQWT_FJM_ReportItems, TQWT_FJM_ReportItems> {
    QWT_CLASS_NAME(TQWT_FJM_CategoryItem)
};

class TQWT_FJM_CategoryItems
    : public TCategoryRows<IQWT_FJM_CategoryItems, IQWT_FJM_CategoryItem, TQWT_FJM_CategoryItem> {};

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
    void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) override { out = nullptr; }

    // Fills the lists from the document at the configuration folder; true when all of it was
    // taken in (what was read before a failure stays).
    bool LoadItemFromXML();
    // The same from a loaded document (the part after the deciphering).
    bool LoadItemsFromRoot(const TXMLRootType& root);

private:
    ComPtr<IQWT_FJM_CategoryItems> categories_;  // owned
    ComPtr<IQWT_FJM_CategoryItems> schedules_;   // owned
    ComPtr<IFJMDeclareManager> declare_;         // made on first request
};

// The category manager of the factory (registered under its GUID) through the kernel's cached
// getter; none, with "[QWT_FJM_CategoryManager]创建填写报表模式管理接口失败！" in the log, when it
// cannot be had.
void GetFJMCategoryManager(ComPtr<IQWT_FJM_CategoryManager>& out);

}  // namespace qwt::nonres
