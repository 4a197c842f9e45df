#include "kernel/rtl/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qwt {

bool SavePrivateFile(const std::string& fileName, std::string_view bytes) {
    if (fileName.empty()) return false;
    std::string temp = fileName + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // 0600, under a name no one else holds
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), fileName.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace qwt
