// Sub-application information: folders from the platform and temporary names.
#if defined(QWT_HAVE_HOSTSVC_BASE)
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/globalvars/tests/config_env.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/tests/support/folderwatch.h"

namespace qwt::test {
namespace {

// Exercises the sub-application object that the fixture fills for "03", comparing the folders it
// reports with the scratch Platform.ini and then following its enciphered SysConfig.dat. A first
// read creates that file, while a write needs it to exist and be decipherable. Tests that must see
// the stored bytes rather than the object's own copy drop the object and call writePlatform, which
// builds a new one over the same files.
TEST_F(ConfigTest, SubApplicationFolders) {
    auto& sub = owner->subApp;
    std::string text, path;
    sub->GetPath(path);
    EXPECT_EQ(path, appPath());
    sub->GetShortName(text);
    EXPECT_EQ(text, "代扣代缴") << "an empty short name takes the platform's name";
    sub->GetColumnInfoPath(text);
    EXPECT_EQ(text, path + "Configs/ColumnInfos/");
    sub->GetTemplatesPath(text);
    EXPECT_EQ(text, path + "Misc/Template/");
    sub->GetBaseModulesPath(text);
    EXPECT_EQ(text, dir_ + "apps/57/QXCORE/Base/");
    // SetUp makes just "Temp" under the scratch root, so this folder exists because the
    // sub-application object created it.
    sub->GetTempPath(text);
    EXPECT_EQ(text, path + "temp/");
    EXPECT_TRUE(std::filesystem::is_directory(text));
    auto bo = sub.as<IBusinessObject>();
    ASSERT_TRUE(bo);
    bo->GetPropValueByName("UserConfigFile", text);
    EXPECT_EQ(text, dir_ + "users/03/User.ini");
    bo->GetPropValueByName("SysConfigDatFile", text);
    EXPECT_EQ(text, path + "SysConfig.dat");

    // The suffix and subfolder are passed in; the name between them starts with a brace and has 38
    // characters, the length of a braced GUID, and ".ini" adds 4.
    sub->NewTempFileName(".ini", "sub", text);
    EXPECT_EQ(text.rfind(path + "temp/sub/{", 0), 0u) << text;
    EXPECT_EQ(text.size(), (path + "temp/sub/").size() + 38 + 4);
    EXPECT_TRUE(std::filesystem::is_directory(path + "temp/sub"));

    // Reading the user file never makes the enciphered configuration.
    sub->ReadUserIniString("SysConfig", "X", "d", text);
    EXPECT_EQ(text, "d");
    EXPECT_FALSE(std::filesystem::exists(path + "SysConfig.dat"));
    EXPECT_EQ(sub->UpdateByAppCode("03", "短名"), 0);
    sub->GetShortName(text);
    EXPECT_EQ(text, "短名");
}

TEST_F(ConfigTest, UndecipherableConfigurationReadsDefaultsAndIsKept) {
    writeFile(appPath() + "SysConfig.dat", "not ciphered");
    std::string text;
    owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "1000", text);
    EXPECT_EQ(text, "1000");
    // The write has to fail here: starting over with an empty configuration would destroy a file
    // that another key might still open.
    EXPECT_FALSE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "5"));
    EXPECT_EQ(readFile(appPath() + "SysConfig.dat"), "not ciphered");
}

// Names a step made in the sub-application's temporary folder and beside "SysConfig.dat".
struct ConfigWatch {
    explicit ConfigWatch(const std::string& app) : temp(app + "temp/"), beside(app) {}
    FolderWatch temp, beside;
};

TEST_F(ConfigTest, ConfigurationIsKeptUnderTheInstallationKeyAndAShippedKeyFileMovesToIt) {
    const std::string dat = appPath() + "SysConfig.dat";
    const std::string own = GetInstallationKey(owner->platform.get(), keypurpose::kLocalFiles);
    // The file as the decipher reads it back; "<none>" when it does not open with key.
    auto readBack = [&](const std::string& key) {
        std::string plain;
        return owner->baseFuncs->DecryptToBuffer(dat, key, 0, plain) ? plain : std::string("<none>");
    };
    std::filesystem::create_directories(appPath() + "temp/");
    // Every write (the first creation, the move to the installation's key, a setting) enciphers
    // from memory: nothing but the file and its enciphered temporary appears, not even for a moment.
    auto expectNoPlainCopy = [](ConfigWatch& watch, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(watch.temp.made(), std::vector<std::string>{});
        for (const std::string& name : watch.beside.made())
            EXPECT_TRUE(name == "SysConfig.dat" || name == ".SysConfig.dat.saving") << name;
    };
    {
        ConfigWatch watch(appPath());
        ASSERT_TRUE(watch.temp.ok() && watch.beside.ok());
        openDat();  // a new installation's file
        expectNoPlainCopy(watch, "first creation");
    }
    EXPECT_EQ(readBack(own), "[SysConfig]\r\n");
    EXPECT_EQ(readBack(owner->fileKey), "<none>");
    EXPECT_EQ(fileMode(dat), 0600);

    // A file made under the shipped file key before: read, and kept under the installation's key.
    const std::string shipped = "[SysConfig]\r\nPageSize=77\r\n";
    ASSERT_TRUE(owner->baseFuncs->EncryptBufferToFile(shipped, dat, owner->fileKey, 0));
    owner->subApp = nullptr;
    writePlatform("");
    std::string text;
    {
        ConfigWatch watch(appPath());
        owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "", text);
        expectNoPlainCopy(watch, "move to the installation's key");
    }
    EXPECT_EQ(text, "77");
    EXPECT_EQ(readBack(own), shipped);
    EXPECT_EQ(readBack(owner->fileKey), "<none>");
    {
        ConfigWatch watch(appPath());
        ASSERT_TRUE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "78"));
        ASSERT_TRUE(owner->subApp->WriteSysConfigDat("SysConfig", "新键", "值"));
        expectNoPlainCopy(watch, "setting write");
    }
    EXPECT_EQ(readBack(own), toGbk("[SysConfig]\r\nPageSize=78\r\n新键=值\r\n"));
    EXPECT_EQ(fileMode(dat), 0600);
    EXPECT_EQ(fileCount(appPath() + "temp/"), 0) << "no plain copy is left behind";

    // Read again by a fresh copy: deciphered in memory, no plain copy made even for a moment.
    owner->subApp = nullptr;
    writePlatform("");
    {
        ConfigWatch watch(appPath());
        owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "", text);
        EXPECT_EQ(watch.temp.made(), std::vector<std::string>{});
        EXPECT_EQ(watch.beside.made(), std::vector<std::string>{});
    }
    EXPECT_EQ(text, "78");
}

TEST_F(ConfigTest, RefusedConfigurationWriteKeepsTheFileAndTheValueOfBefore) {
    const std::string dat = appPath() + "SysConfig.dat";
    openDat();
    ASSERT_TRUE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "77"));
    const std::string before = readFile(dat);
    // A folder where the write's temporary goes: the write cannot be made (as in a folder the
    // program may not write; the tests run with rights no mode refuses).
    std::filesystem::create_directory(appPath() + ".SysConfig.dat.saving");
    EXPECT_FALSE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "5"));
    EXPECT_EQ(readFile(dat), before) << "the old file stays whole";
    std::string text;
    owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "", text);
    EXPECT_EQ(text, "77") << "the refused value is not read as if it were kept";
    std::filesystem::remove(appPath() + ".SysConfig.dat.saving");
    ASSERT_TRUE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "6"));
    owner->subApp = nullptr;
    writePlatform("");
    owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "", text);
    EXPECT_EQ(text, "6");
}

TEST_F(ConfigTest, ConfigurationCopyFollowsTheSubApplication) {
    // A reference to the owner's pointer: the same object is refilled for "57" and back, which is
    // what could leave a stale copy behind.
    auto& sub = owner->subApp;
    std::string text;
    sub->ReadSysConfigDat("SysConfig", "PageSize", "", text);
    ASSERT_TRUE(sub->WriteSysConfigDat("SysConfig", "PageSize", "77"));
    // Filled again for another sub-application: its own file, not the copy of the first.
    ASSERT_EQ(sub->UpdateByAppCode("57", ""), 0);
    sub->ReadSysConfigDat("SysConfig", "PageSize", "none", text);
    EXPECT_EQ(text, "none");
    EXPECT_TRUE(std::filesystem::exists(dir_ + "apps/57/SysConfig.dat"));
    ASSERT_EQ(sub->UpdateByAppCode("03", ""), 0);
    sub->ReadSysConfigDat("SysConfig", "PageSize", "none", text);
    EXPECT_EQ(text, "77");
}

}  // namespace
}  // namespace qwt::test
#endif
