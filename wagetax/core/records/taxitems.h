#pragma once
// The list income-item records travel in: the ordered entries with the key each had when it was
// added, and two look-ups (record key, payee id) that every addition updates and every other
// change marks for a rebuild before the next look-up. The look-ups are keyed by a number made
// from the case-folded text, so that no entry copies its texts into them.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/bo/items.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItems : public ComImplements<TItems, IQWT_YKYJ_TaxItems> {
public:
    TQWT_YKYJ_TaxItems() = default;
    ~TQWT_YKYJ_TaxItems() override;

    // IItems. Items that are no income-item records are refused (Add answers -1).
    void SetItem(int index, IInterface* item) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    int Add(IInterface* item) override;

    void GetTaxItem(int index, ComPtr<IQWT_YKYJ_TaxItem>& out) override;
    void GetTableName(std::string& out) override { out = tableName_; }
    void SetTaxItem(int index, IQWT_YKYJ_TaxItem* item) override;
    void SetTableName(const std::string& v) override { tableName_ = v; }
    TItems* GetListObject() override { return this; }
    int IndexOf(IQWT_YKYJ_TaxItem* item) override;
    int IndexOfKey(const std::string& key) override;
    int IndexOfNSRID(const std::string& nsrid) override;
    int IndexOfSDXM(const std::string& sdxm, int n) override;
    int IndexOfNsrSDXM(const std::string& nsrid, const std::string& sdxm, int n) override;
    int AddTaxItem(IQWT_YKYJ_TaxItem* item) override;
    void InsertTaxItem(int index, IQWT_YKYJ_TaxItem* item) override;
    int Remove(IQWT_YKYJ_TaxItem* item) override;
    std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                        std::int32_t reserved) override;

    // Uncounted access for code of this library; null outside the list.
    IQWT_YKYJ_TaxItem* taxItem(int index) const;

private:
    struct Entry {
        std::string key;    // the record's key when the entry was made
        std::string nsrid;  // the record's payee id when the entry was last indexed
        ComPtr<IQWT_YKYJ_TaxItem> item;
    };
    void index(int position);
    void rebuildIfDirty();
    // The position a look-up found, when the entry's text is the one wanted; else the last entry
    // whose text is (two texts of one number), or -1.
    template <class TextOf>
    int confirmed(const std::unordered_map<std::uint64_t, int>& lookup, std::string_view wanted, TextOf&& textOf) const;

    std::deque<Entry> entries_;  // parallel to the item list of the base; grows without moving

    std::unordered_map<std::uint64_t, int> byKey_;    // number of the case-folded key -> position
    std::unordered_map<std::uint64_t, int> byNsrid_;  // number of the case-folded payee id -> position
    bool dirty_ = false;
    std::string tableName_;
};

ComPtr<IQWT_YKYJ_TaxItems> NewTaxItems();

}  // namespace qwt::wagetax
