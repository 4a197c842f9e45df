#include "kernel/rtl/securitysettings.h"

#include <fstream>
#include <sstream>

#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The values every installation has built in; an installation replaces them through the
// settings file, never in code.
SecuritySettings makeDefaults() {
    SecuritySettings s;
    s.dbConfigKey = "TroxKV47BRAZEN";
    s.fileKey = "mork7319";
    s.dbPasswordOlder = "FC637489C64115254C4C35F5F8A8B7794FB99493325F32CF";
    s.dbPasswordNewer = "7655A4C10A611095B2F72EC4E311C3D77D34ED04664EE020";
    s.proxyFileKey = "Qz7#rLm2!vK9@pXe";
    return s;
}

// One section of an INI text: "key=value" lines, names compared without regard to case.
void readSection(std::istream& in, const std::string& section,
                 void (*apply)(SecuritySettings&, const std::string&, const std::string&), SecuritySettings& s) {
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            auto close = t.find(']');
            inSection = close != std::string::npos && sameText(trim(t.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        apply(s, trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
    }
}

void applyKey(SecuritySettings& s, const std::string& key, const std::string& value) {
    if (value.empty()) return;  // an empty value keeps the default
    if (sameText(key, "DBConfigKey")) s.dbConfigKey = value;
    else if (sameText(key, "FileKey")) s.fileKey = value;
    else if (sameText(key, "DBPasswordOlder")) s.dbPasswordOlder = value;
    else if (sameText(key, "DBPasswordNewer")) s.dbPasswordNewer = value;
    else if (sameText(key, "ProxyKey")) s.proxyFileKey = value;
}

}  // namespace

const SecuritySettings& DefaultSecuritySettings() {
    static const SecuritySettings defaults = makeDefaults();
    return defaults;
}

SecuritySettings LoadSecuritySettings(const std::string& programFolder) {
    SecuritySettings s = DefaultSecuritySettings();
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::ifstream in(folder + kSecuritySettingsFile, std::ios::binary);
    if (in) readSection(in, kSecuritySection, &applyKey, s);
    return s;
}

}  // namespace qwt
