#pragma once
// The previous-period record (one payee and income item accumulated from January to the month
// before) and its keyed list; what the previous-tax manager keeps and the downloaders fill.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "kernel/bo/items.h"
#include "kernel/intf/ykyjcalc.h"
#include "wagetax/core/calc/calcrecord.h"

namespace qwt::wagetax {

class TYKYJPreviousTaxItem final : public BusinessObjectOn<TYKYJCalcBase, IYKYJPreviousTaxItem> {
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
    TYKYJPreviousTaxItem() = default;
    // Of that agent, without asking the host for the current one (a download makes thousands).
    explicit TYKYJPreviousTaxItem(std::int32_t agent) : BusinessObjectOn<TYKYJCalcBase, IYKYJPreviousTaxItem>(agent) {}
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
    // The rowid of the table row the record was last saved as by a list save; 0: none known.
    std::int64_t storedRowid() const { return rowid_; }
    void setStoredRowid(std::int64_t rowid) { rowid_ = rowid; }

private:
    std::string sdxm_;
    Currency sre_, mssr_, zxkc_, zxfjkc_, qtkc_, jmse_, ykjse_, zykcdjze_, fy_, jcfy_;
    std::uint32_t gxbz_ = 0;
    std::int64_t rowid_ = 0;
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

    // Set by the list save that stored exactly these records as the agent's month (each in its own
    // row, every amount as stored, each record's rowid kept): a calculation that follows reads the
    // list instead of the table. Any change of the list drops the mark.
    void markStored(std::int64_t agent, const std::string& month) {
        stored_ = true;
        storedAgent_ = agent;
        storedMonth_ = month;
    }
    bool storedAs(std::int64_t agent, const std::string& month) const {
        return stored_ && storedAgent_ == agent && storedMonth_ == month;
    }

private:
    void rebuildIndex();
    // A change other than an append: the order and the last answer are no longer known.
    void changed();

    std::unordered_map<std::string, int> index_;  // NSRID followed by SDXM -> position
    // A calculation looks its payees up in the order the list was made in, and asks for a record
    // again while it saves the payee: the record found last, then the one after it, are tried
    // before the index. Only while no key is held twice, so that the answer stays the index's
    // (the first record of a key).
    int next_ = 0;
    bool repeatedKey_ = false;
    std::string nextId_, nextCode_;  // the tried record's keys, their buffers reused
    int last_ = -1;                  // the position found last; -1 after a change of the list
    std::string lastId_, lastCode_;  // the keys it was found by
    // Every record added so far has a key above the one before (by id, then item code): no key is
    // held twice, so the tries need no index, which is built only when they miss.
    bool ordered_ = true;
    std::string addedId_, addedCode_;  // the last added record's keys
    std::string key_;                  // the index's key of a look-up, its buffer reused
    bool dirty_ = true;
    bool stored_ = false;
    std::int64_t storedAgent_ = 0;
    std::string storedMonth_;
};

}  // namespace qwt::wagetax
