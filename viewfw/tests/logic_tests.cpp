// Qt-free parts: DES and the checked text, the run-statistics JSON, the ordered lists, the colour
// arithmetic and the named-event notifier reaching a second process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"
#include "viewfw/controls/orderlist.h"
#include "viewfw/controls/vorncommon.h"
#include "viewfw/descrypt.h"
#include "viewfw/mutieventmgnt.h"
#include "viewfw/runstat.h"

using namespace qwt;
using namespace qwt::viewfw;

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
std::filesystem::path freshDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("viewfw_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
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

TEST(RunStat, MissingFileGivesDefaultsAndMakesFolder) {
    auto dir = freshDir("runstat_none");
    nlohmann::ordered_json data;
    GetRunStatJSONFrom(dir.string() + "/", data, false);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "KvbLog"));
    EXPECT_EQ(data.dump(),
              R"({"SHRUNTIME":"","RUNCOUNT":0,"KVBRUNOK":0,"KVBRUNOKTIME":"","RUNWITHKVBTIMES":0,"RUNNOKVBTIMES":0,)"
              R"("KVBINSTALLTIME":"","KVBSTARTED":0,"UNINSOK":0,"UNINSERR":0,"INSOKCOUNT":0,"INSERRCOUNT":0,"ISXSB":0})");
}

TEST(RunStat, FileValuesReplaceKeysAndKeepOthers) {
    auto dir = freshDir("runstat_file");
    std::filesystem::create_directories(dir / "KvbLog");
    std::ofstream(dir / "KvbLog" / "RunStat.ini", std::ios::binary)
        << toGbk("[Lumora_SH]\r\nrunTime=2024-03-01 08:00:00\r\nrunCount=17\r\nrunWithKVB=abc\r\n"
                 "[KVB]\r\nInsTime=安装于三月\r\nKvbRunOk=2\r\n");
    nlohmann::ordered_json data = {{"OTHER", "kept"}, {"RUNCOUNT", 99}};
    GetRunStatJSONFrom(dir.string() + "/", data, true);
    EXPECT_EQ(data["OTHER"], "kept");
    EXPECT_EQ(data["RUNCOUNT"], 17);
    EXPECT_EQ(data["RUNWITHKVBTIMES"], 0);  // not a number
    EXPECT_EQ(data["SHRUNTIME"], "2024-03-01 08:00:00");
    EXPECT_EQ(data["KVBINSTALLTIME"], "安装于三月");
    EXPECT_EQ(data["KVBRUNOK"], 2);
    EXPECT_EQ(data["ISXSB"], 1);
}

TEST(OrderList, SortedInsertLinksFindAndRemoval) {
    kit::TOrderList list;
    std::vector<intptr_t> removed;
    list.OnRemove = [&](void* p) { removed.push_back(reinterpret_cast<intptr_t>(p)); };
    kit::TOrderListEntry* e = nullptr;
    EXPECT_FALSE(list.Find(5, e));
    EXPECT_EQ(e, nullptr);
    for (std::int64_t k : std::initializer_list<std::int64_t>{50, -3, 20, 1LL << 40, 7})
        EXPECT_TRUE(list.Add(reinterpret_cast<void*>(static_cast<intptr_t>(k & 0xFFFF) + 1), k));
    EXPECT_FALSE(list.Add(reinterpret_cast<void*>(999), 20));  // existing key: nothing changes
    ASSERT_EQ(list.GetCount(), 5);
    std::vector<std::int64_t> keys;
    for (auto* p = list.GetItem(0); p; p = p->Next) keys.push_back(p->Key);
    EXPECT_EQ(keys, (std::vector<std::int64_t>{-3, 7, 20, 50, 1LL << 40}));
    EXPECT_EQ(list.GetItem(4)->Prev->Key, 50);
    EXPECT_FALSE(list.Find(21, e));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Key, 20);  // the predecessor
    EXPECT_FALSE(list.Find(-10, e));
    EXPECT_EQ(e, nullptr);
    EXPECT_FALSE(list.Remove(8));
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(list.Remove(20));
    EXPECT_EQ(removed, (std::vector<intptr_t>{21}));
    EXPECT_EQ(list.GetItem(1)->Next->Key, 50);
    list.Clear();
    EXPECT_EQ(removed.size(), 5u);
}

TEST(OrderList, StringKeysAreCaseSensitiveBytes) {
    kit::TStrOrderList list;
    int freed = 0;
    list.OnRemove = [&](void* p) { delete static_cast<int*>(p), ++freed; };
    for (const char* k : {"b", "B", "ab", "a", "abc"}) EXPECT_TRUE(list.Add(k, new int(1)));
    int* dup = new int(2);
    EXPECT_FALSE(list.Add("ab", dup));  // the caller keeps it
    delete dup;
    std::vector<std::string> keys;
    for (int i = 0; i < list.GetCount(); ++i) keys.push_back(list.GetItem(i)->Key);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "abc", "b"}));
    kit::TStrOrderListNode* n = nullptr;
    EXPECT_TRUE(list.Find("B", n));
    EXPECT_FALSE(list.Find("aa", n));
    EXPECT_EQ(n->Key, "a");
    list.Clear();
    EXPECT_EQ(freed, 5);
}

TEST(VornColours, HslArithmetic) {
    std::uint8_t h, s, l;
    kit::RgbToHsl240(kit::RGB(128, 128, 128), h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(kit::Hsl240ToRgb(0, 0, 120), kit::RGB(128, 128, 128));
    EXPECT_EQ(kit::Hsl240ToRgb(100, 200, 0), 0);
    EXPECT_EQ(kit::LightenColorHSL(kit::RGB(10, 200, 30), 255), 0xFFFFFF);
    EXPECT_EQ(kit::DarkenColorHSL(kit::RGB(10, 20, 30), 255), 0);
    EXPECT_EQ(kit::ShiftColorHSL(kit::clBtnFace, 0), kit::clBtnFace);
    kit::RgbToHsl240(kit::RGB(255, 0, 0), h, s, l);
    EXPECT_EQ(kit::Hsl240ToRgb(h, s, l), kit::RGB(255, 0, 0));
}

TEST(NamedEventNotifier, NoticeReachesSecondProcess) {
    auto dir = freshDir("notice");
    const std::string name = "SY_SHOW_BIZ_HINT_" + std::to_string(getpid());
    win::NamedEvent::unlinkName(name);
    TMutiEventMgnt mgnt([&] { return (dir / "Common" / "Data").string() + "/"; });
    mgnt.AddEvent(R"({"hint":"old"})", name);
    mgnt.AddEvent(R"({"hint":"提示"})", name);  // replaces the file, sets the same event again
    EXPECT_THROW(mgnt.AddEvent("x", "../escape"), std::invalid_argument);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: waits for the event, then reads the notice file.
        win::NamedEvent ev(name);
        if (!ev.wait(30000)) _exit(2);
        std::ifstream in(dir / "Common" / "Data" / (name + ".dat"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        _exit(fromGbk(text) == R"({"hint":"提示"})" ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    win::NamedEvent::unlinkName(name);
}
