#pragma once
// A test's own temporary folder, removed with its content when it goes out of scope: for a case or
// fixture whose files must not outlive it (MakeTempFolder's folders last until the process ends).
// Header only, so that test programs that link no test support can use it too.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qwt::test {

class TempFolder {
public:
    // A fresh folder "/tmp/<prefix>XXXXXX" (0700). Throws std::runtime_error when it cannot be made.
    explicit TempFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed: " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // A folder a test made read-only must not keep its content.
        ::chmod(path_.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Without a trailing "/".
    const std::filesystem::path& path() const { return path_; }
    // With a trailing "/", as the program's folder names are written.
    std::string folder() const { return path_.string() + "/"; }
    // A name inside the folder.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace qwt::test
