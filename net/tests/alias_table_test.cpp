// The service-code alias table of the JSON channel.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "net/netalias.h"

namespace qwt {
namespace {

TEST(ActionAlias, TableHoldsEveryPairOnceInOrder) {
    std::vector<std::string> aliases{"stale=entry"};
    // The list goes in with an entry of its own. The exact count of 59 and the first pair
    // NL001=J034 show that filling replaces old contents.
    InitActionAlias(aliases);
    ASSERT_EQ(aliases.size(), 59u);
    EXPECT_EQ(aliases.front(), "NL001=J034");
    EXPECT_EQ(aliases[17], "ND002=J135");
    EXPECT_EQ(aliases.back(), "NA007=J175");
    // Inserting into a set reports false for a value already there, so a code used twice on either
    // side of the equals sign fails.
    std::set<std::string> newer, older;
    for (const auto& a : aliases) {
        auto eq = a.find('=');
        ASSERT_NE(eq, std::string::npos) << a;
        EXPECT_TRUE(newer.insert(a.substr(0, eq)).second) << a;
        EXPECT_TRUE(older.insert(a.substr(eq + 1)).second) << a;
    }
}

TEST(ActionAlias, LookupTranslatesNewerCodesOnly) {
    std::vector<std::string> aliases;
    InitActionAlias(aliases);
    struct Case {
        const char* given;
        const char* expected;
    };
    // Translation runs one way: ND002 gives J135, yet J135 stays J135. A code without an alias, or
    // an empty one, comes back unchanged.
    const Case cases[] = {
        {"ND002", "J135"}, {"ND003", "J136"}, {"nd003", "J136"},  // names compare without case
        {"NL011", "J177"}, {"NO006", "J161"}, {"NM009", "J148"},
        {"J135", "J135"},                                           // older codes are not translated back
        {"J161", "J161"},  {"NL012", "NL012"}, {"ND006", "ND006"}, {"NA012", "NA012"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LookupActionAlias(aliases, c.given), c.expected) << c.given;
}

}  // namespace
}  // namespace qwt
