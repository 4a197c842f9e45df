/*
 * Runs the file helpers on real files in temporary folders, using a separate process, threads,
 * links and a pipe to create the states they must withstand. A save writes to a hidden temporary
 * beside its target while holding a lock on it, so readers meet the old or the new content, whole.
 * The lock also tells a running save from a dead one, since the system drops it when its process
 * ends. Results are judged by file content and by the exact names left in the folder.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "kernel/rtl/files.h"
#include "kernel/tests/support/tempfolder.h"

using namespace qwt;
namespace fs = std::filesystem;

TEST(RtlFiles, PrivateFileIsWholeOwnerOnlyAndReplacesTheOld) {
    const qwt::test::TempFolder tmp("qwt_rtl_files_");
    const auto& dir = tmp.path();
    const std::string file = (dir / "answer.dat").string();
    std::ofstream(file) << "old and longer content";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    // This mask would let group and others read a new file, so the owner-only result below must
    // come from the save itself. The old mask is put back because it belongs to the whole process.
    const ::mode_t before = ::umask(022);
    // The length is given because the text holds a zero byte, at which a plain literal would end
    // after "new".
    const std::string bytes("new\0bytes", 9);
    EXPECT_TRUE(SavePrivateFile(file, bytes));
    ::umask(before);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), bytes);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // A folder that is not there: false, and nothing is left behind.
    EXPECT_FALSE(SavePrivateFile((dir / "none" / "x.dat").string(), bytes));
    EXPECT_FALSE(SavePrivateFile("", bytes));
    // One entry, answer.dat: neither the successful save nor the two failed ones left a temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {

// A file that cannot be opened reads as "", so a missing file and an empty one look the same here.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A process that starts a save of file, holding its temporary as a save does, and is killed
// halfway through writing it.
void saveKilledHalfway(const fs::path& dir, const std::string& file) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string temp = (dir / ("." + fs::path(file).filename().string() + ".saving")).string();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // The child leaves by _exit or SIGKILL, so it never runs the test program's own cleanup or
        // the remaining tests.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, "half", 4) != 4) ::_exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    // Once the wait returns the child is gone and so is its lock, so the temporary is now truly
    // stale.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child whose setup failed exits with 1 and is caught here, rather than passing as a killed
    // save.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace

// A save killed halfway leaves its temporary; the next save, or a look at the start, takes it
// away, never one a running save holds.
TEST(RtlFiles, TemporaryOfAKilledSaveGoesAtTheNextSaveOrStart) {
    const qwt::test::TempFolder tmp("qwt_rtl_stale_");
    const auto& dir = tmp.path();
    const std::string file = (dir / "dkdjinfo.ini").string();
    ASSERT_TRUE(SavePrivateFile(file, "[A]\r\nk=1\r\n"));

    saveKilledHalfway(dir, file);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{".dkdjinfo.ini.saving", "dkdjinfo.ini"}));
    EXPECT_EQ(fileText(file), "[A]\r\nk=1\r\n") << "the file itself is whole";
    ASSERT_TRUE(SavePrivateFile(file, "[A]\r\nk=2\r\n"));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"dkdjinfo.ini"});
    EXPECT_EQ(fileText(file), "[A]\r\nk=2\r\n");

    saveKilledHalfway(dir, file);
    EXPECT_TRUE(DiscardStaleTemporary(file));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"dkdjinfo.ini"});
    EXPECT_TRUE(DiscardStaleTemporary(file)) << "none is none";

    // One a running save holds stays.
    const std::string temp = (dir / ".dkdjinfo.ini.saving").string();
    // The lock belongs to this one opening of the file, so a second opening conflicts with it even
    // inside the same process. No other process is needed to play the running save.
    const int held = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_FALSE(DiscardStaleTemporary(file));
    EXPECT_TRUE(fs::exists(temp));
    ::close(held);
}

// Saves of one file from several threads take turns: a reader always finds one whole content,
// and no temporary stays.
TEST(RtlFiles, ConcurrentSavesOfOneFileNeverLeaveAPart) {
    const qwt::test::TempFolder tmp("qwt_rtl_turns_");
    const auto& dir = tmp.path();
    const std::string file = (dir / "status.ini").string();
    std::set<std::string> contents;
    // Each content has its own letter and length, from 1000 to 5985 bytes, so a cut or mixed read
    // matches none of them.
    for (int t = 0; t < 6; ++t) contents.insert(std::string(1000 + 997 * t, static_cast<char>('a' + t)));
    // The file must exist before the reader starts, or its first read would give "" and count as
    // torn.
    ASSERT_TRUE(SavePrivateFile(file, *contents.begin()));
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, torn{0};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = fileText(file);
            if (!contents.count(seen)) ++torn;
        }
    });
    std::vector<std::thread> writers;
    // Six writers save 40 times each, 240 saves competing for one temporary name.
    for (const std::string& content : contents)
        writers.emplace_back([&, content] {
            for (int i = 0; i < 40; ++i)
                if (!SavePrivateFile(file, content)) ++failures;
        });
    for (auto& w : writers) w.join();
    // Set only after all writers have ended, so the reader watches every save, and before its
    // join, which would otherwise never return.
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_TRUE(contents.count(fileText(file)));
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"status.ini"});
}

TEST(RtlFiles, ClearingAFolderRemovesWhatIsInsideButNotWhatALinkPointsTo) {
    const qwt::test::TempFolder tmp("qwt_rtl_clear_");
    const auto& dir = tmp.path();
    fs::create_directories(dir / "folder" / "inner");
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "folder" / "a.zip") << "zip";
    std::ofstream(dir / "folder" / "inner" / "b.xml") << "xml";
    std::ofstream(dir / "outside" / "kept.txt") << "kept";
    // Following this link while clearing would delete kept.txt; only the link itself may go.
    fs::create_directory_symlink(dir / "outside", dir / "folder" / "link");
    EXPECT_TRUE(ClearFolder((dir / "folder").string()));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    EXPECT_TRUE(fs::exists(dir / "outside" / "kept.txt"));
    // A missing folder, a plain file and an empty path are refused, and the file must not be
    // deleted in place of a folder.
    EXPECT_FALSE(ClearFolder((dir / "none").string()));
    EXPECT_FALSE(ClearFolder((dir / "outside" / "kept.txt").string()));
    EXPECT_FALSE(ClearFolder(""));
}

// A written file goes into place only once its bytes are synced: one that cannot be synced (a
// pipe's sync fails) is not renamed. Without replace the target already there stays.
TEST(RtlFiles, AWrittenFileIsRenamedIntoPlaceOnlyOnceSynced) {
    const qwt::test::TempFolder tmp("qwt_rtl_rename_");
    const auto& dir = tmp.path();
    const std::string target = (dir / "out.dat").string();
    const std::string written = (dir / "out.dat.part").string();
    // Only an existing target without replace is refused, and then errno must say EEXIST.
    const struct {
        const char* what;
        const char* there;  // the target's bytes before, or nullptr
        bool replace;
        bool placed;
        int error;
    } cases[] = {
        {"a new target", nullptr, true, true, 0},
        {"over an old target", "old", true, true, 0},
        {"a new target, not replacing", nullptr, false, true, 0},
        {"an old target, not replacing", "old", false, false, EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(target);
        if (c.there) std::ofstream(target) << c.there;
        std::ofstream(written) << "new";
        EXPECT_EQ(RenameIntoPlace(written, target, c.replace), c.placed);
        if (!c.placed) EXPECT_EQ(errno, c.error);
        EXPECT_EQ(fileText(target), c.placed ? "new" : c.there);
        // A placed file has moved, so its old name is gone; a refused one stays where it was
        // written.
        EXPECT_EQ(fs::exists(written), !c.placed);
        fs::remove(written);
    }
    // Nothing written there: nothing placed. A pipe in its place cannot be synced: not placed.
    fs::remove(target);
    EXPECT_FALSE(RenameIntoPlace(written, target));
    ASSERT_EQ(::mkfifo(written.c_str(), 0600), 0);
    EXPECT_FALSE(RenameIntoPlace(written, target));
    // EINVAL is the error of syncing a pipe, which shows that the sync stopped the rename.
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(written));
}
