/*
 * Gives the FLSD relief records their own classes by pairing each YKYJ base with an FLSD
 * interface. Behaviour stays in the bases; what is added here is mainly which class gets created.
 */
#pragma once
// The classified relief records: the withholding family's relief lines and summaries
// (kernel/bo/relief/) under this family's identities.
#include "kernel/bo/relief/jm_records.h"
#include "kernel/intf/classincsched.h"

namespace qwt::classinc {

class TQWT_FLSD_JMItem : public ComImplements<TQWT_YKYJ_JMItem, IQWT_FLSD_JMItem> {
    QWT_CLASS_NAME(TQWT_FLSD_JMItem)
};

class TQWT_FLSD_JMItems : public ComImplements<TQWT_YKYJ_JMItems, IQWT_FLSD_JMItems> {
protected:
    ComPtr<IQWT_JMItem> NewLine() override;
};

class TQWT_FLSD_JMSummary : public ComImplements<TQWT_YKYJ_JMSummary, IQWT_FLSD_JMSummary> {
    QWT_CLASS_NAME(TQWT_FLSD_JMSummary)
public:
    // Runs in this constructor because a virtual call made here reaches this class's NewDetails,
    // while one made during base construction would still reach the base's version.
    TQWT_FLSD_JMSummary() { SetJMItems(nullptr); }

protected:
    ComPtr<IQWT_JMItems> NewDetails() override;
};

class TQWT_FLSD_JMSummarys : public ComImplements<TQWT_YKYJ_JMSummarys, IQWT_FLSD_JMSummarys> {
public:
    void CopyFrom(IQWT_JMSummarys* source) override;
};

class TQWT_FLSD_JMQueryCondition : public ComImplements<TQWT_YKYJ_JMQueryCondition, IQWT_FLSD_JMQueryCondition> {
    QWT_CLASS_NAME(TQWT_FLSD_JMQueryCondition)
};

ComPtr<IQWT_FLSD_JMItem> NewFLSDJMItem();
ComPtr<IQWT_FLSD_JMItems> NewFLSDJMItems();
ComPtr<IQWT_FLSD_JMSummary> NewFLSDJMSummary();
ComPtr<IQWT_FLSD_JMSummarys> NewFLSDJMSummarys();

}  // namespace qwt::classinc
