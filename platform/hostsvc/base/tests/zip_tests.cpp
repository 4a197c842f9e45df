/*
 * Exercises packing and unpacking of ZIP archives, through TBaseFuncs and directly through
 * UnzipInMemory. Archives come from makeZip, which has libzip store awkward names as given, from
 * manyEmptyEntries, which writes the format by hand, or from edits to the bytes of a finished
 * archive where its headers have to lie. A refused archive must yield no output and leave none of
 * its files behind, and what stood in the folder before must stay whole. Several refusals are
 * paired with a nearly identical archive or limit that passes, which ties the failure to the one
 * thing changed. A limit set on funcs holds until the test sets another.
 */
#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/ziparchive.h"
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

    // A name ending in a slash becomes a folder entry and its data is ignored. With link set, data
    // is the path that the symbolic link points to.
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
            if (!e.name.empty() && e.name.back() == '/') {
                EXPECT_GE(zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << e.name;
                continue;
            }
            // libzip reads the buffer at zip_close, after this loop has moved on, so each entry
            // needs its own copy. The final argument 1 hands the copy to libzip, which releases it
            // with free, so it must come from malloc. The extra byte avoids malloc(0), which may
            // return null for empty data.
            char* copy = static_cast<char*>(malloc(e.data.size() + 1));
            memcpy(copy, e.data.data(), e.data.size());
            zip_source_t* src = zip_source_buffer(z, copy, e.data.size(), 1);
            zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(i, 0) << e.name;
            // The upper 16 bits of the external attributes hold the Unix mode: S_IFLNK | 0777 is
            // 0xA1FF, stored as 0xA1FF0000. Without this the entry would be a plain file
            // containing a path.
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
    // Paths go in and come out one to a line, ended by CR LF. An entry keeps just the last part of
    // its path, so src/SB_HEAD.xml unpacks as unz/SB_HEAD.xml.
    std::string list = path("src/SB_HEAD.xml") + "\r\n" + path("src/数据.xml") + "\r\n";
    ASSERT_TRUE(funcs->ZipFiles(list, path("out.zip")));

    std::string out;
    ASSERT_TRUE(funcs->UnzipFile(path("out.zip"), path("unz"), out));
    EXPECT_EQ(out, path("unz/SB_HEAD.xml") + "\r\n" + path("unz/数据.xml") + "\r\n");
    EXPECT_EQ(readFile(path("unz/数据.xml")), std::string(100000, 'd'));
    EXPECT_EQ(readFile(path("unz/SB_HEAD.xml")), "<head/>");
    // What the exchange writes is the user's alone.
    for (const char* file : {"out.zip", "unz/SB_HEAD.xml", "unz/数据.xml"})
        EXPECT_EQ(qwt::test::fileMode(path(file)), 0600) << file;
    EXPECT_EQ(qwt::test::fileMode(path("unz")), 0700);
}

TEST_F(ZipTest, ZipFailsOnMissingOrDuplicateNamesAndLeavesNoArchive) {
    writeFile(path("a/x.txt"), "1");
    writeFile(path("b/x.txt"), "2");
    // Since folders are dropped from entry names, both files would become x.txt and one would hide
    // the other.
    EXPECT_FALSE(funcs->ZipFiles(path("a/x.txt") + "\n" + path("b/x.txt"), path("dup.zip")));
    EXPECT_FALSE(exists(path("dup.zip")));
    EXPECT_FALSE(funcs->ZipFiles(path("a/none.txt"), path("missing.zip")));
    EXPECT_FALSE(exists(path("missing.zip")));
}

TEST_F(ZipTest, SubfoldersAndBackSlashSeparatorsStayInside) {
    // A backslash counts as a separator, so the second entry must create the folder win and not a
    // file called win\d.txt.
    std::string zip = makeZip("dirs.zip", {{"a/b/c.txt", "c"}, {"win\\d.txt", "d"}});
    std::string out;
    ASSERT_TRUE(funcs->UnzipFile(zip, path("unz"), out));
    EXPECT_EQ(readFile(path("unz/a/b/c.txt")), "c");
    EXPECT_EQ(readFile(path("unz/win/d.txt")), "d");
    for (const char* folder : {"unz", "unz/a", "unz/a/b", "unz/win"})
        EXPECT_EQ(qwt::test::fileMode(path(folder)), 0700) << folder;
}

TEST_F(ZipTest, UnsafeEntriesFailTheWholeUnzipAndWriteNothing) {
    // The good entry comes first in each archive, so unpacking that checks names as it goes would
    // already have written good.txt. In sub/../../evil.txt the first .. cancels sub and the second
    // leaves the target, so looking at the start of the name is not enough.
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
        // The target lies one folder deeper than usual: ../evil.txt would land in unz and a climb
        // of two levels in the scratch folder, so both places can be checked.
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
    // The entry name sub/x.txt is harmless in itself; the link already on disk would carry the
    // write to outside. Checking names alone cannot catch this.
    std::filesystem::create_directory_symlink(path("outside"), path("unz/sub"));
    std::string zip = makeZip("via.zip", {{"sub/x.txt", "x"}});
    std::string out;
    EXPECT_FALSE(funcs->UnzipFile(zip, path("unz"), out));
    EXPECT_FALSE(exists(path("outside/x.txt")));
}

TEST_F(ZipTest, ArchivesBeyondTheCapAreRefused) {
    funcs->SetUnzipLimit(1 << 20);
    // The zeros pack to under 64 KiB but unpack to 3 MiB, so the cap of 1 MiB has to be held
    // against the unpacked size. a.txt would fit by itself, yet must not stay. With 4 MiB the same
    // archive passes.
    std::string zip = makeZip("bomb.zip", {{"a.txt", "small"}, {"zeros.bin", std::string(3 << 20, '\0')}});
    EXPECT_LT(std::filesystem::file_size(zip), 64u * 1024);
    std::string out;
    EXPECT_FALSE(funcs->UnzipFile(zip, path("unz"), out));
    EXPECT_FALSE(exists(path("unz/zeros.bin")));
    EXPECT_FALSE(exists(path("unz/a.txt")));

    funcs->SetUnzipLimit(4 << 20);
    EXPECT_TRUE(funcs->UnzipFile(zip, path("unz"), out));
}

// The entry point that unpacks in memory takes the one entry asked for, or the only file, within
// the same cap as the unpacking to a folder, and writes nothing.
TEST_F(ZipTest, AnEntryIsUnpackedInMemoryWithinTheCap) {
    auto bytesOf = [&](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string one = bytesOf(makeZip("one.zip", {{"dir/", ""}, {"dir/answer.json", std::string(1000, 'j')}}));
    const std::string two = bytesOf(makeZip("two.zip", {{"a.txt", "aa"}, {"sub/b.txt", "b"}}));
    const std::string up = bytesOf(makeZip("up.zip", {{"a.txt", "a"}, {"../evil.txt", "e"}}));
    const std::string folderOnly = bytesOf(makeZip("folder.zip", {{"dir/", ""}}));
    // The end record alone: an archive that reads and holds nothing.
    const std::string empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    auto entriesHere = [&] {
        return std::distance(std::filesystem::directory_iterator(dir()), std::filesystem::directory_iterator());
    };
    // Counted after the archives above are written, so that any later difference comes from
    // UnzipEntry.
    const auto files = entriesHere();
    // The last three fields are the expected outputs. files is -1 when the archive itself is
    // refused. When it reads but no single entry can be chosen, the call still fails, yet names
    // and files describe what is inside, so a caller can tell the two apart.
    struct Case {
        const char* what;
        std::string archive;
        std::string name;
        std::uint64_t limit;
        bool ok;
        std::string out, names;
        int files;
    };
    // The cap covers the whole archive and not just the entry asked for: two.zip unpacks to 2 + 1
    // = 3 bytes, so b.txt comes out at a cap of 3 and is refused at 2, though it is 1 byte long.
    const Case cases[] = {
        {"the only file, at the cap", one, "", 1000, true, std::string(1000, 'j'), "dir/answer.json\r\n", 1},
        {"the only file, a byte past the cap", one, "", 999, false, "", "", -1},
        {"named", two, "sub/b.txt", 3, true, "b", "a.txt\r\nsub/b.txt\r\n", 2},
        {"named, the whole archive past the cap", two, "sub/b.txt", 2, false, "", "", -1},
        {"not in the archive", two, "c.txt", 100, false, "", "a.txt\r\nsub/b.txt\r\n", 2},
        {"more than one file", two, "", 100, false, "", "a.txt\r\nsub/b.txt\r\n", 2},
        {"a folder and no file", folderOnly, "", 100, false, "", "", 0},
        {"an empty archive", empty, "", 100, false, "", "", 0},
        {"an unsafe entry beside", up, "a.txt", 100, false, "", "", -1},
        {"no archive", "PK not really", "", 100, false, "", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        funcs->SetUnzipLimit(c.limit);
        // No case expects these starting values, so an output that the call leaves untouched fails
        // the comparison.
        std::string out = "stale", names = "stale";
        int files = 99;
        EXPECT_EQ(funcs->UnzipEntry(c.archive, c.name, out, names, files), c.ok);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(files, c.files);
    }
    EXPECT_EQ(entriesHere(), files);
}

// What is in a folder: the relative names of its files and folders, sorted.
std::vector<std::string> contents(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(e.path(), folder).string());
    // Directory iteration has no defined order, so comparing lists needs the sort.
    std::sort(names.begin(), names.end());
    return names;
}

// Overwrites the width bytes at "at" with v, little-endian.
void setLe(std::string& bytes, std::size_t at, std::uint64_t v, int width) {
    // Low byte first: 10 in 4 bytes becomes 0A 00 00 00. The bytes must exist already, since
    // indexing does not extend the string, and higher bits of v than width can hold are dropped.
    for (int i = 0; i < width; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Appends v as a little-endian number of width bytes.
void putLe(std::string& out, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Sets the unpacked size that the local and the central header of the entry declare.
void declareSize(std::string& zip, const std::string& entry, std::uint32_t size) {
    int patched = 0;
    // Scans for each PK and keeps the local and central headers. The name starts 30 bytes into a
    // local header and 46 into a central one, and the unpacked size lies at 22 and 24.
    for (std::size_t at = 0; (at = zip.find("PK", at)) != std::string::npos; ++at) {
        const bool local = zip.compare(at, 4, "PK\x03\x04") == 0;
        const bool central = zip.compare(at, 4, "PK\x01\x02") == 0;
        const std::size_t nameAt = at + (local ? 30 : 46);
        // The signature test must come first: in the 22-byte end record, 46 bytes on lies past the
        // end of the string, where compare would throw. The name matches as a prefix, so an entry
        // whose longer name begins the same way would be patched too and upset the count of 2.
        if ((!local && !central) || zip.compare(nameAt, entry.size(), entry) != 0) continue;
        setLe(zip, at + (local ? 22 : 24), size, 4);
        ++patched;
    }
    ASSERT_EQ(patched, 2) << entry;
}

// An archive of count empty stored entries, with the ZIP64 end records that more than 65,534 need.
std::string manyEmptyEntries(std::uint64_t count) {
    std::string body, directory;
    // Room for a header and a name: the longest name for 100,000 entries, e99999.txt, has 10
    // bytes, giving 30 + 10 = 40 here and 46 + 10 = 56 in the directory.
    body.reserve(count * 45);
    directory.reserve(count * 61);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string name = "e" + std::to_string(i) + ".txt";
        // Taken before the local header is appended, because the central header must point at its
        // first byte. e0.txt starts at 0 and takes 30 + 6 bytes, so e1.txt starts at 36.
        const std::uint64_t offset = body.size();
        // Local header: version, flags, method, time, date, CRC and both sizes all but nothing.
        body += "PK\x03\x04";
        putLe(body, 20, 2);
        body.append(20, '\0');
        putLe(body, name.size(), 2);
        putLe(body, 0, 2);
        body += name;
        // Central header: made by, needed, then as above, with the local header's offset.
        directory += "PK\x01\x02";
        putLe(directory, 20, 2);
        putLe(directory, 20, 2);
        directory.append(20, '\0');
        putLe(directory, name.size(), 2);
        // Lengths of extra field and comment, disk number and both attribute fields, all zero.
        directory.append(12, '\0');
        putLe(directory, offset, 4);
        directory += name;
    }
    const std::uint64_t dirAt = body.size(), endAt = body.size() + directory.size();
    std::string zip = body + directory;
    zip += "PK\x06\x06";  // ZIP64 end record
    // The record's size leaves out the signature and this field itself: 2 + 2 + 8 + 8 + 8 + 8 + 8
    // = 44.
    putLe(zip, 44, 8);
    putLe(zip, 45, 2);
    putLe(zip, 45, 2);
    putLe(zip, 0, 8);
    // Written twice because the format keeps the entries on this disk apart from the total; with
    // one disk they are equal.
    putLe(zip, count, 8);
    putLe(zip, count, 8);
    putLe(zip, directory.size(), 8);
    putLe(zip, dirAt, 8);
    zip += "PK\x06\x07";  // its locator
    putLe(zip, 0, 4);
    putLe(zip, endAt, 8);
    putLe(zip, 1, 4);
    zip += "PK\x05\x06";  // the end record, its counts and offsets deferring to ZIP64
    putLe(zip, 0, 4);
    putLe(zip, 0xFFFF, 2);
    putLe(zip, 0xFFFF, 2);
    putLe(zip, 0xFFFFFFFF, 4);
    putLe(zip, 0xFFFFFFFF, 4);
    putLe(zip, 0, 2);
    return zip;
}

TEST_F(ZipTest, FailedUnzipLeavesWhatWasInTheFolderAndNothingOfItsOwn) {
    // big.bin declares 10 bytes but unpacks to a megabyte.
    std::string lying = readFile(makeZip("src.zip", {{"a.txt", "hello"}, {"big.bin", std::string(1 << 20, 'x')}}));
    declareSize(lying, "big.bin", 10);
    writeFile(path("lying.zip"), lying);
    struct Case {
        const char* what;
        std::string zip;
        std::vector<std::pair<std::string, std::string>> before;  // files in the folder beforehand
        std::uint64_t limit;
    };
    // The second case has a cap of 65,536, while the declared sizes add up to 5 + 10 = 15, so the
    // bytes have to be counted as they are unpacked. In the fourth, new.txt could be written
    // before keep.txt collides, and must then be removed again. In the last, ./a.txt and a.txt are
    // different names for the same file, so comparing the raw names would miss the clash.
    const Case cases[] = {
        {"size checked at the entry's end", path("lying.zip"), {{"keep.txt", "mine"}}, 1ull << 30},
        {"size beyond the cap half-way", path("lying.zip"), {{"keep.txt", "mine"}}, 64 << 10},
        {"an entry's file is there already", path("lying.zip"), {{"big.bin", "precious"}}, 1ull << 30},
        {"a good entry's file is there already", makeZip("good.zip", {{"new.txt", "n"}, {"keep.txt", "theirs"}}),
         {{"keep.txt", "mine"}}, 1ull << 30},
        {"two entries of one name", makeZip("dup.zip", {{"a.txt", "1"}, {"./a.txt", "2"}}), {{"keep.txt", "mine"}},
         1ull << 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path("unz"));
        std::vector<std::string> names;
        for (const auto& [name, data] : c.before) {
            writeFile(path("unz/" + name), data);
            // contents returns a sorted list, so a case with several files must give them in
            // sorted order.
            names.push_back(name);
        }
        funcs->SetUnzipLimit(c.limit);
        std::string out = "stale";
        EXPECT_FALSE(funcs->UnzipFile(c.zip, path("unz"), out));
        EXPECT_EQ(out, "");
        // No entry of the archive and no temporary file stays; what was there is whole.
        EXPECT_EQ(contents(path("unz")), names);
        for (const auto& [name, data] : c.before) EXPECT_EQ(readFile(path("unz/" + name)), data);
    }
}

TEST_F(ZipTest, ControlCharactersInEntryNamesAreRefused) {
    // libzip writes only tab, CR, LF and DEL of the control characters into a UTF-8 name; the
    // others are put into the archive's bytes afterwards, as a hostile archive would hold them.
    struct Case {
        // written is what libzip stores and name is what the archive should hold. Both must be
        // equally long, because the headers record the name's length and the offsets of what
        // follows.
        std::string written;
        std::string name;
    };
    // UnzipFile returns its paths separated by CR LF, so the third name would add a line reading
    // /etc/passwd to that list, as though it were a file unpacked here.
    const Case cases[] = {
        {"a\rb.txt", "a\rb.txt"},
        {"a\nb.txt", "a\nb.txt"},
        {"SB_HEAD.xml\r\n/etc/passwd", "SB_HEAD.xml\r\n/etc/passwd"},
        {"tab\t.txt", "tab\t.txt"},
        {"del\x7f.txt", "del\x7f.txt"},
        {"dir\n/x.txt", "dir\n/x.txt"},
        {"esc#[31m.txt", "esc\x1b[31m.txt"},
        {"one#.txt", "one\x01.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::string bytes = readFile(makeZip("ctl.zip", {{"good.txt", "g"}, {c.written, "x"}}));
        // Replaces the name in the local and in the central header. When the two names are equal
        // the loop does not start, which matters because the search would find the same place
        // again without end. After a real replacement the old name is gone from that spot, so at
        // needs no step forward.
        for (std::size_t at = 0; c.name != c.written && (at = bytes.find(c.written, at)) != std::string::npos;)
            bytes.replace(at, c.written.size(), c.name);
        writeFile(path("ctl.zip"), bytes);
        std::filesystem::remove_all(path("unz"));
        std::string out = "stale";
        EXPECT_FALSE(funcs->UnzipFile(path("ctl.zip"), path("unz"), out));
        EXPECT_EQ(out, "");
        EXPECT_FALSE(exists(path("unz/good.txt")));
    }
}

TEST_F(ZipTest, ArchivesWithTooManyEntriesAreRefusedBeforeUnpacking) {
    // The entries are all empty, so the cap on unpacked bytes cannot be what refuses them.
    writeFile(path("many.zip"), manyEmptyEntries(100000));
    std::string out = "stale";
    EXPECT_FALSE(funcs->UnzipFile(path("many.zip"), path("unz"), out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(exists(path("unz/e0.txt")));
    // The same writer's small archive unpacks: the refusal is the count's.
    writeFile(path("few.zip"), manyEmptyEntries(3));
    ASSERT_TRUE(funcs->UnzipFile(path("few.zip"), path("unz"), out));
    EXPECT_EQ(contents(path("unz")), (std::vector<std::string>{"e0.txt", "e1.txt", "e2.txt"}));
}

TEST_F(ZipTest, UnpackedFilesAreTheOwnersOnly) {
    ::mode_t old = ::umask(022);
    // Under umask 022 a file created with the usual 0666 would end up as 0644, so the 0600
    // expected below has to be asked for by the unpacking code.
    std::string zip = makeZip("m.zip", {{"a.txt", "a"}, {"sub/b.txt", "b"}});
    std::string out;
    ASSERT_TRUE(funcs->UnzipFile(zip, path("unz"), out));
    ::umask(old);
    for (const char* name : {"unz/a.txt", "unz/sub/b.txt"})
        EXPECT_EQ(std::filesystem::status(path(name)).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
}

TEST_F(ZipTest, CorruptArchiveFails) {
    writeFile(path("junk.zip"), "PK not really");
    std::string out;
    EXPECT_FALSE(funcs->UnzipFile(path("junk.zip"), path("unz"), out));
    EXPECT_FALSE(funcs->UnzipFile(path("none.zip"), path("unz"), out));
}

// A deflated entry whose headers lie about its CRC or say it is shorter than it is (in both
// headers alike, so that the archive itself reads): refused, as the stream refuses it; the true
// one reads whole.
TEST_F(ZipTest, InMemoryUnpackRefusesADeflatedEntryThatLiesAboutItsCrcOrSize) {
    std::string text;
    // Repetitive text makes deflate worthwhile, and the test needs a deflated entry. Each piece is
    // 23 bytes, 46,000 in all, well within the 1 MiB cap used below.
    for (int i = 0; i < 2000; ++i) text += "{\"zrrdah\":\"ZRR" + std::to_string(100000 + i) + "\"},";
    std::ifstream in(makeZip("true.zip", {{"a.json", text}}), std::ios::binary);
    const std::string archive{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(archive.compare(0, 4, "PK\x03\x04", 4), 0);
    // Offset 8 of a local header holds the compression method, and 8 stands for deflate.
    ASSERT_EQ(archive[8], 8) << "the entry is deflated";
    const std::size_t central = archive.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    auto get32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Starts from the highest byte, as the field is little-endian. The unsigned cast stops
        // bytes above 0x7F from being sign-extended into the rest of v.
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(archive[at + i]);
        return v;
    };
    // The same field of the local header (at local) and of the central one (at central + 2) changed.
    auto changed = [&](std::size_t local, std::int64_t delta) {
        std::string a = archive;
        // The central header carries one more 2-byte version field near its start, which moves
        // these fields on by 2: the CRC is at 14 and 16, the size at 22 and 24. With a delta of -1
        // both sizes go from 46,000 to 45,999, so the headers still agree with each other and just
        // the unpacked data can expose the lie.
        for (const std::size_t at : {local, central + 2 + local}) {
            const auto v = static_cast<std::uint32_t>(get32(at) + delta);
            for (int i = 0; i < 4; ++i) a[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        }
        return a;
    };
    constexpr std::size_t kCrc = 14, kSize = 22;
    std::vector<ZipEntry> entries;
    std::string error;
    ASSERT_TRUE(UnzipInMemory(archive, 10, 1u << 20, entries, &error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, text);
    const std::pair<const char*, std::string> lies[] = {
        {"another CRC", changed(kCrc, 1)},
        {"a byte shorter", changed(kSize, -1)},
    };
    for (const auto& [what, lie] : lies) {
        // Filled beforehand so that the checks show a refusal empties the list and does not merely
        // add nothing.
        entries = {{"stale", "x"}};
        error.clear();
        EXPECT_FALSE(UnzipInMemory(lie, 10, 1u << 20, entries, &error)) << what;
        EXPECT_TRUE(entries.empty()) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST_F(ZipTest, InMemoryUnpackKeepsTheSameRefusalsAndCaps) {
    auto bytesOf = [&](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<ZipEntry> entries;
    std::string error;
    // 2 + 1 bytes meet the cap of 3 exactly, which is still allowed.
    ASSERT_TRUE(UnzipInMemory(bytesOf(makeZip("ok.zip", {{"a.txt", "aa"}, {"sub/b.txt", "b"}})), 10, 3,
                              entries, &error))
        << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "sub/b.txt");
    EXPECT_EQ(entries[1].data, "b");

    struct Case {
        std::string archive;
        std::uint64_t maxEntries, maxBytes;
        const char* error;
    };
    // The first archive unpacks to 2 + 2 = 4 bytes against a cap of 3, and the second has 2
    // entries against 1. The messages name the limit or the entry concerned, so changing a limit
    // here means changing its text too.
    const Case cases[] = {
        {bytesOf(makeZip("big.zip", {{"a.txt", "aa"}, {"b.txt", "bb"}})), 10, 3, "压缩文件解压后超过允许的大小（3字节）。"},
        {bytesOf(makeZip("two.zip", {{"a.txt", "a"}, {"b.txt", "b"}})), 1, 100, "压缩文件中的条目超过1个，拒绝解压。"},
        {manyEmptyEntries(100000), 10000, 100, "压缩文件中的条目超过10000个，拒绝解压。"},
        {bytesOf(makeZip("up.zip", {{"../evil.txt", "e"}})), 10, 100, "压缩文件含有不安全的条目：../evil.txt"},
        {bytesOf(makeZip("ln.zip", {{"link", "/etc", true}})), 10, 100, "压缩文件含有不安全的条目：link"},
        {"PK not really", 10, 100, "压缩文件已损坏。"},
    };
    // error is not cleared between rounds. That works because each expected text differs from the
    // one before, so a message left over from the previous round would fail the comparison.
    for (const auto& c : cases) {
        entries = {{"stale", "x"}};
        EXPECT_FALSE(UnzipInMemory(c.archive, c.maxEntries, c.maxBytes, entries, &error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(entries.empty()) << c.error;
    }
}

}  // namespace
