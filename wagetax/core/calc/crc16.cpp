/*
 * Computes a table-driven 16-bit checksum over terminated text, counted bytes or single bytes,
 * where passing one result as the next starting value continues the sum across pieces.
 */
#include "wagetax/core/calc/crc16.h"

#include <array>

namespace qwt::wagetax {
namespace {

// Entry i is the CRC of the byte i from 0 with the reflected polynomial; fixed at compile time.
constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        // For i = 1 the first step gives 0xA001 and the seven that follow bring it to 0xC0C1.
        for (int bit = 0; bit < 8; ++bit) value = (value & 1u) ? (value >> 1) ^ 0xA001u : value >> 1;
        table[i] = static_cast<std::uint16_t>(value);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

inline std::uint16_t Step(std::uint16_t value, unsigned char byte, bool fold) {
    // Folds only ASCII capitals, so "AB" and "ab" give the same sum; other bytes enter unchanged.
    if (fold && byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + 32);
    return static_cast<std::uint16_t>((value >> 8) ^ kTable[(value ^ byte) & 0xFFu]);
}

}  // namespace

std::uint16_t crc_update(std::uint16_t init, const char* text, bool fold) {
    std::uint16_t value = init;
    if (!text) return value;
    // Stops at the first zero byte; data that may contain zeros needs crc_update_bytes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        value = Step(value, *p, fold);
    return value;
}

std::uint16_t crc_update_bytes(std::uint16_t init, const char* bytes, std::size_t count, bool fold) {
    std::uint16_t value = init;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) value = Step(value, p[i], fold);
    return value;
}

void CrcUpdateByte(std::uint16_t& value, unsigned char byte, bool fold) { value = Step(value, byte, fold); }

}  // namespace qwt::wagetax
