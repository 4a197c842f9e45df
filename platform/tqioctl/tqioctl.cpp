// The control library "Modules/TQIOCtl.so" that the start program asks for a login token before it
// starts the portal host, and calls for the online update. There is no update server on this
// system: the update entry answers an empty text and changes nothing.
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>
#include <string>

#include "kernel/rtl/text.h"
#include "platform/tqioctl/launchsettings.h"

namespace {

// The size of the caller's answer buffer.
constexpr std::size_t kTqAnswerSize = 102400;

// The program folder: the parent of the "Modules/" folder this library lies in.
std::string tqProgramFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&tqProgramFolder), &info) == 0 || !info.dli_fname) return "./";
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return "../";
    path.resize(slash);  // .../Modules
    slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool tqSameSecret(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    return a.size() == n && CRYPTO_memcmp(a.data(), b, n) == 0;
}

void tqAnswer(char** buffer, const std::string& text) {
    if (!buffer || !*buffer) return;
    const std::size_t n = std::min(text.size(), kTqAnswerSize - 1);
    std::memcpy(*buffer, text.data(), n);
    (*buffer)[n] = '\0';
}

}  // namespace

// A fresh random token (32 hex digits) into the caller's buffer when user and password are the
// configured account; false otherwise (and for a missing argument).
extern "C" __attribute__((visibility("default"))) bool GetLoginToken(const char* user, const char* password,
                                                                      const char* /*extra*/, char** buffer) {
    if (!user || !password || !buffer || !*buffer) return false;
    const auto settings = qwt::tqioctl::ReadLauncherSettings(tqProgramFolder());
    const bool userOk = tqSameSecret(settings.tokenUser, user);
    if (!(tqSameSecret(settings.tokenPassword, password) && userOk)) return false;
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    tqAnswer(buffer, qwt::HexUpper(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes)));
    OPENSSL_cleanse(bytes, sizeof bytes);
    return true;
}

// The online update: no update server exists here, so the answer is empty and nothing changes.
extern "C" __attribute__((visibility("default"))) int PelkSjOnline(char** buffer) {
    tqAnswer(buffer, std::string());
    return 0;
}
