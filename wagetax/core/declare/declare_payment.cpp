#include "wagetax/core/declare/declare_manager.h"

#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

std::int32_t TYKYJDeclareManager::GetTaxPaymentResult(IQWT_DeclareInfo*, IProgressView*) {
    return notOffered("GetTaxPaymentResult");
}

}  // namespace qwt::wagetax
