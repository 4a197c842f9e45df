// Legacy binary workbooks (.xls, .et). FreeXL checks the file and gives the sheets and their
// texts; the number, formula, boolean and error cells come from our own pass over the records of
// the workbook stream, because FreeXL gives no cached results of formulas, turns booleans into
// numbers and drops the cells' number formats. Each cell keeps its number format in the model,
// so that it reads exactly as the same cell of an .xlsx workbook (a percentage as "3%", a
// boolean as "TRUE", a date by its format); the workbook is then saved as .xlsx like any other.
#include "platform/hostsvc/excel/xls_reader.h"

#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/excel/ole.h"
#include "platform/hostsvc/excel/workbook.h"

namespace qwt::excel {

namespace {

struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

std::string openErrorText(int rc) {
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND: return "文件不存在或无法读取";
    case FREEXL_INSUFFICIENT_MEMORY: return "内存不足，无法读取文件";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER: return "文件格式不正确（字符编码无法识别）";
    default: return Format("文件格式不正确（错误码 %d）", rc);
    }
}

// The bytes our reader checked, as a file FreeXL can open by name: an anonymous file in memory,
// so that FreeXL reads exactly those bytes and not whatever the workbook's path holds by then.
class CheckedCopy {
public:
    explicit CheckedCopy(std::string_view bytes) : fd_(memfd_create("workbook", MFD_CLOEXEC)) {
        if (fd_ < 0) throw ExcelError("内存不足，无法读取文件");
        if (!WriteAll(fd_, bytes)) {
            ::close(fd_);
            throw ExcelError("内存不足，无法读取文件");
        }
    }
    ~CheckedCopy() { ::close(fd_); }
    CheckedCopy(const CheckedCopy&) = delete;
    CheckedCopy& operator=(const CheckedCopy&) = delete;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// The sheets and their texts (shared and inline strings), through FreeXL.
void loadSheetsAndTexts(Workbook& wb, std::string_view file) {
    const CheckedCopy copy(file);
    Handle x;
    int rc = freexl_open(copy.path().c_str(), &x.h);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_CRAFTED_FILE) throw ExcelError("文件格式不正确（文件已损坏）");
        throw ExcelError(openErrorText(rc));
    }
    unsigned int info = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw ExcelError("文件已加密，请先取消密码保护后再导入");
    unsigned int sheets = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw ExcelError("文件格式不正确（工作簿中没有工作表）");

    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(x.h, i, &name) != FREEXL_OK) throw ExcelError("文件格式不正确（工作表名称无法读取）");
        std::string sheetName = name ? name : "";
        std::shared_ptr<Sheet> s;
        if (i == 0) {
            wb.renameSheet(0, sheetName);
            s = wb.sheet(0);
        } else {
            s = wb.addSheet(sheetName);
        }
        if (freexl_select_active_worksheet(x.h, i) != FREEXL_OK) throw ExcelError("文件格式不正确（工作表无法读取）");
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
            throw ExcelError("文件格式不正确（工作表无法读取）");
        if (rows > static_cast<unsigned>(kMaxRows) || cols > kMaxCols)
            throw ExcelError("文件格式不正确（单元格位置超出范围）");
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK) continue;
                if ((v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT) && v.value.text_value &&
                    *v.value.text_value)
                    wb.setText(*s, c, static_cast<int>(r), v.value.text_value);
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Records of the workbook stream

constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kCodePage = 0x0042,
                        kDateMode = 0x0022, kFormat = 0x041E, kXf = 0x00E0, kBoundSheet = 0x0085,
                        kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kBoolErr = 0x0205, kFormula = 0x0006,
                        kString = 0x0207, kContinue = 0x003C, kShrFmla = 0x04BC, kArray = 0x0221, kTable = 0x0236,
                        kSst = 0x00FC, kLabel = 0x0204, kRString = 0x00D6, kDimensions = 0x0200;

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
};

// Walks the records from an offset. All walks of one stream share a count of the bytes read: a
// sane file reads each record once per sheet list entry, so a sheet list that points many times
// into the same records (a hostile file) is stopped instead of read over and over.
class Records {
public:
    Records(std::string_view stream, size_t at, size_t& walked) : s_(stream), at_(at), walked_(walked) {}

    bool next(Record& r) {
        if (!peek(r.type)) return false;
        size_t len = le16(s_, at_ + 2);
        if (at_ + 4 + len > s_.size()) return false;  // a record cut short ends the stream
        walked_ += 4 + len;
        if (walked_ > 2 * s_.size() + 4096) throwDamaged("工作表记录结构异常");
        r.data = s_.substr(at_ + 4, len);
        at_ += 4 + len;
        return true;
    }
    bool peek(std::uint16_t& type) const {
        if (at_ + 4 > s_.size()) return false;
        type = le16(s_, at_);
        return true;
    }

private:
    std::string_view s_;
    size_t at_;
    size_t& walked_;
};

// Text of 16-bit code units (surrogate pairs joined, lone halves replaced) as UTF-8.
std::string utf16Text(const std::u32string& units) {
    std::u32string cps;
    cps.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cps += 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else {
            cps += u;  // a lone surrogate becomes U+FFFD when encoded
        }
    }
    return fromU32(cps);
}

// A BIFF8 string of `chars` characters whose option byte is at seg[at]: bit 0 says two bytes per
// character, bits 3 and 2 announce formatting runs and extra data before the characters. When
// the characters go on past the record, each CONTINUE record begins with its own option byte.
// A string cut short keeps the characters that are there.
std::string biff8Text(std::string_view seg, size_t at, size_t chars, const std::vector<std::string_view>& more = {}) {
    std::u32string units;
    if (at >= seg.size()) return {};
    unsigned char opt = static_cast<unsigned char>(seg[at++]);
    if (opt & 0x08) at += 2;
    if (opt & 0x04) at += 4;
    bool wide = opt & 0x01;
    size_t next = 0;
    units.reserve(chars);
    while (units.size() < chars) {
        size_t unit = wide ? 2 : 1;
        if (at + unit > seg.size()) {
            if (next >= more.size()) break;
            seg = more[next++];
            if (seg.empty()) continue;
            wide = static_cast<unsigned char>(seg[0]) & 0x01;
            at = 1;
            continue;
        }
        units += wide ? le16(seg, at) : static_cast<unsigned char>(seg[at]);
        at += unit;
    }
    return utf16Text(units);
}

// A BIFF5 string in the workbook's code page. Chinese workbooks of that age are GBK; Western
// ones are read as Latin-1, which they match but for a few punctuation marks.
std::string biff5Text(std::string_view bytes, std::uint16_t codePage) {
    if (codePage == 1252 || codePage == 0x8000 || codePage == 0x8001 || codePage == 367) {
        std::u32string cps;
        for (char ch : bytes) cps += static_cast<unsigned char>(ch);
        return fromU32(cps);
    }
    return fromGbk(bytes);
}

double rkValue(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

double f64(std::string_view s, size_t at) {
    std::uint64_t bits = static_cast<std::uint64_t>(le32(s, at)) | static_cast<std::uint64_t>(le32(s, at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const char* errorText(unsigned code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    default: return "#N/A";
    }
}

// The workbook-wide records: version, date system, number formats and the sheet list.
struct Globals {
    bool biff8 = true;
    std::uint16_t codePage = 936;
    bool date1904 = false;
    std::vector<std::uint16_t> xfFormat;                   // number-format id of every cell format
    std::unordered_map<std::uint16_t, std::string> codes;  // format codes the file defines
    std::vector<std::uint32_t> sheetOffsets;               // stream offset of each sheet's records
};

// Puts the values into the model; each cell format becomes a model style with the same number
// format, made once.
class CellWriter {
public:
    CellWriter(Workbook& wb, const Globals& g) : wb_(wb), g_(g) {}

    void number(Sheet& s, int row, int col, std::uint16_t xf, double v) {
        if (!std::isfinite(v)) return;  // no spreadsheet stores these; nothing to show
        const Style& st = styleOf(xf);
        if (st.dateKind != 0 && g_.date1904) v += 1462;
        Cell& c = wb_.cellFor(s, col, row);
        c.formula = 0;
        c.type = CellType::Number;
        c.num = v;
        c.style = st.style;
    }
    void boolean(Sheet& s, int row, int col, bool v) {
        Cell& c = wb_.cellFor(s, col, row);
        c.formula = 0;
        c.type = CellType::Bool;
        c.num = v ? 1 : 0;
        c.style = 0;
    }
    void error(Sheet& s, int row, int col, unsigned code) {
        std::uint32_t str = wb_.addString(errorText(code));
        Cell& c = wb_.cellFor(s, col, row);
        c.formula = 0;
        c.type = CellType::Error;
        c.str = str;
        c.style = 0;
    }
    void text(Sheet& s, int row, int col, const std::string& t) { wb_.setText(s, col, row, t); }

private:
    struct Style {
        std::uint32_t style = 0;
        int dateKind = 0;
        bool made = false;
    };

    const Style& styleOf(std::uint16_t xf) {
        if (styles_.size() <= xf) styles_.resize(static_cast<size_t>(xf) + 1);
        Style& st = styles_[xf];
        if (st.made) return st;
        st.made = true;
        std::uint16_t id = xf < g_.xfFormat.size() ? g_.xfFormat[xf] : 0;
        auto code = g_.codes.find(id);
        if (code != g_.codes.end()) {
            if (sameText(code->second, "General")) return st;
            st.style = wb_.numFmtStyle(0, code->second, 0);
            st.dateKind = dateKindOfFormat(code->second);
        } else if (id != 0 && id < 164) {
            // A built-in format the file does not spell out: the same id means the same in .xlsx.
            st.style = wb_.numFmtStyle(0, "#" + std::to_string(id), id);
            st.dateKind = dateKindOfBuiltin(id);
        }
        return st;
    }

    Workbook& wb_;
    const Globals& g_;
    std::vector<Style> styles_;
};

Globals readGlobals(std::string_view stream, size_t& walked) {
    Globals g;
    Records rec(stream, 0, walked);
    Record r;
    if (!rec.next(r) || r.type != kBof || r.data.size() < 4) throwDamaged("工作簿数据流缺少开头记录");
    std::uint16_t version = le16(r.data, 0);
    if (version != 0x0600 && version != 0x0500) throwDamaged("不支持的Excel版本");
    g.biff8 = version == 0x0600;
    while (rec.next(r) && r.type != kEof) {
        std::string_view d = r.data;
        switch (r.type) {
        case kFilePass: throw ExcelError("文件已加密，请先取消密码保护后再导入");
        case kCodePage:
            if (d.size() >= 2) g.codePage = le16(d, 0);
            break;
        case kDateMode:
            if (d.size() >= 2) g.date1904 = le16(d, 0) == 1;
            break;
        case kXf:
            // Cells name their format by a 16-bit index: further entries cannot be reached.
            if (d.size() >= 4 && g.xfFormat.size() <= 0xFFFF) g.xfFormat.push_back(le16(d, 2));
            break;
        case kFormat: {
            // Format codes are at most 255 characters and never hold control characters, which the
            // saved styles could not carry; a longer one stays General.
            std::string code;
            if (g.biff8 && d.size() >= 5 && le16(d, 2) <= 255) code = biff8Text(d, 4, le16(d, 2));
            else if (!g.biff8 && d.size() >= 3)
                code = biff5Text(d.substr(3, static_cast<unsigned char>(d[2])), g.codePage);
            else break;
            std::erase_if(code, [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
            g.codes[le16(d, 0)] = std::move(code);
            break;
        }
        case kBoundSheet:
            if (d.size() >= 4) g.sheetOffsets.push_back(le32(d, 0));
            break;
        default: break;
        }
    }
    return g;
}

void readSheet(std::string_view stream, size_t at, size_t& walked, const Globals& g, CellWriter& out, Sheet& s) {
    Records rec(stream, at, walked);
    Record r;
    // Chart, macro and module sheets hold no cells.
    if (!rec.next(r) || r.type != kBof || r.data.size() < 4 || le16(r.data, 2) != 0x0010) return;
    int depth = 1;  // charts embedded in the sheet bring their own BOF ... EOF
    bool pending = false;
    int pendingRow = 0, pendingCol = 0;
    while (depth > 0 && rec.next(r)) {
        if (r.type == kBof) ++depth;
        if (r.type == kEof) --depth;
        if (depth != 1) continue;
        std::string_view d = r.data;
        // A formula's text result comes in the STRING record after it, past any shared, array or
        // table formula record; anything else means it never came.
        if (r.type != kString && r.type != kShrFmla && r.type != kArray && r.type != kTable) pending = false;
        switch (r.type) {
        case kNumber:
            if (d.size() >= 14) out.number(s, le16(d, 0), le16(d, 2), le16(d, 4), f64(d, 6));
            break;
        case kRk:
            if (d.size() >= 10) out.number(s, le16(d, 0), le16(d, 2), le16(d, 4), rkValue(le32(d, 6)));
            break;
        case kMulRk:
            if (d.size() >= 6) {
                int row = le16(d, 0), col = le16(d, 2);
                for (size_t k = 0; 4 + 6 * k + 6 <= d.size() - 2; ++k)
                    out.number(s, row, col + static_cast<int>(k), le16(d, 4 + 6 * k), rkValue(le32(d, 6 + 6 * k)));
            }
            break;
        case kBoolErr:
            if (d.size() >= 8) {
                if (d[7]) out.error(s, le16(d, 0), le16(d, 2), static_cast<unsigned char>(d[6]));
                else out.boolean(s, le16(d, 0), le16(d, 2), d[6] != 0);
            }
            break;
        case kFormula: {
            if (d.size() < 20) break;
            int row = le16(d, 0), col = le16(d, 2);
            if (le16(d, 12) != 0xFFFF) {
                out.number(s, row, col, le16(d, 4), f64(d, 6));
                break;
            }
            switch (static_cast<unsigned char>(d[6])) {
            case 0:  // the text follows in a STRING record
                pending = true;
                pendingRow = row;
                pendingCol = col;
                break;
            case 1: out.boolean(s, row, col, d[8] != 0); break;
            case 2: out.error(s, row, col, static_cast<unsigned char>(d[8])); break;
            default: break;  // an empty text
            }
            break;
        }
        case kString: {
            if (!pending || d.size() < 2) break;
            pending = false;
            std::vector<std::string_view> more;
            std::uint16_t type = 0;
            while (rec.peek(type) && type == kContinue && rec.next(r)) more.push_back(r.data);
            size_t chars = le16(d, 0);
            out.text(s, pendingRow, pendingCol,
                     g.biff8 ? biff8Text(d, 2, chars, more) : biff5Text(d.substr(2, chars), g.codePage));
            break;
        }
        default: break;
        }
    }
}

}  // namespace

namespace {

// FreeXL copies a string of the declared length without looking where its record ends: on a
// shared-string table whose last string claimed 65,282 characters it read 127 KiB past its buffer.
// Every string FreeXL reads (the shared strings, the sheet names, the format codes, the text cells)
// must lie within its records, or the file is refused before FreeXL sees it.
class StringBounds {
public:
    explicit StringBounds(bool biff8) : biff8_(biff8) {}

    // A record's string of `chars` characters (BIFF8: an option byte first; BIFF5: bytes) at `at`.
    bool fits(std::string_view d, size_t at, size_t chars) const {
        if (!biff8_) return at + chars <= d.size();
        if (at >= d.size()) return false;
        const unsigned char opt = static_cast<unsigned char>(d[at]);
        size_t need = at + 1 + chars * ((opt & 0x01) ? 2 : 1);
        if (opt & 0x08) need += 2;
        if (opt & 0x04) need += 4;
        return need <= d.size();
    }

    // The shared-string table, its CONTINUE records after it: every string it declares is whole.
    static bool sharedStringsFit(const std::vector<std::string_view>& segments) {
        Walk w{segments};
        if (segments.empty() || segments[0].size() < 8) return false;
        const std::uint32_t unique = le32(segments[0], 4);
        w.at = 8;
        for (std::uint32_t i = 0; i < unique; ++i) {
            if (w.at == w.seg().size() && !w.nextSegment()) return false;  // a string starts a CONTINUE
            if (w.at + 3 > w.seg().size()) return false;                     // its head is never split
            const size_t chars = le16(w.seg(), w.at);
            const unsigned char opt = static_cast<unsigned char>(w.seg()[w.at + 2]);
            w.at += 3;
            size_t runs = 0, ext = 0;
            if (opt & 0x08) {
                if (w.at + 2 > w.seg().size()) return false;
                runs = le16(w.seg(), w.at);
                w.at += 2;
            }
            if (opt & 0x04) {
                if (w.at + 4 > w.seg().size()) return false;
                ext = le32(w.seg(), w.at);
                w.at += 4;
            }
            if (!w.characters(chars, (opt & 0x01) != 0) || !w.skip(runs * 4 + ext)) return false;
        }
        return true;
    }

private:
    struct Walk {
        const std::vector<std::string_view>& segments;
        size_t index = 0;
        size_t at = 0;
        std::string_view seg() const { return segments[index]; }
        bool nextSegment() {
            if (index + 1 >= segments.size()) return false;
            ++index;
            at = 0;
            return true;
        }
        // Characters go on in the next CONTINUE record after its own option byte.
        bool characters(size_t left, bool wide) {
            while (left > 0) {
                if (at == seg().size()) {
                    if (!nextSegment() || seg().empty()) return false;
                    wide = static_cast<unsigned char>(seg()[0]) & 0x01;
                    at = 1;
                    continue;
                }
                const size_t unit = wide ? 2 : 1;
                const size_t here = std::min(left, (seg().size() - at) / unit);
                if (here == 0) return false;  // a character split between records
                at += here * unit;
                left -= here;
            }
            return true;
        }
        // Formatting runs and extra data go on in the next records as they are.
        bool skip(size_t bytes) {
            while (bytes > 0) {
                if (at == seg().size() && !nextSegment()) return false;
                const size_t here = std::min(bytes, seg().size() - at);
                at += here;
                bytes -= here;
            }
            return true;
        }
    };

    bool biff8_;
};

// A sheet's extent as its DIMENSIONS record gives it: no more rows and columns than the format
// holds (cells name their row in 16 bits; a BIFF8 sheet has 256 columns). FreeXL trusts a second
// extent in a sheet: on one of 2^24 rows it read past its cells until the process died.
bool extentFits(std::string_view d, bool biff8) {
    if (biff8) return d.size() >= 14 && le32(d, 4) <= 65536 && le16(d, 10) <= 256;
    return d.size() >= 10 && le16(d, 6) <= 256;
}

// Every record FreeXL reads a length or an extent from, refused where FreeXL would read past
// its buffers.
void checkBeforeFreeXl(std::string_view stream, const Globals& g, size_t& walked) {
    const StringBounds bounds(g.biff8);
    Records rec(stream, 0, walked);
    Record r;
    while (rec.next(r)) {
        const std::string_view d = r.data;
        if (r.type == kDimensions && !extentFits(d, g.biff8)) throwDamaged("工作表范围超出格式");
        bool fits = true;
        switch (r.type) {
        case kSst: {
            std::vector<std::string_view> segments{d};
            std::uint16_t type = 0;
            while (rec.peek(type) && type == kContinue && rec.next(r)) segments.push_back(r.data);
            fits = !g.biff8 || StringBounds::sharedStringsFit(segments);
            break;
        }
        case kBoundSheet:
            fits = d.size() >= 7 && bounds.fits(d, 7, static_cast<unsigned char>(d[6]));
            break;
        case kFormat:
            fits = g.biff8 ? d.size() >= 4 && bounds.fits(d, 4, le16(d, 2))
                           : d.size() >= 3 && bounds.fits(d, 3, static_cast<unsigned char>(d[2]));
            break;
        case kLabel:
        case kRString:
            fits = d.size() >= 8 && bounds.fits(d, 8, le16(d, 6));
            break;
        default: break;
        }
        if (!fits) throwDamaged("字符串长度超出记录");
    }
}

void readCells(Workbook& wb, std::string_view stream, size_t& walked, const Globals& g) {
    CellWriter out(wb, g);
    for (size_t i = 0; i < g.sheetOffsets.size() && i < static_cast<size_t>(wb.sheetCount()); ++i)
        readSheet(stream, g.sheetOffsets[i], walked, g, out, *wb.sheet(static_cast<int>(i)));
}

}  // namespace

void readBiffCells(Workbook& wb, std::string_view file) {
    std::string stream = readOleStream(file, {"Workbook", "Book"});
    size_t walked = 0;
    const Globals g = readGlobals(stream, walked);
    readCells(wb, stream, walked, g);
}

void loadLegacyWorkbook(Workbook& wb, std::string_view file) {
    // FreeXL reads past its own buffers on some damaged files (a broken sector chain or a long
    // directory name made it read 64 KiB off the stack, a string longer than its record 127 KiB
    // off the heap, a second sheet extent past its cells): our reader of the compound file, the
    // stream's globals, its strings and extents, which refuses them, goes first.
    std::string stream = readOleStream(file, {"Workbook", "Book"});
    size_t walked = 0;
    const Globals g = readGlobals(stream, walked);
    size_t checked = 0;
    checkBeforeFreeXl(stream, g, checked);
    loadSheetsAndTexts(wb, file);
    readCells(wb, stream, walked, g);
}

}  // namespace qwt::excel
