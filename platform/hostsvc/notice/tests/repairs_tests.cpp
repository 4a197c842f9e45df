// The message centre's start-up repair as the host runs it: on the open database of a started
// copy of the program folder, asked of the centre through QueryInterface.
#include <gtest/gtest.h>

#include <string>

#include "platform/hostsvc/base/testing/hosted_database.h"
#include "platform/hostsvc/notice/register.h"

namespace qwt::test {
namespace notice_repair_cases {

class NoticeRepairsTest : public HostedDatabaseTest {
protected:
    void SetUp() override {
        HostedDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Exec(db_.get(), "DROP TABLE IF EXISTS MSG_TZGGXXB"));
        ASSERT_TRUE(Exec(db_.get(), "CREATE TABLE MSG_TZGGXXB (ID INTEGER, ISREAD TEXT, YXQQ TEXT, YXQZ TEXT)"));
        centre_ = NewNoticeManager();
        repairs_ = centre_.as<INoticeRepairs>();
        ASSERT_TRUE(repairs_);
    }

    ComPtr<INoticeManager> centre_;
    ComPtr<INoticeRepairs> repairs_;
};

// The periods compare as text with the present time: ended, not begun and the bounds themselves.
TEST_F(NoticeRepairsTest, NoticesOutsideTheirPeriodBecomeRead) {
    const std::string now = "2024-06-15 12:00:00";
    const struct {
        int id;
        const char* from;
        const char* to;
        const char* read;
    } cases[] = {
        {1, "2000-01-01 00:00:00", "2000-12-31 23:59:59", "1"},  // ended
        {2, "2024-06-15 12:00:01", "9000-12-31 00:00:00", "1"},  // not begun
        {3, "2000-01-01 00:00:00", "9000-12-31 00:00:00", "0"},  // valid now
        {4, "2024-06-15 12:00:00", "2024-06-15 12:00:00", "0"},  // both bounds are inside
        {5, "", "2000-12-31 00:00:00", "0"},                     // no start
        {6, "2000-01-01 00:00:00", "", "0"},                     // no end
    };
    for (const auto& c : cases)
        ASSERT_TRUE(Exec(db_.get(), "INSERT INTO MSG_TZGGXXB VALUES (" + std::to_string(c.id) + ", '0', '" + c.from +
                                        "', '" + c.to + "')"));
    ASSERT_EQ(repairs_->MarkExpiredNoticesRead(now), 0) << ErrorText(centre_.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(QueryText(db_.get(), "SELECT ISREAD FROM MSG_TZGGXXB WHERE ID = " + std::to_string(c.id)), c.read);
    }
}

TEST_F(NoticeRepairsTest, MissingTableIsAFailureWithItsReason) {
    ASSERT_TRUE(Exec(db_.get(), "DROP TABLE MSG_TZGGXXB"));
    EXPECT_EQ(repairs_->MarkExpiredNoticesRead("2024-06-15 12:00:00"), -1);
    EXPECT_NE(ErrorText(centre_.get()).find("MSG_TZGGXXB"), std::string::npos) << ErrorText(centre_.get());
}

}  // namespace notice_repair_cases
}  // namespace qwt::test
