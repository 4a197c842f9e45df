#include "kernel/com/guid.h"

#include <cstdio>
#include <cstring>
#include <random>

#include <sys/random.h>

#include "kernel/rtl/forkgeneration.h"

namespace qwt {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Random bytes drawn from the kernel a few kilobytes at a time per thread: a bulk import makes one
// id per record, and a system call for each id was a tenth of the import.
class GuidBytes {
public:
    bool take(std::uint8_t (&out)[16]) {
        if (used_ + sizeof out > sizeof pool_ || drawnIn_ != ForkGeneration()) {
            if (::getrandom(pool_, sizeof pool_, 0) != static_cast<ssize_t>(sizeof pool_)) return false;
            drawnIn_ = ForkGeneration();
            used_ = 0;
        }
        std::memcpy(out, pool_ + used_, sizeof out);
        std::memset(pool_ + used_, 0, sizeof out);  // a byte handed out is not kept
        used_ += sizeof out;
        return true;
    }

private:
    std::uint8_t pool_[4096] = {};
    std::size_t used_ = sizeof pool_;
    unsigned drawnIn_ = 0;
};

}  // namespace

std::string Guid::toString() const {
    char buf[39];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(d1),
                  unsigned(d2), unsigned(d3), d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]);
    return std::string(buf, 38);
}

std::optional<Guid> Guid::fromString(std::string_view text) {
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    bool ok = true;
    auto hex = [&](std::size_t pos, int digits) {
        std::uint64_t v = 0;
        for (int i = 0; i < digits; ++i) {
            int d = hexDigit(text[pos + i]);
            if (d < 0) {
                ok = false;
                return std::uint64_t{0};
            }
            v = v * 16 + static_cast<std::uint64_t>(d);
        }
        return v;
    };
    Guid g;
    g.d1 = static_cast<std::uint32_t>(hex(1, 8));
    g.d2 = static_cast<std::uint16_t>(hex(10, 4));
    g.d3 = static_cast<std::uint16_t>(hex(15, 4));
    g.d4[0] = static_cast<std::uint8_t>(hex(20, 2));
    g.d4[1] = static_cast<std::uint8_t>(hex(22, 2));
    for (int i = 0; i < 6; ++i) g.d4[2 + i] = static_cast<std::uint8_t>(hex(25 + 2 * i, 2));
    if (!ok) return std::nullopt;
    return g;
}

Guid Guid::create() {
    // Sixteen bytes of the kernel's, drawn ahead per thread (GuidBytes); opening /dev/urandom as a
    // stream read a whole buffer of 4 KiB per id.
    thread_local GuidBytes pool;
    std::uint8_t bytes[16];
    const bool filled = pool.take(bytes);
    if (!filled) {
        std::random_device rd;
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rd());
    }
    // RFC 4122 version 4, variant 10xx.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    Guid g;
    g.d1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    g.d2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    g.d3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.d4[i] = bytes[8 + i];
    return g;
}

}  // namespace qwt
