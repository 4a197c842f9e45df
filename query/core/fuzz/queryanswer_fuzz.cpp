// The query family's answers as its providers read them: the declaration records of a period and
// the per-person declarations (an object, or its text inside "data"), rows built or refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "query/core/persondata.h"
#include "query/core/reportdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qwt::query::TReportDataProvider reports;
    (void)reports.DoBuildResult(text);
    qwt::query::TGRSBDataProvider persons;
    (void)persons.DoBuildResult(text);
    return 0;
}
