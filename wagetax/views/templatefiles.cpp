/*
 * Settles the file name for a template copy and passes the copying to the private-file helper.
 */
#include "wagetax/views/templatefiles.h"

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt::wagetax::views {

std::string TemplateTargetName(const std::string& chosen) {
    std::string target = trim(chosen);
    const std::string ext = ".xlsx";
    // The length test protects substr: "a.XLSX" stays, "a.xls" becomes "a.xls.xlsx".
    if (target.size() < ext.size() || lowerCase(target.substr(target.size() - ext.size())) != ext) target += ext;
    return target;
}

bool CopyTemplateOut(const std::string& templateFile, const std::string& target) {
    return CopyToPrivateFile(templateFile, target);
}

}  // namespace qwt::wagetax::views
