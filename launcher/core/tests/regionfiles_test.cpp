// The region and edition read at start: the configuration file, its backup, the marker files and
// when the region dialog is asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kernel/tests/support/tempfolder.h"
#include "launcher/core/regionfiles.h"
#include "platform/win/ini.h"

namespace fs = std::filesystem;
using namespace qwt::launcher;

namespace {

class G2RegionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ + "AppComs/Main");
        fs::create_directories(root_ + "AppModules/RAZERO/Data");
        env_.programFolder = root_;
        env_.askRegion = [this](std::string& area, std::string& edition) {
            ++asked_;
            askedArea_ = area;
            askedEdition_ = edition;
            if (!answerOk_) return false;
            if (area.empty()) area = answerArea_;
            if (edition == "0") edition = answerEdition_;
            return true;
        };
    }

    void put(const std::string& rel, const std::string& bytes) {
        std::ofstream(root_ + rel, std::ios::binary) << bytes;
    }
    std::string get(const std::string& rel) const {
        std::ifstream in(root_ + rel, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool has(const std::string& rel) const { return fs::exists(root_ + rel); }
    std::string cfg(const std::string& key) const {
        return qwt::win::ReadIniString(root_ + kStaticInfoFile, "StaticInfo", key, "<none>");
    }
    void run() {
        area_.clear();
        edition_ = "0";
        ReadRegionAndEdition(env_, area_, edition_);
    }

    const qwt::test::TempFolder tmp_{"g2region"};
    const std::string root_ = tmp_.folder();
    LaunchEnv env_;
    int asked_ = 0;
    std::string askedArea_, askedEdition_;
    bool answerOk_ = true;
    std::string answerArea_ = "3702", answerEdition_ = "1";
    std::string area_, edition_;
};

TEST_F(G2RegionFiles, DecidedRegionAndEditionAskNothingAndLeaveTheFileAlone) {
    // The defaults are missing here, yet a decided installation is not written to.
    const std::string bytes = "[StaticInfo]\r\nareacode=44\r\n; kept as is\r\n";
    put(kStaticInfoFile, bytes);
    auto before = fs::last_write_time(root_ + kStaticInfoFile);
    // clock: the file's time moves on first, so that a write below would show in it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (bool hall : {false, true}) {
        if (hall) put(kHallToolFile, "tool");
        run();
        EXPECT_EQ(area_, "44");
        EXPECT_EQ(edition_, hall ? "2" : "1");
    }
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(get(kStaticInfoFile), bytes);
    EXPECT_EQ(fs::last_write_time(root_ + kStaticInfoFile), before);
    EXPECT_FALSE(has(kStaticInfoBackup));
}

TEST_F(G2RegionFiles, EmptyAreaIsBackedUpThenTheChoiceAndDefaultsAreWritten) {
    const std::string shipped = "[StaticInfo]\nareacode=\nappType=\nInnerVerType=\n[Other]\nx=1\n";
    put(kStaticInfoFile, shipped);
    run();
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(askedArea_, "");
    EXPECT_EQ(askedEdition_, "1");  // no marker: the edition is decided already
    EXPECT_EQ(area_, "3702");
    EXPECT_EQ(edition_, "1");
    EXPECT_EQ(get(kStaticInfoBackup), shipped);
    EXPECT_EQ(cfg("areacode"), "3702");
    EXPECT_EQ(cfg("appType"), "PF0`QU`YN");
    EXPECT_EQ(cfg("InnerVerType"), "2");
    EXPECT_EQ(qwt::win::ReadIniString(root_ + kStaticInfoFile, "Other", "x", ""), "1");
    struct stat st {};
    ASSERT_EQ(::stat((root_ + kStaticInfoBackup).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The next start finds everything decided.
    asked_ = 0;
    run();
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(area_, "3702");
}

TEST_F(G2RegionFiles, MarkerWithRegionSetAsksForTheEditionOnly) {
    put(kEditionMarkerFile, "tool");
    // appType and InnerVerType present: nothing is written on OK.
    const std::string full = "[StaticInfo]\nareacode=33\nappType=A\nInnerVerType=7\n";
    put(kStaticInfoFile, full);
    answerEdition_ = "2";
    run();
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(askedArea_, "33");
    EXPECT_EQ(askedEdition_, "0");
    EXPECT_EQ(area_, "33");
    EXPECT_EQ(edition_, "2");
    EXPECT_EQ(get(kStaticInfoFile), full);
    EXPECT_FALSE(has(kStaticInfoBackup));

    // A default filled in is written back on OK, the edition never.
    put(kStaticInfoFile, "[StaticInfo]\nareacode=33\n");
    run();
    EXPECT_EQ(cfg("areacode"), "33");
    EXPECT_EQ(cfg("appType"), "PF0`QU`YN");
    EXPECT_EQ(cfg("InnerVerType"), "2");
    EXPECT_EQ(get(kStaticInfoFile).find("ition"), std::string::npos);
}

TEST_F(G2RegionFiles, CancelledDialogKeepsWhatWasReadAndWritesNothing) {
    const std::string shipped = "[StaticInfo]\nareacode=\n";
    put(kStaticInfoFile, shipped);
    put(kEditionMarkerFile, "tool");
    answerOk_ = false;
    run();
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(area_, "");
    EXPECT_EQ(edition_, "0");
    EXPECT_EQ(get(kStaticInfoFile), shipped);
    // The shipped file is kept whole by the time the answer is back, whatever the answer.
    EXPECT_EQ(get(kStaticInfoBackup), shipped);
    // Without a dialog at all (no display) the answer is the same.
    env_.askRegion = nullptr;
    run();
    EXPECT_EQ(area_, "");
    EXPECT_EQ(get(kStaticInfoFile), shipped);
}

TEST_F(G2RegionFiles, MissingFileKeepsThePresetsAndAsksNothing) {
    put(kEditionMarkerFile, "tool");
    run();
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(area_, "");
    EXPECT_EQ(edition_, "0");
    EXPECT_FALSE(has(kStaticInfoFile));
    NameValueList list{{"areacode", "x"}};
    EXPECT_FALSE(ReadStaticInfo(root_, "StaticInfo", list));
    EXPECT_FALSE(WriteStaticInfo(root_, "StaticInfo", list));
    EXPECT_FALSE(has(kStaticInfoFile));
}

TEST_F(G2RegionFiles, EditionFollowsTheTwoFiles) {
    struct Case {
        bool marker, tool;
        const char* edition;
    };
    for (const Case& c : {Case{false, false, "1"}, Case{false, true, "2"}, Case{true, false, "0"},
                          Case{true, true, "0"}}) {
        fs::remove(root_ + kEditionMarkerFile);
        fs::remove(root_ + kHallToolFile);
        if (c.marker) put(kEditionMarkerFile, "m");
        if (c.tool) put(kHallToolFile, "t");
        EXPECT_EQ(DetectEdition(root_), c.edition) << c.marker << c.tool;
    }
}

TEST_F(G2RegionFiles, InstallingTheHallToolCopiesTheMarkerAsAPrivateProgram) {
    put(kEditionMarkerFile, std::string(200000, 'x') + "end");
    put(kHallToolFile, "old");
    ASSERT_TRUE(InstallHallTool(root_));
    EXPECT_FALSE(has(kEditionMarkerFile));
    EXPECT_EQ(get(kHallToolFile), std::string(200000, 'x') + "end");
    struct stat st {};
    ASSERT_EQ(::stat((root_ + kHallToolFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(DetectEdition(root_), "2");
    // Nothing to copy: a failure that leaves no half file behind.
    EXPECT_FALSE(InstallHallTool(root_));
    EXPECT_EQ(get(kHallToolFile), std::string(200000, 'x') + "end");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "AppModules/RAZERO/Data"), fs::directory_iterator()), 1);
}

TEST_F(G2RegionFiles, WithholdingEditionOverAnInstalledToolStaysHallEdition) {
    put(kEditionMarkerFile, "m");
    put(kHallToolFile, "t");
    ASSERT_TRUE(RemoveEditionMarker(root_));
    EXPECT_EQ(DetectEdition(root_), "2");
    EXPECT_TRUE(RemoveEditionMarker(root_));  // already gone
}

TEST(G2RegionTable, ThirtySixRegionsWithTheCitiesIndented) {
    const auto& t = RegionTable();
    ASSERT_EQ(t.size(), 36u);
    EXPECT_EQ(t.front().code, "11");
    EXPECT_EQ(t.back().name, "新疆维吾尔自治区");
    int cities = 0;
    for (const auto& item : t) {
        bool city = item.code.size() == 4;
        cities += city;
        EXPECT_EQ(item.name.find_first_not_of(' '), city ? 12u : 0u) << item.code;
    }
    EXPECT_EQ(cities, 5);
    EXPECT_EQ(t[6].code, "2102");
    EXPECT_EQ(RegionName("4403"), "深圳市");
    EXPECT_EQ(RegionName("99"), "");
}

}  // namespace

namespace {

// The start program decodes the question's pictures ahead only when the question will come: the
// forecast agrees with the asking in every state of the two files.
TEST_F(G2RegionFiles, TheQuestionIsForetoldExactlyWhenItIsAsked) {
    struct Case {
        const char* cfg;  // nullptr: no file
        bool marker;
    };
    for (const Case c : {Case{nullptr, false}, Case{nullptr, true}, Case{"[StaticInfo]\nareacode=\n", false},
                         Case{"[StaticInfo]\nareacode=\n", true}, Case{"[StaticInfo]\nareacode=44\n", false},
                         Case{"[StaticInfo]\nareacode=44\n", true}}) {
        fs::remove(root_ + kStaticInfoFile);
        fs::remove(root_ + kEditionMarkerFile);
        if (c.cfg) put(kStaticInfoFile, c.cfg);
        if (c.marker) put(kEditionMarkerFile, "tool");
        const bool due = RegionQuestionDue(root_);
        answerOk_ = false;  // nothing chosen, so the next case starts from its own files
        asked_ = 0;
        run();
        EXPECT_EQ(due, asked_ == 1) << (c.cfg ? c.cfg : "no file") << (c.marker ? " with the marker" : "");
    }
}

}  // namespace
