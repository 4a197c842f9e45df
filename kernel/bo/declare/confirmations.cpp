/*
 * Works out which payees of a month still have to agree before a declaration may go out, and puts
 * them into words. The loader takes payee ids from the declaration manager, hands them as one text
 * to the message centre, and prunes the entries that have agreed. The wording routines then turn
 * the remaining entries into lines through the code dictionaries. The caller owns the list and
 * passes it from one step to the other.
 */
#include "kernel/bo/declare/confirmations.h"

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"

namespace qwt {

ComPtr<INoticeManager> GetGuardedNoticeManager() {
    // Asked for seldom (before a declaration), so looked up each time: the centre registered now.
    ComPtr<IInterface> found;
    if (auto factory = GetServiceFactory()) factory->GetService(INoticeManager::IID, found);
    ComPtr<INoticeManager> centre = found.as<INoticeManager>();
    if (!centre) LogWarning("[NoticeManager]创建消息中心管理接口失败！");
    return centre;
}

// Falls back to the current time when the manager finds no normal declaration for the amendment,
// so a missing original raises no error here.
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
    // Cleared before any early return, so a reused list cannot keep the payees of an earlier load.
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
    // The record's own month goes to the centre; the query's month, already used to fetch the ids,
    // stands in only when the record has none.
    if (month.empty()) month = query.sdyf;
    if (query.centre->QueryPendingConfirmations(month, idText, query.progress,
                                                DeclareConfirmationTime(query.manager, query.record), list) != 0) {
        ComPtr<IErrorInfo> reason;
        query.centre->GetErrorInfo(reason);
        if (error && reason) error->Assign(reason.get());
        // The centre may have filled part of the list before failing; a caller must not take that
        // part for the full answer.
        list->Clear();
        return -1;
    }
    // Runs from the end because Delete shifts the later entries down: with entries 0 to 2,
    // deleting 1 going upwards would skip the old entry 2. An entry that cannot be read has an
    // empty state and stays in the list.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        ComPtr<IBusinessObject> entry;
        list->GetItem(i, entry);
        std::string state;
        if (entry) entry->GetPropValueByName("QRZT", state);
        if (state == "3") list->Delete(i);
    }
    return 0;
}

std::string ConfirmationDocumentName(const std::string& code) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(code, out);
    return out;
}

std::string ConfirmationStateName(const std::string& code) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetYQQRZTCodeDict)->GetNameByCode(code, out);
    return out;
}

std::vector<std::string> DeclareConfirmationLines(INoticeInfos* list) {
    std::vector<std::string> lines;
    const int count = list ? list->GetCount() : 0;
    if (count == 0) return lines;
    lines.push_back(Format("以下%d位纳税人需要同意您发起的确认邀请后才能申报，您可以发起确认邀请，并通知纳税人确认同意后"
                           "再申报；无需申报的，请删除纳税人的申报信息后再申报。",
                           count));
    // Sorts the caller's own list, so its order is changed after the call as well.
    list->Sort("QRZT", "XM", true, true);
    auto prop = [](IBusinessObject* object, const char* name) {
        std::string out;
        object->GetPropValueByName(name, out);
        return out;
    };
    for (int i = 0; i < count; ++i) {
        ComPtr<IBusinessObject> person;
        list->GetItem(i, person);
        if (!person) continue;
        lines.push_back(Format("姓名【%s】证件类型【%s】证件号码【%s】状态为：%s。", prop(person.get(), "XM"),
                               ConfirmationDocumentName(prop(person.get(), "ZZLX")), prop(person.get(), "ZZHM"),
                               ConfirmationStateName(prop(person.get(), "QRZT"))));
    }
    return lines;
}

}  // namespace qwt
