/*
 * Loads the secret from its file, or makes and publishes one when the file is absent, and
 * stretches a secret into keys by chained HMAC. Loading reads first, generates only if nothing is
 * there, and reads again when another process published in between, so callers agree on one
 * secret. Derivation touches no file and depends on its arguments alone.
 */
#include "kernel/rtl/installsecret.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {
namespace {

// What the file holds, or nothing when there is no file; throws when it cannot be read or is
// not a secret.
bool readSecret(const std::string& file, std::string& out) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // Only a missing file may lead to a new secret; any other error throws, or a secret that
        // merely cannot be reached would count as absent.
        if (errno == ENOENT) return false;
        throw std::runtime_error("无法读取本机密钥文件[" + file + "]：" + std::strerror(errno));
    }
    // Checked before reading, so a file of the wrong size or kind is reported as damaged.
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != kInstallationSecretSize)
        throw std::runtime_error("本机密钥文件[" + file + "]已损坏，请从备份恢复该文件");
    std::ifstream in(file, std::ios::binary);
    if (in) out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in || out.size() != kInstallationSecretSize)
        throw std::runtime_error("无法读取本机密钥文件[" + file + "]");
    // A copy restored from elsewhere may have come with a mode of its own.
    MakeFilePrivate(file);
    return true;
}

}  // namespace

std::string LoadInstallationSecret(const std::string& file) {
    std::string secret;
    if (readSecret(file, secret)) return secret;
    const std::string folder = std::filesystem::path(file).parent_path().string();
    if (!folder.empty() && !MakePrivateFolder(folder))
        throw std::runtime_error("无法创建用户数据目录[" + folder + "]：" + std::strerror(errno));
    std::string fresh(kInstallationSecretSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), static_cast<int>(fresh.size())) != 1)
        throw std::runtime_error("无法生成本机密钥：系统随机数不可用");
    // 1 means our bytes are in place, 0 that a file was already there, and a negative result is a
    // failure.
    const int placed = PublishPrivateFile(file, fresh);
    if (placed < 0) throw std::runtime_error("无法写入本机密钥文件[" + file + "]：" + std::strerror(errno));
    if (placed == 1) return fresh;
    // Another process made it first: its secret is the installation's.
    if (!readSecret(file, secret)) throw std::runtime_error("无法读取本机密钥文件[" + file + "]");
    return secret;
}

// Each block is the HMAC of the previous block, purpose and a counter from 1. 40 bytes take two
// 32-byte blocks, cut to 40 and returned as 80 characters.
std::string DeriveInstallationKey(std::string_view secret, std::string_view purpose, std::size_t bytes) {
    std::string okm;
    std::string previous;
    for (unsigned char counter = 1; okm.size() < bytes; ++counter) {
        // The one-byte counter wraps to 0 after 255 blocks, which limits a key to 8160 bytes.
        if (counter == 0) throw std::length_error("密钥长度超出范围");
        std::string message = previous;
        message.append(purpose);
        message += static_cast<char>(counter);
        unsigned char block[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
                  reinterpret_cast<const unsigned char*>(message.data()), message.size(), block, &length))
            throw std::runtime_error("密钥派生失败");
        previous.assign(reinterpret_cast<const char*>(block), length);
        okm += previous;
    }
    okm.resize(bytes);
    return HexUpper(okm);
}

}  // namespace qwt
