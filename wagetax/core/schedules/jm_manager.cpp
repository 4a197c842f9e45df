#include "wagetax/core/schedules/jm_manager.h"

#include "kernel/getters.h"
#include "wagetax/core/schedules/jm_records.h"

namespace qwt::wagetax {

TQWT_YKYJ_JMXXManager::TQWT_YKYJ_JMXXManager()
    : error_(CreateErrorInfo()),
      jmList_(makeCom<TQWT_YKYJ_JMSummarys>()),
      mssdList_(makeCom<TQWT_YKYJ_JMSummarys>()),
      otherList_(makeCom<TQWT_YKYJ_JMSummarys>()) {}

TQWT_YKYJ_JMXXManager::~TQWT_YKYJ_JMXXManager() = default;

bool TQWT_YKYJ_JMXXManager::GetCanDeclare() { return false; }
std::int32_t TQWT_YKYJ_JMXXManager::Init(const std::string&) { return -1; }
void TQWT_YKYJ_JMXXManager::NewJMItem(ComPtr<IQWT_YKYJ_JMItem>& out) { out = makeCom<TQWT_YKYJ_JMItem>(); }
void TQWT_YKYJ_JMXXManager::NewJMItems(ComPtr<IQWT_YKYJ_JMItems>& out) { out = makeCom<TQWT_YKYJ_JMItems>(); }
void TQWT_YKYJ_JMXXManager::NewJMSummary(ComPtr<IQWT_YKYJ_JMSummary>& out) { out = makeCom<TQWT_YKYJ_JMSummary>(); }
void TQWT_YKYJ_JMXXManager::NewJMSummarys(ComPtr<IQWT_YKYJ_JMSummarys>& out) { out = makeCom<TQWT_YKYJ_JMSummarys>(); }
void TQWT_YKYJ_JMXXManager::NewQueryCondition(ComPtr<IQWT_YKYJ_JMQueryCondition>& out) {
    out = makeCom<TQWT_YKYJ_JMQueryCondition>();
}
std::int32_t TQWT_YKYJ_JMXXManager::LoadObjects(IQWT_YKYJ_JMQueryCondition*, ComPtr<IQWT_YKYJ_JMSummarys>&,
                                                std::int32_t) { return -1; }
std::int32_t TQWT_YKYJ_JMXXManager::SaveObject(IQWT_YKYJ_JMSummary*, std::int32_t) { return -1; }
std::int32_t TQWT_YKYJ_JMXXManager::SaveObjects(IQWT_YKYJ_JMSummarys*, std::int32_t, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_JMXXManager::VerifyJMSummarys(IQWT_YKYJ_JMSummarys*, std::string&) { return -1; }
std::int32_t TQWT_YKYJ_JMXXManager::VerifyJMSummary(IQWT_YKYJ_JMSummary*) { return -1; }
std::int32_t TQWT_YKYJ_JMXXManager::ClearZeroList() { return -1; }
void TQWT_YKYJ_JMXXManager::GetNeedAutoCreateJMItemsForGCSD(const std::string&, ComPtr<IQWT_YKYJ_JMItems>& out) {
    out = makeCom<TQWT_YKYJ_JMItems>();
}
std::int32_t TQWT_YKYJ_JMXXManager::SaveAutoCreateJMItemsForGCSD(IQWT_YKYJ_JMItems*, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_JMXXManager::CheckCJLSGLJMSE(IQWT_YKYJ_JMSummary*) { return 0; }
void TQWT_YKYJ_JMXXManager::FindHeldSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                                            ComPtr<IQWT_YKYJ_JMSummary>& out) {
    (jmfs == 1 ? mssdList_ : jmList_)->FindSummary(nsrid, sdxm, jmfs, out);
}

}  // namespace qwt::wagetax
