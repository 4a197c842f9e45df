// The tax-exemption schedule's import and export templates.
#include "wagetax/core/tools/templates.h"

namespace qwt::wagetax::tools {

void WriteJMTemplates(const std::string&) {}

}  // namespace qwt::wagetax::tools
