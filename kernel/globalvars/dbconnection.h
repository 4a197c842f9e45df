#pragma once
// The pieces of the main database connection that stand on their own: the connection
// configuration document, the provider path of a connection file, and the key file
// "dataBuffer.dat" written beside the encrypted database.
#include <cstdint>
#include <string>

#include "kernel/maindb.h"

namespace qwt {

inline constexpr const char* kOldMainConnectionName = "DUVODMainCon";
inline constexpr const char* kDatabaseFileName = kSecretDatabaseFileName;
inline constexpr const char* kKeyFileName = "dataBuffer.dat";
// Connection files below the portal folder: this client's, else the older collection client's.
inline constexpr const char* kDbcFile = "AppModules/RAZERO/AppComs/DB/RAZERODB.dbc";
inline constexpr const char* kOldDbcFile = "AppModules/HVKQT/AppComs/DB/HVKQTDB.dbc";
// Database component of the portal, and the one the withholding folder may carry.
inline constexpr const char* kPortalDBLibrary = "dbhub.so";
inline constexpr const char* kWithholdingDBLibrary = "QXCORE/depotlib.so";

// The connection document for the encrypted database in dataFolder (ending with "/"), one
// line, two blanks per level. Text values are escaped for XML.
std::string BuildDBConfigText(const std::string& dataFolder, const std::string& password);

// A connection string with its first "Provider=wxsqlite3.dll" pointing into dozaPath.
std::string ReplaceProviderPath(const std::string& connectionString, const std::string& dozaPath);

// The string cipher of the key file: the plain length as 64-bit little-endian, then the text
// under AES-128-ECB, key = the key text cut or zero-filled to 16 bytes, last block zero-filled.
std::string AesEncryptString(const std::string& plain, const std::string& keyText);
// False when the data is too short or its length field does not fit.
bool AesDecryptString(const std::string& data, const std::string& keyText, std::string& plain);

// The two key texts of the key file, built from their tables each time they are needed.
std::string KeyText16();
std::string KeyText13();

// The key material is the installation's own (keypurpose::kDatabaseKeyFile): 40 bytes, written
// as 80 hexadecimal characters.
inline constexpr std::int32_t kKeyMaterialBytes = 40;
// The 228-byte content for 80 characters of key material, and the way back.
std::string BuildKeyFileContent(const std::string& material);
bool ReadKeyFileContent(const std::string& content, std::string& material);

// Writes dataFolder + "dataBuffer.dat" (0600, replaced as a whole); an existing file stays
// unless overwrite. Errors are logged as "[ChgPwd异常]" and never raised.
void WriteKeyFile(const std::string& dataFolder, bool overwrite, const std::string& material);
// Deletes the file; one that cannot be deleted is renamed within its folder to a new GUID text.
void RemoveKeyFile(const std::string& fileName);

// Windows folder texts as this system keeps them: "\" becomes "/".
std::string SlashPath(const std::string& path);

}  // namespace qwt
