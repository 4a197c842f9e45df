/*
 * Holds the state of one sub-application and answers for it in two ways, through the interface
 * getters and through a table of named properties. UpdateByAppCode loads the fields for a given
 * code, and most folder names are then composed on demand from the loaded base paths. Settings in
 * "SysConfig.dat" pass through one IniCopy in memory: a read looks there, and a write has to bring
 * both the copy and the enciphered file to the new value. That copy belongs to the sub-application
 * currently loaded, so loading another one has to drop it.
 */
#pragma once
// TSubAppInfo: one sub-application of the portal. Takes its values from the platform manager,
// composes the working folders and is the single door to the sub-application's system INI file,
// per-user INI file and enciphered "SysConfig.dat" (held deciphered in memory after first use).
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/globalvars/baseglobalvar.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

// An INI document in memory: sections and keys keep their order and compare without case.
class IniCopy {
public:
    // Text is UTF-8; lines end in LF or CR LF.
    void parse(const std::string& text);
    // Sections and entries come out in stored order, for example "[SysConfig]", "PageSize=78",
    // each with its line end. The file content is GBK while parse() takes UTF-8, so a conversion
    // is needed on the way in and on the way out.
    std::string text() const;  // CR LF line ends
    // The result is separate from out so that a key stored with an empty value can be told from a
    // missing one, where the caller's default applies.
    bool get(const std::string& section, const std::string& key, std::string& out) const;
    // A known key keeps its place and a new one goes to the end of its section: PageSize=77 set to
    // 78, then a second key added, gives PageSize=78 followed by the new key.
    void set(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    // Vectors rather than maps, because the order read from the file has to survive being written
    // back.
    std::vector<Section> sections_;
};

class TSubAppInfo : public BusinessObjectOn<TBaseGlobalVar, ISubAppInfo> {
    // Callers find these entries by their text, as in GetPropValueByName("UserConfigFile"), so a
    // changed string breaks them without a compile error. A readonlyProp entry has no setter and
    // may name either a field or an accessor.
    QWT_PROPERTIES(TSubAppInfo, TBaseGlobalVar,
        qwt::prop("MainViewHandle", &TSubAppInfo::mainViewHandle, &TSubAppInfo::SetMainViewHandle),
        qwt::prop("Code", &TSubAppInfo::code, &TSubAppInfo::SetCode),
        qwt::prop("ProductCode", &TSubAppInfo::productCode, &TSubAppInfo::SetProductCode),
        qwt::prop("Name", &TSubAppInfo::name, &TSubAppInfo::SetName),
        qwt::prop("ShortName", &TSubAppInfo::shortName, &TSubAppInfo::SetShortName),
        qwt::prop("Version", &TSubAppInfo::version, &TSubAppInfo::SetVersion),
        qwt::prop("FrameLowVersion", &TSubAppInfo::frameLowVersion, &TSubAppInfo::SetFrameLowVersion),
        qwt::prop("UserDataPath", &TSubAppInfo::userDataPath, &TSubAppInfo::SetUserDataPath),
        qwt::prop("SJLY", &TSubAppInfo::sjly, &TSubAppInfo::SetSJLY),
        qwt::prop("SFNSGLRJ", &TSubAppInfo::sfnsglrj, &TSubAppInfo::SetSFNSGLRJ),
        qwt::prop("Enable", &TSubAppInfo::enable, &TSubAppInfo::SetEnable),
        qwt::readonlyProp("DbcFile", &TSubAppInfo::dbcFile_),
        qwt::readonlyProp("SysConfigFile", &TSubAppInfo::sysConfigFile_),
        qwt::readonlyProp("SysConfigDatFile", &TSubAppInfo::sysConfigDatFile),
        qwt::readonlyProp("UserConfigFile", &TSubAppInfo::userConfigFile_),
        qwt::prop("DOZAPath", &TSubAppInfo::dozaPath, &TSubAppInfo::SetDOZAPath),
        qwt::prop("Path", &TSubAppInfo::path, &TSubAppInfo::SetPath),
        qwt::prop("TempPath", &TSubAppInfo::tempPath, &TSubAppInfo::SetTempPath),
        qwt::readonlyProp("ModulesPath", &TSubAppInfo::modulesPath),
        qwt::readonlyProp("DOZAUpgradePath", &TSubAppInfo::dozaUpgradePath),
        qwt::readonlyProp("ReportsPath", &TSubAppInfo::reportsPath),
        qwt::readonlyProp("TemplatesPath", &TSubAppInfo::templatesPath),
        qwt::readonlyProp("DataPath", &TSubAppInfo::dataPath),
        qwt::readonlyProp("HelpPath", &TSubAppInfo::helpPath),
        qwt::readonlyProp("ConfigsPath", &TSubAppInfo::configsPath),
        qwt::readonlyProp("ColumnInfoPath", &TSubAppInfo::columnInfoPath),
        qwt::readonlyProp("MiscPath", &TSubAppInfo::miscPath),
        qwt::readonlyProp("BusinModulesPath", &TSubAppInfo::businModulesPath),
        qwt::readonlyProp("BusinConfigPath", &TSubAppInfo::businConfigPath),
        qwt::readonlyProp("BaseModulesPath", &TSubAppInfo::baseModulesPath),
        qwt::readonlyProp("ImagesPath", &TSubAppInfo::imagesPath),
        qwt::readonlyProp("BplPath", &TSubAppInfo::bplPath),
        qwt::readonlyProp("QueryDataPath", &TSubAppInfo::queryDataPath))

public:
    // Stores owner as a plain reference, which adds no count and does not keep the owner alive.
    explicit TSubAppInfo(IGlobalVars& owner);
    ~TSubAppInfo() override;

    // Runs before UpdateByAppCode, which is the call that receives the sub-application's code.
    std::int32_t Init(const std::string&, const std::string&) override;

    // ISubAppInfo
    std::int64_t GetMainViewHandle() override { return mainViewHandle_; }
    void GetCode(std::string& out) override { out = code_; }
    void GetTempPath(std::string& out) override { out = tempPath_; }
    void GetDOZAPath(std::string& out) override { out = dozaPath_; }
    void GetPath(std::string& out) override { out = path_; }
    void GetProductCode(std::string& out) override { out = productCode_; }
    void GetName(std::string& out) override { out = name_; }
    void GetShortName(std::string& out) override { out = shortName_; }
    void GetVersion(std::string& out) override { out = version_; }
    void GetFrameLowVersion(std::string& out) override { out = frameLowVersion_; }
    void GetUserDataPath(std::string& out) override { out = userDataPath_; }
    std::int32_t GetSJLY() override { return sjly_; }
    bool GetEnable() override { return enable_; }
    // The getters of composed folders go through the same accessors as the property table, so a
    // folder rule changed in the accessor reaches both.
    void GetModulesPath(std::string& out) override { out = modulesPath(); }
    void GetReportsPath(std::string& out) override { out = reportsPath(); }
    void GetTemplatesPath(std::string& out) override { out = templatesPath(); }
    void GetDataPath(std::string& out) override { out = dataPath(); }
    void GetHelpPath(std::string& out) override { out = helpPath(); }
    void GetConfigsPath(std::string& out) override { out = configsPath(); }
    void GetMiscPath(std::string& out) override { out = miscPath(); }
    void GetBusinModulesPath(std::string& out) override { out = businModulesPath(); }
    void GetBusinConfigPath(std::string& out) override { out = businConfigPath(); }
    void GetBaseModulesPath(std::string& out) override { out = baseModulesPath(); }
    void GetImagesPath(std::string& out) override { out = imagesPath(); }
    // Composed right here, without an accessor or an entry in the property table; a change of this
    // folder is made on this line alone.
    void GetRulesPath(std::string& out) override { out = path_ + "Rules/"; }
    void GetColumnInfoPath(std::string& out) override { out = columnInfoPath(); }
    void GetDOZAUpgradePath(std::string& out) override { out = dozaUpgradePath(); }
    void SetMainViewHandle(std::int64_t value) override;
    void SetCode(const std::string& value) override;
    void SetTempPath(const std::string& value) override;
    void SetDOZAPath(const std::string& value) override;
    void SetPath(const std::string& value) override;
    void SetProductCode(const std::string& value) override;
    void SetName(const std::string& value) override;
    void SetShortName(const std::string& value) override;
    void SetVersion(const std::string& value) override;
    void SetFrameLowVersion(const std::string& value) override;
    void SetUserDataPath(const std::string& value) override;
    void SetSJLY(std::int32_t value) override;
    void SetEnable(bool value) override;
    // ext carries its own dot. With ".ini" and "sub" the result is the temporary folder, "sub/", a
    // 38-character name starting with "{", and ".ini". The subfolder is created on the way.
    void NewTempFileName(const std::string& ext, const std::string& subFolder, std::string& out) override;
    void ReadSysIniString(const std::string& section, const std::string& key, const std::string& def,
                          std::string& out) override;
    // The first read creates a missing file holding just the "[SysConfig]" section. A file that
    // opens under no known key yields def and stays as it is, byte for byte.
    void ReadSysConfigDat(const std::string& section, const std::string& key, const std::string& def,
                          std::string& out) override;
    // A missing user file is no error: out receives def.
    void ReadUserIniString(const std::string& section, const std::string& key, const std::string& def,
                           std::string& out) override;
    std::int32_t WriteSysIniString(const std::string& section, const std::string& key,
                                   const std::string& value) override;
    // Returns false when the existing file cannot be deciphered or the new one cannot be saved.
    // The copy in memory must then still hold the earlier value: with 77 stored and a write of 5
    // refused, the next read gives 77.
    bool WriteSysConfigDat(const std::string& section, const std::string& key, const std::string& value) override;
    std::int32_t WriteUserIniString(const std::string& section, const std::string& key,
                                    const std::string& value) override;
    bool UserIniSectionExists(const std::string& section) override;
    void EraseUserIniSection(const std::string& section) override;
    // Returns 0 on success. An empty shortName takes the platform's name instead. It may be called
    // again on the same object with another code, and later configuration reads must then come
    // from the new folder's file.
    std::int32_t UpdateByAppCode(const std::string& code, const std::string& shortName) override;
    bool GetSFNSGLRJ() override { return sfnsglrj_; }
    void SetSFNSGLRJ(bool value) override { sfnsglrj_ = value; }
    void GetBplPath(std::string& out) override { out = bplPath(); }
    void GetQueryDataPath(std::string& out) override { out = queryDataPath(); }

    // Read accessors of the property table.
    std::int64_t mainViewHandle() const { return mainViewHandle_; }
    std::string code() const { return code_; }
    std::string productCode() const { return productCode_; }
    std::string name() const { return name_; }
    std::string shortName() const { return shortName_; }
    std::string version() const { return version_; }
    std::string frameLowVersion() const { return frameLowVersion_; }
    std::string userDataPath() const { return userDataPath_; }
    std::int32_t sjly() const { return sjly_; }
    bool sfnsglrj() const { return sfnsglrj_; }
    bool enable() const { return enable_; }
    std::string dozaPath() const { return dozaPath_; }
    std::string path() const { return path_; }
    std::string tempPath() const { return tempPath_; }
    // Plain concatenation, here and in the accessors below, so the base paths must end in a slash.
    std::string sysConfigDatFile() const { return path_ + "SysConfig.dat"; }
    std::string modulesPath() const { return path_ + "Modules/"; }
    std::string reportsPath() const { return path_ + "Report/"; }
    std::string templatesPath() const { return path_ + "Misc/Template/"; }
    // Hangs on the user data folder, not on path_: users/03/ gives users/03/Data/.
    std::string dataPath() const { return userDataPath_ + "Data/"; }
    std::string helpPath() const { return path_ + "Help/"; }
    std::string configsPath() const { return path_ + "Configs/"; }
    std::string columnInfoPath() const { return configsPath() + "ColumnInfos/"; }
    std::string miscPath() const { return path_ + "Misc/"; }
    // The business folders hang on dozaPath_, which can lie in another sub-application's folder:
    // apps/57/ gives apps/57/QXCORE/. The next two accessors spell out the same "QXCORE/" and must
    // change together with this one.
    std::string businModulesPath() const { return dozaPath_ + "QXCORE/"; }
    std::string businConfigPath() const { return dozaPath_ + "QXCORE/Configs/"; }
    std::string baseModulesPath() const { return dozaPath_ + "QXCORE/Base/"; }
    std::string imagesPath() const { return path_ + "Image/"; }
    std::string bplPath() const { return path_ + "Bpl/"; }
    std::string queryDataPath() const { return path_ + "QueryData/"; }
    // Based on path_, not on dozaPath_ as the name might suggest.
    std::string dozaUpgradePath() const { return path_ + "DOZAUpgrade/"; }

private:
    ComPtr<IBaseFuncs> baseFuncs() const;
    // Used to open a file made earlier; such a file is then saved again under ownFileKey() with
    // its content unchanged, after which this key no longer opens it.
    std::string fileKey() const;     // shipped: only the old key of "SysConfig.dat"
    // New and rewritten files are enciphered under this key, straight from memory, so no
    // deciphered copy touches the disk.
    std::string ownFileKey() const;  // the installation's key of its own files; raises
    // The deciphered copy of "SysConfig.dat"; none when the file can be neither made nor read.
    IniCopy* sysConfigCopy();
    // Writes "SysConfig.dat" enciphered under key with bytes (GBK) as its content.
    bool encipherSysConfig(const std::string& bytes, const std::string& datFile, const std::string& key);

    IGlobalVars& owner_;  // outlives this object
    // Null until the configuration is first needed. Replacing or resetting it invalidates the
    // pointer that sysConfigCopy() returned.
    std::unique_ptr<IniCopy> sysConfigCopy_;
    std::int64_t mainViewHandle_ = 0;
    // A field of its own, unlike the folders composed from path_ at each call.
    std::string tempPath_;
    std::string code_;
    std::string path_;
    std::string dozaPath_;
    std::string productCode_;
    std::string name_;
    std::string shortName_;
    std::string version_;
    std::string frameLowVersion_;
    std::string userDataPath_;
    std::int32_t sjly_ = 0;
    bool enable_ = false;
    // This path and the next two have no setter or interface getter in this class; they are read
    // by name through the property table.
    std::string dbcFile_;
    std::string sysConfigFile_;
    std::string userConfigFile_;
    bool sfnsglrj_ = false;
};

// The caller runs Init and UpdateByAppCode, and checks for 0, before handing the object to others.
ComPtr<ISubAppInfo> NewSubAppInfo(IGlobalVars& owner);

}  // namespace qwt
