/*
 * Reaches the host's service factory through a hook stored in a registered window class, and
 * builds logging, service getters and error objects on it. The factory is asked for again on each
 * use, while the services themselves are cached as uncounted pointers in static slots. Each filled
 * slot is registered with the factory, which can then set it to none, and is withdrawn before the
 * library unloads. Without a factory the logging calls do nothing, whereas the list, logger and
 * unguarded service getters raise ServiceError. SQL formatting and file loading need no factory.
 */
#include "kernel/services.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "kernel/rtl/text.h"
#include "kernel/win/winshim.h"

namespace qwt {

namespace {

// The hook the host placed in its window class; cached once found. The factory itself is asked
// for on every call, so a factory that goes away is never used afterwards.
struct Rendezvous {
    // Stays null until the window class has been found, so a library loaded before the host
    // registers it simply tries again on the next call.
    void (*getter)(ComPtr<IServiceFactory>& out) = nullptr;
    void* extra = nullptr;  // kept, not used
};
// A function-local static is built on first use, so getters called from other static initialisers
// or destructors don't depend on the order of translation units.
Rendezvous& rendezvous() {
    static Rendezvous r;
    return r;
}

}  // namespace

void GetServiceFactory(ComPtr<IServiceFactory>& out) {
    // Cleared before anything else, so each early return leaves the caller with none rather than
    // an old factory.
    out = nullptr;
    Rendezvous& r = rendezvous();
    if (!r.getter) {
        win::WndClassInfo info;
        // Failure is not remembered: the getter stays null and the next call looks the class up
        // again.
        if (!win::GetClassInfoA(TollhouseClassName, info) || !info.wndProc) return;
        // The window-procedure field is read here as the address of a hook record; it is not
        // called as a window procedure.
        auto* hook = static_cast<const TTollhouseHook*>(info.wndProc);
        r.getter = hook->Getter;
        r.extra = hook->Extra;
    }
    // Only the hook's function is cached, so the factory comes fresh from the host each time, and
    // the host may answer with none.
    if (r.getter) r.getter(out);
}

ComPtr<IServiceFactory> GetServiceFactory() {
    ComPtr<IServiceFactory> f;
    GetServiceFactory(f);
    return f;
}

// Fetches a factory and drops it at once; a later call can still find none, so callers of
// GetServiceFactory must test its result anyway.
bool IsServiceFactoryAvailable() { return static_cast<bool>(GetServiceFactory()); }

ComPtr<IListFactory> GetListFactory() {
    auto f = GetServiceFactory();
    if (!f) throw ServiceError("服务工厂不可用，无法取得列表工厂。");
    ComPtr<IListFactory> lf;
    f->GetListFactory(lf);
    // A factory that is present but hands out no list factory is reported with the same text as a
    // missing one, so callers have one failure to handle.
    if (!lf) throw ServiceError("服务工厂不可用，无法取得列表工厂。");
    return lf;
}

// The raising form, for callers that need the logger itself; the logging helpers below go through
// debuggerOrNone instead.
ComPtr<IDebugger> GetDebugger() {
    auto f = GetServiceFactory();
    if (!f) throw ServiceError("服务工厂不可用，无法取得日志组件。");
    ComPtr<IDebugger> d;
    f->GetDebugger(d);
    if (!d) throw ServiceError("服务工厂不可用，无法取得日志组件。");
    return d;
}

namespace {
// The logger when the factory can be reached; logging never raises.
ComPtr<IDebugger> debuggerOrNone() {
    // Either step may yield none, and the empty pointer then makes each logging helper return
    // without effect.
    auto f = GetServiceFactory();
    ComPtr<IDebugger> d;
    if (f) f->GetDebugger(d);
    return d;
}
}  // namespace

bool IsLogEnabled() {
    auto d = debuggerOrNone();
    return d && d->IsEnabled();
}

void LogInfo(const std::string& msg, const std::string& data, int level) {
    // The logger is fetched once and used for both the test and the write, so it can't vanish
    // between the two.
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->WriteInfo(msg, data, level);
}

void LogSeparator() {
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->WriteSeparator();
}

void TraceEnter(const std::string& name, const std::string& data) {
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->EnterTrace(name, data);
}

void TraceExit(const std::string& name, const std::string& data) {
    if (auto d = debuggerOrNone(); d && d->IsEnabled()) d->LeaveTrace(name, data);
}

// Unlike LogInfo and the traces, this does not ask IsEnabled: an error is written whenever a
// logger exists.
void LogError(const std::string& msg, const std::string& data, int level) {
    auto d = debuggerOrNone();
    if (!d) return;
    // The first character picks the logger method: a message with a leading tag such as
    // "[SBMMManager]..." goes to WriteErrorW, one without to WriteError. The empty test guards the
    // access to msg[0].
    if (!msg.empty() && msg[0] == '[')
        d->WriteErrorW(msg, data, level);
    else
        d->WriteError(msg, data, level);
}

// O'Brien becomes 'O''Brien', and an empty text becomes ''.
std::string QuotedSQL(std::string_view text) { return "'" + replaceAll(text, "'", "''") + "'"; }

// Walks the format once, copying literal text and handling one placeholder at a time. The count
// and types of the arguments are checked as they are met, so a failure raises FormatError and the
// partial text is discarded. Arguments left over at the end raise nothing.
std::string FormatSQLArgs(std::string_view fmt, std::initializer_list<FmtArg> args, std::string_view pattern) {
    // Each placeholder is formatted on its own, so that a pattern placeholder can take its text
    // argument quoted (quotes doubled) while the others keep Format's behaviour.
    const FmtArg* argv = args.begin();
    const std::size_t argc = args.size();
    std::string out;
    // Index of the argument the next placeholder takes when it names none itself; pattern and
    // ordinary placeholders share it.
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // "%%" must be handled before the pattern and the ordinary placeholder, or its second "%"
        // would be read as a type letter.
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // The length test keeps the comparison inside the format. An empty pattern switches
        // quoting off, since it would otherwise match at every "%".
        if (!pattern.empty() && i + pattern.size() <= fmt.size() && sameText(fmt.substr(i, pattern.size()), pattern)) {
            if (next >= argc) throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
            const auto& v = argv[next++].value();
            if (auto* sv = std::get_if<std::string_view>(&v))
                out += QuotedSQL(*sv);
            else
                out += "'" + formatArgs("%s", {argv[next - 1]}) + "'";  // raises: %q takes text only
            i += pattern.size();
            continue;
        }
        // One ordinary placeholder: [index:][-][width][.prec]type
        std::size_t j = i + 1;
        std::size_t index = next;
        std::size_t k = j;
        while (k < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[k]))) ++k;
        // Digits are an argument index only when a colon follows: in "%1:s" they select argument
        // 1, in "%5d" they are a width and j stays where it was.
        if (k < fmt.size() && fmt[k] == ':' && k > j) {
            index = static_cast<std::size_t>(std::stoul(std::string(fmt.substr(j, k - j))));
            j = k + 1;
        }
        std::size_t specStart = j;
        while (j < fmt.size() && (fmt[j] == '-' || fmt[j] == '.' || std::isdigit(static_cast<unsigned char>(fmt[j])))) ++j;
        // Reached when the format ends inside a placeholder, for instance with a lone "%" or "%5"
        // at the end.
        if (j >= fmt.size()) throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
        if (index >= argc) throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
        // The index is left out because formatArgs receives a list of just the chosen argument:
        // "%1:-5s" is passed on as "%-5s".
        std::string placeholder = "%" + std::string(fmt.substr(specStart, j - specStart + 1));
        out += formatArgs(placeholder, {argv[index]});
        // An explicit index also moves the running position, so in "%1:s %s" the second
        // placeholder takes argument 2.
        next = index + 1;
        i = j + 1;
    }
    return out;
}

// Reads bytes without any conversion, so zero bytes and line ends arrive unchanged; an empty file
// gives an empty string.
std::string LoadFileToString(const std::string& fileName) {
    // O_CLOEXEC keeps the descriptor from leaking into a program started while the file is being
    // read.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("无法打开文件[" + fileName + "]：" + std::strerror(errno));
    // Deny writers while reading, as the platform's share mode does (advisory on this system).
    ::flock(fd, LOCK_SH);
    std::string data;
    char buf[65536];
    for (;;) {
        // A read may return less than the buffer holds, so only a result of 0 marks the end of the
        // file.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal that arrives before any byte was read is no failure; the read is repeated.
            if (errno == EINTR) continue;
            // Saved before close, which may overwrite errno and so change the reported reason.
            int e = errno;
            ::close(fd);
            throw std::runtime_error("读取文件[" + fileName + "]失败：" + std::strerror(e));
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// ---- getters -------------------------------------------------------------------------------

namespace {

// Every module variable a getter filled. When the library goes away its variables are withdrawn
// from the factory first, so the factory never writes into unmapped memory. Built on first use
// and owning its own list, so no other static can be destroyed before it needs it.
class FilledSlots {
public:
    // Holds the addresses of the slots, not the services, so each slot must outlive its entry or
    // be taken out by ReleaseSingletonSlot.
    std::vector<IInterface**> slots;
    ~FilledSlots() {
        auto f = GetServiceFactory();
        for (IInterface** slot : slots) {
            // With the factory already gone there is nothing to withdraw from, and the slots are
            // only emptied.
            if (f) f->RemoveInterfaceRef(slot);
            *slot = nullptr;
        }
    }
};

std::vector<IInterface**>& filledSlots() {
    static FilledSlots registry;
    return registry.slots;
}

void rememberSlot(IServiceFactory* f, IInterface*& slot) {
    // A slot can be filled again after the factory has emptied it, so both the factory's
    // registration and the local list are checked to keep one entry per slot.
    if (!f->HasInterfaceRef(&slot)) f->AddInterfaceRef(&slot);
    auto& all = filledSlots();
    if (std::find(all.begin(), all.end(), &slot) == all.end()) all.push_back(&slot);
}

}  // namespace

// Tries the cached slot, then the instance already registered under "Default", and creates one
// only when both are empty. A new instance is registered at once, so that later callers share it.
ComPtr<IInterface> GetNamedServiceInstance(const Guid& iid, const std::string& className, const char* failureText,
                                           IInterface*& slot) {
    if (slot) return ComPtr<IInterface>(slot);
    auto f = GetServiceFactory();
    if (!f) throw ServiceError(failureText);
    ComPtr<IInterface> inst;
    f->GetNamedService(iid, "Default", inst);
    if (!inst) {
        // A reported success that delivers no instance counts as a failure too.
        if (!f->CreateNamedService(className, iid, "Default", inst) || !inst) throw ServiceError(failureText);
        f->RegisterNamedService(iid, "Default", inst.get());
    }
    // The factory keeps it alive; the slot is withdrawn when the factory releases it.
    slot = inst.get();
    rememberSlot(f.get(), slot);
    return inst;
}

// The same steps as GetNamedServiceInstance, with the service known by its interface id alone.
ComPtr<IInterface> GetSingletonInstance(const Guid& iid, const std::string& className, const char* failureText,
                                        IInterface*& slot) {
    if (slot) return ComPtr<IInterface>(slot);
    auto f = GetServiceFactory();
    if (!f) throw ServiceError(failureText);
    ComPtr<IInterface> inst;
    f->GetService(iid, inst);
    if (!inst) {
        if (!f->CreateService(className, iid, inst) || !inst) throw ServiceError(failureText);
        f->RegisterService(iid, inst.get());
    }
    slot = inst.get();
    rememberSlot(f.get(), slot);
    return inst;
}

void ReleaseSingletonSlot(IInterface*& slot) {
    // Withdrawn from the factory first, then dropped from the local list so that the unload
    // destructor doesn't touch it again. The local steps run even without a factory.
    if (auto f = GetServiceFactory()) f->RemoveInterfaceRef(&slot);
    auto& all = filledSlots();
    all.erase(std::remove(all.begin(), all.end(), &slot), all.end());
    slot = nullptr;
}

// Each expansion has its own static slot, so one getter's cached service is separate from the next
// one's.
#define QWT_NAMED_GETTER(Iface, Name, Text)           \
    ComPtr<Iface> Name() {                            \
        static IInterface* slot = nullptr;            \
        return getNamedService<Iface>(Text, slot);    \
    }
#define QWT_SINGLETON_GETTER(Iface, Name, Text)       \
    ComPtr<Iface> Name() {                            \
        static IInterface* slot = nullptr;            \
        return getSingleton<Iface>(Text, slot);       \
    }
// Differs from the singleton form in failure: the exception is logged under the tag and the caller
// gets none, which it must test for.
#define QWT_GUARDED_GETTER(Iface, Name, Text, Tag)             \
    ComPtr<Iface> Name() {                                     \
        static IInterface* slot = nullptr;                     \
        return getGuardedSingleton<Iface>(Text, Tag, slot);    \
    }

QWT_NAMED_GETTER(IUIService, GetUIService, "创建通用界面管理接口失败！")
QWT_NAMED_GETTER(IExcelService, GetExcelService, "创建Excel管理组件接口失败！")
QWT_NAMED_GETTER(ITextService, GetDefaultTextService, "创建文本文件管理组件接口失败！")
QWT_NAMED_GETTER(IBaseFuncs, GetBaseFuncs, "创建公共函数集组件接口失败！")
QWT_NAMED_GETTER(IHttpClient, GetHttpClient, "创建基础网络通信组件接口失败！")
QWT_NAMED_GETTER(IPlatformManager, GetPlatformManager, "创建门户代理平台组件接口失败！")
QWT_SINGLETON_GETTER(IGlobalVars, GetGlobalVars, "创建全局访问接口失败！")
QWT_SINGLETON_GETTER(ICodeDictService, GetCodeDictService, "创建编码字典访问接口失败！")
QWT_SINGLETON_GETTER(ITaxNsrManager, GetTaxNsrManager, "创建纳税人管理接口失败！")
QWT_GUARDED_GETTER(IDKDJCompanyManager, GetDOZACompanyManager, "创建代扣代缴系统管理接口失败！", "[DOZACompanyManager]")
QWT_GUARDED_GETTER(IIdentityManager, GetIdentityManager, "创建身份认证管理接口失败！", "[IdentityManager]")
QWT_GUARDED_GETTER(ISBMMManager, GetSBMMManager, "创建申报密码管理接口失败！", "[SBMMManager]")
QWT_GUARDED_GETTER(IQWT_YKYJ_CategoryManager, GetYKYJCategoryManager, "创建所得项目管理接口失败！",
                   "[QWT_YKYJ_CategoryManager]")
QWT_GUARDED_GETTER(IQWT_FLSD_CategoryManager, GetFLSDCategoryManager, "创建填写报表模式管理接口失败！",
                   "[CategoryManager]")
QWT_GUARDED_GETTER(IQWT_FJM_CategoryManager, GetFJMCategoryManager, "创建填写报表模式管理接口失败！",
                   "[QWT_FJM_CategoryManager]")

#undef QWT_NAMED_GETTER
#undef QWT_SINGLETON_GETTER
#undef QWT_GUARDED_GETTER

ComPtr<IBaseFuncs> GetGlobalBaseFuncs() {
    // GetGlobalVars raises when the service is missing, so the pointer is not tested here; the
    // result itself may still be none.
    ComPtr<IBaseFuncs> out;
    GetGlobalVars()->GetGlobalBaseFuncs(out);
    return out;
}

std::string GetGlobalFileKey() {
    std::string key;
    GetGlobalVars()->GetFileKey(key);
    return key;
}

std::string GetInstallationKey(IPlatformManager* platform, const char* purpose, std::int32_t bytes) {
    auto keys = queryAs<IInstallationKeys>(platform);
    std::string key;
    // An unsupported interface, a refused request and an empty key end in the same exception, so a
    // caller never goes on with an empty key.
    if (!keys || !keys->GetInstallationKey(purpose, bytes, key) || key.empty())
        throw std::runtime_error("无法取得本机密钥，请检查用户数据目录是否可以写入");
    return key;
}

void CreateErrorInfo(ComPtr<IErrorInfo>& out) {
    out = nullptr;
    // Resolved on every call: a cached address would outlive the library that exports it.
    auto f = GetServiceFactory();
    // Returns with out left empty instead of raising, as does a missing export below.
    if (!f) return;
    auto proc = reinterpret_cast<NewErrorInfoProc>(f->GetExportedProc("NewErrorInfo"));
    if (!proc) return;
    IErrorInfo* raw = nullptr;
    proc(&raw);
    // Adopts the reference the export hands over without counting it again; an extra count would
    // keep the object alive forever. If the export sets nothing, raw is still null.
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
    // Creates a new column on each call and neither caches nor registers it, unlike the service
    // getters.
    if (!f->CreateService(IColumnInfo::IID.toString(), IColumnInfo::IID, inst) || !inst) return;
    out = inst.as<IColumnInfo>();
}

}  // namespace qwt
