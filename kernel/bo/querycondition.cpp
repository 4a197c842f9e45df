#include "kernel/bo/querycondition.h"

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
    ComPtr<IQueryCondition> condition = makeCom<TQueryCondition>();
    *out = condition.detach();
}

}  // namespace qwt
