#pragma once
// The root service of classified income: the report categories (income items, each row bound to
// its item manager) and the schedule categories read from the enciphered category configuration,
// and the family's declaration manager, made on first request. ReSet makes the four item managers
// and the declaration manager forget the month's data.
#include <string>

#include "kernel/bo/categorylist.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/globalvars.h"

namespace qwt::classinc {

inline constexpr const char* kFLSDCategoryConfigFile = "QWT_FLSD_CategoryConfig.dat";
// The function code of the schedule row that opens a view of the host rather than a manager.
inline constexpr const char* kFLSDHostFunctionRow = "300-19-01-00-00";

// The manager a row's GUID names: an item manager, else a schedule manager; none for neither.
ComPtr<IBusinessObject> FLSDRowManager(const Guid& iid);

class TQWT_FLSD_ReportItem : public TCategoryReportRow<IQWT_FLSD_ReportItem, &FLSDRowManager> {
    QWT_CLASS_NAME(TQWT_FLSD_ReportItem)
};

class TQWT_FLSD_ReportItems
    : public TCategoryReportRows<IQWT_FLSD_ReportItems, IQWT_FLSD_ReportItem, TQWT_FLSD_ReportItem> {};

class TQWT_FLSD_CategoryItem
    : public TCategoryRow<IQWT_FLSD_CategoryItem, IQWT_FLSD_ReportItems, TQWT_FLSD_ReportItems> {
    QWT_CLASS_NAME(TQWT_FLSD_CategoryItem)
};

class TQWT_FLSD_CategoryItems
    : public TCategoryRows<IQWT_FLSD_CategoryItems, IQWT_FLSD_CategoryItem, TQWT_FLSD_CategoryItem> {};

class TQWT_FLSD_CategoryManager
    : public BusinessObject<IQWT_FLSD_CategoryManagerEx, IQWT_FLSD_CategoryManager> {
    QWT_CLASS_NAME(TQWT_FLSD_CategoryManager)
public:
    // Reads the configuration; a configuration that does not load leaves fewer or no categories.
    TQWT_FLSD_CategoryManager();
    // Takes its categories from the given document instead (a configuration already deciphered).
    explicit TQWT_FLSD_CategoryManager(const TXMLRootType& root);
    ~TQWT_FLSD_CategoryManager() override;

    void GetCategoryItems(ComPtr<IQWT_FLSD_CategoryItems>& out) override { out = categories_; }
    void GetFBCategoryItems(ComPtr<IQWT_FLSD_CategoryItems>& out) override { out = schedules_; }
    void GetDeclareManager(ComPtr<IQWT_DeclareManager>& out) override;
    // Resets LGH, CCZL, CCZRSD and ORSD, then the declaration manager's record; 0, or -1 (logged)
    // at the first failure.
    std::int32_t ReSet() override;
    // The export manager, made at the first call and kept.
    void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) override;

    bool LoadItemFromXML();
    bool LoadItemsFromRoot(const TXMLRootType& root);

private:
    ComPtr<IQWT_FLSD_CategoryItems> categories_;  // owned
    ComPtr<IQWT_FLSD_CategoryItems> schedules_;   // owned
    ComPtr<IQWT_DeclareManager> declare_;
    ComPtr<IQWT_ExportMgr> export_;         // made on first request
};

}  // namespace qwt::classinc
