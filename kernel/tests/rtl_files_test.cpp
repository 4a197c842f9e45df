#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kernel/rtl/files.h"

using namespace qwt;
namespace fs = std::filesystem;

TEST(RtlFiles, PrivateFileIsWholeOwnerOnlyAndReplacesTheOld) {
    const fs::path dir = fs::temp_directory_path() / ("qwt_rtl_files_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "answer.dat").string();
    std::ofstream(file) << "old and longer content";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    const ::mode_t before = ::umask(022);
    const std::string bytes("new\0bytes", 9);
    EXPECT_TRUE(SavePrivateFile(file, bytes));
    ::umask(before);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), bytes);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A folder that is not there: false, and nothing is left behind.
    EXPECT_FALSE(SavePrivateFile((dir / "none" / "x.dat").string(), bytes));
    EXPECT_FALSE(SavePrivateFile("", bytes));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(RtlFiles, ClearingAFolderRemovesWhatIsInsideButNotWhatALinkPointsTo) {
    const fs::path dir = fs::temp_directory_path() / ("qwt_rtl_clear_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder" / "inner");
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "folder" / "a.zip") << "zip";
    std::ofstream(dir / "folder" / "inner" / "b.xml") << "xml";
    std::ofstream(dir / "outside" / "kept.txt") << "kept";
    fs::create_directory_symlink(dir / "outside", dir / "folder" / "link");
    EXPECT_TRUE(ClearFolder((dir / "folder").string()));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_TRUE(fs::exists(dir / "outside" / "kept.txt"));
    EXPECT_FALSE(ClearFolder((dir / "none").string()));
    EXPECT_FALSE(ClearFolder((dir / "outside" / "kept.txt").string()));
    EXPECT_FALSE(ClearFolder(""));
    fs::remove_all(dir);
}
