// The tax-deferred pension insurance schedule's import and export templates.
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

void WriteSYYLBXTemplates(const std::string&) {}

}  // namespace qwt::wagetax::tools
