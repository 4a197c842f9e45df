#include "launcher/core/regionfiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "platform/win/ini.h"

namespace qwt::launcher {

namespace regionfiles_detail {

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Copies a regular file over target as an owner-only file (a program: also executable by its
// owner), through the safe whole-file write, so the target is the old file or the whole new one.
bool copyFilePrivately(const std::string& source, const std::string& target, bool program) {
    if (!fileExists(source)) return false;
    try {
        if (!SavePrivateFile(target, LoadFileToString(source))) return false;
    } catch (const std::exception&) {
        return false;  // the caller reports the copy that failed
    }
    return !program || ::chmod(target.c_str(), 0700) == 0;
}

const char* const kStaticKeys[] = {"areacode", "appType", "InnerVerType"};

}  // namespace regionfiles_detail

using namespace regionfiles_detail;

std::string ListValue(const NameValueList& list, const std::string& name) {
    for (const auto& [n, v] : list)
        if (n == name) return v;
    return {};
}

void SetListValue(NameValueList& list, const std::string& name, const std::string& value) {
    for (auto& [n, v] : list)
        if (n == name) {
            v = value;
            return;
        }
    list.emplace_back(name, value);
}

bool ReadStaticInfo(const std::string& programFolder, const std::string& section, NameValueList& list) {
    std::string file = programFolder + kStaticInfoFile;
    if (!fileExists(file)) return false;
    win::IniFile ini;
    if (!ini.load(file)) return false;
    for (auto& [name, value] : list) {
        std::string read;
        if (ini.read(section, name, read) && !read.empty()) value = read;
    }
    return true;
}

bool WriteStaticInfo(const std::string& programFolder, const std::string& section, const NameValueList& list) {
    std::string file = programFolder + kStaticInfoFile;
    if (!fileExists(file)) return false;
    win::IniFile ini;
    if (!ini.load(file)) return false;
    for (const auto& [name, value] : list)
        if (!ini.write(section, name, value)) return false;
    return ini.save(file);
}

bool LoadStaticInfo(const std::string& programFolder, NameValueList& list, bool& defaulted) {
    defaulted = false;
    list.clear();
    for (const char* key : kStaticKeys) list.emplace_back(key, "");
    if (!ReadStaticInfo(programFolder, kStaticInfoSection, list)) return false;
    if (ListValue(list, "appType").empty()) {
        SetListValue(list, "appType", kDefaultAppType);
        defaulted = true;
    }
    if (ListValue(list, "InnerVerType").empty()) {
        SetListValue(list, "InnerVerType", kDefaultInnerVerType);
        defaulted = true;
    }
    return true;
}

std::string DetectEdition(const std::string& programFolder) {
    if (fileExists(programFolder + kEditionMarkerFile)) return "0";
    if (fileExists(programFolder + kHallToolFile)) return "2";
    return "1";
}

bool RemoveEditionMarker(const std::string& programFolder) {
    std::string marker = programFolder + kEditionMarkerFile;
    std::error_code ec;
    std::filesystem::remove(marker, ec);
    return !fileExists(marker);
}

bool InstallHallTool(const std::string& programFolder) {
    std::string marker = programFolder + kEditionMarkerFile;
    // A program of this user alone: the start sequence runs it only when nobody else can change it.
    if (!copyFilePrivately(marker, programFolder + kHallToolFile, true)) return false;
    std::error_code ec;
    std::filesystem::remove(marker, ec);
    return true;
}

const std::vector<TItem>& RegionTable() {
    static const std::string indent(12, ' ');
    // The pinyin initials let a region be found without a Chinese input method ("gd" 广东省).
    static const std::vector<TItem> table = {
        {"北京市", "11", "BJS"},           {"天津市", "12", "TJS"},
        {"河北省", "13", "HBS"},           {"山西省", "14", "SXS"},
        {"内蒙古自治区", "15", "NMGZZQ"},  {"辽宁省", "21", "LNS"},
        {indent + "大连市", "2102", "DLS"}, {"吉林省", "22", "JLS"},
        {"黑龙江省", "23", "HLJS"},        {"上海市", "31", "SHS"},
        {"江苏省", "32", "JSS"},           {"浙江省", "33", "ZJS"},
        {indent + "宁波市", "3302", "NBS"}, {"安徽省", "34", "AHS"},
        {"福建省", "35", "FJS"},           {indent + "厦门市", "3502", "XMS"},
        {"江西省", "36", "JXS"},           {"山东省", "37", "SDS"},
        {indent + "青岛市", "3702", "QDS"}, {"河南省", "41", "HNS"},
        {"湖北省", "42", "HBS"},           {"湖南省", "43", "HNS"},
        {"广东省", "44", "GDS"},           {indent + "深圳市", "4403", "SZS"},
        {"广西壮族自治区", "45", "GXZZZZQ"}, {"海南省", "46", "HNS"},
        {"重庆市", "50", "CQS"},           {"四川省", "51", "SCS"},
        {"贵州省", "52", "GZS"},           {"云南省", "53", "YNS"},
        {"西藏自治区", "54", "XZZZQ"},     {"陕西省", "61", "SXS"},
        {"甘肃省", "62", "GSS"},           {"青海省", "63", "QHS"},
        {"宁夏回族自治区", "64", "NXHZZZQ"}, {"新疆维吾尔自治区", "65", "XJWWEZZQ"},
    };
    return table;
}

std::string RegionName(const std::string& code) {
    for (const auto& item : RegionTable())
        if (item.code == code) return trim(item.name);
    return {};
}

bool RegionQuestionDue(const std::string& programFolder) {
    NameValueList list{{"areacode", ""}};
    if (!ReadStaticInfo(programFolder, kStaticInfoSection, list)) return false;
    return ListValue(list, "areacode").empty() || DetectEdition(programFolder) == "0";
}

void ReadRegionAndEdition(const LaunchEnv& env, std::string& areaCode, std::string& editionCode) {
    NameValueList list;
    bool defaulted = false;
    if (!LoadStaticInfo(env.programFolder, list, defaulted)) return;
    areaCode = ListValue(list, "areacode");
    editionCode = DetectEdition(env.programFolder);
    // The file as shipped is kept before the choice is written into it (a failed copy does not
    // stop the choice). The copy is synced, which on a busy disk took longer than the start of
    // the question's window: it runs beside the question, and the write below waits for it.
    std::thread backup;
    if (areaCode.empty())
        backup = std::thread([folder = env.programFolder] {
            copyFilePrivately(folder + kStaticInfoFile, folder + kStaticInfoBackup, false);
        });
    struct Joined {
        std::thread& thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } joined{backup};
    if (!areaCode.empty() && editionCode != "0") return;

    std::string chosenArea = areaCode, chosenEdition = editionCode;
    if (!env.askRegion || !env.askRegion(chosenArea, chosenEdition)) return;
    bool hadArea = !areaCode.empty(), newArea = false;
    if (!hadArea) {
        areaCode = chosenArea;
        SetListValue(list, "areacode", areaCode);
        newArea = !areaCode.empty();
    }
    if (editionCode == "0") editionCode = chosenEdition;
    // The edition lives in the marker files only; the file is written for a new area, or to
    // fill in the defaults when the area was there already.
    if (backup.joinable()) backup.join();
    if (newArea || (hadArea && defaulted))
        WriteStaticInfo(env.programFolder, kStaticInfoSection, list);
}

}  // namespace qwt::launcher
