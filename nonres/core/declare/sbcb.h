#pragma once
// The per-item declaration summary: one row of QWT_FJM_SBCB per agent, income month and income
// item, which the item managers rewrite after each change of their records and read back for
// their totals. The record, its list and the manager, a service of its own.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/db/summaryrows.h"
#include "kernel/intf/nonresdeclare.h"

namespace qwt::nonres {

class TQWT_FJM_SBCBItem : public BusinessObject<IQWT_FJM_SBCBItem> {
    QWT_PROPERTIES(TQWT_FJM_SBCBItem, TBusinessObject,
        prop("KJYWRID", &TQWT_FJM_SBCBItem::kjywrid_),
        prop("SDYF", &TQWT_FJM_SBCBItem::sdyf_),
        prop("KJYF", &TQWT_FJM_SBCBItem::kjyf_),
        prop("SDXM", &TQWT_FJM_SBCBItem::sdxm_),
        prop("SBRC", &TQWT_FJM_SBCBItem::sbrc_),
        prop("SBRS", &TQWT_FJM_SBCBItem::sbrs_),
        prop("SRE", &TQWT_FJM_SBCBItem::sre_),
        prop("MSSD", &TQWT_FJM_SBCBItem::mssd_),
        prop("YNSE", &TQWT_FJM_SBCBItem::ynse_),
        prop("YINGKJSE", &TQWT_FJM_SBCBItem::yingkjse_),
        prop("YKJSE", &TQWT_FJM_SBCBItem::ykjse_),
        prop("YBTSE", &TQWT_FJM_SBCBItem::ybtse_))

public:
    TQWT_FJM_SBCBItem();

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetKJYF(std::string& out) override { out = kjyf_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    std::int32_t GetSBRC() override { return sbrc_; }
    std::int32_t GetSBRS() override { return sbrs_; }
    Currency GetSRE() override { return sre_; }
    Currency GetYINGKJSE() override { return yingkjse_; }
    Currency GetYKJSE() override { return ykjse_; }
    Currency GetYBTSE() override { return ybtse_; }
    Currency GetMSSD() override { return mssd_; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    Currency GetYNSE() override { return ynse_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetKJYF(const std::string& v) override { kjyf_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetSBRC(std::int32_t v) override { sbrc_ = v; }
    void SetSBRS(std::int32_t v) override { sbrs_ = v; }
    void SetSRE(Currency v) override { sre_ = v; }
    void SetYINGKJSE(Currency v) override { yingkjse_ = v; }
    void SetYKJSE(Currency v) override { ykjse_ = v; }
    void SetYBTSE(Currency v) override { ybtse_ = v; }
    void SetMSSD(Currency v) override { mssd_ = v; }
    void SetYNSE(Currency v) override { ynse_ = v; }
    void Assign(IQWT_FJM_SBCBItem* source) override;

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_, kjyf_, sdxm_;
    std::int32_t sbrc_ = 0, sbrs_ = 0;
    Currency sre_, mssd_, ynse_, yingkjse_, ykjse_, ybtse_;
    ComPtr<IErrorInfo> error_;  // owned, made with the record
};

class TQWT_FJM_SBCBItems : public ComImplements<TItems, IQWT_FJM_SBCBItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IQWT_FJM_SBCBItem>& out) override;
    void SetItem(int index, IQWT_FJM_SBCBItem* item) override;
    int IndexOf(IQWT_FJM_SBCBItem* item) override;
};

// Every statement is bound; the row's columns are the record's published properties, so a read
// fills the record by name and a write takes the record's values in property order.
class TQWT_FJM_SBCBManager : public SummaryRowManager<IQWT_FJM_SBCBManager, IQWT_FJM_SBCBItem, TQWT_FJM_SBCBItem,
                                                      IQWT_FJM_SBCBItems, TQWT_FJM_SBCBItems> {
    QWT_CLASS_NAME(TQWT_FJM_SBCBManager)
public:
    TQWT_FJM_SBCBManager();

protected:
    ComPtr<IQWT_FJM_SBCBItem> listRow(IQWT_FJM_SBCBItems* rows, int index) override;
};

// The summary manager of the factory (registered under its GUID), cached; none, with
// "[QWT_FJM_SBCBManager]创建申报从表管理接口失败！" in the log, when it cannot be had.
void GetFJMSBCBManager(ComPtr<IQWT_FJM_SBCBManager>& out);
// Forgets the cached manager at unload.
void ReleaseFJMSBCBSlot();

}  // namespace qwt::nonres
