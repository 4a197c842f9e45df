/*
 * Keeps one manager per kind in a library-wide table of slots, each pairing a constructor with the
 * object it made. The getters and the two Library functions go through handOut, which calls obtain
 * and turns exceptions into a log entry and an empty result. ReSet calls obtain directly, so there
 * an exception ends the reset with -1. Constructors have to be set before the first request for
 * their kind; the previous-tax manager lives outside the table in a cache of its own.
 */
#include "wagetax/core/records/category_manager.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/intf/schedzbx.h"
#include "kernel/intf/schedzbxyl.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kLogTag = "TQWT_YKYJ_CategoryManager";
constexpr const char* kUnknownFailure = "未知错误";

// The managers belong to the library, not to an instance; only the user-interface thread comes here.
struct ManagerSlot {
    // Stays set when the managers are released, so a later request can build the manager again.
    ManagerConstructor create;
    ComPtr<IInterface> manager;  // owned: the interface named for its kind, held as its identity
};

std::array<ManagerSlot, kYkyjManagerKindCount>& slots() {
    // A function-local static is built on first use, so a constructor may be set however early a
    // unit registers.
    static std::array<ManagerSlot, kYkyjManagerKindCount> all;
    return all;
}

// The enum value is the array index and is not range-checked. A new kind needs
// kYkyjManagerKindCount raised with it: the 24 kinds now use indexes 0 to 23.
ManagerSlot& slotOf(YkyjManagerKind kind) { return slots()[static_cast<std::size_t>(kind)]; }

// The previous-tax manager's cache; the factory writes into it when it releases the service, so
// it is withdrawn before the library unloads.
IInterface* g_previousTaxManager = nullptr;

// The manager of a kind, constructed on first request; none when the kind has no constructor or
// the new object lacks the interface. A constructor's exception reaches the caller.
template <ComInterface I>
ComPtr<I> obtain(YkyjManagerKind kind) {
    ManagerSlot& slot = slotOf(kind);
    if (!slot.manager) {
        // No constructor is no error: the result is empty and nothing is logged.
        if (!slot.create) return {};
        ComPtr<IInterface> made = slot.create();
        auto typed = made.template as<I>();
        // The slot is still empty here, so an object without the interface is dropped and the next
        // request constructs another. The same holds when create throws.
        if (!typed) return {};
        slot.manager = ComPtr<IInterface>(static_cast<IInterface*>(typed.get()));
    }
    // The caller gets a reference of its own, while the slot's reference keeps the manager alive
    // between requests.
    return slot.manager.template as<I>();
}

// The interface is deduced from the type of out; operation serves only as the name in the log. On
// failure out is emptied, so a caller never keeps an earlier pointer by mistake.
template <ComInterface I>
void handOut(YkyjManagerKind kind, const char* operation, ComPtr<I>& out) {
    try {
        out = obtain<I>(kind);
    } catch (const std::exception& e) {
        out = nullptr;
        LogError(std::string("[") + kLogTag + "." + operation + "]" + e.what());
    } catch (...) {
        // Nothing may cross the interface boundary, whatever a manager's constructor throws.
        out = nullptr;
        LogError(std::string("[") + kLogTag + "." + operation + "]" + kUnknownFailure);
    }
}

// Because it goes through obtain, a manager not yet requested is constructed here if its kind has
// a constructor. Only a non-zero result from an existing manager raises the failure text, which
// ReSet then logs.
template <ComInterface I>
void clearItems(YkyjManagerKind kind, const char* failureText) {
    auto manager = obtain<I>(kind);
    if (manager && manager->ClearMemItems() != 0) throw std::runtime_error(failureText);
}

}  // namespace

// Replaces the constructor only. A manager already kept goes on being handed out until
// ReleaseCategoryManagers empties its slot.
void SetManagerConstructor(YkyjManagerKind kind, ManagerConstructor create) { slotOf(kind).create = std::move(create); }

void ReleaseCategoryManagers() {
    // Taken out first: a manager's destructor may ask the category manager for another one.
    std::array<ComPtr<IInterface>, kYkyjManagerKindCount> released;
    for (std::size_t i = 0; i < released.size(); ++i) released[i] = std::move(slots()[i].manager);
    // The moved-out managers lose the table's references only when the local array goes out of
    // scope, after this call. Array elements are destroyed in reverse, from the last kind to the
    // first.
    ReleaseSingletonSlot(g_previousTaxManager);
}

ComPtr<IYKYJPreviousTaxManager> GetPreviousTaxManager() {
    // The cache passed here is the one ReleaseCategoryManagers empties, so a call after a release
    // obtains the service afresh.
    return getGuardedSingleton<IYKYJPreviousTaxManager>("创建预扣预缴往月累计数据下载管理接口失败！",
                                                        "[YKYJPreviousTaxManager]", g_previousTaxManager);
}

// Works through the managers in a fixed order and stops at the first failure. If the third one
// fails, the first two stay emptied, the rest are not touched, and the declaration and
// previous-tax state is not reset either.
std::int32_t TQWT_YKYJ_CategoryManager::ReSet() {
    TraceScope trace(std::string(kLogTag) + ".ReSet");
    try {
        using K = YkyjManagerKind;
        clearItems<IQWT_YKYJ_TaxItemManagerGZXJ>(K::GZXJ, "工资薪金清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerQNJ>(K::QNJ, "全年一次性奖金清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerLWBC>(K::LWBC, "劳务报酬清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerGCSD>(K::GCSD, "稿酬所得清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerTXQSYFSD>(K::TXQSYFSD, "特许权使用费所得清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerNJLQ>(K::NJLQ, "年金领取所得清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>(K::JCLDHTYCXBC, "解除劳动合同一次性补偿所得清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerYQFZRSR>(K::YQFZRSR, "央企负责人收入清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>(K::DWDJXZGSF, "单位低价向职工售房清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerNTBC>(K::NTBC, "内退一次性补偿清除失败");
        clearItems<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>(K::SSDYXSYYLJ, "税收递延型商业养老金清除失败");
        // The results of these last two resets are not examined; only an exception from them makes
        // ReSet fail.
        if (auto declare = obtain<IYKYJDeclareManager>(K::Declare)) declare->ResetDeclareInfo();
        if (auto previous = GetPreviousTaxManager()) previous->ReSet();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[") + kLogTag + ".ReSet]" + e.what());
        return -1;
    } catch (...) {
        LogError(std::string("[") + kLogTag + ".ReSet]" + kUnknownFailure);
        return -1;
    }
}

// The kind and the parameter's interface must belong together, here and in the getters below: the
// compiler does not check the pair, and a mismatch shows up only as an empty result at run time.
void TQWT_YKYJ_CategoryManager::GetGZXJManager(ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>& out) {
    handOut(YkyjManagerKind::GZXJ, "GetGZXJManager", out);
}

void TQWT_YKYJ_CategoryManager::GetLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBC>& out) {
    handOut(YkyjManagerKind::LWBC, "GetLWBCManager", out);
}

void TQWT_YKYJ_CategoryManager::GetGCSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerGCSD>& out) {
    handOut(YkyjManagerKind::GCSD, "GetGCSDManager", out);
}

void TQWT_YKYJ_CategoryManager::GetTXQSYFSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerTXQSYFSD>& out) {
    handOut(YkyjManagerKind::TXQSYFSD, "GetTXQSYFSDManager", out);
}

void TQWT_YKYJ_CategoryManager::GetJMXXManager(ComPtr<IQWT_YKYJ_JMXXManager>& out) {
    handOut(YkyjManagerKind::JMXX, "GetJMXXManager", out);
}

void TQWT_YKYJ_CategoryManager::GetSYJKBXManager(ComPtr<IQWT_YKYJ_SYJKBXManager>& out) {
    handOut(YkyjManagerKind::SYJKBX, "GetSYJKBXManager", out);
}

void TQWT_YKYJ_CategoryManager::GetSYYLBXManager(ComPtr<IQWT_YKYJ_SYYLBXManager>& out) {
    handOut(YkyjManagerKind::SYYLBX, "GetSYYLBXManager", out);
}

void TQWT_YKYJ_CategoryManager::GetZBXZDDKManager(ComPtr<IQWT_YKYJ_ZBXZDDKManager>& out) {
    handOut(YkyjManagerKind::ZBXZDDK, "GetZBXZDDKManager", out);
}

void TQWT_YKYJ_CategoryManager::GetZBXSYJKBXManager(ComPtr<IQWT_YKYJ_ZBXSYJKBXManager>& out) {
    handOut(YkyjManagerKind::ZBXSYJKBX, "GetZBXSYJKBXManager", out);
}

void TQWT_YKYJ_CategoryManager::GetZBXSYYLBXManager(ComPtr<IQWT_YKYJ_ZBXSYYLBXManager>& out) {
    handOut(YkyjManagerKind::ZBXSYYLBX, "GetZBXSYYLBXManager", out);
}

void TQWT_YKYJ_CategoryManager::GetDeclareManager(ComPtr<IYKYJDeclareManager>& out) {
    handOut(YkyjManagerKind::Declare, "GetDeclareManager", out);
}

// Shares the slot of the instance getter and logs under the same operation name, so a log entry
// does not tell which of the two was called.
ComPtr<IYKYJDeclareManager> LibraryDeclareManager() {
    ComPtr<IYKYJDeclareManager> out;
    handOut(YkyjManagerKind::Declare, "GetDeclareManager", out);
    return out;
}

// The same arrangement for the SYYLBX slot: whichever caller comes first constructs the manager,
// and later ones receive that object.
ComPtr<IQWT_YKYJ_SYYLBXManager> LibrarySYYLBXManager() {
    ComPtr<IQWT_YKYJ_SYYLBXManager> out;
    handOut(YkyjManagerKind::SYYLBX, "GetSYYLBXManager", out);
    return out;
}

void TQWT_YKYJ_CategoryManager::GetQueryManager(ComPtr<IQWT_YKYJ_QueryManager>& out) {
    handOut(YkyjManagerKind::Query, "GetQueryManager", out);
}

void TQWT_YKYJ_CategoryManager::GetQNJManager(ComPtr<IQWT_YKYJ_TaxItemManagerQNJ>& out) {
    handOut(YkyjManagerKind::QNJ, "GetQNJManager", out);
}

void TQWT_YKYJ_CategoryManager::GetNJLQManager(ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ>& out) {
    handOut(YkyjManagerKind::NJLQ, "GetNJLQManager", out);
}

void TQWT_YKYJ_CategoryManager::GetTQTXManager(ComPtr<IQWT_YKYJ_TaxItemManagerTQTX>& out) {
    handOut(YkyjManagerKind::TQTX, "GetTQTXManager", out);
}

void TQWT_YKYJ_CategoryManager::GetJCLDHTYCXBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>& out) {
    handOut(YkyjManagerKind::JCLDHTYCXBC, "GetJCLDHTYCXBCManager", out);
}

void TQWT_YKYJ_CategoryManager::GetGQJLManager(ComPtr<IQWT_YKYJ_TaxItemManagerGQJL>& out) {
    handOut(YkyjManagerKind::GQJL, "GetGQJLManager", out);
}

// Uses a slot separate from LWBC, with its own interface and constructor, so the two managers are
// independent objects.
void TQWT_YKYJ_CategoryManager::GetAccumulateLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>& out) {
    handOut(YkyjManagerKind::AccumulateLWBC, "GetAccumulateLWBCManager", out);
}

void TQWT_YKYJ_CategoryManager::GetHZXMManager(ComPtr<IQWT_YKYJ_TaxItemManagerHZXM>& out) {
    handOut(YkyjManagerKind::HZXM, "GetHZXMManager", out);
}

void TQWT_YKYJ_CategoryManager::GetYQFZRSRManager(ComPtr<IQWT_YKYJ_TaxItemManagerYQFZRSR>& out) {
    handOut(YkyjManagerKind::YQFZRSR, "GetYQFZRSRManager", out);
}

void TQWT_YKYJ_CategoryManager::GetDWDJXZGSFManager(ComPtr<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>& out) {
    handOut(YkyjManagerKind::DWDJXZGSF, "GetDWDJXZGSFManager", out);
}

void TQWT_YKYJ_CategoryManager::GetNTBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerNTBC>& out) {
    handOut(YkyjManagerKind::NTBC, "GetNTBCManager", out);
}

void TQWT_YKYJ_CategoryManager::GetExportManager(ComPtr<IQWT_ExportMgr>& out) {
    handOut(YkyjManagerKind::Export, "GetExportManager", out);
}

void TQWT_YKYJ_CategoryManager::GetSSDYXSYYLJManager(ComPtr<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>& out) {
    handOut(YkyjManagerKind::SSDYXSYYLJ, "GetSSDYXSYYLJManager", out);
}

}  // namespace qwt::wagetax
