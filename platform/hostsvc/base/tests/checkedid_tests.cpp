// Record identifiers sealed with a check text: what one check text makes, only it accepts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
    // A check text longer than the digest's block is hashed into the key first.
    const std::string longText(75, 'Q');
    std::string longKey;
    for (int i = 0; i < 25; ++i) longKey += "QWT";
    EXPECT_TRUE(funcs->VerifyCheckedId(longKey, body + "9FB843F0E2BDBB0B"));
    EXPECT_FALSE(funcs->VerifyCheckedId(longText, body + "9FB843F0E2BDBB0B"));
    std::string id;
    funcs->MakeCheckedId("ZYXWV", "key", id);
    EXPECT_TRUE(funcs->VerifyCheckedId("ZYXWV", id));
    EXPECT_FALSE(funcs->VerifyCheckedId("ABCDEFGHIJK", id));
}

// A child of a fork draws its own unique values: its next id differs from its parent's next one.
TEST_F(CheckedIdTest, AForkedChildMakesOtherIdsThanItsParent) {
    std::string id;
    funcs->MakeCheckedId("ABCDEFGHIJK", "key", id);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string theirs;
        funcs->MakeCheckedId("ABCDEFGHIJK", "key", theirs);
        const bool written = ::write(pipeEnds[1], theirs.data(), theirs.size()) == static_cast<ssize_t>(theirs.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string mine, theirs(48, '\0');
    funcs->MakeCheckedId("ABCDEFGHIJK", "key", mine);
    std::size_t got = 0;
    while (got < theirs.size()) {
        const ssize_t n = ::read(pipeEnds[0], theirs.data() + got, theirs.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, theirs.size());
    EXPECT_TRUE(funcs->VerifyCheckedId("ABCDEFGHIJK", theirs));
    EXPECT_NE(mine, theirs);
}

}  // namespace checkedid_cases
}  // namespace qwt::hostsvc
