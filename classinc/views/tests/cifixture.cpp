/*
 * Sets up and drives the classified-income views for tests. SetUp resets the month's managers,
 * then the Add helpers store payees and records through the same managers that serve the views. A
 * test normally stores its data first, opens the main view and moves on to the declaration step,
 * which is waited for until idle. The remaining helpers press the feedback button without a user
 * and search the messages shown so far.
 */
#include "classinc/views/tests/cifixture.h"

#include <QTimer>

#include "classinc/views/xsgaccess.h"
#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/feedbackwaitdlg.h"

namespace qwt::classinc::views::test {

// A fatal failure in the base's SetUp returns only from that function, hence the check before
// going on. The equity manager may be absent; the other two are required by the closing assertion.
void CiViewsTest::SetUp() {
    FamilyViewsTest::SetUp();
    if (HasFatalFailure()) return;
    if (auto donations = GetFLSDJZXXManager()) donations->Init(kMonth, "FORCEUPDATE");
    if (auto reliefs = GetFLSDJMXXManager()) reliefs->Init(kMonth, "FORCEUPDATE");
    if (auto equity = GetFLSDGQZRFBManager()) equity->Clear();
    ASSERT_TRUE(GetFLSDJZXXManager() && GetFLSDJMXXManager());
}

TFrmFLSDMgr* CiViewsTest::OpenMain() {
    main_ = openEmbedded<TFrmFLSDMgr>(ViewCenter, "05-01-00-00", "");
    QApplication::processEvents();
    return main_;
}

// Returns the new payee's id only if the record was saved, so an empty result means failure.
std::string CiViewsTest::AddIncidental(const std::string& name, const char* sre) {
    const std::string nsrid = NewNsrid();
    auto payee = AddPayee(nsrid, name, NewIdNumber());
    EXPECT_TRUE(payee) << name;
    if (!payee) return {};
    bool saved = false;
    AddRecord(FLSDItemKind::ORSD, nsrid, "", sre, &saved);
    return saved ? nsrid : std::string();
}

void CiViewsTest::AddShareTransfer(const std::string& name, const char* shares, const char* price) {
    const std::string nsrid = NewNsrid();
    ASSERT_TRUE(AddPayee(nsrid, name, NewIdNumber())) << name;
    auto manager = GetFLSDXSGMgr();
    ASSERT_TRUE(manager);
    ComPtr<IQWT_FLSD_XSGItem> item;
    ASSERT_EQ(manager->NewTaxItem(item), 0);
    ComPtr<INsrItems> payees;
    TryGetTaxNsrManager()->GetNsrItems(payees);
    ComPtr<INsrItem> payee;
    // The item takes a payee object, not an id, so the payee just added is read back from the
    // list.
    payees->GetNsrItemByNSRID(nsrid, payee);
    ASSERT_TRUE(payee);
    item->SetNsrItem(payee.get());
    auto bo = queryAs<IBusinessObject>(item.get());
    for (auto [prop, value] : {std::pair{"ZQZH", "A0001"}, {"GPDM", "600001"}, {"GPMC", "测试股份"},
                               {"MGJSJG", price}, {"ZRGS", shares}})
        bo->SetPropValueByName(prop, value);
    // The tax is calculated after price and share count are set and before saving, so the stored
    // item carries the result.
    ASSERT_EQ(item->CalcTax_HS(), 0);
    ComPtr<IQWT_FLSD_XSGItems> list;
    manager->NewTaxItems(list);
    list->AddTaxItem(item.get());
    ASSERT_EQ(manager->SaveObjects(list.get(), "SAVETYPE=INSERT;", nullptr), 0) << XSGErrorText(manager.get());
}

// The item is returned even when saving fails, so only saved tells success. An early return leaves
// saved untouched; callers initialise it to false.
ComPtr<IQWT_FLSD_TaxItem> CiViewsTest::AddRecord(FLSDItemKind kind, const std::string& nsrid, const std::string& sdxm,
                                                 const char* sre, bool* saved) {
    auto manager = GetFLSDTaxItemManager(kind);
    ComPtr<IQWT_FLSD_TaxItem> item;
    if (!manager || manager->NewTaxItem(item) != 0 || !item) {
        ADD_FAILURE() << "no record";
        return {};
    }
    if (!sdxm.empty()) {
        item->SetSDXM(sdxm);
        manager->NewTaxItem(item);
    }
    EXPECT_EQ(manager->UpdateNsrInfo(nsrid, item.get(), true, 0, -1), 0);
    // The amount must be valid currency text, as the parse result is dereferenced unchecked.
    item->SetSRE(*Currency::parse(sre));
    EXPECT_EQ(item->CalcTax(""), 0);
    ComPtr<IQWT_FLSD_TaxItems> list;
    manager->NewTaxItems(list);
    list->AddTaxItem(item.get());
    std::string params = "SAVETYPE=INSERT;";
    const std::int32_t result = manager->SaveObjects(list.get(), params, nullptr);
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string why;
    if (error) error->GetErrorMsg(why);
    EXPECT_EQ(result, 0) << why;
    if (saved) *saved = result == 0;
    return item;
}

// The expectations do not stop the test, so a view may come back although the wait timed out;
// callers still test for null.
Tfrm_FLSDSent* CiViewsTest::EnterDeclareStep(TFrmFLSDMgr* view) {
    if (!view) return nullptr;
    Click(view->btnSBBBS);
    EXPECT_EQ(view->CurrentStep(), 3);
    Tfrm_FLSDSent* sent = view->SentView.data();
    EXPECT_TRUE(sent);
    if (sent) {
        EXPECT_TRUE(WaitIdle(sent));
    }
    return sent;
}

bool CiViewsTest::WaitIdle(Tfrm_FLSDSent* sent) {
    // Busy alone is not enough: it can be false while the start timer is still pending.
    return WaitFor([sent] { return !sent->Busy && !sent->tmrInit->isActive(); }, 5000);
}

// Call this before the dialog opens. The timer repeats until the container is destroyed, so later
// waiting dialogs are answered too.
void CiViewsTest::FetchFeedbackAtOnce() {
    auto* timer = new QTimer(container());
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<viewfw::Tfrm_FeedbackWaiting*>(w); wait && wait->isVisible())
                wait->btnFeedback->Click();
    });
    timer->start(50);
}

// Matches any part of a message, case-sensitively.
bool CiViewsTest::Said(const std::string& part) const {
    for (const auto& m : ui().messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace qwt::classinc::views::test
