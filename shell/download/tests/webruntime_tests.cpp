/*
 * Tests the path from download list to unpacked runtime with a real archive and a local file
 * server. The fixture builds the package and serves it, and writeList describes it with a digest
 * the test chooses. DownLoadWebRuntime then reads that list, fetches the package, compares the
 * digest and unpacks only on a match. The last test checks the digest function alone against fixed
 * values.
 */
#include <gtest/gtest.h>

#include "shell/download/tests/archivemaker.h"
#include "shell/download/tests/fileserver.h"
#include "shell/download/tests/testfolder.h"
#include "shell/download/webruntime.h"

namespace qwt::shell::download {
namespace {

using test::Exists;
using test::TempFolder;

// Members are destroyed in reverse order, so the manager goes before the server, and the folder
// holding their files goes last.
struct WebRuntimeFixture : ::testing::Test {
    const TempFolder dir{"qwt_download_"};
    test::FileServer server;
    TDownLoadAppMgr mgr;
    WebRuntimePlaces places;
    std::string archive;
    WebRuntimeFixture() {
        mgr.SetProxyFile(dir / "none/proxy.ini");
        // The trailing slash matters: names such as "locales" are appended to this text directly.
        places.runtimeFolder = dir / "platform/CommonFiles/WebRuntime/";
        places.listFile = dir / "app/DownloadApps.cfg";
        places.downloadFolder = dir / "temp/WebRuntime/";
        archive = dir / "made/runtime.7z";
        std::filesystem::create_directories(dir / "made");
        // These entries yield the two folders and the library file that CheckWebRuntimeExist looks
        // for.
        EXPECT_TRUE(test::MakeArchive(archive, "7z",
                                      {{"locales/en.pak", "en"}, {"plugins/p.so", "p"}, {"libwebruntime.so", "lib"}}));
        server.serve("/rt/runtime.7z", {test::ReadAll(archive)});
    }
    // The texts go into the JSON unescaped, so pass only plain ones. An empty digestType means
    // MD5.
    void writeList(const std::string& digest, const std::string& digestType = "") {
        test::WriteAll(places.listFile, R"({"WebRuntime":{"Version":"1","appUrls":[{"id":"webruntime","url":")" +
                                            server.url("/rt/runtime.7z") + R"(","md5":")" + digest +
                                            R"(","digestType":")" + digestType + R"("}]}})");
    }
};

TEST_F(WebRuntimeFixture, MissingRuntimeIsDownloadedCheckedAndUnpacked) {
    for (const char* type : {"", "SHA256"}) {
        // Without this the second pass would find the first one's runtime and the check below
        // would fail.
        std::filesystem::remove_all(places.runtimeFolder);
        writeList(FileDigestHex(archive, type), type);
        TDownloadWebRuntime runtime(places, mgr);
        EXPECT_FALSE(runtime.CheckWebRuntimeExist());
        ASSERT_TRUE(runtime.DownLoadWebRuntime()) << type;
        EXPECT_TRUE(runtime.CheckWebRuntimeExist());
        EXPECT_EQ(test::ReadAll(places.runtimeFolder + "libwebruntime.so"), "lib");
        EXPECT_TRUE(Exists(places.downloadFolder + "runtime.7z"));
    }
}

TEST_F(WebRuntimeFixture, PackageWithAWrongOrMissingDigestIsNotUnpacked) {
    // The first digest is well formed but does not match; the empty one is refused before anything
    // is computed.
    for (const std::string& digest : {std::string("00112233445566778899aabbccddeeff"), std::string()}) {
        writeList(digest);
        TDownloadWebRuntime runtime(places, mgr);
        EXPECT_FALSE(runtime.DownLoadWebRuntime());
        EXPECT_FALSE(Exists(places.runtimeFolder + "libwebruntime.so"));
        EXPECT_FALSE(Exists(places.downloadFolder + "runtime.7z"));  // fetched anew next time
    }
}

TEST_F(WebRuntimeFixture, UnusableListsFailQuietly) {
    TDownloadWebRuntime runtime(places, mgr);
    EXPECT_FALSE(runtime.DownLoadWebRuntime());  // no list file
    // One byte over the limit, 1048577 in all, so the list is refused by size before it is parsed.
    test::WriteAll(places.listFile, std::string(kMaxDownloadListBytes + 1, ' '));
    EXPECT_FALSE(runtime.DownLoadWebRuntime());
    // Valid JSON without the "WebRuntime" member, which hands the manager an empty node.
    test::WriteAll(places.listFile, R"({"Other":{}})");
    EXPECT_FALSE(runtime.DownLoadWebRuntime());
    // None of the three attempts may reach the server.
    EXPECT_EQ(server.count("GET"), 0);
}

TEST(WebRuntimeDigestTest, KnownDigests) {
    const TempFolder dir("qwt_download_");
    test::WriteAll(dir / "abc", "abc");
    EXPECT_EQ(FileDigestHex(dir / "abc", ""), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(FileDigestHex(dir / "abc", "SHA1"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Lower case here and upper case above: the type's case makes no difference.
    EXPECT_EQ(FileDigestHex(dir / "abc", "sha256"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // An unknown type and a missing file both give an empty text rather than an exception.
    EXPECT_EQ(FileDigestHex(dir / "abc", "crc"), "");
    EXPECT_EQ(FileDigestHex(dir / "none", "md5"), "");
}

}  // namespace
}  // namespace qwt::shell::download
