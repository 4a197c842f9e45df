#pragma once
// An item manager for the tests of the column information, cell texts and export: the base
// manager over wage records, with the column file, item code and item name the test chooses.
#include <string>
#include <utility>

#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/taxitem_gzxj.h"

namespace qwt::wagetax::test {

class ColumnTestManager : public TQWT_YKYJ_TaxItemManager {
    QWT_CLASS_NAME(ColumnTestManager)
public:
    ColumnTestManager(std::string columnFile, std::string sdxm, std::string itemName)
        : columnFile_(std::move(columnFile)) {
        SDXM = std::move(sdxm);
        TempletName = std::move(itemName);
        ItemClass = [] { return ComPtr<IQWT_YKYJ_TaxItem>(makeCom<TQWT_YKYJ_TaxItemGZXJ>().get()); };
    }

    void GetTableName(std::string& out) override { out = "QWT_YKYJ_GZXJB"; }
    void GetBGTableName(std::string& out) override { out = "QWT_YKYJ_GZXJBBG"; }
    void GetSDXMMC(std::string& out) override { out = TempletName; }
    void GetColumnInfoName(std::string& out) override { out = columnFile_; }
    Currency GetTotalLJSRE() override { return {}; }
    Currency GetTotalYingKJSE() override { return {}; }
    Currency GetTotalYKJSE() override { return {}; }
    Currency GetTotalYBTSE() override { return {}; }
    Currency GetTotalYNSE() override { return {}; }
    void DoReadField(const std::string&, IDBValue*, IQWT_YKYJ_TaxItem*) override {}

    void setColumnFile(const std::string& name) { columnFile_ = name; }
    // The code and message of the error information.
    std::pair<std::int32_t, std::string> lastError() {
        std::string msg;
        ErrorInfo->GetErrorMsg(msg);
        return {ErrorInfo->GetErrorCode(), msg};
    }

private:
    std::string columnFile_;
};

}  // namespace qwt::wagetax::test
