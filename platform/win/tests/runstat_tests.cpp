// The program folder's run information: the launcher's counters as JSON, the area code, the
// count of failed runs and its reset, the installed version from its checked file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/rtl/descrypt.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/win/runstat.h"

using namespace qwt;
using namespace qwt::win;

namespace {
namespace fs = std::filesystem;

using qwt::test::TempFolder;
std::string folderOf(const TempFolder& dir) { return dir.folder(); }
// An ofstream makes no folders, so they come first. The temporary stream closes at the end of the
// statement, so the bytes are in the file before the next read.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The checked text the version file holds: the body's digest, then the body ciphered under key.
std::string checkedText(const std::string& plain, const std::string& key) {
    // The digest is taken over the ciphered body, not over the plain text, so it fits whatever key
    // was used.
    std::string body;
    TFileDES(key, TFileDES::ModeEncrypt).EncryptStr(plain, body);
    return Md5HexUpper(body) + body;
}
}  // namespace

TEST(RunStat, MissingFileGivesDefaultsAndMakesFolder) {
    const TempFolder dir("win_runstat_none_");
    nlohmann::ordered_json data;
    GetRunStatJSONFrom(folderOf(dir), data, false);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "KvbLog"));
    // Comparing the whole dump pins the order of the keys and their types as well: ordered_json
    // keeps insertion order, and a text defaults to "" where a counter defaults to 0.
    EXPECT_EQ(data.dump(),
              R"({"SHRUNTIME":"","RUNCOUNT":0,"KVBRUNOK":0,"KVBRUNOKTIME":"","RUNWITHKVBTIMES":0,"RUNNOKVBTIMES":0,)"
              R"("KVBINSTALLTIME":"","KVBSTARTED":0,"UNINSOK":0,"UNINSERR":0,"INSOKCOUNT":0,"INSERRCOUNT":0,"ISXSB":0})");
}

TEST(RunStat, FileValuesReplaceKeysAndKeepOthers) {
    const TempFolder dir("win_runstat_file_");
    std::filesystem::create_directories(dir / "KvbLog");
    // Written as GBK while the expected texts below are UTF-8, so the install time also checks the
    // conversion on reading.
    std::ofstream(dir / "KvbLog" / "RunStat.ini", std::ios::binary)
        << toGbk("[Lumora_SH]\r\nrunTime=2024-03-01 08:00:00\r\nrunCount=17\r\nrunWithKVB=abc\r\n"
                 "[KVB]\r\nInsTime=安装于三月\r\nKvbRunOk=2\r\n");
    // One key that the statistics don't know and one that they do: the first must survive, the
    // second must change from 99 to the file's 17.
    nlohmann::ordered_json data = {{"OTHER", "kept"}, {"RUNCOUNT", 99}};
    GetRunStatJSONFrom(folderOf(dir), data, true);
    EXPECT_EQ(data["OTHER"], "kept");
    EXPECT_EQ(data["RUNCOUNT"], 17);
    EXPECT_EQ(data["RUNWITHKVBTIMES"], 0);  // not a number
    EXPECT_EQ(data["SHRUNTIME"], "2024-03-01 08:00:00");
    EXPECT_EQ(data["KVBINSTALLTIME"], "安装于三月");
    EXPECT_EQ(data["KVBRUNOK"], 2);
    EXPECT_EQ(data["ISXSB"], 1);
}

TEST(RunInfo, AreaCodeAndFailedRuns) {
    const TempFolder dir("win_runinfo_");
    const std::string folder = folderOf(dir);
    // Without the files (and, for the count, without its folder): empty and 0; no folder is made.
    EXPECT_EQ(ReadAreaCode(folder), "");
    EXPECT_EQ(ReadRunErrorCount(folder), 0);
    // Without the folder the reset must do nothing; creating the path for its 0 would fail the
    // next check.
    ResetRunErrorCount(folder);
    EXPECT_FALSE(fs::exists(dir / "AppModules"));

    writeFile(dir / "AppComs/Main/TQStatic.cfg", "[StaticInfo]\r\nareacode=4403\r\n");
    EXPECT_EQ(ReadAreaCode(folder), "4403");

    const fs::path runErr = dir / "AppModules/RAZERO/Logs/TessaryQWT_RunERR.ini";
    fs::create_directories(runErr.parent_path());
    EXPECT_EQ(ReadRunErrorCount(folder), 0);  // the folder without the file
    struct Case { const char* value; int count; };
    // Blanks around a number are ignored, while a text or an empty value counts as 0. Each round
    // overwrites the whole file, so no value carries over.
    for (const Case& c : {Case{"3", 3}, Case{" 12 ", 12}, Case{"abc", 0}, Case{"", 0}}) {
        writeFile(runErr, std::string("[TessaryQWT]\r\nRunERR=") + c.value + "\r\n");
        EXPECT_EQ(ReadRunErrorCount(folder), c.count) << c.value;
    }
    // Starts from 7, so that a 0 afterwards can come only from the reset; the second section shows
    // that the rest of the file survives the write.
    writeFile(runErr, "[TessaryQWT]\r\nRunERR=7\r\n[Other]\r\nkept=1\r\n");
    ResetRunErrorCount(folder);
    // Looks at the raw text, since ReadRunErrorCount would answer 0 for a lost entry or file too.
    const std::string after = readFile(runErr);
    EXPECT_NE(after.find("RunERR=0"), std::string::npos) << after;
    EXPECT_NE(after.find("kept=1"), std::string::npos) << after;
}

TEST(RunInfo, VersionFromTheCheckedFile) {
    const TempFolder dir("win_version_");
    const std::string folder = folderOf(dir);
    const std::string key = "AbCdEf12345678";
    const fs::path file = dir / "AppComs/Main/RAZEROAppComs.app";
    EXPECT_EQ(ReadAppVersion(folder, key), "");  // no file
    struct Case { std::string bytes; const char* version; const char* why; };
    const std::string good = checkedText("<APP><VERSION>V3.1.102</VERSION></APP>", key);
    // In the third case the closing tag at offset 0 comes before the opening one at 10, so the
    // complete pair that follows must not be used. The sixth keeps the digest but changes the last
    // character of the body, so the two no longer fit. The seventh has a fitting digest, as that
    // covers the ciphered body alone, and must fail on the key instead.
    const Case cases[] = {
        {good, "V3.1.102", "well-formed"},
        {checkedText("<VERSION></VERSION>", key), "", "empty version"},
        {checkedText("</VERSION><VERSION>V2</VERSION>", key), "", "first closing tag before the first opening"},
        {checkedText("<VERSION>V1", key), "", "no closing tag"},
        {checkedText("", key), "", "empty text"},
        {good.substr(0, good.size() - 1) + "x", "", "body changed"},
        {checkedText("<VERSION>V3</VERSION>", "another key"), "", "another key"},
    };
    for (const Case& c : cases) {
        writeFile(file, c.bytes);
        EXPECT_EQ(ReadAppVersion(folder, key), c.version) << c.why;
    }
}

TEST(RunInfo, RunningProgram) {
    std::string folder;
    GetExePath(folder);
    // The link names the running binary whatever argv[0] or the current folder is. parent_path
    // drops the ending separator, so the expected folder gets it back.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(folder, exe.parent_path().string() + "/");
    EXPECT_EQ(GetExeName(), exe.filename().string());
}
