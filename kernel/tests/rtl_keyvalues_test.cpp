// The one reading of "K=V;" texts that the host's parameter strings, the shell's start parameters
// and the connection strings share.
#include <gtest/gtest.h>

#include "kernel/rtl/keyvalues.h"

using namespace qwt;

namespace keyvalues_test {

struct LookupCase {
    const char* text;
    const char* key;
    bool skipEmpty;
    bool found;
    const char* value;
};

TEST(KeyValues, LookupTable) {
    const LookupCase cases[] = {
        {"A=1;B=2;", "B", false, true, "2"},
        {"A=1;B=2", "b", false, true, "2"},             // keys ignore case; the last pair needs no ";"
        {"a=x;", "A", false, true, "x"},
        {"A=Mixed Case;", "A", false, true, "Mixed Case"},  // values keep theirs
        {" A =  v ;", "A", false, true, "  v "},          // keys trimmed, values as written
        {"A=;A=5;", "A", false, true, ""},              // the first pair answers...
        {"A=;A=5;", "A", true, true, "5"},              // ...or the first with a value
        {"A=;", "A", true, false, ""},
        {"A=1;A=2;", "A", false, true, "1"},
        {"K=a=b;", "K", false, true, "a=b"},            // split at the first "="
        {"flag;K=v", "flag", false, false, ""},         // a bare key is never found
        {";;A=1;;", "A", false, true, "1"},             // empty pieces are skipped
        {"AB=1;", "A", false, false, ""},               // whole keys only
        {"XA=1;", "A", false, false, ""},
        {"=x;", "", false, false, ""},                  // an empty key finds nothing
        {"", "A", false, false, ""},
        {"K=a&eq%b;", "K", false, true, "a&eq%b"},      // nothing unescaped
    };
    for (const auto& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(KeyValueOf(c.text, c.key, &found, KeyValueRules{.skipEmptyValues = c.skipEmpty}), c.value)
            << c.text << " / " << c.key;
        EXPECT_EQ(found, c.found) << c.text << " / " << c.key;
    }
}

struct EditCase {
    const char* text;
    const char* key;
    const char* value;
    const char* expected;
};

TEST(KeyValues, EditTable) {
    const EditCase cases[] = {
        {"", "K", "v", "K=v;"},
        {"A=1", "B", "2", "A=1;B=2;"},
        {"A=1;", "B", "2", "A=1;B=2;"},
        {"A=1;B=2;", "b", "9", "A=1;B=9;"},             // replaced where it stands, key as written
        {"A=1;B=2", "A", "", "A=;B=2"},                 // an empty value is a value
        {" A = 1 ;B=2", "a", "x", " A =x;B=2"},
        {"A=1;A=2;", "A", "3", "A=3;A=2;"},             // the first of repeated keys
        {"flag;A=1", "flag", "on", "flag;A=1;flag=on;"},  // a bare key stays as it stood
    };
    for (const auto& c : cases) EXPECT_EQ(WithKeyValue(c.text, c.key, c.value), c.expected) << c.text;
}

TEST(KeyValues, RemovalTable) {
    const EditCase cases[] = {
        {"A=1;B=2;", "a", "", "B=2;"},
        {"A=1;B=2", "B", "", "A=1;"},
        {"A=1;B=2;A=3", "A", "", "B=2;"},                // every pair of the key
        {" A =1;;flag;B=2", "a", "", ";flag;B=2"},       // the rest stays as written
        {"flag;B=2;", "flag", "", "flag;B=2;"},          // a bare key is no pair
        {"A=1;", "", "", "A=1;"},
        {"", "A", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutKeyValue(c.text, c.key), c.expected) << c.text;
}

TEST(KeyValues, PiecesKeepTheirPlace) {
    const std::string text = "A=1;;flag; B =x=y";
    const auto pieces = SplitKeyValues(text);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].key, "A");
    EXPECT_EQ(pieces[1].key, "flag");
    EXPECT_FALSE(pieces[1].hasEquals);
    EXPECT_EQ(pieces[2].text, " B =x=y");
    EXPECT_EQ(pieces[2].key, "B");
    EXPECT_EQ(pieces[2].value, "x=y");
    EXPECT_EQ(text.substr(pieces[2].valueOffset), "x=y");
    EXPECT_EQ(text.substr(pieces[2].offset, pieces[2].text.size()), pieces[2].text);
}

}  // namespace keyvalues_test
