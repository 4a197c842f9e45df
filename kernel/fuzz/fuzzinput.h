#pragma once
// What the fuzz targets share: the input written to a file, for the parsers that read a file by
// its name (INI files, workbooks).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unistd.h>

#include "kernel/rtl/files.h"

namespace qwt::fuzz {

// A private folder of this process, made once and removed at exit.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/qwt-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            ClearFolder(removeAtExit);
            ::rmdir(removeAtExit.c_str());
        });
        return pattern;
    }();
    return folder;
}

// The input as the file "input.<suffix>" of the scratch folder (written over on every call).
inline std::string InputFile(const char* suffix, const std::uint8_t* data, std::size_t size) {
    const std::string file = ScratchFolder() + "/input." + suffix;
    if (!SavePrivateFile(file, std::string_view(reinterpret_cast<const char*>(data), size)))
        throw std::runtime_error("cannot write " + file);
    return file;
}

}  // namespace qwt::fuzz
