#include "kernel/rtl/cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

constexpr char kMagic[4] = {'Q', 'W', 'T', 'C'};
constexpr unsigned char kVersion = 1;
constexpr std::size_t kHeaderSize = 5;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kChunk = 64 * 1024;

using Key = std::array<unsigned char, 32>;

// A SHA-256 digest is 32 bytes, just what AES-256 needs, so key texts of any length work. Changing
// this would make existing files and secrets unreadable.
Key deriveKey(const std::string& keyText) {
    Key k{};
    SHA256(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(), k.data());
    return k;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Callers join this to false with the comma operator, so one return both records the reason and
// reports failure.
void setError(std::string* error, const char* text) {
    if (error) *error = text;
}

// A temporary file beside the target; removed unless committed.
class TempTarget {
public:
    // mkstemp picks an unused name and creates the file; the stream then reopens it by name, so
    // the descriptor is not needed. An empty path_ means there is no file to remove.
    explicit TempTarget(const std::string& target) : target_(target) {
        path_ = target + ".XXXXXX";
        int fd = mkstemp(path_.data());
        if (fd >= 0) {
            ::close(fd);
            out_.open(path_, std::ios::binary | std::ios::trunc);
        } else {
            path_.clear();
        }
    }
    ~TempTarget() {
        if (!path_.empty()) {
            out_.close();
            std::remove(path_.c_str());
        }
    }
    bool ok() const { return !path_.empty() && out_.good(); }
    std::ofstream& stream() { return out_; }
    bool commit() {
        // Closing flushes the buffered bytes, so a full disk may show up only here; the check
        // before the rename keeps a short file from replacing the target.
        out_.close();
        if (out_.fail()) return false;
        if (!RenameIntoPlace(path_, target_)) return false;
        // Disarms the destructor; after a failure above, path_ stays set and the file is removed.
        path_.clear();
        return true;
    }

private:
    std::string target_;
    std::string path_;
    std::ofstream out_;
};

// Initialises in two steps: the nonce length can be set only once the cipher is chosen, and has to
// be set before the nonce is handed over.
bool initGcm(EVP_CIPHER_CTX* ctx, bool encrypt, const Key& key, const unsigned char* nonce) {
    auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    return init(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
           init(ctx, nullptr, nullptr, key.data(), nonce) == 1;
}

std::array<unsigned char, kHeaderSize + kNonceSize> makeHeader(const unsigned char* nonce) {
    std::array<unsigned char, kHeaderSize + kNonceSize> h{};
    std::memcpy(h.data(), kMagic, 4);
    h[4] = kVersion;
    std::memcpy(h.data() + kHeaderSize, nonce, kNonceSize);
    return h;
}

constexpr char kNotOurs[] = "文件不是加密文件或已损坏";

// The one decipher of the layout, over whatever holds the enciphered form: read(n) gives the next
// n bytes (null when they are not there), write(p, n) takes the plain bytes chunk by chunk as they
// come. Nothing written counts until the answer is true: the tag is checked after the last chunk.
template <class Read, class Write>
bool decipher(std::uint64_t size, const std::string& keyText, Read&& read, Write&& write, std::string* error) {
    const std::size_t head = kHeaderSize + kNonceSize;
    if (size < head + kTagSize) return setError(error, kNotOurs), false;
    const unsigned char* header = read(head);
    if (!header || std::memcmp(header, kMagic, 4) != 0 || header[4] != kVersion)
        return setError(error, kNotOurs), false;
    Key key = deriveKey(keyText);
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || !initGcm(ctx.get(), false, key, header + kHeaderSize) ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, header, static_cast<int>(head)) != 1)
        return setError(error, "解密失败"), false;
    std::vector<unsigned char> res(kChunk + 16);
    for (std::uint64_t body = size - head - kTagSize; body > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(body, kChunk));
        const unsigned char* chunk = read(n);
        if (!chunk || EVP_DecryptUpdate(ctx.get(), res.data(), &len, chunk, static_cast<int>(n)) != 1 ||
            !write(res.data(), static_cast<std::size_t>(len)))
            return setError(error, "解密失败"), false;
        body -= n;
    }
    unsigned char tag[kTagSize], tail[16];
    const unsigned char* stored = read(kTagSize);
    if (!stored) return setError(error, "密钥错误或文件已损坏"), false;
    std::memcpy(tag, stored, kTagSize);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), tail, &len) != 1)
        return setError(error, "密钥错误或文件已损坏"), false;
    return true;
}

// Reads a file's bytes for decipher, a chunk at a time.
class FileChunks {
public:
    explicit FileChunks(std::istream& in) : in_(in), buf_(kChunk) {}
    const unsigned char* operator()(std::size_t n) {
        in_.read(reinterpret_cast<char*>(buf_.data()), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(in_.gcount()) == n ? buf_.data() : nullptr;
    }

private:
    std::istream& in_;
    std::vector<unsigned char> buf_;  // at least kChunk, the largest piece asked for
};

// Opens a file to decipher; its size, or false with the refusal set.
bool openSource(const std::string& source, std::ifstream& in, std::uint64_t& size, std::string* error) {
    std::error_code ec;
    size = std::filesystem::file_size(source, ec);
    in.open(source, std::ios::binary);
    if (ec || !in) return setError(error, "源文件无法读取"), false;
    return true;
}

// The one encipher of the layout; out is set only on success.
bool encipher(const std::string& plain, const std::string& keyText, std::string& out, std::string* error) {
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, sizeof nonce) != 1) return setError(error, "随机数生成失败"), false;
    Key key = deriveKey(keyText);
    Ctx ctx(EVP_CIPHER_CTX_new());
    auto header = makeHeader(nonce);
    int len = 0;
    if (!ctx || !initGcm(ctx.get(), true, key, nonce) ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, header.data(), static_cast<int>(header.size())) != 1)
        return setError(error, "加密失败"), false;
    std::string res(header.begin(), header.end());
    res.resize(header.size() + plain.size() + kTagSize);
    auto* p = reinterpret_cast<unsigned char*>(res.data()) + header.size();
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    // In chunks: the cipher counts in int, a file may be larger. GCM gives out what it takes.
    for (std::size_t at = 0; at < plain.size();) {
        const std::size_t n = std::min(plain.size() - at, kChunk);
        if (EVP_EncryptUpdate(ctx.get(), p + at, &len, in + at, static_cast<int>(n)) != 1 ||
            static_cast<std::size_t>(len) != n)
            return setError(error, "加密失败"), false;
        at += n;
    }
    unsigned char tail[16];
    if (EVP_EncryptFinal_ex(ctx.get(), tail, &len) != 1 || len != 0 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), p + plain.size()) != 1)
        return setError(error, "加密失败"), false;
    out = std::move(res);
    return true;
}

}  // namespace

bool EncryptFileWithKey(const std::string& source, const std::string& target, const std::string& keyText,
                        std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    std::ifstream in(source, std::ios::binary);
    std::string plain;
    if (!ec && in) {
        plain.resize(static_cast<std::size_t>(size));
        in.read(plain.data(), static_cast<std::streamsize>(size));
    }
    if (ec || !in || static_cast<std::uint64_t>(in.gcount()) != size) return setError(error, "源文件无法读取"), false;
    return EncryptBytesToFile(plain, target, keyText, error);
}

bool EncryptBytesToFile(const std::string& plain, const std::string& target, const std::string& keyText,
                        std::string* error) {
    std::string data;
    if (!encipher(plain, keyText, data, error)) return false;
    if (!SavePrivateFile(target, data)) return setError(error, "目标文件无法写入"), false;
    return true;
}

bool DecryptFileWithKey(const std::string& source, const std::string& target, const std::string& keyText,
                        std::string* error) {
    std::ifstream in;
    std::uint64_t size = 0;
    if (!openSource(source, in, size, error)) return false;
    // A foreign file is refused before any target is made.
    if (size < kHeaderSize + kNonceSize + kTagSize) return setError(error, kNotOurs), false;
    TempTarget tmp(target);
    if (!tmp.ok()) return setError(error, "目标文件无法写入"), false;
    auto write = [&tmp](const unsigned char* p, std::size_t n) {
        tmp.stream().write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
        return static_cast<bool>(tmp.stream());
    };
    if (!decipher(size, keyText, FileChunks(in), write, error)) return false;
    if (!tmp.commit()) return setError(error, "目标文件无法写入"), false;
    return true;
}

bool DecryptFileToBytes(const std::string& source, const std::string& keyText, std::uint64_t maxPlain,
                        std::string& out, std::string* error) {
    std::ifstream in;
    std::uint64_t size = 0;
    if (!openSource(source, in, size, error)) return false;
    const std::uint64_t overhead = kHeaderSize + kNonceSize + kTagSize;
    if (size >= overhead && size - overhead > maxPlain) {
        if (error) *error = "解密后的内容超过上限（" + std::to_string(maxPlain) + "字节）";
        return false;
    }
    std::string plain;
    if (size >= overhead) plain.reserve(static_cast<std::size_t>(size - overhead));
    auto write = [&plain](const unsigned char* p, std::size_t n) {
        plain.append(reinterpret_cast<const char*>(p), n);
        return true;
    };
    if (!decipher(size, keyText, FileChunks(in), write, error)) return false;
    out = std::move(plain);
    return true;
}

bool EncryptBytes(const std::string& plain, const std::string& keyText, std::string& out) {
    return encipher(plain, keyText, out, nullptr);
}

bool DecryptBytes(const std::string& data, const std::string& keyText, std::string& out) {
    const auto* at = reinterpret_cast<const unsigned char*>(data.data());
    const auto* end = at + data.size();
    auto read = [&at, end](std::size_t n) -> const unsigned char* {
        if (static_cast<std::size_t>(end - at) < n) return nullptr;
        const unsigned char* p = at;
        at += n;
        return p;
    };
    std::string plain;
    if (data.size() >= kHeaderSize + kNonceSize + kTagSize)
        plain.reserve(data.size() - kHeaderSize - kNonceSize - kTagSize);
    auto write = [&plain](const unsigned char* p, std::size_t n) {
        plain.append(reinterpret_cast<const char*>(p), n);
        return true;
    };
    if (!decipher(data.size(), keyText, read, write, nullptr)) return false;
    out = std::move(plain);
    return true;
}

// --- Secret texts ---------------------------------------------------------------------------

namespace {

constexpr std::size_t kSaltSize = 3;
constexpr std::size_t kCheckSize = 4;

// Replaces 16 bytes in place, so that many must follow the pointer. The 32-byte key makes AesEcb
// choose AES-256.
bool ecbBlock(const Key& key, bool encrypt, unsigned char* block) {
    std::string out;
    if (!AesEcb(std::string(reinterpret_cast<const char*>(block), 16),
                std::string(reinterpret_cast<const char*>(key.data()), key.size()), encrypt, out))
        return false;
    std::memcpy(block, out.data(), 16);
    return true;
}

// Overlapping blocks every 8 bytes spread every byte over the whole record.
bool scramble(const Key& key, bool encrypt, std::vector<unsigned char>& rec) {
    // Needs a size that is a multiple of 8 and at least 16: 24 bytes give 2 blocks, 32 bytes give
    // 3.
    std::size_t blocks = (rec.size() - 16) / 8 + 1;
    for (std::size_t i = 0; i < blocks; ++i) {
        // Each block enciphers half of the previous block's output again, so decoding has to undo
        // them from last to first.
        std::size_t at = encrypt ? i * 8 : (blocks - 1 - i) * 8;
        if (!ecbBlock(key, encrypt, rec.data() + at)) return false;
    }
    return true;
}

// Hashes all but the last four bytes, where the result is kept. The record must be in the clear:
// encoding calls this before scrambling, decoding after undoing it.
void checkBytes(const std::vector<unsigned char>& rec, unsigned char* out) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(rec.data(), rec.size() - kCheckSize, digest);
    std::memcpy(out, digest, kCheckSize);
}

}  // namespace

bool EncodeSecret(const std::string& plain, const std::string& keyText, std::string& out) {
    if (plain.size() > 255) return false;
    std::size_t need = kSaltSize + 1 + plain.size() + kCheckSize;
    // Rounds up to a multiple of 8 for the overlapping blocks: 16 bytes of text need 3 + 1 + 16 +
    // 4 = 24, while 17 need 25 and get 32.
    std::size_t size = std::max<std::size_t>(24, (need + 7) / 8 * 8);
    std::vector<unsigned char> rec(size, 0);
    if (RAND_bytes(rec.data(), kSaltSize) != 1) return false;
    rec[kSaltSize] = static_cast<unsigned char>(plain.size());
    std::memcpy(rec.data() + kSaltSize + 1, plain.data(), plain.size());
    checkBytes(rec, rec.data() + size - kCheckSize);
    if (!scramble(deriveKey(keyText), true, rec)) return false;
    out = HexUpper(std::string_view(reinterpret_cast<const char*>(rec.data()), rec.size()));
    return true;
}

bool DecodeSecret(const std::string& stored, const std::string& keyText, std::string& out) {
    // 48 hex digits are the 24-byte minimum, and 16 digits are the 8-byte step scramble relies on.
    if (stored.size() < 48 || stored.size() % 16 != 0) return false;
    std::string bytes;
    if (!HexDecode(stored, bytes)) return false;
    std::vector<unsigned char> rec(bytes.begin(), bytes.end());
    if (!scramble(deriveKey(keyText), false, rec)) return false;
    unsigned char check[kCheckSize];
    checkBytes(rec, check);
    std::size_t len = rec[kSaltSize];
    // A wrong key leaves noise, which the check bytes catch. The length test keeps the copy out of
    // the check bytes: a 24-byte record allows at most 16.
    if (std::memcmp(check, rec.data() + rec.size() - kCheckSize, kCheckSize) != 0 ||
        kSaltSize + 1 + len + kCheckSize > rec.size())
        return false;
    out.assign(reinterpret_cast<const char*>(rec.data()) + kSaltSize + 1, len);
    return true;
}

bool AesEcb(const std::string& data, const std::string& key, bool encrypt, std::string& out) {
    if (data.size() % 16 != 0 || (key.size() != 16 && key.size() != 32)) return false;
    Ctx ctx(EVP_CIPHER_CTX_new());
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : EVP_aes_256_ecb();
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                  nullptr, encrypt ? 1 : 0) != 1)
        return false;
    // With padding left on, encryption would add a block, and decryption would look for padding in
    // the last block and strip it.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::string res(data.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(res.data()), &n1,
                         reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(res.data()) + n1, &n2) != 1)
        return false;
    res.resize(static_cast<std::size_t>(n1 + n2));
    out = std::move(res);
    return true;
}

void Pkcs7Pad(std::string& data) {
    // 13 bytes get three bytes of value 3; 16 bytes get sixteen of value 16, so Pkcs7Unpad finds a
    // count in either case.
    const std::size_t pad = 16 - data.size() % 16;
    data.append(pad, static_cast<char>(pad));
}

bool Pkcs7Unpad(std::string& data) {
    if (data.empty()) return false;
    const auto pad = static_cast<unsigned char>(data.back());
    // The count is checked against the data size before it is used to step back from the end.
    if (pad < 1 || pad > 16 || data.size() < pad) return false;
    for (std::size_t i = data.size() - pad; i < data.size(); ++i)
        if (static_cast<unsigned char>(data[i]) != pad) return false;
    data.resize(data.size() - pad);
    return true;
}

}  // namespace qwt
