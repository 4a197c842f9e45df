// The notice centre's decisions (the host codes it serves, the list request's types, the detail of
// a request) and the host message centre's fetch of the agent's notices from the tax-server
// stand-in: answered, refused, past its caps, and not asked at all after an offline login.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/company.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/tests/support/log_tail.h"
#include "notice/core/noticecenter.h"
#include "platform/hostsvc/notice/register.h"
#include "testing/support/env.h"
#include "testing/support/net.h"

namespace qwt::notice::test {
namespace {

using testsupport::TestNet;
using njson = nlohmann::json;

// The near misses carry the weight: a trailing blank, a "300-" prefix and a missing last group
// must each give Unknown, because the comparison neither trims nor accepts part of a code.
TEST(NoticeCenter, ServesItsThreeCodesAsWholeTextsOnly) {
    struct Case {
        const char* code;
        NoticeFunction expected;
    };
    for (const Case& c : {Case{"12-01-01-00", NoticeFunction::Arrived}, Case{"12-01-02-00", NoticeFunction::List},
                          Case{"12-01-04-00", NoticeFunction::Detail}, Case{"12-01-03-00", NoticeFunction::Unknown},
                          Case{"12-01-01-00 ", NoticeFunction::Unknown}, Case{"300-12-01-02-00", NoticeFunction::Unknown},
                          Case{"12-01-02", NoticeFunction::Unknown}, Case{"", NoticeFunction::Unknown}})
        EXPECT_EQ(NoticeFunctionOf(c.code), c.expected) << c.code;
}

TEST(NoticeCenter, ReadsTheListTypesAndTheDetailFromTheEscapedParameterText) {
    // As the home page builds them: values escaped, ";" appended.
    std::string list = "xxlx=" + shell::EncodeParamValue("ZYSS;FXTS; XSXZ;;") + ";HomePageCall=1;;Handle=7;";
    EXPECT_EQ(ListTypesOf(list), (std::vector<std::string>{"ZYSS", "FXTS", "XSXZ"}));
    EXPECT_TRUE(ListTypesOf("HomePageCall=1;").empty());

    // The title holds "=" and ";" and the content a line break and ";", characters that belong to
    // the parameter syntax unless escaped. NoticeDetailOf does not read id, so its presence must
    // change nothing.
    const std::string detail = "bt=" + shell::EncodeParamValue("关于a=b;c的提示") + ";sj=2026-01-05 09:30:00;id=7;xxlx=FXTS;xxnr=" +
                               shell::EncodeParamValue("第一行\r\n第二行;完") + ";;";
    const NoticeDetail d = NoticeDetailOf(detail);
    EXPECT_EQ(d.title, "关于a=b;c的提示");
    EXPECT_EQ(d.time, "2026-01-05 09:30:00");
    EXPECT_EQ(d.type, "FXTS");
    EXPECT_EQ(d.content, "第一行\r\n第二行;完");
    EXPECT_EQ(NoticeDetailOf(std::string()).title, "");
}

// ZYSS, ZYSSFX and the empty text match no comparison in NoticeTypeName and reach its last return,
// while XSXZ and QYSDSXSXZ share one name.
TEST(NoticeCenter, NamesEveryTypeAsTheHomePageDoes) {
    for (const auto& [type, name] : std::vector<std::pair<std::string, std::string>>{
             {"FXTS", "风险提示"}, {"XSXZ", "线上询证"}, {"QYSDSXSXZ", "线上询证"}, {"QYSDSHC", "企业所得税核查"},
             {"ZYSS", "异议申诉"}, {"ZYSSFX", "异议申诉"}, {"", "异议申诉"}})
        EXPECT_EQ(NoticeTypeName(type), name) << type;
}

// The null check comes before the manager's first use, so this case needs no network and no
// fixture.
TEST(NoticeCenter, WithoutAManagerLoadsNothingAndSaysWhy) {
    ComPtr<INoticeItems> out;
    std::string error;
    EXPECT_EQ(LoadTypedNotices(nullptr, {}, out, error), -1);
    EXPECT_FALSE(out);
    EXPECT_EQ(error, "创建消息中心管理接口失败！");
}

// The host's message centre fetching from the stand-in.
class NoticeFetch : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use manager
    // without checking it again.
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(TestNet::get().cloud());
        manager = NewNoticeManager();
    }

    // The message of the last failure; empty after a success.
    std::string errorText() {
        ComPtr<IErrorInfo> e;
        manager->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        return text;
    }
    // Loads through LoadTypedNotices and reads through NoticeCellText, the path the list page
    // takes, so order and type filter are checked as a user would see them. A failed load is
    // recorded without ending the helper, which is why the loop also allows for a null list.
    std::vector<std::string> titles(const std::vector<std::string>& types) {
        ComPtr<INoticeItems> items;
        std::string error;
        EXPECT_EQ(LoadTypedNotices(manager.get(), types, items, error), 0) << error;
        std::vector<std::string> out;
        for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<INoticeItem> item;
            items->GetItem(i, item);
            out.push_back(NoticeCellText(item.get(), "BT"));
        }
        return out;
    }
    // The content and ywkzzd are fixed because the cases vary only the number, type, title and
    // time.
    static njson notice(int id, const std::string& type, const std::string& title, const std::string& time) {
        return njson{{"id", id}, {"xxlx", type}, {"bt", title}, {"nr", "内容"}, {"sj", time}, {"ywkzzd", ""}};
    }
    // The key ends in TestNet::Djxh, the value the first test looks for in the request, so the
    // list put here is the one a fetch gets.
    bool putList(const njson& list) { return TestNet::get().putState(std::string("nx001.") + TestNet::Djxh, list.dump()); }

    ComPtr<INoticeManager> manager;
};

TEST_F(NoticeFetch, KeepsTheAgentsNoticesNewestFirstAndLoadsThemByType) {
    // FetchNotices gives nothing the test looks at, so success is read from the empty error text,
    // the single post and the count.
    manager->FetchNotices(0);
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(TestNet::get().postCount("NX001"), 1);
    EXPECT_EQ(TestNet::get().lastRequest().dump().find(TestNet::Djxh) != std::string::npos, true);
    EXPECT_EQ(manager->GetMessageCount(), 2);
    // No types means no filter, so both notices come back, newest first. The next load names FXTS
    // and ZYSS; nothing kept has type ZYSS, so one title is left.
    EXPECT_EQ(titles({}), (std::vector<std::string>{"扣缴申报线上询证", "个人所得税扣缴申报风险提示"}));
    EXPECT_EQ(titles({"FXTS", "ZYSS"}), (std::vector<std::string>{"个人所得税扣缴申报风险提示"}));

    ComPtr<INoticeItems> items;
    std::string error;
    ASSERT_EQ(LoadTypedNotices(manager.get(), {"FXTS"}, items, error), 0);
    ComPtr<INoticeItem> risk;
    items->GetItem(0, risk);
    ASSERT_TRUE(risk);
    EXPECT_EQ(risk->GetNumber(), 1001);
    EXPECT_EQ(NoticeCellText(risk.get(), "XXLX"), "风险提示");
    EXPECT_EQ(NoticeCellText(risk.get(), "SJ"), "2026-01-05 09:30:00");
    std::string extension;
    risk->GetExtension(extension);
    EXPECT_NE(extension.find("kjdswjgDm"), std::string::npos);

    // A later answer replaces what was kept: what the servers no longer list is handled.
    ASSERT_TRUE(putList(njson::array({notice(7, "ZYSS", "申诉结果", "2026-02-01 08:00:00")})));
    manager->FetchNotices(0);
    EXPECT_EQ(titles({}), (std::vector<std::string>{"申诉结果"}));
}

TEST_F(NoticeFetch, ARefusedOrOversizedAnswerKeepsWhatWasKeptAndSaysWhyInChinese) {
    manager->FetchNotices(0);
    // The baseline for the loop below: the same two notices must still be there after each
    // rejected answer.
    ASSERT_EQ(manager->GetMessageCount(), 2);

    njson tooMany = njson::array();
    // One past each limit: 501 notices against 500, and in longTitle 201 characters against 200.
    for (int i = 0; i < 501; ++i) tooMany.push_back(notice(i, "FXTS", "提示", "2026-01-01 00:00:00"));
    njson longTitle = njson::array({notice(1, "FXTS", std::string(201, 'a'), "2026-01-01")});
    njson badNumber = njson::array({notice(1, "FXTS", "提示", "2026-01-01")});
    // notice() writes id as a JSON number, so a text is put over it to make the number invalid.
    badNumber[0]["id"] = "x1";
    njson noType = njson::array({notice(1, "", "提示", "2026-01-01")});
    struct Case {
        const char* what;
        // Runs in the loop after reset(), so the state of one case, such as the refusal, does not
        // reach the next. The lambdas refer to the lists above, which outlive the loop.
        std::function<bool()> arrange;
        const char* said;
    };
    const std::vector<Case> cases{
        {"refused", [] { return TestNet::get().putState("nx001.refuse", "消息服务暂停使用"); }, "消息服务暂停使用"},
        {"too many", [&] { return putList(tooMany); }, "税务局端返回的消息超过500条，未予接收。"},
        {"long title", [&] { return putList(longTitle); }, "税务局端返回的第1条消息的标题超过200个字，未予接收。"},
        {"bad number", [&] { return putList(badNumber); }, "税务局端返回的第1条消息的编号无效，未予接收。"},
        {"no type", [&] { return putList(noType); }, "税务局端返回的第1条消息的类型无效，未予接收。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestNet::get().reset();
        ASSERT_TRUE(c.arrange());
        manager->FetchNotices(0);
        // Looks for the reason inside the message, so other words around it do not fail the case.
        EXPECT_NE(errorText().find(c.said), std::string::npos) << errorText();
        EXPECT_EQ(manager->GetMessageCount(), 2);
    }
}

TEST_F(NoticeFetch, AfterAnOfflineLoginAsksNothingAndLogsNoError) {
    auto company = GetDOZACompanyManager();
    ASSERT_TRUE(company);
    company->SetIdentifyMethod(TIdentifyMethod::imOffline);
    // Made before the fetch, so that the lines the fetch writes fall within what is read back.
    qwt::test::LogTail log;
    manager->FetchNotices(0);
    EXPECT_EQ(TestNet::get().postCount("NX001"), 0);
    // Zero here, not two as in the refusal cases, because this manager has fetched nothing before.
    EXPECT_EQ(manager->GetMessageCount(), 0);
    EXPECT_EQ(errorText(), "");
    // The log is checked only when it can be read; the expectations above hold without it.
    if (log.ok()) {
        EXPECT_TRUE(log.linesWith("[ERROR]").empty()) << log.text();
        // The bracket is left open so that "[WARN]" and "[WARNING]" would both be found.
        EXPECT_TRUE(log.linesWith("[WARN").empty()) << log.text();
        EXPECT_FALSE(log.linesWith("离线登录，不从税务局端获取消息").empty()) << log.text();
    }
}

}  // namespace
}  // namespace qwt::notice::test
