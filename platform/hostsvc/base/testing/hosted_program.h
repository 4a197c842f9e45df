#pragma once
// A copy of the program folder started as the host starts it, for the tests that need the
// global variables, the database and the staff register of the real plug-ins: the test host's
// factory, the host's base functions, HTTP client and spreadsheet service, globalsvc and
// payeecore loaded, and the global variables initialised. One per test process.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/http/register.h"

namespace qwt::test {

// Starts everything on a copy of the program folder under folder (locks kept there too); raises
// std::runtime_error with the reason when a step fails. The caller stops the test host.
inline ComPtr<IGlobalVars> StartHostedProgram(const std::string& folder) {
    setenv("QWT_LOCK_DIR", folder.c_str(), 1);
    const std::string program = folder + "/program";
    CopyProgramFolder(appDir(), program);
    auto f = TestHost::start().factory();
    if (!f) throw std::runtime_error("服务工厂未启动");
    RegisterBaseServices(f.get(), program + "/");
    RegisterHttpClient(f.get(), program + "/");
    RegisterExcelService(f.get());
    for (const char* module : {"/globalsvc.so", "/payeecore.so"})
        if (!f->LoadModule(program + module)) throw std::runtime_error(std::string("无法加载 ") + (module + 1));
    ComPtr<IGlobalVars> gv = GetGlobalVars();
    if (!gv) throw std::runtime_error("无法取得全局访问接口");
    if (gv->Init("") != 0) throw std::runtime_error("全局访问接口初始化失败：" + ErrorText(gv.get()));
    return gv;
}

}  // namespace qwt::test
