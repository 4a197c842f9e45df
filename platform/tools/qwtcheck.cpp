// qwtcheck PROGRAM_FOLDER: starts the service library of a program folder, loads the plug-ins
// that ServiceConfig.app lists, and reports which services they offer. Exit code 0 when every
// listed library loaded and offered its services.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/services.h"

using namespace qwt;

int main(int argc, char** argv) {
    std::string dir = std::filesystem::absolute(argc > 1 ? argv[1] : ".").lexically_normal().string();
    std::string lib = dir + "/Common/tollhouse.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "无法加载服务库 %s：%s\n", lib.c_str(), dlerror());
        return 1;
    }
    auto init = reinterpret_cast<bool (*)(char*)>(dlsym(h, "InitServiceFactory"));
    auto fin = reinterpret_cast<void (*)()>(dlsym(h, "FinalizeServiceFactory"));
    char code[4096] = "RAZERO";
    if (!init || !fin || !init(code)) {
        std::fprintf(stderr, "初始化服务工厂失败\n");
        return 1;
    }
    int rc = 0;
    {
        auto f = GetServiceFactory();
        if (!f || !f->LoadServiceConfig(dir + "/ServiceConfig.app", "")) {
            std::string err;
            if (f) f->GetLastError(err);
            std::fprintf(stderr, "加载服务配置失败：%s\n", err.c_str());
            fin();
            return 1;
        }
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
        };
        for (const auto& p : probes) {
            ComPtr<IInterface> inst;
            bool ok = f->CreateService(p.registry.toString(), p.iid, inst) && inst;
            std::printf("%-14s %s %s\n", p.name, p.registry.toString().c_str(), ok ? "OK" : "FAILED");
            if (!ok) rc = 1;
        }
    }
    fin();
    return rc;
}
