// Record identifiers sealed with a check text: what one check text makes, only it accepts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/hostsvc/base/tbasefuncs.h"
#include "support.h"

namespace qwt::hostsvc {
namespace checkedid_cases {

class CheckedIdTest : public test::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        funcs = makeCom<TBaseFuncs>(dir());
    }
    ComPtr<TBaseFuncs> funcs;
};

TEST_F(CheckedIdTest, OnlyTheCheckTextThatMadeAnIdAcceptsItAndEveryIdIsNew) {
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        std::string id;
        funcs->MakeCheckedId("ABCDEFGHIJK", "12_P001_201901_0101", id);
        ASSERT_EQ(id.size(), 48u);
        EXPECT_TRUE(funcs->VerifyCheckedId("ABCDEFGHIJK", id));
        EXPECT_FALSE(funcs->VerifyCheckedId("ABCDEFGHIJL", id));
        made.insert(id);
    }
    EXPECT_EQ(made.size(), 20u);  // the same key twice still gives two identifiers
}

TEST_F(CheckedIdTest, AlteredShortOrUnsealedIdsAreRefused) {
    std::string id;
    funcs->MakeCheckedId("ABCDEFGHIJK", "key", id);
    std::string altered = id;
    altered[3] = altered[3] == 'A' ? 'B' : 'A';
    const std::string cases[] = {altered, id.substr(0, 47), id + "0", "", std::string(48, '0')};
    for (const auto& c : cases) EXPECT_FALSE(funcs->VerifyCheckedId("ABCDEFGHIJK", c)) << c;
    std::string none;
    funcs->MakeCheckedId("", "key", none);
    EXPECT_TRUE(none.empty());
}

}  // namespace checkedid_cases
}  // namespace qwt::hostsvc
