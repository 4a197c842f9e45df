#pragma once
// Two small sorted maps that also chain their entries in key order: one keyed by a signed 64-bit
// integer, one by a byte string. They own their entry records, never the payloads: a payload is
// released only by the OnRemove handler, when the owner sets one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qwt::kit {

struct TOrderListEntry {
    TOrderListEntry* Prev = nullptr;  // not owned; null for the first entry
    TOrderListEntry* Next = nullptr;  // not owned; null for the last entry
    std::int64_t Key = 0;
    void* Payload = nullptr;  // not owned
};

class TOrderList {
public:
    using RemoveHandler = std::function<void(void* payload)>;

    TOrderList() = default;
    ~TOrderList();
    TOrderList(const TOrderList&) = delete;
    TOrderList& operator=(const TOrderList&) = delete;

    int GetCount() const { return static_cast<int>(entries_.size()); }
    // Entry at a 0-based index in key order; null outside the range.
    TOrderListEntry* GetItem(int index) const;
    // True and the entry when found; else false and the entry with the largest smaller key (or null).
    bool Find(std::int64_t key, TOrderListEntry*& entry) const;
    // False when the key exists (nothing changes and the caller keeps the payload).
    bool Add(void* payload, std::int64_t key);
    // False when absent; else unlinks the entry and hands its payload to OnRemove.
    bool Remove(std::int64_t key);
    void Clear();

    RemoveHandler OnRemove;

private:
    int search(std::int64_t key, bool& found) const;  // index of the match or of the predecessor (-1)
    std::vector<std::unique_ptr<TOrderListEntry>> entries_;  // owned, sorted by key
};

struct TStrOrderListNode {
    TStrOrderListNode* Prev = nullptr;  // not owned
    TStrOrderListNode* Next = nullptr;  // not owned
    std::string Key;                    // bytes, compared case-sensitively
    void* Data = nullptr;               // not owned
};

class TStrOrderList {
public:
    using RemoveHandler = std::function<void(void* data)>;

    TStrOrderList() = default;
    ~TStrOrderList();
    TStrOrderList(const TStrOrderList&) = delete;
    TStrOrderList& operator=(const TStrOrderList&) = delete;

    int GetCount() const { return static_cast<int>(nodes_.size()); }
    TStrOrderListNode* GetItem(int index) const;
    bool Find(const std::string& key, TStrOrderListNode*& node) const;
    bool Add(const std::string& key, void* data);
    void Clear();

    RemoveHandler OnRemove;

private:
    int search(const std::string& key, bool& found) const;
    std::vector<std::unique_ptr<TStrOrderListNode>> nodes_;  // owned, sorted by key
};

}  // namespace qwt::kit
