// The start-up housekeeping of the program folder: old files retired, the data tool's files moved
// into their own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "kernel/tests/support/tempfolder.h"
#include "shell/login/loginviewer.h"

namespace qwt::shell::login::test {

namespace fs = std::filesystem;

namespace {

// Builds small file trees in a throwaway folder, runs the housekeeping on them and reads the disk
// back. The text put in a file serves as its marker, so a later read shows which copy ended up
// where. The base path is passed as a string ending in a slash, because names are simply appended
// to it.
void L1Put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string L1Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class L1MoveDataToolTest : public ::testing::Test {
protected:
    std::string Base() const { return base_.string() + "/"; }
    // Must stay declared before base_: members are initialised in declaration order, and base_ is
    // read from this folder's path.
    const qwt::test::TempFolder tmp_{"l1_movedatatool_"};
    const fs::path base_ = tmp_.path();
};

TEST_F(L1MoveDataToolTest, RetiresOldFilesAndMovesTheToolFiles) {
    for (const char* name : {"libeay32.dll", "qwtm9.pm", "secQWT.exe"}) L1Put(base_ / name, "old");
    L1Put(base_ / "keep.txt", "keep");
    const fs::path common = base_ / "Common/Base";
    L1Put(common / "quayside.exe", "tool");
    L1Put(common / "qwtm9.pm", "pm");
    L1Put(common / "ssleay32.dll", "ssl");
    // Already in place: the inner copy stays, the outer one goes.
    L1Put(common / "libeay32.dll", "outer");
    // The two copies differ in text, so reading "inner" afterwards proves that the existing file
    // was not overwritten.
    L1Put(common / "quayside/libeay32.dll", "inner");

    MoveDataTool(Base());

    for (const char* name : {"libeay32.dll", "qwtm9.pm", "secQWT.exe"}) EXPECT_FALSE(fs::exists(base_ / name)) << name;
    EXPECT_TRUE(fs::exists(base_ / "keep.txt"));
    EXPECT_EQ(L1Read(common / "quayside/quayside.exe"), "tool");
    EXPECT_EQ(L1Read(common / "quayside/qwtm9.pm"), "pm");
    EXPECT_EQ(L1Read(common / "quayside/ssleay32.dll"), "ssl");
    EXPECT_EQ(L1Read(common / "quayside/libeay32.dll"), "inner");
    for (const char* name : {"quayside.exe", "qwtm9.pm", "ssleay32.dll", "libeay32.dll"})
        EXPECT_FALSE(fs::exists(common / name)) << name;

    // A second run finds nothing to do and changes nothing.
    MoveDataTool(Base());
    EXPECT_EQ(L1Read(common / "quayside/quayside.exe"), "tool");
}

TEST_F(L1MoveDataToolTest, MissingFilesAndFoldersAreNoError) {
    MoveDataTool(Base());
    EXPECT_TRUE(fs::is_directory(base_ / "Common/Base/quayside"));
    struct stat st {};
    ASSERT_EQ(::stat((base_ / "Common/Base/quayside").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: 0700 gives access
    // to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A missing source counts differently for the two helpers: nothing was moved, so false, but a
    // file already absent is as good as retired, so true.
    EXPECT_FALSE(MoveFileInto(Base() + "none", Base() + "target"));
    EXPECT_TRUE(RetireFile(Base() + "none"));
}

}  // namespace qwt::shell::login::test
