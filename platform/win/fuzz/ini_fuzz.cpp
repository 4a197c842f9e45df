// The INI reader on any file: GBK or UTF-8 bytes, any line ends, broken sections and keys. Every
// key it lists must read back, and a value written must read back whatever the file held.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/fuzz/fuzzinput.h"
#include "platform/win/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qwt::win::IniFile ini;
    if (!ini.load(qwt::fuzz::InputFile("ini", data, size))) return 0;
    for (const auto& section : ini.sections()) {
        for (const auto& key : ini.keys(section)) {
            std::string value;
            if (!ini.read(section, key, value)) __builtin_trap();
        }
    }
    if (ini.write("Fuzz", "Key", "值 1")) {
        if (ini.readString("fuzz", "KEY", "") != "值 1") __builtin_trap();
    }
    ini.setText(ini.text());
    return 0;
}
