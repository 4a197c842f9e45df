// The XML request manager's less travelled paths, with answers the stand-in is scripted to give:
// the channel id of every edition, broken or odd head files, the feedback hint of "6012", the
// digest of "6032", a failing encryption and result codes beyond the result's range.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "kernel/intf/net.h"
#include "kernel/rtl/text.h"
#include "net/netmanager.h"
#include "net/tests/support/netenv.h"
#include "net/tests/support/xmltest.h"

namespace qwt {
namespace {

namespace fs = std::filesystem;
using test::NetEnv;

// The code the head-file cases are scripted under (no handler of its own, no Action.ini section).
constexpr const char* kScripted = "GAPSX";

std::string md5Hex(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string headXml(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SB_HEAD>" + inner + "</SB_HEAD>\n";
}

class XmlGaps : public test::XmlManagerTest {
protected:
    void TearDown() override {
        if (!env().ok()) return;
        for (const char* code : {kScripted, "6012", "6032"}) env().removeXmlScript(code);
        env().resetDefaults();
    }

    // A request whose body is one small file.
    ComPtr<INetInfo> newInfo(const std::string& code) { return XmlManagerTest::newInfo(code, {{"A.xml", "<A>甲</A>"}}); }
};

TEST_F(XmlGaps, ChannelIdFollowsThePortalsEditionFirstMatchWins) {
    struct Case {
        const char* edition;
        const char* mode;
        const char* region;
        bool flag;
        const char* channel;
    };
    const Case cases[] = {
        {"13", "", "A02", false, "RV4.DUVOD.KJXT.SJXT"},          // before the region row
        {"", "", "A02", true, "RV4.DUVOD.KJXT.YQHS11"},           // before the mode row
        {"VOD2", "", "A02", true, "RV4.DUVOD.KJXT.YQHS11"},
        {"", "YQHS20", "", false, "RV4.DUVOD.KJXT"},              // the mode compares exactly
        {"VOD2", "yqhs21", "", false, "RV4.DUVOD.KJXT"},          // before the edition row
        {"vod2", "yqhs20", "", false, "RV4.DUVOD.KJXT.XINSB2"},   // the edition ignores case
        {"VOD2", "", "", true, "RV4.DUVOD.KJXT.XINSB2"},
        {"", "", "a02", true, "RV4.DUVOD.KJXT.YQHS20"},           // the region compares exactly
        {"013", "yqhs20", "A02", true, "RV4.DUVOD.KJXT.YQHS20"},  // so does the edition "13"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + "|" + c.mode + "|" + c.region + "|" + (c.flag ? "1" : "0"));
        env().platform().editionCode = c.edition;
        env().platform().modeText = c.mode;
        env().platform().regionCode = c.region;
        env().platform().editionFlag = c.flag;
        EXPECT_EQ(TNetManager::ChannelId(), c.channel);
        auto info = newInfo("ECHO");
        ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
        EXPECT_EQ(env().lastRequest()["fields"]["TAG"], std::string("reqsource=") + c.channel + ";");
    }
    // A caller's TAG without the key gets it appended after its own pairs.
    env().platform().editionCode = "13";
    auto info = newInfo("ECHO");
    head(info.get())->SetTAG("a=1");
    ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
    EXPECT_EQ(env().lastRequest()["fields"]["TAG"], "a=1;reqsource=RV4.DUVOD.KJXT.SJXT;");
}

TEST_F(XmlGaps, HeadFilesTheManagerRefusesOrReadsAsTheyCome) {
    constexpr const char* kNotXml = "局端反馈的头文件不合法，不是合法的XML文件！";
    constexpr const char* kNoMessage = "局端反馈的头文件不合法， 没有错误提示信息！";
    struct Case {
        const char* name;
        std::optional<std::string> head;
        std::int32_t result;
        std::int32_t errorCode;  // checked with a message only
        std::string text;        // the error message ("" = none); a "[" start means: starts with it
        bool headStays;
    };
    const Case cases[] = {
        {"plain text", std::string("服务器错误 500"), -1, 1, kNotXml, true},
        {"empty file", std::string(), -1, 1, kNotXml, true},
        {"unclosed", std::string("<SB_HEAD><GGCW><GGCWDM>1</GGCWDM>"), -1, 1, kNotXml, true},
        {"no GGCWDM", headXml("<GGCW><GGCWXX>出错</GGCWXX></GGCW>"), -1, 1, kNoMessage, true},
        {"no GGCWXX", headXml("<GGCW><GGCWDM>1001</GGCWDM></GGCW>"), -1, 1, kNoMessage, true},
        // Without GGCW nothing is judged: success, and the head file stays among the answer's.
        {"no GGCW", headXml("<OTHER/>"), 0, 0, "", true},
        {"blank code", headXml("<GGCW><GGCWDM> </GGCWDM><GGCWXX>x</GGCWXX></GGCW>"), 0, 0, "", false},
        {"padded code", headXml("<GGCW><GGCWDM> 42 </GGCWDM><GGCWXX>稍后</GGCWXX></GGCW>"), 42, 1,
         "局端服务器处理结果如下：\r\n[ 42 ]稍后", false},
        {"largest code", headXml("<GGCW><GGCWDM>2147483647</GGCWDM><GGCWXX>m</GGCWXX></GGCW>"), 2147483647, 1,
         "局端服务器处理结果如下：\r\n[2147483647]m", false},
        {"smallest code", headXml("<GGCW><GGCWDM>-2147483648</GGCWDM><GGCWXX>m</GGCWXX></GGCW>"), INT32_MIN, 1,
         "局端服务器处理结果如下：\r\n[-2147483648]m", false},
        // Beyond 32 bits: -1, never a wrapped code (4294967296 would wrap to 0, success).
        {"2^32", headXml("<GGCW><GGCWDM>4294967296</GGCWDM><GGCWXX>m</GGCWXX></GGCW>"), -1, -1,
         "[TNetManager.PhraseSBHeadFile]", false},
        {"2^32+1001", headXml("<GGCW><GGCWDM>4294968297</GGCWDM><GGCWXX>m</GGCWXX></GGCW>"), -1, -1,
         "[TNetManager.PhraseSBHeadFile]", false},
        {"below int32", headXml("<GGCW><GGCWDM>-2147483649</GGCWDM><GGCWXX>m</GGCWXX></GGCW>"), -1, -1,
         "[TNetManager.PhraseSBHeadFile]", false},
        {"not a number", headXml("<GGCW><GGCWDM>E01</GGCWDM><GGCWXX>m</GGCWXX></GGCW>"), -1, -1,
         "[TNetManager.PhraseSBHeadFile]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(env().scriptXmlAnswer(kScripted, c.head, {{"RESULT.xml", "<RESULT/>"}}));
        error->Reset();
        auto info = newInfo(kScripted);
        EXPECT_EQ(manager->HttpPost(info.get()), c.result);
        if (!c.text.empty()) {
            EXPECT_EQ(error->GetErrorCode(), c.errorCode);
        }
        if (!c.text.empty() && c.text[0] == '[') {
            EXPECT_TRUE(startsText(message(), c.text)) << message();
        } else {
            EXPECT_EQ(message(), c.text);
        }
        auto names = responseNames(info.get());
        std::vector<std::string> expected{"RESULT.xml"};
        if (c.headStays) expected.insert(expected.begin(), "SB_HEAD.xml");
        EXPECT_EQ(names, expected);
    }

    // The head file's name is matched exactly: a lower-case one is no head file.
    ASSERT_TRUE(env().scriptXmlAnswer(kScripted, std::nullopt, {{"sb_head.xml", headXml("<GGCW/>")}}));
    error->Reset();
    auto info = newInfo(kScripted);
    EXPECT_EQ(manager->HttpPost(info.get()), -1);
    EXPECT_EQ(message(), "当前网络不稳定，请检查网络并稍后重试。");
}

TEST_F(XmlGaps, DeclarationWithoutHeadFileAsksForFeedbackAndSucceeds) {
    constexpr const char* kHint = "当前网络不稳定，请检查网络后，点击【获取反馈】按钮，获取申报结果。";
    // With other answer files, and with no body at all (HAS_BODY "0").
    for (const bool withFiles : {true, false}) {
        SCOPED_TRACE(withFiles ? "files" : "no body");
        std::vector<std::pair<std::string, std::string>> files;
        if (withFiles) files.emplace_back("RESULT.xml", "<RESULT/>");
        ASSERT_TRUE(env().scriptXmlAnswer("6012", std::nullopt, files));
        error->Reset();
        auto info = newInfo("6012");
        EXPECT_EQ(manager->HttpPost(info.get()), 0);
        EXPECT_EQ(error->GetErrorCode(), 1);
        EXPECT_EQ(message(), kHint);
        EXPECT_EQ(responseNames(info.get()).size(), withFiles ? 1u : 0u);
    }
    // The same answer for another code is a failure.
    ASSERT_TRUE(env().scriptXmlAnswer(kScripted, std::nullopt, {{"RESULT.xml", "<RESULT/>"}}));
    auto info = newInfo(kScripted);
    EXPECT_EQ(manager->HttpPost(info.get()), -1);
    EXPECT_EQ(message(), "当前网络不稳定，请检查网络并稍后重试。");
}

TEST_F(XmlGaps, DigestOfTheDecryptedAnswerForAction6032) {
    env().setGlobalValue("DeleteNetFile", "FALSE");  // keep the decrypted body to check against
    const std::string temp = env().subAppPath() + "temp/";
    fs::remove_all(temp);
    fs::create_directories(temp);
    ASSERT_TRUE(env().scriptXmlAnswer("6032", headXml("<GGCW><GGCWDM></GGCWDM><GGCWXX></GGCWXX></GGCW>"),
                                      {{"PAYMENT.xml", "<P>缴款</P>"}}));
    auto info = newInfo("6032");
    head(info.get())->SetZYXX("from-request");
    ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
    ComPtr<IHttpHead> response;
    info->GetResponseHead(response);
    std::string zyxx;
    response->GetZYXX(zyxx);

    std::string decrypted, received;
    for (auto& e : fs::directory_iterator(temp)) {
        std::string name = e.path().filename().string();
        if (startsText(name, "Response_6032_") && endsText(name, "_Decrpt.dat")) decrypted = e.path().string();
        else if (startsText(name, "Response_6032_") && endsText(name, ".dat")) received = e.path().string();
    }
    ASSERT_FALSE(decrypted.empty());
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(zyxx, md5Hex(decrypted));
    EXPECT_NE(zyxx, md5Hex(received));  // of the plain body, not of what travelled
    EXPECT_EQ(zyxx.size(), 32u);
    EXPECT_EQ(zyxx.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(responseNames(info.get()), std::vector<std::string>{"PAYMENT.xml"});

    // Any other action keeps the ZYXX the server sent (the stand-in echoes the request's).
    auto echo = newInfo("ECHO");
    head(echo.get())->SetZYXX("from-request");
    ASSERT_EQ(manager->HttpPost(echo.get()), 0) << message();
    echo->GetResponseHead(response);
    response->GetZYXX(zyxx);
    EXPECT_EQ(zyxx, "from-request");
}

TEST_F(XmlGaps, EncryptionFailureSendsNothingAndEndsTheExchange) {
    const std::string temp = env().subAppPath() + "temp/";
    fs::remove_all(temp);
    fs::create_directories(temp);
    env().baseFuncs().failEncrypt = true;
    const int before = env().postCount("ECHO");
    const int calls = env().baseFuncs().encryptCalls;

    auto info = newInfo("ECHO");
    EXPECT_EQ(manager->HttpPost(info.get()), -1);
    EXPECT_EQ(error->GetErrorCode(), 1);
    EXPECT_EQ(message(), "申报时总局加密失败。");

    // The first request of an asynchronous exchange fails the same way, with no feedback after.
    error->Reset();
    auto asyn = newInfo("ECHO");
    head(asyn.get())->SetYBFK("1");
    head(asyn.get())->SetYBLSH("ENC-FAIL-1");
    head(asyn.get())->SetYBQQCS(3);
    head(asyn.get())->SetYBFKSJ(0);
    EXPECT_EQ(manager->HttpPost(asyn.get()), -1);
    EXPECT_EQ(message(), "申报时总局加密失败。");
    EXPECT_EQ(env().baseFuncs().encryptCalls - calls, 2);
    EXPECT_EQ(env().postCount("ECHO"), before);
    // The plain zip made for the post does not stay behind.
    for (auto& e : fs::directory_iterator(temp)) EXPECT_FALSE(startsText(e.path().filename().string(), "Request_"))
        << e.path();

    // A request without encryption does not call it and goes through.
    auto plain = newInfo("ECHO");
    head(plain.get())->SetIS_CRYPT("0");
    EXPECT_EQ(manager->HttpPost(plain.get()), 0) << message();
    EXPECT_EQ(env().baseFuncs().encryptCalls - calls, 2);
    EXPECT_EQ(env().postCount("ECHO"), before + 1);
}

}  // namespace
}  // namespace qwt
