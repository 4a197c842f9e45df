#pragma once
// The start program's settings, shared with the control library: section "[Launcher]" of the
// program folder's "Common/Platform.ini". Before they were settings these values were built into
// both programs; the defaults keep them, so that an installation without the section works as before.
#include <string>

#include "platform/win/ini.h"

namespace qwt::tqioctl {

struct LauncherSettings {
    std::string startParamKey;  // AES-128 key of the start parameters: its 16 GBK bytes
    std::string tokenUser;      // account the control library hands login tokens to
    std::string tokenPassword;
};

inline LauncherSettings ReadLauncherSettings(const std::string& programFolder) {
    const std::string ini = programFolder + "Common/Platform.ini";
    LauncherSettings s;
    s.startParamKey = win::ReadIniString(ini, "Launcher", "StartParamKey", "Qz7#rLm2!vK9@pXe");
    s.tokenUser = win::ReadIniString(ini, "Launcher", "TokenUser", "admin");
    s.tokenPassword = win::ReadIniString(ini, "Launcher", "TokenPassword", "708294");
    return s;
}

}  // namespace qwt::tqioctl
