#include "platform/win/ini.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"

namespace qwt::win {
namespace {

constexpr std::uintmax_t kMaxIniBytes = 4u << 20;

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool isSectionLine(const std::string& trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != std::string::npos;
}

std::string sectionName(const std::string& trimmed) {
    return trim(std::string_view(trimmed).substr(1, trimmed.find(']') - 1));
}

bool isComment(const std::string& trimmed) { return trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#'; }

// Key of a "key=value" line, or false for anything else.
bool splitKeyValue(const std::string& trimmed, std::string& key, std::string& value) {
    if (isComment(trimmed) || isSectionLine(trimmed)) return false;
    std::size_t eq = trimmed.find('=');
    if (eq == std::string::npos) return false;
    key = trim(std::string_view(trimmed).substr(0, eq));
    value = trim(std::string_view(trimmed).substr(eq + 1));
    return !key.empty();
}

std::string normalisePath(const std::string& fileName) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : abs.lexically_normal().string();
}

}  // namespace

struct IniFile::Impl {
    // A line as UTF-8 text and, while it is untouched, the bytes it was read from: a write puts
    // those back as they were, so what the conversion cannot carry (another encoding's comment,
    // invalid bytes, four-byte GB18030 characters) survives a change elsewhere in the file.
    struct Line {
        std::string text;                // UTF-8, without the line end
        std::optional<std::string> raw;  // the bytes read, line end included; none once changed
    };
    std::vector<Line> lines;
    bool utf8 = false;  // the file carried a UTF-8 byte-order mark
    std::string eol = "\r\n";  // line ends of new or changed lines: the file's own

    // Index of the section header, or npos.
    std::size_t findSection(const std::string& section) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string t = trim(lines[i].text);
            if (isSectionLine(t) && sameText(sectionName(t), section)) return i;
        }
        return std::string::npos;
    }
    // One past the last line of the section that starts at header.
    std::size_t sectionEnd(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines.size() && !isSectionLine(trim(lines[i].text))) ++i;
        return i;
    }
    std::size_t findKey(std::size_t header, const std::string& key, std::string* value) const {
        std::size_t end = sectionEnd(header);
        std::string k, v;
        for (std::size_t i = header + 1; i < end; ++i) {
            if (splitKeyValue(trim(lines[i].text), k, v) && sameText(k, key)) {
                if (value) *value = v;
                return i;
            }
        }
        return std::string::npos;
    }
};

IniFile::IniFile() : d_(std::make_unique<Impl>()) {}
IniFile::~IniFile() = default;

bool IniFile::load(const std::string& fileName) {
    d_->lines.clear();
    d_->utf8 = false;
    d_->eol = "\r\n";
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return !ec;
    // Settings files are a few kilobytes: one past the cap is not read (and so never rewritten);
    // its readers get their defaults, as for a file that cannot be read.
    if (const std::uintmax_t size = std::filesystem::file_size(fileName, ec); ec || size > kMaxIniBytes) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return false;
    std::string bytes = buf.str();
    std::string_view body(bytes);
    if (body.substr(0, 3) == kUtf8Bom) {
        d_->utf8 = true;
        body.remove_prefix(3);
    }
    // The file's own line ends, as its first line ends: CR LF, LF or CR alone (old editors).
    if (const std::size_t first = body.find_first_of("\r\n"); first != std::string_view::npos)
        d_->eol = body[first] == '\n' ? "\n" : body.compare(first, 2, "\r\n") == 0 ? "\r\n" : "\r";
    // Split on the bytes: neither GBK nor GB18030 uses CR or LF inside a character. Any of the
    // three line ends ends a line, so a file of another system's ends still has its sections.
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t brk = body.find_first_of("\r\n", start);
        std::size_t end = body.size();
        std::size_t contentEnd = body.size();
        if (brk != std::string_view::npos) {
            contentEnd = brk;
            end = brk + (body.compare(brk, 2, "\r\n") == 0 ? 2 : 1);
        }
        const std::string_view content = body.substr(start, contentEnd - start);
        d_->lines.push_back({d_->utf8 ? std::string(content) : fromGbk(content), std::string(body.substr(start, end - start))});
        start = end;
    }
    return true;
}

void IniFile::setText(const std::string& text) {
    d_->lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t brk = text.find_first_of("\r\n", start);
        d_->lines.push_back({text.substr(start, (brk == std::string::npos ? text.size() : brk) - start), std::nullopt});
        if (brk == std::string::npos) break;
        start = brk + (text.compare(brk, 2, "\r\n") == 0 ? 2 : 1);
    }
}

std::string IniFile::text() const {
    std::string out;
    for (const auto& l : d_->lines) {
        out += l.text;
        out += d_->eol;
    }
    return out;
}

bool IniFile::save(const std::string& fileName) const {
    const std::string& eol = d_->eol;
    std::string bytes = d_->utf8 ? kUtf8Bom : "";
    for (const auto& l : d_->lines) {
        if (l.raw) {
            bytes += *l.raw;
            // A last line read without its line end gets one when lines follow it now.
            if (l.raw->back() != '\n' && l.raw->back() != '\r' && &l != &d_->lines.back()) bytes += eol;
        } else {
            bytes += d_->utf8 ? l.text : toGbk(l.text);
            bytes += eol;
        }
    }
    std::filesystem::path target(fileName);
    if (target.has_parent_path() && !MakePrivateFolder(target.parent_path().string())) return false;
    // Replaced as a whole through a synced temporary file; settings are the user's alone.
    return SavePrivateFile(fileName, bytes);
}

bool IniFile::read(const std::string& section, const std::string& key, std::string& value) const {
    std::size_t h = d_->findSection(section);
    if (h == std::string::npos) return false;
    return d_->findKey(h, key, &value) != std::string::npos;
}

std::string IniFile::readString(const std::string& section, const std::string& key, const std::string& def) const {
    std::string v;
    return read(section, key, v) ? v : def;
}

bool IniFile::write(const std::string& section, const std::string& key, const std::string& value) {
    auto hasBreak = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    std::string k = trim(key), s = trim(section);
    if (k.empty() || hasBreak(k) || k.find('=') != std::string::npos || hasBreak(s) ||
        s.find(']') != std::string::npos || k[0] == '[' || k[0] == ';' || k[0] == '#')
        return false;
    std::string v = value;
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    v = trim(v);

    std::size_t h = d_->findSection(s);
    if (h == std::string::npos) {
        if (!d_->lines.empty() && !trim(d_->lines.back().text).empty()) d_->lines.push_back({});
        d_->lines.push_back({"[" + s + "]", std::nullopt});
        d_->lines.push_back({k + "=" + v, std::nullopt});
        return true;
    }
    std::size_t at = d_->findKey(h, k, nullptr);
    if (at != std::string::npos) {
        // Keep the key as the file spells it.
        std::string old = trim(d_->lines[at].text);
        d_->lines[at] = {trim(std::string_view(old).substr(0, old.find('='))) + "=" + v, std::nullopt};
        return true;
    }
    // After the section's last non-blank line, so blank separators stay between sections.
    std::size_t end = d_->sectionEnd(h);
    while (end > h + 1 && trim(d_->lines[end - 1].text).empty()) --end;
    d_->lines.insert(d_->lines.begin() + static_cast<std::ptrdiff_t>(end), {k + "=" + v, std::nullopt});
    return true;
}

bool IniFile::sectionExists(const std::string& section) const { return d_->findSection(section) != std::string::npos; }

void IniFile::eraseSection(const std::string& section) {
    for (;;) {
        std::size_t h = d_->findSection(section);
        if (h == std::string::npos) return;
        std::size_t end = d_->sectionEnd(h);
        d_->lines.erase(d_->lines.begin() + static_cast<std::ptrdiff_t>(h),
                        d_->lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

bool IniFile::eraseKey(const std::string& section, const std::string& key) {
    std::size_t h = d_->findSection(section);
    if (h == std::string::npos) return false;
    std::size_t at = d_->findKey(h, key, nullptr);
    if (at == std::string::npos) return false;
    d_->lines.erase(d_->lines.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const auto& l : d_->lines) {
        std::string t = trim(l.text);
        if (isSectionLine(t)) out.push_back(sectionName(t));
    }
    return out;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    std::size_t h = d_->findSection(section);
    if (h == std::string::npos) return out;
    std::size_t end = d_->sectionEnd(h);
    std::string k, v;
    for (std::size_t i = h + 1; i < end; ++i)
        if (splitKeyValue(trim(d_->lines[i].text), k, v)) out.push_back(k);
    return out;
}

// --- File-level operations ----------------------------------------------------------------

namespace {

// Read-modify-write of one file by several threads or processes must not lose a change.
class IniLock {
public:
    explicit IniLock(const std::string& fileName) : mutex_("ini:" + normalisePath(fileName), false) {
        held_ = mutex_.acquire(10000);
    }
    bool held() const { return held_; }

private:
    NamedMutex mutex_;
    bool held_ = false;
};

}  // namespace

std::string ReadIniString(const std::string& fileName, const std::string& section, const std::string& key,
                          const std::string& def) {
    // Saves replace the file by rename, so a reader sees either the old or the new whole file.
    IniFile ini;
    if (!ini.load(fileName)) return def;
    return ini.readString(section, key, def);
}

bool WriteIniString(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& value) {
    IniLock lock(fileName);
    if (!lock.held()) return false;
    IniFile ini;
    if (!ini.load(fileName)) return false;
    std::string old;
    if (ini.read(section, key, old) && old == trim(value)) return true;
    return ini.write(section, key, value) && ini.save(fileName);
}

bool IniSectionExists(const std::string& fileName, const std::string& section) {
    IniFile ini;
    return ini.load(fileName) && ini.sectionExists(section);
}

bool EraseIniSection(const std::string& fileName, const std::string& section) {
    IniLock lock(fileName);
    if (!lock.held()) return false;
    IniFile ini;
    if (!ini.load(fileName)) return false;
    if (!ini.sectionExists(section)) return true;
    ini.eraseSection(section);
    return ini.save(fileName);
}

std::vector<std::string> ReadIniKeys(const std::string& fileName, const std::string& section) {
    IniFile ini;
    if (!ini.load(fileName)) return {};
    return ini.keys(section);
}

}  // namespace qwt::win
