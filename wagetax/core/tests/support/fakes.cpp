/*
 * Builds and filters what the doubles hand out, and swaps the doubles in and out of the category
 * manager. That manager's state is shared by the whole process: a constructor for each kind, and
 * the managers already made from them. Installing and removing therefore deal with both parts, or
 * a manager from one test could answer in the next.
 */
#include "wagetax/core/tests/support/fakes.h"

#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/records/taxquery.h"

namespace qwt::wagetax::test {

ComPtr<IErrorInfo> CreateErrorInfoForFakes() { return CreateErrorInfo(); }

void FakeDeclareManager::LoadData(const std::string& month, ComPtr<IQWT_DeclareInfo>& out) {
    out = nullptr;
    std::string held;
    for (const auto& r : records) {
        r->GetSDYF(held);
        // The loop runs on after a match, so the last record of the month wins; without a match
        // out stays null.
        if (held == month) out = r;
    }
}

// The number is no filter: each call puts all the records into a new list.
std::int32_t FakeDeclareManager::LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& out) {
    auto list = makeCom<TQWT_DeclareInfos>();
    for (const auto& r : records) list->Add(r.get());
    out = list;
    return 0;
}

ComPtr<IQWT_YKYJ_TaxItems> NewFakeTaxItems(const std::string& tableName) {
    auto list = makeCom<TQWT_YKYJ_TaxItems>();
    list->SetTableName(tableName);
    return list;
}

ComPtr<IQWT_YKYJ_TaxQueryCondition> NewFakeCondition() { return makeCom<TQWT_YKYJ_TaxQueryCondition>(); }

bool Matches(IQWT_YKYJ_TaxItem* record, IQWT_YKYJ_TaxQueryCondition* condition) {
    if (!record) return false;
    if (!condition) return true;
    std::string want, have;
    condition->GetNSRID(want);
    record->GetNSRID(have);
    if (!want.empty() && !sameText(want, have)) return false;
    condition->GetSDXM(want);
    record->GetSDXM(have);
    return want.empty() || sameText(want, have);
}


ManagerDoubles::ManagerDoubles() {
    using K = YkyjManagerKind;
    ReleaseCategoryManagers();
    // Emptying each kind first leaves the kinds not set below without a constructor, whatever was
    // registered before.
    for (int i = 0; i < kYkyjManagerKindCount; ++i) SetManagerConstructor(static_cast<K>(i), nullptr);
    gzxj->tableName = "QWT_YKYJ_GZXJB";
    gzxj->caption = "正常工资薪金";
    gzxj->itemCode = "0101";
    qnj->tableName = "QWT_YKYJ_QNJMXB";
    qnj->caption = "全年一次性奖金收入";
    qnj->itemCode = "0103";
    gqjl->tableName = "QWT_YKYJ_GRGQJLSRMXB";
    gqjl->caption = "个人股权激励收入";
    gqjl->itemCode = "0109";
    SetManagerConstructor(K::Declare, handOut(declare));
    SetManagerConstructor(K::SYYLBX, handOut(syylbx));
    SetManagerConstructor(K::GZXJ, handOut(gzxj));
    SetManagerConstructor(K::QNJ, handOut(qnj));
    SetManagerConstructor(K::GQJL, handOut(gqjl));
}

ManagerDoubles::~ManagerDoubles() {
    // The constructors go first, so nothing can be made from them again once the managers are
    // released.
    for (int i = 0; i < kYkyjManagerKindCount; ++i) SetManagerConstructor(static_cast<YkyjManagerKind>(i), nullptr);
    ReleaseCategoryManagers();
}

void ManagerDoubles::remove(int kind) {
    // The other constructors stay, so after the release those kinds hand out the same doubles
    // again.
    SetManagerConstructor(static_cast<YkyjManagerKind>(kind), nullptr);
    ReleaseCategoryManagers();
}

}  // namespace qwt::wagetax::test
