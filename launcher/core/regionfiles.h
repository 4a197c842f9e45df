#pragma once
// The region and edition of the installation: "AppComs/Main/TQStatic.cfg" and the edition marker
// files in "AppModules/RAZERO/Data".
#include <string>
#include <utility>
#include <vector>

#include "launcher/core/launchenv.h"

namespace qwt::launcher {

// The area code and edition code ("0" undecided, "1" withholding unit, "2" tax hall), asking
// through env.askRegion when one is missing. The caller presets "" and "0". An empty area code
// copies the file over "TQStatic-empty.cfg" (while the question is asked) before anything is
// written into it.
void ReadRegionAndEdition(const LaunchEnv& env, std::string& areaCode, std::string& editionCode);

// Whether ReadRegionAndEdition will ask: the file is there and its area code is empty, or the
// edition is undecided. Reads only.
bool RegionQuestionDue(const std::string& programFolder);

// Relative to the program folder.
inline constexpr const char* kStaticInfoFile = "AppComs/Main/TQStatic.cfg";
inline constexpr const char* kStaticInfoBackup = "AppComs/Main/TQStatic-empty.cfg";
inline constexpr const char* kStaticInfoSection = "StaticInfo";
// The marker of the undecided edition is the hall tool under a name without extension; the
// installed hall tool keeps its ".exe" so that the two stay distinct.
inline constexpr const char* kEditionMarkerFile = "AppModules/RAZERO/Data/Foyerkit";
inline constexpr const char* kHallToolFile = "AppModules/RAZERO/Data/Foyerkit.exe";
inline constexpr const char* kDefaultAppType = "PF0`QU`YN";
inline constexpr const char* kDefaultInnerVerType = "2";

// Ordered name=value pairs of one INI section.
using NameValueList = std::vector<std::pair<std::string, std::string>>;
std::string ListValue(const NameValueList& list, const std::string& name);
void SetListValue(NameValueList& list, const std::string& name, const std::string& value);

// Reads the named keys of the section of the program folder's configuration file into the list;
// a key missing or empty there keeps the list's value. False when the file does not exist.
bool ReadStaticInfo(const std::string& programFolder, const std::string& section, NameValueList& list);
// Writes every name=value of the list into the section (other keys and sections kept). False
// when the file does not exist or cannot be written.
bool WriteStaticInfo(const std::string& programFolder, const std::string& section, const NameValueList& list);
// Fills the list with "areacode", "appType" and "InnerVerType", the last two defaulted when
// missing or empty (defaulted tells whether that happened). False when the file is missing.
bool LoadStaticInfo(const std::string& programFolder, NameValueList& list, bool& defaulted);

// "0" while the marker exists, else "2" when the hall tool exists, else "1".
std::string DetectEdition(const std::string& programFolder);
// The withholding-unit edition: the marker goes. True when it is gone afterwards.
bool RemoveEditionMarker(const std::string& programFolder);
// The tax-hall edition: the marker is copied over the hall tool (owner-only, executable), then
// the marker goes. False when the copy fails (the marker stays).
bool InstallHallTool(const std::string& programFolder);

// One tax region of the region list; the names of the separately planned cities carry leading
// blanks so that the list shows them under their province.
struct TItem {
    std::string name;
    std::string code;
    std::string initials;  // pinyin initials of the name, for the search box
};
const std::vector<TItem>& RegionTable();
// The region's name without its indent; empty for an unknown code.
std::string RegionName(const std::string& code);

}  // namespace qwt::launcher
