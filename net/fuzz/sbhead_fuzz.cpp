// The head document of the tax servers' XML answers: the error code and message the user is told.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernel/rtl/text.h"
#include "net/sbhead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qwt::SBHeadAnswer head;
    const qwt::SBHeadRead read = qwt::ReadSBHead(std::string_view(reinterpret_cast<const char*>(data), size), head);
    // An answer is whole or empty: a code read is the shown code without its blanks.
    if (read != qwt::SBHeadRead::Read && head.hasError) __builtin_trap();
    if (head.hasError && head.code != qwt::trim(head.shownCode)) __builtin_trap();
    return 0;
}
