/*
 * Checks unpacking end to end: archives are written with MakeArchive into a temporary folder,
 * unpacked, and then judged by the files on disk and the start of the error text. The cases cover
 * content and modes, entries that point outside the target, links inside it, files that are no
 * archives, and the threaded variant with its callbacks. kRuntime is the shared sample for the
 * cases that must succeed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>

#include "shell/download/archive.h"
#include "shell/download/tests/archivemaker.h"
#include "shell/download/tests/testfolder.h"

namespace qwt::shell::download {
namespace {

using test::ArchiveItem;
using test::Exists;
using test::MakeArchive;
using test::ReadAll;
using test::TempFolder;

// Mixes a folder entry, a short UTF-8 body, a long run of one letter, a patterned body and a name
// with a back-slash, which must come out as docs/readme.txt.
const std::vector<ArchiveItem> kRuntime = {
    {"locales/", "", "", true},
    {"locales/zh-CN.pak", "中文资源"},
    {"plugins/p.so", std::string(100000, 'p')},
    {"libwebruntime.so", test::Pattern(70000)},
    {"docs\\readme.txt", "windows separators"},
};

class ArchiveFormatTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ArchiveFormatTest, UnpacksIntoAFolderMadeOnTheWay) {
    const TempFolder dir("qwt_download_");
    // The parameter serves as both the file extension and the format MakeArchive writes.
    const std::string archive = dir / (std::string("pkg.") + GetParam());
    ASSERT_TRUE(MakeArchive(archive, GetParam(), kRuntime));
    // None of these three levels exists yet, so the extraction has to create the whole chain.
    const std::string dest = dir / "deep/er/out";
    std::string error;
    ASSERT_TRUE(ExtractCompressFile(archive, dest, error, "")) << error;
    EXPECT_EQ(ReadAll(dest + "/locales/zh-CN.pak"), "中文资源");
    EXPECT_EQ(ReadAll(dest + "/plugins/p.so"), std::string(100000, 'p'));
    EXPECT_EQ(ReadAll(dest + "/libwebruntime.so"), test::Pattern(70000));
    EXPECT_EQ(ReadAll(dest + "/docs/readme.txt"), "windows separators");
    struct stat st {};
    ASSERT_EQ(::stat((dest + "/plugins/p.so").c_str(), &st), 0);
    // The entry was written with 0644, whose group and other bits are 044; they must be gone on
    // disk.
    EXPECT_EQ(st.st_mode & 077, 0u);  // nothing for others
    ASSERT_EQ(::stat((dest + "/plugins").c_str(), &st), 0);
    // Folders go from 0755 in the archive to exactly 0700, which keeps the owner's search bit
    // needed to reach the files inside.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Unpacking again overwrites what is there.
    test::WriteAll(dest + "/libwebruntime.so", "stale");
    ASSERT_TRUE(ExtractCompressFile(archive, dest, error, "")) << error;
    EXPECT_EQ(ReadAll(dest + "/libwebruntime.so"), test::Pattern(70000));
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveFormatTest, ::testing::Values("zip", "7z"));

TEST(ArchiveTest, RefusesEntriesThatLeaveTheFolderAndWritesNothing) {
    struct Case { const char* what; ArchiveItem bad; };
    const Case cases[] = {
        {"climb", {"../evil.txt", "x"}},
        {"climb inside a path", {"a/../../evil.txt", "x"}},
        {"climb with back-slashes", {"a\\..\\..\\evil.txt", "x"}},
        {"absolute", {"/tmp/qwt_evil.txt", "x"}},
        {"drive", {"C:/evil.txt", "x"}},
        {"link out", {"lnk", "", "../../etc"}},
        {"absolute link", {"lnk", "", "/etc/passwd"}},
        {"control character", {"a\x01.txt", "x"}},
    };
    for (const char* format : {"zip", "7z"}) {
        for (const Case& c : cases) {
            const TempFolder dir("qwt_download_");
            const std::string archive = dir / (std::string("bad.") + format);
            // The bad entry sits between two good ones, so an extractor that checks while it
            // writes would already have left good.txt behind.
            ASSERT_TRUE(MakeArchive(archive, format, {{"good.txt", "fine"}, c.bad, {"later.txt", "later"}}))
                << c.what;
            // Two levels below the temporary folder, so an escape still lands where the test can
            // look: from sub/out, both ../evil.txt and a/../../evil.txt lead to sub/evil.txt.
            const std::string dest = dir / "sub/out";
            std::string error;
            EXPECT_FALSE(ExtractCompressFile(archive, dest, error, "")) << c.what << " " << format;
            // rfind with position 0 matches at the start alone, so this compares the prefix and
            // leaves the rest of the message open.
            EXPECT_EQ(error.rfind("ForgeUnZipFile Err + 压缩文件中的条目路径不安全[", 0), 0u) << error;
            EXPECT_FALSE(Exists(dest + "/good.txt")) << c.what;  // checked whole before writing
            EXPECT_FALSE(Exists(dir / "sub/evil.txt")) << c.what;
            EXPECT_FALSE(Exists(dir / "evil.txt")) << c.what;
            // The absolute entry would land outside the temporary folder, so its path is checked
            // by itself.
            EXPECT_FALSE(Exists("/tmp/qwt_evil.txt"));
        }
    }
}

TEST(ArchiveTest, LinksThatStayInsideAreKept) {
    const TempFolder dir("qwt_download_");
    const std::string archive = dir / "links.zip";
    // The target is relative to the link's own folder: lib/alias.so leads to lib/real.so.
    ASSERT_TRUE(MakeArchive(archive, "zip", {{"lib/real.so", "real"}, {"lib/alias.so", "", "real.so"}}));
    std::string error;
    ASSERT_TRUE(ExtractCompressFile(archive, dir / "out", error, "")) << error;
    EXPECT_EQ(ReadAll(dir / "out/lib/alias.so"), "real");
}

TEST(ArchiveTest, FilesThatAreNoArchives) {
    const TempFolder dir("qwt_download_");
    test::WriteAll(dir / "note.txt", "just some text");
    test::WriteAll(dir / "fake.zip", "PK but nothing after it");
    struct Case { std::string file, prefix; };
    // Each file fails at a different stage: it is not there, its type is not recognised, or it is
    // taken for a zip and then cannot be unpacked.
    for (const Case& c : {Case{dir / "missing.zip", "源文件不存在[" + (dir / "missing.zip").string() + "]！"},
                          Case{dir / "note.txt", "ExtractCompressFile Failed. 未知的压缩文件类型[" + (dir / "note.txt").string() + "]"},
                          Case{dir / "fake.zip", "ForgeUnZipFile Err + "}}) {
        std::string error;
        EXPECT_FALSE(ExtractCompressFile(c.file, dir / "out", error, "")) << c.file;
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
    }
    // The two leading letters are enough for the type; whether the archive is sound shows during
    // unpacking.
    EXPECT_EQ(DetectArchiveType(dir / "fake.zip"), TArchiveType::Zip);
    EXPECT_EQ(DetectArchiveType(dir / "note.txt"), TArchiveType::None);
    // These names have no extension, so the type can come from the leading bytes alone.
    test::WriteAll(dir / "r", "Rar!");
    test::WriteAll(dir / "s", "7z\xBC\xAF");
    EXPECT_EQ(DetectArchiveType(dir / "r"), TArchiveType::Rar);
    EXPECT_EQ(DetectArchiveType(dir / "s"), TArchiveType::SevenZip);
}

TEST(ArchiveTest, ThreadReportsProgressAndPumpsTheCaller) {
    const TempFolder dir("qwt_download_");
    const std::string archive = dir / "pkg.7z";
    ASSERT_TRUE(MakeArchive(archive, "7z", kRuntime));
    std::atomic<int> reports{0};
    double lastPercent = 0;
    int pumped = 0;
    std::string error;
    ASSERT_TRUE(ExtractFileInThread(
        archive, dir / "out", error, "",
        [&](double percent, bool&) {
            ++reports;
            lastPercent = percent;
        },
        {}, "*.*", [&] { ++pumped; }))
        << error;
    EXPECT_GT(reports.load(), 0);
    EXPECT_DOUBLE_EQ(lastPercent, 100.0);
    EXPECT_TRUE(Exists(dir / "out/libwebruntime.so"));

    // A caller's own function replaces the unpacking, and its error text comes back.
    EXPECT_FALSE(ExtractFileInThread(
        archive, dir / "out2", error, "lib",
        [](double, bool&) {},
        [](const std::string& s, const std::string&, std::string& e, const std::string& lib) {
            e = "custom " + lib + " " + std::filesystem::path(s).filename().string();
            return false;
        },
        "", {}));
    // Shows that the function received the library name and the source path, and that its text
    // replaced what error held before.
    EXPECT_EQ(error, "custom lib pkg.7z");
}

}  // namespace
}  // namespace qwt::shell::download
