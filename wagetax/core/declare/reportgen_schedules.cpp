// The schedule documents of the declaration archive: exemptions, commercial health insurance,
// tax-deferred pension insurance and donations. This build does not write them yet: each step
// leaves the archive with the return alone and lets the declaration go on.
#include "wagetax/core/declare/reportgen.h"

namespace qwt::wagetax {

bool TReportFileGenerator::DoGenerateJMSX() { return true; }
bool TReportFileGenerator::DoGenerateSYJKBX() { return true; }
bool TReportFileGenerator::DoGenerateSYYLBX() { return true; }
bool TReportFileGenerator::DoGenerateJZKCFB() { return true; }

}  // namespace qwt::wagetax
