#include "testing/views/viewsfixture.h"

#include "platform/win/winmsg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rtl/datetime.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "platform/hostsvc/notice/register.h"
#include "platform/hostsvc/zxfjkc/register.h"

namespace qwt::testsupport {

ViewsEnv& ViewsEnv::get() {
    static ViewsEnv* env = new ViewsEnv();  // lives for the process: the factory keeps its services
    return *env;
}

ViewsEnv::ViewsEnv() {
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void ViewsEnv::start() {
    static int argc = 1;
    static char arg0[] = "views_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);  // lives for the process
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktopOpens_, "open");

    auto& env = TestEnv::get();
    if (!env.ok()) throw std::runtime_error(env.error());
    if (!env.db()) throw std::runtime_error("数据库连接不可用");
    auto& net = TestNet::get();
    if (!net.ok()) throw std::runtime_error(net.error());
    // The cloud channel reads its server when it starts: started here, it talks to the stand-in.
    if (!net.cloud()) throw std::runtime_error("无法启动云通道");

    auto factory = GetServiceFactory();
    if (!factory) throw std::runtime_error("服务工厂未启动");
    // The application services: the menu service completes the host's function codes.
    if (!factory->LoadModule(env.programFolder() + "appcore.so")) throw std::runtime_error("无法加载 appcore.so");
    ui_ = makeCom<host::TScriptedUIService>();
    factory->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(ui_.get()));
    factory->RegisterService(IUIService::IID, static_cast<IUIService*>(ui_.get()));

    // The host's services the views call that no plug-in offers.
    RegisterNoticeManager(factory.get());
    RegisterZXFJKCCategoryManager(factory.get());

    // The host's platform manager opens functions through the main frame; here through the recorder.
    auto* platform = dynamic_cast<hostsvc::TPlatformManager*>(GetPlatformManager().get());
    if (!platform) throw std::runtime_error("无法取得门户代理平台组件");
    platform->SetFunctionHandler([this](int kind, const std::string& code, std::string& params) {
        recorder_.requests.push_back({kind, code, params});
        if (!recorder_.answer && !recorder_.executeMsg.empty())
            GetBaseFuncs()->SetParamByKey(params, "ExecuteMsg", recorder_.executeMsg);
        return recorder_.answer;
    });
}

void ViewsTest::SetUp() {
    QWT_REQUIRE_VIEWSENV();
    QWT_REQUIRE_TESTNET();
    ui().clear();
    ui().clearAnswers();
    hostFunctions().clear();
    ViewsEnv::get().desktopOpens().opened.clear();
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    // The staff register starts empty: payees an earlier test left would be met by a family's
    // checks of its whole staff.
    for (const char* table : {"QWT_NSRJCXXZB", "QWT_NSRJCXXFB"})
        if (TestEnv::get().db()->TableExists(table)) cmd->ExecSQL(std::string("DELETE FROM ") + table);
    if (auto payees = TestEnv::get().payees()) {
        payees->ReSet();
        payees->Init("", 0);
    }
}

void ViewsTest::TearDown() {
    container_.reset();
    QApplication::processEvents();
    if (hostDeductions_) GetServiceFactory()->RegisterService(IQWT_ZXFJKC_CategoryManager::IID, hostDeductions_.get());
    hostDeductions_ = nullptr;
}

void ViewsTest::UseDeductionService(IQWT_ZXFJKC_CategoryManager* service) {
    auto factory = GetServiceFactory();
    if (!hostDeductions_) factory->GetService(IQWT_ZXFJKC_CategoryManager::IID, hostDeductions_);
    factory->RegisterService(IQWT_ZXFJKC_CategoryManager::IID, static_cast<IInterface*>(service));
}

QWidget* ViewsTest::container() {
    if (!container_) {
        container_ = std::make_unique<QWidget>();
        container_->resize(1000, 700);
        container_->show();
    }
    return container_.get();
}

std::vector<TextRow> ViewsTest::rows(const std::string& sql) const {
    return QueryRows(TestEnv::get().db().get(), sql);
}

ComPtr<INsrItem> ViewsTest::AddPayee(const std::string& nsrid, const std::string& name, const std::string& idNumber,
                                     std::int32_t employment, const std::string& gh) {
    auto payees = TestEnv::get().payees();
    if (!payees) {
        ADD_FAILURE() << "no staff register";
        return {};
    }
    if (!payees->IsInitialized()) payees->Init("", 0);
    ComPtr<INsrItem> payee = NewPayee(nsrid, name, gh, "201", idNumber);
    payee->SetKJYWRID(TestEnv::AgentId);
    payee->SetRZSGLX(employment);
    TDateTime hired{};
    tryEncodeDate(2018, 1, 1, hired);
    payee->SetRZSGRQ(hired);
    payee->SetSFKCJCFY(1);  // takes the basic deduction, as a payee registered for wages does
    // Reported to the tax authority and verified, as the staff collection leaves it.
    payee->SetSBZT(2);
    payee->SetRZZT(1);
    payee->SetZRRDZDAH("ZRR" + nsrid);
    if (payees->SaveNsrItem(payee.get()) != 0) {
        ComPtr<IErrorInfo> e;
        payees->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        ADD_FAILURE() << "payee not saved: " << text;
        return {};
    }
    return payee;
}

std::string ViewsTest::NewIdNumber() {
    static int next = 500;
    char body[32];
    std::snprintf(body, sizeof body, "11010119900307%03d", next++ % 1000);
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (body[i] - '0') * weights[i];
    return std::string(body, 17) + "10X98765432"[sum % 11];
}

std::string ViewsTest::NewNsrid() {
    static int next = 1;
    char id[16];
    std::snprintf(id, sizeof id, "VT%06d", next++);
    return id;
}

bool ViewsTest::WaitFor(const std::function<bool()>& pred, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > ms) {
            // A process the machine held back past the time never ran what was waiting: it runs
            // once before the answer is given.
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            return pred();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::yieldCurrentThread();
    }
    return true;
}

QWidget* ViewsTest::embeddedWidget(std::intptr_t handle) { return win::WidgetOfHandle(handle); }

}  // namespace qwt::testsupport
