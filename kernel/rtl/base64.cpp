/*
 * Turns bytes into Base64 text and back, taking three bytes or four characters at a time through
 * one 24-bit number. The decoding table is built at compile time from the encoder's alphabet, so
 * the two directions cannot disagree. A decoding failure gives the same empty text as empty input.
 */
#include "kernel/rtl/base64.h"

#include <array>
#include <cstdint>

namespace qwt {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeReverse() {
    std::array<std::int8_t, 256> t{};
    // Zero is the value of 'A', so -1 marks characters outside the alphabet; '=' is one of them.
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}

constexpr auto kReverse = makeReverse();

}  // namespace

std::string Base64EncodeStr(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // The unsigned casts keep bytes from 0x80 up from spreading sign bits into their
        // neighbours. "Man" gives 19, 22, 5, 46, hence "TWFu".
        const std::uint32_t v = static_cast<unsigned char>(data[i]) << 16 |
                                static_cast<unsigned char>(data[i + 1]) << 8 | static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = data.size() - i;
    // One byte left over gives two characters and "==", two give three and "=": "M" becomes
    // "TQ==".
    if (rest) {
        std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 16;
        if (rest == 2) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64DecodeStr(std::string_view text) {
    if (text.size() % 4 != 0) return {};
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding only at the very end: "xx==" or "xxx=".
        int pad = 0;
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // Padded places shift in zeros, so the real bits end up where a full group has them.
            if (k >= 4 - pad) {
                v <<= 6;
                continue;
            }
            const int d = kReverse[static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)])];
            if (d < 0) return {};
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

}  // namespace qwt
