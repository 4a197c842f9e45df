/*
 * Supplies in-memory income families and puts the payment state back to empty between tests. A
 * fake hands its records to the payment manager, counts the calls it gets and fails on demand,
 * keeping the reason in failure_ until GetErrorInfo is asked for it. Families and the payment
 * manager are reached through the service factory, so installing one means registering it there.
 */
#include "pay/core/tests/payenv.h"

#include "kernel/info/errorinfo.h"
#include "kernel/intf/servicefactory.h"
#include "pay/core/schema.h"

namespace qwt::pay::test {

void TFakeFamily::GetErrorInfo(ComPtr<IErrorInfo>& out) {
    IErrorInfo* raw = nullptr;
    NewErrorInfoImpl(&raw);
    out = ComPtr<IErrorInfo>(adoptRef, raw);
    out->SetError(1, failure_);
}

std::int32_t TFakeFamily::LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) {
    if (failLoad) {
        failure_ = "读取申报记录失败。";
        return -1;
    }
    // Appends to a list the caller brings, so one list can gather several families.
    if (!list) list = makeCom<TQWT_DeclareInfos>();
    for (const auto& r : records) list->Add(r.get());
    return 0;
}

std::int32_t TFakeFamily::SaveDeclareInfo(IQWT_DeclareInfo*) {
    if (failSave) {
        failure_ = "保存申报记录失败。";
        return -1;
    }
    // Nothing is written; only successful saves are counted.
    ++saves;
    return 0;
}

std::int32_t TFakeFamily::FeedBack(IQWT_DeclareInfo* info, IProgressView*) {
    ++feedbacks;
    // The default -1 leaves the record alone; 0 or above marks it declared with that payment flag.
    if (feedbackKKFKBZ >= 0) {
        info->SetSBBZ(2);
        info->SetSBFKBZ(3);
        info->SetKKFKBZ(feedbackKKFKBZ);
    }
    return 0;
}

void InstallFamily(const Guid& family, TFakeFamily* fake) {
    GetServiceFactory()->RegisterService(family, fake ? static_cast<IInterface*>(static_cast<IPayDeclareFamily*>(fake))
                                                      : nullptr);
}

void ResetPayment() {
    for (const Guid* g : {&PayFamilySB0701, &PayFamilySB0702, &PayFamilySB0703, &PayFamilySB0636})
        InstallFamily(*g, nullptr);
    auto db = TestEnv::get().db();
    // The tables must exist before the deletes below.
    EnsurePaySchema(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    for (const char* table : {"JKZB", "JKMX", "SFXY"})
        command->ExecSQL(std::string("DELETE FROM ") + table);
}

ComPtr<TTaxPayK7Manager> NewK7Manager() {
    auto m = makeCom<TTaxPayK7Manager>();
    GetServiceFactory()->RegisterService(ITaxPayK7Manager::IID, static_cast<ITaxPayK7Manager*>(m.get()));
    return m;
}

std::string Prop(IBusinessObject* o, const char* name) {
    std::string out;
    o->GetPropValueByName(name, out);
    return out;
}

}  // namespace qwt::pay::test
