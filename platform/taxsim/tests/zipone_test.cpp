// The stand-in's own one-entry archive, read back by the client's reader and by python's zipfile:
// the content whole under its name, and an archive whose CRC does not match refused by both.
#include <gtest/gtest.h>

#include <string>

#include "kernel/tests/support/files.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/tests/support.h"
#include "platform/taxsim/zipone.h"
#include "testing/support/python.h"

namespace zipone_test {

using qwt::taxsim::ZipOneFile;

// What python's zipfile reads of each archive named: "<entries> <name> <size> <method>" a line,
// the entry's content written beside the archive (".out"); "refused <error>" for one it refuses.
constexpr const char* kReadBack =
    "import sys, zipfile\n"
    "for path in sys.argv[1:]:\n"
    "    try:\n"
    "        z = zipfile.ZipFile(path)\n"
    "        i = z.infolist()\n"
    "        open(path + '.out', 'wb').write(z.read(i[0]))\n"
    "        print(len(i), i[0].filename, i[0].file_size, i[0].compress_type)\n"
    "    except Exception as e:\n"
    "        print('refused', type(e).__name__)\n";

TEST(ZipOneFile, TheClientAndAnIndependentReaderReadTheContentWholeUnderItsName) {
    std::string large;
    for (int i = 0; i < 30000; ++i) large += "{\"zrrdah\":\"ZRR" + std::to_string(i * 7919 % 100003) + "\",\"ljsre\":\"10000.00\"},";
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 2654435761u) >> 24);
    const struct {
        const char* what;
        std::string name, content;
    } cases[] = {
        {"empty", "ykyjPreDownload.json", ""},
        {"small", "ykyjPreDownload.json", "{\"wqsbljslbDTOList\":[],\"wqsbWfhbmbhDTOList\":[]}"},
        {"a megabyte of parts", "ykyjPreDownload.json", large},
        {"incompressible bytes under a Chinese name", "预填.json", binary},
    };
    taxsim_test::TempFolder dir("zipone-");
    std::string paths, expected;
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(c.what);
        const std::string zip = ZipOneFile(c.name, c.content);
        ASSERT_FALSE(zip.empty());
        std::vector<qwt::hostsvc::ZipEntry> entries;
        std::string error;
        ASSERT_TRUE(qwt::hostsvc::UnzipInMemory(zip, 4, 1u << 30, entries, &error)) << error;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, c.name);
        EXPECT_TRUE(entries[0].data == c.content);
        const auto path = dir.path() / ("a" + std::to_string(n) + ".zip");
        qwt::test::writeFile(path, zip);
        paths += " '" + path.string() + "'";
        expected += "1 " + c.name + " " + std::to_string(c.content.size()) + " 8\n";
    }
    const std::string python = qwt::testsupport::PythonWith("zipfile");
    if (python.empty()) GTEST_SKIP() << "python3 is needed for the independent reader";
    EXPECT_EQ(qwt::testsupport::RunPythonScript(python, dir.path(), kReadBack, paths), expected);
    for (std::size_t n = 0; n < std::size(cases); ++n)
        EXPECT_TRUE(qwt::test::readFile(dir.path() / ("a" + std::to_string(n) + ".zip.out")) == cases[n].content) << cases[n].what;
}

TEST(ZipOneFile, AnArchiveWhoseCrcDoesNotMatchItsContentIsRefusedByBothReaders) {
    std::string zip = ZipOneFile("ykyjPreDownload.json", std::string(5000, 'x') + "{\"wqsbljslbDTOList\":[]}");
    ASSERT_GT(zip.size(), 30u);
    // The CRC of the local header (offset 14) and of the central directory's entry (16 past its
    // signature), both changed alike: the archive stays well formed, its content no longer matches.
    const std::size_t central = zip.rfind("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    zip[14] ^= 0x55;
    zip[central + 16] ^= 0x55;
    std::vector<qwt::hostsvc::ZipEntry> entries;
    EXPECT_FALSE(qwt::hostsvc::UnzipInMemory(zip, 4, 1u << 30, entries));
    EXPECT_TRUE(entries.empty());
    const std::string python = qwt::testsupport::PythonWith("zipfile");
    if (python.empty()) GTEST_SKIP() << "python3 is needed for the independent reader";
    taxsim_test::TempFolder dir("zipone-");
    qwt::test::writeFile(dir.path() / "a.zip", zip);
    EXPECT_EQ(qwt::testsupport::RunPythonScript(python, dir.path(), kReadBack, "'" + (dir.path() / "a.zip").string() + "'"),
              "refused BadZipFile\n");
}

}  // namespace zipone_test
