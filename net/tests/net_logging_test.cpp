// What the log says of a request, as a supporter reads it: a routine exchange writes no error
// line (its steps are information), a refusal of the servers is a warning with their reason.
#include <gtest/gtest.h>

#include <string>

#include "kernel/tests/support/log_tail.h"
#include "net/tests/support/managertest.h"
#include "net/tests/support/xmltest.h"

namespace qwt {
namespace {

using test::errorText;
using test::LogTail;

class JsonRequestLog : public test::ManagerOnNetEnv<INetManager> {
protected:
    void SetUp() override {
        QWT_REQUIRE_NETENV();
        // FBECHO allows two posts, so the routine part of the test also covers a feedback poll,
        // not just a single request.
        env().writeActionIni(env().defaultActionIni() + "[FBECHO]\nYBFK=1\nYBFKSJ=0\nYBQQCS=2\nJSONUrl=/doza/json/ECHO\n\n");
        env().globalVars()->GetGlobalNetManagerJson(mgr);
        ASSERT_TRUE(mgr);
        ASSERT_EQ(mgr->Init(), 0) << errorText(mgr.get());
    }
    JsonRequestLog() { defaultBody = R"({"sbxx":{"je":"12.30"}})"; }
};

TEST_F(JsonRequestLog, RoutineRequestsLogNoErrorAndARefusalIsAWarning) {
    {
        LogTail log;
        ASSERT_TRUE(log.ok());
        for (const char* code : {"ECHO", "FBECHO"}) {
            auto info = request(code);
            ASSERT_EQ(mgr->HttpPost(info.get()), 0) << code << ": " << errorText(mgr.get());
        }
        // Finding this line first shows that the log is really being captured; otherwise the
        // checks for missing errors and warnings would pass on an empty text.
        EXPECT_FALSE(log.linesWith("[INFO] 请求ID：ECHO").empty()) << log.text();
        EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
        EXPECT_TRUE(log.linesWith("[WARN]").empty()) << log.text();
    }
    // A new tail, opened after the routine block has ended, keeps the counts below to the refusal.
    LogTail log;
    auto info = request("FAIL");
    EXPECT_NE(mgr->HttpPost(info.get()), 0);
    EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
    // One warning in all, and the reason on one line in all: the refusal may not be repeated at
    // another level.
    EXPECT_EQ(log.linesWith("[WARN]").size(), 1u) << log.text();
    EXPECT_EQ(log.linesWith("局端拒绝（1001）：测试失败").size(), 1u) << log.text();
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class XmlRequestLog : public test::XmlManagerTest {};

TEST_F(XmlRequestLog, RoutineRequestsLogNoErrorAndARefusalIsAWarning) {
    {
        LogTail log;
        ASSERT_TRUE(log.ok());
        auto info = newInfo("ECHO", {{"A.xml", "<A/>"}});
        ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
        EXPECT_FALSE(log.linesWith("[INFO] POST数据成功").empty()) << log.text();
        EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
    }
    LogTail log;
    auto info = newInfo("FAIL", {{"A.xml", "<A/>"}});
    // The XML manager returns the server's code itself, where the JSON manager returns -1 for the
    // same refusal.
    EXPECT_EQ(manager->HttpPost(info.get()), 1001);
    EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
    // Level, origin and reason are matched as one string, so a warning with the reason from
    // another place would not count.
    EXPECT_EQ(log.linesWith("[WARN] [TNetManager.PhraseSBHeadFile]局端拒绝（1001）：测试失败").size(), 1u)
        << log.text();
}

}  // namespace
}  // namespace qwt
