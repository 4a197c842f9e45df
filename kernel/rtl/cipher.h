#pragma once
// The file cipher of the host's base functions, the file-cipher tool and the stored secrets (one copy):
// AES-256-GCM, key = SHA-256 of the key text's UTF-8 bytes, a random 12-byte nonce per file.
// File layout: "QWTC", version byte 1, nonce (12), cipher text, tag (16); magic, version and
// nonce are authenticated too. Also the stored secret texts (48 hex characters for up to 16
// bytes of plain text).
#include <cstdint>
#include <string>

namespace qwt {

// Both write the target through a temporary file beside it and rename it into place, so a
// failure (unreadable source, wrong key, damaged or foreign file) leaves no target behind and an
// existing target untouched. error (optional) gets a short reason in Chinese; never the key.
// The encipher reads the source whole and writes as EncryptBytesToFile does.
bool EncryptFileWithKey(const std::string& source, const std::string& target, const std::string& keyText,
                        std::string* error = nullptr);
bool DecryptFileWithKey(const std::string& source, const std::string& target, const std::string& keyText,
                        std::string* error = nullptr);

// Enciphers plain, held in memory, into target as SavePrivateFile writes a file (0600, a
// temporary beside it synced and renamed into place, the folder synced): the text never reaches
// the disk in the clear, and a failure leaves an existing target whole. error as above.
bool EncryptBytesToFile(const std::string& plain, const std::string& target, const std::string& keyText,
                        std::string* error = nullptr);

// Deciphers a whole file into out, nothing written to disk: false with out untouched for an
// unreadable source, a plain text longer than maxPlain bytes (refused before anything is read), a
// wrong key or a damaged or foreign file; error as above. One decipher serves all three forms.
bool DecryptFileToBytes(const std::string& source, const std::string& keyText, std::uint64_t maxPlain,
                        std::string& out, std::string* error = nullptr);

// In-memory forms of the same layout.
bool EncryptBytes(const std::string& plain, const std::string& keyText, std::string& out);
bool DecryptBytes(const std::string& data, const std::string& keyText, std::string& out);

// Secret texts: upper-case hex of a 24-byte record (3 random bytes, length, plain text, zero
// padding, 4 check bytes of SHA-256) enciphered with AES-256 blocks at offsets 0 and 8; plain
// texts longer than 16 bytes give longer texts (blocks every 8 bytes). Decoding fails on a wrong
// key or any text that is not ours.
bool EncodeSecret(const std::string& plain, const std::string& keyText, std::string& out);
bool DecodeSecret(const std::string& stored, const std::string& keyText, std::string& out);

// AES in ECB mode over whole 16-byte blocks, no padding of its own; the key is 16 or 32 bytes
// (AES-128 or AES-256). False when the sizes are wrong or the cipher fails.
bool AesEcb(const std::string& data, const std::string& key, bool encrypt, std::string& out);
// PKCS#7 padding of block ciphers: Pad adds 1 to 16 bytes, each holding their count (a whole
// block when the size is already a multiple of 16); Unpad removes it and answers false, leaving
// the data as it was, when the data does not end in such padding.
void Pkcs7Pad(std::string& data);
bool Pkcs7Unpad(std::string& data);

}  // namespace qwt
