#include "wagetax/core/declare/declare_manager.h"

#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

std::int32_t TYKYJDeclareManager::FeedBack(IQWT_DeclareInfo*, IProgressView*) { return notOffered("FeedBack"); }

std::int32_t TYKYJDeclareManager::InvalidDeclare(IQWT_DeclareInfo*, IProgressView*) {
    return notOffered("InvalidDeclare");
}

}  // namespace qwt::wagetax
