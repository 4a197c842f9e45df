/*
 * The status entry is passed on to the shared writer under this family's code. The busy state
 * brackets a scope: each end fetches the host's indicator anew and does nothing when there is
 * none.
 */
#include "wagetax/core/declare/declare_status.h"

#include <exception>
#include <random>
#include <string>

#include "kernel/log.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info) {
    return qwt::WriteDeclareStatusRecord(info, kDeclareStatusFamily);
}

DeclareBusyState::DeclareBusyState() {
    try {
        ComPtr<IShareDataInf> indicator;
        GetBusyIndicator(indicator);
        if (indicator) indicator->SetBusyState(4);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJDeclareManager]") + e.what());
    }
}

DeclareBusyState::~DeclareBusyState() {
    // Destructors are noexcept by default, so an exception leaving here would end the process.
    try {
        ComPtr<IShareDataInf> indicator;
        GetBusyIndicator(indicator);
        if (indicator) indicator->SetBusyState(5);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJDeclareManager]") + e.what());
    }
}

}  // namespace qwt::wagetax
