#pragma once
// What the program folder tells about this installation's runs: the folder and file name of the
// running program, the run counters that the launcher keeps in "KvbLog/RunStat.ini" (written into
// a JSON object under fixed upper-case keys), the region's area code, the count of failed runs
// and the installed version. Below the views, so that a family core and the shell read them alike.
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/win/winshim.h"

namespace qwt::win {

// Folder of the running program (not of the library), with a trailing separator.
QWT_WIN_API void GetExePath(std::string& path);
// File name of the running program, without its folder.
QWT_WIN_API std::string GetExeName();

// Sets the thirteen statistics keys on data (a null value becomes an empty object first), in
// their fixed order, replacing values already there; other keys stay. "ISXSB" is 1 for flag.
QWT_WIN_API void GetRunStatJSON(nlohmann::ordered_json& data, bool flag);
// The same with the program folder given (tests, tools).
QWT_WIN_API void GetRunStatJSONFrom(const std::string& programFolder, nlohmann::ordered_json& data, bool flag);

// Below, programFolder ends with a separator (GetExePath gives it so).
// "areacode" of section "StaticInfo" in "AppComs/Main/TQStatic.cfg"; empty without the file.
QWT_WIN_API std::string ReadAreaCode(const std::string& programFolder);
// The integer "RunERR" of section "TessaryQWT" in "AppModules/RAZERO/Logs/TessaryQWT_RunERR.ini"
// (default and unreadable 0); 0 when that folder does not exist.
QWT_WIN_API int ReadRunErrorCount(const std::string& programFolder);
// Writes 0 to that value when the folder exists.
QWT_WIN_API void ResetRunErrorCount(const std::string& programFolder);
// The installed version: the file "AppComs/Main/RAZEROAppComs.app", a checked text under key,
// its text between the first "<VERSION>" and the first "</VERSION>". Empty when the file is
// missing or unreadable, its digest or decryption fails, or the tags are missing or out of order.
QWT_WIN_API std::string ReadAppVersion(const std::string& programFolder, const std::string& key);

}  // namespace qwt::win
