#pragma once
// Text keys to object references, spread over buckets of sorted keys. The base table grows its
// bucket array when a bucket gets long; THashTable keeps 256 buckets chosen by an 8-bit hash.
// The tables never own the objects: whoever stores them frees them.
#include <cstdint>
#include <string>
#include <vector>

namespace qwt::wagetax {

class TBaseHashTable {
public:
    static constexpr int kMinBuckets = 256;
    static constexpr int kMaxBuckets = 1048576;
    static constexpr int kBucketLimit = 128;  // a longer bucket makes the base table grow

    // The bucket count is clamped to 256..1,048,576 and raised to a power of two (the hash is
    // masked with count - 1); a bucket reserves `bucketCapacity` entries when it takes its first
    // (a large array of empty buckets costs no more than the array).
    explicit TBaseHashTable(int bucketCount = kMinBuckets, int bucketCapacity = 4);
    virtual ~TBaseHashTable() = default;
    TBaseHashTable(const TBaseHashTable&) = delete;
    TBaseHashTable& operator=(const TBaseHashTable&) = delete;

    virtual int Count() const;
    // The key of the entry at the overall index (buckets in order, entries in bucket order);
    // empty outside 0..Count-1.
    virtual void KeyOf(int index, std::string& key);
    virtual int GrowSize(int buckets) const;
    virtual int HashOf(const std::string& key) const;
    virtual int ClampSize(int buckets) const;
    virtual void Rehash(int buckets, int bucketCapacity);
    virtual void SetUnsorted(bool unsorted);
    virtual bool Contains(const std::string& key) const;
    // Overall index of the key, -1 when absent.
    virtual int IndexOf(const std::string& key);
    virtual void* GetObject(const std::string& key) const;
    // Replaces the object of a present key and answers its overall index; -1 when absent.
    virtual int SetObject(const std::string& key, void* object);
    // "Count:..; Buckets:..; Max:..; Min:..; Spare:..; Rehash:.."
    virtual void Statistics(std::string& out) const;
    // Adds an entry at the key's sorted place; a key already present is added once more (the
    // newest entry comes first among equal keys; unsorted buckets append).
    virtual void Add(const std::string& key, void* object);
    virtual void Clear();
    // Deletes the key's (first) entry and answers the overall index it had; -1 when absent.
    virtual int Remove(const std::string& key);
    // Replaces the object of a present key, else inserts it.
    virtual void AddOrReplace(const std::string& key, void* object);

    int BucketCount() const { return static_cast<int>(buckets_.size()); }
    int RehashCount() const { return rehashes_; }

protected:
    struct Entry {
        std::string key;
        void* object;  // not owned
    };
    // Entries sorted by key (byte order, shorter first on a common prefix) unless the table was
    // made unsorted; then in the order added.
    using Bucket = std::vector<Entry>;

    // The text of the key that the hashes read: short keys whole, keys of 32 bytes or more
    // sampled (every (length / 32 + 1)-th byte from the first), so long keys cost no more.
    static std::string HashedBytes(const std::string& key);

private:
    Bucket& bucketOf(const std::string& key) { return buckets_[static_cast<std::size_t>(HashOf(key))]; }
    const Bucket& bucketOf(const std::string& key) const { return buckets_[static_cast<std::size_t>(HashOf(key))]; }
    // Position of the first entry with the key in the bucket, -1 when absent.
    int find(const Bucket& bucket, const std::string& key) const;
    // Inserts before (or, for the moves of a rehash, after) the entries with an equal key.
    void insert(Bucket& bucket, const std::string& key, void* object, bool afterEqual);
    void grownIfLong(const Bucket& bucket);
    int firstIndexOf(const Bucket& bucket);  // overall index of the bucket's first entry
    void rebuildTotals();
    void changed() { totalsValid_ = false; }

    std::vector<Bucket> buckets_;
    int bucketCapacity_ = 0;
    std::vector<int> totals_;  // running totals of the bucket sizes, for access by overall index
    bool totalsValid_ = false;
    int count_ = 0;
    int rehashes_ = 0;
    bool rehashing_ = false;
    bool unsorted_ = false;
};

class THashTable : public TBaseHashTable {
public:
    explicit THashTable(int bucketCapacity = 4) : TBaseHashTable(kMinBuckets, bucketCapacity) {}

    int HashOf(const std::string& key) const override;
    // The 256 buckets stay: no growth.
    void Rehash(int, int) override {}
};

// CRC-32 (polynomial 0x04C11DB7, not reflected, initial 0xFFFFFFFF, no final XOR) of the bytes.
std::uint32_t HashCrc32(const std::string& bytes);
// CRC-8 (polynomial 0x07, not reflected, initial 0, no final XOR) of the bytes.
std::uint8_t HashCrc8(const std::string& bytes);

}  // namespace qwt::wagetax
