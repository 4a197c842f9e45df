// QR-code login of the identity manager against the stand-in: fetching the picture, polling the
// state (from a worker thread, as the login window's poller does, while the main thread reads the
// tokens), and the outcomes confirmed, cancelled, expired and unknown.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "appsvc/tests/support/appenv.h"
#include "kernel/getters.h"
#include "kernel/intf/identity.h"
#include "kernel/tests/support/env_helpers.h"

namespace qwt::test {
namespace {

class IdentityQRCode : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_APPENV();
        identity_ = GetIdentityManager();
        ASSERT_TRUE(identity_);
        identity_->SignOutToken();
        ASSERT_TRUE(env().setIdentifyMethod(TIdentifyMethod::imAccount));
    }
    static AppEnv& env() { return AppEnv::get(); }
    ComPtr<IIdentityParam> acquire() {
        ComPtr<IIdentityParam> param;
        identity_->NewQRCodeParam(param);
        EXPECT_TRUE(identity_->AcquireQRCode(param, nullptr)) << ErrorText(identity_.get());
        return param;
    }
    std::string key(IIdentityParam* p) {
        std::string k;
        p->GetKey(k);
        return k;
    }
    // The assertion leaves only this helper, so a caller goes on after a failure; the test is
    // marked failed all the same.
    void simulate(const char* action, IIdentityParam* p) {
        auto answer = env().simCall("SIMLOGIN", {{"action", action}, {"uuid", key(p)}});
        ASSERT_EQ(answer.value("type", ""), "SUCCESS") << answer.dump();
    }
    ComPtr<IIdentityManager> identity_;
};

TEST_F(IdentityQRCode, AcquireGivesAPngAndPollingWaitsForTheScan) {
    ComPtr<IIdentityParam> param;  // none given: the call makes one
    ASSERT_TRUE(identity_->AcquireQRCode(param, nullptr)) << ErrorText(identity_.get());
    ASSERT_TRUE(param);
    std::string picture;
    param->GetData(picture);
    ASSERT_GT(picture.size(), 8u);
    // The eight bytes are the fixed signature that opens a PNG file.
    EXPECT_EQ(picture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(key(param.get()).empty());
    EXPECT_EQ(identity_->QueryQRCode(param.get(), nullptr), 1);
    // Asked twice, because a query that finds the code waiting must not use it up.
    EXPECT_EQ(identity_->QueryQRCode(param.get(), nullptr), 1);
    std::string token;
    identity_->GetLoginToken(token);
    EXPECT_EQ(token, "");
}

TEST_F(IdentityQRCode, AConfirmedScanLogsInOnTheWorkerThreadWhileTokensAreRead) {
    auto param = acquire();
    ASSERT_TRUE(param);
    // Set to something other than imQRCode, so that the method checked at the end can only come
    // from the login.
    ASSERT_TRUE(env().setIdentifyMethod(TIdentifyMethod::imDeclare));
    std::atomic<int> result{-9};
    std::atomic<bool> done{false};
    std::thread poller([&] {
        // The poller of the login window: query until the state is no longer "waiting".
        int r = 1;
        // Turns 0 to 2 find the code waiting and the third query is followed by the confirmation,
        // so turn 3 should return 0 and end the loop. The limit of 200 keeps a code that is never
        // confirmed from hanging the test.
        for (int turn = 0; turn < 200 && r == 1; ++turn) {
            r = identity_->QueryQRCode(param.get(), nullptr);
            if (turn == 2 && r == 1) simulate("confirmQR", param.get());
        }
        // Stored before done, so whoever sees done as true also sees the final result.
        result = r;
        done = true;
    });
    // Meanwhile the network managers read the tokens on this thread.
    std::string token;
    ComPtr<IStringList> companies;
    // The values read here are not compared, as they may come from before or after the login. The
    // point is that reads and the login overlap on two threads.
    while (!done) {
        identity_->GetLoginToken(token);
        identity_->GetAuthCompanies(companies);
        identity_->GetZrrdah(token);
    }
    // The thread works on local variables by reference, so it must have ended before the checks,
    // which may leave the function.
    poller.join();
    ASSERT_EQ(result.load(), 0) << ErrorText(identity_.get());
    identity_->GetLoginToken(token);
    EXPECT_FALSE(token.empty());
    std::string xm;
    identity_->GetXM(xm);
    EXPECT_EQ(xm, "张三");
    identity_->GetAuthCompanies(companies);
    EXPECT_GE(companies->IndexOf("10011234567890"), 0);
    EXPECT_EQ(GetDOZACompanyManager()->GetIdentifyMethod(), TIdentifyMethod::imQRCode);
    // A code logs in once.
    EXPECT_EQ(identity_->QueryQRCode(param.get(), nullptr), 2);
}

TEST_F(IdentityQRCode, CancelledExpiredAndUnknownCodes) {
    auto cancelled = acquire();
    simulate("cancelQR", cancelled.get());
    EXPECT_EQ(identity_->QueryQRCode(cancelled.get(), nullptr), 3);

    auto expired = acquire();
    simulate("expireQR", expired.get());
    EXPECT_EQ(identity_->QueryQRCode(expired.get(), nullptr), 2);

    ComPtr<IIdentityParam> unknown;
    identity_->NewQRCodeParam(unknown);
    // A parameter made by NewQRCodeParam has no key until a code is fetched, so there is nothing
    // to ask about.
    EXPECT_EQ(identity_->QueryQRCode(unknown.get(), nullptr), -1) << "no code fetched yet";
    EXPECT_NE(ErrorText(identity_.get()), "");
    unknown->SetKey("no-such-code");
    EXPECT_EQ(identity_->QueryQRCode(unknown.get(), nullptr), -1);
    EXPECT_NE(ErrorText(identity_.get()).find("二维码"), std::string::npos) << ErrorText(identity_.get());
    EXPECT_EQ(identity_->QueryQRCode(nullptr, nullptr), -1);

    std::string token;
    // None of the outcomes above may leave a token behind.
    identity_->GetLoginToken(token);
    EXPECT_EQ(token, "");
}

}  // namespace
}  // namespace qwt::test
