#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "support.h"

using namespace qwt;
using namespace qwt::hostsvc;
using qwt::hostsvc::test::ScratchTest;

namespace {

class ZipTest : public ScratchTest {
protected:
    ComPtr<TBaseFuncs> funcs;
    void SetUp() override {
        ScratchTest::SetUp();
        funcs = makeCom<TBaseFuncs>(dir());
    }

    struct Entry {
        std::string name;
        std::string data;
        bool link = false;
    };
    // An archive with entry names as given, written with libzip directly.
    std::string makeZip(const std::string& name, const std::vector<Entry>& entries) {
        std::string file = path(name);
        int err = 0;
        zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(z, nullptr);
        for (const auto& e : entries) {
            char* copy = static_cast<char*>(malloc(e.data.size() + 1));
            memcpy(copy, e.data.data(), e.data.size());
            zip_source_t* src = zip_source_buffer(z, copy, e.data.size(), 1);
            zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(i, 0) << e.name;
            if (e.link)
                zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                                 static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
        EXPECT_EQ(zip_close(z), 0);
        return file;
    }
};

TEST_F(ZipTest, RoundTripListsTheUnpackedFiles) {
    writeFile(path("src/SB_HEAD.xml"), "<head/>");
    writeFile(path("src/数据.xml"), std::string(100000, 'd'));
    std::string list = path("src/SB_HEAD.xml") + "\r\n" + path("src/数据.xml") + "\r\n";
    ASSERT_TRUE(funcs->ZipFiles(list, path("out.zip")));

    std::string out;
    ASSERT_TRUE(funcs->UnzipFile(path("out.zip"), path("unz"), out));
    EXPECT_EQ(out, path("unz/SB_HEAD.xml") + "\r\n" + path("unz/数据.xml") + "\r\n");
    EXPECT_EQ(readFile(path("unz/数据.xml")), std::string(100000, 'd'));
    EXPECT_EQ(readFile(path("unz/SB_HEAD.xml")), "<head/>");
}

TEST_F(ZipTest, ZipFailsOnMissingOrDuplicateNamesAndLeavesNoArchive) {
    writeFile(path("a/x.txt"), "1");
    writeFile(path("b/x.txt"), "2");
    EXPECT_FALSE(funcs->ZipFiles(path("a/x.txt") + "\n" + path("b/x.txt"), path("dup.zip")));
    EXPECT_FALSE(exists(path("dup.zip")));
    EXPECT_FALSE(funcs->ZipFiles(path("a/none.txt"), path("missing.zip")));
    EXPECT_FALSE(exists(path("missing.zip")));
}

TEST_F(ZipTest, SubfoldersAndBackSlashSeparatorsStayInside) {
    std::string zip = makeZip("dirs.zip", {{"a/b/c.txt", "c"}, {"win\\d.txt", "d"}});
    std::string out;
    ASSERT_TRUE(funcs->UnzipFile(zip, path("unz"), out));
    EXPECT_EQ(readFile(path("unz/a/b/c.txt")), "c");
    EXPECT_EQ(readFile(path("unz/win/d.txt")), "d");
}

TEST_F(ZipTest, UnsafeEntriesFailTheWholeUnzipAndWriteNothing) {
    const std::vector<std::vector<Entry>> archives = {
        {{"good.txt", "g"}, {"../evil.txt", "e"}},
        {{"good.txt", "g"}, {"/tmp/qwt_abs_evil.txt", "e"}},
        {{"good.txt", "g"}, {"..\\evil.txt", "e"}},
        {{"good.txt", "g"}, {"sub/../../evil.txt", "e"}},
        {{"good.txt", "g"}, {"C:\\evil.txt", "e"}},
        {{"good.txt", "g"}, {"link", "/etc", true}},
    };
    int n = 0;
    for (const auto& entries : archives) {
        SCOPED_TRACE(entries[1].name);
        std::string zip = makeZip("bad" + std::to_string(n++) + ".zip", entries);
        std::string out = "stale";
        EXPECT_FALSE(funcs->UnzipFile(zip, path("unz/inner"), out));
        EXPECT_EQ(out, "");
        EXPECT_FALSE(exists(path("unz/evil.txt")));
        EXPECT_FALSE(exists(path("evil.txt")));
        EXPECT_FALSE(exists("/tmp/qwt_abs_evil.txt"));
        EXPECT_FALSE(exists(path("unz/inner/good.txt")));
        EXPECT_FALSE(exists(path("unz/inner/link")));
    }
}

TEST_F(ZipTest, LinkPlantedInTheTargetFolderIsNotFollowed) {
    std::filesystem::create_directories(path("outside"));
    std::filesystem::create_directories(path("unz"));
    std::filesystem::create_directory_symlink(path("outside"), path("unz/sub"));
    std::string zip = makeZip("via.zip", {{"sub/x.txt", "x"}});
    std::string out;
    EXPECT_FALSE(funcs->UnzipFile(zip, path("unz"), out));
    EXPECT_FALSE(exists(path("outside/x.txt")));
}

TEST_F(ZipTest, ArchivesBeyondTheCapAreRefused) {
    funcs->SetUnzipLimit(1 << 20);
    std::string zip = makeZip("bomb.zip", {{"a.txt", "small"}, {"zeros.bin", std::string(3 << 20, '\0')}});
    EXPECT_LT(std::filesystem::file_size(zip), 64u * 1024);
    std::string out;
    EXPECT_FALSE(funcs->UnzipFile(zip, path("unz"), out));
    EXPECT_FALSE(exists(path("unz/zeros.bin")));
    EXPECT_FALSE(exists(path("unz/a.txt")));

    funcs->SetUnzipLimit(4 << 20);
    EXPECT_TRUE(funcs->UnzipFile(zip, path("unz"), out));
}

TEST_F(ZipTest, CorruptArchiveFails) {
    writeFile(path("junk.zip"), "PK not really");
    std::string out;
    EXPECT_FALSE(funcs->UnzipFile(path("junk.zip"), path("unz"), out));
    EXPECT_FALSE(funcs->UnzipFile(path("none.zip"), path("unz"), out));
}

}  // namespace
