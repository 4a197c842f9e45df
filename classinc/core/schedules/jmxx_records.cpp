/*
 * Builds the FLSD relief objects behind their interfaces and overrides the creation hooks of the
 * YKYJ bases, so rows and detail lists made through those hooks carry the FLSD class as well.
 */
#include "classinc/core/schedules/jmxx_records.h"

#include "classinc/core/schedules/sched_schema.h"

namespace qwt::classinc {

ComPtr<IQWT_FLSD_JMItem> NewFLSDJMItem() { return MakeAs<IQWT_FLSD_JMItem, TQWT_FLSD_JMItem>(); }
ComPtr<IQWT_FLSD_JMItems> NewFLSDJMItems() { return MakeAs<IQWT_FLSD_JMItems, TQWT_FLSD_JMItems>(); }
ComPtr<IQWT_FLSD_JMSummary> NewFLSDJMSummary() { return MakeAs<IQWT_FLSD_JMSummary, TQWT_FLSD_JMSummary>(); }
ComPtr<IQWT_FLSD_JMSummarys> NewFLSDJMSummarys() { return MakeAs<IQWT_FLSD_JMSummarys, TQWT_FLSD_JMSummarys>(); }

ComPtr<IQWT_JMItem> TQWT_FLSD_JMItems::NewLine() { return MakeAs<IQWT_JMItem, TQWT_FLSD_JMItem>(); }

ComPtr<IQWT_JMItems> TQWT_FLSD_JMSummary::NewDetails() { return MakeAs<IQWT_JMItems, TQWT_FLSD_JMItems>(); }

// The lambda tells JMCopySummaries which class to create for this list.
void TQWT_FLSD_JMSummarys::CopyFrom(IQWT_JMSummarys* source) {
    JMCopySummaries(this, source, [] { return MakeAs<IQWT_JMSummary, TQWT_FLSD_JMSummary>(); });
}

}  // namespace qwt::classinc
