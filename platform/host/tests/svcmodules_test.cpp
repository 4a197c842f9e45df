// The host services in modules of their own: nothing of them (nor the libraries behind them) is
// loaded until a service is first asked for, the first ask loads the module and hands out a
// working service, and a module that cannot be opened makes the service's getter fail with its
// Chinese text instead of taking the process down. A process of its own: the factory and the
// getters' module variables are process-wide.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/httpclient.h"
#include "kernel/intf/httptransfer.h"
#include "kernel/intf/reportprinter.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "platform/host/svcmodules.h"

namespace {

namespace fs = std::filesystem;

// Whether an object whose file name starts with prefix is mapped into the process.
bool Mapped(const char* prefix) {
    struct Ask {
        const char* prefix;
        bool found;
    } ask{prefix, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* a = static_cast<Ask*>(data);
            const char* name = info->dlpi_name ? info->dlpi_name : "";
            const char* base = std::strrchr(name, '/');
            base = base ? base + 1 : name;
            if (std::strncmp(base, a->prefix, std::strlen(a->prefix)) == 0) a->found = true;
            return a->found ? 1 : 0;
        },
        &ask);
    return ask.found;
}

std::string AppFolder() { return qwt::test::appDir() + "/"; }

RegisterHostServiceClassProc FactoryOffer() {
    const std::string path = qwt::test::appDir() + "/Common/tollhouse.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
    return lib ? reinterpret_cast<RegisterHostServiceClassProc>(dlsym(lib, qwt::tollhouse::RegisterHostServiceClassName))
               : nullptr;
}

TEST(ServiceModule, ModulesThatCannotServeAreToldNotCrashed) {
    const qwt::test::TempFolder empty("qwt-svcmodules-");
    // A library that exists but is no service module: the host's own anchorage library.
    fs::copy_file(AppFolder() + "libanchorage.so", empty / "hostexcel.so");
    struct Case {
        std::string path;
        std::string name;
        const char* reason;
    } cases[] = {
        {empty.folder() + "hostnet.so", qwt::IHttpClient::IID.toString(), "加载服务模块["},
        {empty.folder() + "hostexcel.so", qwt::IExcelService::IID.toString(), "缺少导出函数"},
    };
    for (const Case& c : cases) {
        qwt::host::ServiceModule module(c.path);
        EXPECT_EQ(module.classOf(c.name, AppFolder()), nullptr) << c.path;
        EXPECT_NE(module.error().find(c.reason), std::string::npos) << module.error();
        EXPECT_EQ(module.classOf(c.name, AppFolder()), nullptr) << "asked again";
    }
}

// Each case on a host of its own: the getters' module variables, emptied when the factory lets its
// services go, and the modules loaded on first use start from nothing whatever ran before.
class HostServiceModules : public ::testing::Test {
protected:
    void SetUp() override {
        qwt::test::TestHost::stop();
        qwt::test::TestHost::start();
    }
    void TearDown() override { qwt::test::TestHost::stop(); }
};

// A host whose modules are missing starts, and the service it cannot make fails with the service's
// own text.
TEST_F(HostServiceModules, AMissingModuleFailsTheServiceWithItsText) {
    const qwt::test::TempFolder empty("qwt-svcmodules-");
    ASSERT_TRUE(qwt::host::OfferModuleServices(empty.folder(), FactoryOffer()));
    try {
        qwt::GetExcelService();
        ADD_FAILURE() << "a service without its module was handed out";
    } catch (const qwt::ServiceError& e) {
        EXPECT_STREQ(e.what(), "创建Excel管理组件接口失败！");
    }
    qwt::ComPtr<qwt::IInterface> printer;
    EXPECT_FALSE(qwt::test::TestHost::start().factory()->CreateService(qwt::IReportPrinter::IID.toString(),
                                                                       qwt::IReportPrinter::IID, printer));
}

// Run in a process of its own (ALONE in the folder's CMakeLists.txt): what a module maps stays.
TEST_F(HostServiceModules, FirstUseLoadsTheModuleAndNothingBefore) {
    // Those libraries come only with their modules: a process that never asks never maps them.
    ASSERT_FALSE(Mapped("libcurl")) << "the test itself links the network stack";
    ASSERT_FALSE(Mapped("libfreexl"));
    ASSERT_FALSE(Mapped("libQt6PrintSupport"));
    ASSERT_TRUE(qwt::host::OfferModuleServices(AppFolder(), FactoryOffer()));
    EXPECT_FALSE(qwt::host::HostServiceModule(AppFolder() + "hostexcel.so").loaded());
    EXPECT_FALSE(qwt::host::HostServiceModule(AppFolder() + "hostnet.so").loaded());
    EXPECT_FALSE(Mapped("libfreexl"));
    EXPECT_FALSE(Mapped("libcurl"));

    auto excel = qwt::GetExcelService();
    ASSERT_TRUE(excel);
    EXPECT_TRUE(qwt::host::HostServiceModule(AppFolder() + "hostexcel.so").loaded());
    EXPECT_TRUE(Mapped("libfreexl"));
    EXPECT_EQ(qwt::GetExcelService().get(), excel.get()) << "the first one is kept as Default";
    auto& excelModule = qwt::host::HostServiceModule(AppFolder() + "hostexcel.so");
    EXPECT_EQ(excelModule.classOf(qwt::IHttpClient::IID.toString(), AppFolder()), nullptr);
    EXPECT_NE(excelModule.error().find("中没有服务"), std::string::npos) << excelModule.error();
    EXPECT_FALSE(Mapped("libcurl")) << "one service's module loads only its own libraries";

    auto http = qwt::GetHttpClient();
    EXPECT_TRUE(http);
    EXPECT_TRUE(Mapped("libcurl"));
    qwt::ComPtr<qwt::IInterface> transfer;
    EXPECT_TRUE(qwt::test::TestHost::start().factory()->CreateService(qwt::IHttpTransfer::IID.toString(),
                                                                      qwt::IHttpTransfer::IID, transfer));
    EXPECT_TRUE(transfer.as<qwt::IHttpTransfer>());

    EXPECT_FALSE(Mapped("libQt6PrintSupport"));
    qwt::ComPtr<qwt::IInterface> printer;
    EXPECT_TRUE(qwt::test::TestHost::start().factory()->CreateService(qwt::IReportPrinter::IID.toString(),
                                                                      qwt::IReportPrinter::IID, printer));
    EXPECT_TRUE(printer.as<qwt::IReportPrinter>());
    EXPECT_TRUE(Mapped("libQt6PrintSupport"));
}

// The platform manager's print reaches a printer the host only offers: made on the first print
// (a missing data set is then the refusal, not a missing printer) and kept as "Default".
TEST_F(HostServiceModules, PrintingMakesTheOfferedPrinter) {
    ASSERT_TRUE(qwt::host::OfferModuleServices(AppFolder(), FactoryOffer()));
    auto factory = qwt::test::TestHost::start().factory();
    auto* platform = qwt::RegisterBaseServices(factory.get(), AppFolder());
    ASSERT_TRUE(platform);
    std::string error;
    EXPECT_FALSE(platform->PrintReport("a.rav", "a.xml", "PrinterSet.xml", 1, 0, 0, nullptr, nullptr, error, nullptr));
    EXPECT_EQ(error, "没有可打印的数据。");
    qwt::ComPtr<qwt::IInterface> kept;
    factory->GetNamedService(qwt::IReportPrinter::IID, "Default", kept);
    EXPECT_TRUE(kept.as<qwt::IReportPrinter>());
}

}  // namespace
