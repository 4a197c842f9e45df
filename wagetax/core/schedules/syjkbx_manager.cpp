#include "wagetax/core/schedules/syjkbx_manager.h"

#include "kernel/rendezvous.h"
#include "wagetax/core/schedules/syjkbx_items.h"

namespace qwt::wagetax {

TQWT_YKYJ_SYJKBXManager::TQWT_YKYJ_SYJKBXManager() {
    CreateErrorInfo(error_);
    auto premium = makeCom<TQWT_YKYJ_SYJKBXSummaryItems>();
    premium_ = ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>(static_cast<IQWT_YKYJ_SYJKBXSummaryItems*>(premium.get()));
    auto other = makeCom<TQWT_YKYJ_SYJKBXSummaryItems>();
    other_ = ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>(static_cast<IQWT_YKYJ_SYJKBXSummaryItems*>(other.get()));
}

TQWT_YKYJ_SYJKBXManager::~TQWT_YKYJ_SYJKBXManager() {
    premium_->Clear();
    other_->Clear();
}

void TQWT_YKYJ_SYJKBXManager::NewItem(ComPtr<IQWT_YKYJ_SYJKBXItem>& out) {
    auto item = makeCom<TQWT_YKYJ_SYJKBXItem>();
    out = ComPtr<IQWT_YKYJ_SYJKBXItem>(static_cast<IQWT_YKYJ_SYJKBXItem*>(item.get()));
}
void TQWT_YKYJ_SYJKBXManager::NewItems(ComPtr<IQWT_YKYJ_SYJKBXItems>& out) {
    auto items = makeCom<TQWT_YKYJ_SYJKBXItems>();
    out = ComPtr<IQWT_YKYJ_SYJKBXItems>(static_cast<IQWT_YKYJ_SYJKBXItems*>(items.get()));
}
void TQWT_YKYJ_SYJKBXManager::NewSummaryItems(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) {
    auto items = makeCom<TQWT_YKYJ_SYJKBXSummaryItems>();
    out = ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>(static_cast<IQWT_YKYJ_SYJKBXSummaryItems*>(items.get()));
}
void TQWT_YKYJ_SYJKBXManager::NewSummaryItem(ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>& out) {
    auto item = makeCom<TQWT_YKYJ_SYJKBXSummaryItem>();
    out = ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>(static_cast<IQWT_YKYJ_SYJKBXSummaryItem*>(item.get()));
}
void TQWT_YKYJ_SYJKBXManager::NewQueryCondition(ComPtr<IQWT_YKYJ_SYJKBXQueryCondition>& out) {
    auto c = makeCom<TQWT_YKYJ_SYJKBXQueryCondition>();
    out = ComPtr<IQWT_YKYJ_SYJKBXQueryCondition>(static_cast<IQWT_YKYJ_SYJKBXQueryCondition*>(c.get()));
}

std::int32_t TQWT_YKYJ_SYJKBXManager::Init(const std::string&, bool) { return -1; }
std::int32_t TQWT_YKYJ_SYJKBXManager::LoadObjects(IQWT_YKYJ_SYJKBXQueryCondition*,
                                                  ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>&, IProgressView*) {
    return 0;
}
std::int32_t TQWT_YKYJ_SYJKBXManager::SaveObject(IQWT_YKYJ_SYJKBXSummaryItem*) { return -1; }
std::int32_t TQWT_YKYJ_SYJKBXManager::SaveObjects(IQWT_YKYJ_SYJKBXSummaryItems*, const std::string&,
                                                  IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYJKBXManager::VerifyObject(IQWT_YKYJ_SYJKBXItem*, std::string&, bool, std::string&) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYJKBXManager::VerifyObject(IQWT_YKYJ_SYJKBXSummaryItem*, std::string&, bool) { return -1; }
bool TQWT_YKYJ_SYJKBXManager::CheckSYJKBXExist() { return false; }
bool TQWT_YKYJ_SYJKBXManager::GetCanDeclare() { return false; }
std::int32_t TQWT_YKYJ_SYJKBXManager::ClearZeroList() { return -1; }

}  // namespace qwt::wagetax
