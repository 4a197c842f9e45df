// The dictionary base: look-ups, list texts, the rules table with its fallbacks, the plain and
// the encrypted dictionary files, and the default loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <fstream>

#include "codedict/dictbase.h"
#include "codedict/tests/dict_env.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/tests/support/folderwatch.h"

namespace qwt {
namespace {

using test::DictEnv;

// A rules-based dictionary as the later lists are: member names "dm"/"mc", array "list".
class TRulesDict : public TBaseCodeDict {
    // Its alias, when an alias key is given, comes from a third member of each array element.
    QWT_CLASS_NAME(TRulesDict)
public:
    // The type id "testGz" is what the tests below pass to addRule and use as the name of the
    // plain file. An empty aliasKey makes a load use the names as aliases; "jc" takes them from
    // that member instead.
    explicit TRulesDict(std::string aliasKey = {}) : TBaseCodeDict("测试字典", "testGz", "dm", "mc", std::move(aliasKey)) {}
    // Sets rows without any load. Clearing first and then adding in order makes each row's index
    // its place in the list, so the third row is index 2.
    void fill(std::initializer_list<std::array<const char*, 3>> rows) {
        Clear();
        for (const auto& r : rows) addRow(r[0], r[1], r[2]);
    }

protected:
    // Passes the parser's result straight on: the tests see 0 for a list that was read, even an
    // empty one, and -1 for a failure.
    std::int32_t DoUpdateDict(std::int32_t) override { return PraseGzxx("list"); }
};

// The base's own load: no source.
class TNoSourceDict : public TBaseCodeDict {
public:
    // DoUpdateDict is not overridden, so UpdateDict runs the base's own version.
    TNoSourceDict() : TBaseCodeDict("无来源", "none") {}
};

// Calls one look-up through a member pointer. The marker text in out tells a look-up that wrote an
// empty result from one that wrote nothing at all.
std::string text(IBaseCodeDict* d, void (IBaseCodeDict::*op)(const std::string&, std::string&), const char* arg) {
    std::string out = "<unset>";
    (d->*op)(arg, out);
    return out;
}

TEST(DictBase, LookUpsInEveryDirectionIgnoreCase) {
    auto d = makeCom<TRulesDict>();
    d->fill({{"A1", "Alpha", "AL"}, {"b2", "Beta", "BE"}, {"C3", "中文名", "别名"}});
    IBaseCodeDict* dict = d.get();
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetCodeByName, "alpha"), "A1");
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetNameByCode, "B2"), "Beta");
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetAliasByCode, "a1"), "AL");
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetCodeByNameEx, "be"), "b2");       // by alias
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetCodeByNameEx, "nowhere"), "");    // not even a default
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetCodeByAny, "别名"), "C3");
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetCodeByAny, "c3"), "中文名");      // a code gives the name
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetCodeByAny, "x"), "");
    // Indexes are zero-based and follow the order of fill; a text that is not there gives -1.
    EXPECT_EQ(dict->IndexOfCode("C3"), 2);
    EXPECT_EQ(dict->IndexOfName("BETA"), 1);
    EXPECT_EQ(dict->IndexOfAlias("al"), 0);
    EXPECT_EQ(dict->IndexOfCode("zz"), -1);
    EXPECT_EQ(text(dict, &IBaseCodeDict::GetNameByCode, "zz"), "");
}

TEST(DictBase, ListTextsEndEveryEntryWithCrLf) {
    auto d = makeCom<TRulesDict>();
    // The old content must be overwritten even when the dictionary has no rows.
    std::string out = "x";
    d->GetCodesText(out);
    EXPECT_EQ(out, "");
    d->fill({{"01", "一", "壹"}});
    d->GetCodesText(out);
    EXPECT_EQ(out, "01\r\n");
    // The second fill replaces the first, so "01" must not turn up twice in the texts below.
    d->fill({{"01", "一", "壹"}, {"02", "二", "贰"}});
    d->GetNamesText(out);
    EXPECT_EQ(out, "一\r\n二\r\n");
    d->GetAliasesText(out);
    EXPECT_EQ(out, "壹\r\n贰\r\n");
}

// Both entries are kept, but a look-up that ignores case returns the lower index, here 0. Reading
// past either end gives an empty text instead of failing.
TEST(DictBase, FirstOfEqualTextsWins) {
    THashedStrings list;
    list.add("abc");
    list.add("ABC");
    EXPECT_EQ(list.indexOf("Abc"), 0);
    EXPECT_EQ(list.at(5), "");
    EXPECT_EQ(list.at(-1), "");
}

// A blank separates like a comma, so "a b,c" has three items. Blanks next to a comma add nothing:
// in the quoted case the leading blank is skipped, the doubled quote becomes one, and the blank
// before the comma makes no item, which leaves two. Two commas in a row do give an empty item.
TEST(DictBase, CommaTextSplitsAtCommasBlanksAndKeepsQuotedText) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"", {}},
        {"a,b", {"a", "b"}},
        {"a b,c", {"a", "b", "c"}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},  // blanks after the last comma: no empty element
        {" \"q\"\"x\" , b", {"q\"x", "b"}},
        {"转让财产,其他", {"转让财产", "其他"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
}

// A failed load returns -1 and leaves code and message in the dictionary's error object. Asking
// for that object again must hand out the same one, hence the pointer comparison.
TEST(DictBase, BaseLoadWithoutSourceRecordsMissingFile) {
    auto d = makeCom<TNoSourceDict>();
    EXPECT_EQ(d->UpdateDict(0), -1);
    ComPtr<IErrorInfo> err;
    d->GetErrorInfo(err);
    EXPECT_EQ(err->GetErrorCode(), 2000005);
    std::string msg;
    err->GetErrorMsg(msg);
    EXPECT_EQ(msg, "编码字典[无来源]配置文件不存在！");
    ComPtr<IErrorInfo> again;
    d->GetErrorInfo(again);
    EXPECT_EQ(err.get(), again.get());
    std::string name, key;
    d->GetDictName(name);
    d->GetDictKey(key);
    EXPECT_EQ(name, "无来源");
    EXPECT_EQ(key, "none");
}

class DictBaseDb : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test reaches the rules
        // table without a database.
        ASSERT_TRUE(DictEnv::get().hasDatabase()) << "the database component (dbhub.so) is missing from the program folder the build assembles";
        // The environment is one shared object, so rows of an earlier test would otherwise decide
        // the look-ups of the next.
        DictEnv::get().clearRules();
        DictEnv::get().setAgent(7, "K0007");
    }
    DictEnv& env() { return DictEnv::get(); }
};

// Agent 8's row is newer, so choosing by date alone would return "other".
TEST_F(DictBaseDb, RulesOfTheAgentComeFirst) {
    env().addRule("testGz", 7, "own", "2024-01-01");
    env().addRule("testGz", 8, "other", "2025-01-01");
    EXPECT_EQ(TCodeDict::GetConfigJOSN("testGz", 7), "own");
}

// The fallback to other agents depends on the agent having no rows at all. Agent 7 has one, though
// of another type, so the result is empty rather than "other".
TEST_F(DictBaseDb, AgentWithOtherRulesGetsNoneOfAnotherAgent) {
    env().addRule("otherGz", 7, "{}", "2024-01-01");
    env().addRule("testGz", 8, "other", "2025-01-01");
    EXPECT_EQ(TCodeDict::GetConfigJOSN("testGz", 7), "");
}

// Agent 7 has no rows, so the newest row of the asked type wins: 2025-06-01 beats 2024-01-01, and
// the 2026 row does not count because its type differs.
TEST_F(DictBaseDb, AgentWithoutRulesGetsTheNewestOfTheType) {
    env().addRule("testGz", 8, "older", "2024-01-01");
    env().addRule("testGz", 9, "newest", "2025-06-01");
    env().addRule("elseGz", 10, "unrelated", "2026-01-01");
    EXPECT_EQ(TCodeDict::GetConfigJOSN("testGz", 7), "newest");
    EXPECT_EQ(TCodeDict::GetConfigJOSN("missingGz", 7), "");
}

// Spliced into the statement, this text would make the condition true for every row and return
// "own". Bound as a value it matches no type.
TEST_F(DictBaseDb, QuotesInTheTypeIdCannotChangeTheStatement) {
    env().addRule("testGz", 7, "own", "2024-01-01");
    EXPECT_EQ(TCodeDict::GetConfigJOSN("x' OR '1'='1", 7), "");
    EXPECT_EQ(TCodeDict::GetConfigJOSN("testGz", 7), "own");
}

TEST_F(DictBaseDb, PraseGzxxFillsRowsFromTheRulesArray) {
    // The blanks around the JSON must not disturb the parser. The second element lacks "jc", which
    // gives an empty alias below, not the name.
    env().addRule("testGz", 7, R"( {"list":[{"dm":"01","mc":"甲","jc":"A"},{"dm":"02","mc":"乙"}]} )", "2024-01-01");
    auto plain = makeCom<TRulesDict>();
    ASSERT_EQ(plain->UpdateDict(0), 0);
    std::string out;
    plain->GetAliasesText(out);
    EXPECT_EQ(out, "甲\r\n乙\r\n");  // no alias key: aliases are the names

    auto aliased = makeCom<TRulesDict>("jc");
    ASSERT_EQ(aliased->UpdateDict(0), 0);
    aliased->GetAliasByCode("01", out);
    EXPECT_EQ(out, "A");
    aliased->GetAliasByCode("02", out);
    EXPECT_EQ(out, "");
    // A second load replaces the rows.
    ASSERT_EQ(aliased->UpdateDict(0), 0);
    aliased->GetCodesText(out);
    EXPECT_EQ(out, "01\r\n02\r\n");
}

TEST_F(DictBaseDb, PraseGzxxFailuresLeaveTheDictionaryEmpty) {
    auto d = makeCom<TRulesDict>();
    env().addRule("testGz", 7, R"({"list":[{"dm":"01","mc":"甲"}]})", "2024-01-01");
    // A good load comes first so that each failure below has rows to remove.
    ASSERT_EQ(d->UpdateDict(0), 0);
    struct Case {
        const char* gzxx;
    } cases[] = {{""}, {"not json"}, {R"({"list":{"dm":"01"}})"}, {R"({"other":[]})"}};
    // The table is not cleared between cases, so each result depends on the text added last being
    // read, not the valid one above, although all carry the same date.
    for (const auto& c : cases) {
        env().addRule("testGz", 7, c.gzxx, "2024-01-01");
        EXPECT_EQ(d->UpdateDict(0), -1) << c.gzxx;
        std::string out = "x";
        d->GetCodesText(out);
        EXPECT_EQ(out, "") << c.gzxx;
    }
    env().addRule("testGz", 7, R"({"list":[]})", "2024-01-01");
    EXPECT_EQ(d->UpdateDict(0), 0);
}

TEST_F(DictBaseDb, JsonFromThePlainFileBeforeTheRules) {
    auto configs = env().freshConfigs();
    env().addRule("testGz", 7, R"({"from":"rules"})", "2024-01-01");
    auto d = makeCom<TRulesDict>();
    EXPECT_EQ(d->GetConfigJSonEx("testGz", 7).value("from", ""), "rules");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next line reads it.
    std::ofstream(configs + "testGz.dat") << R"({"from":"file"})";
    EXPECT_EQ(d->GetConfigJSonEx("testGz", 7).value("from", ""), "file");
    // Opening the stream truncates the file. Text that cannot be parsed counts as no file, and the
    // rules answer again.
    std::ofstream(configs + "testGz.dat") << "damaged";
    EXPECT_EQ(d->GetConfigJSonEx("testGz", 7).value("from", ""), "rules");
    EXPECT_TRUE(d->GetConfigJSonEx("missingGz", 7).is_null());
}

TEST_F(DictBaseDb, EncryptedFileIsReadWithTheFileKeyAndNoPlainCopyStays) {
    auto configs = env().freshConfigs();
    const std::string plain = env().tempBase() + "/plain.json";
    std::ofstream(plain) << R"({"地址":"中文"})";
    ASSERT_TRUE(env().baseFuncs()->CommonEncryptFile(plain, configs + "AppDownLoad.dat", env().fileKey(), 0));
    test::FolderWatch temp(env().tempBase() + "/program/Temp");
    ASSERT_TRUE(temp.ok());
    EXPECT_EQ(TCodeDict::GetConfigDecrypted("AppDownLoad"), R"({"地址":"中文"})");
    EXPECT_EQ(temp.made(), std::vector<std::string>{}) << "deciphered in memory, never into a file";
    ASSERT_TRUE(env().baseFuncs()->CommonEncryptFile(plain, configs + "WrongKey.dat", "another key", 0));
    EXPECT_EQ(TCodeDict::GetConfigDecrypted("WrongKey"), "");
    EXPECT_EQ(TCodeDict::GetConfigDecrypted("Missing"), "");
    std::size_t leftovers = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(env().tempBase() + "/program"))
        if (e.path().extension() == ".~tmp") ++leftovers;
    EXPECT_EQ(leftovers, 0u);
}

}  // namespace
}  // namespace qwt
