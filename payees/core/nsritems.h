#pragma once
// TNsrItems: the payee list with its two hashed indexes (payee id; document type and number).
// The indexes are built on the first look-up, kept up to date on additions after that, and
// rebuilt lazily after a deletion, a swap or a key change of a record in the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/bo/items.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/keypositions.h"
#include "payees/core/nsritem.h"

namespace qwt::payees {

class TNsrItems : public ComImplements<TItems, INsrItems>, public NsrKeyWatcher {
public:
    TNsrItems() = default;
    ~TNsrItems() override;

    // IItems
    void SetItem(int index, IInterface* item) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    int Add(IInterface* item) override;

    // INsrItems
    void GetItem(int index, ComPtr<IInterface>& out) override { TItems::GetItem(index, out); }
    void GetItem(int index, ComPtr<INsrItem>& out) override;
    void GetNsrItem(int index, ComPtr<INsrItem>& out) override { GetItem(index, out); }
    int AddNsr(INsrItem* item) override;
    void AddItems(INsrItems* other) override;
    int IndexOf(INsrItem* item) override;
    int IndexOfNSRID(const std::string& nsrid) override;
    int IndexOfDocument(const std::string& zzlx, const std::string& zzhm) override;
    int IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) override {
        return IndexOfDocument(zzlx, zzhm);
    }
    void GetNsrItemByNSRID(const std::string& nsrid, ComPtr<INsrItem>& out) override;
    void GetNsrItemByDZDAH(const std::string& zrrdzdah, ComPtr<INsrItem>& out) override;
    bool GetCaseSensitive() override { return keepCase_; }
    void SetCaseSensitive(bool keepCase) override;

    // Called by a record of the list when its id or document changes.
    void keysChanged() override { dirty_ = true; }
    // Uncounted typed access for the register's own code; null when not a payee record.
    INsrItem* nsr(int index) const;

private:
    struct Slot {
        INsrItem* item = nullptr;  // not owned: the base list's reference keeps it alive
        ComPtr<TNsrItem> impl;     // same object when made by this library
    };
    Slot makeSlot(IInterface* item);
    void releaseSlot(Slot& s);
    // The numbers of an id and of a document, folded to upper case unless the list keeps case.
    std::uint64_t idNumber(std::string_view id) const;
    std::uint64_t documentNumber(std::string_view zzlx, std::string_view zzhm) const;
    bool sameKey(std::string_view a, std::string_view b) const;
    // The record's id, and its document type and number (false for an empty slot); `own` holds
    // the texts of a record not made by this library.
    bool idOf(const Slot& s, std::string& own, std::string_view& id) const;
    bool documentOf(const Slot& s, std::string& ownType, std::string& ownNumber, std::string_view& zzlx,
                    std::string_view& zzhm) const;
    // Whether the record at `at` has the id, or the document.
    bool idAt(int at, std::string_view id) const;
    bool documentAt(int at, std::string_view zzlx, std::string_view zzhm) const;
    int findId(std::string_view id) const;
    int findDocument(std::string_view zzlx, std::string_view zzhm) const;
    int findDocument(std::string_view zzlx, std::string_view zzhm, std::uint64_t number) const;
    void indexOne(int index);
    void ensureIndex();

    std::vector<Slot> slots_;  // parallel to the base list
    KeyPositions byId_, byDoc_;  // the first record of each key
    bool indexed_ = false;  // the indexes exist (built on the first look-up)
    bool dirty_ = false;    // they must be rebuilt before the next look-up
    bool keepCase_ = false;
};

ComPtr<TNsrItems> NewNsrItemList();

}  // namespace qwt::payees
