// The run statistics after a send: the facts gathered from the agent, the tax period, the portal
// agent and the record, and the report built from them and the program folder's files, each field
// checked against the file or value it comes from, in the fixed key order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/rtl/descrypt.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/runstats.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::wagetax::test {

namespace runstats_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using qwt::testsupport::TestEnv;

// Parent folders are made first because an ofstream does not create directories. Binary mode keeps
// the CRLF line ends and the encrypted bytes exactly as given. The unnamed stream closes at the
// end of its statement, so the content is on disk before the code under test opens the file.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// An absent key, or a value that is not a string, comes back as a marker naming the key, so the
// comparison fails readably instead of throwing. The contains test must come first, since
// operator[] on a const object requires the key to exist.
std::string text(const nlohmann::ordered_json& data, const char* key) {
    return data.contains(key) && data[key].is_string() ? data[key].get<std::string>() : "<missing " + std::string(key) + ">";
}

TEST(RunStatistics, ReportFieldsComeFromTheFactsAndTheProgramFolder) {
    const qwt::test::TempFolder dirTemp("wagetax_runstats_report_");
    const fs::path& dir = dirTemp.path();
    const std::string key = "RunStatKey01";
    std::string body;
    // The version file is the digest followed by the encrypted text, and the digest is taken over
    // the encrypted bytes, not the plain XML. The same key goes into facts.fileKey below, and
    // V9.8.7 is expected back as QWTVER.
    TFileDES(key, TFileDES::ModeEncrypt).EncryptStr("<APP><VERSION>V9.8.7</VERSION></APP>", body);
    writeFile(dir / "AppComs/Main/RAZEROAppComs.app", Md5HexUpper(body) + body);
    // RunERR=5 has to return as the text "5" in RUNFAILED; the file name and the section both
    // carry the name set as facts.programName.
    writeFile(dir / "AppModules/RAZERO/Logs/TessaryQWT_RunERR.ini", "[TessaryQWT]\r\nRunERR=5\r\n");
    writeFile(dir / "KvbLog/RunStat.ini", "[Lumora_SH]\r\nrunCount=41\r\n");

    RunStatFacts facts;
    facts.agentDjxh = "10111100000000000001";
    facts.agentBmbh = "BM07";
    facts.month = "202402";
    facts.regionCode = "440300";
    facts.osVersion = "6.1";
    facts.servicePack = "SP1";
    facts.windowsVersion = "Win7";
    facts.mac = "00-1A-2B-3C-4D-5E";
    facts.runStatFlag = true;
    facts.payees = 1234;
    facts.programFolder = dir.string() + "/";
    facts.areaCode = "4403";
    facts.programName = "TessaryQWT";
    facts.fileKey = key;
    // The moment is passed in, so the date and time fields are fixed: 2024, 3, 5, 14, 7, 9 must
    // give "2024-03-05" and "14:07:09", with zeros padded.
    const auto data = BuildRunStatistics(facts, encodeDateTime(2024, 3, 5, 14, 7, 9));

    // ordered_json iterates in insertion order, so comparing this list catches a moved key as well
    // as a missing or an extra one.
    std::vector<std::string> keys;
    for (const auto& item : data.items()) keys.push_back(item.key());
    const std::vector<std::string> order = {
        "CJDM",       "DWDJXH",         "FBMBH",         "SKSSYF",  "XZQHDM",       "CZXTBBH",
        "AREACODE",   "SVCPACK",        "WINVER",        "RUNFAILED", "MAC",        "QWTVER",
        "XTRQ",       "XTCJSJ",         "NSRS",          "SHRUNTIME", "RUNCOUNT",   "KVBRUNOK",
        "KVBRUNOKTIME", "RUNWITHKVBTIMES", "RUNNOKVBTIMES", "KVBINSTALLTIME", "KVBSTARTED", "UNINSOK",
        "UNINSERR",   "INSOKCOUNT",     "INSERRCOUNT",   "ISXSB",   "KVB",          "MAINEXE"};
    EXPECT_EQ(keys, order);

    // These fields are expected as JSON strings, even the payee count: 1234 goes in as a number
    // and comes out as "1234".
    struct Field { const char* key; std::string value; };
    const Field fields[] = {
        {"CJDM", "RDCJ000000001"},   {"DWDJXH", facts.agentDjxh},    {"FBMBH", facts.agentBmbh},
        {"SKSSYF", "202402"},        {"XZQHDM", "440300"},           {"CZXTBBH", "6.1"},
        {"AREACODE", "4403"},        {"SVCPACK", "SP1"},             {"WINVER", "Win7"},
        {"RUNFAILED", "5"},          {"MAC", "00-1A-2B-3C-4D-5E"},   {"QWTVER", "V9.8.7"},
        {"XTRQ", "2024-03-05"},      {"XTCJSJ", "14:07:09"},         {"NSRS", "1234"},
        {"KVB", "0"},                {"MAINEXE", "TessaryQWT"},
    };
    for (const Field& f : fields) EXPECT_EQ(text(data, f.key), f.value) << f.key;
    EXPECT_EQ(data["RUNCOUNT"], 41);  // the launcher's counters, numbers as they are
    EXPECT_EQ(data["ISXSB"], 1);

    // Without the program folder's files: empty texts, no failed runs; the flag down gives 0.
    const qwt::test::TempFolder bareTemp("wagetax_runstats_bare_");
    const fs::path& bare = bareTemp.path();
    // Only the folder and the flag change; the other facts stay as they were, so the differences
    // checked below come from these two.
    facts.programFolder = bare.string() + "/";
    facts.runStatFlag = false;
    const auto empty = BuildRunStatistics(facts, encodeDateTime(2024, 3, 5));
    EXPECT_EQ(text(empty, "RUNFAILED"), "0");
    EXPECT_EQ(text(empty, "QWTVER"), "");
    EXPECT_EQ(empty["ISXSB"], 0);
    fs::remove_all(dir);
    fs::remove_all(bare);
}

TEST(RunStatistics, FactsComeFromTheServicesAndTheRecord) {
    QWT_REQUIRE_TESTENV();
    auto agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    // The agent is a global object, so its values are kept here and put back right after the
    // gathering. No ASSERT may stand between the change and the restore, since it would leave the
    // function early with the test values still set.
    std::string djxh, bmbh;
    agent->GetDJXH(djxh);
    agent->GetBMBH(bmbh);
    agent->SetDJXH("10111100000000000042");
    agent->SetBMBH("BM42");
    // The two months differ so that a mix-up shows: the second argument, 202402, is the one
    // expected in facts.month.
    TestEnv::get().setMonths("202403", "202402");
    const qwt::test::TempFolder dirTemp("wagetax_runstats_facts_");
    const fs::path& dir = dirTemp.path();
    writeFile(dir / "AppComs/Main/TQStatic.cfg", "[StaticInfo]\r\nareacode=3301\r\n");

    auto record = makeCom<TYKYJDeclareInfo>();
    record->SetSBRS(77);
    const RunStatFacts facts = GatherRunStatFacts(record.get(), dir.string() + "/");
    agent->SetDJXH(djxh);
    agent->SetBMBH(bmbh);

    EXPECT_EQ(facts.agentDjxh, "10111100000000000042");
    EXPECT_EQ(facts.agentBmbh, "BM42");
    EXPECT_EQ(facts.month, "202402");  // the income month, not the withholding month
    EXPECT_EQ(facts.payees, 77);
    EXPECT_EQ(facts.areaCode, "3301");
    EXPECT_EQ(facts.programFolder, dir.string() + "/");
    EXPECT_EQ(facts.fileKey, GetGlobalFileKey());
    // On Linux this link points to the running executable, so the expected name follows the test
    // binary, whatever it is called.
    EXPECT_EQ(facts.programName, fs::read_symlink("/proc/self/exe").filename().string());
    // These values depend on the machine, so they are compared with what the platform manager
    // answers now, not with constants.
    if (auto platform = GetPlatformManager()) {
        std::string region, os, mac;
        platform->GetRegionCode(region);
        platform->GetOSVersion(os);
        platform->GetMacAddress(mac);
        EXPECT_EQ(facts.regionCode, region);
        EXPECT_EQ(facts.osVersion, os);
        EXPECT_EQ(facts.mac, mac);
        // Either flag alone is enough to raise the fact.
        EXPECT_EQ(facts.runStatFlag, platform->GetRunStatFlag() || platform->GetRunStatFallbackFlag());
    }
    // No record: no payees.
    EXPECT_EQ(GatherRunStatFacts(nullptr, dir.string() + "/").payees, 0);
    fs::remove_all(dir);
}

}  // namespace runstats_cases

}  // namespace qwt::wagetax::test
