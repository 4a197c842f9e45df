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

// The seal is the first eight bytes of HMAC-SHA256 of the body under the check text (values from
// an independent implementation); switching between check texts and back keys each one afresh.
TEST_F(CheckedIdTest, SealsMatchAnIndependentHmacAcrossCheckTexts) {
    const std::string body = "0123456789ABCDEF0123456789ABCDEF";
    const std::string first = body + "20CECC4062BE8A5D", second = body + "6E02EDB5416F38CC";
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(funcs->VerifyCheckedId("ABCDEFGHIJK", first));
        EXPECT_FALSE(funcs->VerifyCheckedId("ABCDEFGHIJK", second));
        EXPECT_TRUE(funcs->VerifyCheckedId("ZYXWV", second));
        EXPECT_FALSE(funcs->VerifyCheckedId("ZYXWV", first));
    }
    std::string id;
    funcs->MakeCheckedId("ZYXWV", "key", id);
    EXPECT_TRUE(funcs->VerifyCheckedId("ZYXWV", id));
    EXPECT_FALSE(funcs->VerifyCheckedId("ABCDEFGHIJK", id));
}

}  // namespace checkedid_cases
}  // namespace qwt::hostsvc
