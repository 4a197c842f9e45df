/*
 * Enciphers and deciphers strings with single DES and checks a leading MD5 digest before
 * deciphering. TSubKey turns the key text into sixteen round keys, TDes runs the rounds on a block
 * of four 16-bit units, and TFileDES packs bytes into such blocks and back. Blocks are handled
 * independently, in order, and bytes left over at the end are copied as they are, so the output is
 * as long as the input. DecryptCheckedText puts the digest check in front of this and reports the
 * outcome as a number.
 */
#include "kernel/rtl/descrypt.h"

#include <openssl/evp.h>

#include <algorithm>

#include <stdexcept>

#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The standard tables; entries are 1-based bit positions.
constexpr std::uint8_t IP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                 62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                 57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                 61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Undoes IP: IP moves bit 1 to position 40, and the first entry here fetches it from there.
constexpr std::uint8_t FP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                 38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                 34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens the 32-bit half to 48 bits by letting each group of six share its edge bits with its
// neighbours.
constexpr std::uint8_t E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Selects 56 of the 64 key bits; positions 8, 16 and so on to 64 are left out, so the lowest bit
// of each key byte has no effect.
constexpr std::uint8_t PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                  10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                  63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                  14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                  26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                  51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the length of a half, so after the last round both halves are back
// where they started.
constexpr std::uint8_t Shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is stored flat as four rows of sixteen, and run() reads it at row * 16 + col.
constexpr std::uint8_t S[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7, 0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// The table's length sets the output size, and its entries must lie within 1 to M. Input and
// output must be different arrays, since bits already written would otherwise be read again.
template <std::size_t N, std::size_t M>
void permute(const std::uint8_t (&table)[N], const std::array<std::uint8_t, M>& in, std::array<std::uint8_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i) out[i] = in[table[i] - 1u];
}

}  // namespace

void PadText(const std::string& text, const std::string& pad, int width, bool atRight, std::string& result) {
    // An empty pad becomes a blank; without that the loop below would never reach the width.
    const std::string p = pad.empty() ? std::string(" ") : pad;
    const auto w = static_cast<std::size_t>(width < 0 ? 0 : width);
    // Longer text keeps its first w characters, and a negative width leaves nothing. Padding adds
    // whole copies of p, so a pad of several characters can end past the width: "a" padded with
    // "xy" to 4 becomes "axyxy".
    result = u8Length(text) > w ? u8Substr(text, 0, w) : text;
    while (u8Length(result) < w) result = atRight ? result + p : p + result;
}

TSubKey::TSubKey(const std::string& key) : key_(key) {
    PadText(key, "?", 8, true, normalised_);
    const std::u32string chars = toU32(normalised_);
    std::array<std::uint8_t, 64> bits{};
    for (std::size_t c = 0; c < 8; ++c) {
        // Only the low eight bits of a character enter the key: U+4E2D contributes 0x2D.
        const auto byte = static_cast<std::uint8_t>(chars[c] & 0xFFu);
        // The highest bit goes first, because the tables number bits from the most significant
        // one.
        for (int b = 0; b < 8; ++b) bits[c * 8 + static_cast<std::size_t>(b)] = (byte >> (7 - b)) & 1u;
    }
    std::array<std::uint8_t, 56> cd{};
    permute(PC1, bits, cd);
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < Shifts[round]; ++s) {
            // Both 28-bit halves rotate left by one.
            const std::uint8_t c0 = cd[0], d0 = cd[28];
            // Elements 0 to 27 and 28 to 55 are separate rings; their first bits were saved above
            // because the shift overwrites them.
            for (std::size_t i = 0; i < 27; ++i) {
                cd[i] = cd[i + 1];
                cd[28 + i] = cd[29 + i];
            }
            cd[27] = c0;
            cd[55] = d0;
        }
        // The rotation carries over from round to round, so the round keys must be derived in
        // ascending order.
        permute(PC2, cd, rounds_[static_cast<std::size_t>(round)]);
    }
}

TDes::TDes(const std::string& key) : key_(key), subKey_(std::make_unique<TSubKey>(key)) {}

void TDes::EncryptBlock(const std::u16string& block, int count, std::u16string& result) { run(block, count, false, result); }
void TDes::DecryptBlock(const std::u16string& block, int count, std::u16string& result) { run(block, count, true, result); }

// Both directions share this code: taking the round keys from last to first undoes the encryption.
void TDes::run(const std::u16string& block, int count, bool decrypt, std::u16string& result) {
    std::array<std::uint8_t, 64> in{};
    // Units beyond count or the block's end stay zero bits in the input, so a short block is
    // filled up with zeros.
    const int n = std::min({count, 4, static_cast<int>(block.size())});
    for (int c = 0; c < n; ++c)
        for (int b = 0; b < 16; ++b)
            in[static_cast<std::size_t>(c * 16 + b)] = (block[static_cast<std::size_t>(c)] >> (15 - b)) & 1u;
    std::array<std::uint8_t, 64> lr{};
    permute(IP, in, lr);
    std::array<std::uint8_t, 32> l{}, r{};
    std::copy(lr.begin(), lr.begin() + 32, l.begin());
    std::copy(lr.begin() + 32, lr.end(), r.begin());
    for (int round = 0; round < 16; ++round) {
        const auto& k = subKey_->Round(decrypt ? 15 - round : round);
        std::array<std::uint8_t, 48> er{};
        permute(E, r, er);
        for (std::size_t i = 0; i < 48; ++i) er[i] ^= k[i];
        std::array<std::uint8_t, 32> sOut{};
        for (std::size_t box = 0; box < 8; ++box) {
            const std::uint8_t* g = &er[box * 6];
            // The outer two of the six bits choose the row and the inner four the column: 011011
            // is row 1, column 13, index 29.
            const int row = (g[0] << 1) | g[5];
            const int col = (g[1] << 3) | (g[2] << 2) | (g[3] << 1) | g[4];
            const std::uint8_t v = S[box][row * 16 + col];
            for (int b = 0; b < 4; ++b) sOut[box * 4 + static_cast<std::size_t>(b)] = (v >> (3 - b)) & 1u;
        }
        std::array<std::uint8_t, 32> f{};
        permute(P, sOut, f);
        // The old left half must be mixed in before the next lines replace it; the new left half
        // is the unchanged old right one.
        for (std::size_t i = 0; i < 32; ++i) f[i] ^= l[i];
        l = r;
        r = f;
    }
    std::array<std::uint8_t, 64> pre{};
    // The halves go back swapped, right before left. Without this swap, running the rounds with
    // reversed keys would not restore the input.
    std::copy(r.begin(), r.end(), pre.begin());
    std::copy(l.begin(), l.end(), pre.begin() + 32);
    std::array<std::uint8_t, 64> out{};
    permute(FP, pre, out);
    // The result has four units even for a shorter block. The block was read in full before this,
    // so both may be the same string.
    result.assign(4, u'\0');
    for (std::size_t c = 0; c < 4; ++c) {
        char16_t v = 0;
        for (std::size_t b = 0; b < 16; ++b) v = static_cast<char16_t>((v << 1) | out[c * 16 + b]);
        result[c] = v;
    }
}

// The mode fixes the direction for the life of the object; the call for the other direction
// returns false and leaves its output untouched.
TFileDES::TFileDES(const std::string& key, std::uint8_t mode) : key_(key), mode_(mode) {}

bool TFileDES::DecryptStr(const std::string& data, std::string& plain) {
    if (!ok_ || mode_ != ModeDecrypt) return false;
    process(data, true, plain);
    return ok_;
}

bool TFileDES::EncryptStr(const std::string& data, std::string& cipher) {
    if (!ok_ || mode_ != ModeEncrypt) return false;
    process(data, false, cipher);
    return ok_;
}

void TFileDES::process(const std::string& in, bool decrypt, std::string& out) {
    TDes des(key_);
    // Cleared before the input is read, so in and out must not be the same string.
    out.clear();
    out.reserve(in.size());
    std::size_t pos = 0;
    // Only full blocks enter the loop: of 20 bytes, 16 are ciphered in two rounds and 4 are copied
    // afterwards.
    for (; pos + 8 <= in.size(); pos += 8) {
        // Two bytes make one unit, the first one high. The casts to unsigned keep bytes from 0x80
        // up from spreading their sign bit into the other half.
        std::u16string block(4, u'\0');
        for (std::size_t c = 0; c < 4; ++c)
            block[c] = static_cast<char16_t>((static_cast<std::uint8_t>(in[pos + 2 * c]) << 8) |
                                             static_cast<std::uint8_t>(in[pos + 2 * c + 1]));
        std::u16string res;
        if (decrypt)
            des.DecryptBlock(block, 4, res);
        else
            des.EncryptBlock(block, 4, res);
        // Split in the same order as packed, high byte first, so that deciphering returns the
        // original byte sequence.
        for (char16_t ch : res) {
            out.push_back(static_cast<char>(ch >> 8));
            out.push_back(static_cast<char>(ch & 0xFF));
        }
    }
    // A last partial block is not ciphered.
    out.append(in, pos, std::string::npos);
}

// No padding is removed: the plain text has the length of data, including any filler its writer
// added.
bool DESDecryptString(const std::string& data, const std::string& key, std::string& plain) {
    TFileDES des(key, TFileDES::ModeDecrypt);
    return des.DecryptStr(data, plain);
}

std::string Md5HexUpper(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A failed digest throws, which DecryptCheckedText turns into -1.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // The high half comes first, so 0xAF is written "AF". The 16 digest bytes give the 32
        // characters that DecryptCheckedText cuts off.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}

// data is 32 characters of digest followed by the ciphered body. Returns 0 on success, 2 when the
// digest differs, 3 when deciphering is refused, -1 on an exception during the check and 6 on one
// during deciphering. plain is not touched for 2 and -1.
int DecryptCheckedText(const std::string& data, const std::string& key, std::string& plain) {
    std::string body;
    try {
        const std::string digest = data.substr(0, 32);
        // substr throws when it starts past the end, so short data gets an empty body; its
        // incomplete digest then cannot match and the result is 2.
        body = data.size() > 32 ? data.substr(32) : std::string();
        // The digest covers the body while still ciphered, and the comparison is case-sensitive: a
        // digest in lower-case letters does not match.
        if (Md5HexUpper(body) != digest) return 2;
    } catch (...) {
        return -1;
    }
    // A separate try block, so that the return value tells which stage threw.
    try {
        return DESDecryptString(body, key, plain) ? 0 : 3;
    } catch (...) {
        return 6;
    }
}

}  // namespace qwt
