/*
 * Gives the report fill tests a month, settings and a main window, and opens the view for them.
 * SetUp has to run before open, because open writes the handle of mainWindow into the entry's
 * parameter string. Events for that window pass through the filter installed in SetUp, which
 * counts the refresh messages among them. TearDown works in the opposite order: the view is
 * deleted first, then SBBZ goes back to 0, and the window goes before the base fixture closes.
 */
#include "wagetax/views/tests/fill_fixture.h"

#include <QApplication>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/datetime.h"
#include "wagetax/views/viewentry.h"
#include "wagetax/views/zxfjkchint.h"

namespace qwt::wagetax::views::test {

bool FillRefreshCounter::eventFilter(QObject* o, QEvent* e) {
    // The type is tested first because static_cast checks nothing at run time.
    if (e->type() == win::WinMessageEvent::kType &&
        static_cast<win::WinMessageEvent*>(e)->message == win::msg::Msg35225)
        ++refreshes;
    // Counting does not consume the event; the base returns false, so the window still receives
    // it.
    return QObject::eventFilter(o, e);
}

void FillTest::SetUp() {
    ViewsTest::SetUp();
    QWT_REQUIRE_VIEWSENV();
    // The wage view's reminder of the special deductions stays quiet in these tests.
    GetGlobalUserConfig()->WriteString(kHintSetting, TestEnv::Month, "1");
    // Each test starts from the default page size, whatever an earlier one stored.
    GetGlobalSubAppInfo()->WriteUserIniString("SysConfig", "PageSize", "1000");
    mainWindow = std::make_unique<QWidget>();
    mainWindow->installEventFilter(&refreshes);
}

void FillTest::TearDown() {
    if (auto* v = LivingReportFill()) delete v;
    ComPtr<IYKYJDeclareManager> declare;
    if (auto c = categoryManager()) c->GetDeclareManager(declare);
    if (declare) {
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        if (info) info->SetSBBZ(0);
    }
    mainWindow.reset();
    ViewsTest::TearDown();
}

TFrm_YKYJView_ReportFill* FillTest::open(const std::string& sdxm, const std::string& funcCode,
                                         const std::string& extra) {
    // For item 0101 this gives "SDXM=0101;NbFuncCode=06-02-01-00;FYKYJMainForm=" followed by the
    // handle and a semicolon, then extra.
    const std::string params = "SDXM=" + sdxm + ";NbFuncCode=" + funcCode +
                               ";FYKYJMainForm=" + std::to_string(win::HandleOf(mainWindow.get())) + ";" + extra;
    const std::intptr_t handle = InternalViewCenter(1, funcCode.c_str(), params.c_str());
    EXPECT_NE(handle, -1);
    auto* view = LivingReportFill();
    if (!view) return nullptr;
    view->resize(1000, 700);
    view->show();
    EXPECT_TRUE(WaitFor([view] { return view->Loaded(); }, 5000));
    return view;
}

void FillTest::declareMonth() { MarkMonth(2); }

bool FillTest::shown(const std::string& text) const {
    const auto m = ui().messages();
    return std::find(m.begin(), m.end(), text) != m.end();
}

std::string FillTest::lastFileShown() const {
    const auto& calls = ui().calls();
    // Walks from the newest call back, so an earlier file is never returned for a later one.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->op == "TextFileViewer.ShowFile" && it->args.size() > 3) return it->args[3];
    return {};
}

void FillTest::addPayee(const std::string& nsrid, const std::string& name, const std::string& idNumber) {
    auto payees = TestEnv::get().payees();
    ASSERT_TRUE(payees);
    if (!payees->IsInitialized()) payees->Init("", 0);
    ComPtr<INsrItem> payee = qwt::testsupport::NewPayee(nsrid, name, "", "201", idNumber);
    payee->SetKJYWRID(TestEnv::AgentId);
    payee->SetRZSGLX(10);
    TDateTime hired{};
    tryEncodeDate(2018, 1, 1, hired);
    payee->SetRZSGRQ(hired);
    payee->SetSFKCJCFY(1);
    payee->SetSBZT(2);
    payee->SetRZZT(1);
    payee->SetZRRDZDAH("ZRR" + nsrid);
    // A failed ASSERT leaves this helper only; the calling test runs on.
    ASSERT_EQ(payees->SaveNsrItem(payee.get()), 0);
}

int FillTest::countWages() const {
    // Counts rows, not payees: two records of one payee give 2.
    return static_cast<int>(
        rows(std::string("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12 AND SDYF = '") + TestEnv::Month + "'")
            .size());
}

}  // namespace qwt::wagetax::views::test
