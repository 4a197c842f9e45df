// The import mapping remembered in the user's settings file (which the user may edit), read back
// as the mapping dialog does: through the store's bounds, split into its records, and written as
// text again, which must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "viewfw/dialogs/importmapping.h"

using namespace qwt::viewfw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string stored(reinterpret_cast<const char*>(data), size);
    TImportRuleStore store(
        [&](const std::string& section, const std::string&) { return section == "DRXXGZ" ? stored : "123"; },
        [](const std::string&, const std::string&, const std::string&) {});
    std::string text;
    if (!store.Recall("Fuzz", "123", text)) return 0;
    const TExcelColumnMapping records = ParseMappingText(text);
    (void)MissingRequired(records);
    const std::string again = MappingText(records);
    if (MappingText(ParseMappingText(again)) != again) __builtin_trap();
    return 0;
}
