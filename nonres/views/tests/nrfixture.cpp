#include "nonres/views/tests/nrfixture.h"

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::nonres::views::test {

namespace {
const char* const kFamilyTables[] = {"QWT_FJM_SBZB", "QWT_FJM_SBCB", "QWT_FJM_SBCBBG", "QWT_FJM_LDSDB",
                                     "QWT_FJM_FLDSDB", "QWT_FJM_LDSDBBG", "QWT_FJM_FLDSDBBG", "QWT_FJM_SSXDSXB",
                                     "QWT_FJM_JMMXB", "JKZB"};
void clearFamily() {
    auto db = WtEnv::get().db();
    if (!db) return;
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    for (const char* table : kFamilyTables)
        if (cmd && db->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
}
}  // namespace

void NrViewsTest::SetUp() {
    NrEditTest::SetUp();
    if (HasFatalFailure()) return;
    WtEnv::get().setMonths(kMonth, kMonth);
    clearFamily();
    auto category = GetFJMCategoryManager();
    ASSERT_TRUE(category);
    category->ReSet();
    if (auto declare = GetFJMDeclareManager()) {
        declare->ResetDeclareInfo();
        declare->Init();
    }
}

void NrViewsTest::TearDown() {
    if (main_) delete main_.data();
    clearFamily();
    if (auto category = GetFJMCategoryManager()) category->ReSet();
    NrEditTest::TearDown();
}

ComPtr<INsrItem> NrViewsTest::AddReportedForeigner(const std::string& name) {
    auto payee = AddForeigner(name);
    if (!payee) return {};
    std::string nsrid;
    payee->GetNSRID(nsrid);
    // Reported once: the tax authority knows the person's file, so a declaration may name them.
    payee->SetZRRDZDAH("ZRR" + nsrid);
    EXPECT_EQ(WtEnv::get().payees()->SaveNsrItem(payee.get()), 0);
    return payee;
}

std::string NrViewsTest::AddLabour(const std::string& name, const char* sre) {
    auto payee = AddReportedForeigner(name);
    if (!payee) return {};
    std::string nsrid;
    payee->GetNSRID(nsrid);
    auto manager = GetFJMTaxItemManager(FJMItemKind::LWBC);
    EXPECT_TRUE(manager);
    if (!payee || !manager) return {};
    if (!manager->IsInitialized()) manager->Init();
    ComPtr<IQWT_FJM_TaxItems> items;
    manager->NewTaxItems(items);
    ComPtr<IQWT_FJM_TaxItem> item;
    EXPECT_EQ(manager->NewTaxItem(item, "0401"), 0);
    if (!item) return {};
    item->SetNSRID(nsrid);
    item->SetNsr(payee.get());
    item->SetSRE(*Currency::parse(sre));
    EXPECT_EQ(item->CalcTax(""), 0);
    items->AddTaxItem(item.get());
    std::string command = "SAVETYPE=INSERT;";
    const auto saved = manager->SaveObjects(items.get(), command, nullptr);
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string why;
    if (error) error->GetErrorMsg(why);
    EXPECT_EQ(saved, 0) << why;
    return nsrid;
}

TFrmFJMMgr* NrViewsTest::OpenMain() {
    const std::intptr_t h = ViewCenter(1, "09-01-00-00", "Handle=7;");
    EXPECT_NE(h, -1);
    main_ = qobject_cast<TFrmFJMMgr*>(win::WidgetOfHandle(h));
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

void NrViewsTest::Click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

QWidget* NrViewsTest::ButtonOf(QWidget* root, const QString& caption) {
    for (auto* b : root->findChildren<kit::TQWTSpeedButton*>())
        if (b->Caption() == caption && b->isVisible()) return b;
    return nullptr;
}

}  // namespace qwt::nonres::views::test
