#pragma once
// The guarded getter of a service the views ask for, and the column-set manager's, which the grids
// of imports ask for too (the view framework's other getters are viewfw/viewservices.h).
#include "kernel/getters.h"
#include "kernel/intf/operator.h"

namespace qwt::viewfw {

// Failure text and log tag of a guarded getter.
struct GuardedServiceText {
    const char* failure;
    const char* tag;
};

// The guarded getter of a manager: created through the factory on first use and kept (the factory
// clears the cache when it releases the service); none, and the tag with the reason in the error
// log, when it cannot be had. One cache per interface.
template <ComInterface I>
ComPtr<I> GuardedService(const GuardedServiceText& text) {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<I>(text.failure, text.tag, slot);
}

// A guarded service seen through the interface its callers use (each item manager of a family
// answers the family's item-manager interface); none when it cannot be had or does not answer.
template <class As, ComInterface I>
ComPtr<As> GuardedServiceAs(const GuardedServiceText& text) {
    auto typed = GuardedService<I>(text);
    return typed ? queryAs<As>(typed.get()) : ComPtr<As>();
}

namespace svctext {
inline constexpr GuardedServiceText ColumnSetManager{"创建列设置管理接口失败！", "[ColumnSetManager]"};
}  // namespace svctext

// The user's column sets of the grids.
inline ComPtr<IColumnSetManager> GetColumnSetManager() {
    return GuardedService<IColumnSetManager>(svctext::ColumnSetManager);
}

}  // namespace qwt::viewfw
