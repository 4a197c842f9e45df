// DES (published vectors, key padding, the partial last block, the direction it was made for) and
// the checked text's result codes.
#include <gtest/gtest.h>

#include <string>

#include "kernel/rtl/descrypt.h"
#include "kernel/rtl/text.h"

using namespace qwt;

namespace {
std::string hexToBytes(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
std::string bytesToHex(const std::string& b) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : b) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}
// A key text whose characters carry the given byte values.
std::string keyOfBytes(const std::string& hex) {
    std::u32string k;
    for (unsigned char c : hexToBytes(hex)) k.push_back(c);
    return fromU32(k);
}
}  // namespace

TEST(DesCipher, PublishedVectors) {
    struct Case { const char* key; const char* plain; const char* cipher; };
    const Case cases[] = {
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},  // FIPS 81 ECB example
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},  // NBS variable plaintext
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},  // NBS variable key
    };
    for (const auto& c : cases) {
        TFileDES enc(keyOfBytes(c.key), TFileDES::ModeEncrypt);
        std::string out;
        ASSERT_TRUE(enc.EncryptStr(hexToBytes(c.plain), out));
        EXPECT_EQ(bytesToHex(out), c.cipher) << c.key;
        std::string back;
        ASSERT_TRUE(DESDecryptString(out, keyOfBytes(c.key), back));
        EXPECT_EQ(bytesToHex(back), c.plain);
    }
}

TEST(DesCipher, KeyPaddingPartialBlockAndMode) {
    // A short key is padded with "?", characters after the eighth are ignored.
    EXPECT_EQ(TSubKey("abc").NormalisedKey(), "abc?????");
    EXPECT_EQ(TSubKey("abcdefghXYZ").NormalisedKey(), "abcdefgh");
    std::string a, b;
    TFileDES("abc", 1).EncryptStr("12345678", a);
    TFileDES("abc?????", 1).EncryptStr("12345678", b);
    EXPECT_EQ(a, b);
    // 13 bytes: the first 8 are ciphered, the last 5 pass unchanged.
    std::string c13;
    TFileDES("Key12345", 1).EncryptStr("ABCDEFGHtail5", c13);
    EXPECT_EQ(c13.substr(8), "tail5");
    EXPECT_NE(c13.substr(0, 8), "ABCDEFGH");
    // Made for encryption, the object refuses to decrypt and leaves the output alone.
    std::string plain = "untouched";
    EXPECT_FALSE(TFileDES("k", 1).DecryptStr(c13, plain));
    EXPECT_EQ(plain, "untouched");
}

TEST(CheckedText, ResultCodes) {
    const std::string key = "AbCdEf12345678";
    std::string body;
    TFileDES(key, 1).EncryptStr("<VERSION>V3.1.102</VERSION>", body);
    const std::string good = Md5HexUpper(body) + body;
    std::string plain;
    EXPECT_EQ(DecryptCheckedText(good, key, plain), 0);
    EXPECT_EQ(plain, "<VERSION>V3.1.102</VERSION>");
    // A digest in lower case or a changed body does not match.
    EXPECT_EQ(DecryptCheckedText(lowerCase(Md5HexUpper(body)) + body, key, plain), 2);
    EXPECT_EQ(DecryptCheckedText(Md5HexUpper(body) + body + "x", key, plain), 2);
    // Exactly 32 characters: an empty body.
    plain = "x";
    EXPECT_EQ(DecryptCheckedText(Md5HexUpper(""), key, plain), 0);
    EXPECT_EQ(plain, "");
    EXPECT_EQ(DecryptCheckedText(std::string(32, 'A'), key, plain), 2);
}
