// The staff register's report of payees to the tax servers and the fetch of their state, against
// the tax-server stand-in on a free port: the register as the host runs it (globalsvc and
// payeecore through the factory, the cloud channel's manager) on the withholding tests'
// environment.
#include <gtest/gtest.h>

#include <string>

#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/env_helpers.h"
#include "payees/core/tests/collected.h"
#include "testing/support/env.h"
#include "testing/support/net.h"

namespace qwt::payees::test {
namespace {

using testsupport::TestEnv;
using testsupport::TestNet;

// The identity the stand-in registers to "张三" (its refusal rule).
constexpr const char* kRegisteredId = "11010119900307002X";

// SetUp() empties the payee tables and reloads the register, so a test starts without the payees
// of the one before. state(), text() and declareFails() take the test's own pointer merely to say
// which payee is meant; the first two then read the record the register holds, which is why a
// pointer from before a ReSet() still serves.
class PayeeReport : public ::testing::Test {
protected:
    // The rows must go before ReSet() and Init(), or Init() would load them again. A failed ASSERT
    // here makes gtest skip the test's body.
    void SetUp() override {
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(TestNet::get().cloud());
        ComPtr<IDBCommand> cmd;
        TestEnv::get().db()->NewCommand(0, cmd);
        ASSERT_TRUE(cmd);
        for (const char* table : {"QWT_NSRJCXXZB", "QWT_NSRJCXXFB"})
            if (TestEnv::get().db()->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
        m = TestEnv::get().payees();
        ASSERT_TRUE(m);
        m->ReSet();
        ASSERT_EQ(m->Init("", 0), 0) << error();
    }

    std::string error() { return qwt::test::ErrorText(m.get()); }

    // A payee the user collects, saved.
    ComPtr<INsrItem> collect(const std::string& xm, const std::string& zzhm) {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns one.
        auto p = NewCollectedPayee(m.get(), xm, zzhm);
        EXPECT_EQ(m->SaveCollectedNsrItem(p.get()), 0) << error();
        return p;
    }

    ComPtr<INsrItem> held(INsrItem* p) { return HeldPayee(m.get(), p); }
    // -1 means that the register does not hold the payee; it cannot be mistaken for one of the
    // states 0 to 3 the tests expect.
    std::int32_t state(INsrItem* p) {
        auto h = held(p);
        return h ? h->GetSBZT() : -1;
    }
    std::string text(INsrItem* p, void (INsrItem::*get)(std::string&)) {
        std::string s;
        if (auto h = held(p)) (h.get()->*get)(s);
        return s;
    }
    // Asks about this one id. The first test finds the answer true at states 0, 1 and 3 and false
    // at 2.
    bool declareFails(INsrItem* p) {
        std::string id;
        p->GetNSRID(id);
        return m->HasDeclareFailData(Strings({id}).get(), nullptr);
    }
    static ComPtr<IStringList> Strings(std::initializer_list<std::string> values) {
        ComPtr<IStringList> list;
        GetListFactory()->NewStringList(list);
        for (const auto& v : values) list->Add(v);
        return list;
    }
    // count starts at -1 so that a call which leaves it unwritten cannot pass for 0. A failed
    // ASSERT leaves this helper but not the test that called it.
    void report(std::int32_t expected) {
        std::int32_t count = -1;
        ASSERT_EQ(m->ReportNsrItems(nullptr, count), 0) << error();
        EXPECT_EQ(count, expected);
    }
    void feedback(std::int32_t ok, std::int32_t refused) {
        std::int32_t s = -1, f = -1;
        ASSERT_EQ(m->FetchReportFeedback(nullptr, s, f), 0) << error();
        EXPECT_EQ(s, ok);
        EXPECT_EQ(f, refused);
    }

    ComPtr<ITaxNsrManager> m;
};

TEST_F(PayeeReport, ReportedPayeesReachSuccessAndANameMismatchIsRefusedWithItsReason) {
    auto good = collect("王五", "110101198001010010");
    auto bad = collect("李四", kRegisteredId);
    EXPECT_EQ(state(good.get()), 0);
    EXPECT_TRUE(declareFails(good.get()));

    report(2);
    EXPECT_EQ(state(good.get()), 1);
    EXPECT_EQ(state(bad.get()), 1);
    EXPECT_TRUE(declareFails(good.get()));

    feedback(1, 1);
    EXPECT_EQ(state(good.get()), 2);
    EXPECT_FALSE(text(good.get(), &INsrItem::GetZRRDZDAH).empty());
    EXPECT_FALSE(declareFails(good.get()));
    EXPECT_EQ(state(bad.get()), 3);
    std::string reason;
    {
        auto h = held(bad.get());
        ASSERT_TRUE(h);
        auto* bo = static_cast<IBusinessObject*>(h.get());
        bo->GetPropValueByName("FKXX", reason);
    }
    EXPECT_NE(reason.find("姓名与证件号码不一致"), std::string::npos) << reason;
    EXPECT_TRUE(declareFails(bad.get()));

    // The states are stored: a fresh load finds them.
    m->ReSet();
    ASSERT_EQ(m->Init("", 0), 0) << error();
    EXPECT_EQ(state(good.get()), 2);
    EXPECT_EQ(state(bad.get()), 3);

    // The refused payee corrected to the registered name is reported again and succeeds.
    auto fix = held(bad.get());
    // The correction is made on a clone, so the held record stays at state 3 until the save, which
    // puts it back to 0.
    ComPtr<INsrItem> edit;
    fix->Clone(edit);
    edit->SetXM("张三");
    ASSERT_EQ(m->SaveCollectedNsrItem(edit.get()), 0) << error();
    EXPECT_EQ(state(bad.get()), 0);
    report(1);  // the successful payee is not sent again
    feedback(1, 0);
    EXPECT_EQ(state(bad.get()), 2);
}

TEST_F(PayeeReport, AChangeAfterSuccessIsReportedAgainWhileTheDocumentAndTheRecordStay) {
    auto p = collect("赵六", "110101198001010010");
    report(1);
    feedback(1, 0);
    const std::string file = text(p.get(), &INsrItem::GetZRRDZDAH);
    ASSERT_FALSE(file.empty());

    ComPtr<INsrItem> edit;
    held(p.get())->Clone(edit);
    edit->SetGH("A01");  // kept here only: no new report
    ASSERT_EQ(m->SaveCollectedNsrItem(edit.get()), 0) << error();
    EXPECT_EQ(state(p.get()), 2);

    // A changed phone number, unlike the GH change above, has to be sent: the state falls from 2
    // to 0, while the text kept in file stays the same.
    edit->SetLXDH("13800138000");
    ASSERT_EQ(m->SaveCollectedNsrItem(edit.get()), 0) << error();
    EXPECT_EQ(state(p.get()), 0);
    EXPECT_EQ(text(p.get(), &INsrItem::GetZRRDZDAH), file);

    edit->SetZZHM(kRegisteredId);
    EXPECT_EQ(m->SaveCollectedNsrItem(edit.get()), -1);
    EXPECT_NE(error().find("不允许修改证件类型和证件号码"), std::string::npos) << error();

    ComPtr<INsrItems> chosen;
    m->NewNsrItems(chosen);
    // The state is 0 again at this point and the delete is still refused, so the rule cannot rest
    // on a current state of 2 alone.
    chosen->AddNsr(held(p.get()).get());
    EXPECT_EQ(m->DeleteCollectedNsrItems(chosen.get(), nullptr), -1);
    EXPECT_NE(error().find("已报送成功，不允许删除"), std::string::npos) << error();
    EXPECT_TRUE(held(p.get()));

    report(1);
    feedback(1, 0);
    EXPECT_EQ(state(p.get()), 2);
}

TEST_F(PayeeReport, ARefusedSendKeepsThePayeesToReportAndAPendingFeedbackKeepsThemWaiting) {
    auto p = collect("孙七", "110101198001010010");
    ASSERT_TRUE(TestNet::get().putState("np001.refuse", "系统维护中，请稍后报送。"));
    std::int32_t count = -1;
    EXPECT_EQ(m->ReportNsrItems(nullptr, count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_NE(error().find("系统维护中"), std::string::npos) << error();
    EXPECT_EQ(state(p.get()), 0);

    ASSERT_TRUE(TestNet::get().putState("np001.refuse", ""));
    ASSERT_TRUE(TestNet::get().putState("np002.pending", "1"));
    report(1);
    // A pending answer is a successful call that yields 0 and 0; the payee keeps state 1 and a
    // later fetch settles it.
    feedback(0, 0);
    EXPECT_EQ(state(p.get()), 1);
    ASSERT_TRUE(TestNet::get().putState("np002.pending", "0"));
    feedback(1, 0);
    EXPECT_EQ(state(p.get()), 2);
}

TEST_F(PayeeReport, NothingToReportOrAwaitSendsNothing) {
    // The counts are taken first and compared afterwards, so posts made by earlier tests do not
    // matter.
    const int reports = TestNet::get().postCount("NP001"), feedbacks = TestNet::get().postCount("NP002");
    report(0);
    feedback(0, 0);
    EXPECT_EQ(TestNet::get().postCount("NP001"), reports);
    EXPECT_EQ(TestNet::get().postCount("NP002"), feedbacks);
}

}  // namespace
}  // namespace qwt::payees::test
