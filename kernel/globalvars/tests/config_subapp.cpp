// Sub-application information: folders from the platform and temporary names.
#if defined(QWT_HAVE_HOSTSVC_BASE)
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/globalvars/tests/config_env.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/tests/support/folderwatch.h"

namespace qwt::test {
namespace {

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
    sub->GetTempPath(text);
    EXPECT_EQ(text, path + "temp/");
    EXPECT_TRUE(std::filesystem::is_directory(text));
    auto bo = sub.as<IBusinessObject>();
    ASSERT_TRUE(bo);
    bo->GetPropValueByName("UserConfigFile", text);
    EXPECT_EQ(text, dir_ + "users/03/User.ini");
    bo->GetPropValueByName("SysConfigDatFile", text);
    EXPECT_EQ(text, path + "SysConfig.dat");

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
    EXPECT_FALSE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "5"));
    EXPECT_EQ(readFile(appPath() + "SysConfig.dat"), "not ciphered");
}

TEST_F(ConfigTest, ConfigurationIsKeptUnderTheInstallationKeyAndAShippedKeyFileMovesToIt) {
    const std::string dat = appPath() + "SysConfig.dat";
    const std::string own = GetInstallationKey(owner->platform.get(), keypurpose::kLocalFiles);
    auto opensWith = [&](const std::string& key) {
        const std::string plain = dir_ + "plain.ini";
        const bool ok = owner->baseFuncs->DecryptFile(dat, plain, key, 0);
        std::filesystem::remove(plain);
        return ok;
    };
    openDat();  // a new installation's file
    EXPECT_TRUE(opensWith(own));
    EXPECT_FALSE(opensWith(owner->fileKey));
    EXPECT_EQ(fileMode(dat), 0600);

    // A file made under the shipped file key before: read, and kept under the installation's key.
    writeFile(dir_ + "old.ini", "[SysConfig]\r\nPageSize=77\r\n");
    ASSERT_TRUE(owner->baseFuncs->CommonEncryptFile(dir_ + "old.ini", dat, owner->fileKey, 0));
    owner->subApp = nullptr;
    writePlatform("");
    std::string text;
    owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "", text);
    EXPECT_EQ(text, "77");
    EXPECT_TRUE(opensWith(own));
    EXPECT_FALSE(opensWith(owner->fileKey));
    ASSERT_TRUE(owner->subApp->WriteSysConfigDat("SysConfig", "PageSize", "78"));
    EXPECT_TRUE(opensWith(own));
    EXPECT_EQ(fileMode(dat), 0600);
    EXPECT_EQ(fileCount(appPath() + "temp/"), 0) << "no plain copy is left behind";

    // Read again by a fresh copy: deciphered in memory, no plain copy made even for a moment.
    owner->subApp = nullptr;
    writePlatform("");
    FolderWatch temp(appPath() + "temp/"), beside(appPath());
    ASSERT_TRUE(temp.ok() && beside.ok());
    owner->subApp->ReadSysConfigDat("SysConfig", "PageSize", "", text);
    EXPECT_EQ(text, "78");
    EXPECT_EQ(temp.made(), std::vector<std::string>{});
    EXPECT_EQ(beside.made(), std::vector<std::string>{});
}

TEST_F(ConfigTest, ConfigurationCopyFollowsTheSubApplication) {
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
