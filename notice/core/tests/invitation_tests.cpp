// The host message centre's confirmation invitations against the tax-server stand-in: the month's
// payees still to confirm, the invitations sent to them with the status written back into the
// entries the dialog shows, and the refusals and bad answers that must reach the agent in Chinese.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/company.h"
#include "kernel/rtl/datetime.h"
#include "platform/hostsvc/notice/register.h"
#include "testing/support/net.h"

namespace qwt::notice::test {
namespace invitation_cases {

using testsupport::TestNet;
using njson = nlohmann::json;

constexpr const char* kMonth = "202601";

class Invitations : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(TestNet::get().cloud());
        auto company = GetDOZACompanyManager();
        ASSERT_TRUE(company);
        company->SetIdentifyMethod(TIdentifyMethod::imAccount);
        manager = NewNoticeManager();
        ASSERT_TRUE(putRegister({{"P1", person("李一", "11010119800101001X", "0")},
                                 {"P2", person("王二", "11010119800101002X", "2")},
                                 {"P3", person("赵三", "11010119800101003X", "3")}}));
    }
    static njson person(const std::string& xm, const std::string& zzhm, const std::string& status) {
        return njson{{"xm", xm}, {"zzlx", "201"}, {"zzhm", zzhm}, {"gjdq", "156"}, {"yqqrzt", status}};
    }
    static bool putRegister(const njson& held) {
        return TestNet::get().putState(std::string("yqqr.") + TestNet::Djxh, held.dump());
    }
    std::string errorText() {
        ComPtr<IErrorInfo> e;
        manager->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        return text;
    }
    static std::string field(INoticeInfos* list, std::int32_t index, const char* name) {
        ComPtr<IBusinessObject> entry;
        list->GetItem(index, entry);
        std::string out;
        if (entry) entry->GetPropValueByName(name, out);
        return out;
    }
    ComPtr<INoticeInfos> pending(const std::string& ids) {
        ComPtr<INoticeInfos> list;
        manager->NewNoticeList(list);
        EXPECT_EQ(manager->QueryPendingConfirmations(kMonth, ids, nullptr, encodeDateTime(2026, 2, 10, 9, 0, 0), list.get()), 0)
            << errorText();
        return list;
    }

    ComPtr<INoticeManager> manager;
};

TEST_F(Invitations, PendingPayeesAreSentAndShowTheServersNewStatus) {
    ComPtr<INoticeInfos> list = pending("P1, P2,P3,P9");
    ASSERT_EQ(list->GetCount(), 3);  // P9 is nobody the servers hold
    EXPECT_EQ(TestNet::get().postCount("NX002"), 1);
    const std::string asked = TestNet::get().lastRequest().value("body", "");
    EXPECT_NE(asked.find("\"P9\""), std::string::npos) << asked;
    EXPECT_NE(asked.find("2026-02-10 09:00:00"), std::string::npos) << asked;
    EXPECT_EQ(field(list.get(), 0, "XM"), "李一");
    EXPECT_EQ(field(list.get(), 0, "ZZLX"), "201");
    EXPECT_EQ(field(list.get(), 0, "GJDQ"), "156");
    EXPECT_EQ(field(list.get(), 1, "QRZT"), "2");
    EXPECT_EQ(field(list.get(), 2, "YQQRZT"), "3");

    // The dialog sends whom it picked: P1 not yet invited goes out and awaits confirmation.
    ComPtr<INoticeInfos> picked;
    manager->NewNoticeList(picked);
    ComPtr<IBusinessObject> first;
    list->GetItem(0, first);
    picked->Add(first.get());
    EXPECT_TRUE(manager->SendConfirmInvitation("A061005019", kMonth, picked.get(), encodeDateTime(2026, 2, 10, 9, 0, 0), nullptr));
    EXPECT_EQ(errorText(), "已成功向1位纳税人发起确认邀请。");
    EXPECT_EQ(field(list.get(), 0, "YQQRZT"), "2");  // the same entry the dialog's grid shows
    EXPECT_EQ(field(list.get(), 0, "QRZT"), "2");
    EXPECT_NE(TestNet::get().lastRequest().value("body", "").find("A061005019"), std::string::npos);
    // The servers keep it: a new query finds P1 awaiting too.
    EXPECT_EQ(field(pending("P1").get(), 0, "YQQRZT"), "2");

    // One who agreed already is not sent again; the reason names the person.
    ComPtr<INoticeInfos> agreed;
    manager->NewNoticeList(agreed);
    ComPtr<IBusinessObject> third;
    list->GetItem(2, third);
    agreed->Add(third.get());
    agreed->Add(first.get());
    EXPECT_FALSE(manager->SendConfirmInvitation("A061005019", kMonth, agreed.get(), TDateTime{}, nullptr));
    EXPECT_EQ(errorText(),
              "已成功向1位纳税人发起确认邀请。以下1位纳税人未发起：\n姓名【赵三】：该纳税人已同意，无需再次发起确认邀请。");
}

TEST_F(Invitations, RefusalsAndBadAnswersReachTheAgentAndLeaveTheListEmpty) {
    struct Case {
        const char* what;
        njson state;  // key -> value put before the query
        const char* said;
    };
    const std::vector<Case> cases{
        {"refused", {{"nx002.refuse", "确认邀请服务暂停使用"}}, "确认邀请服务暂停使用"},
        {"unknown status", {{"yqqr." + std::string(TestNet::Djxh), njson{{"P1", person("李一", "X1", "9")}}.dump()}},
         "税务局端返回的第1位待确认纳税人的确认状态无效，未予接收。"},
        {"name past its cap", {{"yqqr." + std::string(TestNet::Djxh), njson{{"P1", person(std::string(101, 'a'), "X1", "0")}}.dump()}},
         "税务局端返回的第1位待确认纳税人的信息过长，未予接收。"},
        {"no document", {{"yqqr." + std::string(TestNet::Djxh), njson{{"P1", person("李一", "", "0")}}.dump()}},
         "税务局端返回的第1位待确认纳税人缺少证件类型或证件号码，未予接收。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestNet::get().reset();
        for (const auto& [key, value] : c.state.items()) ASSERT_TRUE(TestNet::get().putState(key, value));
        ComPtr<INoticeInfos> list;
        manager->NewNoticeList(list);
        EXPECT_EQ(manager->QueryPendingConfirmations(kMonth, "P1", nullptr, TDateTime{}, list.get()), -1);
        EXPECT_NE(errorText().find(c.said), std::string::npos) << errorText();
        EXPECT_EQ(list->GetCount(), 0);
    }

    // A send the servers refuse says why; an empty pick and an offline login ask nothing.
    TestNet::get().reset();
    ASSERT_TRUE(TestNet::get().putState("nx003.refuse", "确认邀请服务暂停使用"));
    ComPtr<INoticeInfos> one = pending("");
    EXPECT_EQ(one->GetCount(), 0);
    ASSERT_TRUE(putRegister({{"P1", person("李一", "X1", "0")}}));
    one = pending("P1");
    ASSERT_EQ(one->GetCount(), 1);
    EXPECT_FALSE(manager->SendConfirmInvitation("A061005019", kMonth, one.get(), TDateTime{}, nullptr));
    EXPECT_NE(errorText().find("确认邀请服务暂停使用"), std::string::npos) << errorText();
    EXPECT_EQ(field(one.get(), 0, "YQQRZT"), "0");

    ComPtr<INoticeInfos> none;
    manager->NewNoticeList(none);
    const int posts = TestNet::get().postCount("NX003");
    EXPECT_FALSE(manager->SendConfirmInvitation("A061005019", kMonth, none.get(), TDateTime{}, nullptr));
    EXPECT_EQ(errorText(), "所选纳税人均在等待确认，无需再次发起确认邀请。");
    GetDOZACompanyManager()->SetIdentifyMethod(TIdentifyMethod::imOffline);
    EXPECT_FALSE(manager->SendConfirmInvitation("A061005019", kMonth, one.get(), TDateTime{}, nullptr));
    EXPECT_EQ(errorText(), "离线登录状态下不能发起确认邀请，请在线登录后再发起。");
    EXPECT_EQ(TestNet::get().postCount("NX003"), posts);
    EXPECT_EQ(pending("P1")->GetCount(), 0);  // nobody to ask: nobody held as pending
}

}  // namespace invitation_cases
}  // namespace qwt::notice::test
