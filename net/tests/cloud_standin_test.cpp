// The cloud-channel manager against the tax-server stand-in on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/rendezvous.h"
#include "net/netcloud.h"
#include "platform/taxsim/secret.h"
#include "support/managertest.h"

namespace qwt {
namespace {

using test::errorText;
using test::NetEnv;

// Counts entries by exact name instead of looking one up, because a lookup would not reveal that
// the same header name is stored twice.
int entriesNamed(const std::string& name) {
    ComPtr<INamedStringList> values;
    GetServiceFactory()->GetGlobalValues(values);
    int n = 0;
    for (int i = 0; i < values->GetCount(); ++i) {
        std::string s;
        values->GetName(i, s);
        if (s == name) ++n;
    }
    return n;
}

// Gives an empty string when the platform reports no address; the tests then expect no mac entry
// at all instead of an empty one.
std::string machineMac() {
    std::string mac;
    if (!GetPlatformManager()->GetMacAddress(mac)) mac.clear();
    return mac;
}

class CloudManagerOnStandIn : public test::ManagerOnNetEnv<INetManager> {
protected:
    void SetUp() override {
        QWT_REQUIRE_NETENV();
        // ND002 leaves out IsCrypt and JSONUrlFK so that the defaults "1" and "/doza/synfk" can be
        // checked, while ND003 sets both. NDSLOW and NDNULL switch feedback on with up to three
        // requests.
        env().writeActionsIni(env().defaultActionsIni() +
                              "[ND002]\nJSONUrl=/cloud/ECHO\n\n"
                              "[ND003]\nIsCrypt=0\nJSONUrl=/cloud/ECHO\nJSONUrlFK=/cloud/own/synfk\n\n"
                              "[NL001]\nJSONUrl=/cloud/ECHO\n\n"
                              "[NL011]\nJSONUrl=/cloud/ECHO\n\n"
                              "[NO006]\nJSONUrl=/cloud/ECHO\n\n"
                              "[NDSLOW]\nYBFK=1\nYBFKSJ=0\nYBQQCS=3\nJSONUrl=/cloud/SLOW\n\n"
                              "[NDNULL]\nYBFK=1\nYBFKSJ=0\nYBQQCS=3\nJSONUrl=/cloud/NULLCODE\n\n");
        env().agent()->SetSFYC(false);
        env().globalVars()->GetGlobalNetManagerCloud(mgr);
        ASSERT_TRUE(mgr);
        ASSERT_EQ(mgr->Init(), 0) << errorText(mgr.get());
    }
    // The agent is shared through the environment, so the flag set by the abnormal-company test is
    // cleared here even when that test stops early.
    void TearDown() override { env().agent()->SetSFYC(false); }
    CloudManagerOnStandIn() { defaultBody = R"({"ywbw":"UEsDBA=="})"; }
};

TEST_F(CloudManagerOnStandIn, PathAndChannelFieldsAreSent) {
    // The record must be built after the actions file is written, because the path, the feedback
    // path and the crypt flag in its head come from the action's section.
    auto info = request("ND002");
    EXPECT_EQ(head(info.get(), &IHttpHead::GetACTION_CODE), "ND002");  // no alias on this channel
    EXPECT_EQ(head(info.get(), &IHttpHead::GetJSONUrlFK), "/doza/synfk");
    EXPECT_EQ(head(info.get(), &IHttpHead::GetIS_CRYPT), "1");
    ASSERT_EQ(mgr->HttpPost(info.get()), 0) << errorText(mgr.get());

    auto last = env().lastRequest();
    EXPECT_EQ(last["path"], "/cloud/ECHO");
    EXPECT_EQ(last["channel"], "cloud");
    const auto& h = last["headers"];
    EXPECT_EQ(h.value("token", ""), taxsim::SecretDigest("good-token"));  // recorded as a digest
    EXPECT_EQ(h.value("dlfs", ""), "1");
    EXPECT_EQ(h.value("bsydah", ""), "ZRR0001");
    EXPECT_EQ(h.value("swjgDm", ""), "11101000000");
    EXPECT_EQ(h.value("DJXH", ""), "10011234567890");
    const std::string region = h.value("xzqhDm", "");
    // Only the length of six and the leading "11" are fixed here; the remaining digits are left
    // open.
    EXPECT_EQ(region.size(), 6u) << region;
    EXPECT_EQ(region.rfind("11", 0), 0u) << region;
    const std::string mac = machineMac();
    if (mac.empty())
        EXPECT_FALSE(h.contains("mac"));
    else
        EXPECT_EQ(h.value("mac", ""), mac);

    auto own = request("ND003");
    EXPECT_EQ(head(own.get(), &IHttpHead::GetIS_CRYPT), "0");
    EXPECT_EQ(head(own.get(), &IHttpHead::GetJSONUrlFK), "/cloud/own/synfk");
}

TEST_F(CloudManagerOnStandIn, LoginKindFollowsTheLoginMethod) {
    struct Case {
        TIdentifyMethod method;
        bool authorised;
        const char* code;
        const char* token;
        const char* dlfs;  // "" = no header
    };
    // The rows build on each other: the first leaves dlfs at "1", so the second can show that
    // NL011 removes it. The last row shows that NL011 alone does not decide this, as a CA login
    // still sends "3" and the other token.
    const Case cases[] = {
        {TIdentifyMethod::imAccount, true, "ND002", "good-token", "1"},
        {TIdentifyMethod::imAccount, false, "NL011", "good-token", ""},  // an earlier "dlfs" is gone
        {TIdentifyMethod::imQRCode, false, "ND002", "sbmm-token", "2"},
        {TIdentifyMethod::imDeclare, true, "ND002", "sbmm-token", "3"},
        {TIdentifyMethod::imCA, true, "NL011", "sbmm-token", "3"},
    };
    for (const auto& c : cases) {
        // The login changes before the record is built and posted, while the manager stays the
        // same, so values left from the row before must be replaced.
        env().login(c.method, c.authorised);
        auto info = request(c.code);
        ASSERT_EQ(mgr->HttpPost(info.get()), 0) << c.code << errorText(mgr.get());
        const auto h = env().lastRequest()["headers"];
        EXPECT_EQ(h.value("token", ""), taxsim::SecretDigest(c.token)) << c.code << static_cast<int>(c.method);
        EXPECT_EQ(h.value("dlfs", ""), c.dlfs) << c.code << static_cast<int>(c.method);
    }
}

TEST_F(CloudManagerOnStandIn, AbnormalCompanyKeepsOnlyTheClientChannelActions) {
    env().agent()->SetSFYC(true);
    const int before = env().postCount("ECHO");
    auto blocked = request("ND002");
    EXPECT_EQ(mgr->HttpPost(blocked.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "企业当前状态不支持通过客户端渠道办理该业务。如需办理，请前往办税服务厅处理。");
    EXPECT_EQ(env().postCount("ECHO"), before) << "nothing was sent";

    auto allowed = request("NL001");
    EXPECT_EQ(mgr->HttpPost(allowed.get()), 0) << errorText(mgr.get());
    EXPECT_EQ(env().postCount("ECHO"), before + 1);

    // The asynchronous post is not restricted.
    auto asyn = request("ND002");
    // The same action that was just blocked is accepted here under tag 31, with the company still
    // marked abnormal.
    ASSERT_EQ(mgr->AsynHttpPost(31, asyn.get()), 0) << errorText(mgr.get());
    ComPtr<INetInfo> got;
    EXPECT_EQ(mgr->FetchData(31, got, 10000), 0) << errorText(mgr.get());
    // Fetching hands back the very record that was posted, not a copy.
    EXPECT_EQ(got.get(), asyn.get());
    mgr->CancelAsynRequest(31);

    // The result is a number, not a flag: 11 for NL012 and -1 for a code outside the list. A
    // caller must compare with -1, and the match is case-sensitive.
    EXPECT_EQ(TNetManagerCloud::IsClientChannelAction("NL012"), 11);
    EXPECT_EQ(TNetManagerCloud::IsClientChannelAction("NL013"), -1);
    EXPECT_EQ(TNetManagerCloud::IsClientChannelAction("nl001"), -1);
}

TEST_F(CloudManagerOnStandIn, MacIsReplacedNotPiledUp) {
    // A wrong address is planted first. After two posts there must be one entry with the machine's
    // real address, or none if the machine reports none, so the planted value may not survive
    // either way.
    env().setGlobalValue("mac", "00-00-00-00-00-01");
    for (int i = 0; i < 2; ++i) ASSERT_EQ(mgr->HttpPost(request("ND002").get()), 0) << errorText(mgr.get());
    const std::string mac = machineMac();
    EXPECT_EQ(entriesNamed("mac"), mac.empty() ? 0 : 1);
    EXPECT_EQ(env().globalValue("mac"), mac);
    EXPECT_EQ(entriesNamed("dlfs"), 1);
    EXPECT_EQ(entriesNamed("token"), 1);
}

TEST_F(CloudManagerOnStandIn, FeedbackOnTheCloudPath) {
    const int before = env().postCount("SLOW");
    auto info = request("NDSLOW");
    ASSERT_EQ(mgr->HttpPost(info.get()), 0) << errorText(mgr.get());
    // YBQQCS=3 counts the first request too, so the three posts are one request and two polls.
    EXPECT_EQ(env().postCount("SLOW") - before, 3);
    auto last = env().lastRequest();
    EXPECT_EQ(last["feedback"], true);
    EXPECT_EQ(last["channel"], "cloud");

    // "errorCode": null on the first poll ends the exchange well.
    const int nullBefore = env().postCount("NULLCODE");
    auto done = request("NDNULL");
    ASSERT_EQ(mgr->HttpPost(done.get()), 0) << errorText(mgr.get());
    // Two posts are the first request and a single poll. A third was still allowed, so it is the
    // null code that ends the polling.
    EXPECT_EQ(env().postCount("NULLCODE") - nullBefore, 2);
    EXPECT_EQ(env().lastRequest()["feedback"], true);
    EXPECT_EQ(errorText(mgr.get()), "");
}

TEST_F(CloudManagerOnStandIn, HotTrackStatisticsGoAsNO006) {
    // The statistics go through the NO006 section, whose path is the echo service, so its counter
    // shows that exactly one post was made.
    const int before = env().postCount("ECHO");
    EXPECT_TRUE(mgr->SendHotTrackData(R"({"gnmc":"申报"})"));
    EXPECT_EQ(env().postCount("ECHO"), before + 1);
    EXPECT_EQ(env().lastRequest()["path"], "/cloud/ECHO");
}

TEST_F(CloudManagerOnStandIn, ServerListDecidesTheServer) {
    ComPtr<IHttpClient> client;
    // This is the client that the manager's Init configures, so its base URL shows what each
    // server list led to.
    env().globalVars()->GetGlobalCloudHttpClient(client);
    ASSERT_TRUE(client);
    std::string url;

    // No PORT: the address ends in a colon and 0.
    env().writeNetCommunication(
        "<ROOT><COMMUNICATIONS><C><NAME>grsdsfsjscommunication</NAME><SERVERS><SERVER>"
        "<SERVERIP> http://127.0.0.1 </SERVERIP></SERVER></SERVERS><TIMEOUT>5</TIMEOUT></C></COMMUNICATIONS></ROOT>");
    ASSERT_EQ(mgr->Init(), 0);
    // The URL is read after Init and kept, because the next step compares against it.
    client->GetBaseURL(url);
    EXPECT_EQ(url.substr(url.size() - 2), ":0") << url;

    // Missing file: the client keeps its server.
    env().removeSubAppFile("AppComs/Net/NetCommunication.ncc");
    // A missing list is no error: Init still returns 0 and the address ending in ":0" from the
    // step before stays in use.
    ASSERT_EQ(mgr->Init(), 0);
    std::string kept;
    client->GetBaseURL(kept);
    EXPECT_EQ(kept, url);

    // A file that is no XML fails the start.
    env().writeNetCommunication("<ROOT><broken");
    // Unlike a missing file, an unreadable one makes Init fail, and the message must start with
    // the name of the failing method.
    EXPECT_EQ(mgr->Init(), -1);
    EXPECT_EQ(errorText(mgr.get()).rfind("[TNetManagerCloud.Init]", 0), 0u) << errorText(mgr.get());
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

TEST_F(CloudManagerOnStandIn, UpperCaseHttpsSchemeUsesTls) {
    ASSERT_GT(env().tlsPort(), 0) << "the stand-in, started with --tls-port 0, offers no HTTPS";
    // The connection name is in capitals as well, while the test above writes it in small letters,
    // so both spellings must find the entry. The port is only known at run time and is put in from
    // the environment.
    env().writeNetCommunication(
        "<ROOT><COMMUNICATIONS><C><NAME>GRSDSFSJSCOMMUNICATION</NAME><SERVERS><SERVER>"
        "<SERVERIP>HTTPS://127.0.0.1</SERVERIP><PORT>" +
        std::to_string(env().tlsPort()) + "</PORT></SERVER></SERVERS><TIMEOUT>10</TIMEOUT></C></COMMUNICATIONS></ROOT>");
    ASSERT_EQ(mgr->Init(), 0) << errorText(mgr.get());
    auto info = request("ND002");
    ASSERT_EQ(mgr->HttpPost(info.get()), 0) << errorText(mgr.get());
    EXPECT_EQ(env().lastRequest()["path"], "/cloud/ECHO");
}

}  // namespace
}  // namespace qwt
