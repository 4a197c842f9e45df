#include "wagetax/core/schedules/syylbx_manager.h"

#include "kernel/rendezvous.h"
#include "wagetax/core/schedules/syylbx_records.h"

namespace qwt::wagetax {

TQWT_YKYJ_SYYLBXManager::TQWT_YKYJ_SYYLBXManager()
    : error_(CreateErrorInfo()),
      summaries_(makeCom<TQWT_YKYJ_SYYLBXSummaryItems>()),
      others_(makeCom<TQWT_YKYJ_SYYLBXSummaryItems>()) {}

TQWT_YKYJ_SYYLBXManager::~TQWT_YKYJ_SYYLBXManager() {
    summaries_->Clear();
    others_->Clear();
}

void TQWT_YKYJ_SYYLBXManager::NewItem(ComPtr<IQWT_YKYJ_SYYLBXItem>& out) { out = makeCom<TQWT_YKYJ_SYYLBXItem>(); }
void TQWT_YKYJ_SYYLBXManager::NewItems(ComPtr<IQWT_YKYJ_SYYLBXItems>& out) { out = makeCom<TQWT_YKYJ_SYYLBXItems>(); }
void TQWT_YKYJ_SYYLBXManager::NewSummaryItem(ComPtr<IQWT_YKYJ_SYYLBXSummaryItem>& out) {
    out = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
}
void TQWT_YKYJ_SYYLBXManager::NewSummaryItems(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) {
    out = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
}
void TQWT_YKYJ_SYYLBXManager::NewQueryCondition(ComPtr<IQWT_YKYJ_SYYLBXQueryCondition>& out) {
    out = makeCom<TQWT_YKYJ_SYYLBXQueryCondition>();
}
std::int32_t TQWT_YKYJ_SYYLBXManager::Init(const std::string&, bool) { return -1; }
std::int32_t TQWT_YKYJ_SYYLBXManager::SaveObject(IQWT_YKYJ_SYYLBXSummaryItem*, const std::string&, IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYYLBXManager::SaveObjects(IQWT_YKYJ_SYYLBXSummaryItems*, const std::string&, IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYYLBXManager::LoadObjects(IQWT_YKYJ_SYYLBXQueryCondition*,
                                                  ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>&, IProgressView*) {
    return 0;
}
std::int32_t TQWT_YKYJ_SYYLBXManager::VerifyObject(IQWT_YKYJ_SYYLBXSummaryItem*, std::string&, const std::string&) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYYLBXManager::VerifySyylbxSx(IQWT_YKYJ_SYYLBXSummaryItems*, IProgressView*) { return 0; }
Currency TQWT_YKYJ_SYYLBXManager::GetSyylbxSx(bool, Currency, Currency) { return Currency::fromInt(1000); }
bool TQWT_YKYJ_SYYLBXManager::CheckSYYLBXExist() { return false; }
bool TQWT_YKYJ_SYYLBXManager::GetCanDeclare() { return false; }
std::int32_t TQWT_YKYJ_SYYLBXManager::ClearZeroList() { return -1; }

}  // namespace qwt::wagetax
