#include "kernel/rtl/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qwt {

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

std::string folderOf(const std::string& file) {
    const std::string parent = std::filesystem::path(file).parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

// A rename or link is only durable once the folder that holds the name is synced.
bool syncFolder(const std::string& file) {
    const int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

// The temporary a save of file writes first: hidden, beside it, and one name per file, so that
// the next save of the file takes over whatever a save killed halfway left there.
std::string temporaryOf(const std::string& file) {
    const std::filesystem::path path(file);
    std::string name = "." + path.filename().string() + ".saving";
    // A name near the system's limit gives a shorter one, still the same for the same file.
    constexpr std::size_t kNameMax = 255;
    if (name.size() > kNameMax) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(std::hash<std::string>{}(path.filename().string())));
        name = "." + path.filename().string().substr(0, 200) + "." + hash + ".saving";
    }
    return (path.parent_path() / name).string();
}

// The temporary of one save, its lock held while it is open: a second save of the same file
// waits for the first, and a temporary nobody holds is a leftover the next save reuses.
class Temporary {
public:
    explicit Temporary(std::string name) : name_(std::move(name)) {}
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const std::string& name() const { return name_; }

    // Opens the name with its lock, emptied and 0600; false (errno set) on failure. A name that
    // another save renamed into place or removed while this one waited is opened afresh: what
    // the descriptor holds then is no longer the temporary, and must not be emptied.
    bool open() {
        // Each turn lost is a save of the file that finished: many saves at once still end.
        for (int attempt = 0; attempt < 4096; ++attempt) {
            const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
            if (fd < 0) return false;
            int rc;
            while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            struct stat held {}, named {};
            if (rc == 0 && ::fstat(fd, &held) == 0 && ::lstat(name_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev) {
                if (!S_ISREG(held.st_mode) || ::ftruncate(fd, 0) != 0 || ::fchmod(fd, kFileMode) != 0) {
                    const int saved = S_ISREG(held.st_mode) ? errno : EINVAL;
                    ::close(fd);
                    errno = saved;
                    return false;
                }
                fd_ = fd;
                return true;
            }
            const int saved = errno;
            ::close(fd);
            if (rc != 0) {
                errno = saved;
                return false;
            }
        }
        errno = EAGAIN;
        return false;
    }

    // Writes and syncs bytes; on failure the temporary is gone (errno kept).
    bool write(std::string_view bytes) {
        if (WriteAll(fd_, bytes) && ::fsync(fd_) == 0) return true;
        discard();
        return false;
    }

    // Removes the name while the lock is still held (errno kept).
    void discard() {
        const int saved = errno;
        ::unlink(name_.c_str());
        errno = saved;
    }

private:
    std::string name_;
    int fd_ = -1;
};

}  // namespace

bool DiscardStaleTemporary(const std::string& file) {
    const std::string name = temporaryOf(file);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool gone = false;
    struct stat held {}, named {};
    // Only a temporary no save holds, and still the one at the name, is removed.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev && S_ISREG(held.st_mode))
        gone = ::unlink(name.c_str()) == 0;
    ::close(fd);
    return gone;
}

namespace {

}  // namespace

bool MakePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // From the top down: each missing level is made with the private mode.
    fs::path path = fs::path(folder).lexically_normal();
    fs::path built;
    for (const fs::path& part : path) {
        built /= part;
        if (part.empty() || part == "/" || fs::is_directory(built, ec)) continue;
        if (::mkdir(built.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    }
    return fs::is_directory(folder, ec);
}

int OpenPrivateFile(const std::string& file, int flags) {
    const int fd = ::open(file.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0) return -1;
    // open() gives the mode to a new file only: one that was there is set too.
    if (::fchmod(fd, kFileMode) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool RenameIntoPlace(const std::string& written, const std::string& target, bool replace) {
    // Not blocked by a written name that turns out to be a pipe: its sync fails instead.
    const int fd = ::open(written.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!synced) {
        errno = saved;
        return false;
    }
    const int rc = replace ? ::rename(written.c_str(), target.c_str())
                           : ::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    return rc == 0 && syncFolder(target);
}

bool SavePrivateFile(const std::string& file, std::string_view bytes) {
    if (file.empty()) return false;
    Temporary temp(temporaryOf(file));
    if (!temp.open() || !temp.write(bytes)) return false;
    // Renamed while its lock is held: a save waiting for it finds the name gone.
    if (!RenameIntoPlace(temp.name(), file)) {
        if (::access(temp.name().c_str(), F_OK) == 0) temp.discard();
        return false;
    }
    return true;
}

int PublishPrivateFile(const std::string& file, std::string_view bytes) {
    Temporary temp(temporaryOf(file));
    if (!temp.open() || !temp.write(bytes)) return -1;
    // Neither call replaces a name: the first process to place it wins. Folders without hard
    // links still know the rename that refuses to replace.
    int rc = ::link(temp.name().c_str(), file.c_str());
    if (rc != 0 && errno != EEXIST)
        rc = ::renameat2(AT_FDCWD, temp.name().c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
    const int saved = errno;
    ::unlink(temp.name().c_str());  // after a rename the name is gone already
    if (rc != 0) {
        if (saved == EEXIST) return 0;
        errno = saved;
        return -1;
    }
    syncFolder(file);
    return 1;
}

bool AppendPrivateFile(const std::string& file, std::string_view bytes) {
    const int fd = OpenPrivateFile(file, O_APPEND);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool MakeFilePrivate(const std::string& file) { return ::chmod(file.c_str(), kFileMode) == 0; }

bool ClearFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, ec))) return false;
    bool all = true;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        // remove_all takes a link itself, never the tree behind it.
        fs::remove_all(it->path(), e2);
        if (e2) all = false;
    }
    return all && !ec;
}

std::string LoadFileToString(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("无法打开文件[" + fileName + "]：" + std::strerror(errno));
    // Deny writers while reading, as the platform's share mode does (advisory on this system).
    ::flock(fd, LOCK_SH);
    // Read in one piece into a buffer of the file's size (a large answer file was copied chunk by
    // chunk into a growing string); a file that grows meanwhile is read on to its end.
    std::string data;
    struct stat st{};
    std::size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    data.resize(size > 0 ? size + 1 : 65536);
    std::size_t have = 0;
    for (;;) {
        if (have == data.size()) data.resize(data.size() * 2);
        ssize_t n = ::read(fd, data.data() + have, data.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            throw std::runtime_error("读取文件[" + fileName + "]失败：" + std::strerror(e));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(have);
    return data;
}

bool CopyToPrivateFile(const std::string& source, const std::string& target) {
    std::string bytes;
    try {
        bytes = LoadFileToString(source);
    } catch (const std::exception&) {
        return false;
    }
    return SavePrivateFile(target, bytes);
}

}  // namespace qwt

namespace qwt {

std::string SafePathComponent(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) ? '_' : c;
    }
    if (maxBytes > 0 && out.size() > maxBytes) {
        std::size_t cut = maxBytes;
        // Back to the first byte of a character, so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (out.find_first_not_of('.') == std::string::npos) return "_";
    return out;
}

std::string UserDesktopFolder() {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return DesktopFolderOf(home && *home ? home : "/", config ? config : "");
}

std::string DesktopFolderOf(const std::string& home, const std::string& configHome) {
    // A relative configuration folder is ignored, as the base-directory rules say.
    const std::string config = !configHome.empty() && configHome.front() == '/' ? configHome : home + "/.config";
    std::string folder = home + "/Desktop";
    // The file is the user's own, a few lines long; a larger one is not read.
    constexpr std::uintmax_t kCap = 64 * 1024;
    const std::string dirs = config + "/user-dirs.dirs";
    std::error_code ec;
    const auto size = std::filesystem::file_size(dirs, ec);
    if (ec || size > kCap) return folder;
    std::string content;
    try {
        content = LoadFileToString(dirs);
    } catch (const std::exception&) {
        return folder;
    }
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find('\n', at);
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + at, end - at);
        at = end + 1;
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        if (line.substr(0, key.size()) != key) continue;
        std::string_view value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        std::string path;
        if (value.substr(0, 5) == "$HOME") path = home + std::string(value.substr(5));
        else if (!value.empty() && value.front() == '/') path = std::string(value);
        if (path.empty()) continue;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        folder = path;
    }
    return folder;
}

}  // namespace qwt
