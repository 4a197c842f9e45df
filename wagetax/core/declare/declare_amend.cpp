#include "wagetax/core/declare/declare_manager.h"

#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

std::int32_t TYKYJDeclareManager::StartAmend(IQWT_DeclareInfo*, IProgressView*) { return notOffered("StartAmend"); }

std::int32_t TYKYJDeclareManager::RevokeAmend(IQWT_DeclareInfo*, IProgressView*) {
    return notOffered("RevokeAmend");
}

}  // namespace qwt::wagetax
