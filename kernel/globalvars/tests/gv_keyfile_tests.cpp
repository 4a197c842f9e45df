// The connection document, the provider path and the key file "dataBuffer.dat".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel/globalvars/dbconnection.h"
#include "kernel/globalvars/tests/gv_env.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"

namespace qwt {
namespace {

namespace fs = std::filesystem;

TEST(DBConfigText, IsTheDocumentByteForByte) {
    // The folder is joined to the file name as given, so "/d/Data/" brings its own trailing slash.
    // Path and password each stand in two places, the connection string keeps %LOCALDB%
    // unexpanded, and the runs of spaces between elements are part of the comparison.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"GBK\"?><DBCONFIG>  <DATABASES>    <DATABASE>"
        "      <DISPLAY>代扣代缴数据库</DISPLAY>      <NAME>RAZEROMainCon</NAME>      <ENABLE>True</ENABLE>"
        "      <DBTYPE>SQLITE3</DBTYPE>      <CONTYPE>SQLITE</CONTYPE>      <LOCALDB>/d/Data/RAZEROData.db</LOCALDB>"
        "      <CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=pw1;</CONSTR>"
        "      <COMMENT>代扣代缴数据库</COMMENT>      <!-- 类型：MSACCESS-->      <DETAILS>"
        "        <PROVIDER>Microsoft.Jet.OLEDB.4.0</PROVIDER>        <DATASOURCE>/d/Data/RAZEROData.db</DATASOURCE>"
        "        <PERSIST_SECURITY_INFO>True</PERSIST_SECURITY_INFO>        <USERID>admin</USERID>"
        "        <JET_OLEDB_PASSWORD>pw1</JET_OLEDB_PASSWORD>        <MODE>share deny none</MODE>"
        "        <PASSWORD/>      </DETAILS>    </DATABASE>  </DATABASES>  <DATABACKUP_PATH/>"
        "  <DATABACKUP_LOG/></DBCONFIG>";
    EXPECT_EQ(BuildDBConfigText("/d/Data/", "pw1"), expected);
}

TEST(DBConfigText, EscapesMarkupInPathAndPassword) {
    std::string text = BuildDBConfigText("/a&b/", "p<w");
    EXPECT_NE(text.find("<LOCALDB>/a&amp;b/RAZEROData.db</LOCALDB>"), std::string::npos);
    EXPECT_NE(text.find("Password=p&lt;w;"), std::string::npos);
    // Searching the whole document for the raw password also covers its second place, the
    // JET_OLEDB_PASSWORD element.
    EXPECT_EQ(text.find("p<w"), std::string::npos);
}

TEST(DBConfigText, EveryMarkupCharacterIsEscaped) {
    // The ampersand must be escaped once: "&<" becomes "&amp;amp;&amp;lt;" only if the order of
    // replacement is wrong. Characters outside ASCII pass through unchanged.
    EXPECT_EQ(XmlEscape("a&<>\"'b 值"), "a&amp;&lt;&gt;&quot;&apos;b 值");
    EXPECT_EQ(XmlEscape(""), "");
}

TEST(ProviderPath, OnlyTheFirstExactOccurrenceIsReplaced) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Provider=wxsqlite3.dll;Data Source=x", "Provider=/w/57/wxsqlite3.dll;Data Source=x"},
        {"Provider=wxsqlite3.dll;Provider=wxsqlite3.dll", "Provider=/w/57/wxsqlite3.dll;Provider=wxsqlite3.dll"},
        {"provider=WXSQLITE3.dll;Data Source=x", "provider=WXSQLITE3.dll;Data Source=x"},
        {"Data Source=x;Password=y;", "Data Source=x;Password=y;"},
    };
    // The folder goes directly before the file name, so it must end in a slash. In the second case
    // the later copy stays as it was, in the third the different letter case prevents a match, and
    // text without a provider comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(ReplaceProviderPath(c.in, "/w/57/"), c.out) << c.in;
}

TEST(KeyFile, StringCipherHasLengthPrefixAndWholeBlocks) {
    std::string data = AesEncryptString("0123456789abc", "key");
    // 13 characters are padded to one 16-byte block and follow an 8-byte length, which gives 24
    // bytes.
    ASSERT_EQ(data.size(), 8u + 16u);
    EXPECT_EQ(static_cast<unsigned char>(data[0]), 13);
    // Together with the 13 in the first byte, these seven zeros show a length stored with its low
    // byte first.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(data[static_cast<std::size_t>(i)], 0);
    std::string plain;
    ASSERT_TRUE(AesDecryptString(data, "key", plain));
    EXPECT_EQ(plain, "0123456789abc");
    // The key is cut to 16 bytes: a longer key with the same first 16 bytes is the same key.
    EXPECT_EQ(AesEncryptString("x", "0123456789ABCDEFzz"), AesEncryptString("x", "0123456789ABCDEF"));
    // 20 bytes leave 12 after the length, which is no whole block, so decryption must report
    // failure.
    EXPECT_FALSE(AesDecryptString(data.substr(0, 20), "key", plain));
}

TEST(KeyFile, KeyTextsComeFromTheirTables) {
    std::string k16 = KeyText16(), k13 = KeyText13();
    EXPECT_EQ(k16.size(), 16u);
    EXPECT_EQ(k13.size(), 13u);
    for (char c : k16 + k13) {
        EXPECT_GE(static_cast<unsigned char>(c), 32);
        // The upper bound is 123, so the characters run from the space (32) to "z" (122).
        EXPECT_LT(static_cast<unsigned char>(c), 32 + 91);
    }
}

// 80 upper-case hexadecimal characters, as the installation's key material has.
const std::string kMaterial = "5A3C9E71B2D84F06A1C7E39B5D20F8C6147E9A3B6C05D2F8E1A7B4C9036D5E2F81B7C4A9D06E3F52";

TEST(KeyFile, Is228BytesAndGivesTheMaterialBack) {
    const std::string material = kMaterial;
    ASSERT_EQ(material.size(), 80u);
    std::string content = BuildKeyFileContent(material);
    // The size splits into a 4-byte length, 48 hexadecimal characters and 176 more. By the cipher
    // layout tested above, 48 characters are 24 bytes (8 + 16) and 176 are 88 bytes (8 + 80, the
    // length of the material).
    ASSERT_EQ(content.size(), 228u);
    // The explicit count of 4 is needed because the literal contains zero bytes, at which a plain
    // C string would end.
    EXPECT_EQ(std::string(content.data(), 4), std::string("\x30\0\0\0", 4));  // 48 characters
    for (std::size_t i = 4; i < content.size(); ++i) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(content[i])));
    std::string back;
    ASSERT_TRUE(ReadKeyFileContent(content, back));
    EXPECT_EQ(back, material);
    // The material is not in the file in the clear.
    EXPECT_EQ(content.find(material), std::string::npos);
}

TEST(KeyFile, WriteKeepsAnExistingFileUnlessOverwriting) {
    const qwt::test::TempFolder dir("gvkey");
    const std::string keyFile = dir.folder() + "dataBuffer.dat";
    // The temporary stream is closed at the end of this statement, so "old" is on disk before
    // WriteKeyFile looks at the folder.
    std::ofstream(keyFile) << "old";
    WriteKeyFile(dir.folder(), false, kMaterial);
    EXPECT_EQ(test::ReadFileBytes(keyFile), "old");
    WriteKeyFile(dir.folder(), true, kMaterial);
    EXPECT_EQ(test::ReadFileBytes(keyFile).size(), 228u);
    // After overwriting, the file may be read and written by its owner alone.
    EXPECT_EQ(test::fileMode(keyFile), 0600);
}

TEST(KeyFile, OneThatCannotBeDeletedIsRenamedAndANewOneWritten) {
    const qwt::test::TempFolder dir("gvkey");
    const std::string keyFile = dir.folder() + "dataBuffer.dat";
    // A non-empty folder of that name cannot be deleted as a file.
    fs::create_directories(keyFile + "/inner");
    // Overwriting has to get the folder out of the way first: it is renamed with its content, and
    // the key file then takes the free name.
    WriteKeyFile(dir.folder(), true, kMaterial);
    ASSERT_TRUE(fs::is_regular_file(keyFile));
    EXPECT_EQ(fs::file_size(keyFile), 228u);
    int renamed = 0;
    for (auto& e : fs::directory_iterator(dir.folder())) {
        std::string name = e.path().filename().string();
        // A GUID text in braces has 36 + 2 = 38 characters, which is how the renamed folder is
        // recognised.
        if (name.size() == 38 && name.front() == '{' && name.back() == '}' && fs::is_directory(e.path())) ++renamed;
    }
    EXPECT_EQ(renamed, 1);
}

TEST(SecuritySettings, FileReplacesOnlyTheKeysItNames) {
    const qwt::test::TempFolder dir("gvkey");
    fs::create_directories(dir.folder() + "Common");
    // The FileKey under [Other] must be ignored, the spaces around "=" are trimmed while the one
    // inside a value stays, and a key with an empty value leaves the default in place.
    std::ofstream(dir.folder() + "Common/Security.ini") << "[Other]\nFileKey=nope\n[Security]\nFileKey = abc123\nDBConfigKey=\nProxyKey=site key\n";
    SecuritySettings s = LoadSecuritySettings(dir.folder());
    EXPECT_EQ(s.fileKey, "abc123");
    EXPECT_EQ(s.dbConfigKey, "TroxKV47BRAZEN");
    EXPECT_EQ(s.proxyFileKey, "site key");
    // A folder that does not exist is no error: the built-in defaults come back.
    SecuritySettings none = LoadSecuritySettings(dir.folder() + "missing/");
    EXPECT_EQ(none.fileKey, "mork7319");
}

}  // namespace
}  // namespace qwt
