// The lists of the list factory, reached through the real service library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/tollhouse/tests/support.h"

using namespace qwt;
using namespace tollhouse_test;
namespace fs = std::filesystem;

namespace {

// Checks the class, named-string and plain string lists that the list factory hands out, by
// calling nothing but their interfaces. The fixture fetches the factory before each test and drops
// it afterwards, and every test asks it for new lists of its own. Most checks turn on positions:
// deleting shifts later entries down, look-ups by name must follow, and an index outside the list
// yields null or empty text and changes nothing. The table-driven text tests reuse one list for
// all their cases, so they also show that a new text replaces the previous items.
class ListsTest : public FactoryTest {
protected:
    void SetUp() override {
        FactoryTest::SetUp();
        factory->GetListFactory(lists);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test calls
        // through a null factory.
        ASSERT_TRUE(lists);
    }
    void TearDown() override {
        // Released in the reverse order of SetUp, so the fixture holds no list factory while the
        // base class tears down its own part.
        lists = nullptr;
        FactoryTest::TearDown();
    }
    std::vector<std::string> items(const ComPtr<IStringList>& l) {
        // Sized first, because GetString writes into an existing string; an empty list gives an
        // empty vector and the loop never runs.
        std::vector<std::string> out(static_cast<std::size_t>(l->GetCount()));
        for (int i = 0; i < l->GetCount(); ++i) l->GetString(i, out[static_cast<std::size_t>(i)]);
        return out;
    }
    ComPtr<IListFactory> lists;
};

// Only the addresses of these descriptors matter here: the tests compare pointers and create
// nothing from them, so the null member is enough.
const ServiceClass classA{"A", nullptr};
const ServiceClass classB{"B", nullptr};
const ServiceClass classC{"C", nullptr};

}  // namespace

TEST_F(ListsTest, NamedClassListAddFindDeleteByIndex) {
    ComPtr<INamedClassList> l;
    lists->NewNamedClassList(389, l);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->IndexOf("{X}"), -1);
    EXPECT_EQ(l->Add("{X}", &classA), 0);
    EXPECT_EQ(l->Add("{Y}", &classB), 1);
    EXPECT_EQ(l->Add("{Z}", &classC), 2);
    EXPECT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->IndexOf("{Y}"), 1);
    EXPECT_LT(l->IndexOf("{y}"), 0) << "names compare exactly";
    EXPECT_EQ(l->GetClass(1), &classB);

    l->SetClass(1, &classC);
    EXPECT_EQ(l->GetClass(1), &classC);

    l->Delete(0);  // later entries move up, and the index follows them
    EXPECT_EQ(l->GetCount(), 2);
    EXPECT_LT(l->IndexOf("{X}"), 0);
    EXPECT_EQ(l->IndexOf("{Y}"), 0);
    EXPECT_EQ(l->IndexOf("{Z}"), 1);
    std::string name;
    l->GetName(1, name);
    EXPECT_EQ(name, "{Z}");

    // Out of range is harmless.
    EXPECT_EQ(l->GetClass(5), nullptr);
    EXPECT_EQ(l->GetClass(-1), nullptr);
    l->SetClass(7, &classA);
    l->Delete(9);
    l->GetName(9, name);
    // name still held "{Z}" from the call above, so this shows that a bad index empties the output
    // instead of leaving it untouched.
    EXPECT_EQ(name, "");
    // SetClass(7) must not grow the list and Delete(9) must not shrink it.
    EXPECT_EQ(l->GetCount(), 2);

    ComPtr<INamedClassList> tiny;
    lists->NewNamedClassList(0, tiny);  // the hash size only sizes the index
    EXPECT_EQ(tiny->Add("n", &classA), 0);
    EXPECT_EQ(tiny->IndexOf("n"), 0);
}

TEST_F(ListsTest, NamedStringListValuesByIndexAndName) {
    ComPtr<INamedStringList> l;
    lists->NewNamedStringList(389, l);
    ASSERT_TRUE(l);
    const std::string two[] = {"v0", "v1"};
    const std::string one[] = {"w"};
    EXPECT_EQ(l->Add("first", two, 2), 0);
    EXPECT_EQ(l->Add("second", one, 1), 1);
    // A null array is accepted with a count of 0; the name then exists but has no values.
    EXPECT_EQ(l->Add("empty", nullptr, 0), 2);
    EXPECT_EQ(l->GetCount(), 3);

    struct Case {
        const char* name;
        int valueIndex;
        const char* expected;
    };
    // "first" has values 0 and 1, so 2 is just past the end; a bad index, a name in other case and
    // an unknown name all end in empty text.
    const Case byName[] = {{"first", 0, "v0"}, {"first", 1, "v1"}, {"first", 2, ""}, {"first", -1, ""},
                           {"second", 0, "w"}, {"empty", 0, ""},   {"FIRST", 0, ""},  {"absent", 0, ""}};
    for (const Case& c : byName) {
        std::string v = "stale";
        l->GetValueByName(c.name, c.valueIndex, v);
        EXPECT_EQ(v, c.expected) << c.name << "/" << c.valueIndex;
    }
    std::string v = "stale";
    l->GetValue(0, 1, v);
    EXPECT_EQ(v, "v1");
    l->GetValue(3, 0, v);
    EXPECT_EQ(v, "") << "out of range gives empty text";
    EXPECT_EQ(l->GetValueCount(0), 2);
    EXPECT_EQ(l->GetValueCount(2), 0);
    EXPECT_EQ(l->GetValueCount(3), 0);

    // A present name gets the new texts, in its old place.
    const std::string again[] = {"x"};
    // The whole set of values is replaced, not extended: "v0" and "v1" give way to "x", so the
    // value count falls from 2 to 1 while the index stays 0.
    EXPECT_EQ(l->Add("first", again, 1), 0);
    EXPECT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->GetValueCount(0), 1);

    l->Delete("first");
    // Deleting an unknown name does nothing, so the count goes from 3 to 2, not to 1.
    l->Delete("absent");
    EXPECT_EQ(l->GetCount(), 2);
    EXPECT_EQ(l->IndexOf("first"), -1);
    EXPECT_EQ(l->IndexOf("second"), 0);
    EXPECT_EQ(l->IndexOf("empty"), 1);
    l->GetName(1, v);
    EXPECT_EQ(v, "empty");

    l->Clear();
    EXPECT_EQ(l->GetCount(), 0);
    // Clear has to empty the name look-up together with the entries, or a stale index would come
    // back here.
    EXPECT_EQ(l->IndexOf("second"), -1);
}

TEST_F(ListsTest, StringListSetTextSplitsAtEveryLineBreak) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A break ends a line and does not open another: "a\r\nb\r\n" is two lines, and a lone "\n" is
    // one empty line. CR LF counts as one break, and spaces are kept.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
        {"\n", {""}},
        {"纳税人\r\n 带空格 ", {"纳税人", " 带空格 "}},
    };
    ComPtr<IStringList> l;
    lists->NewStringList(l);
    for (const Case& c : cases) {
        l->SetText(c.text);
        EXPECT_EQ(items(l), c.lines) << "text: " << c.text;
    }
}

TEST_F(ListsTest, StringListDelimitedTextHonoursQuotes) {
    struct Case {
        char delimiter;
        std::string text;
        std::vector<std::string> items;
    };
    // Unlike a line break in SetText, a closing delimiter does open an empty item, so "a," gives
    // two. Spaces do not separate; inside quotes the delimiter is plain text and a doubled quote
    // stands for one; an unclosed quote runs to the end.
    const Case cases[] = {
        {',', "", {}},
        {',', "a,b,c", {"a", "b", "c"}},
        {',', "a,,c", {"a", "", "c"}},
        {',', "a,", {"a", ""}},
        {',', ",a", {"", "a"}},
        {',', "a b,c", {"a b", "c"}},
        {',', "\"a,b\",c", {"a,b", "c"}},
        {',', "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {',', "\"open", {"open"}},
        {';', "k=v;名称=值", {"k=v", "名称=值"}},
        {'|', "a|\"b|c\"|d", {"a", "b|c", "d"}},
    };
    ComPtr<IStringList> l;
    lists->NewStringList(l);
    for (const Case& c : cases) {
        // Set before the text, since it decides how that text is split.
        l->SetDelimiter(c.delimiter);
        l->SetDelimitedText(c.text);
        EXPECT_EQ(items(l), c.items) << "text: " << c.text;
    }
}

TEST_F(ListsTest, StringListEditsAndText) {
    ComPtr<IStringList> l;
    lists->NewStringList(l);
    EXPECT_EQ(l->Add("one"), 0);
    EXPECT_EQ(l->Add("two"), 1);
    EXPECT_EQ(l->Add("three"), 2);
    EXPECT_EQ(l->IndexOf("two"), 1);
    EXPECT_EQ(l->IndexOf("TWO"), -1);
    l->Delete(0);
    l->Delete(8);
    std::string text;
    l->GetText(text);
    // Every line is ended with CR LF, the last one too; SetText would read this back as the same
    // two items.
    EXPECT_EQ(text, "two\r\nthree\r\n");
    std::string s = "stale";
    l->GetString(5, s);
    EXPECT_EQ(s, "");
    l->Clear();
    l->GetText(text);
    EXPECT_EQ(text, "");
}

TEST_F(ListsTest, StringListLoadsTextFilesInUtf8AndGbk) {
    const qwt::test::TempFolder tmp("tollhouse_lists_");
    const auto& dir = tmp.path();
    // The three leading bytes are the UTF-8 byte order mark, which must not end up in the first
    // item.
    writeFile(dir / "bom.txt", "\xEF\xBB\xBF第一行\r\nsecond\r\n");
    // This file has no mark, so the loader has to recognise the encoding from the bytes; the last
    // line counts although no break ends it.
    writeFile(dir / "gbk.txt", toGbk("代扣代缴\n第二行"));
    ComPtr<IStringList> l;
    lists->NewStringList(l);
    ASSERT_TRUE(l->LoadFromFile((dir / "bom.txt").string()));
    EXPECT_EQ(items(l), (std::vector<std::string>{"第一行", "second"}));
    ASSERT_TRUE(l->LoadFromFile((dir / "gbk.txt").string()));
    EXPECT_EQ(items(l), (std::vector<std::string>{"代扣代缴", "第二行"}));
    EXPECT_FALSE(l->LoadFromFile((dir / "absent.txt").string()));
    EXPECT_EQ(l->GetCount(), 2) << "a failed load leaves the list alone";
}
