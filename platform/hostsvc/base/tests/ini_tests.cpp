/*
 * Checks the INI functions on files and the in-memory document behind the same rules. Most file
 * cases write exact bytes, make one or more changes and compare the whole file afterwards, so a
 * change to a line that was not addressed shows up. Text is GBK unless a UTF-8 byte order mark
 * opens the file, names compare without case, and the file's own line ends are kept. Other cases
 * cover the refusals: oversized files, and names that would break the line structure.
 */
#include <gtest/gtest.h>

#include "kernel/rtl/text.h"
#include "platform/win/ini.h"
#include "support.h"

using namespace qwt;
using qwt::hostsvc::test::ScratchTest;

namespace {

class IniTest : public ScratchTest {};

TEST_F(IniTest, ChineseRoundTripIsStoredAsGbkAndKeepsTheRest) {
    std::string file = path("conf/User.ini");
    writeFile(file, toGbk("; 用户配置\r\n[Other]\r\nA=1\r\n\r\n[系统]\r\n名称 = 旧值\r\n; 说明\r\nB=2\r\n\r\n[Tail]\r\nC=3\r\n"));

    // The line is written anew as name=value, so the blanks around the old "=" go. The comment
    // lines and the other sections stay.
    ASSERT_TRUE(win::WriteIniString(file, "系统", "名称", "扣缴 客户端"));
    // A new key goes after the last filled line of its section, before the blank line that parts
    // it from [Tail]. The value may hold "=", since a line is split at its first one.
    ASSERT_TRUE(win::WriteIniString(file, "系统", "新键", "值=含等号"));
    // A section that does not exist yet is put at the end of the file after a blank line.
    ASSERT_TRUE(win::WriteIniString(file, "新节", "K", "中文"));

    std::string bytes = readFile(file);
    EXPECT_EQ(bytes.find("扣缴"), std::string::npos) << "stored as GBK, not UTF-8";
    EXPECT_EQ(fromGbk(bytes),
              "; 用户配置\r\n[Other]\r\nA=1\r\n\r\n[系统]\r\n名称=扣缴 客户端\r\n; 说明\r\nB=2\r\n新键=值=含等号\r\n\r\n"
              "[Tail]\r\nC=3\r\n\r\n[新节]\r\nK=中文\r\n");
    EXPECT_EQ(win::ReadIniString(file, "系统", "名称", "x"), "扣缴 客户端");
    EXPECT_EQ(win::ReadIniString(file, "系统", "新键", "x"), "值=含等号");
    EXPECT_EQ(win::ReadIniString(file, "新节", "k", "x"), "中文");
    EXPECT_EQ(win::ReadIniString(file, "Other", "A", "x"), "1");
    EXPECT_EQ(qwt::test::fileMode(file), 0600) << "a settings file once written is the user's alone";

    // A new file in a new folder: both the user's alone.
    const std::string fresh = path("UserData/RAZERO/UserConfig.ini");
    ASSERT_TRUE(win::WriteIniString(fresh, "SysConfig", "K", "v"));
    EXPECT_EQ(qwt::test::fileMode(fresh), 0600);
    EXPECT_EQ(qwt::test::fileMode(path("UserData/RAZERO")), 0700);
    EXPECT_EQ(qwt::test::fileMode(path("UserData")), 0700);
}

TEST_F(IniTest, UntouchedLinesKeepTheirBytes) {
    // Lines no GBK round trip carries: a UTF-8 comment, invalid bytes, four-byte GB18030
    // characters (U+20000 and U+0080), a lone LF among CR LF lines, no line end at the end.
    const std::string utf8Comment = "; 说明：这是 UTF-8 写的注释\r\n";
    // The literal is split after \x80 because a hex escape takes in as many hex digits as follow,
    // and a, b and c are hex digits.
    const std::string invalid = "坏=\xFF\xFE\x80" "abc\x81\r\n";
    const std::string fourByte = toGbk("扩展=") + "\x95\x32\x82\x36|\x81\x30\x81\x30\r\n";
    const std::string head = utf8Comment + toGbk("[系统]\r\n") + invalid + toGbk("名称=旧值\r\n") + fourByte + "\n";
    const std::string tail = toGbk("[尾]\r\n") + "; \xE2\x82\xAC\r\nK=1";
    std::string file = path("raw.ini");
    writeFile(file, head + tail);

    ASSERT_TRUE(win::WriteIniString(file, "系统", "名称", "新值"));
    // Only the addressed line differs. Decoding the whole file and encoding it again would alter
    // the lines around it, so they have to be carried as bytes.
    std::string expected = utf8Comment + toGbk("[系统]\r\n") + invalid + toGbk("名称=新值\r\n") + fourByte + "\n" + tail;
    EXPECT_EQ(readFile(file), expected);

    ASSERT_TRUE(win::WriteIniString(file, "尾", "N", "2"));
    // The file ended in "K=1" without a line end. The first CR LF closes that line, and without it
    // the new key would run into its value.
    expected += "\r\nN=2\r\n";
    EXPECT_EQ(readFile(file), expected) << "the last line gets its line end only because a line follows";
    ASSERT_TRUE(win::WriteIniString(file, "新节", "K", "中文"));
    expected += toGbk("\r\n[新节]\r\nK=中文\r\n");
    EXPECT_EQ(readFile(file), expected);
    ASSERT_TRUE(win::EraseIniSection(file, "新节"));
    // Only the header and its key line go. The blank line written ahead of the new section stays,
    // hence the cut is shorter than what the previous step added.
    EXPECT_EQ(readFile(file), expected.substr(0, expected.size() - toGbk("[新节]\r\nK=中文\r\n").size()));
    EXPECT_EQ(win::ReadIniString(file, "系统", "名称", ""), "新值");

    // The same in a UTF-8 file: invalid bytes on an untouched line stay as they are.
    std::string u = path("rawu.ini");
    // The byte order mark put in front makes this a UTF-8 file, in which these high bytes form no
    // valid characters, both in a comment and in a key line.
    const std::string ubody = "[S]\n; \xC0\xAF\xFF\n\xD5\xC5=\xC8\xFD\nk=1\n";
    writeFile(u, "\xEF\xBB\xBF" + ubody);
    ASSERT_TRUE(win::WriteIniString(u, "S", "k", "二"));
    EXPECT_EQ(readFile(u), "\xEF\xBB\xBF[S]\n; \xC0\xAF\xFF\n\xD5\xC5=\xC8\xFD\nk=二\n");
}

// A file of one kind of line end (CR alone, as old editors write, LF or CR LF) keeps its one
// section per name and its own line ends through writes.
TEST_F(IniTest, EachKindOfLineEndKeepsOneSectionAndItsOwnEnds) {
    for (const std::string eol : {"\r", "\n", "\r\n"}) {
        SCOPED_TRACE(eol == "\r" ? "CR" : eol == "\n" ? "LF" : "CR LF");
        const std::string file = path("ends.ini");
        writeFile(file, "[A]" + eol + "k=1" + eol + eol + "[B]" + eol + "x=0" + eol);
        // In a CR file, a reader that splits at LF alone would see one single line, miss [A] and
        // add a second one. The repeated write to k must change the same line again, so k=4 stands
        // once.
        ASSERT_TRUE(win::WriteIniString(file, "A", "k", "2"));
        ASSERT_TRUE(win::WriteIniString(file, "B", "y", "3"));
        ASSERT_TRUE(win::WriteIniString(file, "A", "k", "4"));
        ASSERT_TRUE(win::WriteIniString(file, "C", "z", "5"));
        EXPECT_EQ(readFile(file), "[A]" + eol + "k=4" + eol + eol + "[B]" + eol + "x=0" + eol + "y=3" + eol + eol + "[C]" +
                                      eol + "z=5" + eol);
        EXPECT_EQ(win::ReadIniString(file, "B", "x", ""), "0");
        EXPECT_EQ(win::ReadIniKeys(file, "A"), std::vector<std::string>{"k"});
    }
    // An in-memory document takes any of them too.
    win::IniFile doc;
    // The three kinds of line end in one text: CR after [S], CR LF after k=1 and LF after [T].
    doc.setText("[S]\rk=1\r\n[T]\nm=2");
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"S", "T"}));
    EXPECT_EQ(doc.readString("T", "m", ""), "2");
}

TEST_F(IniTest, AFileFarLargerThanSettingsIsNeitherReadNorRewritten) {
    std::string file = path("big.ini");
    std::string bytes = "[S]\nk=1\n";
    // 5 << 20 is 5,242,880 bytes, all in one comment line. The content is well formed, so it is
    // the size that is refused.
    bytes.append(5u << 20, ';');
    writeFile(file, bytes);
    EXPECT_EQ(win::ReadIniString(file, "S", "k", "default"), "default");
    // The write has to fail too. Going on as if the unread file were empty would replace its
    // content with one section.
    EXPECT_FALSE(win::WriteIniString(file, "S", "k", "2"));
    EXPECT_EQ(readFile(file), bytes);
}

TEST_F(IniTest, SectionsAndKeysIgnoreCaseAndMissingGiveTheDefault) {
    std::string file = path("a.ini");
    writeFile(file, "[SysConfig]\nNavBtnPosition=2\n");
    EXPECT_EQ(win::ReadIniString(file, "sysconfig", "NAVBTNPOSITION", "0"), "2");
    EXPECT_EQ(win::ReadIniString(file, "SysConfig", "Missing", "def"), "def");
    // A file that does not exist reads like a missing key.
    EXPECT_EQ(win::ReadIniString(path("none.ini"), "SysConfig", "NavBtnPosition", "def"), "def");
    EXPECT_TRUE(win::IniSectionExists(file, "SYSCONFIG"));
    EXPECT_FALSE(win::IniSectionExists(file, "Other"));

    ASSERT_TRUE(win::WriteIniString(file, "SYSCONFIG", "navbtnposition", "3"));
    EXPECT_EQ(readFile(file), "[SysConfig]\nNavBtnPosition=3\n") << "LF file stays LF, key keeps its spelling";
}

TEST_F(IniTest, EraseSectionRemovesOnlyThatSection) {
    std::string file = path("b.ini");
    writeFile(file, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n[C]\r\nw=4\r\n");
    // [A] and [a] are the same name, so both sections go, while [B] between them stays.
    ASSERT_TRUE(win::EraseIniSection(file, "a"));
    EXPECT_EQ(readFile(file), "[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
    EXPECT_FALSE(win::IniSectionExists(file, "A"));
    // An absent section leaves nothing to do and counts as success.
    EXPECT_TRUE(win::EraseIniSection(file, "Absent"));
}

TEST_F(IniTest, Utf8FileWithBomIsReadAndWrittenBackAsUtf8) {
    std::string file = path("u.ini");
    writeFile(file, "\xEF\xBB\xBF[节]\nk=值\n");
    EXPECT_EQ(win::ReadIniString(file, "节", "K", ""), "值");
    ASSERT_TRUE(win::WriteIniString(file, "节", "k2", "二"));
    // The new line follows the file: UTF-8 and LF, with the mark still at the start.
    EXPECT_EQ(readFile(file), "\xEF\xBB\xBF[节]\nk=值\nk2=二\n");
}

TEST_F(IniTest, InputThatWouldCorruptTheFileIsRefused) {
    std::string file = path("c.ini");
    writeFile(file, "[S]\nk=1\n");
    // "a=b=v" would read back as key "a" with value "b=v".
    EXPECT_FALSE(win::WriteIniString(file, "S", "a=b", "v"));
    // The line break would close the header early and open a second section, [T].
    EXPECT_FALSE(win::WriteIniString(file, "S]\n[T", "k", "v"));
    EXPECT_FALSE(win::WriteIniString(file, "S", "", "v"));
    // A line break in a value is not refused but turned into a space, so the value cannot start a
    // line of its own.
    ASSERT_TRUE(win::WriteIniString(file, "S", "k", "line1\nline2"));
    EXPECT_EQ(readFile(file), "[S]\nk=line1 line2\n");
    EXPECT_EQ(win::ReadIniKeys(file, "s"), std::vector<std::string>{"k"});
}

TEST_F(IniTest, InMemoryDocumentListsSectionsAndKeys) {
    win::IniFile ini;
    ini.setText("; head\n[One]\na=1\nb = 2\n[Two]\nc=3\n");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(ini.keys("one"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ini.readString("One", "B", ""), "2");
    EXPECT_TRUE(ini.eraseKey("One", "a"));
    // The document was set with LF lines and gives its text with CR LF. "b = 2" keeps its blanks
    // in the text although readString gives "2" without them.
    EXPECT_EQ(ini.text(), "; head\r\n[One]\r\nb = 2\r\n[Two]\r\nc=3\r\n");
}

}  // namespace
