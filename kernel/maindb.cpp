/*
 * Paths are put together as text from what the platform answers; no file is opened or looked for
 * here. The own-database paths all pass through one helper, so they agree in slashes and in the
 * "Data/" ending.
 */
#include "kernel/maindb.h"

#include "kernel/intf/portalconnections.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// "C:\App" and "C:/App/" both give "C:/App/Data/"; an empty folder gives the relative "Data/".
std::string dataFolderIn(std::string folder) {
    folder = replaceAll(folder, "\\", "/");
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Data/";
}

std::string portalDatabaseFile(IPlatformManager& platform) {
    std::string file;
    if (auto connections = queryAs<IPortalConnections>(&platform)) connections->GetNamedConnectionFile(kMainConnectionName, file);
    return file;
}

}  // namespace

std::string SecretDataFolderOf(IPlatformManager& platform, ISubAppInfo& withholding) {
    std::string folder;
    if (platform.GetEditionFlag())
        platform.GetSubAppUserDataPath("M9", folder);
    else
        withholding.GetPath(folder);
    return dataFolderIn(folder);
}

std::string MainDatabaseFile(std::int32_t connectType, IPlatformManager& platform, ISubAppInfo& withholding) {
    if (connectType == 1) return SecretDataFolderOf(platform, withholding) + kSecretDatabaseFileName;
    return portalDatabaseFile(platform);
}

// The portal's file stays first even when empty, and duplicates are kept: three codes give five
// entries.
std::vector<std::string> PossibleMainDatabaseFiles(IPlatformManager& platform, const std::vector<std::string>& subAppCodes) {
    std::vector<std::string> files{portalDatabaseFile(platform)};
    std::string folder;
    platform.GetSubAppUserDataPath("M9", folder);
    files.push_back(dataFolderIn(folder) + kSecretDatabaseFileName);
    for (const std::string& code : subAppCodes) {
        // Emptied so that a code the platform gives no path for cannot inherit the previous
        // folder.
        folder.clear();
        platform.GetSubAppPath(code, folder);
        files.push_back(dataFolderIn(folder) + kSecretDatabaseFileName);
    }
    return files;
}

}  // namespace qwt
