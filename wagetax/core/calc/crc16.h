#pragma once
// CRC-16 (the reflected 0xA001 table, no final XOR) over field names, optionally folding ASCII
// capitals to lower case, so that a name can be hashed whole or byte by byte while it is read.
#include <cstddef>
#include <cstdint>

namespace qwt::wagetax {

// The CRC of the zero-terminated text, starting from init.
std::uint16_t crc_update(std::uint16_t init, const char* text, bool fold);
// Advances a running value over count bytes (a zero byte among them included).
std::uint16_t crc_update_bytes(std::uint16_t init, const char* bytes, std::size_t count, bool fold);
// Advances a running value by one byte.
void CrcUpdateByte(std::uint16_t& value, unsigned char byte, bool fold);

}  // namespace qwt::wagetax
