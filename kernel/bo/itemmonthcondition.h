#pragma once
// A family's item condition made for one month of one income item: both months the month, the
// period dates unset (the condition interface's NoConditionDate).
#include <string>

#include "kernel/com/com.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

template <class Face, class Condition>
ComPtr<Face> NewMonthCondition(const std::string& month, const std::string& sdxm) {
    auto condition = makeCom<Condition>();
    condition->SetSDYF_Q(month);
    condition->SetSDYF_Z(month);
    condition->SetQSRQ(TDateTime(Face::NoConditionDate));
    condition->SetZZRQ(TDateTime(Face::NoConditionDate));
    condition->SetSDXM(sdxm);
    return ComPtr<Face>(static_cast<Face*>(condition.get()));
}

}  // namespace qwt
