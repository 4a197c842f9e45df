/*
 * Closes new files to other users and points XDG_RUNTIME_DIR to a private folder when the session
 * gives none.
 */
#include "platform/host/procenv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qwt::host {

std::string PrivateRuntimeFolder(const std::string& tmp, unsigned uid) {
    const std::string folder = (tmp.empty() ? std::string("/tmp") : tmp) + "/qwt-runtime-" + std::to_string(uid);
    // A folder left by an earlier run is accepted here; the checks below decide whether it is
    // used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // lstat: a link planted under the expected name is not followed.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return {};
    // A folder with mode 0750 leaves 050 here and is refused.
    if ((st.st_mode & 077) != 0) return {};
    return folder;
}

void PrepareProcessEnvironment() {
    ::umask(077);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = PrivateRuntimeFolder(tmp ? tmp : "", static_cast<unsigned>(::getuid()));
    // Without a usable folder the variable stays as it was.
    if (!folder.empty()) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace qwt::host
