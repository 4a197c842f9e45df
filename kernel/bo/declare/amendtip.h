#pragma once
// The restricted-share declaration manager asks its own amendment question unless the host-wide
// value "XSG_AMEND_SKIPTIP" is "1": a caller that has already asked the clerk (the desk, the
// declaration query) holds this scope around its StartAmend, so that the clerk is asked once.
#include <string>

#include "kernel/intf/servicefactory.h"
#include "kernel/rendezvous.h"

namespace qwt {

class AmendTipSkipScope {
public:
    AmendTipSkipScope() {
        if (auto factory = GetServiceFactory()) factory->GetGlobalValues(values_);
        if (!values_) return;
        const std::string one = "1";
        values_->Delete(kName);
        values_->Add(kName, &one, 1);
    }
    ~AmendTipSkipScope() {
        if (values_) values_->Delete(kName);
    }
    AmendTipSkipScope(const AmendTipSkipScope&) = delete;
    AmendTipSkipScope& operator=(const AmendTipSkipScope&) = delete;

private:
    static constexpr const char* kName = "XSG_AMEND_SKIPTIP";
    ComPtr<INamedStringList> values_;
};

}  // namespace qwt
