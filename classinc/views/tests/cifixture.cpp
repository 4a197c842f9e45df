#include "classinc/views/tests/cifixture.h"

#include <QTimer>

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/feedbackwaitdlg.h"

namespace qwt::classinc::views::test {

namespace {
const char* const kFamilyTables[] = {"QWT_FLSD_MXB",     "QWT_FLSD_MXBBG",  "QWT_FLSD_SBZB",
                                     "QWT_FLSD_JMMXB",   "QWT_FLSD_JMMXBBG", "QWT_FLSD_JZMXB",
                                     "QWT_FLSD_GQZRFB",  "QWT_FLSD_GQZR_MXB", "JKZB"};
void clearFamily() {
    auto db = WtEnv::get().db();
    if (!db) return;
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    for (const char* table : kFamilyTables)
        if (cmd && db->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
}
}  // namespace

void CiViewsTest::SetUp() {
    ViewsTest::SetUp();
    if (HasFatalFailure()) return;
    static bool loaded = false;
    if (!loaded) {
        auto factory = GetServiceFactory();
        ASSERT_TRUE(factory && factory->LoadModule(WtEnv::get().programFolder() + "classinccore.so"));
        loaded = true;
    }
    WtEnv::get().setMonths(kMonth, kMonth);
    clearFamily();
    auto category = GetFLSDCategoryManager();
    ASSERT_TRUE(category);
    category->ReSet();
    if (auto declare = GetFLSDDeclareManager()) {
        declare->ResetDeclareInfo();
        declare->Init();
    }
}

void CiViewsTest::TearDown() {
    if (main_) delete main_.data();
    clearFamily();
    if (auto category = GetFLSDCategoryManager()) category->ReSet();
    ViewsTest::TearDown();
}

TFrmFLSDMgr* CiViewsTest::OpenMain() {
    main_ = openEmbedded<TFrmFLSDMgr>(ViewCenter, "05-01-00-00", "");
    QApplication::processEvents();
    return main_;
}

std::string CiViewsTest::AddIncidental(const std::string& name, const char* sre) {
    const std::string nsrid = NewNsrid();
    auto payee = AddPayee(nsrid, name, NewIdNumber());
    EXPECT_TRUE(payee) << name;
    auto manager = GetFLSDTaxItemManager(FLSDItemKind::ORSD);
    EXPECT_TRUE(manager);
    if (!payee || !manager) return {};
    ComPtr<IQWT_FLSD_TaxItem> item;
    EXPECT_EQ(manager->NewTaxItem(item), 0);
    if (!item) return {};
    EXPECT_EQ(manager->UpdateNsrInfo(nsrid, item.get(), true, 0, -1), 0);
    item->SetSRE(*Currency::parse(sre));
    EXPECT_EQ(item->CalcTax(""), 0);
    ComPtr<IQWT_FLSD_TaxItems> list;
    manager->NewTaxItems(list);
    list->AddTaxItem(item.get());
    std::string params = "SAVETYPE=INSERT;";
    const std::int32_t saved = manager->SaveObjects(list.get(), params, nullptr);
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string why;
    if (error) error->GetErrorMsg(why);
    EXPECT_EQ(saved, 0) << why;
    return saved == 0 ? nsrid : std::string();
}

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
    return WaitFor([sent] { return !sent->Busy && !sent->tmrInit->isActive(); }, 5000);
}

void CiViewsTest::FetchFeedbackAtOnce() {
    auto* timer = new QTimer(container());
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<viewfw::Tfrm_FeedbackWaiting*>(w); wait && wait->isVisible())
                wait->btnFeedback->Click();
    });
    timer->start(50);
}

bool CiViewsTest::Said(const std::string& part) const {
    for (const auto& m : ui().messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

void CiViewsTest::Click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

}  // namespace qwt::classinc::views::test
