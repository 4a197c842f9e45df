// The XML request manager against the tax-server stand-in on loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "kernel/intf/net.h"
#include "kernel/rtl/text.h"
#include "net/netinfo.h"
#include "net/netmanager.h"
#include "net/tests/support/netenv.h"
#include "net/tests/support/xmltest.h"
#include "platform/taxsim/secret.h"

namespace qwt {
namespace {

namespace fs = std::filesystem;
using test::NetEnv;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds nothing of its own: the derived class gives these tests their suite name, while the
// manager, the error object and the helpers come from the shared fixture.
class XmlManager : public test::XmlManagerTest {};

TEST_F(XmlManager, FormFieldsGoInOrderWithAnEncryptedZipTheStandInDecodes) {
    auto info = newInfo("ECHO", {{"A.xml", "<A>甲</A>"}, {"B.xml", "<B/>"}});
    ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();

    auto last = env().lastRequest();
    ASSERT_TRUE(last.is_object());
    std::vector<std::string> order = last["fieldOrder"].get<std::vector<std::string>>();
    // Comparing the whole list checks the order and also that nothing extra is sent: optional
    // fields such as SBPCH are absent because this request does not set them.
    const std::vector<std::string> expected = {
        "HAS_BODY", "IS_CRYPT", "SJJMFS", "IS_COMPRESS", "ACTION_CODE", "SENDER", "XJHZBZ", "ZZDJXH",
        "CREATE_DATE", "CPBM", "RESERVE", "SBMM", "NEWSBMM", "WYSBH", "ZYXX", "RESUME", "RESUME_BEGIN",
        "SWJGDM", "DZBSZHH", "TAG", "DJXHHZBZ", "VERSION", "token", "ZIPFILENAME"};
    EXPECT_EQ(order, expected);
    auto fields = last["fields"];
    EXPECT_EQ(fields["IS_CRYPT"], "1");
    EXPECT_EQ(fields["SJJMFS"], "0004");
    EXPECT_EQ(fields["SENDER"], "KJ0001");
    EXPECT_EQ(fields["CPBM"], "RAZERO");
    EXPECT_EQ(fields["TAG"], "reqsource=RV4.DUVOD.KJXT.YQHS20;");
    EXPECT_EQ(fields["token"], taxsim::SecretDigest("good-token"));  // recorded as a digest
    // The stand-in could decrypt and unzip the body: it names the two files.
    ASSERT_EQ(last["files"].size(), 2u);
    EXPECT_EQ(last["files"][0]["name"], "A.xml");

    // The echo comes back decrypted and unpacked; the blank head file is taken away.
    EXPECT_EQ(responseNames(info.get()), (std::vector<std::string>{"A.xml", "B.xml"}));
    // Matching names would not reveal damaged content, so the first file is read back from disk,
    // while the record that owns it is still alive.
    ComPtr<INetFileItems> list;
    info->GetResponseFiles(list);
    ComPtr<INetFileItem> first;
    list->GetItem(0, first);
    std::string path;
    first->GetFilePath(path);
    EXPECT_EQ(readAll(path), "<A>甲</A>");
    EXPECT_EQ(message(), "");
}

TEST_F(XmlManager, CallersChannelTagAndOptionalFieldsAreKept) {
    auto info = newInfo("ECHO", {{"A.xml", "<A/>"}});
    // A tag that already names a reqsource keeps it and only gains the closing semicolon; the
    // default channel must not be added.
    head(info.get())->SetTAG("reqsource=MINE");
    // An optional field: it appears in the form because it is set here, and is missing from the
    // full field list of the test above.
    head(info.get())->SetSBPCH("PC01");
    ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
    auto fields = env().lastRequest()["fields"];
    EXPECT_EQ(fields["TAG"], "reqsource=MINE;");
    EXPECT_EQ(fields["SBPCH"], "PC01");
}

TEST_F(XmlManager, ServerResultCodesAndHeadFiles) {
    struct Case {
        const char* code;
        std::int32_t result;
        const char* text;
    };
    // The result is the server's own code when the head file carries one, -1 when there is no head
    // file, and 0 when its code is blank.
    const Case cases[] = {
        {"FAIL", 1001, "局端服务器处理结果如下：\r\n[1001]测试失败"},
        {"NOHEAD", -1, "当前网络不稳定，请检查网络并稍后重试。"},
        {"BLANK", 0, ""},
    };
    for (const auto& c : cases) {
        // The error object outlives each round; without the reset the BLANK case could still show
        // the text of the case before it.
        error->Reset();
        auto info = newInfo(c.code, {{"A.xml", "<A/>"}});
        EXPECT_EQ(manager->HttpPost(info.get()), c.result) << c.code;
        EXPECT_EQ(message(), c.text) << c.code;
        // The head file is for the manager, so it must be gone from the answer's files after a
        // refused request as well as a successful one.
        for (auto& name : responseNames(info.get())) EXPECT_NE(name, "SB_HEAD.xml") << c.code;
    }
}

TEST_F(XmlManager, FeedbackPollsAtMostTheAllowedNumberOfTimes) {
    // SLOW: the first request and the first feedback answer "processing", the next the result.
    struct Case {
        int attempts;
        int posts;
        bool success;
    };
    // The limit counts the first request too. With 3 attempts, one request and two feedback posts
    // reach the result; with 2, the single feedback still hears "processing" and the exchange
    // fails; with 5, polling stops as soon as the result arrives, so again 3 posts.
    for (const Case c : {Case{3, 3, true}, Case{2, 2, false}, Case{5, 3, true}}) {
        int before = env().postCount("SLOW");
        auto info = newInfo("SLOW", {{"A.xml", "<A/>"}});
        head(info.get())->SetYBFK("1");
        // The count so far and the attempt limit together give each round its own serial, so no
        // two rounds share one.
        head(info.get())->SetYBLSH("SER" + std::to_string(before) + "-" + std::to_string(c.attempts));
        head(info.get())->SetYBQQCS(c.attempts);
        // An interval of 0 keeps the polling from waiting between posts.
        head(info.get())->SetYBFKSJ(0);
        std::int32_t r = manager->HttpPost(info.get());
        EXPECT_EQ(r == 0, c.success) << "attempts " << c.attempts << " result " << r << " " << message();
        // The count runs on across rounds, so only the difference belongs to this one.
        EXPECT_EQ(env().postCount("SLOW") - before, c.posts) << "attempts " << c.attempts;
    }
    EXPECT_EQ(env().lastRequest()["feedback"], true);
}

TEST_F(XmlManager, FirstAnswerWithAStopCodeEndsTheExchange) {
    int before = env().postCount("FAIL");
    auto info = newInfo("FAIL", {{"A.xml", "<A/>"}});
    head(info.get())->SetYBFK("1");
    head(info.get())->SetYBLSH("STOP-1");
    head(info.get())->SetYBQQCS(3);
    // An empty action code is a form the server refuses with 9999.
    head(info.get())->SetACTION_CODE("");
    // The server's code is returned as it is, and although 3 attempts are allowed no feedback
    // request follows.
    EXPECT_EQ(manager->HttpPost(info.get()), 9999) << message();
    auto last = env().lastRequest();
    EXPECT_EQ(last["feedback"], false);
    // The head asked for feedback with "1", but the first form goes out marked "N".
    EXPECT_EQ(last["fields"]["YBFK"], "N");
    // The one form sent had an empty action code, so it is not counted under FAIL; an unchanged
    // count shows that nothing else went out under that code.
    EXPECT_EQ(env().postCount("FAIL"), before);

    // A failure before anything is sent (no file to copy) ends at once with -1.
    auto broken = newInfo("FAIL", {{"A.xml", "<A/>"}, {"B.xml", "<B/>"}});
    // Two files without compression cannot travel as one body, so the post is refused; the next
    // test shows that a single file may go uncompressed.
    head(broken.get())->SetIS_COMPRESS("0");
    head(broken.get())->SetYBFK("1");
    head(broken.get())->SetYBQQCS(3);
    EXPECT_EQ(manager->HttpPost(broken.get()), -1);
    EXPECT_EQ(message(), "系统异常，请求报文必须进行压缩！");
    EXPECT_EQ(env().postCount("FAIL"), before);
}

TEST_F(XmlManager, UncompressedRequestSendsItsSingleFile) {
    auto info = newInfo("ECHO", {{"ONE.xml", "<ONE/>"}});
    // With both compression and encryption off, the one file is the whole body.
    head(info.get())->SetIS_COMPRESS("0");
    head(info.get())->SetIS_CRYPT("0");
    EXPECT_EQ(manager->HttpPost(info.get()), 0) << message();
    auto last = env().lastRequest();
    ASSERT_EQ(last["files"].size(), 1u);
    EXPECT_EQ(last["fields"]["IS_CRYPT"], "0");
    EXPECT_EQ(last["fields"]["IS_COMPRESS"], "0");
}

TEST_F(XmlManager, OfflineLoginRefusesEveryPost) {
    // This is the only condition changed; the record itself is one that would otherwise be sent.
    env().company().method = TIdentifyMethod::imOffline;
    int before = env().postCount("ECHO");
    auto info = newInfo("ECHO", {{"A.xml", "<A/>"}});
    EXPECT_EQ(manager->HttpPost(info.get()), -1);
    EXPECT_EQ(message(),
              "当前为离线登录模式，请先在系统右上角点击【登录状态】切换到在线登录模式后再来执行此操作。");
    EXPECT_EQ(env().postCount("ECHO"), before);
}

TEST_F(XmlManager, TokenFollowsTheLoginMethodAndAuthorisation) {
    struct Case {
        TIdentifyMethod method;
        bool authorised;
        const char* code;
        const char* token;
    };
    // An account login sends good-token. A QR code login without authorisation sends sbmm-token
    // for ECHO but good-token for J177, so the action code can decide as well. A declaration login
    // sends sbmm-token even when the company is authorised.
    const Case cases[] = {
        {TIdentifyMethod::imAccount, true, "ECHO", "good-token"},
        {TIdentifyMethod::imQRCode, false, "ECHO", "sbmm-token"},
        {TIdentifyMethod::imQRCode, false, "J177", "good-token"},
        {TIdentifyMethod::imDeclare, true, "ECHO", "sbmm-token"},
    };
    for (const auto& c : cases) {
        env().company().method = c.method;
        // Authorised means that the company's own number is in the list. The other case uses a
        // list with a different number rather than an empty one, so having some entry is not
        // enough.
        env().identity().authCompanies = c.authorised ? std::vector<std::string>{"10011234567890"}
                                                      : std::vector<std::string>{"999"};
        auto info = newInfo(c.code, {{"A.xml", "<A/>"}});
        // The result is ignored on purpose: only the token in the recorded form matters here.
        manager->HttpPost(info.get());
        EXPECT_EQ(env().lastRequest()["fields"]["token"], taxsim::SecretDigest(c.token)) << c.code;
    }
}

TEST_F(XmlManager, ExchangeFilesGoUnlessKeptAndKeptOnesAreTheOwnersOnly) {
    const std::string temp = env().subAppPath() + "temp/";
    // Lists files and folders at any depth, relative to temp. Directory iteration has no fixed
    // order, so the names are sorted.
    auto left = [&] {
        std::vector<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(temp)) names.push_back(fs::relative(e.path(), temp).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Starting from an empty folder means that whatever is found later comes from this test's own
    // exchanges.
    fs::remove_all(temp);
    fs::create_directories(temp);
    {
        // The block limits the life of the record: the files still needed by its reader go when it
        // is released, which the check after the block relies on.
        auto info = newInfo("ECHO", {{"A.xml", "<A/>"}});
        ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
        // While the record lives, only what its reader needs is there: the decrypted answer and
        // the files unpacked from it. The request and the answer as received went with the exchange.
        for (const auto& name : left())
            EXPECT_TRUE(endsText(name, "_Decrpt.dat") || fs::is_directory(temp + name) || endsText(name, ".xml")) << name;
        ComPtr<INetFileItems> list;
        info->GetResponseFiles(list);
        ComPtr<INetFileItem> item;
        list->GetItem(0, item);
        std::string path;
        item->GetFilePath(path);
        EXPECT_TRUE(fs::exists(path)) << "readable while the record lives";
    }
    EXPECT_EQ(left(), std::vector<std::string>{});
    {
        // A refused exchange ends the same way.
        auto info = newInfo("FAIL", {{"A.xml", "<A/>"}});
        // The record of the refused request is released at the end of this block too, and must
        // leave nothing behind either.
        EXPECT_EQ(manager->HttpPost(info.get()), 1001);
    }
    EXPECT_EQ(left(), std::vector<std::string>{});

    // From here on the files are kept, so their names and permissions can be examined.
    env().setGlobalValue("DeleteNetFile", "FALSE");
    // With this mask, files created with the usual 0666 would come out as 0644 and folders as
    // 0755. The owner-only modes expected below therefore cannot come from the mask and must be
    // set by the manager itself.
    const ::mode_t umaskBefore = ::umask(022);
    {
        auto info = newInfo("ECHO", {{"A.xml", "<A/>"}});
        ASSERT_EQ(manager->HttpPost(info.get()), 0) << message();
    }
    ::umask(umaskBefore);
    // Counts what was kept by kind, so that a missing or an extra file shows up as a difference in
    // one comparison.
    std::map<std::string, int> kinds;
    for (auto& e : fs::recursive_directory_iterator(temp)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory()) {
            ++kinds["folder"];
            EXPECT_EQ(e.status().permissions(), fs::perms::owner_all) << name;
            continue;
        }
        EXPECT_EQ(e.status().permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
        // The suffix separates the two stages of each body: a request ending in _Encrpt.dat is the
        // encrypted form, and an answer ending in _Decrpt.dat is the decrypted one.
        if (startsText(name, "Request_")) ++kinds[endsText(name, "_Encrpt.dat") ? "request sent" : "request"];
        else if (startsText(name, "Response_")) ++kinds[endsText(name, "_Decrpt.dat") ? "answer read" : "answer"];
        else ++kinds["unpacked"];
    }
    // Unpacked: the echoed file and the answer's head file.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"answer", 1}, {"answer read", 1}, {"folder", 1}, {"request", 1},
                                                  {"request sent", 1}, {"unpacked", 2}}));
}

TEST_F(XmlManager, ClearNetworkLogsKeepsTheRecentAndTheOldMonths) {
    env().setMonths("202006", "202006");
    // The log functions are called on the concrete class here, not through the manager interface
    // the fixture holds.
    auto concrete = makeCom<TNetManager>();
    const std::string root = concrete->NetworkLogRoot();
    fs::remove_all(root);
    std::vector<std::string> months = {"201812"};
    for (const char* m : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"}) {
        months.push_back(std::string("2019") + m);
        // Text comparison works because the months have two digits: "01" to "06" qualify, which
        // gives six folders for 2020 beside twelve for 2019 and one for 2018.
        if (std::string(m) <= "06") months.push_back(std::string("2020") + m);
    }
    // The subfolder makes each month folder non-empty, so clearing has to remove whole trees.
    for (auto& m : months) fs::create_directories(root + m + "/KJ0001");
    concrete->ClearNetworkLogs();
    // All of 2019 must go, while 2020 and also the older 201812 stay: the clean-up covers a
    // limited span, not everything before a date.
    for (auto& m : months) EXPECT_EQ(fs::exists(root + m), !startsText(m, "2019")) << m;
}

TEST_F(XmlManager, LogFoldersAreSafePathComponents) {
    // Separators become underscores and the dots may stay, since ".._.._etc" is a single name that
    // no longer climbs.
    EXPECT_EQ(TNetManager::SafePathComponent("../../etc"), ".._.._etc");
    // A bare ".." would still mean the parent folder, and an empty name would drop a level from
    // the path, so both become "_".
    EXPECT_EQ(TNetManager::SafePathComponent(".."), "_");
    EXPECT_EQ(TNetManager::SafePathComponent(""), "_");
    EXPECT_EQ(TNetManager::SafePathComponent("a\\b:c"), "a_b_c");
    EXPECT_EQ(TNetManager::SafePathComponent("扣缴01"), "扣缴01");

    // The agent's code becomes a folder name in the log path, so this value tries to climb two
    // levels through a real post.
    env().agent()->SetKJYWRBM("../../escape");
    auto info = newInfo("ECHO", {{"A.xml", "<A/>"}});
    manager->HttpPost(info.get());
    // Neither of these places outside the agent's own log folder may have gained an "escape"
    // entry.
    EXPECT_FALSE(fs::exists(env().subAppPath() + "Logs/escape"));
    EXPECT_FALSE(fs::exists(env().programFolder() + "escape"));
}

TEST_F(XmlManager, ZeroFeedbackIntervalDoesNotWait) {
    // No UI service here; a zero or negative wait returns at once and divides by nothing. The
    // server gives its feedback interval in whole seconds, so the smallest real wait is 1000 ms:
    // a bound of a quarter of that tells "no wait" from "one interval" on any loaded machine.
    using Clock = std::chrono::steady_clock;
    // A steady clock is used because a change of the system time must not affect the measured
    // span.
    const auto start = Clock::now();
    TNetManager::WaitWithProgress(0, true);
    TNetManager::WaitWithProgress(-5, true);
    // Covers both calls together, so neither the zero nor the negative interval may have waited.
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(idle, 250) << "milliseconds without an interval";
    // The same clock sees a short interval that is waited for.
    const auto waited = Clock::now();
    TNetManager::WaitWithProgress(30, true);
    // Only a lower bound is checked, because a busy machine may take longer than 30 ms but the
    // wait must not end sooner.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - waited).count(), 30);
}

}  // namespace
}  // namespace qwt
