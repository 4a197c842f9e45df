// The residence-address tree: municipalities, cities without districts, the special
// administrative regions, streets, code checks, the province-and-city list, loads from the files
// and the rules, and look-ups that run while a new tree is being built.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "codedict/factories_deduct.h"
#include "codedict/tests/dict_checks.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

using test::DictEnv;

constexpr const char* kRegions = R"({"gzLb":[
    {"dm":"110000","mc":"北京市","sjdm":"","jc":"1","xybz":"Y"},
    {"dm":"110101","mc":"东城区","sjdm":"110000","jc":"3","xybz":"Y"},
    {"dm":"440000","mc":"广东省","jc":"1","xybz":"Y"},
    {"dm":"440300","mc":"深圳市","sjdm":"440000","jc":"2","xybz":"Y"},
    {"dm":"440100","mc":"广州市","sjdm":"440000","jc":"2","xybz":"Y"},
    {"dm":"440106","mc":" 天河区 ","sjdm":"440100","jc":"3","xybz":"Y"},
    {"dm":"810000","mc":"香港特别行政区","jc":"1","xybz":"Y"},
    {"dm":"990101","mc":"无处安放区","sjdm":"990100","jc":"3","xybz":"Y"},
    {"dm":"99010","mc":"短码区","sjdm":"990100","jc":"3","xybz":"Y"},
    {"dm":"120000","mc":"","jc":"1","xybz":"Y"}]})";

constexpr const char* kStreets = R"({"gzLb":[
    {"dm":"110101001","mc":"东华门街道","xzqhszdm":"110101","xybz":"Y"},
    {"dm":"440300001","mc":"南头街道","xzqhszdm":"440300","xybz":"Y"},
    {"dm":"440106001","mc":"五山街道","xzqhszdm":"440106","xybz":"Y"},
    {"dm":"990101001","mc":"无处街道","xzqhszdm":"990101","xybz":"Y"},
    {"dm":"440106002","mc":"无区街道","xzqhszdm":"","xybz":"Y"}]})";

std::string lines(const std::string& text) { return replaceAll(text, "\r\n", "|"); }

class DeductJzdz : public test::AgentDictTest {
protected:
    // A loaded dictionary over the files of the Configs folder.
    ComPtr<IJZDZCodeDict> loaded(const std::string& regions, const std::string& streets) {
        writeConfig("jzdzGz.dat", regions);
        writeConfig("jdxzGz.dat", streets);
        auto d = NewJZDZCodeDict();
        EXPECT_EQ(d->UpdateDict(0), 0);
        EXPECT_EQ(d->WaitForUpdate(), 0);
        return d;
    }
};

template <class Op, class... A>
std::string ask(IJZDZCodeDict* d, Op op, const A&... args) {
    std::string out = "<unset>";
    (d->*op)(std::string(args)..., out);
    return lines(out);
}

std::string list(IJZDZCodeDict* d, void (IJZDZCodeDict::*op)(std::string&)) {
    std::string out = "<unset>";
    (d->*op)(out);
    return lines(out);
}

TEST_F(DeductJzdz, LevelsOfMunicipalitiesCitiesAndSpecialRegions) {
    auto d = loaded(kRegions, kStreets);
    IJZDZCodeDict* p = d.get();
    EXPECT_EQ(list(p, &IJZDZCodeDict::GetProvinceNameList), "北京市|广东省|香港特别行政区|");
    EXPECT_EQ(list(p, &IJZDZCodeDict::GetProvinceCodeList), "110000|440000|810000|");
    // A municipality is its own city level.
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetCityNameList, "北京市"), "北京市|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetDistrictNameList, "北京市", "北京市"), "东城区|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetDistrictCodeByName, "北京市", "北京市", "东城区"), "110101");
    // A province with cities of level 2 has no city copying itself.
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetCityCodeList, "广东省"), "440300|440100|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetCityNameByCode, "440000", "440100"), "广州市");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetCityCodeByName, "广东省", "深圳市"), "440300");
    // A city without districts is its own district; names are read trimmed.
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetDistrictCodeList, "广东省", "深圳市"), "440300|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetDistrictNameList, "广东省", "广州市"), "天河区|");
    // A special administrative region is its own city and district.
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetCityNameList, "香港特别行政区"), "香港特别行政区|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetDistrictNameList, "香港特别行政区", "香港特别行政区"),
              "香港特别行政区|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetDistrictNameByCode, "810000", "810000", "810000"),
              "香港特别行政区");
    EXPECT_EQ(list(p, &IJZDZCodeDict::GetProvincesCodeListWithoutGAT), "110000|440000|");
    EXPECT_EQ(list(p, &IJZDZCodeDict::GetProvincesNameListWithoutGAT), "北京市|广东省|");
    // Misses at any step are empty.
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetProvinceCodeByName, "上海市"), "");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetCityCodeByName, "广东省", "东城区"), "");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetDistrictCodeList, "北京市", "广州市"), "");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetProvinceNameByCode, "120000"), "");  // a row without a name
}

TEST_F(DeductJzdz, StreetsAndAddressCodes) {
    auto d = loaded(kRegions, kStreets);
    IJZDZCodeDict* p = d.get();
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetStreetNameList, "北京市", "北京市", "东城区"), "东华门街道|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetStreetCodeByName, "广东省", "广州市", "天河区", "五山街道"),
              "440106001");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetStreetNameByCode, "110000", "110000", "110101", "110101001"),
              "东华门街道");
    // A street of a city without districts hangs on the district copying the city.
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetStreetNameList, "广东省", "深圳市", "深圳市"), "南头街道|");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetStreetCodeList, "广东省", "深圳市", "深圳市"), "440300001|");

    const std::pair<const char*, bool> codes[] = {
        {"110101", true},      // a region
        {"990101", true},      // a region that fits nowhere in the tree is still a region code
        {"11010", false},      // five characters: never
        {"99010", false},      // never, even when a region carries that code
        {"110101001", true},   // a street
        {"990101001", true},   // a street without a place in the tree
        {"440106002", false},  // a street without a district was not read
        {"1101010", false},    // seven characters are looked up among the streets
        {"", false},
    };
    for (const auto& [code, expected] : codes) EXPECT_EQ(p->AddressCodeExist(code), expected) << code;
}

TEST_F(DeductJzdz, ProvinceAndCityListHasTheFiveCitiesOnceAfterTheProvinces) {
    auto d = loaded(kRegions, kStreets);
    ASSERT_EQ(d->UpdateDict(0), 0);
    ASSERT_EQ(d->UpdateDict(0), 0);
    ASSERT_EQ(d->WaitForUpdate(), 0);
    IJZDZCodeDict* p = d.get();
    EXPECT_EQ(list(p, &IJZDZCodeDict::GetProvinceAndCityCodeList),
              "110000|440000|810000|440300|210200|370200|330200|350200|");
    EXPECT_EQ(list(p, &IJZDZCodeDict::GetProvinceAndCityNameList),
              "北京市|广东省|香港特别行政区|深圳市|大连市|青岛市|宁波市|厦门市|");
    // 青岛市 is listed although no province 370000 exists.
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetProvinceAndCityNameByCode, "370200"), "青岛市");
    EXPECT_EQ(ask(p, &IJZDZCodeDict::GetProvinceAndCityCodeByName, "厦门市"), "350200");
}

TEST_F(DeductJzdz, MissingDataLeavesEverythingEmptyButTheLoadStarts) {
    auto d = NewJZDZCodeDict();
    EXPECT_EQ(d->UpdateDict(0), 0);    // only starts the build
    EXPECT_EQ(d->WaitForUpdate(), -1);  // which finds no regions
    EXPECT_EQ(list(d.get(), &IJZDZCodeDict::GetProvinceAndCityCodeList), "");
    EXPECT_FALSE(d->AddressCodeExist("110101"));

    // Regions without streets: the tree stands, no street is known.
    writeConfig("jzdzGz.dat", kRegions);
    EXPECT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(d->WaitForUpdate(), -1);
    EXPECT_EQ(list(d.get(), &IJZDZCodeDict::GetProvinceCodeList), "110000|440000|810000|");
    EXPECT_FALSE(d->AddressCodeExist("110101001"));

    d->Clear();
    EXPECT_EQ(list(d.get(), &IJZDZCodeDict::GetProvinceCodeList), "");
}

TEST_F(DeductJzdz, ListsFromTheRulesWhenNoFileIsThere) {
    DictEnv::get().addRule("jzdzGz", 7, kRegions, "2024-01-01");
    DictEnv::get().addRule("jdxzGz", 7, kStreets, "2024-01-01");
    auto d = NewJZDZCodeDict();
    ASSERT_EQ(d->UpdateDict(0), 0);
    ASSERT_EQ(d->WaitForUpdate(), 0);
    EXPECT_TRUE(d->AddressCodeExist("440106001"));
    std::string out;
    d->GetStreetNameList("广东省", "广州市", "天河区", out);
    EXPECT_EQ(out, "五山街道\r\n");
}

constexpr int kStreetsPerDistrict = 100;

// Regions of Count (at most 90) provinces, each with one city of level 2 and one district under
// it, and kStreetsPerDistrict streets per district; every name carries Tag so that two loads can
// be told apart.
std::pair<std::string, std::string> generation(int count, const std::string& tag) {
    std::vector<std::string> regions, streets;
    for (int i = 0; i < count && i < 90; ++i) {
        const std::string n = std::to_string(i);
        const std::string p = std::to_string(10 + i) + "0000";
        const std::string c = p.substr(0, 2) + "0100";
        const std::string dc = p.substr(0, 2) + "0101";
        regions.push_back(R"({"dm":")" + p + R"(","mc":"省)" + tag + n + R"(","jc":"1"})");
        regions.push_back(R"({"dm":")" + c + R"(","mc":"市)" + tag + n + R"(","sjdm":")" + p + R"(","jc":"2"})");
        regions.push_back(R"({"dm":")" + dc + R"(","mc":"区)" + tag + n + R"(","sjdm":")" + c + R"(","jc":"3"})");
        for (int s = 0; s < kStreetsPerDistrict; ++s)
            streets.push_back(R"({"dm":")" + dc + std::to_string(100 + s) + R"(","mc":"街道)" + tag +
                              std::to_string(s) + R"(","xzqhszdm":")" + dc + R"("})");
    }
    return {R"({"gzLb":[)" + join(regions, ",") + "]}", R"({"gzLb":[)" + join(streets, ",") + "]}"};
}

TEST_F(DeductJzdz, LookUpsDuringARebuildSeeOneWholeTree) {
    auto [oldRegions, oldStreets] = generation(3, "旧");
    auto [newRegions, newStreets] = generation(90, "新");
    auto d = loaded(oldRegions, oldStreets);
    std::string oldProvinces, oldDistrict;
    d->GetProvinceNameList(oldProvinces);
    d->GetDistrictNameList("省旧0", "市旧0", oldDistrict);
    ASSERT_EQ(oldDistrict, "区旧0\r\n");

    writeConfig("jzdzGz.dat", newRegions);
    writeConfig("jdxzGz.dat", newStreets);

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0}, sawNew{0};
    std::string failure;
    std::thread reader([&] {
        do {
            std::string provinces, district, streets;
            d->GetProvinceNameList(provinces);
            const bool isNew = provinces != oldProvinces;
            const std::string tag = isNew ? "新" : "旧";
            d->GetDistrictNameList("省" + tag + "0", "市" + tag + "0", district);
            d->GetStreetCodeList("省" + tag + "0", "市" + tag + "0", "区" + tag + "0", streets);
            // The other tree may have been swapped in between two calls; only a wrong shape of
            // either tree is a failure.
            const int count = static_cast<int>(split(provinces, "\r\n", true).size());
            if (count != 3 && count != 90) failure = "province list of " + std::to_string(count);
            if (!district.empty() && district != "区旧0\r\n" && district != "区新0\r\n") failure = "district " + district;
            if (!streets.empty() && split(streets, "\r\n", true).size() != static_cast<std::size_t>(kStreetsPerDistrict)) failure = "streets";
            if (isNew) ++sawNew;
            ++rounds;
        } while (!done.load() && failure.empty());
    });
    ASSERT_EQ(d->UpdateDict(0), 0);
    EXPECT_EQ(d->WaitForUpdate(), 0);
    done = true;
    reader.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(rounds.load(), 0);

    std::string provinces, district;
    d->GetProvinceNameList(provinces);
    EXPECT_EQ(split(provinces, "\r\n", true).size(), 90u);
    d->GetDistrictNameList("省新89", "市新89", district);
    EXPECT_EQ(district, "区新89\r\n");
    EXPECT_TRUE(d->AddressCodeExist("990101199"));
}

TEST_F(DeductJzdz, LoadsRunInOrderAndAPendingBuildDoesNotOutliveTheDictionary) {
    auto [firstRegions, firstStreets] = generation(90, "甲");
    auto [secondRegions, secondStreets] = generation(2, "乙");
    writeConfig("jzdzGz.dat", firstRegions);
    writeConfig("jdxzGz.dat", firstStreets);
    auto d = NewJZDZCodeDict();
    ASSERT_EQ(d->UpdateDict(0), 0);
    writeConfig("jzdzGz.dat", secondRegions);
    writeConfig("jdxzGz.dat", secondStreets);
    ASSERT_EQ(d->UpdateDict(0), 0);  // read now, built after the first
    ASSERT_EQ(d->WaitForUpdate(), 0);
    std::string provinces;
    d->GetProvinceNameList(provinces);
    EXPECT_EQ(provinces, "省乙0\r\n省乙1\r\n");

    // Freed while building: the worker finishes or stops, and is joined.
    auto busy = NewJZDZCodeDict();
    ASSERT_EQ(busy->UpdateDict(0), 0);
    busy = nullptr;
}

}  // namespace
}  // namespace qwt
