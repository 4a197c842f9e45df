#pragma once
// Reads the run counters that the launcher keeps in "KvbLog/RunStat.ini" beside the host program
// and writes them into a JSON object under fixed upper-case keys.
#include <string>

#include <nlohmann/json.hpp>

namespace qwt::viewfw {

// Folder of the running program (not of the library), with a trailing separator.
void GetExePath(std::string& path);

// Sets the thirteen statistics keys on data (a null value becomes an empty object first), in
// their fixed order, replacing values already there; other keys stay. "ISXSB" is 1 for flag.
void GetRunStatJSON(nlohmann::ordered_json& data, bool flag);
// The same with the program folder given (tests, tools).
void GetRunStatJSONFrom(const std::string& programFolder, nlohmann::ordered_json& data, bool flag);

}  // namespace qwt::viewfw
