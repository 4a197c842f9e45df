#include "kernel/bo/declare/confirmations.h"

#include "kernel/intf/servicefactory.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"

namespace qwt {

ComPtr<INoticeManager> GetGuardedNoticeManager() {
    // Asked for seldom (before a declaration), so looked up each time: the centre registered now.
    ComPtr<IInterface> found;
    if (auto factory = GetServiceFactory()) factory->GetService(INoticeManager::IID, found);
    ComPtr<INoticeManager> centre = found.as<INoticeManager>();
    if (!centre) LogWarning("[NoticeManager]创建消息中心管理接口失败！");
    return centre;
}

TDateTime DeclareConfirmationTime(IQWT_DeclareManager* manager, IQWT_DeclareInfo* record) {
    TDateTime time = now();
    if (manager && record && record->GetSBLX() == 1) {
        ComPtr<IQWT_DeclareInfo> normal;
        manager->GetNormalDeclareByAmend(record, normal);
        if (normal) time = normal->GetSBSJ();
    }
    return time;
}

std::int32_t LoadDeclareConfirmations(const DeclareConfirmationQuery& query, INoticeInfos* list, IErrorInfo* error) {
    if (!list) return 0;
    list->Clear();
    if (query.agentExempt || !query.record || !query.manager || query.record->GetSBBZ() == 2) return 0;
    ComPtr<IStringList> ids;
    if (query.manager->LoadAllNsridListBySDYF(query.sdyf, ids, query.progress) != 0) {
        ComPtr<IErrorInfo> reason;
        query.manager->GetErrorInfo(reason);
        if (error && reason) error->Assign(reason.get());
        return -1;
    }
    if (!ids || ids->GetCount() == 0) return 0;
    // Without the message centre (its getter logged why) there is nobody to ask.
    if (!query.centre) return 0;
    std::string idText, id;
    for (int i = 0; i < ids->GetCount(); ++i) {
        ids->GetString(i, id);
        if (i) idText += ',';
        idText += id;
    }
    std::string month;
    query.record->GetSDYF(month);
    if (month.empty()) month = query.sdyf;
    if (query.centre->QueryPendingConfirmations(month, idText, query.progress,
                                                DeclareConfirmationTime(query.manager, query.record), list) != 0) {
        ComPtr<IErrorInfo> reason;
        query.centre->GetErrorInfo(reason);
        if (error && reason) error->Assign(reason.get());
        list->Clear();
        return -1;
    }
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        ComPtr<IBusinessObject> entry;
        list->GetItem(i, entry);
        std::string state;
        if (entry) entry->GetPropValueByName("QRZT", state);
        if (state == "3") list->Delete(i);
    }
    return 0;
}

}  // namespace qwt
