// The tax-risk platform manager against the stand-in.
#include <gtest/gtest.h>

#include "kernel/intf/net.h"
#include "net/netinfo.h"
#include "net/netsxfw.h"
#include "net/tests/support/netenv.h"

namespace qwt {
namespace {

using test::NetEnv;

class SxfwManager : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_NETENV();
        NetEnv::get().globalVars()->GetNetManagerSxfw(manager);
        ASSERT_TRUE(manager);
        manager->GetErrorInfo(error);
        // The manager is shared between tests, so an error left by an earlier one would otherwise
        // show up in message().
        error->Reset();
    }
    ComPtr<INetInfo> newInfo(const std::string& code, const std::string& data) {
        ComPtr<INetInfo> info;
        manager->NewNetInfo(code, info);
        info->SetRequestData(data);
        return info;
    }
    std::string message() {
        std::string m;
        error->GetErrorMsg(m);
        return m;
    }
    // Wraps the record's output-parameter getters so that a value can be used directly inside an
    // expectation.
    static std::string get(INetInfo* info, void (INetInfo::*getter)(std::string&)) {
        std::string s;
        (info->*getter)(s);
        return s;
    }
    ComPtr<INetManager> manager;
    // Held for the whole test: the manager writes each failure into this object, and message()
    // reads it from there.
    ComPtr<IErrorInfo> error;
};

TEST_F(SxfwManager, RequestsThatCannotGoAreRefusedBeforeSending) {
    auto& env = NetEnv::get();
    int before = env.postCount("ECHO");
    // The body is a valid object, so the missing address is the only reason left for the refusal.
    auto noUrl = newInfo("NOURL", "{}");
    EXPECT_EQ(manager->HttpPost(noUrl.get()), -1);
    EXPECT_EQ(message(), "JSON请求配置地址为空！");
    // "[1,2]" is valid JSON but not an object, and it is refused with the same text as plain or
    // empty data.
    for (const char* data : {"[1,2]", "plain text", ""}) {
        auto info = newInfo("ECHO", data);
        EXPECT_EQ(manager->HttpPost(info.get()), -1) << data;
        EXPECT_EQ(message(), "JSON请求字符串不合法！") << data;
    }
    EXPECT_EQ(env.postCount("ECHO"), before);
}

TEST_F(SxfwManager, SuccessKeepsTheAnswerAndEveryCharacter) {
    auto& env = NetEnv::get();
    // U+20000 and U+9FFF are beyond GBK.
    const std::string data = "{\"xm\":\"\xF0\xA0\x80\x80\xE9\xBF\xBF张\"}";
    auto info = newInfo("ECHO", data);
    // A successful post must leave this value alone; it is compared again after the answer.
    info->SetErrorCode("keep");
    ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
    EXPECT_NE(get(info.get(), &INetInfo::GetResponseData).find("\xF0\xA0\x80\x80"), std::string::npos);
    EXPECT_EQ(get(info.get(), &INetInfo::GetErrorCode), "keep");
    auto last = env.lastRequest();
    EXPECT_EQ(last["channel"], "risk");
    // Looks at the body as the server received it: a detour through GBK on the way out would have
    // lost both characters.
    EXPECT_NE(last["body"].get<std::string>().find("\xF0\xA0\x80\x80\xE9\xBF\xBF"), std::string::npos);
    // The company travels in the global values (and so in the headers).
    EXPECT_EQ(env.globalValue("qydjxh"), "10011234567890");
    EXPECT_EQ(env.globalValue("nsrsbh"), "91110000TEST00001X");
    EXPECT_EQ(last["headers"]["qydjxh"], "10011234567890");
}

TEST_F(SxfwManager, ErrorAnswerContentBecomesTheErrorText) {
    auto info = newInfo("FAIL", "{\"a\":1}");
    // The result is a plain -1; the server's own 1001 is found only in the record's error code.
    EXPECT_EQ(manager->HttpPost(info.get()), -1);
    EXPECT_EQ(message(), "测试失败");
    EXPECT_EQ(get(info.get(), &INetInfo::GetErrorCode), "1001");
    EXPECT_EQ(get(info.get(), &INetInfo::GetErrorMessage), "测试失败");
    // The raw answer stays readable after a failure too.
    EXPECT_FALSE(get(info.get(), &INetInfo::GetResponseData).empty());
}

TEST_F(SxfwManager, ErrorAnswerWithoutContentTellsTheCodesOwnText) {
    auto info = newInfo("NOREASON", "{\"a\":1}");
    EXPECT_EQ(manager->HttpPost(info.get()), -1);
    EXPECT_EQ(message(), "错误代码【10016】，税务局端未能处理该请求，也未说明原因，请稍后再试。");
    EXPECT_EQ(get(info.get(), &INetInfo::GetErrorCode), "10016");
}

TEST_F(SxfwManager, ServerListEdgeCases) {
    auto& env = NetEnv::get();
    // Even without a server list file the connection test must still give 0.
    env.removeSubAppFile("AppComs/Net/SxfwCommunication.ncc");
    EXPECT_EQ(manager->TestConnect(), 0);

    // The port text goes into the URL as written.
    env.writeSxfwCommunication("<X><SERVERIP>http://127.0.0.1</SERVERIP><PORT>0" + std::to_string(env.port()) +
                               "</PORT><TIMEOUT>20</TIMEOUT></X>");
    EXPECT_EQ(manager->TestConnect(), 0);
    ComPtr<IHttpClient> client;
    env.globalVars()->GetGlobalSxfwHttpClient(client);
    ASSERT_TRUE(client);
    std::string url;
    client->GetBaseURL(url);
    // For port 8080 the URL must end in ":08080"; a port turned into a number and back would lose
    // the zero.
    EXPECT_EQ(url, "http://127.0.0.1:0" + std::to_string(env.port()));
}

TEST_F(SxfwManager, UpperCaseHttpsTalksTls) {
    auto& env = NetEnv::get();
    ASSERT_GT(env.tlsPort(), 0) << "the stand-in, started with --tls-port 0, offers no HTTPS";
    env.writeSxfwCommunication("<X><SERVERIP>HTTPS://127.0.0.1</SERVERIP><PORT>" + std::to_string(env.tlsPort()) +
                               "</PORT><TIMEOUT>20</TIMEOUT></X>");
    auto info = newInfo("ECHO", "{\"a\":1}");
    // The port speaks TLS, so this succeeds only if the upper-case scheme was recognised; a plain
    // HTTP request to it would fail.
    EXPECT_EQ(manager->HttpPost(info.get()), 0) << message();
}

TEST(SxfwLog, LongAnswersAreCutForTheLog) {
    std::string answer(5000, 'x');
    // The input is 5008 characters long with a line break near the start. The cut must drop the
    // length below 300 and remove the line feed, even though it lies within the part most likely
    // kept.
    auto cut = TNetManagerSxfw::LogCut("<html>\r\n" + answer);
    EXPECT_LT(cut.size(), 300u);
    EXPECT_EQ(cut.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace qwt
