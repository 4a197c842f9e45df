// A stand-in host for the start program's end-to-end tests. It reads "RunEnvironment.ini" [RunEnv]
// "3rdParams" of its folder, deciphers it, writes what it got into "<own name>.got" beside itself
// and sets the started event, unless a file "<own name>.nosignal" lies there.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kernel/rtl/files.h"
#include "kernel/win/sync.h"
#include "launcher/core/startparams.h"
#include "platform/win/ini.h"

int main(int argc, char** argv) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return 2;
    const std::string folder = self.parent_path().string() + "/";
    const std::string name = self.filename().string();
    const std::string hex = qwt::win::ReadIniString(folder + "RunEnvironment.ini", "RunEnv", "3rdParams", "");
    std::string plain;
    const bool ok =
        qwt::launcher::DecryptStartParams(hex, qwt::launcher::ReadLauncherSettings(folder).startParamKey, plain);
    std::string report = "argc=" + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) report += "argv" + std::to_string(i) + "=" + argv[i] + "\n";
    report += std::string("deciphered=") + (ok ? "1" : "0") + "\nparams=" + plain + "\n";
    if (!qwt::SavePrivateFile(folder + name + ".got", report)) return 3;
    if (std::filesystem::exists(folder + name + ".nosignal", ec)) return 0;
    qwt::win::NamedEvent started("StartedTessaryQWT__");
    return started.set() ? 0 : 4;
}
