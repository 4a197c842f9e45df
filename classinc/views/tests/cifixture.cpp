#include "classinc/views/tests/cifixture.h"

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "platform/win/winmsg.h"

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
    const std::intptr_t h = ViewCenter(1, "05-01-00-00", "");
    EXPECT_NE(h, -1);
    main_ = qobject_cast<TFrmFLSDMgr*>(win::WidgetOfHandle(h));
    EXPECT_TRUE(main_);
    if (!main_) return nullptr;
    win::ViewSize size{container()->width(), container()->height()};
    win::SendWinMessage(h, win::msg::ViewEmbed, reinterpret_cast<std::intptr_t>(&size), win::HandleOf(container()));
    if (main_->parentWidget() != container()) main_->setParent(container());
    main_->resize(container()->size());
    main_->show();
    QApplication::processEvents();
    return main_;
}

void CiViewsTest::Click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

}  // namespace qwt::classinc::views::test
