#pragma once
// The list income-item records travel in: the ordered entries with the key each had when it was
// added, and two look-ups (record key, payee id) that every addition updates and every other
// change marks for a rebuild before the next look-up.
#include <string>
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
        std::string key;  // the record's key when the entry was made
        ComPtr<IQWT_YKYJ_TaxItem> item;
    };
    void index(const std::string& key, IQWT_YKYJ_TaxItem* item, int position);
    void rebuildIfDirty();

    std::vector<Entry> entries_;  // parallel to the item list of the base
    std::unordered_map<std::string, int> byKey_;    // upper-cased key -> position
    std::unordered_map<std::string, int> byNsrid_;  // upper-cased payee id -> position
    bool dirty_ = false;
    std::string tableName_;
};

ComPtr<IQWT_YKYJ_TaxItems> NewTaxItems();

}  // namespace qwt::wagetax
