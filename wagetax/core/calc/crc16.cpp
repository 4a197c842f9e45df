#include "wagetax/core/calc/crc16.h"

namespace qwt::wagetax {

std::uint16_t crc_update(std::uint16_t init, const char*, bool) { return init; }
void CrcUpdateByte(std::uint16_t&, unsigned char, bool) {}

}  // namespace qwt::wagetax
