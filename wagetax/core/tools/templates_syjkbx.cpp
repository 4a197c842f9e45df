// The commercial health insurance schedule's import and export templates.
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

void WriteSYJKBXTemplates(const std::string&) {}

}  // namespace qwt::wagetax::tools
