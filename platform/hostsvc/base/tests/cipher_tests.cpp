/*
 * Checks that enciphered files can be read back by TBaseFuncs, by the free functions that work on
 * bytes, and by a command-line tool. A typical test writes plain text into the scratch folder,
 * enciphers it, then deciphers and compares, or spoils the enciphered bytes and expects a refusal.
 * A refused call has to leave the target file as it was, and DecryptToBuffer has to empty its
 * output as well. The last test covers short secret texts stored as hex, which use a key held by
 * the TBaseFuncs object.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/rtl/cipher.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "support.h"

using namespace qwt;
using namespace qwt::hostsvc;
using qwt::hostsvc::test::ScratchTest;

namespace {

// GoogleTest builds a new fixture for each test, so a decrypt limit or secret key set on funcs in
// one test does not reach the next.
class CipherTest : public ScratchTest {
protected:
    ComPtr<TBaseFuncs> funcs;
    void SetUp() override {
        ScratchTest::SetUp();
        funcs = makeCom<TBaseFuncs>(dir());
    }
    // The length 13 is given because the text holds a NUL: four Chinese characters of 3 bytes
    // each, plus the NUL. Without it the literal would stop after 6 bytes. In all, plain is
    // 200,013 bytes.
    std::string plain = std::string("配置\0文件", 13) + std::string(200000, 'x');  // crosses chunk limits
};

TEST_F(CipherTest, RoundTripForBothFlagsAndEmptyFiles) {
    for (int flag : {0, 1}) {
        writeFile(path("p.ini"), plain);
        ASSERT_TRUE(funcs->CommonEncryptFile(path("p.ini"), path("p.dat"), "文件密钥", flag));
        std::string enc = readFile(path("p.dat"));
        EXPECT_EQ(enc.substr(0, 5), std::string("QWTC\x01", 5));
        // Enciphering adds a fixed 33 bytes, so 200,013 become 200,046.
        EXPECT_EQ(enc.size(), plain.size() + 5 + 12 + 16);
        EXPECT_EQ(enc.find("xxxxxxxx"), std::string::npos);
        ASSERT_TRUE(funcs->DecryptFile(path("p.dat"), path("back.ini"), "文件密钥", flag));
        EXPECT_EQ(readFile(path("back.ini")), plain);
        std::string inMemory;
        ASSERT_TRUE(funcs->DecryptToBuffer(path("p.dat"), "文件密钥", flag, inMemory));
        EXPECT_EQ(inMemory, plain);
        // DecryptBytes takes no flag yet has to read the output of both rounds, so the flag must
        // not change what is needed to decipher.
        EXPECT_TRUE(DecryptBytes(enc, "文件密钥", inMemory));
        EXPECT_EQ(inMemory, plain);
    }
    writeFile(path("empty"), "");
    ASSERT_TRUE(funcs->CommonEncryptFile(path("empty"), path("empty.dat"), "k", 0));
    ASSERT_TRUE(funcs->DecryptFile(path("empty.dat"), path("empty.out"), "k", 0));
    EXPECT_EQ(readFile(path("empty.out")), "");
    // Success with an empty result must still overwrite the caller's string.
    std::string none = "stale";
    ASSERT_TRUE(funcs->DecryptToBuffer(path("empty.dat"), "k", 0, none));
    EXPECT_EQ(none, "");
    // In place: source and target the same file.
    writeFile(path("same"), "abc");
    // The source has to be read before the target is replaced; truncating the target first would
    // lose the text.
    ASSERT_TRUE(funcs->CommonEncryptFile(path("same"), path("same"), "k", 0));
    ASSERT_TRUE(funcs->DecryptFile(path("same"), path("same"), "k", 0));
    EXPECT_EQ(readFile(path("same")), "abc");
}

TEST_F(CipherTest, WrongKeyTamperedOrForeignFilesFailWithoutWritingTheTarget) {
    writeFile(path("p.ini"), plain);
    ASSERT_TRUE(funcs->CommonEncryptFile(path("p.ini"), path("p.dat"), "right", 0));
    std::string enc = readFile(path("p.dat"));

    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
    };
    // Each copy gets one bit flipped in a different part: index 6 falls in the 12 bytes after the
    // 5-byte prefix, index 100 in the body that starts at 17, and the last index in the closing
    // 16.
    std::string flippedBody = enc, flippedTag = enc, flippedNonce = enc;
    flippedBody[100] ^= 1;
    flippedTag[enc.size() - 1] ^= 0x80;
    flippedNonce[6] ^= 1;
    const Case cases[] = {
        {"wrong key", enc, "wrong"},
        {"body byte", flippedBody, "right"},
        {"tag byte", flippedTag, "right"},
        {"nonce byte", flippedNonce, "right"},
        {"truncated", enc.substr(0, enc.size() - 1), "right"},
        {"plain file", plain, "right"},
        {"too short", "QWTC", "right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("in.dat"), c.bytes);
        EXPECT_FALSE(funcs->DecryptFile(path("in.dat"), path("out.ini"), c.key, 0));
        EXPECT_FALSE(exists(path("out.ini")));
        // DecryptDbcFile reports by number, with 0 for success, unlike its bool neighbours. The
        // rounds can share out.ini because none of them may create it.
        EXPECT_NE(funcs->DecryptDbcFile(path("in.dat"), path("out.ini"), c.key), 0);
        EXPECT_FALSE(exists(path("out.ini")));
        std::string out = "stale";
        EXPECT_FALSE(funcs->DecryptToBuffer(path("in.dat"), c.key, 0, out));
        EXPECT_EQ(out, "") << "nothing of a refused file is handed on";
        EXPECT_FALSE(DecryptBytes(c.bytes, c.key, out));
    }
    // An existing target stays as it was.
    writeFile(path("keep.ini"), "old");
    EXPECT_FALSE(funcs->DecryptFile(path("p.dat"), path("keep.ini"), "wrong", 0));
    EXPECT_EQ(readFile(path("keep.ini")), "old");
    // The same file and target succeed with the right key, which ties the refusal above to the
    // key.
    EXPECT_EQ(funcs->DecryptDbcFile(path("p.dat"), path("keep.ini"), "right"), 0);
    EXPECT_EQ(readFile(path("keep.ini")), plain);
    // No temporary files are left beside the targets.
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir())) count += e.path().filename().string().rfind("keep.ini.", 0) == 0;
    EXPECT_EQ(count, 0);
}

TEST_F(CipherTest, TextEncipheredFromMemoryIsReadBackByTheDecipherAndWrittenPrivately) {
    for (int flag : {0, 1}) {
        // The target exists beforehand, so the size and mode checks below hold for a replaced file
        // and not just for a new one.
        writeFile(path("m.dat"), "old content");
        ASSERT_TRUE(funcs->EncryptBufferToFile(plain, path("m.dat"), "文件密钥", flag));
        const std::string enc = readFile(path("m.dat"));
        EXPECT_EQ(enc.substr(0, 5), std::string("QWTC\x01", 5));
        EXPECT_EQ(enc.size(), plain.size() + 5 + 12 + 16);
        EXPECT_EQ(enc.find("xxxxxxxx"), std::string::npos);
        std::string back;
        ASSERT_TRUE(funcs->DecryptToBuffer(path("m.dat"), "文件密钥", flag, back));
        EXPECT_EQ(back, plain);
        // The mask keeps the nine read, write and execute bits, which must come to 0600.
        EXPECT_EQ(std::filesystem::status(path("m.dat")).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    ASSERT_TRUE(funcs->EncryptBufferToFile("", path("empty.dat"), "k", 0));
    std::string none = "stale";
    ASSERT_TRUE(funcs->DecryptToBuffer(path("empty.dat"), "k", 0, none));
    EXPECT_EQ(none, "");
}

TEST_F(CipherTest, RefusedEncipherLeavesTheOldTargetWholeAndSaysWhy) {
    writeFile(path("p.ini"), plain);
    ASSERT_TRUE(funcs->CommonEncryptFile(path("p.ini"), path("keep.dat"), "k", 0));
    // The whole enciphered file is kept, so that a partial overwrite would show as well as a full
    // one.
    const std::string before = readFile(path("keep.dat"));
    // The place of the target's temporary taken by a folder: the target cannot be written.
    std::filesystem::create_directory(path(".keep.dat.saving"));
    std::string error;
    EXPECT_FALSE(EncryptBytesToFile("new", path("keep.dat"), "k", &error));
    EXPECT_EQ(error, "目标文件无法写入");
    EXPECT_FALSE(funcs->EncryptBufferToFile("new", path("keep.dat"), "k", 0));
    EXPECT_FALSE(funcs->CommonEncryptFile(path("p.ini"), path("keep.dat"), "k", 0));
    EXPECT_EQ(readFile(path("keep.dat")), before);
    // A folder that is not there makes nothing.
    EXPECT_FALSE(EncryptBytesToFile("new", path("none/x.dat"), "k", &error));
    EXPECT_EQ(error, "目标文件无法写入");
    EXPECT_FALSE(exists(path("none")));
}

TEST_F(CipherTest, MissingSourceFails) {
    EXPECT_FALSE(funcs->CommonEncryptFile(path("none"), path("x.dat"), "k", 0));
    EXPECT_FALSE(exists(path("x.dat")));
    std::string out;
    EXPECT_FALSE(funcs->DecryptToBuffer(path("none"), "k", 0, out));
}

TEST_F(CipherTest, InMemoryDecipherIsCappedAtThePlainSize) {
    writeFile(path("p.ini"), plain);
    ASSERT_TRUE(funcs->CommonEncryptFile(path("p.ini"), path("p.dat"), "k", 0));
    std::string out;
    // The limit is inclusive and counts deciphered bytes: 200,013 passes although the file itself
    // holds 200,046, and 200,012 is refused.
    funcs->SetDecryptLimit(plain.size());
    EXPECT_TRUE(funcs->DecryptToBuffer(path("p.dat"), "k", 0, out));
    EXPECT_EQ(out, plain);
    funcs->SetDecryptLimit(plain.size() - 1);
    EXPECT_FALSE(funcs->DecryptToBuffer(path("p.dat"), "k", 0, out));
    EXPECT_EQ(out, "");
    // The refusal says why, before a byte is deciphered.
    std::string error;
    EXPECT_FALSE(DecryptFileToBytes(path("p.dat"), "k", plain.size() - 1, out, &error));
    EXPECT_EQ(error, "解密后的内容超过上限（" + std::to_string(plain.size() - 1) + "字节）");
    // Here the size passes, so the key is what fails, and the message must tell the two refusals
    // apart.
    EXPECT_FALSE(DecryptFileToBytes(path("p.dat"), "wrong", plain.size(), out, &error));
    EXPECT_EQ(error, "密钥错误或文件已损坏");
}

TEST_F(CipherTest, ToolAndServiceReadEachOthersFiles) {
    const std::string tool = QWT_FILECIPHER_TOOL;
    writeFile(path("a.txt"), plain);
    ASSERT_EQ(std::system((tool + " enc '" + path("a.txt") + "' '" + path("a.dat") + "' 'tool key'").c_str()), 0);
    ASSERT_TRUE(funcs->DecryptFile(path("a.dat"), path("a.back"), "tool key", 0));
    EXPECT_EQ(readFile(path("a.back")), plain);

    ASSERT_TRUE(funcs->CommonEncryptFile(path("a.txt"), path("b.dat"), "svc key", 1));
    // A key argument of - makes the tool read the key from standard input. echo ends the key with
    // a newline, which the tool has to drop, since the file was enciphered without one.
    ASSERT_EQ(std::system(("echo 'svc key' | " + tool + " dec '" + path("b.dat") + "' '" + path("b.back") + "' -").c_str()), 0);
    EXPECT_EQ(readFile(path("b.back")), plain);

    EXPECT_NE(std::system((tool + " dec '" + path("b.dat") + "' '" + path("c.back") + "' 'bad key' 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(exists(path("c.back")));
    EXPECT_NE(std::system((tool + " 2>/dev/null").c_str()), 0);
}

TEST_F(CipherTest, SecretTextsAre48HexCharactersAndNeedTheirKey) {
    std::string stored, back;
    ASSERT_TRUE(funcs->EncodeSecretText("Pa55;w0rd-口令", stored));
    // The text is 16 bytes of UTF-8 and 48 hex digits are 24 bytes. The 40-byte text further down
    // gives 96 digits, or 48 bytes, so both texts grow by 8 bytes before hex doubles them.
    EXPECT_EQ(stored.size(), 48u);
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_TRUE(funcs->DecodeSecretText(stored, back));
    EXPECT_EQ(back, "Pa55;w0rd-口令");

    std::string again;
    ASSERT_TRUE(funcs->EncodeSecretText("Pa55;w0rd-口令", again));
    EXPECT_NE(again, stored) << "salted";

    std::string lower = stored;
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(funcs->DecodeSecretText(lower, back));

    std::string damaged = stored;
    // The last digit becomes another valid hex digit, so the refusal has to come from checking the
    // content and not from parsing the hex.
    damaged[47] = damaged[47] == '0' ? '1' : '0';
    for (const std::string& bad : {damaged, stored.substr(0, 32), std::string(48, 'Z'), std::string()}) {
        EXPECT_FALSE(funcs->DecodeSecretText(bad, back));
        EXPECT_TRUE(back.empty());
    }
    auto other = makeCom<TBaseFuncs>(dir());
    other->SetSecretKey("another key");
    EXPECT_FALSE(other->DecodeSecretText(stored, back));

    ASSERT_TRUE(funcs->EncodeSecretText(std::string(40, 'p'), stored));
    EXPECT_EQ(stored.size(), 96u);
    ASSERT_TRUE(funcs->DecodeSecretText(stored, back));
    EXPECT_EQ(back, std::string(40, 'p'));
}

}  // namespace
