// The string hash tables: entries by key and by overall index, duplicates and replacement, the
// fixed 256 buckets of THashTable and the growth of the base table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "wagetax/core/calc/hashtable.h"

namespace qwt::wagetax::test {
namespace {

int objects[4];
void* obj(int i) { return &objects[i]; }

std::string stats(const TBaseHashTable& table) {
    std::string text;
    table.Statistics(text);
    return text;
}

std::vector<std::string> allKeys(TBaseHashTable& table) {
    std::vector<std::string> keys;
    for (int i = 0; i < table.Count(); ++i) {
        std::string key;
        table.KeyOf(i, key);
        keys.push_back(key);
    }
    return keys;
}

TEST(HashTableTest, CrcsMatchTheirKnownCheckValues) {
    // "123456789": CRC-8 (0x07, init 0) is 0xF4; CRC-32 MSB-first with init 0xFFFFFFFF and no
    // final XOR is the complement of the CRC-32/BZIP2 check 0xFC891918.
    EXPECT_EQ(HashCrc8("123456789"), 0xF4);
    EXPECT_EQ(HashCrc32("123456789"), ~0xFC891918u);
    EXPECT_EQ(HashCrc8(""), 0);
    EXPECT_EQ(HashCrc32(""), 0xFFFFFFFFu);
}

TEST(HashTableTest, AddKeepsDuplicatesAndAddOrReplaceReplaces) {
    for (bool base : {false, true}) {
        SCOPED_TRACE(base ? "base table" : "THashTable");
        TBaseHashTable baseTable;
        THashTable fixed;
        TBaseHashTable& table = base ? baseTable : static_cast<TBaseHashTable&>(fixed);

        table.Add("P001", obj(0));
        table.Add("P001", obj(1));
        EXPECT_EQ(table.Count(), 2);
        EXPECT_TRUE(table.Contains("P001"));

        table.AddOrReplace("P002", obj(0));
        table.AddOrReplace("P002", obj(2));
        EXPECT_EQ(table.Count(), 3);
        EXPECT_EQ(table.GetObject("P002"), obj(2));

        // Keys differing only in case are different entries.
        table.Add("p002", obj(3));
        EXPECT_EQ(table.Count(), 4);
        EXPECT_EQ(table.GetObject("p002"), obj(3));
        EXPECT_EQ(table.GetObject("P002"), obj(2));
        EXPECT_EQ(table.GetObject("P003"), nullptr);
        EXPECT_FALSE(table.Contains("p001"));

        // SetObject and Remove on absent keys answer negative and change nothing.
        EXPECT_LT(table.SetObject("none", obj(0)), 0);
        EXPECT_LT(table.Remove("none"), 0);
        EXPECT_EQ(table.Count(), 4);

        // Index and key agree; removing one of the duplicates leaves the other.
        const int at = table.IndexOf("P002");
        ASSERT_GE(at, 0);
        std::string key;
        table.KeyOf(at, key);
        EXPECT_EQ(key, "P002");
        EXPECT_EQ(table.SetObject("P002", obj(1)), at);
        EXPECT_EQ(table.GetObject("P002"), obj(1));
        EXPECT_GE(table.Remove("P001"), 0);
        EXPECT_TRUE(table.Contains("P001"));
        EXPECT_GE(table.Remove("P001"), 0);
        EXPECT_FALSE(table.Contains("P001"));
        EXPECT_EQ(table.Count(), 2);

        table.Clear();
        EXPECT_EQ(table.Count(), 0);
        EXPECT_FALSE(table.Contains("P002"));
    }
}

TEST(HashTableTest, KeyOfOutsideTheEntriesIsEmpty) {
    THashTable table;
    std::string key = "stale";
    table.KeyOf(0, key);
    EXPECT_EQ(key, "");
    table.Add("A", obj(0));
    table.Add("B", obj(1));
    for (int index : {-1, table.Count(), 1000}) {
        key = "stale";
        table.KeyOf(index, key);
        EXPECT_EQ(key, "") << index;
    }
}

TEST(HashTableTest, StatisticsOfAnEmptyTable) {
    THashTable table;
    EXPECT_EQ(stats(table), "Count:0; Buckets:256; Max:0; Min:0; Spare:256; Rehash:0");
}

TEST(HashTableTest, AThousandKeysStayInTheFixedBuckets) {
    THashTable table;
    std::set<std::string> added;
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "NSR" + std::to_string(i * 7919);
        table.Add(key, obj(i % 4));
        added.insert(key);
    }
    EXPECT_EQ(table.Count(), 1000);
    EXPECT_EQ(table.BucketCount(), 256);
    EXPECT_EQ(table.RehashCount(), 0);
    // Every key is found, and the overall index walks each entry exactly once.
    for (const auto& key : added) EXPECT_TRUE(table.Contains(key)) << key;
    const auto keys = allKeys(table);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), added);
    for (int i = 0; i < table.Count(); i += 97) EXPECT_EQ(table.IndexOf(keys[static_cast<std::size_t>(i)]), i);
    // Within a bucket the keys are sorted.
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (table.HashOf(keys[i]) == table.HashOf(keys[i - 1])) {
            EXPECT_LT(keys[i - 1], keys[i]);
        }
}

TEST(HashTableTest, LongKeysAreSampledAndStillDistinct) {
    THashTable table;
    const std::string base(40, 'x');
    // Characters that the sample skips do not change the hash, yet the keys stay apart.
    const std::string a = base + "yA";
    const std::string b = base + "yB";  // 42 bytes: every second one is read, position 41 is not
    EXPECT_EQ(table.HashOf(a), table.HashOf(b));
    table.Add(a, obj(0));
    table.Add(b, obj(1));
    EXPECT_EQ(table.GetObject(a), obj(0));
    EXPECT_EQ(table.GetObject(b), obj(1));
}

TEST(HashTableTest, BaseTableGrowsWhenABucketGetsLong) {
    TBaseHashTable table;
    EXPECT_EQ(table.BucketCount(), 256);
    // Keys that share a bucket of 256 until one holds more than 128.
    std::vector<std::string> sameBucket;
    const int target = table.HashOf("K0");
    for (int i = 0; sameBucket.size() < 129; ++i) {
        const std::string key = "K" + std::to_string(i);
        if (table.HashOf(key) == target) sameBucket.push_back(key);
    }
    for (std::size_t i = 0; i < 128; ++i) table.Add(sameBucket[i], obj(0));
    EXPECT_EQ(table.BucketCount(), 256);
    table.Add(sameBucket[128], obj(1));
    EXPECT_EQ(table.BucketCount(), 65536);
    EXPECT_EQ(table.RehashCount(), 1);
    EXPECT_EQ(table.Count(), 129);
    for (const auto& key : sameBucket) EXPECT_TRUE(table.Contains(key)) << key;
    EXPECT_EQ(table.GetObject(sameBucket[128]), obj(1));
    std::string text = stats(table);
    EXPECT_NE(text.find("Count:129; Buckets:65536;"), std::string::npos) << text;
    EXPECT_NE(text.find("Rehash:1"), std::string::npos) << text;

    // The bucket count is a power of two within 256..1,048,576.
    TBaseHashTable small(3);
    EXPECT_EQ(small.BucketCount(), 256);
    TBaseHashTable odd(1000);
    EXPECT_EQ(odd.BucketCount(), 1024);
    TBaseHashTable huge(1 << 30);
    EXPECT_EQ(huge.BucketCount(), 1048576);
    EXPECT_EQ(huge.GrowSize(huge.BucketCount()), 1048576);
}

TEST(HashTableTest, RehashKeepsDuplicatesInTheirOrder) {
    TBaseHashTable table;
    table.Add("dup", obj(0));
    table.Add("dup", obj(1));  // the newest comes first
    EXPECT_EQ(table.GetObject("dup"), obj(1));
    table.Rehash(4096, 2);
    EXPECT_EQ(table.BucketCount(), 4096);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.GetObject("dup"), obj(1));
    table.Remove("dup");
    EXPECT_EQ(table.GetObject("dup"), obj(0));
}

TEST(HashTableTest, UnsortedBucketsKeepTheOrderAdded) {
    THashTable table;
    // Keys of one bucket, added out of order.
    std::vector<std::string> keys;
    const int target = table.HashOf("Z0");
    for (int i = 0; keys.size() < 3; ++i) {
        const std::string key = "Z" + std::to_string(i);
        if (table.HashOf(key) == target) keys.push_back(key);
    }
    table.SetUnsorted(true);
    table.Add(keys[2], obj(2));
    table.Add(keys[0], obj(0));
    table.Add(keys[1], obj(1));
    EXPECT_EQ(allKeys(table), (std::vector<std::string>{keys[2], keys[0], keys[1]}));
    EXPECT_EQ(table.GetObject(keys[0]), obj(0));
    table.SetUnsorted(false);
    EXPECT_EQ(table.GetObject(keys[1]), obj(1));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(allKeys(table), keys);
}

}  // namespace
}  // namespace qwt::wagetax::test
