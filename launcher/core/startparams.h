#pragma once
// The start parameters of the portal host: asked for a login token, enciphered and handed over in
// "RunEnvironment.ini" [RunEnv] "3rdParams" of the program folder; then the host is started.
#include <memory>
#include <string>

#include "kernel/win/sync.h"
#include "launcher/core/launchenv.h"
#include "platform/tqioctl/launchsettings.h"

namespace qwt::launcher {

using tqioctl::LauncherSettings;
using tqioctl::ReadLauncherSettings;

// The plain parameter text; passThrough is the launcher's first argument, copied unchanged.
std::string BuildStartParams(const std::string& microAppCode, const std::string& token,
                             const std::string& passThrough);
// AES-128-ECB with PKCS#7 padding over the text's GBK bytes, as upper-case hex; the empty text
// gives the empty value. False when the key is not 16 bytes.
bool EncryptStartParams(const std::string& plain, const std::string& key, std::string& hex);
// The way back (for the host); false on a wrong key or a value that is not ours.
bool DecryptStartParams(const std::string& hex, const std::string& key, std::string& plain);

// Writes one value into the INI file; its other sections and keys stay.
bool WriteRunEnvValue(const std::string& fileName, const std::string& section, const std::string& key,
                      const std::string& value);

// True when the file is a readable, executable program image of this system, which the start
// program can only check, not load as a library.
bool IsLoadableProgramImage(const std::string& fileName);

// Starts the host program of that file name in the program folder with its parameters. Answers
// the started event, created unset for this attempt, or null when the program file is missing.
// Without a trusted control library, its token or a loadable host the event is answered but
// nothing is written and nothing started.
std::unique_ptr<win::NamedEvent> StartPortalHost(const LaunchEnv& env, const std::string& microAppCode,
                                                 const std::string& programFileName,
                                                 const std::string& passThrough);

// The program folder's control library "Modules/TQIOCtl.so", opened only when it passes the
// trust check (an untrusted one is logged and counts as missing); null when missing.
void* OpenControlLibrary(const std::string& programFolder);

}  // namespace qwt::launcher
