/*
 * Drives the base function object through its public calls, one group of helpers per test:
 * key=value texts, months, rounding, JSON members, generated names, folders and files, small
 * conversions and INI access. The fixture gives each test its own object on its own scratch
 * folder, so files and counters do not carry over from one test to the next. Text results come
 * back through an out string, and many cases fill it with "stale" first to show that a call with
 * no answer clears it. File cases check both the returned flag and what is left on disk.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "kernel/rtl/datetime.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "support.h"

using namespace qwt;
using namespace qwt::hostsvc;
using qwt::hostsvc::test::ScratchTest;

namespace {

class FuncsTest : public ScratchTest {
protected:
    ComPtr<TBaseFuncs> funcs;
    // The base set-up runs first because the object is built on dir() right after it.
    void SetUp() override {
        ScratchTest::SetUp();
        funcs = makeCom<TBaseFuncs>(dir());
    }
};

// Pairs are split at ";" and a key must match as a whole: "TYPE" ends STARTTYPE and "SDYF" ends
// XSDYF, yet neither may hit the longer key. "Empty=" and a missing key both give an empty text,
// so only HasParamKey tells them apart.
TEST_F(FuncsTest, ParamTextsMatchWholeKeysWithoutCase) {
    const std::string params = "STARTTYPE=1;sdyf=202601;XSDYF=999999;Empty=;Last=end";
    struct Case {
        const char* key;
        const char* value;
        bool found;
    } cases[] = {
        {"STARTTYPE", "1", true}, {"starttype", "1", true}, {"SDYF", "202601", true}, {"XSDYF", "999999", true},
        {"Empty", "", true},      {"LAST", "end", true},    {"TYPE", "", false},      {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Without this seed a lookup that leaves the out text alone on a miss would look the same
        // as one that clears it.
        std::string v = "stale";
        funcs->GetParamByKey(params, c.key, v);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(funcs->HasParamKey(params, c.key), c.found);
    }

    // An existing key is replaced where it stands and keeps its stored spelling, NETERROR, though
    // it is set as "neterror". A new key goes to the end with its own ";".
    std::string p = "A=1;NETERROR=old;B=2;";
    funcs->SetParamByKey(p, "neterror", "new value");
    EXPECT_EQ(p, "A=1;NETERROR=new value;B=2;");
    funcs->SetParamByKey(p, "C", "3");
    EXPECT_EQ(p, "A=1;NETERROR=new value;B=2;C=3;");
    // The text does not end in ";", so one has to be put in before the new pair; otherwise B would
    // become part of A's value. An empty value still makes a key that is found.
    std::string q = "A=1";
    funcs->SetParamByKey(q, "B", "");
    EXPECT_EQ(q, "A=1;B=;");
    EXPECT_TRUE(funcs->HasParamKey(q, "b"));
}

TEST_F(FuncsTest, DeletingAKeyCutsEveryPairOfItAndKeepsTheRest) {
    struct Case {
        const char* params;
        const char* key;
        const char* left;
    } cases[] = {
        {"A=1;SAVETYPE=INSERT;B=2;", "savetype", "A=1;B=2;"},
        {"A=1;B=2", "B", "A=1;"},                  // the last pair without its ";"
        {"X=1;A=2;x=3;", "X", "A=2;"},             // every pair of the key
        {"A=1; B =2;C=3;", "B", "A=1;C=3;"},       // keys are read trimmed, as GetParamByKey reads them
        {"XSDYF=1;SDYF=2;", "SDYF", "XSDYF=1;"},   // only whole keys
        {"A=B=1;B=2;", "B", "A=B=1;"},             // a value is never taken for a key
        {"A=1;B;C=3;", "B", "A=1;B;C=3;"},         // a pair without "=" has no key
        {"A=1;;C=3", "NONE", "A=1;;C=3"},          // nothing else is tidied
        {"A=1;", "", "A=1;"},
        {"", "A", ""},
    };
    for (const auto& c : cases) {
        std::string params = c.params;
        funcs->DeleteParamKey(params, c.key);
        EXPECT_EQ(params, c.left) << c.params << " - " << c.key;
        // The row with the empty key is left out by the first operand; for the others a second
        // pair of the same key left behind would show here.
        EXPECT_FALSE(*c.key && funcs->HasParamKey(params, c.key)) << c.params;
    }
}

TEST_F(FuncsTest, MonthTexts) {
    // January borrows from the year: 202601 gives 202512. The month before 000101 would fall in
    // year 0, so it has no answer, the same as a month outside 01 to 12 or a text of another
    // shape.
    struct Case {
        const char* in;
        const char* prev;
    } cases[] = {{"202601", "202512"}, {"202603", "202602"}, {"201901", "201812"}, {"000101", ""},
                 {"202613", ""},       {"202600", ""},       {"2026-1", ""},       {"20261", ""}, {"", ""}};
    for (const auto& c : cases) {
        std::string out = "stale";
        funcs->GetPreMonth(c.in, out);
        EXPECT_EQ(out, c.prev) << c.in;
    }
    // A month becomes the date value of its first day, so later months compare greater. 0 is the
    // answer for a text that is not a month.
    EXPECT_DOUBLE_EQ(funcs->MonthTextToDate("202602"), encodeDate(2026, 2, 1).value);
    EXPECT_EQ(funcs->MonthTextToDate("202613"), 0);
    EXPECT_EQ(funcs->MonthTextToDate("abc"), 0);
    EXPECT_LT(funcs->MonthTextToDate("201901"), funcs->MonthTextToDate("201902"));

    std::string y;
    funcs->GetPreYear("2020", y);
    EXPECT_EQ(y, "2019");
    // y still holds "2019" here, so the empty result shows that the call clears it.
    funcs->GetPreYear("20x0", y);
    EXPECT_EQ(y, "");
}

// The double nearest 2.675 lies slightly below it, so rounding the binary value would give 2.67;
// the decimal reading gives 2.68. Halves go away from zero, -2.675 to -2.68. The comparison is
// exact, so the result must be the very double that the expected literal gives.
TEST_F(FuncsTest, RoundingIsHalfUpOnTheDecimalValue) {
    struct Case {
        double value;
        int places;
        double expected;
    } cases[] = {
        {2.675, 2, 2.68},      {1.005, 2, 1.01},     {1.00005, 4, 1.0001}, {2.67499, 2, 2.67},
        {-2.675, 2, -2.68},    {0.125, 2, 0.13},     {1234567.895, 2, 1234567.9}, {0.30000000000000004, 2, 0.3},
        {1.23456789, 4, 1.2346}, {2.5, 0, 3},        {-0.005, 2, -0.01},   {2.675, 9, 2.675},
    };
    for (const auto& c : cases) EXPECT_EQ(funcs->RoundTo(c.value, c.places), c.expected) << c.value << " " << c.places;
}

// Eight places is the limit: 1.0000000051 asked for with 12 places still comes back as 1.00000001.
// 0.123456784999 must go down to 0.12345678; rounding first to nine places would make it
// 0.123456785 and then wrongly send it up.
TEST_F(FuncsTest, RoundingReachesEightPlaces) {
    struct Case {
        double value;
        int places;
        double expected;
    } cases[] = {
        {0.004966666666666667, 8, 0.00496667}, {0.123456785, 8, 0.12345679}, {0.123456784999, 8, 0.12345678},
        {-0.000000005, 8, -0.00000001},        {0.000000004, 8, 0},           {9.999999995, 8, 10},
        {123456.123456785, 8, 123456.12345679}, {0.1234567, 8, 0.1234567},    {1.23456785, 7, 1.2345679},
        {1.0000000051, 12, 1.00000001},        {0.30000000000000004, 8, 0.3}, {-0.0000000001, 8, 0},
    };
    for (const auto& c : cases) {
        const double rounded = funcs->RoundTo(c.value, c.places);
        EXPECT_EQ(rounded, c.expected) << c.value << " " << c.places;
        // -0.0 compares equal to 0, so the check above cannot see it. Only the sign bit shows
        // whether a small negative input, such as -0.0000000001, left its minus on the zero.
        EXPECT_FALSE(std::signbit(rounded) && rounded == 0) << c.value << " gives a negative zero";
    }
}

TEST_F(FuncsTest, JsonMemberTexts) {
    const std::string row = R"({"dm":"0101","mc":"工资薪金","n":12.50,"flag":true,"sub":{"a":1},"nul":null})";
    struct Case {
        const char* member;
        const char* text;
    } cases[] = {{"dm", "0101"}, {"mc", "工资薪金"}, {"n", "12.5"}, {"flag", "true"},
                 {"sub", R"({"a":1})"}, {"nul", ""}, {"missing", ""}};
    for (const auto& c : cases) {
        std::string out = "stale";
        funcs->GetJsonText(row, c.member, out);
        EXPECT_EQ(out, c.text) << c.member;
    }
    std::string out = "stale";
    funcs->GetJsonText("not json", "dm", out);
    EXPECT_EQ(out, "");
    // An array is valid JSON but has no named members, so it is answered like text that does not
    // parse.
    funcs->GetJsonText("[1,2]", "dm", out);
    EXPECT_EQ(out, "");
}

TEST_F(FuncsTest, TempNamesStampsAndUniqueNamesNeverRepeat) {
    std::set<std::string> temps, stamps, uniques;
    // Many calls in quick succession make names built from the clock alone collide;
    // insert().second turns false at the first repeat.
    for (int i = 0; i < 2000; ++i) {
        std::string t, s, u;
        funcs->GetTempFileName(".~tmp", t);
        funcs->GetFileStamp(s);
        funcs->NewUniqueName(u);
        ASSERT_TRUE(temps.insert(t).second);
        ASSERT_TRUE(stamps.insert(s).second);
        ASSERT_TRUE(uniques.insert(u).second);
        // The shape of the names is checked once. The temporary file already exists when its name
        // is returned, which keeps the name taken, and both it and its folder are open to the user
        // alone.
        if (i == 0) {
            EXPECT_EQ(t.rfind(dir() + "Temp/", 0), 0u) << t;
            EXPECT_TRUE(exists(t));
            EXPECT_EQ(qwt::test::fileMode(t), 0600);
            EXPECT_EQ(qwt::test::fileMode(dir() + "Temp"), 0700);
            EXPECT_EQ(t.substr(t.size() - 5), ".~tmp");
            EXPECT_EQ(s.size(), 20u);
            EXPECT_EQ(s.find_first_not_of("0123456789"), std::string::npos);
            EXPECT_EQ(u.size(), 32u);
            EXPECT_EQ(u.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        }
    }
    std::string dt;
    funcs->GetDateTimeText(dt);
    // 19 characters is the length of a date of 10, a separator and a time of 8.
    EXPECT_EQ(dt.size(), 19u);
    EXPECT_EQ(dt[4], '-');
}

TEST_F(FuncsTest, FoldersAreCreatedAndDeletedButNeverTheRoot) {
    // None of the three levels exists yet, so the call has to make the parents too.
    std::string folder = path("a/b/Temp");
    ASSERT_TRUE(funcs->PrepareTempFolder(folder, 1));
    EXPECT_EQ(qwt::test::fileMode(folder), 0700);
    writeFile(folder + "/fresh.tmp", "x");
    ASSERT_TRUE(funcs->PrepareTempFolder(folder, 1));
    EXPECT_TRUE(exists(folder + "/fresh.tmp")) << "files of a running instance stay";

    EXPECT_TRUE(funcs->DeleteFolder(path("a"), 0));
    EXPECT_FALSE(exists(path("a")));
    // A folder that is not there counts as deleted. The root, an empty name and the program folder
    // are refused.
    EXPECT_TRUE(funcs->DeleteFolder(path("never"), 0));
    EXPECT_FALSE(funcs->DeleteFolder("/", 0));
    EXPECT_FALSE(funcs->DeleteFolder("", 0));
    EXPECT_FALSE(funcs->DeleteFolder(dir(), 0)) << "the program folder itself";
}

TEST_F(FuncsTest, FileInUse) {
    writeFile(path("book.xlsx"), "x");
    EXPECT_FALSE(funcs->IsFileInUse(path("book.xlsx")));
    EXPECT_FALSE(funcs->IsFileInUse(path("none.xlsx")));
    // The lock file beside the document, named .~lock.NAME#, is the one LibreOffice keeps while a
    // document is open. Its presence alone marks the file as in use.
    writeFile(path(".~lock.book.xlsx#"), "user");
    EXPECT_TRUE(funcs->IsFileInUse(path("book.xlsx")));
}

TEST_F(FuncsTest, AnExistingFileIsRenamedOutOfTheWay) {
    std::string name = path("book.xlsx");
    EXPECT_TRUE(funcs->RenameExistingFile(name)) << "a free name needs nothing";
    EXPECT_EQ(name, path("book.xlsx"));
    // The scratch folder is still empty: neither the call nor making the object left a file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), {}), 0);

    // Each earlier file is kept under the next free name; the name to write stays as given.
    for (const char* content : {"first", "second", "third"}) {
        // The file is written again in each round, so the next rename meets the names taken
        // before: book.old.xlsx, then book.old2.xlsx, then book.old3.xlsx. The suffix goes before
        // the extension.
        writeFile(path("book.xlsx"), content);
        ASSERT_TRUE(funcs->RenameExistingFile(name)) << content;
        EXPECT_EQ(name, path("book.xlsx"));
        EXPECT_FALSE(exists(name));
    }
    EXPECT_EQ(readFile(path("book.old.xlsx")), "first");
    EXPECT_EQ(readFile(path("book.old2.xlsx")), "second");
    EXPECT_EQ(readFile(path("book.old3.xlsx")), "third");

    std::string bare = path("report");
    writeFile(bare, "x");
    EXPECT_TRUE(funcs->RenameExistingFile(bare));
    EXPECT_EQ(readFile(path("report.old")), "x");

    // A file held open by another program stays for the caller's in-use check to name.
    writeFile(path("open.xlsx"), "mine");
    writeFile(path(".~lock.open.xlsx#"), "user");
    std::string open = path("open.xlsx");
    // True here does not mean that the name is free: the file in use was left where it is. A
    // caller has to check for use before it writes.
    EXPECT_TRUE(funcs->RenameExistingFile(open));
    EXPECT_EQ(readFile(open), "mine");
    EXPECT_FALSE(exists(path("open.old.xlsx")));

    std::string empty, folder = path("sub");
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(funcs->RenameExistingFile(empty));
    EXPECT_FALSE(funcs->RenameExistingFile(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // With every name aside taken the call gives up rather than replace one.
    writeFile(path("full.txt"), "new");
    writeFile(path("full.old.txt"), "1");
    // Together with full.old.txt this takes 999 names, old and old2 to old999. Each file holds its
    // own number, so a replaced last one would show below.
    for (int n = 2; n <= 999; ++n) writeFile(path("full.old" + std::to_string(n) + ".txt"), std::to_string(n));
    std::string full = path("full.txt");
    EXPECT_FALSE(funcs->RenameExistingFile(full));
    EXPECT_EQ(readFile(full), "new");
    EXPECT_EQ(readFile(path("full.old999.txt")), "999");
}

TEST_F(FuncsTest, SmallConversions) {
    std::string out;
    // Mode 2 puts the given character in place of the space, "-" and "/" and leaves the Chinese
    // characters whole; mode 0 changes nothing.
    funcs->ConvertText("91110000 A-B/C中文", 2, '_', out);
    EXPECT_EQ(out, "91110000_A_B_C中文");
    funcs->ConvertText("a-b", 0, '_', out);
    EXPECT_EQ(out, "a-b");
    funcs->EncodeRequestText(R"({"mc":"中文"})", out);
    EXPECT_EQ(out, R"({"mc":"中文"})");
    funcs->ConvertDivisionName("  北京市 \r", out);
    EXPECT_EQ(out, "北京市");

    funcs->BeginNetCall();
    funcs->BeginNetCall();
    funcs->EndNetCall();
    EXPECT_EQ(funcs->NetCallsInProgress(), 1);
    funcs->EndNetCall();
    // Two begins and three ends: the extra end must leave the count at 0, not at -1.
    funcs->EndNetCall();
    EXPECT_EQ(funcs->NetCallsInProgress(), 0);
}

TEST_F(FuncsTest, IniOperationsOfTheService) {
    std::string file = path("User.ini");
    EXPECT_EQ(funcs->WriteIniString(file, "SysConfig", "LastSBTime", "2026-01-15"), 1);
    std::string v;
    funcs->ReadIniString(file, "sysconfig", "lastsbtime", "", v);
    EXPECT_EQ(v, "2026-01-15");
    EXPECT_TRUE(funcs->IniSectionExists(file, "SysConfig"));
    funcs->EraseIniSection(file, "SysConfig");
    EXPECT_FALSE(funcs->IniSectionExists(file, "SysConfig"));
    // Stored as "bad=key=v" the line would read back as key "bad", so the call refuses it and
    // returns 0.
    EXPECT_EQ(funcs->WriteIniString(file, "S", "bad=key", "v"), 0);
}

}  // namespace
