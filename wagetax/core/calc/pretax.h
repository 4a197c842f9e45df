#pragma once
// The previous-period amounts: one row per payee and income item accumulated from January to the
// month before, their keyed list, and the manager that keeps them in QWT_YKYJ_WYLJB and tells
// which source (local results or the tax servers) the agent chose.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "kernel/bo/items.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "wagetax/core/calc/calcrecord.h"

namespace qwt::wagetax {

class TYKYJPreviousTaxItem : public BusinessObjectOn<TYKYJCalcBase, IYKYJPreviousTaxItem> {
    QWT_PROPERTIES(TYKYJPreviousTaxItem, TYKYJCalcBase,
                   prop("SDXM", &TYKYJPreviousTaxItem::sdxm_),
                   prop("SRE", &TYKYJPreviousTaxItem::sre_),
                   prop("MSSR", &TYKYJPreviousTaxItem::mssr_),
                   prop("ZXKC", &TYKYJPreviousTaxItem::zxkc_),
                   prop("ZXFJKC", &TYKYJPreviousTaxItem::zxfjkc_),
                   prop("QTKC", &TYKYJPreviousTaxItem::qtkc_),
                   prop("JMSE", &TYKYJPreviousTaxItem::jmse_),
                   prop("YKJSE", &TYKYJPreviousTaxItem::ykjse_),
                   prop("GXBZ", &TYKYJPreviousTaxItem::gxbz_),
                   prop("ZYKCDJZE", &TYKYJPreviousTaxItem::zykcdjze_),
                   prop("FY", &TYKYJPreviousTaxItem::fy_),
                   prop("JCFY", &TYKYJPreviousTaxItem::jcfy_))
public:
    void GetSDXM(std::string& out) override { out = sdxm_; }
    Currency GetSRE() override { return sre_; }
    Currency GetMSSR() override { return mssr_; }
    Currency GetZXKC() override { return zxkc_; }
    Currency GetZXFJKC() override { return zxfjkc_; }
    Currency GetQTKC() override { return qtkc_; }
    Currency GetJMSE() override { return jmse_; }
    Currency GetYKJSE() override { return ykjse_; }
    std::uint32_t GetGXBZ() override { return gxbz_; }
    Currency GetZYKCDJZE() override { return zykcdjze_; }
    void SetZYKCDJZE(Currency value) override { zykcdjze_ = value; }
    void SetSDXM(const std::string& value) override { sdxm_ = value; }
    void SetSRE(Currency value) override { sre_ = value; }
    void SetMSSR(Currency value) override { mssr_ = value; }
    void SetZXKC(Currency value) override { zxkc_ = value; }
    void SetZXFJKC(Currency value) override { zxfjkc_ = value; }
    void SetQTKC(Currency value) override { qtkc_ = value; }
    void SetJMSE(Currency value) override { jmse_ = value; }
    void SetYKJSE(Currency value) override { ykjse_ = value; }
    void SetGXBZ(std::uint32_t value) override { gxbz_ = value; }
    bool Equals(IYKYJPreviousTaxItem* other) override;
    Currency GetFY() override { return fy_; }
    void SetFY(Currency value) override { fy_ = value; }
    Currency GetJCFY() override { return jcfy_; }
    void SetJCFY(Currency value) override { jcfy_ = value; }

private:
    std::string sdxm_;
    Currency sre_, mssr_, zxkc_, zxfjkc_, qtkc_, jmse_, ykjse_, zykcdjze_, fy_, jcfy_;
    std::uint32_t gxbz_ = 0;
};

// Keyed by payee id followed by the item code (case-sensitive); the index is rebuilt lazily.
class TYKYJPreviousTaxItems : public ComImplements<TItems, IYKYJPreviousTaxItems> {
public:
    int Add(IInterface* item) override;
    void SetItem(int index, IInterface* item) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    void GetPreTaxItem(int index, ComPtr<IYKYJPreviousTaxItem>& out) override;
    void SetPreTaxItem(int index, IYKYJPreviousTaxItem* item) override;
    void GetItemsOfNsr(const std::string& nsrid, ComPtr<IYKYJPreviousTaxItems>& out) override;
    void GetComprehensiveItemsOfNsr(const std::string& nsrid, ComPtr<IYKYJPreviousTaxItems>& out) override;
    void FindItem(const std::string& nsrid, const std::string& sdxm, ComPtr<IYKYJPreviousTaxItem>& out) override;
    int IndexOfItem(const std::string& nsrid, const std::string& sdxm) override;

private:
    void rebuildIndex();

    std::unordered_map<std::string, int> index_;  // NSRID followed by SDXM -> position
    bool dirty_ = true;
};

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

protected:
    std::int32_t DoLoadData(IYKYJPreviousTaxItems* items, IProgressView* progress);
    // Runs the downloader of the source and stores what it found: -1, 0, or 1 with a warning.
    std::int32_t DoDownloadData(TTaxBaseSource source, IYKYJPreviousTaxItems* items, IProgressView* progress);

    ComPtr<IErrorInfo> errorInfo_;
    bool summaryDirty_ = true;
    std::unique_ptr<nlohmann::json> summary_;  // the totals per income item, "{}" at creation
    TTaxBaseSource source_ = TTaxBaseSource::tbsLocal;
    bool baseChanged_ = false;

private:
    bool buildSummary();
    std::int32_t caught(const char* operation, const char* what);
};

}  // namespace qwt::wagetax
