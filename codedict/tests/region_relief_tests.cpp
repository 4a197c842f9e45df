// Exemption information: items and natures, the treaty file chosen by the income month, contents
// and treaties, the fixed treaty relief table, missing and damaged files. Exemption information
// by preference type: the enciphered file, matching by flag and income item, natures valid by
// period, failed loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedict/factories_region.h"
#include "codedict/region_relief.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/tests/support/test_host.h"

namespace qwt {
namespace {

using test::DictEnv;
namespace fs = std::filesystem;

// The one nature name shared by the three rows of the fixed treaty table, for contents 10, 11 and
// 12.
constexpr const char* kTreatyNature = "我国对外签订的避免双重征税协定及内地对香港和澳门签订的避免双重征税安排";

using test::writeFile;

// A: two valid natures and one out of force; B: every nature out of force; an item without a
// code and one without natures are left out.
const char* kItems = R"({"jmxxLb":[
  {"jmsxdm":"SXA001","jmsxmc":"甲事项","jmxzLb":[
     {"jmxzdm":"N1","jmxzmc":"性质一","yxbz":"Y"},
     {"jmxzdm":"N2","jmxzmc":"性质二","yxbz":"N"},
     {"jmxzdm":"N3","jmxzmc":"性质三","yxbz":""}]},
  {"jmsxdm":"SXA002","jmsxmc":"乙事项","jmxzLb":[{"jmxzdm":"M1","jmxzmc":"停用性质","yxbz":"N"}]},
  {"jmsxdm":"","jmsxmc":"无代码","jmxzLb":[{"jmxzdm":"X1","jmxzmc":"x","yxbz":"Y"}]},
  {"jmsxdm":"SXA004","jmsxmc":"无性质","jmxzLb":[]},
  {"jmsxdm":"SXA005","jmsxmc":"甲事项","jmxzLb":[{"jmxzdm":"Z1","jmxzmc":"同名","yxbz":"Y"}]}]})";

// Two files built here differ only in the first treaty's code and name, so the code read back
// tells which file was loaded. The texts are pasted in unescaped and must not contain quotes.
std::string treatyFile(const char* treatyCode, const char* treatyName) {
    // Content 11 has a lower-case "y" and still counts as selectable; content 19 is valid but has
    // xybz "N" and is left out. Treaty T9 has yxbz "N": it stays in the full treaty list but not
    // in the list of selectable ones.
    return std::string(R"({"xdnrxxLb":[
      {"yxbz":"Y","xybz":"Y","xdnrmc":"股息条款","xdnrdm":"10","ssyhsxdm":"YH10","ssyhsxmc":"股息优惠","jmjzdm":"01","jmjzmc":"限制税率"},
      {"yxbz":"y","xybz":"Y","xdnrmc":"利息条款","xdnrdm":"11","ssyhsxdm":"YH11","ssyhsxmc":"利息优惠","jmjzdm":"02","jmjzmc":"免税"},
      {"yxbz":"Y","xybz":"N","xdnrmc":"停用条款","xdnrdm":"19","ssyhsxdm":"","ssyhsxmc":"","jmjzdm":"","jmjzmc":""}],
     "ssxdxxLb":[
      {"yxbz":"Y","xybz":"Y","ssxddm":")") +
           treatyCode + R"(","ssxdmc":")" + treatyName + R"("},
      {"yxbz":"N","xybz":"Y","ssxddm":"T9","ssxdmc":"已废止协定"}]})";
}

class ExemptionInfo : public ::testing::Test {
protected:
    // All three files are in place before an instance is made, because instances from make() load
    // during creation. Both treaty files exist, so a wrong choice shows as a wrong treaty code,
    // not as a failed load.
    void SetUp() override {
        configs = DictEnv::get().freshConfigs();
        writeFile(configs + "jmxxGz.dat", kItems);
        writeFile(configs + "ssxdGz.dat", treatyFile("T2019", "旧协定"));
        writeFile(configs + "ssxdGz_2020.dat", treatyFile("T2020", "新协定"));
    }
    ComPtr<TJMXXCodeDict> make() {
        TJMXXNeighbours n;
        // The lambda reads the fixture's month at the time of the call, so a test can change it
        // for an existing instance. It holds this, so the dictionary must not call it after the
        // fixture is gone.
        n.incomeMonth = [this] { return month; };
        return makeCom<TJMXXCodeDict>(n);
    }
    // The text an operation of the interface gives for the arguments.
    template <class M, class... A>
    static std::string call(IJMXXCodeDict* d, M op, const A&... args) {
        // The getters take their output string last, after the arguments. The start value makes a
        // getter that writes nothing fail, even where an empty text is expected.
        std::string out = "<unset>";
        (d->*op)(args..., out);
        return out;
    }
    std::string configs;
    // With this month the 2020 treaty file is used unless a test sets another one.
    std::string month = "202003";
};

TEST_F(ExemptionInfo, TreatyFileFollowsTheIncomeMonth) {
    const struct {
        // The switch lies between 201912, which still uses ssxdGz.dat, and 202001, the first month
        // for ssxdGz_2020.dat.
        const char* month;
        const char* treaty;
    } cases[] = {{"201912", "T2019"}, {"202001", "T2020"}, {"202412", "T2020"}, {"201901", "T2019"}};
    for (const auto& c : cases) {
        // The month has to be set before make(), since the instance picks its treaty file while it
        // is being created.
        month = c.month;
        auto d = make();
        std::string codes;
        d->GetSSXDDMText(codes);
        EXPECT_EQ(codes, std::string(c.treaty) + "\r\nT9\r\n") << c.month;
        EXPECT_TRUE(d->IsLoaded());
    }
    // The month asked for decides the loaded flag; the treaty file stays that of the month in force.
    month = "201912";
    auto d = make();
    d->Update("202001");
    std::string codes;
    d->GetSSXDDMText(codes);
    EXPECT_EQ(codes, "T2019\r\nT9\r\n");
    // The start month is 200006, so 200005 lies one month before it and clears the flag; the start
    // month itself sets it again.
    d->Update("200005");
    EXPECT_FALSE(d->IsLoaded());
    d->Update("200006");
    EXPECT_TRUE(d->IsLoaded());
}

TEST_F(ExemptionInfo, ItemsAndNatures) {
    auto d = make();
    ASSERT_TRUE(d->IsLoaded());
    using D = IJMXXCodeDict;
    // SXA002 belongs to the full list although its only nature is out of force. The item without a
    // code and SXA004, which has no natures, do not appear at all.
    EXPECT_EQ(call(d.get(), &D::GetJMSXDMText), "SXA001\r\nSXA002\r\nSXA005\r\n");
    EXPECT_EQ(call(d.get(), &D::GetJMSXMCText), "甲事项\r\n乙事项\r\n甲事项\r\n");
    EXPECT_EQ(call(d.get(), &D::GetYXJMSXDMText), "SXA001\r\nSXA005\r\n");  // SXA002 has no nature in force
    EXPECT_EQ(call(d.get(), &D::GetYXJMSXMCText), "甲事项\r\n甲事项\r\n");
    const std::string a = "sxa001";  // item codes compare without regard to case
    EXPECT_EQ(call(d.get(), &D::GetJMXZDMText, a), "N1\r\nN2\r\nN3\r\n");
    EXPECT_EQ(call(d.get(), &D::GetJMXZMCText, a), "性质一\r\n性质二\r\n性质三\r\n");
    // N3 has an empty yxbz and counts as in force; just "N" takes a nature out, which removes N2
    // here.
    EXPECT_EQ(call(d.get(), &D::GetYXJMXZDMText, a), "N1\r\nN3\r\n");
    EXPECT_EQ(call(d.get(), &D::GetYXJMXZMCText, a), "性质一\r\n性质三\r\n");
    EXPECT_EQ(call(d.get(), &D::GetYXJMXZDMText, "SXA999"), "");
    EXPECT_EQ(call(d.get(), &D::GetJMSXMCByDM, "SXA002"), "乙事项");
    // The search by name covers only items with a nature in force, so SXA002 is not found,
    // although GetJMSXMCByDM still gives its name.
    EXPECT_EQ(call(d.get(), &D::GetYXJMSXDMByMC, "乙事项"), "");
    // SXA001 and SXA005 share this name; the first one in file order is returned.
    EXPECT_EQ(call(d.get(), &D::GetYXJMSXDMByMC, "甲事项"), "SXA001");
    const std::string n2 = "N2", n3name = "性质三", n2name = "性质二";
    EXPECT_EQ(call(d.get(), &D::GetJMXZMCByDM, a, n2), "性质二");
    EXPECT_EQ(call(d.get(), &D::GetYXJMXZDMByMC, a, n3name), "N3");
    // N2 exists, but it is out of force, so the search by name gives nothing.
    EXPECT_EQ(call(d.get(), &D::GetYXJMXZDMByMC, a, n2name), "");

    // A second load with the same files gives the same lists.
    d->Update("");
    EXPECT_EQ(call(d.get(), &D::GetJMSXDMText), "SXA001\r\nSXA002\r\nSXA005\r\n");
    EXPECT_EQ(call(d.get(), &D::GetXDNRDMText), "10\r\n11\r\n");
}

TEST_F(ExemptionInfo, ContentsAndTreaties) {
    auto d = make();
    using D = IJMXXCodeDict;
    EXPECT_EQ(call(d.get(), &D::GetXDNRDMText), "10\r\n11\r\n");  // "19" is not selectable
    EXPECT_EQ(call(d.get(), &D::GetXDNRMCText), "股息条款\r\n利息条款\r\n");
    EXPECT_EQ(call(d.get(), &D::GetXDNRMCByDM, "11"), "利息条款");
    EXPECT_EQ(call(d.get(), &D::GetXDNRDMByMC, "股息条款"), "10");
    EXPECT_EQ(call(d.get(), &D::GetSSYHSXDMByXDNR, "11"), "YH11");
    EXPECT_EQ(call(d.get(), &D::GetSSYHSXMCByXDNR, "10"), "股息优惠");
    EXPECT_EQ(call(d.get(), &D::GetJMJZDMByXDNR, "11"), "02");
    EXPECT_EQ(call(d.get(), &D::GetJMJZMCByXDNR, "10"), "限制税率");
    // The content was left out by the load, so the searches by content do not find it either.
    EXPECT_EQ(call(d.get(), &D::GetJMJZMCByXDNR, "19"), "");
    // Two lists come from one table: this one keeps the abolished T9, while the GetXY getters
    // leave it out. The search by code below still finds the name of T9.
    EXPECT_EQ(call(d.get(), &D::GetSSXDDMText), "T2020\r\nT9\r\n");
    EXPECT_EQ(call(d.get(), &D::GetXYSSXDDMText), "T2020\r\n");
    EXPECT_EQ(call(d.get(), &D::GetSSXDMCText), "新协定\r\n已废止协定\r\n");
    EXPECT_EQ(call(d.get(), &D::GetXYSSXDMCText), "新协定\r\n");
    EXPECT_EQ(call(d.get(), &D::GetSSXDMCByDM, "T9"), "已废止协定");
    EXPECT_EQ(call(d.get(), &D::GetSSXDDMByMC, "新协定"), "T2020");
    // This code is filled in by a successful load; after a failed first load it is empty.
    EXPECT_EQ(call(d.get(), &D::GetLoadedJMSXDM), "SXA031900042");
    EXPECT_EQ(call(d.get(), &D::GetStartMonth), "200006");
    EXPECT_EQ(call(d.get(), &D::GetLXXDNRDM), "11");
    EXPECT_EQ(call(d.get(), &D::GetGXXDNRDM), "10");
    // The test file has no content 12, so this code does not come from the file.
    EXPECT_EQ(call(d.get(), &D::GetTXQXDNRDM), "12");
    EXPECT_EQ(call(d.get(), &D::GetCJGLJMSXDM), "SXA031900042");
    EXPECT_EQ(call(d.get(), &D::GetCJGLJMSXMC), "残疾、孤老、烈属减征个人所得税");

    // A new instance loads on its own.
    ComPtr<IJMXXCodeDict> other;
    // The new object gives T2020 without a call to Update, so it has both loaded itself and
    // received the source of the month.
    d->NewJMXXCodeDict(other);
    ASSERT_TRUE(other);
    // The cast brings both pointers to the same interface type, so the comparison shows that a
    // second object was made and not the first one handed back.
    EXPECT_NE(static_cast<IJMXXCodeDict*>(d.get()), other.get());
    EXPECT_EQ(call(other.get(), &D::GetXYSSXDDMText), "T2020\r\n");
}

TEST_F(ExemptionInfo, FixedTreatyReliefTable) {
    auto d = make();
    using D = IJMXXCodeDict;
    const std::string c10 = "10", c11 = "11", c12 = "12";
    // The table has one row per content: 10 with SXA031900436 and nature 0005135401, 11 with
    // SXA031900438 and 0005135501, 12 with SXA031900440 and 0005135601. It answers for 12 although
    // the treaty file written here stops at 11.
    EXPECT_EQ(call(d.get(), &D::GetXDJMSXDMByXDNR, c11), "SXA031900438");
    EXPECT_EQ(call(d.get(), &D::GetXDJMSXDMByXDNR2, c12), "SXA031900440");
    EXPECT_EQ(call(d.get(), &D::GetXDJMSXMCByXDNR, c10), "税收协定减免股息所得个人所得税");
    EXPECT_EQ(call(d.get(), &D::GetXDJMSXMCByXDNR2, c11), "税收协定减免利息所得个人所得税");
    EXPECT_EQ(call(d.get(), &D::GetXDJMSXDMByXDNR, "13"), "");
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZDM, c10, std::string("SXA031900436")), "0005135401");
    // Content and item have to belong to the same row: SXA031900438 is the item of content 11, so
    // asking for it under 10 gives nothing.
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZDM2, c10, std::string("SXA031900438")), "");
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZMC, c12, std::string("SXA031900440")), kTreatyNature);
    // Unlike the items read from the file, the codes of this table are compared with regard to
    // case.
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZMC2, c12, std::string("sxa031900440")), "");  // exact
    EXPECT_EQ(call(d.get(), &D::GetXDJMSXMCByDM, c11, std::string("SXA031900438")),
              "税收协定减免利息所得个人所得税");
    EXPECT_EQ(call(d.get(), &D::GetXDJMSXDMByMC, c12, std::string("税收协定减免特许权使用费所得个人所得税")),
              "SXA031900440");
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZDMByMC, c11, std::string("SXA031900438"), kTreatyNature),
              "0005135501");
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZDMByMC, c12, std::string("SXA031900440"), kTreatyNature),
              "0005135601");
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZMCByDM, c10, std::string("SXA031900436"), std::string("0005135401")),
              kTreatyNature);
    // The nature code is that of content 11, so it does not match the row for content 10, although
    // the nature's name is the same in both.
    EXPECT_EQ(call(d.get(), &D::GetXDJMXZMCByDM, c10, std::string("SXA031900436"), std::string("0005135501")),
              "");
}

TEST_F(ExemptionInfo, MissingFilesClearTheLoadedFlag) {
    // The month is 202003, and the load does not fall back on ssxdGz.dat, which is still there:
    // the missing 2020 file clears the flag.
    fs::remove(configs + "ssxdGz_2020.dat");
    auto noTreaty = make();
    EXPECT_FALSE(noTreaty->IsLoaded());
    std::string out;
    noTreaty->GetJMSXDMText(out);
    EXPECT_EQ(out, "SXA001\r\nSXA002\r\nSXA005\r\n");  // the items were read before the treaty file
    noTreaty->GetLoadedJMSXDM(out);
    EXPECT_EQ(out, "");
    noTreaty->GetXDJMSXDMByXDNR("10", out);  // the table's contents come with a treaty load
    EXPECT_EQ(out, "");
    noTreaty->GetXDJMSXDMByXDNR("", out);  // before one, only the empty content matches
    // As long as the contents are blank, an empty search text fits the first row of the table,
    // which is the one for dividends.
    EXPECT_EQ(out, "SXA031900436");
    // The content codes of interest, dividends and royalties come with a treaty load too.
    IJMXXCodeDict* unloaded = noTreaty.get();
    for (auto op : {&IJMXXCodeDict::GetLXXDNRDM, &IJMXXCodeDict::GetGXXDNRDM, &IJMXXCodeDict::GetTXQXDNRDM}) {
        // The start value is set again on each pass, or the text left by the getter before could
        // hide one that writes nothing.
        out = "<unset>";
        (unloaded->*op)(out);
        EXPECT_EQ(out, "");
    }

    // In an empty folder the instance can still be created and asked; the flag is down and the
    // getters called here return empty texts.
    configs = DictEnv::get().freshConfigs();
    auto nothing = make();
    EXPECT_FALSE(nothing->IsLoaded());
    nothing->GetJMSXDMText(out);
    EXPECT_EQ(out, "");
    nothing->GetJMSXMCByDM("SXA001", out);
    EXPECT_EQ(out, "");
    nothing->GetXDNRDMText(out);
    EXPECT_EQ(out, "");
}

TEST_F(ExemptionInfo, DamagedFileKeepsWhatWasLoaded) {
    auto d = make();
    ASSERT_TRUE(d->IsLoaded());
    // The first text is broken JSON, the second is valid JSON without the "jmxxLb" array. Both
    // clear the flag but leave the items of the earlier load in place, so a filled list alone does
    // not prove that the last load went well.
    for (const char* damaged : {"{not json", R"({"jmxx":[]})"}) {
        writeFile(configs + "jmxxGz.dat", damaged);
        d->Update("");
        EXPECT_FALSE(d->IsLoaded()) << damaged;
        std::string out;
        d->GetJMSXDMText(out);
        EXPECT_EQ(out, "SXA001\r\nSXA002\r\nSXA005\r\n");
    }
    // The items file is put right first, so the failure below can come only from the treaty file.
    // That one is valid JSON but an array instead of an object.
    writeFile(configs + "jmxxGz.dat", kItems);
    writeFile(configs + "ssxdGz_2020.dat", "[]");
    d->Update("");
    EXPECT_FALSE(d->IsLoaded());
    std::string codes;
    d->GetSSXDDMText(codes);
    EXPECT_EQ(codes, "T2020\r\nT9\r\n");
}

TEST_F(ExemptionInfo, FactoryInstanceAndShippedFiles) {
    for (const char* name : {"jmxxGz.dat", "ssxdGz.dat", "ssxdGz_2020.dat"}) {
        const std::string shipped = test::appDir() + "/AppModules/RAZERO/Configs/" + name;
        ASSERT_TRUE(fs::exists(shipped)) << name;
        fs::copy_file(shipped, configs + name, fs::copy_options::overwrite_existing);
    }
    auto d = NewJMXXCodeDict();  // the month in force is not known here: the plain treaty file
    ASSERT_TRUE(d);
    // With no source for the month, creating the object does not leave it loaded; the call to
    // Update with a month from the start month on does.
    EXPECT_FALSE(d->IsLoaded());
    d->Update("202001");
    EXPECT_TRUE(d->IsLoaded());
    std::string out;
    d->GetXDNRDMText(out);
    EXPECT_EQ(out, "10\r\n11\r\n12\r\n");
    d->GetYXJMXZDMText("SXA031900438", out);
    // The shipped items file has to agree with the fixed table: this is the nature code the table
    // gives for content 11 with the same item.
    EXPECT_EQ(out, "0005135501\r\n");
}

// ---- by preference type -----------------------------------------------------------------------

// I1 (jmlx 1: flag 0) in category 0100 with one nature valid in 2020 and one out of force; I2
// (flag 1) in 0400; I3 (flag 0) whose only nature is out of force.
const char* kPreferenceItems = R"({"jmxxLb":[
  {"jmsxdm":"I1","jmsxmc":"一号事项","jmlx":"1","sdxmdm":"0100","jmxzLb":[
     {"jmxzdm":"P1","jmxzmc":"二〇年性质","yxbz":"Y","yxqq":"2020-01-01","yxqz":"2020-12-31"},
     {"jmxzdm":"P2","jmxzmc":"停用性质","yxbz":"N","yxqq":"2019-01-01","yxqz":"2099-12-31"},
     {"jmxzdm":"P3","jmxzmc":"长期性质","yxbz":"","yxqq":"2021-01-01 00:00:00","yxqz":"2099-12-31 00:00:00"}]},
  {"jmsxdm":"I2","jmsxmc":"二号事项","jmlx":"2","sdxmdm":"0400","jmxzLb":[
     {"jmxzdm":"Q1","jmxzmc":"劳务性质","yxbz":"Y","yxqq":"2019-01-01","yxqz":"2099-12-31"}]},
  {"jmsxdm":"I3","jmsxmc":"三号事项","jmlx":"1","sdxmdm":"0100","jmxzLb":[
     {"jmxzdm":"R1","jmxzmc":"失效性质","yxbz":"N","yxqq":"2019-01-01","yxqz":"2099-12-31"}]},
  {"jmsxdm":"","jmsxmc":"无代码","jmlx":"1","sdxmdm":"0100","jmxzLb":[
     {"jmxzdm":"S1","jmxzmc":"s","yxbz":"Y","yxqq":"2019-01-01","yxqz":"2099-12-31"}]}]})";

class PreferenceInfo : public ::testing::Test {
protected:
    // The object is created without a file and does not load by itself. The tests first write one
    // with ship() and then call UpdateDict, in that order.
    void SetUp() override {
        configs = DictEnv::get().freshConfigs();
        dict = NewJMXXYHCodeDict();
    }
    // Writes the enciphered dictionary file the way the installation ships it.
    void ship(const std::string& json) {
        auto& env = DictEnv::get();
        // Enciphering needs a file as its source, so the JSON goes through a plain file in the
        // temp folder, which is removed once the enciphered copy lies in Configs.
        const std::string plain = env.tempBase() + "/jmxxyh-plain.json";
        writeFile(plain, json);
        ASSERT_TRUE(env.baseFuncs()->CommonEncryptFile(plain, configs + "JMXXYH.dat", env.fileKey(), 0));
        fs::remove(plain);
    }
    // Gives the code of the last load's error; the failed loads below tell their causes apart by
    // it.
    std::int32_t errorCode() {
        ComPtr<IErrorInfo> e;
        dict->GetErrorInfo(e);
        return e->GetErrorCode();
    }
    std::string configs;
    ComPtr<IJMXXYHCodeDict> dict;
};

TEST_F(PreferenceInfo, MatchingByFlagAndIncomeItem) {
    ship(kPreferenceItems);
    ASSERT_EQ(dict->UpdateDict(0), 0);
    std::string out;
    dict->GetCodesText(out);
    EXPECT_EQ(out, "");  // the rows of the base stay empty

    const struct {
        // The flag follows jmlx: "1" is flag 0 and "2" is flag 1, and flag 2 fits no item. An
        // income item is reduced to its category, its first two digits and "00", so 0101 leads to
        // 0100 and finds I1. An empty income item leaves the category out of the comparison.
        int flag;
        const char* incomeItem;
        const char* codes;
        const char* names;
    } lists[] = {
        {0, "", "I1\r\n", "一号事项\r\n"},  // I3 has no nature in force
        {0, "0101", "I1\r\n", "一号事项\r\n"},
        {0, "0401", "", ""},
        {1, "0402", "I2\r\n", "二号事项\r\n"},
        {1, "", "I2\r\n", "二号事项\r\n"},
        {2, "", "", ""},
    };
    for (const auto& c : lists) {
        dict->GetYHJMSXDMText(c.flag, c.incomeItem, out);
        EXPECT_EQ(out, c.codes) << c.flag << c.incomeItem;
        dict->GetYHJMSXMCText(c.flag, c.incomeItem, out);
        EXPECT_EQ(out, c.names) << c.flag << c.incomeItem;
    }

    // 0 means that an item with this code, flag and category exists, -1 that none does. The code
    // is compared without regard to case and the state of its natures plays no part.
    EXPECT_EQ(dict->VerifyJMSXDM(0, "0101", "I1"), 0);
    EXPECT_EQ(dict->VerifyJMSXDM(0, "0101", "i3"), 0);  // out of force still exists
    // I1 has flag 0, so the right code and category are not enough.
    EXPECT_EQ(dict->VerifyJMSXDM(1, "0101", "I1"), -1);
    EXPECT_EQ(dict->VerifyJMSXDM(0, "0401", "I2"), -1);
    EXPECT_EQ(dict->VerifyJMSXDM(1, "0401", "I2"), 0);
    // The lists above accept an empty income item, but this check does not: the category built
    // from it is "00", which matches no item.
    EXPECT_EQ(dict->VerifyJMSXDM(0, "", "I1"), -1);  // an empty income item has category "00"

    // P3 is listed because an empty yxbz counts as in force. The dates play no part in this
    // getter: P1 ended in 2020 and P3 began in 2021, yet both appear.
    dict->GetYHYXJMXZDMText(0, "0102", "I1", out);
    EXPECT_EQ(out, "P1\r\nP3\r\n");
    dict->GetYHYXJMXZMCText(0, "0102", "I1", out);
    EXPECT_EQ(out, "二〇年性质\r\n长期性质\r\n");
    // The getters without YX in their name also give natures out of force, so P2 comes back
    // between the other two, in file order.
    dict->GetYHJMXZDMText(0, "0102", "I1", out);
    EXPECT_EQ(out, "P1\r\nP2\r\nP3\r\n");
    dict->GetYHJMXZMCText(0, "0102", "I1", out);
    EXPECT_EQ(out, "二〇年性质\r\n停用性质\r\n长期性质\r\n");
    // The item exists but has flag 0, so under flag 1 it has no natures to show.
    dict->GetYHJMXZDMText(1, "0102", "I1", out);
    EXPECT_EQ(out, "");
    // This search takes neither flag nor category and ignores case.
    dict->GetYHJMSXMCByDM("i2", out);
    EXPECT_EQ(out, "二号事项");
    dict->GetYHJMSXDMByMC("三号事项", out);
    // The only nature of I3 is out of force, so its name leads to no code, although VerifyJMSXDM
    // accepts the item.
    EXPECT_EQ(out, "");
    dict->GetYHJMSXDMByMC("一号事项", out);
    EXPECT_EQ(out, "I1");
    // From code to name the state does not matter and P2 is found; from name to code, below, just
    // natures in force are searched.
    dict->GetYHJMXZMCByDM(0, "0100", "I1", "P2", out);
    EXPECT_EQ(out, "停用性质");
    dict->GetYHYXJMXZDMByMC(0, "0100", "I1", "长期性质", out);
    EXPECT_EQ(out, "P3");
    dict->GetYHYXJMXZDMByMC(0, "0100", "I1", "停用性质", out);
    EXPECT_EQ(out, "");
}

TEST_F(PreferenceInfo, NaturesValidByPeriod) {
    ship(kPreferenceItems);
    ASSERT_EQ(dict->UpdateDict(0), 0);
    const struct {
        // A nature counts if its validity and the period share at least one day, with both ends
        // included. The second case touches P1 on its first day, 2020-01-01. The third touches P1
        // on its last day and P3 on its first, although the dates of P3 also carry a time.
        const char* start;
        const char* end;
        const char* natureCodes;
        const char* items;
    } cases[] = {
        {"2020-06-01", "2020-06-30", "P1\r\n", "I1\r\n"},
        {"2019-12-01", "2020-01-01", "P1\r\n", "I1\r\n"},
        {"2020-12-31", "2021-01-01", "P1\r\nP3\r\n", "I1\r\n"},
        {"2021-01-01", "2021-01-31", "P3\r\n", "I1\r\n"},
        {"2019-01-01", "2019-12-31", "", ""},  // P2 is out of force
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ".." + c.end);
        std::string out;
        dict->GetQJJMXZDMText(0, "0100", "I1", c.start, c.end, out);
        EXPECT_EQ(out, c.natureCodes);
        // An item is listed if at least one of its natures fits the period. I3 has the same flag
        // and category, and its dates cover the cases, but its nature is out of force, so it does
        // not appear.
        dict->GetQJJMSXDMText(0, "0100", c.start, c.end, out);
        EXPECT_EQ(out, c.items);
    }
    std::string out;
    dict->GetQJJMXZMCText(0, "0100", "I1", "2020-06-01", "2020-06-30", out);
    EXPECT_EQ(out, "二〇年性质\r\n");
    // With an empty income item the category is again left out, so flag 1 alone leads to I2.
    dict->GetQJJMSXMCText(1, "", "2020-06-01", "2020-06-30", out);
    EXPECT_EQ(out, "二号事项\r\n");
}

TEST_F(PreferenceInfo, FailedLoadsKeepTheItems) {
    // Nothing has been shipped yet, so this is the missing file, which has its own error code,
    // 2000005.
    EXPECT_EQ(dict->UpdateDict(0), -1);  // no file
    EXPECT_EQ(errorCode(), 2000005);

    ship(kPreferenceItems);
    ASSERT_EQ(dict->UpdateDict(0), 0);
    // The text is enciphered with the right key and fails only when it is parsed, hence the other
    // code, 1000001.
    ship("not json at all");
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_EQ(errorCode(), 1000001);
    std::string out;
    dict->GetYHJMSXDMText(0, "", out);
    // The items of the good load survive the failed one, so the return value of UpdateDict is what
    // tells whether they are current.
    EXPECT_EQ(out, "I1\r\n");

    // A file enciphered with another key cannot be read.
    auto& env = DictEnv::get();
    const std::string plain = env.tempBase() + "/jmxxyh-other.json";
    writeFile(plain, kPreferenceItems);
    // The file is written here and not through ship(), because ship() uses the installation's key.
    // The JSON is valid, so the wrong key alone makes the load fail.
    ASSERT_TRUE(env.baseFuncs()->CommonEncryptFile(plain, configs + "JMXXYH.dat", "another-key", 0));
    EXPECT_EQ(dict->UpdateDict(0), -1);
    dict->GetYHJMSXDMText(0, "", out);
    EXPECT_EQ(out, "I1\r\n");
}

}  // namespace
}  // namespace qwt
