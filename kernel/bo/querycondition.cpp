/*
 * Resets a filter object to values that filter nothing, creates such objects for callers, and
 * tests a payee against four of the filters. Text filters are off when empty, while numeric ones
 * need a marker such as -1 because 0 may be a real value.
 */
#include "kernel/bo/querycondition.h"

#include "kernel/rtl/text.h"

namespace qwt {

void TQueryCondition::InitDefaults() {
    gh_.clear();
    ghQ_.clear();
    ghZ_.clear();
    xm_.clear();
    zzlx_.clear();
    zzhm_.clear();
    preciseQuery_ = false;
    gj_.clear();
    tag_.clear();
    nsrzt_ = -1;
    triFilter1_ = triFilter2_ = AnyTriState;
    sfgy_ = -1;
    triFilter3_ = triFilter4_ = AnyTriState;
    xb_ = -1;
    ageQ_ = 0;
    ageZ_ = 300;
    gxsjQ_.clear();
    gxsjZ_.clear();
    rzzt_ = "-1";
    sbzt_ = "-1";
    nsrsbh_.clear();
    sbfs_ = -1;
}

void NewQueryConditionImpl(IQueryCondition** out) {
    if (!out) return;
    // detach gives up the reference without releasing it, so the caller must release the object.
    ComPtr<IQueryCondition> condition = makeCom<TQueryCondition>();
    *out = condition.detach();
}

namespace {

bool contains(const std::string& haystack, const std::string& needle) {
    return needle.empty() || haystack.find(needle) != std::string::npos;
}

}  // namespace

bool PayeeMatchesCondition(IQueryCondition* condition, INsrItem* payee, bool typeIgnoringCase) {
    if (!condition) return true;
    std::string gh, xm, zzlx, zzhm;
    condition->GetGH(gh);
    condition->GetXM(xm);
    condition->GetZZLX(zzlx);
    condition->GetZZHM(zzhm);
    // Must come before the payee test, so that a row without a payee still passes an unfiltered
    // list.
    if (gh.empty() && xm.empty() && zzlx.empty() && zzhm.empty()) return true;
    if (!payee) return false;
    std::string pgh, pxm, pzzlx, pzzhm;
    payee->GetGH(pgh);
    payee->GetXM(pxm);
    payee->GetZZLX(pzzlx);
    payee->GetZZHM(pzzhm);
    const bool typeOk = zzlx.empty() || (typeIgnoringCase ? sameText(zzlx, pzzlx) : zzlx == pzzlx);
    return contains(pgh, gh) && contains(pxm, xm) && typeOk && contains(pzzhm, zzhm);
}

}  // namespace qwt
