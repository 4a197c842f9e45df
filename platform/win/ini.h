#pragma once
// INI files as the platform keeps them: GBK bytes on disk (a UTF-8 file with a byte-order mark is
// read too and written back as UTF-8), UTF-8 text in memory. Sections and keys compare without
// regard to ASCII case; values are kept as written (blanks at either end dropped). A write keeps
// every other section, key, comment and the order of lines, and replaces the file atomically.
#include <memory>
#include <string>
#include <vector>

#include "kernel/win/winshim.h"

namespace qwt::win {

// One INI document in memory. Not thread-safe; the file functions below serialise access.
class QWT_WIN_API IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Loads the file; a missing file gives an empty document and true. False when it cannot be read.
    bool load(const std::string& fileName);
    // Replaces the document by UTF-8 text.
    void setText(const std::string& text);
    // Writes to a temporary file beside the target and renames it over the target.
    bool save(const std::string& fileName) const;
    // The document as UTF-8 text.
    std::string text() const;

    // True and the value when the key exists in the section.
    bool read(const std::string& section, const std::string& key, std::string& value) const;
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
    // False when the section or key holds a line break, the key holds "=" or is empty, or the
    // section holds "]" (they would corrupt the file); a value's line breaks become blanks.
    bool write(const std::string& section, const std::string& key, const std::string& value);
    bool sectionExists(const std::string& section) const;
    void eraseSection(const std::string& section);
    bool eraseKey(const std::string& section, const std::string& key);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string& section) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;  // owned
};

// File-level operations; each loads, changes and saves under a process-wide lock.
QWT_WIN_API std::string ReadIniString(const std::string& fileName, const std::string& section,
                                      const std::string& key, const std::string& def);
QWT_WIN_API bool WriteIniString(const std::string& fileName, const std::string& section, const std::string& key,
                                const std::string& value);
QWT_WIN_API bool IniSectionExists(const std::string& fileName, const std::string& section);
QWT_WIN_API bool EraseIniSection(const std::string& fileName, const std::string& section);
QWT_WIN_API std::vector<std::string> ReadIniKeys(const std::string& fileName, const std::string& section);

}  // namespace qwt::win
