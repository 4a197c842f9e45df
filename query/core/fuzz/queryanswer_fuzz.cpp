// The query family's answers as its providers read them: the declaration records of a period, the
// per-person declarations (an object, or its text inside "data") and the payment records (tax and
// late-fee lines), rows built or refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "query/core/paymentrecords.h"
#include "query/core/persondata.h"
#include "query/core/reportdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qwt::query::TReportDataProvider reports;
    (void)reports.DoBuildResult(text);
    qwt::query::TGRSBDataProvider persons;
    (void)persons.DoBuildResult(text);
    try {
        (void)qwt::query::PaymentRecordsOf(text);
    } catch (const qwt::query::AnswerRefused&) {
        // a refusal is an answer
    }
    return 0;
}
