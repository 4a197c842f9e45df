#include "wagetax/core/records/category_manager.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/log.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kLogTag = "TQWT_YKYJ_CategoryManager";
constexpr const char* kUnknownFailure = "未知错误";

// The managers belong to the library, not to an instance; only the user-interface thread comes here.
struct ManagerSlot {
    ManagerConstructor create;
    ComPtr<IInterface> manager;  // owned: the interface named for its kind, held as its identity
};

std::array<ManagerSlot, kYkyjManagerKindCount>& slots() {
    static std::array<ManagerSlot, kYkyjManagerKindCount> all;
    return all;
}

ManagerSlot& slotOf(YkyjManagerKind kind) { return slots()[static_cast<std::size_t>(kind)]; }

// The previous-tax manager's cache; the factory writes into it when it releases the service, so
// it is withdrawn before the library unloads.
IInterface* g_previousTaxManager = nullptr;
IInterface* g_categoryManager = nullptr;

// The manager of a kind, constructed on first request; none when the kind has no constructor or
// the new object lacks the interface. A constructor's exception reaches the caller.
template <ComInterface I>
ComPtr<I> obtain(YkyjManagerKind kind) {
    ManagerSlot& slot = slotOf(kind);
    if (!slot.manager) {
        if (!slot.create) return {};
        ComPtr<IInterface> made = slot.create();
        auto typed = made.template as<I>();
        if (!typed) return {};
        slot.manager = ComPtr<IInterface>(static_cast<IInterface*>(typed.get()));
    }
    return slot.manager.template as<I>();
}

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

template <ComInterface I>
void clearItems(YkyjManagerKind kind, const char* failureText) {
    auto manager = obtain<I>(kind);
    if (manager && manager->ClearMemItems() != 0) throw std::runtime_error(failureText);
}

}  // namespace

void SetManagerConstructor(YkyjManagerKind kind, ManagerConstructor create) { slotOf(kind).create = std::move(create); }

void ReleaseCategoryManagers() {
    // Taken out first: a manager's destructor may ask the category manager for another one.
    std::array<ComPtr<IInterface>, kYkyjManagerKindCount> released;
    for (std::size_t i = 0; i < released.size(); ++i) released[i] = std::move(slots()[i].manager);
    ReleaseSingletonSlot(g_previousTaxManager);
    ReleaseSingletonSlot(g_categoryManager);
}

ComPtr<IQWT_YKYJ_CategoryManager> GetYKYJCategoryManager() {
    return getGuardedSingleton<IQWT_YKYJ_CategoryManager>("创建所得项目管理接口失败！", "[QWT_YKYJ_CategoryManager]",
                                                          g_categoryManager);
}

ComPtr<IYKYJPreviousTaxManager> GetPreviousTaxManager() {
    return getGuardedSingleton<IYKYJPreviousTaxManager>("创建预扣预缴往月累计数据下载管理接口失败！",
                                                        "[YKYJPreviousTaxManager]", g_previousTaxManager);
}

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

#define QWT_CATEGORY_GETTER(Operation, Iface, Kind) \
    void TQWT_YKYJ_CategoryManager::Operation(ComPtr<Iface>& out) { handOut(YkyjManagerKind::Kind, #Operation, out); }

QWT_CATEGORY_GETTER(GetGZXJManager, IQWT_YKYJ_TaxItemManagerGZXJ, GZXJ)
QWT_CATEGORY_GETTER(GetLWBCManager, IQWT_YKYJ_TaxItemManagerLWBC, LWBC)
QWT_CATEGORY_GETTER(GetGCSDManager, IQWT_YKYJ_TaxItemManagerGCSD, GCSD)
QWT_CATEGORY_GETTER(GetTXQSYFSDManager, IQWT_YKYJ_TaxItemManagerTXQSYFSD, TXQSYFSD)
QWT_CATEGORY_GETTER(GetJMXXManager, IQWT_YKYJ_JMXXManager, JMXX)
QWT_CATEGORY_GETTER(GetSYJKBXManager, IQWT_YKYJ_SYJKBXManager, SYJKBX)
QWT_CATEGORY_GETTER(GetSYYLBXManager, IQWT_YKYJ_SYYLBXManager, SYYLBX)
QWT_CATEGORY_GETTER(GetZBXZDDKManager, IQWT_YKYJ_ZBXZDDKManager, ZBXZDDK)
QWT_CATEGORY_GETTER(GetZBXSYJKBXManager, IQWT_YKYJ_ZBXSYJKBXManager, ZBXSYJKBX)
QWT_CATEGORY_GETTER(GetZBXSYYLBXManager, IQWT_YKYJ_ZBXSYYLBXManager, ZBXSYYLBX)
QWT_CATEGORY_GETTER(GetDeclareManager, IYKYJDeclareManager, Declare)
QWT_CATEGORY_GETTER(GetQueryManager, IQWT_YKYJ_QueryManager, Query)
QWT_CATEGORY_GETTER(GetQNJManager, IQWT_YKYJ_TaxItemManagerQNJ, QNJ)
QWT_CATEGORY_GETTER(GetNJLQManager, IQWT_YKYJ_TaxItemManagerNJLQ, NJLQ)
QWT_CATEGORY_GETTER(GetTQTXManager, IQWT_YKYJ_TaxItemManagerTQTX, TQTX)
QWT_CATEGORY_GETTER(GetJCLDHTYCXBCManager, IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC, JCLDHTYCXBC)
QWT_CATEGORY_GETTER(GetGQJLManager, IQWT_YKYJ_TaxItemManagerGQJL, GQJL)
QWT_CATEGORY_GETTER(GetAccumulateLWBCManager, IQWT_YKYJ_TaxItemManagerLWBCAccumulate, AccumulateLWBC)
QWT_CATEGORY_GETTER(GetHZXMManager, IQWT_YKYJ_TaxItemManagerHZXM, HZXM)
QWT_CATEGORY_GETTER(GetYQFZRSRManager, IQWT_YKYJ_TaxItemManagerYQFZRSR, YQFZRSR)
QWT_CATEGORY_GETTER(GetDWDJXZGSFManager, IQWT_YKYJ_TaxItemManagerDWDJXZGSF, DWDJXZGSF)
QWT_CATEGORY_GETTER(GetNTBCManager, IQWT_YKYJ_TaxItemManagerNTBC, NTBC)
QWT_CATEGORY_GETTER(GetExportManager, IQWT_ExportMgr, Export)
QWT_CATEGORY_GETTER(GetSSDYXSYYLJManager, IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ, SSDYXSYYLJ)

#undef QWT_CATEGORY_GETTER

}  // namespace qwt::wagetax
