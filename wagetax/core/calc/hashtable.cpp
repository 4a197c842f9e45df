/*
 * Spreads text keys over buckets by a CRC and finds them inside a bucket by binary search, or by a
 * linear scan in unsorted mode. Lookups and changes reach their bucket through bucketOf, which
 * calls the virtual HashOf, and then search it with find. Overall indexes rest on running totals
 * of the bucket sizes: adding or removing an entry marks them stale, and the next index request
 * rebuilds them. Adding may end in a rehash that replaces the bucket array, so a bucket reference
 * must not be used after that.
 */
#include "wagetax/core/calc/hashtable.h"

#include <algorithm>
#include <array>

#include "kernel/rtl/format.h"

namespace qwt::wagetax {

namespace {

// Entry i is what eight shift steps leave of byte i placed in the top bits, so HashCrc32 can take
// a whole byte per step. For i = 1 the bit reaches the top after seven shifts and the eighth
// leaves 0x04C11DB7.
std::array<std::uint32_t, 256> makeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    return table;
}

std::array<std::uint8_t, 256> makeCrc8Table() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        // Bits shifted above bit 7 stay in c but do not affect the 0x80 test, so one mask at the
        // end is enough.
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80u) ? ((c << 1) ^ 0x07u) : (c << 1);
        table[i] = static_cast<std::uint8_t>(c & 0xFFu);
    }
    return table;
}

// Keys compare as unsigned bytes; on a common prefix the shorter one comes first.
bool keyLess(const std::string& a, const std::string& b) { return a.compare(b) < 0; }

// The smallest power of two not below n (n within 1..2^30).
int powerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

std::uint32_t HashCrc32(const std::string& bytes) {
    static const auto table = makeCrc32Table();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFFu];
    return crc;
}

std::uint8_t HashCrc8(const std::string& bytes) {
    static const auto table = makeCrc8Table();
    std::uint8_t crc = 0;
    // The index stays within 0..255 because b is unsigned; a signed byte above 127 would index
    // outside the table.
    for (unsigned char b : bytes) crc = table[crc ^ b];
    return crc;
}

std::string TBaseHashTable::HashedBytes(const std::string& key) {
    if (key.size() < 32) return key;
    // At 32 bytes the step is 2 and 16 bytes are kept; at 100 bytes it is 4 and 25 are kept. Keys
    // that differ only in skipped bytes share a bucket, where find still tells them apart by the
    // whole key.
    const std::size_t step = key.size() / 32 + 1;
    std::string sampled;
    sampled.reserve(key.size() / step + 1);
    for (std::size_t i = 0; i < key.size(); i += step) sampled.push_back(key[i]);
    return sampled;
}

TBaseHashTable::TBaseHashTable(int bucketCount, int bucketCapacity) {
    // A virtual call in a constructor would not reach a derived override, so the base clamp is
    // named outright. A request for 300 buckets gives 512.
    const int count = powerOfTwoAtLeast(TBaseHashTable::ClampSize(bucketCount));
    buckets_.resize(static_cast<std::size_t>(count));
    bucketCapacity_ = std::max(0, bucketCapacity);
}

int TBaseHashTable::Count() const { return count_; }

void TBaseHashTable::rebuildTotals() {
    totals_.resize(buckets_.size());
    int running = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        running += static_cast<int>(buckets_[i].size());
        totals_[i] = running;
    }
    totalsValid_ = true;
}

void TBaseHashTable::KeyOf(int index, std::string& key) {
    key.clear();
    if (index < 0 || index >= count_) return;
    if (!totalsValid_) rebuildTotals();
    // The first bucket whose running total exceeds the index holds the entry.
    const auto it = std::upper_bound(totals_.begin(), totals_.end(), index);
    if (it == totals_.end()) return;
    // With bucket sizes 2, 0, 3 the totals are 2, 2, 5: index 2 passes over the empty second
    // bucket and is entry 2 - 2 = 0 of the third.
    const auto bucket = static_cast<std::size_t>(it - totals_.begin());
    const int before = bucket == 0 ? 0 : totals_[bucket - 1];
    key = buckets_[bucket][static_cast<std::size_t>(index - before)].key;
}

int TBaseHashTable::GrowSize(int buckets) const {
    // Computed wide: a large count times 256 does not fit an int.
    const long long grown = static_cast<long long>(buckets) * 256;
    // 256 buckets grow to 65,536, and the next step is cut to 1,048,576.
    return grown > kMaxBuckets ? kMaxBuckets : static_cast<int>(grown);
}

int TBaseHashTable::HashOf(const std::string& key) const {
    std::string bytes = HashedBytes(key);
    bytes.append(4, '\0');
    // The mask keeps the result below the bucket count only because that count is a power of two.
    // The four zero bytes are part of the hash: changing them would move keys to other buckets and
    // so change overall indexes.
    return static_cast<int>(HashCrc32(bytes) & static_cast<std::uint32_t>(buckets_.size() - 1));
}

int TBaseHashTable::ClampSize(int buckets) const { return std::clamp(buckets, kMinBuckets, kMaxBuckets); }

void TBaseHashTable::Rehash(int buckets, int bucketCapacity) {
    const int count = powerOfTwoAtLeast(ClampSize(buckets));
    std::vector<Bucket> old;
    // The entries must leave buckets_ before it is resized, because bucketOf hashes with the new
    // size from then on.
    old.swap(buckets_);
    buckets_.resize(static_cast<std::size_t>(count));
    bucketCapacity_ = std::max(0, bucketCapacity);
    rehashing_ = true;
    count_ = 0;  // counted again as the entries move
    // Old bucket order, entries in their order: equal keys keep their order in the new buckets.
    for (auto& bucket : old)
        for (auto& entry : bucket) insert(bucketOf(entry.key), entry.key, entry.object, true);
    rehashing_ = false;
    ++rehashes_;
    changed();
}

void TBaseHashTable::SetUnsorted(bool unsorted) {
    if (unsorted_ == unsorted) return;
    unsorted_ = unsorted;
    // Switching to unsorted moves nothing. Switching back must sort, since find then relies on
    // order; the stable sort leaves equal keys as they stood in the bucket.
    if (!unsorted_) {
        for (auto& bucket : buckets_)
            std::stable_sort(bucket.begin(), bucket.end(),
                             [](const Entry& a, const Entry& b) { return keyLess(a.key, b.key); });
        changed();
    }
}

int TBaseHashTable::find(const Bucket& bucket, const std::string& key) const {
    if (unsorted_) {
        for (std::size_t i = 0; i < bucket.size(); ++i)
            if (bucket[i].key == key) return static_cast<int>(i);
        return -1;
    }
    const auto it = std::lower_bound(bucket.begin(), bucket.end(), key,
                                     [](const Entry& e, const std::string& k) { return keyLess(e.key, k); });
    // lower_bound may stop at a greater key, so the key found is compared again.
    if (it == bucket.end() || it->key != key) return -1;
    return static_cast<int>(it - bucket.begin());
}

void TBaseHashTable::insert(Bucket& bucket, const std::string& key, void* object, bool afterEqual) {
    if (bucket.capacity() == 0) bucket.reserve(static_cast<std::size_t>(std::max(1, bucketCapacity_)));
    if (unsorted_) {
        bucket.push_back(Entry{key, object});
    } else {
        // In a, b, b, c an ordinary add of b goes to position 1, ahead of both; a rehash puts it
        // at 3, behind them.
        const auto at = afterEqual
                            ? std::upper_bound(bucket.begin(), bucket.end(), key,
                                               [](const std::string& k, const Entry& e) { return keyLess(k, e.key); })
                            : std::lower_bound(bucket.begin(), bucket.end(), key,
                                               [](const Entry& e, const std::string& k) { return keyLess(e.key, k); });
        bucket.insert(at, Entry{key, object});
    }
    ++count_;
    changed();
}

void TBaseHashTable::grownIfLong(const Bucket& bucket) {
    // The 129th entry of a bucket sets off the growth. In a THashTable the Rehash call does
    // nothing, so buckets there may go on past the limit.
    if (rehashing_ || static_cast<int>(bucket.size()) <= kBucketLimit || BucketCount() >= kMaxBuckets) return;
    Rehash(ClampSize(GrowSize(BucketCount())), 2);
}

bool TBaseHashTable::Contains(const std::string& key) const { return find(bucketOf(key), key) >= 0; }

int TBaseHashTable::firstIndexOf(const Bucket& bucket) {
    if (!totalsValid_) rebuildTotals();
    // The position comes from pointer distance, so the bucket must be an element of buckets_, not
    // a copy.
    const auto at = static_cast<std::size_t>(&bucket - buckets_.data());
    return at == 0 ? 0 : totals_[at - 1];
}

int TBaseHashTable::IndexOf(const std::string& key) {
    const Bucket& bucket = bucketOf(key);
    const int at = find(bucket, key);
    return at < 0 ? -1 : firstIndexOf(bucket) + at;
}

void* TBaseHashTable::GetObject(const std::string& key) const {
    const Bucket& bucket = bucketOf(key);
    const int at = find(bucket, key);
    // Null also comes back for a key stored with a null object; Contains tells the two cases
    // apart.
    return at < 0 ? nullptr : bucket[static_cast<std::size_t>(at)].object;
}

int TBaseHashTable::SetObject(const std::string& key, void* object) {
    Bucket& bucket = bucketOf(key);
    const int at = find(bucket, key);
    if (at < 0) return -1;
    bucket[static_cast<std::size_t>(at)].object = object;
    return firstIndexOf(bucket) + at;
}

void TBaseHashTable::Statistics(std::string& out) const {
    int longest = 0;
    // Starting from a real size matters: a start at 0 would hold Min at 0 whatever the buckets
    // contain.
    int shortest = buckets_.empty() ? 0 : static_cast<int>(buckets_.front().size());
    int spare = 0;
    for (const auto& bucket : buckets_) {
        const int size = static_cast<int>(bucket.size());
        longest = std::max(longest, size);
        shortest = std::min(shortest, size);
        if (size == 0) ++spare;
    }
    out = Format("Count:%d; Buckets:%d; Max:%d; Min:%d; Spare:%d; Rehash:%d", count_, BucketCount(), longest,
                 shortest, spare, rehashes_);
}

void TBaseHashTable::Add(const std::string& key, void* object) {
    Bucket& bucket = bucketOf(key);
    insert(bucket, key, object, false);
    grownIfLong(bucket);
}

void TBaseHashTable::Clear() {
    // The number of buckets and the rehash count stay as they are, and the objects are not freed.
    for (auto& bucket : buckets_) bucket.clear();
    count_ = 0;
    changed();
}

int TBaseHashTable::Remove(const std::string& key) {
    Bucket& bucket = bucketOf(key);
    const int at = find(bucket, key);
    if (at < 0) return -1;
    const int index = firstIndexOf(bucket) + at;
    bucket.erase(bucket.begin() + at);
    --count_;
    changed();
    return index;
}

void TBaseHashTable::AddOrReplace(const std::string& key, void* object) {
    Bucket& bucket = bucketOf(key);
    const int at = find(bucket, key);
    // Among equal keys only the first entry gets the new object. No bucket gets longer, so the
    // growth check is skipped.
    if (at >= 0) {
        bucket[static_cast<std::size_t>(at)].object = object;
        return;
    }
    insert(bucket, key, object, false);
    grownIfLong(bucket);
}

// An 8-bit hash always falls within the fixed 256 buckets, so no mask is needed.
int THashTable::HashOf(const std::string& key) const { return HashCrc8(HashedBytes(key)); }

}  // namespace qwt::wagetax
