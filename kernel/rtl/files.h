#pragma once
// File helpers. Files and folders the program makes belong to its user alone: files 0600, folders 0700. The
// mode is given when the file or folder is made (never open to others for a moment) and does not depend
// on the process umask. Every place that makes a file or folder goes through these.
#include <string>
#include <string_view>

namespace qwt {

// Writes the bytes as the whole file, readable and writable by its owner only (0600): written
// beside it to a temporary (".<name>.saving"), synced, then renamed over it and the folder
// synced, so a reader sees the old content or the new, never a part, and a failure leaves the
// old file or none. Two saves of one file take turns; a temporary left by a save that was killed
// is taken over by the next save, so none stays behind. False when it cannot be written (the
// folder must exist).
bool SavePrivateFile(const std::string& fileName, std::string_view bytes);

// Renames a file this program wrote (a temporary beside the target, closed) over target so that
// it survives a power cut: the file's bytes are synced first, the rename after, then the folder
// that holds the new name. Without replace, a target already there is left alone and the call
// fails with EEXIST. False (errno set) when a step fails; the written file is then the caller's
// to remove (once renamed, a failed folder sync still answers false).
bool RenameIntoPlace(const std::string& written, const std::string& target, bool replace = true);

// Removes the temporary a killed save of file left beside it (one a running save holds stays).
// True when there is none afterwards.
bool DiscardStaleTemporary(const std::string& file);

// Makes file with bytes unless it exists, in the same safe steps (linked into place instead of
// renamed): of two processes making it together, one wins and the other keeps its hands off.
// 1 = written, 0 = it was there (not touched), -1 = failure (errno set).
int PublishPrivateFile(const std::string& file, std::string_view bytes);

// Appends bytes to file, making it 0600 when new.
bool AppendPrivateFile(const std::string& file, std::string_view bytes);

// Writes all the bytes to the descriptor, going on after interruptions and short writes. False
// (errno set) when the descriptor takes no more.
bool WriteAll(int fd, std::string_view bytes);

// Opens file for writing: made 0600 when new, set to 0600 when it was there. O_WRONLY, O_CREAT
// and O_CLOEXEC are always given; flags adds O_APPEND, O_TRUNC or O_EXCL. -1 (errno set) on
// failure. The caller closes the descriptor.
int OpenPrivateFile(const std::string& file, int flags);

// Sets a file that a library made with a mode of its own (the database engine, the zip library,
// a copy of a file) to 0600.
bool MakeFilePrivate(const std::string& file);

// Makes folder and every missing level above it, each new level 0700; levels that were there
// keep their mode. True when folder is a folder afterwards.
bool MakePrivateFolder(const std::string& folder);

// Removes everything inside folder (a link is removed, not what it points to); the folder stays.
// True when it is empty afterwards; false when it is no folder or something could not go.
bool ClearFolder(const std::string& folder);

// Whole content of a file as bytes; raises std::runtime_error when it cannot be read.
std::string LoadFileToString(const std::string& fileName);

// Copies a file the user asked for (a template, say) to target as SavePrivateFile writes it:
// 0600 from the first byte, never a copy readable by others for a moment. False when the source
// cannot be read or the target written.
bool CopyToPrivateFile(const std::string& source, const std::string& target);

// A text taken from data (a name) made fit to be one component of a path: path separators and
// control characters become "_", a text of dots only (".", "..") or none becomes "_", and the text
// is cut at a whole character to at most maxBytes bytes (0: not cut).
std::string SafePathComponent(std::string_view text, std::size_t maxBytes = 0);

// The user's desktop folder (no trailing separator): XDG_DESKTOP_DIR of the user's
// "user-dirs.dirs", else "Desktop" in the home folder. Whether it exists is the caller's question.
std::string UserDesktopFolder();
// The same for a home folder and a configuration folder (empty: "<home>/.config"), as the
// environment's HOME and XDG_CONFIG_HOME give them to UserDesktopFolder.
std::string DesktopFolderOf(const std::string& home, const std::string& configHome);

}  // namespace qwt
