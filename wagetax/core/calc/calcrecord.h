#pragma once
// The calculation rows: the row base (agent, month, payee), the row of one payee and income item
// that the tax formulas fill, its list with filtering, paging and sort values, and the filter.
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt::wagetax {

// Agent, income month and payee. A new base takes the current agent's id. NSRID reads the payee
// record's id, or the id written last when the register holds no such payee.
// What a new row takes from its surroundings: the agent, its error information and its SDXM. A
// calculation run gives its own, asked for once (CalcRun::newItem); a row made on its own asks the
// services.
struct CalcRowSeed {
    std::int32_t agent = 0;
    ComPtr<IErrorInfo> error;
    std::string code;
};

class TYKYJCalcBase : public BusinessObject<IYKYJCalcBase> {
    QWT_PROPERTIES(TYKYJCalcBase, TBusinessObject,
                   prop("KJYWRID", &TYKYJCalcBase::kjywrid_),
                   prop("SDYF", &TYKYJCalcBase::sdyf_),
                   prop("NSRID", &TYKYJCalcBase::nsridText, &TYKYJCalcBase::setNsridText))
public:
    TYKYJCalcBase();
    explicit TYKYJCalcBase(std::int32_t agent) : kjywrid_(agent) {}

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_; }
    // Straight into the caller's text: a look-up by payee asks for it once a record.
    void GetNSRID(std::string& out) override {
        if (payee_) payee_->GetNSRID(out);
        else out = nsrid_;
    }
    void GetXM(std::string& out) override;
    void GetZZLX(std::string& out) override;
    void GetZZHM(std::string& out) override;
    void SetKJYWRID(std::int32_t value) override { kjywrid_ = value; }
    void SetSDYF(const std::string& value) override { sdyf_ = value; }
    void SetNsrItem(INsrItem* value) override { payee_ = ComPtr<INsrItem>(value); }
    // Looks the id up in the staff register's loaded list; an unknown id leaves no payee.
    void SetNSRID(const std::string& value) override { setNsridText(value); }
    void Assign(IYKYJCalcBase* source) override;

    INsrItem* payee() const { return payee_.get(); }

protected:
    std::string nsridText() const;
    void setNsridText(const std::string& value);

    std::int32_t kjywrid_ = 0;
    std::string sdyf_;
    std::string nsrid_;  // the id written last; read when no payee record is held
    ComPtr<INsrItem> payee_;
};

// One payee's row of one income item. The per-item classes decide the basic deduction, the rate
// and the formula (CalcJCFY, CalcSL and the interface's CalcTax).
class TYKYJCalcItem : public BusinessObjectOn<TYKYJCalcBase, IYKYJCalcItem> {
    QWT_PROPERTIES(TYKYJCalcItem, TYKYJCalcBase,
                   readonlyProp("SDXM", &TYKYJCalcItem::sdxmText),
                   prop("SDZM", &TYKYJCalcItem::sdzm_),
                   prop("SRE", &TYKYJCalcItem::sre_),
                   prop("MSSR", &TYKYJCalcItem::mssr_),
                   prop("JCFY", &TYKYJCalcItem::jcfy_),
                   prop("ZXKC", &TYKYJCalcItem::zxkc_),
                   prop("QTKC", &TYKYJCalcItem::qtkc_),
                   prop("ZXFJKC", &TYKYJCalcItem::zxfjkc_),
                   prop("KCXMHJ", &TYKYJCalcItem::kcxmhj_),
                   prop("YNSSDE", &TYKYJCalcItem::ynssde_),
                   prop("SL", &TYKYJCalcItem::sl_),
                   prop("SSKCS", &TYKYJCalcItem::sskcs_),
                   prop("YNSE", &TYKYJCalcItem::ynse_),
                   prop("JMSE", &TYKYJCalcItem::jmse_),
                   prop("YINGKJSE", &TYKYJCalcItem::yingkjse_),
                   prop("YKJSE", &TYKYJCalcItem::ykjse_),
                   prop("YBTSE", &TYKYJCalcItem::ybtse_),
                   prop("NJ", &TYKYJCalcItem::nj_),
                   prop("FY", &TYKYJCalcItem::fy_),
                   prop("ZYKCDJZE", &TYKYJCalcItem::zykcdjze_),
                   prop("DYGZ", &TYKYJCalcItem::dygz_),
                   prop("DYGZJCFY", &TYKYJCalcItem::dygzjcfy_),
                   prop("YGZXJSDYJCFYECE", &TYKYJCalcItem::ygzxjsdyjcfyece_),
                   prop("FTYFS", &TYKYJCalcItem::ftyfs_),
                   prop("Status", &TYKYJCalcItem::status_),
                   readonlyProp("LastError", &TYKYJCalcItem::lastErrorRef),
                   prop("SREHJ", &TYKYJCalcItem::srehj_),
                   prop("LJSRE", &TYKYJCalcItem::ljsre_),
                   prop("WYID", &TYKYJCalcItem::wyid_))
public:
    TYKYJCalcItem();
    explicit TYKYJCalcItem(const CalcRowSeed& seed);

    void GetSDXM(std::string& out) override { out = sdxm_; }
    void GetSDZM(std::string& out) override { out = sdzm_; }
    Currency GetSRE() override { return sre_; }
    Currency GetMSSR() override { return mssr_; }
    Currency GetJCFY() override { return jcfy_; }
    Currency GetZXKC() override { return zxkc_; }
    Currency GetQTKC() override { return qtkc_; }
    Currency GetZXFJKC() override { return zxfjkc_; }
    Currency GetKCXMHJ() override { return kcxmhj_; }
    Currency GetYNSSDE() override { return ynssde_; }
    Currency GetSL() override { return sl_; }
    Currency GetSSKCS() override { return sskcs_; }
    Currency GetYNSE() override { return ynse_; }
    Currency GetJMSE() override { return jmse_; }
    Currency GetYINGKJSE() override { return yingkjse_; }
    Currency GetYKJSE() override { return ykjse_; }
    Currency GetYBTSE() override { return ybtse_; }
    std::uint32_t GetStatus() override { return status_; }
    Currency GetYGZXJSDYJCFYECE() override { return ygzxjsdyjcfyece_; }
    std::uint32_t GetFTYFS() override { return ftyfs_; }
    void GetLastError(ComPtr<IErrorInfo>& out) override { out = lastError_; }
    void SetSDZM(const std::string& value) override { sdzm_ = value; }
    void SetSRE(Currency value) override { sre_ = value; }
    void SetMSSR(Currency value) override { mssr_ = value; }
    void SetJCFY(Currency value) override { jcfy_ = value; }
    void SetZXKC(Currency value) override { zxkc_ = value; }
    void SetQTKC(Currency value) override { qtkc_ = value; }
    void SetZXFJKC(Currency value) override { zxfjkc_ = value; }
    void SetKCXMHJ(Currency value) override { kcxmhj_ = value; }
    void SetYNSSDE(Currency value) override { ynssde_ = value; }
    void SetSL(Currency value) override { sl_ = value; }
    void SetSSKCS(Currency value) override { sskcs_ = value; }
    void SetYNSE(Currency value) override { ynse_ = value; }
    void SetJMSE(Currency value) override { jmse_ = value; }
    void SetYINGKJSE(Currency value) override { yingkjse_ = value; }
    void SetYKJSE(Currency value) override { ykjse_ = value; }
    void SetYBTSE(Currency value) override { ybtse_ = value; }
    void SetStatus(std::uint32_t value) override { status_ = value; }
    Currency GetZYKCDJZE() override { return zykcdjze_; }
    void SetZYKCDJZE(Currency value) override { zykcdjze_ = value; }
    Currency GetNJ() override { return nj_; }
    void SetNJ(Currency value) override { nj_ = value; }
    Currency GetFY() override { return fy_; }
    void SetFY(Currency value) override { fy_ = value; }
    void SetYGZXJSDYJCFYECE(Currency value) override { ygzxjsdyjcfyece_ = value; }
    Currency GetDYGZ() override { return dygz_; }
    Currency GetDYGZJCFY() override { return dygzjcfy_; }
    void SetDYGZ(Currency value) override { dygz_ = value; }
    void SetDYGZJCFY(Currency value) override { dygzjcfy_ = value; }
    void SetFTYFS(std::uint32_t value) override { ftyfs_ = value; }
    Currency GetSREHJ() override { return srehj_; }
    void SetSREHJ(Currency value) override { srehj_ = value; }
    Currency GetLJSRE() override { return ljsre_; }
    void SetLJSRE(Currency value) override { ljsre_ = value; }
    void GetWYID(std::string& out) override { out = wyid_; }
    void SetWYID(const std::string& value) override { wyid_ = value; }

    // The check every CalcTax runs first: income not below 0, tax-free income not above the
    // income (plus the earlier income for equity incentives). False with LastError code 1.
    virtual bool CheckIncome();
    virtual bool CalcJCFY() = 0;
    virtual bool CalcSL() = 0;

    IErrorInfo* lastError() const { return lastError_.get(); }

protected:
    // The per-item classes set their code at construction.
    void setSDXM(const std::string& code) { sdxm_ = code; }
    std::string sdxmText() const { return sdxm_; }
    ComPtr<IErrorInfo> lastErrorRef() const { return lastError_; }

    std::string sdxm_, sdzm_, wyid_;
    Currency sre_, mssr_, jcfy_, zxkc_, qtkc_, zxfjkc_, kcxmhj_, ynssde_, sl_, sskcs_, ynse_, jmse_, yingkjse_,
        ykjse_, ybtse_, nj_, fy_, zykcdjze_, dygz_, dygzjcfy_, ygzxjsdyjcfyece_, srehj_, ljsre_;
    std::uint32_t ftyfs_ = 0;
    std::uint32_t status_ = 0;
    ComPtr<IErrorInfo> lastError_;
};

class TSortImpl;

// The rows of a list view, with the sorter installed over the list itself.
class TYKYJCalcItems : public ComImplements<TItems, IYKYJCalcItems> {
public:
    TYKYJCalcItems();
    ~TYKYJCalcItems() override;
    HResult QueryInterface(const Guid& iid, void** out) override;  // also ISortIntf, through the sorter

    using TItems::GetItem;
    using TItems::SetItem;
    using TItems::Add;
    void GetItem(int index, ComPtr<IYKYJCalcItem>& out) override;
    void SetItem(int index, IYKYJCalcItem* item) override;
    int Add(IYKYJCalcItem* item) override;
    void Filte(IYKYJCalcFilter* filter, ComPtr<IYKYJCalcItems>& out) override;
    void PageItems(int pageSize, int page, ComPtr<IYKYJCalcItems>& out) override;

    // The sort value of one row for one property name (the sorter's value function).
    static void GetDataFunc(void* context, IInterface* item, const std::string& propName, std::string& value,
                            int& kind);

private:
    ComPtr<ISortIntf> sorter_;  // refers back to this list without holding it
};

class TYKYJCalcFilter : public ComObject<IYKYJCalcFilter> {
public:
    void GetXM(std::string& out) override { out = xm_; }
    void GetZZLX(std::string& out) override { out = zzlx_; }
    void GetZZHM(std::string& out) override { out = zzhm_; }
    void GetGH(std::string& out) override { out = gh_; }
    void SetXM(const std::string& value) override { xm_ = value; }
    void SetZZLX(const std::string& value) override { zzlx_ = value; }
    void SetZZHM(const std::string& value) override { zzhm_ = value; }
    void SetGH(const std::string& value) override { gh_ = value; }
    void Clear() override { xm_.clear(), zzlx_.clear(), zzhm_.clear(), gh_.clear(); }

private:
    std::string xm_, zzlx_, zzhm_, gh_;
};

// The staff register's loaded payee of an id; none when absent or when the register is not ready.
ComPtr<INsrItem> FindRegisteredPayee(const std::string& nsrid);

}  // namespace qwt::wagetax
