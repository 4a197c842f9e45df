// The deduction service's steps before the automatic fill of the wage rows (the check for data
// collected twice, the recomputation of the amounts) and the fill command of the wage view that
// runs them: the findings offered for the agent's choice, a refusal that stops the fill.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/zxfjkc.h"
#include "testing/support/checks.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/prefill_dialogs.h"
#include "wagetax/views/tests/fill_fixture.h"

namespace qwt::wagetax::views::test {
namespace prefill_service_cases {  // named: batched compilation puts other files beside this one

using qwt::testsupport::exec;

// One stored deduction record. The amount and the dates are plain text, so that a case can store
// values the service has to refuse; the defaults make a record it accepts.
struct Deduction {
    const char* kclx;
    const char* from;
    const char* to;
    const char* kcje = "1000";
    std::int64_t ydbz = 1;
};

// Works with the service the views themselves get, not a double, and feeds it through its table,
// so findings and refusals are the service's own.
class PrefillServiceTest : public FillTest {
protected:
    void SetUp() override {
        FillTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function; without this check the code
        // below would run on a half-made fixture.
        if (HasFatalFailure()) return;
        auto service = viewfw::GetZXFJKCCategoryManager();
        ASSERT_TRUE(service);
        service_ = service;
        // The prefill steps are a second interface of the same service object, which the cases
        // call directly.
        prefill_ = service.as<IZXFJKCPrefill>();
        ASSERT_TRUE(prefill_) << "the service answers the prefill steps";
        exec("DELETE FROM QWT_ZXFJKC_KCJEB");
    }
    void TearDown() override {
        // If the awaited dialog did not show, its timer would still be polling in the next case.
        // The pointer turns null once the timer is gone, and deleting null does nothing.
        delete poll_.data();
        exec("DELETE FROM QWT_ZXFJKC_KCJEB");
        FillTest::TearDown();
    }
    // Stores each record for the test agent, in the order given; the refusals name a record by its
    // position, so that order matters.
    void store(const std::string& nsrid, const std::vector<Deduction>& rows, const std::string& year = "2019") {
        for (const auto& d : rows)
            exec("INSERT INTO QWT_ZXFJKC_KCJEB (kjywrid, nsrid, bsnd, kclx, kcyxqq, kcyxqz, kcje, ydbz) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 [&](IDBCommand* cmd) {
                     // The parameters count from 1 and follow the column order of the statement.
                     cmd->BindInt64(1, TestEnv::AgentId);
                     cmd->BindText(2, nsrid);
                     cmd->BindText(3, year);
                     cmd->BindText(4, d.kclx);
                     cmd->BindText(5, d.from);
                     cmd->BindText(6, d.to);
                     cmd->BindText(7, d.kcje);
                     cmd->BindInt64(8, d.ydbz);
                 });
    }
    std::string serviceText() {
        ComPtr<IErrorInfo> e;
        service_->GetErrorInfo(e);
        std::string text;
        // Without an error object the text stays empty, which the cases read as no complaint.
        if (e) e->GetErrorMsg(text);
        return text;
    }
    // Runs act once on the dialog of type D as soon as it shows; polled, so progress windows that
    // pump messages before it shows do not use the answer up.
    template <class D>
    void answerWhenShown(std::function<void(D&)> act) {
        delete poll_.data();
        auto* poll = new QTimer(qApp);
        poll_ = poll;
        poll->setInterval(10);
        // The action is copied into the handler, as this function returns long before the dialog
        // shows.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                    // Stopped before the action runs, so that events handled during the action
                    // cannot answer the same dialog twice.
                    poll->stop();
                    poll->deleteLater();
                    act(*d);
                    return;
                }
        });
        poll->start();
    }
    // Consents to the fill of all payees; then answers the check result with goOn when it shows.
    void consentAndAnswerCheck(bool goOn, bool* checkShown) {
        answerWhenShown<Tfrm_YKYJSelect>([this, goOn, checkShown](Tfrm_YKYJSelect& d) {
            answerWhenShown<Tfrm_YKYJCheckRes>([goOn, checkShown](Tfrm_YKYJCheckRes& c) {
                *checkShown = true;
                (goOn ? c.rbJX : c.rbQX)->click();
                // This button confirms the option just selected: rbJX goes on with the fill and
                // rbQX gives it up.
                c.btnCanleClick();
            });
            d.cbEnter->click();
            d.btnEnterClick();
        });
    }
    // The housing rent the payee's wage row of the month holds (none stored reads as 0).
    Currency rentFilled(const std::string& nsrid) const {
        // Read from the table and not from the view, so it shows what was really stored.
        const auto stored = rows("SELECT ZFZJZCLJ FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12 AND NSRID = '" + nsrid + "'");
        EXPECT_EQ(stored.size(), 1u);
        const std::string text = stored.empty() ? std::string() : stored[0].at("ZFZJZCLJ");
        // Text that cannot be parsed becomes -1, which is neither equal to zero nor above it and
        // so fails both kinds of check made on the result.
        return text.empty() ? Currency() : Currency::parse(text).value_or(Currency::fromInt(-1));
    }

    ComPtr<IQWT_ZXFJKC_CategoryManager> service_;
    ComPtr<IZXFJKCPrefill> prefill_;
    QPointer<QTimer> poll_;
};

TEST_F(PrefillServiceTest, DataCollectedTwiceIsFoundPerPayeeWithItsMonths) {
    const std::string twiceId = NewIdNumber(), bothId = NewIdNumber();
    ComPtr<INsrItem> twice = AddPayee("PF01", "周一", twiceId);
    ComPtr<INsrItem> both = AddPayee("PF02", "吴二", bothId);
    ComPtr<INsrItem> clean = AddPayee("PF03", "郑三", NewIdNumber());
    ASSERT_TRUE(twice && both && clean);
    // The rents cover January to June and March to December, so months 3, 4, 5 and 6 are found.
    // For PF02, rent until May and loan interest from April overlap in months 4 and 5.
    store("PF01", {{"0205", "2019-01-01", "2019-06-30"}, {"0205", "2019-03-01", "2019-12-31"}});
    store("PF02", {{"0205", "2019-01-01", "2019-05-31"}, {"0204", "2019-04-01", "2019-12-31"}});
    // Two children's education, and one rent in each half of the year: nothing collected twice.
    store("PF03", {{"0201", "2019-01-01", "2019-12-31"},
                   {"0201", "2019-01-01", "2019-12-31"},
                   {"0205", "2019-01-01", "2019-06-30"},
                   {"0205", "2019-07-01", "2019-12-31"}});
    // Another year's data does not count.
    store("PF03", {{"0204", "2018-01-01", "2018-12-31"}}, "2018");

    // Starts at a value the check does not give in this case, so the 1 below must have been
    // written by the call.
    std::int32_t result = -2;
    // Null instead of a list checks all payees. 1 means there are findings, one line for each
    // payee concerned.
    EXPECT_EQ(prefill_->CheckZXFJKC(TestEnv::AgentId, "2019", nullptr, result, nullptr), 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(serviceText(), "周一【" + twiceId + "】：住房租金在3、4、5、6月重复采集\r\n吴二【" + bothId +
                                 "】：住房租金和住房贷款利息在4、5月同时采集");

    // Only the listed payees are looked at.
    ComPtr<INsrItems> listed;
    GetTaxNsrManager()->NewNsrItems(listed);
    // PF03 alone gives 0, although the table still holds the overlaps of the other two.
    listed->AddNsr(clean.get());
    EXPECT_EQ(prefill_->CheckZXFJKC(TestEnv::AgentId, "2019", listed.get(), result, nullptr), 0);
    EXPECT_EQ(result, 0);
    // PF01 overlaps as well but is not on the list, so only PF02 is reported.
    listed->AddNsr(both.get());
    EXPECT_EQ(prefill_->CheckZXFJKC(TestEnv::AgentId, "2019", listed.get(), result, nullptr), 1);
    EXPECT_EQ(serviceText(), "吴二【" + bothId + "】：住房租金和住房贷款利息在4、5月同时采集");

    // A year not written with four digits is refused with -1, kept apart from the 1 of a finding.
    EXPECT_EQ(prefill_->CheckZXFJKC(TestEnv::AgentId, "19", nullptr, result, nullptr), -1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(serviceText(), "年度【19】无效。");
}

TEST_F(PrefillServiceTest, RecomputationRefusesRecordsThatGiveNoAmount) {
    const std::string id = NewIdNumber();
    ASSERT_TRUE(AddPayee("PF04", "王四", id));
    // This valid record stays throughout and is the first one, which is why the refusals below
    // speak of the second.
    store("PF04", {{"0201", "2019-01-01", "2019-12-31"}});
    EXPECT_EQ(prefill_->RecalcDeductions(nullptr, nullptr), 0);
    EXPECT_EQ(serviceText(), "");

    struct Case {
        Deduction bad;
        // One defect in each row: a negative amount, a month 13, a period that ends before it
        // begins, and a flag of 2. The message quotes the value refused.
        const char* refusal;
    } cases[] = {
        {{"0206", "2019-01-01", "2019-12-31", "-1"}, "第2条扣除信息的扣除金额【-1】无效。"},
        {{"0206", "2019-13-01", "2019-12-31"}, "第2条扣除信息的有效期【2019-13-01至2019-12-31】无效。"},
        {{"0206", "2019-09-01", "2019-03-31"}, "第2条扣除信息的有效期【2019-09-01至2019-03-31】无效。"},
        {{"0206", "2019-01-01", "2019-12-31", "1000", 2}, "第2条扣除信息的扣除标志【2】无效。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Removes only the previous bad record, so the next one is again the second of this payee.
        exec("DELETE FROM QWT_ZXFJKC_KCJEB WHERE kclx = '0206'");
        store("PF04", {c.bad});
        EXPECT_EQ(prefill_->RecalcDeductions(nullptr, nullptr), 1);
        EXPECT_EQ(serviceText(), "王四【" + id + "】：" + c.refusal);
    }
}

TEST_F(PrefillServiceTest, TheFillStopsWhenTheAgentCancelsOverTheFindingsAndGoesOnWhenHeContinues) {
    const std::string nsrid = AddWage("PF05", "冯五", NewIdNumber(), "10000.00");
    // Both records are rent and overlap from January to June, enough for the check to stop and
    // ask.
    store(nsrid, {{"0205", "2019-01-01", "2019-12-31", "1500"}, {"0205", "2019-01-01", "2019-06-30", "1500"}});
    auto* view = open("0101");
    ASSERT_TRUE(view);

    bool checkShown = false;
    // Set up before the command, which returns only after its dialogs have been answered.
    consentAndAnswerCheck(false, &checkShown);
    view->btnZXFJKCYTClick();
    EXPECT_TRUE(checkShown);
    EXPECT_EQ(rentFilled(nsrid), Currency()) << "cancelled over the findings: nothing is filled";

    // Reset so that the second run has to show the dialog again; the first left the row unfilled,
    // so both runs start from the same data.
    checkShown = false;
    consentAndAnswerCheck(true, &checkShown);
    view->btnZXFJKCYTClick();
    EXPECT_TRUE(checkShown);
    // Tests only that an amount arrived, not how large it is.
    EXPECT_GT(rentFilled(nsrid), Currency()) << "continued: the rows are filled";
}

TEST_F(PrefillServiceTest, ARecordThatGivesNoAmountStopsTheFillWithTheServicesResult) {
    const std::string id = NewIdNumber();
    const std::string nsrid = AddWage("PF06", "陈六", id, "10000.00");
    // A single record cannot overlap, so the check passes and it is the recomputation that refuses
    // the flag 3.
    store(nsrid, {{"0205", "2019-01-01", "2019-12-31", "1500", 3}});
    auto* view = open("0101");
    ASSERT_TRUE(view);
    bool checkShown = false;
    // The answer to the check result is prepared but must not be used; TearDown removes the timer
    // still waiting for it.
    consentAndAnswerCheck(true, &checkShown);
    ui().clear();
    view->btnZXFJKCYTClick();
    EXPECT_FALSE(checkShown) << "nothing was collected twice";
    EXPECT_TRUE(shown("陈六【" + id + "】：第1条扣除信息的扣除标志【3】无效。"))
        << ::testing::PrintToString(ui().messages());
    // The refusal comes before any amount is written, so the payee's row stays at zero.
    EXPECT_EQ(rentFilled(nsrid), Currency());
}

}  // namespace prefill_service_cases
}  // namespace qwt::wagetax::views::test
