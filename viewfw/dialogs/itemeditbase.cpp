/*
 * Translates between codes and names for the record editors through two dictionaries. Each result
 * starts empty, so a missing dictionary yields empty text instead of an error.
 */
#include "viewfw/dialogs/itemeditbase.h"

namespace qwt::viewfw {

std::string ItemEditItemName(const std::string& code) {
    std::string name;
    if (auto dict = GetSDXMCodeDict()) dict->GetNameByCode(code, name);
    return name;
}

std::string ItemEditItemCodeOf(const std::string& name) {
    std::string code;
    if (auto dict = GetSDXMCodeDict()) dict->GetCodeByName(name, code);
    return code;
}

std::string ItemEditDocTypeName(const std::string& code) {
    std::string name;
    // An empty code skips the lookup, unlike the item functions above, which pass it on.
    if (auto dict = GetZZLXCodeDict(); dict && !code.empty()) dict->GetNameByCode(code, name);
    return name;
}

std::string ItemEditDocTypeCode(const std::string& name) {
    std::string code;
    if (auto dict = GetZZLXCodeDict(); dict && !name.empty()) dict->GetCodeByName(name, code);
    return code;
}

}  // namespace qwt::viewfw
