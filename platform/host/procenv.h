#pragma once
// What a program of ours sets up before Qt starts: everything it writes private to its user, and
// a private runtime folder where the session gives none (Qt would otherwise use a shared one and
// say so in English on the console).
#include <string>

namespace qwt::host {

// The runtime folder to use when XDG_RUNTIME_DIR is unset: "<tmp>/qwt-runtime-<uid>", made 0700
// and owned by the user; empty when such a folder exists but is not safe to use (another owner,
// a link, or open to others) or cannot be made.
std::string PrivateRuntimeFolder(const std::string& tmp, unsigned uid);
// For this process: files and folders it creates (its own and Qt's settings alike) are closed
// to group and others (umask 077), and XDG_RUNTIME_DIR is set to a private folder when unset.
void PrepareProcessEnvironment();

}  // namespace qwt::host
