#pragma once
// Where the withholding database lives. The global-variables service opens it; the start looks
// first whether its file is there, since nobody can be registered in a database still to be made.
#include <string>
#include <vector>

#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"

namespace qwt {

// The connection of the withholding data, and the file of the installation's own encrypted
// database (connection type 1).
inline constexpr const char* kMainConnectionName = "RAZEROMainCon";
inline constexpr const char* kSecretDatabaseFileName = "RAZEROData.db";

// The folder of the installation's own database, ending with "/": "Data/" of the withholding
// sub-application's user data folder in the edition that keeps data per user, else of its
// program folder.
std::string SecretDataFolderOf(IPlatformManager& platform, ISubAppInfo& withholding);

// The file of the withholding database before it is opened: the installation's own (connection
// type 1) or the portal's connection of that name (otherwise, as a start without a start type
// has it). Empty when it cannot be told.
std::string MainDatabaseFile(std::int32_t connectType, IPlatformManager& platform, ISubAppInfo& withholding);

// Every file the withholding database could be in, told by the platform alone (before the
// global-variables service is loaded): the portal's connection and the installation's own file
// under the edition's user data folder and under the folder of each sub-application given. With
// all the platform's sub-applications, both of MainDatabaseFile's answers are among them (an
// empty name where the platform cannot tell).
std::vector<std::string> PossibleMainDatabaseFiles(IPlatformManager& platform, const std::vector<std::string>& subAppCodes);

}  // namespace qwt
