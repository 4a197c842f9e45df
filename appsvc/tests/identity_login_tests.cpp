// Real-name logins of the identity manager against the stand-in: the login token and the login
// method they set, how the network managers then send the token, the time-out entry, offline
// login, wrong passwords with the lock, captcha, authorisation, sign-out and SMS.
#include <gtest/gtest.h>

#include <filesystem>

#include "appsvc/tests/support/appenv.h"
#include "kernel/getters.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/net.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/files.h"
#include "platform/taxsim/secret.h"

namespace qwt::test {
namespace {

// Drives one identity manager through whole logins and looks at the result from both sides: what
// the manager then reports, and what the network managers post. SetUp signs out and sets the login
// method to imDeclare, so each test starts without a token and a change of method can be seen. The
// tests log in through login() and compare its return code, the error text, the token and the
// company manager's method. Whether something was posted is judged by the count for a service code
// or by the last recorded request, so the place of those reads among the calls matters.
class IdentityLogin : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_APPENV();
        identity_ = GetIdentityManager();
        ASSERT_TRUE(identity_) << "appcore offers no identity manager";
        identity_->SignOutToken();
        ASSERT_TRUE(env().setIdentifyMethod(TIdentifyMethod::imDeclare));
    }
    static AppEnv& env() { return AppEnv::get(); }

    // Returns the code of StaticIdentify, or -99 when no parameter could be made, a value none of
    // the tests expects. Each call also checks that the password is gone from the parameter
    // afterwards, after refused logins as well as successful ones.
    std::int32_t login(const std::string& account, const std::string& password, const std::string& data = {}) {
        ComPtr<IIdentityParam> p;
        identity_->NewStaticIdentity(p);
        EXPECT_TRUE(p);
        if (!p) return -99;
        p->SetAccount(account);
        p->SetPassword(password);
        // Without data from the test both captcha fields are sent along but empty, the form of a
        // login for which no captcha was fetched.
        p->SetData(data.empty() ? std::string("capText=;captchaId=") : data);
        std::int32_t rc = identity_->StaticIdentify(p.get(), nullptr);
        std::string left;
        p->GetPassword(left);
        EXPECT_EQ(left, "") << "the password stays behind in the parameter";
        return rc;
    }
    // The read is not passive: with the entry login_token_timeout set it already comes back empty,
    // which some tests use to drop the token.
    std::string token() {
        std::string t;
        identity_->GetLoginToken(t);
        return t;
    }
    std::string error() { return ErrorText(identity_.get()); }
    // Posts the test code ECHO through the JSON manager; the digest of the token it carried.
    std::string tokenSentByJsonManager() {
        ComPtr<INetManager> json;
        env().globalVars()->GetGlobalNetManagerJson(json);
        EXPECT_TRUE(json);
        // The text is neither a digest nor empty, so callers expecting a token and callers
        // expecting none both fail on it.
        if (!json) return "<no manager>";
        ComPtr<INetInfo> info;
        json->NewNetInfo("ECHO", info);
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        head->SetJSONUrl("/doza/json/ECHO");
        info->SetRequestData("{\"serviceCode\":\"ECHO\"}");
        EXPECT_EQ(json->HttpPost(info.get()), 0) << ErrorText(json.get());
        // Reads the last request recorded, so nothing else may post between HttpPost and this
        // line.
        auto last = env().lastRequest();
        if (!last.is_object() || !last.contains("headers")) return "<none>";
        // HTTP header names have no fixed case, so the headers are walked and compared by name
        // instead of looked up under one spelling.
        for (auto& [k, v] : last["headers"].items())
            if (sameText(k, "token")) return v.get<std::string>();
        return "";
    }
    // The reference is kept in company_ because a raw pointer is returned; it stays valid until
    // the next call replaces the member.
    IDKDJCompanyManager* company() {
        company_ = GetDOZACompanyManager();
        return company_.get();
    }

    ComPtr<IIdentityManager> identity_;
    ComPtr<IDKDJCompanyManager> company_;
};

TEST_F(IdentityLogin, AccountLoginKeepsTokenNameAndCompaniesAndSetsTheMethod) {
    ASSERT_EQ(login("test001", "Test@1234"), 0) << error();
    const std::string t = token();
    ASSERT_FALSE(t.empty());
    std::string xm, zrrdah, serverTime;
    identity_->GetXM(xm);
    identity_->GetZrrdah(zrrdah);
    identity_->GetServerTime(serverTime);
    EXPECT_EQ(xm, "张三");
    EXPECT_EQ(zrrdah, "ZRR10000001");
    // The time differs from run to run, so only its length is compared: a text such as 2026-05-01
    // 12:00:00 has 19 characters.
    EXPECT_EQ(serverTime.size(), 19u);
    ComPtr<IStringList> companies;
    identity_->GetAuthCompanies(companies);
    ASSERT_TRUE(companies);
    // IndexOf gives a position or -1, so any place in the list will do; the next line shows that
    // an unknown number is not found.
    EXPECT_GE(companies->IndexOf("10011234567890"), 0);
    EXPECT_EQ(companies->IndexOf("99999999999999"), -1);
    EXPECT_EQ(company()->GetIdentifyMethod(), TIdentifyMethod::imAccount);

    // The agent is authorised: the network managers send the login token.
    env().setIdentifyMethod(TIdentifyMethod::imAccount);
    // The recorded header holds a digest instead of the token, so the expected token is digested
    // in the same way before comparing.
    EXPECT_EQ(tokenSentByJsonManager(), taxsim::SecretDigest(t));

    // Once the servers declared it invalid the token is dropped and no longer sent.
    env().setGlobalValue("login_token_timeout", "0");
    // The post comes before any token() call, so the sending path itself has to notice the entry.
    // It also uses the entry up, as the next line checks.
    EXPECT_EQ(tokenSentByJsonManager(), "");
    EXPECT_FALSE(env().hasGlobalValue("login_token_timeout"));
    EXPECT_EQ(token(), "");
}

// The entry is set before the login. If the login left it standing, the first read of the new
// token would drop that token as timed out.
TEST_F(IdentityLogin, ANewLoginIsNotDroppedByAnEarlierTimeOut) {
    env().setGlobalValue("login_token_timeout", "0");
    ASSERT_EQ(login("test001", "Test@1234"), 0) << error();
    EXPECT_FALSE(token().empty());
}

TEST_F(IdentityLogin, OfflineLoginRefusesEveryPost) {
    ASSERT_TRUE(env().setIdentifyMethod(TIdentifyMethod::imOffline));
    // The counter may already stand above zero from earlier tests, so the count before and after
    // is compared and not a fixed number.
    const int before = env().postCount("NL002");
    EXPECT_NE(login("test001", "Test@1234"), 0);
    EXPECT_NE(error(), "");
    EXPECT_EQ(token(), "");
    EXPECT_EQ(env().postCount("NL002"), before);
}

TEST_F(IdentityLogin, InputIsCheckedBeforeAnythingIsSent) {
    const int before = env().postCount("NL002");
    // The two long inputs lie one past their limits: 61 characters against 60 for the account, 16
    // against 15 for the password.
    struct Case {
        std::string account, password, message;
    } cases[] = {
        {"", "Test@1234", "请输入登录账号。"},
        {"test001", "", "请输入密码。"},
        {std::string(61, 'a'), "Test@1234", "登录账号不能超过60个字符。"},
        {"test001", "0123456789abcdef", "密码不能超过15个字符。"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(login(c.account, c.password), -1) << c.message;
        EXPECT_EQ(error(), c.message);
    }
    EXPECT_EQ(env().postCount("NL002"), before);
}

// Five tries in all: the first wrong one leaves 4, the fourth leaves 1, and the fifth gives the
// lock message instead of a count. The account test002 appears in no other test here, so its lock
// does not get in their way.
TEST_F(IdentityLogin, WrongPasswordsAreCountedAndTheFifthLocksTheAccount) {
    for (int left = 4; left >= 1; --left) {
        EXPECT_EQ(login("test002", "wrong"), -1);
        EXPECT_NE(error().find("还可以尝试" + std::to_string(left) + "次"), std::string::npos) << error();
        EXPECT_EQ(token(), "");
    }
    EXPECT_EQ(login("test002", "wrong"), -1);
    EXPECT_NE(error().find("已被锁定"), std::string::npos) << error();
    // Locked: the right password does not get in either.
    EXPECT_EQ(login("test002", "Test@5678"), -1);
    EXPECT_NE(error().find("已被锁定"), std::string::npos) << error();
    EXPECT_EQ(token(), "");
    // A locked account of the authority.
    EXPECT_EQ(login("locked001", "Test@1234"), -1);
    EXPECT_NE(error().find("已被锁定"), std::string::npos) << error();
}

TEST_F(IdentityLogin, AFailedLoginLeavesTheLoginMethodAlone) {
    ASSERT_EQ(login("test001", "Test@1234"), 0) << error();
    // The successful login has set imAccount, so the method is put back to imDeclare. A refused
    // login that still set the method would show up as imAccount below.
    ASSERT_TRUE(env().setIdentifyMethod(TIdentifyMethod::imDeclare));
    EXPECT_EQ(login("test001", "bad"), -1);
    EXPECT_EQ(company()->GetIdentifyMethod(), TIdentifyMethod::imDeclare);
}

TEST_F(IdentityLogin, AServerClockOnAnotherDayIsNoLogin) {
    // Account and password are right, so the two days between the clocks are the only reason left
    // for the refusal.
    ASSERT_TRUE(env().simCall("SIMLOGIN", {{"action", "clockSkew"}, {"days", "2"}}).is_object());
    EXPECT_EQ(login("test001", "Test@1234"), -1);
    // The search text ends at the opening bracket, because the times that follow change with each
    // run.
    EXPECT_NE(error().find("当前电脑时间与服务器时间（"), std::string::npos) << error();
    EXPECT_EQ(token(), "");
}

TEST_F(IdentityLogin, CaptchaIsFetchedCheckedAndDeleted) {
    std::string file, id;
    identity_->GetCaptchaFile(file);
    ASSERT_FALSE(file.empty()) << error();
    ASSERT_TRUE(std::filesystem::exists(file));
    // Only the owner may read or write the picture, whatever the umask of the process.
    EXPECT_EQ(qwt::test::fileMode(file), 0600);
    identity_->GetCaptchaId(id);
    ASSERT_FALSE(id.empty());
    std::string again;
    identity_->GetCaptchaFile(again);
    EXPECT_EQ(again, file) << "a captcha held is not fetched again";

    auto answer = env().simCall("SIMLOGIN", {{"action", "captchaText"}, {"captchaId", id}});
    const std::string text = answer["data"]["text"].get<std::string>();
    // The password is right here, so the refusal has to come from the captcha text.
    EXPECT_EQ(login("test001", "Test@1234", "capText=zzzz;captchaId=" + id), -1);
    EXPECT_NE(error().find("验证码"), std::string::npos) << error();

    identity_->ClearCaptcha();
    EXPECT_FALSE(std::filesystem::exists(file));
    // After ClearCaptcha a new picture is fetched. The id must be read again too, since the answer
    // asked for next belongs to that id.
    identity_->GetCaptchaFile(file);
    identity_->GetCaptchaId(id);
    answer = env().simCall("SIMLOGIN", {{"action", "captchaText"}, {"captchaId", id}});
    EXPECT_EQ(login("test001", "Test@1234", "capText=" + answer["data"]["text"].get<std::string>() + ";captchaId=" + id),
              0)
        << error();
    // Leaves no captcha held, otherwise the next GetCaptchaFile would hand out this one again.
    identity_->ClearCaptcha();
}

TEST_F(IdentityLogin, CompanyAuthorisationAddsTheCompany) {
    ASSERT_EQ(login("test001", "Test@1234"), 0) << error();
    env().setIdentifyMethod(TIdentifyMethod::imAccount);
    auto other = env().useAgent("20022222222222", "KJ0002");
    EXPECT_EQ(identity_->CompanyAuthVerify(other.get()), -1);
    EXPECT_NE(error().find("办税授权"), std::string::npos) << error();
    ComPtr<IStringList> companies;
    identity_->GetAuthCompanies(companies);
    EXPECT_EQ(companies->IndexOf("20022222222222"), -1);

    env().simCall("SIMLOGIN", {{"action", "grant"}, {"zh", "test001"}, {"djxh", "20022222222222"}});
    EXPECT_EQ(identity_->CompanyAuthVerify(other.get()), 0) << error();
    // The list is fetched again, so the test does not depend on an earlier list object growing by
    // itself.
    identity_->GetAuthCompanies(companies);
    EXPECT_GE(companies->IndexOf("20022222222222"), 0);
    EXPECT_EQ(identity_->CompanyAuthVerify(nullptr), -1);
}

TEST_F(IdentityLogin, SmsGoesToTheMaskedMobileAndSignOutForgetsTheLogin) {
    std::string mobile;
    EXPECT_EQ(identity_->sendSjyzm("1", mobile, nullptr), -1) << "no login, no SMS";
    ASSERT_EQ(login("test001", "Test@1234"), 0) << error();
    env().setIdentifyMethod(TIdentifyMethod::imAccount);
    ASSERT_EQ(identity_->sendSjyzm("1", mobile, nullptr), 0) << error();
    EXPECT_EQ(mobile, "138****0001");

    const std::string t = token();
    EXPECT_EQ(identity_->SignOutToken(), 0) << error();
    // Must directly follow the sign-out, since any further post would replace the last request.
    EXPECT_EQ(env().lastRequest()["code"], "NL012");
    EXPECT_EQ(token(), "");
    std::string xm;
    identity_->GetXM(xm);
    EXPECT_EQ(xm, "");
    ComPtr<IStringList> companies;
    identity_->GetAuthCompanies(companies);
    // After sign-out the manager still hands out a list, an empty one and not null.
    EXPECT_EQ(companies->GetCount(), 0);
}

TEST_F(IdentityLogin, ATimedOutLoginIsForgottenWholeAtSignOut) {
    ASSERT_EQ(login("test001", "Test@1234"), 0) << error();
    env().setGlobalValue("login_token_timeout", "0");
    // This read drops the timed-out token, so the sign-out below finds none. It must still clear
    // the name, the number and the companies, which the token's end alone need not have done.
    ASSERT_EQ(token(), "");
    const int before = env().postCount("NL012");
    EXPECT_EQ(identity_->SignOutToken(), 0) << error();
    EXPECT_EQ(env().postCount("NL012"), before) << "no token, nothing to sign out at the servers";
    std::string xm, zrrdah;
    identity_->GetXM(xm);
    identity_->GetZrrdah(zrrdah);
    EXPECT_EQ(xm, "");
    EXPECT_EQ(zrrdah, "");
    ComPtr<IStringList> companies;
    identity_->GetAuthCompanies(companies);
    ASSERT_TRUE(companies);
    EXPECT_EQ(companies->GetCount(), 0);
}

TEST_F(IdentityLogin, AnErrorHandedOutKeepsItsTextWhileLaterCallsRun) {
    ASSERT_EQ(login("test001", "bad"), -1);
    // The test holds the error object itself across the next login. A manager that reused one
    // object for its errors would empty or overwrite the text held here.
    ComPtr<IErrorInfo> failed;
    identity_->GetErrorInfo(failed);
    ASSERT_TRUE(failed);
    std::string before;
    failed->GetErrorMsg(before);
    ASSERT_NE(before, "");

    ASSERT_EQ(login("test001", "Test@1234"), 0) << error();
    EXPECT_EQ(error(), "") << "a success leaves no error behind";
    std::string after;
    failed->GetErrorMsg(after);
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace qwt::test
