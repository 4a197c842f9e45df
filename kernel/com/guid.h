#pragma once
// 16-byte interface identity, written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qwt {

struct Guid {
    std::uint32_t d1 = 0;
    std::uint16_t d2 = 0;
    std::uint16_t d3 = 0;
    std::array<std::uint8_t, 8> d4{};

    // Parses the 38-character braced text at compile time; a malformed literal fails to compile.
    static consteval Guid parse(const char (&text)[39]) {
        Guid g;
        if (text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
            text[24] != '-')
            throw "malformed GUID literal";
        auto hex = [&](int pos, int digits) {
            std::uint64_t v = 0;
            for (int i = 0; i < digits; ++i) {
                char c = text[pos + i];
                int d = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                 : -1;
                if (d < 0) throw "malformed GUID literal";
                v = v * 16 + static_cast<std::uint64_t>(d);
            }
            return v;
        };
        g.d1 = static_cast<std::uint32_t>(hex(1, 8));
        g.d2 = static_cast<std::uint16_t>(hex(10, 4));
        g.d3 = static_cast<std::uint16_t>(hex(15, 4));
        g.d4[0] = static_cast<std::uint8_t>(hex(20, 2));
        g.d4[1] = static_cast<std::uint8_t>(hex(22, 2));
        for (int i = 0; i < 6; ++i) g.d4[2 + i] = static_cast<std::uint8_t>(hex(25 + 2 * i, 2));
        return g;
    }

    // Text form of the platform: braces, upper-case hexadecimal digits and hyphens.
    std::string toString() const;
    // Accepts the braced 38-character form, digits in either case; nullopt otherwise.
    static std::optional<Guid> fromString(std::string_view text);
    static Guid create();  // a new random (version 4) GUID

    bool isNull() const { return d1 == 0 && d2 == 0 && d3 == 0 && d4 == std::array<std::uint8_t, 8>{}; }
    friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

struct GuidHash {
    std::size_t operator()(const Guid& g) const noexcept {
        std::uint64_t h = g.d1 * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(g.d2) << 16 | g.d3);
        for (auto b : g.d4) h = (h ^ b) * 0x100000001B3ull;
        return static_cast<std::size_t>(h);
    }
};

}  // namespace qwt
