// The host's start parameters: the text, its cipher, the hand-over file and the token request.
#include <dlfcn.h>
#include <openssl/evp.h>

#include <memory>
#include <regex>

#include "startseq_fixture.h"
#include "kernel/rtl/text.h"
#include "launcher/core/startparams.h"
#include "platform/win/ini.h"

namespace g4test {

using namespace qwt::launcher;

// The fallback text tells a missing key from one that is present but empty.
std::string G4ProgramFolder::runEnvValue() const {
    return qwt::win::ReadIniString(folder + "RunEnvironment.ini", "RunEnv", "3rdParams", "<none>");
}

namespace {

// AES-128 needs exactly these 16 bytes. A host test below deciphers with it what StartPortalHost
// wrote before the key setting is changed, so it must equal the launcher's default.
const char* const kG4Key = "Qz7#rLm2!vK9@pXe";

// Deciphers with OpenSSL's own padding, independently of the code under test.
std::string g4OpenSslDecrypt(const std::string& hex, const std::string& key) {
    std::string cipher;
    if (!qwt::HexDecode(hex, cipher)) return "<bad hex>";
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // OpenSSL may write up to a block more than its input while decrypting, hence the 16 spare
    // bytes.
    std::string out(cipher.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    // ECB takes no IV. OpenSSL is not told the key length and reads 16 bytes from key, so a
    // shorter key must not be passed.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           nullptr) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n1,
                          reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) != 1)
        return "<bad cipher>";
    // With padding on, the last block is held back for the final call: 17 plain bytes give 32
    // cipher bytes, then n1 = 16 and n2 = 1.
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

}  // namespace

TEST(G4StartParams, TextCarriesTheFirstArgumentUnchangedBetweenTheMarkers) {
    // The spaces at both ends belong to the format: the first is all that parts the token from
    // framecode.
    const std::string fixed = " framecode=A01;NeedSjNbglSvr=0;NeedRegNbglSvr=Nerver;debug=0; ";
    struct Case {
        std::string passThrough;
        std::string expected;
    } cases[] = {
        {"", "MicroAppCode=M9;Token=T0K" + fixed + "QXDKDJBEGINQXDKDJEND    --disable-gpu"},
        {"a b;c=d; e", "MicroAppCode=M9;Token=T0K" + fixed + "QXDKDJBEGINa b;c=d; eQXDKDJEND    --disable-gpu"},
    };
    // Semicolons, equals signs and spaces in the argument are not escaped, so only the two markers
    // show where it starts and ends.
    for (const auto& c : cases) EXPECT_EQ(BuildStartParams("M9", "T0K", c.passThrough), c.expected);
}

TEST(G4StartParams, CipherIsAes128EcbWithPkcs7OverGbkBytes) {
    // Lengths around the block size: a whole block of padding follows a full block.
    struct Case {
        std::string plain;
        // Two hex digits per byte of padded text: 15 bytes pad to 16 and give 32, while 16 pad to
        // 32 and give 64. Zero leaves the exact length unchecked.
        std::size_t hexLength;
    } cases[] = {{"x", 32}, {std::string(15, 'a'), 32}, {std::string(16, 'a'), 64}, {std::string(17, 'a'), 64},
                 {"地区A", 32}, {BuildStartParams("M9", "0123456789ABCDEF0123456789ABCDEF", "q w;e"), 0}};
    for (const auto& c : cases) {
        std::string hex;
        ASSERT_TRUE(EncryptStartParams(c.plain, kG4Key, hex));
        EXPECT_EQ(hex.size() % 32, 0u);
        if (c.hexLength) {
            EXPECT_EQ(hex.size(), c.hexLength) << c.plain;
        }
        EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]+"))) << hex;
        // 地区A has 5 bytes in GBK and 7 in UTF-8, both padded to 16, so the length cannot show the
        // encoding; this comparison does.
        EXPECT_EQ(g4OpenSslDecrypt(hex, kG4Key), qwt::toGbk(c.plain));
        std::string back;
        ASSERT_TRUE(DecryptStartParams(hex, kG4Key, back));
        EXPECT_EQ(back, c.plain);
    }
    // The empty text gives the empty value, not a block of padding.
    std::string hex = "stale";
    ASSERT_TRUE(EncryptStartParams("", kG4Key, hex));
    EXPECT_EQ(hex, "");
    EXPECT_FALSE(EncryptStartParams("x", "short key", hex));
    std::string plain;
    // An odd count of digits is refused, and so is a full block's 32 characters when one of them
    // is not hex.
    EXPECT_FALSE(DecryptStartParams("ABC", kG4Key, plain));
    EXPECT_FALSE(DecryptStartParams(std::string(31, '0') + "G", kG4Key, plain));
}

TEST(G4StartParams, KnownAnswerOfTheDefaultKey) {
    // AES-128(key "Qz7#rLm2!vK9@pXe") of "M9" padded with fourteen bytes of 0x0E, computed once with
    // the openssl command-line tool.
    std::string hex;
    // A fixed answer catches a change that encryption and decryption share, which a round trip
    // would hide.
    ASSERT_TRUE(EncryptStartParams("M9", kG4Key, hex));
    EXPECT_EQ(hex, "41AF7D6F14E648D6BD92E53DAA1F60D2");
}

TEST_F(G4ProgramFolder, ControlLibraryHandsTokensOnlyToTheConfiguredAccount) {
    void* lib = ::dlopen((folder + "Modules/TQIOCtl.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto getToken = reinterpret_cast<bool (*)(const char*, const char*, const char*, char**)>(
        ::dlsym(lib, "GetLoginToken"));
    ASSERT_NE(getToken, nullptr);
    std::vector<char> buffer(102400, '\0');
    auto ask = [&](const char* user, const char* password) -> std::string {
        // Clearing first keeps the token of an earlier call from passing as a new one.
        std::fill(buffer.begin(), buffer.end(), '\0');
        char* p = buffer.data();
        return getToken(user, password, "", &p) ? std::string(p) : std::string("<refused>");
    };
    const std::string first = ask("admin", "708294");
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{32}"))) << first;
    EXPECT_NE(ask("admin", "708294"), first) << "every token is fresh";
    EXPECT_EQ(ask("admin", "708295"), "<refused>");
    EXPECT_EQ(ask("Admin", "708294"), "<refused>");
    EXPECT_EQ(ask("admin", ""), "<refused>");
    // The account is a setting of the program folder.
    qwt::win::WriteIniString(folder + "Common/Platform.ini", "Launcher", "TokenPassword", "s3cret");
    // The library is not reloaded, so the settings must be read again at each request.
    EXPECT_EQ(ask("admin", "708294"), "<refused>");
    EXPECT_NE(ask("admin", "s3cret"), "<refused>");

    auto update = reinterpret_cast<int (*)(char**)>(::dlsym(lib, "PelkSjOnline"));
    ASSERT_NE(update, nullptr);
    // Filled with x, so that the empty result must come from the call.
    std::fill(buffer.begin(), buffer.end(), 'x');
    char* p = buffer.data();
    EXPECT_EQ(update(&p), 0);
    EXPECT_EQ(std::string(p), "");
    ::dlclose(lib);
}

TEST_F(G4ProgramFolder, EachGrantedAttemptOverwritesTheParametersAndStartsTheHost) {
    addHost("TessaryQWT2");
    qwt::win::WriteIniString(folder + "RunEnvironment.ini", "Other", "Keep", "1");
    qwt::win::WriteIniString(folder + "RunEnvironment.ini", "RunEnv", "3rdParams", "OLD");

    auto event = StartPortalHost(env, "M9", "TessaryQWT2", "arg one;two");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(started, std::vector<std::string>{"TessaryQWT2"});
    // The count of 1 is the program name alone; the parameters travel in the ini file.
    EXPECT_EQ(startedArgc, std::vector<std::size_t>{1}) << "the host gets no arguments";
    const std::string first = runEnvValue();
    std::string plain;
    ASSERT_TRUE(DecryptStartParams(first, kG4Key, plain)) << first;
    EXPECT_TRUE(std::regex_match(plain, std::regex("MicroAppCode=M9;Token=[0-9A-F]{32} framecode=A01;.*"
                                                   "QXDKDJBEGINarg one;twoQXDKDJEND    --disable-gpu")))
        << plain;
    EXPECT_EQ(qwt::win::ReadIniString(folder + "RunEnvironment.ini", "Other", "Keep", ""), "1");
    EXPECT_EQ(qwt::test::fileMode(folder + "RunEnvironment.ini"), 0600);

    // The event is created unset for every attempt.
    qwt::win::NamedEvent("StartedTessaryQWT__").set();
    // The right side runs while event still holds the first attempt's object, which has just been
    // set; wait(0) returns at once and must find it unset.
    event = StartPortalHost(env, "M9", "TessaryQWT2", "");
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->wait(0));
    EXPECT_NE(runEnvValue(), first) << "a new token and text replace the earlier value";
    EXPECT_EQ(started.size(), 2u);

    // A key of another length from the settings starts nothing and writes nothing.
    const std::string second = runEnvValue();
    qwt::win::WriteIniString(folder + "Common/Platform.ini", "Launcher", "StartParamKey", "short");
    // The key now has 5 bytes. The result is still an event, so a non-null return does not mean
    // that the host was started.
    EXPECT_NE(StartPortalHost(env, "M9", "TessaryQWT2", ""), nullptr);
    EXPECT_EQ(runEnvValue(), second);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(G4ProgramFolder, WithoutTokenOrLoadableHostNothingIsWrittenOrStarted) {
    addHost("TessaryQWT2");
    qwt::test::writeFile(folder + "Tessarynew", "#!/bin/sh\nexit 0\n");
    ::chmod((folder + "Tessarynew").c_str(), 0700);
    qwt::win::WriteIniString(folder + "RunEnvironment.ini", "RunEnv", "3rdParams", "KEPT");

    // Not a program image: the event exists, nothing happens.
    EXPECT_NE(StartPortalHost(env, "M9", "Tessarynew", ""), nullptr);
    // The host program is missing: no event at all.
    EXPECT_EQ(StartPortalHost(env, "M9", "TessaryQWT", ""), nullptr);
    // The control library is missing.
    fs::remove(folder + "Modules/TQIOCtl.so");
    // The host is a valid one here, so the missing library, and with it the token, is what stops
    // the start.
    EXPECT_NE(StartPortalHost(env, "M9", "TessaryQWT2", ""), nullptr);

    EXPECT_TRUE(started.empty());
    EXPECT_EQ(runEnvValue(), "KEPT");
}

}  // namespace g4test
