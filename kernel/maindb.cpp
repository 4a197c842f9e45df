#include "kernel/maindb.h"

#include "kernel/intf/portalconnections.h"
#include "kernel/rtl/text.h"

namespace qwt {

std::string SecretDataFolderOf(IPlatformManager& platform, ISubAppInfo& withholding) {
    std::string folder;
    if (platform.GetEditionFlag())
        platform.GetSubAppUserDataPath("M9", folder);
    else
        withholding.GetPath(folder);
    folder = replaceAll(folder, "\\", "/");
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Data/";
}

std::string MainDatabaseFile(std::int32_t connectType, IPlatformManager& platform, ISubAppInfo& withholding) {
    if (connectType == 1) return SecretDataFolderOf(platform, withholding) + kSecretDatabaseFileName;
    std::string file;
    if (auto connections = queryAs<IPortalConnections>(&platform)) connections->GetNamedConnectionFile(kMainConnectionName, file);
    return file;
}

}  // namespace qwt
