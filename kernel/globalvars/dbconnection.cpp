// The main database connection of TGlobalVars: the three sources, the connection document, the
// trial of the stored passwords, the password change and the key file.
#include "kernel/globalvars/dbconnection.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "kernel/globalvars/globalvars.h"
#include "kernel/globalvars/schema.h"
#include "kernel/db/dbloader.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"

namespace qwt {

namespace fs = std::filesystem;

namespace {

// Each character of a key text is its table entry modulo 91 plus 32, so the texts never stand
// whole in the binary.
constexpr std::array<std::uint8_t, 16> kTable16{137, 58, 201, 77, 163, 94, 12, 249, 108, 35, 186, 71, 220, 143, 66, 17};
constexpr std::array<std::uint8_t, 13> kTable13{199, 84, 31, 152, 240, 63, 118, 175, 9, 226, 97, 134, 52};

template <std::size_t N>
std::string keyTextOf(const std::array<std::uint8_t, N>& table) {
    std::string s(N, ' ');
    for (std::size_t i = 0; i < N; ++i) s[i] = static_cast<char>(table[i] % 91 + 32);
    return s;
}

// AES-128-ECB over whole blocks, the key text cut or zero-filled to 16 bytes.
std::string aesEcb(const std::string& data, const std::string& keyText, bool encrypt) {
    std::string key = keyText.substr(0, 16);
    key.resize(16, '\0');
    std::string out;
    if (!AesEcb(data, key, encrypt, out)) throw std::runtime_error("AES运算失败");
    return out;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string SlashPath(const std::string& path) { return replaceAll(path, "\\", "/"); }

std::string BuildDBConfigText(const std::string& dataFolder, const std::string& password) {
    const std::string db = XmlEscape(dataFolder + kDatabaseFileName);
    const std::string pw = XmlEscape(password);
    std::string t;
    t.reserve(1024);
    t += "<?xml version=\"1.0\" encoding=\"GBK\"?>";
    t += "<DBCONFIG>";
    t += "  <DATABASES>";
    t += "    <DATABASE>";
    t += "      <DISPLAY>代扣代缴数据库</DISPLAY>";
    t += "      <NAME>RAZEROMainCon</NAME>";
    t += "      <ENABLE>True</ENABLE>";
    t += "      <DBTYPE>SQLITE3</DBTYPE>";
    t += "      <CONTYPE>SQLITE</CONTYPE>";
    t += "      <LOCALDB>" + db + "</LOCALDB>";
    t += "      <CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=" + pw + ";</CONSTR>";
    t += "      <COMMENT>代扣代缴数据库</COMMENT>";
    t += "      <!-- 类型：MSACCESS-->";
    t += "      <DETAILS>";
    t += "        <PROVIDER>Microsoft.Jet.OLEDB.4.0</PROVIDER>";
    t += "        <DATASOURCE>" + db + "</DATASOURCE>";
    t += "        <PERSIST_SECURITY_INFO>True</PERSIST_SECURITY_INFO>";
    t += "        <USERID>admin</USERID>";
    t += "        <JET_OLEDB_PASSWORD>" + pw + "</JET_OLEDB_PASSWORD>";
    t += "        <MODE>share deny none</MODE>";
    t += "        <PASSWORD/>";
    t += "      </DETAILS>";
    t += "    </DATABASE>";
    t += "  </DATABASES>";
    t += "  <DATABACKUP_PATH/>";
    t += "  <DATABACKUP_LOG/>";
    t += "</DBCONFIG>";
    return t;
}

std::string ReplaceProviderPath(const std::string& connectionString, const std::string& dozaPath) {
    static constexpr std::string_view kProvider = "Provider=wxsqlite3.dll";
    auto pos = connectionString.find(kProvider);
    if (pos == std::string::npos) return connectionString;
    std::string result = connectionString;
    result.replace(pos, kProvider.size(), Format("Provider=%swxsqlite3.dll", dozaPath));
    return result;
}

std::string AesEncryptString(const std::string& plain, const std::string& keyText) {
    std::string out(8, '\0');
    std::uint64_t n = plain.size();
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    if (plain.empty()) return out;
    std::string padded = plain;
    padded.resize((plain.size() + 15) / 16 * 16, '\0');
    return out + aesEcb(padded, keyText, true);
}

bool AesDecryptString(const std::string& data, const std::string& keyText, std::string& plain) {
    plain.clear();
    if (data.size() < 8 || (data.size() - 8) % 16 != 0) return false;
    std::uint64_t n = 0;
    for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
    // The blocks hold exactly the plain length rounded up to whole blocks.
    if ((n + 15) / 16 * 16 != data.size() - 8) return false;
    if (n == 0) return true;
    try {
        plain = aesEcb(data.substr(8), keyText, false);
    } catch (const std::exception&) {
        return false;
    }
    plain.resize(n);
    return true;
}

std::string KeyText16() { return keyTextOf(kTable16); }
std::string KeyText13() { return keyTextOf(kTable13); }

std::string BuildKeyFileContent(const std::string& material) {
    const std::string k16 = KeyText16();
    const std::string k13 = KeyText13();
    const std::string first = HexUpper(AesEncryptString(k13, k16));
    const std::string second = HexUpper(AesEncryptString(material, k13));
    std::string out(4, '\0');
    std::uint32_t n = static_cast<std::uint32_t>(first.size());
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + first + second;
}

bool ReadKeyFileContent(const std::string& content, std::string& material) {
    material.clear();
    if (content.size() < 4) return false;
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(content[static_cast<std::size_t>(i)]);
    if (n > content.size() - 4) return false;
    std::string first, second, k13;
    if (!HexDecode(content.substr(4, n), first) || !HexDecode(content.substr(4 + n), second)) return false;
    if (!AesDecryptString(first, KeyText16(), k13)) return false;
    return AesDecryptString(second, k13, material);
}

void RemoveKeyFile(const std::string& fileName) {
    std::error_code ec;
    fs::remove(fileName, ec);
    if (!fs::exists(fileName, ec)) return;
    // Still there (held or not a plain file): move it out of the way so a new one can be written.
    fs::path target = fs::path(fileName).parent_path() / Guid::create().toString();
    fs::rename(fileName, target, ec);
    if (ec) LogErrorFmt("[ChgPwd异常]无法移除密钥文件[%s]：%s", fileName, ec.message());
}

void WriteKeyFile(const std::string& dataFolder, bool overwrite, const std::string& material) {
    try {
        const fs::path keyFile = fs::path(withSlash(dataFolder) + kDatabaseFileName).parent_path() / kKeyFileName;
        if (fileExists(keyFile.string())) {
            if (!overwrite) return;
            RemoveKeyFile(keyFile.string());
        }
        if (!SavePrivateFile(keyFile.string(), BuildKeyFileContent(material)))
            throw std::runtime_error(Format("写入文件[%s]失败", keyFile.string()));
    } catch (const std::exception& e) {
        LogError(std::string("[ChgPwd异常]") + e.what());
    }
}

// ---- TGlobalVars: the three sources ------------------------------------------------------

void TGlobalVars::registerDBService(IDBService* service) {
    auto factory = GetServiceFactory();
    if (!factory || !service) return;
    std::string appCode;
    factory->GetAppCode(appCode);
    factory->RegisterNamedService(IDBService::IID, appCode, service);
}

void TGlobalVars::loadPortalDBService() {
    if (dbService_) return;
    std::string portal;
    platform()->GetPortalPath(portal);
    const std::string lib = withSlash(SlashPath(portal)) + kPortalDBLibrary;
    ComPtr<IDBService> service;
    if (!NewDBService(lib, service) || !service) throw std::runtime_error(Format("加载数据库组件[%s]出错！", lib));
    registerDBService(service.get());
    dbService_ = service;
}

std::string TGlobalVars::withholdingPath() {
    std::string path;
    globalSubAppInfo()->GetPath(path);
    return withSlash(SlashPath(path));
}

ComPtr<IDBMechanism> TGlobalVars::getGlobalDBMechanism() {
    ComPtr<IDBMechanism> conn;
    std::string startType;
    GetStartType(startType);
    if (dbConnectType() == 1) {
        conn = GetSecretDOZAMechanism();
    } else if (startType != "0") {
        conn = GetDBMechanismFromFile();
    } else {
        // The portal's own connection, asked again on every call.
        if (!platform()->GetNamedConnection(kMainConnectionName, conn) || !conn)
            throw std::runtime_error(Format("获取数据库连接[%s]失败！", kMainConnectionName));
        dbMechanism_ = conn;
    }
    // The tables of this service and its configuration objects, once per connection.
    if (conn.get() != schemaCheckedFor_) {
        try {
            EnsureSchema(conn.get());
            schemaCheckedFor_ = conn.get();
        } catch (const std::exception& e) {
            LogError(std::string("[TGlobalVars.EnsureSchema]") + e.what());
        }
    }
    return conn;
}

ComPtr<IDBMechanism> TGlobalVars::GetDBMechanismFromFile() {
    loadPortalDBService();
    if (dbMechanism_) return dbMechanism_;
    std::string portal;
    platform()->GetPortalPath(portal);
    portal = withSlash(SlashPath(portal));
    std::string file = portal + kDbcFile;
    if (!fileExists(file)) file = portal + kOldDbcFile;
    if (!fileExists(file)) throw std::runtime_error(Format("数据库配置文件[%s]不存在！", file));
    // Deciphered in memory: the document names the database's password, never on disk in the clear.
    std::string document;
    if (!baseFuncs()->DecryptToBuffer(file, settings_.dbConfigKey, 0, document))
        throw std::runtime_error(Format("解析数据库配置文件[%s]出错！", file));
    const std::string base = withholdingPath();
    if (!dbService_->LoadConfigText(base, document, 0, 0))
        throw std::runtime_error(Format("加载数据库配置文件[%s]出错！", file));
    ComPtr<IDBMechanism> conn;
    if (!dbService_->GetConnection(kMainConnectionName, conn) || !conn) {
        conn = nullptr;
        dbService_->GetConnection(kOldMainConnectionName, conn);
    }
    if (!conn) throw std::runtime_error(Format("数据库配置文件[%s]中没有代扣代缴数据库连接！", file));
    std::string dozaPath;
    globalSubAppInfo()->GetDOZAPath(dozaPath);
    std::string cs;
    conn->GetConnectionString(cs);
    conn->SetConnectionString(ReplaceProviderPath(cs, withSlash(SlashPath(dozaPath))));
    dbMechanism_ = conn;
    return conn;
}

std::string TGlobalVars::SecretDataFolder() { return SecretDataFolderOf(*platform(), *globalSubAppInfo()); }

ComPtr<IDBMechanism> TGlobalVars::GetSecretDOZAMechanism() {
    if (dbMechanism_) return dbMechanism_;
    const std::string dataFolder = SecretDataFolder();
    const std::string base = withholdingPath();
    // The withholding folder may carry its own component; otherwise the portal's serves.
    std::string library = base + kWithholdingDBLibrary;
    if (!fileExists(library)) {
        std::string portal;
        platform()->GetPortalPath(portal);
        library = withSlash(SlashPath(portal)) + kPortalDBLibrary;
    }
    // The installation's own key first: a new database is made under it. The shipped passwords
    // only open a database made under them before, which then moves to the installation's key.
    const std::string ownKey = installationKey(keypurpose::kWithholdingDatabase);
    if (!MakePrivateFolder(dataFolder)) throw std::runtime_error(Format("无法创建数据目录[%s]！", dataFolder));

    const std::string* shipped[2] = {&settings_.dbPasswordNewer, &settings_.dbPasswordOlder};
    for (int pass = 0; pass < 3; ++pass) {
        const bool own = pass == 0;
        std::string password;
        if (own) {
            password = ownKey;
        } else if (!baseFuncs()->DecodeSecretText(*shipped[pass - 1], password)) {
            LogError(pass == 1 ? "[TGlobalVars.GetSecretDOZAMechanism]新数据库密码无法解析" :
                                 "[TGlobalVars.GetSecretDOZAMechanism]旧数据库密码无法解析");
            continue;
        }
        const std::string text = BuildDBConfigText(dataFolder, password);
        ComPtr<IDBService> fresh;  // made in this pass, registered only when it opens the database
        if (!dbService_) {
            if (!NewDBService(library, fresh) || !fresh)
                throw std::runtime_error(Format("加载数据库组件[%s]出错！", library));
            dbService_ = fresh;
        }
        if (!dbService_->LoadConfigText(base, text, 0, 0)) {
            // A service made here and never registered is not kept: the next attempt makes
            // (and registers) its own.
            if (fresh) dbService_ = nullptr;
            throw std::runtime_error(Format("加载数据库配置文件[%s]出错！", ""));
        }
        ComPtr<IDBMechanism> conn;
        dbService_->GetConnection(kMainConnectionName, conn);
        bool ok = false;
        if (conn) {
            ComPtr<IDBCommand> cmd;
            conn->NewCommand(0, cmd);
            // That statement reads no page of the file; the schema read shows whether the key fits.
            ok = cmd && cmd->ExecSQL(" SELECT datetime('now');") && ProbeDatabase(conn.get());
        }
        if (ok) {
            dbMechanism_ = conn;
            if (fresh) registerDBService(fresh.get());
            if (own) {
                WriteKeyFile(dataFolder, false, installationKey(keypurpose::kDatabaseKeyFile, kKeyMaterialBytes));
            } else {
                RemoveKeyFile(dataFolder + kKeyFileName);
                moveToInstallationKey(conn.get(), dataFolder, ownKey);
            }
            return conn;
        }
        // Not this password: drop what this pass made and try the next one with a new service.
        conn = nullptr;
        fresh = nullptr;
        dbService_ = nullptr;
    }
    // No password opens the file: a connection that fails every statement is no connection.
    LogError("[TGlobalVars.GetSecretDOZAMechanism]数据库无法打开，可能已经损坏！");
    throw std::runtime_error("数据库无法打开，可能已经损坏！");
}

void TGlobalVars::moveToInstallationKey(IDBMechanism* conn, const std::string& dataFolder, const std::string& key) {
    auto pm = platform();
    pm->ShowWaitMessage("正在进行系统更新，请务强制关闭软件！");
    struct HideOnExit {
        IPlatformManager* pm;
        ~HideOnExit() { pm->HideWaitMessage(); }
    } hideOnExit{pm.get()};
    // One process re-keys; another one that finds it busy goes on under the shipped password.
    win::NamedMutex lock(upperCase(std::string("CHGPWD_") + kDatabaseFileName), true);
    if (lock.alreadyExists() || !lock.owned()) {
        LogError("Jump ChgP");
        return;
    }
    std::string error;
    if (!RekeyDatabase(conn, key, error)) {
        // The database stays whole under the shipped password and moves at the next start.
        LogError("[ChgPwd异常]" + error);
        return;
    }
    WriteKeyFile(dataFolder, true, installationKey(keypurpose::kDatabaseKeyFile, kKeyMaterialBytes));
    LogInfo("数据库已改用本机密钥");
}

void TGlobalVars::OpenNamedDatabase(const std::string& baseFolder, const std::string& connectionFile) {
    // No error may leave the library: the caller reads the outcome from the error information,
    // which is cleared first so that a success is told apart from an earlier failure.
    TraceScope trace("TGlobalVars.OpenNamedDatabase");
    errorInfo_->Reset();
    try {
        openNamedDatabase(baseFolder, connectionFile);
    } catch (const std::exception& e) {
        LogError(std::string("[TGlobalVars.OpenNamedDatabase]") + e.what());
        errorInfo_->SetError(1000001, e.what());
    } catch (...) {
        LogError("[TGlobalVars.OpenNamedDatabase]未知错误");
        errorInfo_->SetError(1000001, "未知错误");
    }
}

void TGlobalVars::openNamedDatabase(const std::string& baseFolder, const std::string& connectionFile) {
    loadPortalDBService();
    if (!fileExists(connectionFile)) throw std::runtime_error(Format("数据库配置文件[%s]不存在！", connectionFile));
    std::string document;
    if (!baseFuncs()->DecryptToBuffer(connectionFile, settings_.dbConfigKey, 0, document))
        throw std::runtime_error(Format("解析数据库配置文件[%s]出错！", connectionFile));
    if (!dbService_->LoadConfigText(baseFolder, document, 1, 0))
        throw std::runtime_error(Format("加载数据库配置文件[%s]出错！", connectionFile));
    ComPtr<IDBMechanism> conn;
    dbService_->GetConnection(kMainConnectionName, conn);
    if (!conn) throw std::runtime_error(Format("数据库配置文件[%s]中没有代扣代缴数据库连接！", connectionFile));
    dbMechanism_ = conn;
    // The shared query belongs to the connection it was made on: the next request makes one on
    // the new main connection instead of reading and writing the old database.
    dbQuery_ = nullptr;
}

}  // namespace qwt
