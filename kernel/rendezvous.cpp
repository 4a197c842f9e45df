#include "kernel/rendezvous.h"

#include "kernel/win/winshim.h"

namespace qwt {

namespace {

// The hook the host placed in its window class; cached once found. The factory itself is asked
// for on every call, so a factory that goes away is never used afterwards.
struct Rendezvous {
    void (*getter)(ComPtr<IServiceFactory>& out) = nullptr;
    void* extra = nullptr;  // kept, not used
};
Rendezvous& rendezvous() {
    static Rendezvous r;
    return r;
}

}  // namespace

void GetServiceFactory(ComPtr<IServiceFactory>& out) {
    out = nullptr;
    Rendezvous& r = rendezvous();
    if (!r.getter) {
        win::WndClassInfo info;
        if (!win::GetClassInfoA(TollhouseClassName, info) || !info.wndProc) return;
        auto* hook = static_cast<const TTollhouseHook*>(info.wndProc);
        r.getter = hook->Getter;
        r.extra = hook->Extra;
    }
    if (r.getter) r.getter(out);
}

ComPtr<IServiceFactory> GetServiceFactory() {
    ComPtr<IServiceFactory> f;
    GetServiceFactory(f);
    return f;
}

bool IsServiceFactoryAvailable() { return static_cast<bool>(GetServiceFactory()); }

ComPtr<IListFactory> GetListFactory() {
    auto f = GetServiceFactory();
    if (!f) throw ServiceError("服务工厂不可用，无法取得列表工厂。");
    ComPtr<IListFactory> lf;
    f->GetListFactory(lf);
    if (!lf) throw ServiceError("服务工厂不可用，无法取得列表工厂。");
    return lf;
}

ComPtr<IDebugger> GetDebugger() {
    auto f = GetServiceFactory();
    if (!f) throw ServiceError("服务工厂不可用，无法取得日志组件。");
    ComPtr<IDebugger> d;
    f->GetDebugger(d);
    if (!d) throw ServiceError("服务工厂不可用，无法取得日志组件。");
    return d;
}

void CreateErrorInfo(ComPtr<IErrorInfo>& out) {
    out = nullptr;
    // Resolved on every call: a cached address would outlive the library that exports it.
    auto f = GetServiceFactory();
    if (!f) return;
    auto proc = reinterpret_cast<NewErrorInfoProc>(f->GetExportedProc("NewErrorInfo"));
    if (!proc) return;
    IErrorInfo* raw = nullptr;
    proc(&raw);
    out = ComPtr<IErrorInfo>(adoptRef, raw);
}

ComPtr<IErrorInfo> CreateErrorInfo() {
    ComPtr<IErrorInfo> e;
    CreateErrorInfo(e);
    return e;
}

void NewColumnInfo(ComPtr<IColumnInfo>& out) {
    out = nullptr;
    auto f = GetServiceFactory();
    if (!f) return;
    ComPtr<IInterface> inst;
    if (!f->CreateService(IColumnInfo::IID.toString(), IColumnInfo::IID, inst) || !inst) return;
    out = inst.as<IColumnInfo>();
}

}  // namespace qwt
