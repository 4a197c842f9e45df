// Server lists, per-action settings and the head that InitNetInfo fills.
#include <gtest/gtest.h>

#include "kernel/intf/net.h"
#include "net/netinfo.h"
#include "net/netsettings.h"
#include "net/tests/support/netenv.h"

namespace qwt {
namespace net_settings_cases {  // named: batched compilation puts other files beside this one

using test::NetEnv;

// Follows settings from their files into the objects that use them. NewNetInfo returns a record
// whose request head is already filled from the action's ini section, the agent and the
// sub-application, so a test has to write its ini text before asking for the record. The server
// list tests skip the manager and call ReadNetCommunication and IsHttpsAddress directly. Files and
// managers are reached through the shared NetEnv.
std::string text(IHttpHead* head, void (IHttpHead::*getter)(std::string&)) { return headText(head, getter); }

// Goes through the ordinary manager, so tax-risk heads need their own path. The result is empty if
// no record was made, and the returned pointer keeps the head usable after the local record is
// released.
ComPtr<IHttpHead> newHead(const std::string& code) {
    ComPtr<INetManager> m;
    NetEnv::get().globalVars()->GetNetManager(m);
    ComPtr<INetInfo> info;
    m->NewNetInfo(code, info);
    ComPtr<IHttpHead> head;
    if (info) info->GetRequestHead(head);
    return head;
}

TEST(NetSettings, MissingSectionGivesAPlainCompressedEncryptedRequest) {
    QWT_REQUIRE_NETENV();
    auto head = newHead("NOSUCH");
    ASSERT_TRUE(head);
    EXPECT_EQ(text(head.get(), &IHttpHead::GetHAS_BODY), "1");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetIS_COMPRESS), "1");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetIS_CRYPT), "1");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetSJJMFS), "0004");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetACTION_CODE), "NOSUCH");
    // Feedback is off, so no serial is made and YBLSH stays empty, yet the interval of 5 and the
    // count of 2 are filled in all the same.
    EXPECT_EQ(text(head.get(), &IHttpHead::GetYBFK), "0");
    EXPECT_EQ(head->GetYBFKSJ(), 5);
    EXPECT_EQ(head->GetYBQQCS(), 2);
    EXPECT_EQ(text(head.get(), &IHttpHead::GetYBLSH), "");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetJSONUrlFK), "/doza/service/synfk");
    // From the agent and the sub-application.
    EXPECT_EQ(text(head.get(), &IHttpHead::GetSENDER), "KJ0001");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetZZDJXH), "10011234567890");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetDZBSZHH), "DZ0001");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetSWJGDM), "11101000000");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetDJXHHZBZ), "0");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetCPBM), "RAZERO");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetVERSION), "3.1.0");
    // The creation date changes from run to run, so only its presence is checked.
    EXPECT_FALSE(text(head.get(), &IHttpHead::GetCREATE_DATE).empty());
}

TEST(NetSettings, NumbersFallBackAndOnlyMode1GetsASerial) {
    QWT_REQUIRE_NETENV();
    // BADNUM has a number that cannot be read and one left empty; both must end in the same 5 and
    // 2 that a missing section gives. ASYN has readable numbers, which must win over those
    // defaults.
    NetEnv::get().writeActionIni(
        "[BADNUM]\nYBFKSJ=abc\nYBQQCS=\nYBFK=2\nIsCrypt=0\nJSONUrl=/x/y\n\n"
        "[ASYN]\nYBFK=1\nYBFKSJ=7\nYBQQCS=4\n");
    auto bad = newHead("BADNUM");
    EXPECT_EQ(bad->GetYBFKSJ(), 5);
    EXPECT_EQ(bad->GetYBQQCS(), 2);
    // BADNUM has YBFK=2 and gets no serial, while ASYN with YBFK=1 does: the mode must be exactly
    // 1, not merely different from 0.
    EXPECT_EQ(text(bad.get(), &IHttpHead::GetYBLSH), "");
    EXPECT_EQ(text(bad.get(), &IHttpHead::GetIS_CRYPT), "1") << "Action.ini readers always encrypt";
    EXPECT_EQ(text(bad.get(), &IHttpHead::GetJSONUrl), "/x/y");
    auto asyn = newHead("ASYN");
    EXPECT_EQ(asyn->GetYBFKSJ(), 7);
    EXPECT_EQ(asyn->GetYBQQCS(), 4);
    EXPECT_FALSE(text(asyn.get(), &IHttpHead::GetYBLSH).empty());
    // A second request for the same action must get a different serial, so it cannot be derived
    // from the action code alone.
    auto other = newHead("ASYN");
    EXPECT_NE(text(asyn.get(), &IHttpHead::GetYBLSH), text(other.get(), &IHttpHead::GetYBLSH));
}

// The same IsCrypt=0 that the ordinary manager overrides with "1" is kept as "0" here.
TEST(NetSettings, TaxRiskHeadReadsIsCryptFromActionsIni) {
    QWT_REQUIRE_NETENV();
    NetEnv::get().writeActionsIni("[R1]\nIsCrypt=0\nJSONUrl=/sxfw/R1\n");
    ComPtr<INetManager> m;
    NetEnv::get().globalVars()->GetNetManagerSxfw(m);
    ComPtr<INetInfo> info;
    m->NewNetInfo("R1", info);
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    EXPECT_EQ(text(head.get(), &IHttpHead::GetIS_CRYPT), "0");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetJSONUrl), "/sxfw/R1");
}

TEST(NetSettings, NetCommunicationTakesTheFirstMatchingCommunication) {
    QWT_REQUIRE_NETENV();
    auto& env = NetEnv::get();
    const std::string file = env.subAppPath() + kNetCommunicationFile;
    // The address, port and timeout are compared only when ok is true; in the failing rows they
    // just fill the struct.
    struct Case {
        const char* xml;
        bool ok;
        const char* address;
        int port;
        int timeout;
    };
    // In the first row, A has no NAME and is passed over, B matches despite its lower-case name
    // and its address loses the blanks, and C would match too but comes later, so a timeout of 40
    // would mean the wrong one was taken. In the second row "abc" gives port 0 and "soon" gives
    // timeout 120. The third matches by name but has no server, and the fourth cannot be parsed.
    const Case cases[] = {
        {"<ROOT><COMMUNICATIONS><A><SERVERS/></A>"
         "<B><NAME>grsdsfsjscommunication</NAME><SERVERS><SERVER><SERVERIP> http://first </SERVERIP>"
         "<PORT>81</PORT></SERVER></SERVERS><TIMEOUT>30</TIMEOUT></B>"
         "<C><NAME>GRSDSFSJSCOMMUNICATION</NAME><SERVERS><SERVER><SERVERIP>http://second</SERVERIP>"
         "</SERVER></SERVERS><TIMEOUT>40</TIMEOUT></C></COMMUNICATIONS></ROOT>",
         true, "http://first", 81, 30},
        {"<ROOT><COMMUNICATIONS><B><NAME>GRSDSFSJSCOMMUNICATION</NAME><SERVERS><SERVER>"
         "<SERVERIP>http://x</SERVERIP><PORT>abc</PORT></SERVER></SERVERS><TIMEOUT>soon</TIMEOUT></B>"
         "</COMMUNICATIONS></ROOT>",
         true, "http://x", 0, 120},
        {"<ROOT><COMMUNICATIONS><B><NAME>GRSDSFSJSCOMMUNICATION</NAME></B></COMMUNICATIONS></ROOT>", false, "", 0,
         120},
        {"not xml", false, "", 0, 120},
    };
    for (const auto& c : cases) {
        env.writeNetCommunication(c.xml);
        // A fresh object for each row, so values read for one case cannot make the next one pass.
        NetServerInfo info;
        std::string error;
        EXPECT_EQ(ReadNetCommunication(file, info, error), c.ok) << c.xml;
        if (!c.ok) continue;
        EXPECT_EQ(info.address, c.address);
        EXPECT_EQ(info.port, c.port);
        EXPECT_EQ(info.timeout, c.timeout);
    }
}

TEST(NetSettings, HttpsInAnyLetterCaseSelectsTls) {
    // The third address also has a leading blank, which must not hide the scheme.
    for (const char* a : {"https://h", "HTTPS://h", " Https://h"}) EXPECT_TRUE(IsHttpsAddress(a)) << a;
    // "htt" and the empty string are shorter than the scheme, so the comparison must cope with
    // text that ends early.
    for (const char* a : {"http://h", "", "htt"}) EXPECT_FALSE(IsHttpsAddress(a)) << a;
}

}  // namespace net_settings_cases
}  // namespace qwt
