#pragma once
// The manager of the previous-period amounts (pretaxitem.h): keeps them in QWT_YKYJ_WYLJB and tells
// which source (local results or the tax servers) the agent chose.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "wagetax/core/calc/pretaxitem.h"

namespace qwt {
class TransactionGuard;
}

namespace qwt::wagetax {

struct HandedWageRows;

class TYKYJPreviousTaxManager : public BusinessObject<IYKYJPreviousTaxManager> {
    QWT_CLASS_NAME(TYKYJPreviousTaxManager)
public:
    TYKYJPreviousTaxManager();
    ~TYKYJPreviousTaxManager() override;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    std::int32_t LoadData(ComPtr<IYKYJPreviousTaxItems>& items, IProgressView* progress) override;
    std::int32_t Download(const std::string& source, ComPtr<IYKYJPreviousTaxItems>& items,
                          IProgressView* progress) override;
    bool HasCurrentDataDownloaded() override;
    bool Summary(const std::string& sdxm, const std::string& field, Currency& value) override;
    TTaxBaseSource GetTaxBaseSource() override;
    void SetTaxBaseSource(TTaxBaseSource value) override;
    void ReSet() override {}
    std::int32_t HasTaxBaseChanged(const std::string& source, bool& changed, IProgressView* progress) override;

    // Stores the rows (after deleting the month's rows when asked) in one transaction: 0 or -1.
    std::int32_t SaveObjects(IYKYJPreviousTaxItems* items, bool deleteFirst, IProgressView* progress);
    std::int32_t SaveObject(IYKYJPreviousTaxItem* item);
    // Set by the calculation step around its download when the month's calculation follows it at
    // once: the list save then leaves clear the flags that calculation would clear (SaveObjects).
    void setCalculationFollows(bool follows) { calculationFollows_ = follows; }
    // The month's wage rows the last such save read and committed beside its rows, for that
    // calculation; none when it read none or failed. Taken once.
    std::unique_ptr<HandedWageRows> takeWageRows();
    // Commits the transaction such a save left open for that calculation, which runs inside it;
    // true when there is none. False with the user's message when the commit fails: then neither
    // the rows nor what ran inside are kept.
    bool commitOpenSave(std::string& error);

protected:
    std::int32_t DoLoadData(IYKYJPreviousTaxItems* items, IProgressView* progress);
    // Runs the downloader of the source and stores what it found: -1, 0, or 1 with a warning.
    std::int32_t DoDownloadData(TTaxBaseSource source, IYKYJPreviousTaxItems* items, IProgressView* progress);

    ComPtr<IErrorInfo> errorInfo_;
    bool summaryDirty_ = true;
    std::unique_ptr<nlohmann::json> summary_;  // the totals per income item, "{}" at creation
    TTaxBaseSource source_ = TTaxBaseSource::tbsLocal;
    bool baseChanged_ = false;
    bool calculationFollows_ = false;
    std::unique_ptr<HandedWageRows> wageRows_;
    std::unique_ptr<TransactionGuard> openSave_;  // a list save's, for the calculation that follows

private:
    struct WaitingPayees;
    // SaveObjects; with waiting, the payees whose wage row waits as read beside the download.
    std::int32_t saveList(IYKYJPreviousTaxItems* items, bool deleteFirst, IProgressView* progress,
                          WaitingPayees* waiting);
    bool buildSummary();
    std::int32_t caught(const char* operation, const char* what);
};

}  // namespace qwt::wagetax
