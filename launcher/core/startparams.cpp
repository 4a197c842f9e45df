/*
 * Builds the parameter text for the portal host, enciphers it and passes it on through an INI file
 * before the host starts. StartPortalHost drives the rest: it creates the started event, opens the
 * control library, asks it for a login token, builds and seals the text, writes the value and
 * starts the program. A failing step skips the later ones, yet the event is still returned once
 * the program file exists. Texts holding the token or the password are overwritten as soon as they
 * are used.
 */
#include "launcher/core/startparams.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kernel/rtl/cipher.h"
#include "kernel/rtl/text.h"
#include "launcher/core/launchlog.h"
#include "platform/win/ini.h"
#include "platform/win/processes.h"

namespace qwt::launcher {

namespace {

// The control library's answer buffer.
constexpr std::size_t kParamsTokenBufferSize = 102400;

using ParamsGetLoginTokenFn = bool (*)(const char*, const char*, const char*, char**);

// Wipes the token and parameter texts once they are handed over.
void paramsWipeText(std::string& text) {
    // clear() only sets the length to zero and leaves the bytes in the buffer, so they are
    // overwritten first.
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace

std::string BuildStartParams(const std::string& microAppCode, const std::string& token,
                             const std::string& passThrough) {
    // With "M9", "abc" and "x" the text begins "MicroAppCode=M9;Token=abc framecode=A01;" and ends
    // "QXDKDJBEGINxQXDKDJEND    --disable-gpu".
    return "MicroAppCode=" + microAppCode + ";Token=" + token +
           " framecode=A01;NeedSjNbglSvr=0;NeedRegNbglSvr=Nerver;debug=0; " + "QXDKDJBEGIN" + passThrough +
           "QXDKDJEND" + "    --disable-gpu";
}

bool EncryptStartParams(const std::string& plain, const std::string& key, std::string& hex) {
    hex.clear();
    const std::string keyBytes = toGbk(key);
    // The length counts GBK bytes, not characters, and is checked before the empty text, so a
    // wrong key fails even when there is nothing to encipher.
    if (keyBytes.size() != 16) return false;
    if (plain.empty()) return true;
    std::string data = toGbk(plain);
    // PKCS#7 adds 1 to 16 bytes: 32 bytes of text become 48, which makes 96 hex digits.
    Pkcs7Pad(data);
    std::string cipher;
    const bool ok = AesEcb(data, keyBytes, true, cipher);
    paramsWipeText(data);
    if (!ok) return false;
    hex = HexUpper(cipher);
    return true;
}

bool DecryptStartParams(const std::string& hex, const std::string& key, std::string& plain) {
    plain.clear();
    const std::string keyBytes = toGbk(key);
    if (keyBytes.size() != 16) return false;
    if (hex.empty()) return true;
    std::string cipher;
    std::string data;
    if (!HexDecode(hex, cipher) || cipher.empty() || cipher.size() % 16 != 0 || !AesEcb(cipher, keyBytes, false, data))
        return false;
    // A wrong key of the right length mostly shows here, as padding that does not fit.
    if (!Pkcs7Unpad(data)) {
        paramsWipeText(data);
        return false;
    }
    plain = fromGbk(data);
    paramsWipeText(data);
    return true;
}

bool WriteRunEnvValue(const std::string& fileName, const std::string& section, const std::string& key,
                      const std::string& value) {
    return win::WriteIniString(fileName, section, key, value);
}

bool IsLoadableProgramImage(const std::string& fileName) {
    if (::access(fileName.c_str(), R_OK | X_OK) != 0) return false;
    std::error_code ec;
    // A folder also passes the access test above, so the file type is asked separately.
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    std::ifstream in(fileName, std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read. The literal is split because "E" would
    // otherwise be taken as another hex digit of the escape.
    return in.read(magic, 4) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

void* OpenControlLibrary(const std::string& programFolder) {
    const std::string path = programFolder + "Modules/TQIOCtl.so";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return nullptr;
    std::string why;
    // dlopen already runs the library's initialisers, so the check has to come before it.
    if (!win::IsTrustedProgramFile(path, why)) {
        WriteLaunchLog(programFolder, path + " 未通过安全检查：" + why);
        return nullptr;
    }
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::unique_ptr<win::NamedEvent> StartPortalHost(const LaunchEnv& env, const std::string& microAppCode,
                                                 const std::string& programFileName,
                                                 const std::string& passThrough) {
    const std::string program = env.programFolder + programFileName;
    std::error_code ec;
    if (!std::filesystem::exists(program, ec)) return nullptr;
    void* library = OpenControlLibrary(env.programFolder);
    auto event = std::make_unique<win::NamedEvent>("StartedTessaryQWT__");
    // Reset before the host starts: a signal left from an earlier attempt does not count, and one
    // from the new host is not lost.
    event->reset();
    auto getToken = library ? reinterpret_cast<ParamsGetLoginTokenFn>(::dlsym(library, "GetLoginToken")) : nullptr;
    if (getToken && IsLoadableProgramImage(program)) {
        LauncherSettings settings = ReadLauncherSettings(env.programFolder);
        std::vector<char> buffer(kParamsTokenBufferSize, '\0');
        char* answer = buffer.data();
        const bool granted = getToken(settings.tokenUser.c_str(), settings.tokenPassword.c_str(), "", &answer);
        paramsWipeText(settings.tokenPassword);
        if (granted && answer) {
            std::string token(answer, ::strnlen(answer, kParamsTokenBufferSize));
            std::string plain = BuildStartParams(microAppCode, token, passThrough);
            std::string hex;
            const bool sealed = EncryptStartParams(plain, settings.startParamKey, hex);
            paramsWipeText(token);
            paramsWipeText(plain);
            // The host is started only after its parameters are written, so it does not run on the
            // value of an earlier start.
            if (!sealed)
                WriteLaunchLog(env.programFolder, "StartParamKey 不是16个字节，未启动" + programFileName);
            else if (WriteRunEnvValue(env.programFolder + "RunEnvironment.ini", "RunEnv", "3rdParams", hex))
                env.startDetached({program});
        }
        // Runs after a refusal too, since the library may have written into the buffer by then.
        OPENSSL_cleanse(buffer.data(), buffer.size());
    }
    // The token was copied out above, and getToken must not be called from here on.
    if (library) ::dlclose(library);
    return event;
}

}  // namespace qwt::launcher
