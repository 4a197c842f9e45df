#pragma once
// DES (the published cipher, one byte per bit) for short configuration texts, and the checked
// text: 32 upper-case hexadecimal MD5 digits of the body followed by the DES-ECB body.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qwt {

// Text cut to Width characters, then padded with Pad (one blank when empty) on the right or the
// left until it is at least Width characters long. Characters are code points.
void PadText(const std::string& text, const std::string& pad, int width, bool atRight, std::string& result);

// The sixteen 48-bit round keys of a key text: the text cut or padded with "?" to 8 characters,
// the low byte of each character giving 8 key bits, most significant bit first.
class TSubKey {
public:
    explicit TSubKey(const std::string& key);
    const std::string& Key() const { return key_; }
    const std::string& NormalisedKey() const { return normalised_; }
    const std::array<std::uint8_t, 48>& Round(int i) const { return rounds_[static_cast<std::size_t>(i)]; }

private:
    std::string key_;
    std::string normalised_;
    std::array<std::array<std::uint8_t, 48>, 16> rounds_{};  // round 1 at index 0
};

// One DES engine. A block is four 16-bit characters, most significant bit first.
class TDes {
public:
    explicit TDes(const std::string& key);
    void EncryptBlock(const std::u16string& block, int count, std::u16string& result);
    void DecryptBlock(const std::u16string& block, int count, std::u16string& result);

private:
    void run(const std::u16string& block, int count, bool decrypt, std::u16string& result);
    std::string key_;
    std::unique_ptr<TSubKey> subKey_;  // owned
};

// The string cipher: full 8-byte blocks in ECB, a last partial block copied unchanged.
class TFileDES {
public:
    static constexpr std::uint8_t ModeEncrypt = 1;
    static constexpr std::uint8_t ModeDecrypt = 0;

    TFileDES(const std::string& key, std::uint8_t mode);
    // False at once when not made for decryption; Plain is then left untouched.
    bool DecryptStr(const std::string& data, std::string& plain);
    // The encrypt direction exists for symmetry; nothing in the library calls it.
    bool EncryptStr(const std::string& data, std::string& cipher);

private:
    void process(const std::string& in, bool decrypt, std::string& out);
    std::string key_;
    std::uint8_t mode_;
    bool ok_ = true;
};

bool DESDecryptString(const std::string& data, const std::string& key, std::string& plain);

// 0 decrypted, 2 digest mismatch, 3 decryption refused, 6 exception while decrypting, -1 other.
int DecryptCheckedText(const std::string& data, const std::string& key, std::string& plain);

// Upper-case hexadecimal MD5 of bytes.
std::string Md5HexUpper(const std::string& bytes);

}  // namespace qwt
