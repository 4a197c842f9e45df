// qwtcheck [PROGRAM_FOLDER] [--init] (--help: the usage): starts the service library of a program folder with the host's
// base functions and platform manager, loads the plug-ins that ServiceConfig.app lists, and
// reports which services they offer. With --init it also starts the global-variables service on
// the folder's own configuration and database. Exit code 0 when everything answered.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rendezvous.h"
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/http/register.h"

using namespace qwt;

namespace {

// Start-up of the global-variables service as the company management runs it, then one log row
// and one company look-up on the database it opened.
int startGlobalVars() {
    ComPtr<IGlobalVars> gv;
    // A failure to obtain the service arrives as an exception; it is turned into a message and a
    // result of 1, so main still reaches its shutdown call.
    try {
        gv = GetGlobalVars();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // 0 means success. The error text is fetched in either case but printed only for another
    // result, and it stays empty if the service gives no error object.
    std::int32_t init = gv->Init("");
    ComPtr<IErrorInfo> err;
    gv->GetErrorInfo(err);
    std::string msg;
    if (err) err->GetErrorMsg(msg);
    std::printf("Init           %d %s\n", init, init == 0 ? "OK" : msg.c_str());
    if (init != 0) return 1;
    ComPtr<IDBMechanism> db;
    gv->GetGlobalDBMechanism(db);
    std::string type;
    if (db) db->GetDBType(type);
    std::printf("Database       %s\n", type.c_str());
    // Must come before the query below, which counts the row written here.
    gv->WriteDOZALog("qwtcheck");
    std::int32_t reged = gv->DoCheckDOZAReged("91110000000000000X");
    std::printf("Company check  %d\n", reged);
    ComPtr<IDBQuery> q;
    // Without a database mechanism q stays null, the query is skipped and rows stays empty, so the
    // final test fails without a crash.
    if (db) db->NewQuery(0, q);
    std::string rows;
    if (q && q->OpenSQL("SELECT count(*) FROM RZB WHERE CZNR = 'qwtcheck'")) q->GetFirstText(rows);
    if (q) q->Close();
    std::printf("Log rows       %s\n", rows.c_str());
    // All three answers must match. Exactly one log row is expected, so the database must hold no
    // 'qwtcheck' row beforehand: with one already there the count is "2" and the result is 1.
    return type == "SQLITE" && reged == 3 && rows == "1" ? 0 : 1;
}

constexpr const char* kUsage =
    "用法: qwtcheck [程序目录] [--init]\n"
    "启动程序目录（默认当前目录）中的服务库，加载 ServiceConfig.app 所列的插件，逐项报告各服务能否创建。\n"
    "  --init   另外用该目录自己的配置和数据库启动全局变量服务，并写读一条日志\n"
    "  --help   显示本帮助并退出\n"
    "全部成功时退出码为 0。\n";

}  // namespace

int main(int argc, char** argv) {
    std::string folderArg;
    bool initToo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--init") {
            // The switch may stand before or after the folder. A second folder, an empty argument
            // or an unknown switch falls through to the error branch.
            initToo = true;
        } else if (folderArg.empty() && !a.empty() && a[0] != '-') {
            folderArg = a;
        } else {
            std::fprintf(stderr, "qwtcheck：无法识别的参数：%s\n%s", a.c_str(), kUsage);
            // Wrong usage gives 2, which tells it apart from a failed check, which gives 1.
            return 2;
        }
    }
    if (folderArg.empty()) folderArg = ".";
    // Made absolute so that the paths built from it do not depend on the working directory later
    // on.
    std::string dir = std::filesystem::absolute(folderArg).lexically_normal().string();
    std::string lib = dir + "/Common/tollhouse.so";
    // RTLD_NOW resolves the library's symbols at once, so a missing function shows up here and not
    // in the middle of a probe; RTLD_LOCAL keeps its names out of the global scope, hence the
    // dlsym look-ups.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "无法加载服务库 %s：%s\n", lib.c_str(), dlerror());
        return 1;
    }
    // dlsym checks no types, so both casts must agree with InitServiceFactoryProc and
    // FinalizeServiceFactoryProc in tollhouse.h.
    auto init = reinterpret_cast<bool (*)(char*)>(dlsym(h, "InitServiceFactory"));
    auto fin = reinterpret_cast<void (*)()>(dlsym(h, "FinalizeServiceFactory"));
    // A writable array, because the entry point takes a char*; the rest of it is zero, which ends
    // the text.
    char code[4096] = "RAZERO";
    // init runs only once both entry points are found, so the factory is never started without a
    // means to shut it down.
    if (!init || !fin || !init(code)) {
        std::fprintf(stderr, "初始化服务工厂失败\n");
        return 1;
    }
    int rc = 0;
    {
        // Available only after init has registered the rendezvous. The enclosing block releases f
        // before the final fin() unloads the plug-ins.
        auto f = GetServiceFactory();
        // The host's own services are registered before the configuration is loaded, so they are
        // in place when the plug-ins come in.
        if (f) RegisterBaseServices(f.get(), dir + "/");
        // The network managers that the global-variables service starts take the shared client.
        if (f) RegisterHttpClient(f.get(), dir + "/");
        if (!f || !f->LoadServiceConfig(dir + "/ServiceConfig.app", "")) {
            std::string err;
            if (f) f->GetLastError(err);
            std::fprintf(stderr, "加载服务配置失败：%s\n", err.c_str());
            fin();
            return 1;
        }
        // registry is the name the service is looked up under, iid the interface asked of it. They
        // differ only for IColumnInfos, which is offered under its ServiceIID.
        struct Probe {
            const char* name;
            Guid registry;
            Guid iid;
        } probes[] = {
            {"IErrorInfo", IErrorInfo::IID, IErrorInfo::IID},
            {"IColumnInfo", IColumnInfo::IID, IColumnInfo::IID},
            {"IColumnInfos", IColumnInfos::ServiceIID, IColumnInfos::IID},
            {"IPageInfo", IPageInfo::IID, IPageInfo::IID},
            {"IImportInfo", IImportInfo::IID, IImportInfo::IID},
            {"IExportInfo", IExportInfo::IID, IExportInfo::IID},
            {"IGlobalVars", IGlobalVars::IID, IGlobalVars::IID},
            {"ITaxNsrManager", ITaxNsrManager::IID, ITaxNsrManager::IID},
            {"IDKDJCompanyManager", IDKDJCompanyManager::IID, IDKDJCompanyManager::IID},
            {"IIdentityManager", IIdentityManager::IID, IIdentityManager::IID},
            {"ISBMMManager", ISBMMManager::IID, ISBMMManager::IID},
            {"ICZYManager", ICZYManager::IID, ICZYManager::IID},
            {"IMenuManager", IMenuManager::IID, IMenuManager::IID},
            {"IColumnSetManager", IColumnSetManager::IID, IColumnSetManager::IID},
            {"IQWT_YKYJ_CategoryManager", IQWT_YKYJ_CategoryManager::IID, IQWT_YKYJ_CategoryManager::IID},
        };
        // A failed probe sets rc but does not stop the loop, so the report covers the whole table.
        // Each instance is released at the end of its round, while its library is still loaded.
        for (const auto& p : probes) {
            ComPtr<IInterface> inst;
            bool ok = f->CreateService(p.registry.toString(), p.iid, inst) && inst;
            std::printf("%-26s %s %s\n", p.name, p.registry.toString().c_str(), ok ? "OK" : "FAILED");
            if (!ok) rc = 1;
        }
        // Tried only when every probe passed; its result then becomes the exit code.
        if (rc == 0 && initToo) rc = startGlobalVars();
    }
    fin();
    return rc;
}
