/*
 * Keeps an Excel workbook in memory and writes it back as an .xlsx package. open() tells the
 * format by the first bytes; loadXlsx() then reads content types, relationships, styles, shared
 * strings and sheets in that order, because cells refer to strings by index. The setters go
 * through cellFor(), which marks the sheet dirty, and saveAs() writes the dirty parts anew and
 * takes the others from the source archive. Memory for rows, cells and texts is counted by hold()
 * and checkRoom() against one cap. Large sheets may be read by several threads, and their rows are
 * joined in file order.
 */
#include "platform/hostsvc/excel/workbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <future>
#include <sstream>
#include <system_error>
#include <thread>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/excel/xls_reader.h"
#include "platform/hostsvc/excel/xmlpull.h"
#include "platform/hostsvc/excel/zipio.h"

namespace qwt::excel {

namespace {

const char* kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* kRelWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char* kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char* kRelStrings = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
const char* kCtWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* kCtStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char* kCtStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char* kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Names may carry a namespace prefix, so elements are compared by what follows the first colon:
// "x:row" and "row" both give "row". The view points into n.
std::string_view localName(const char* n) {
    const char* c = std::strchr(n, ':');
    return c ? std::string_view(c + 1) : std::string_view(n);
}
// The colon stays with the prefix, "x:row" giving "x:", so that prefix plus name forms a correct
// tag whether or not there is a prefix.
std::string prefixOf(const char* n) {
    const char* c = std::strchr(n, ':');
    return c ? std::string(n, static_cast<size_t>(c - n + 1)) : std::string();
}

// Looks at direct children only and returns an empty node when none fits. An empty parent has no
// children and gives an empty node too, so lookups can be chained.
pugi::xml_node childByLocal(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == local) return c;
    return {};
}

// Folds ASCII letters only. The bytes of other UTF-8 characters pass through unchanged, so Chinese
// names keep their spelling.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// The folder keeps its closing slash, "xl/workbook.xml" giving "xl/", and a part at the top gives
// an empty string; either can be put straight in front of a target.
std::string dirOf(const std::string& part) {
    size_t p = part.rfind('/');
    return p == std::string::npos ? std::string() : part.substr(0, p + 1);
}

// Resolves a relationship target against the folder of its source part.
std::string resolveTarget(const std::string& baseDir, const std::string& target) {
    // A target that begins with a slash counts from the top of the package. Otherwise it is joined
    // to the folder and walked segment by segment: "xl/" with "../docProps/app.xml" pushes xl,
    // takes it off again and gives "docProps/app.xml".
    std::string joined = (!target.empty() && target[0] == '/') ? target.substr(1) : baseDir + target;
    std::vector<std::string> segs;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string seg = joined.substr(start, end - start);
        if (seg == "..") {
            if (segs.empty()) throw ExcelError(std::string(kBadFormat) + "（部件路径越界）");
            segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (i) out += '/';
        out += segs[i];
    }
    return out;
}

// The relative target of `part` as seen from the folder `baseDir`.
std::string relativeTarget(const std::string& baseDir, const std::string& part) {
    // A part below the folder is named relative to it: "xl/worksheets/sheet2.xml" seen from "xl/"
    // is "worksheets/sheet2.xml". Any other part gets a leading slash, which resolveTarget() reads
    // as the top of the package.
    if (!baseDir.empty() && part.compare(0, baseDir.size(), baseDir) == 0) return part.substr(baseDir.size());
    return "/" + part;
}

// The documents are parsed without keeping their declaration, and pugixml is told not to add one,
// so the declaration put in front here is the single one in the text.
std::string serialize(const pugi::xml_document& doc) {
    std::ostringstream os;
    doc.save(os, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return kXmlDecl + os.str();
}

// Text that is only white space is kept when it is the sole content of its element, where pugixml
// would otherwise drop it. The encoding is detected, so a UTF-16 part can be read.
void parseXml(pugi::xml_document& doc, const std::string& text, const std::string& part) {
    auto r = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                             pugi::encoding_auto);
    if (!r || !doc.document_element())
        throw ExcelError(std::string(kBadFormat) + "（无法解析 " + part + "）");
}

std::string notUtf8(std::string_view where) { return "文字不是有效的UTF-8编码，无法写入" + std::string(where); }

std::string cellOutOfRange(std::string_view ref) {
    return std::string(kBadFormat) + "（单元格位置超出范围：" + std::string(ref) + "）";
}

// The whole text must be digits. On false, out is not to be relied on: an empty text leaves it as
// it was, while "12a" has already put 12 there.
bool readUint(const char* s, std::uint32_t& out) {
    size_t n = std::strlen(s);
    auto r = std::from_chars(s, s + n, out);
    return r.ec == std::errc() && r.ptr == s + n;
}

// Column names, built once: the writer asks for them for every cell.
const std::vector<std::string>& columnNames() {
    // A static local is set up once even when several threads arrive together, and nothing changes
    // it afterwards.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v(kMaxCols);
        for (int i = 0; i < kMaxCols; ++i) v[i] = columnName(i);
        return v;
    }();
    return names;
}

// In a 1904 workbook the count starts 1462 days later. In the other system the counts agree from
// serial 61 on, and below that they are one apart: serial 1 becomes 2. Serials 60 and 61 both give
// 61, because the day in between never existed.
double serialToDateTime(double serial, bool date1904) {
    if (date1904) return serial + 1462;
    // Serials below 61 count the phantom 29 February 1900.
    if (serial < 61) return serial + 1;
    return serial;
}
// The way back from serialToDateTime(): 2 becomes serial 1, 60 becomes 59 and 61 stays, so no
// serial from 60 up to 61 is produced. Days before the start of the count come out negative, which
// setDateTime() refuses.
double dateTimeToSerial(double dt, bool date1904) {
    if (date1904) return dt - 1462;
    if (dt < 61) return dt - 1;
    return dt;
}

// An attribute that is missing and one that is empty both give an empty view. The view points into
// the document and must not outlive a change to that attribute.
std::string_view attrValue(pugi::xml_node n, std::string_view local) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (localName(a.name()) == local) return a.value();
    return {};
}

// These texts form the smallest package loadXlsx() accepts. They name each other: the part names
// here, the targets in the relationship texts and the r:id in the workbook text must stay in step.
const char* kEmptyContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
const char* kEmptyRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
const char* kEmptyWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews>"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/></workbook>";
const char* kEmptyWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";
// It has a single cell format, so style 0 exists and means no formatting. loadXlsx() also uses it
// for a workbook without a styles part, since numFmtStyle() needs a cellXfs element to add to.
const char* kEmptyStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"3\"/><charset val=\"134\"/>"
    "</font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";
// The empty sheetData element must be there: loadSheet() keeps it in the skeleton as the place
// where writeSheet() later puts the rows.
const char* kEmptySheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"13.5\"/><sheetData/>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";

// Elements that follow mergeCells in a worksheet, in schema order.
const char* kAfterMergeCells[] = {"phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
                                  "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks",
                                  "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
                                  "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture",
                                  "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};
// Elements that come after cols (everything from sheetData on).
const char* kAfterCols[] = {"sheetData", "sheetCalcPr"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Package

struct Workbook::Part {
    // The spelling of the archive is kept for writing; lookups go through the lower-case map of
    // the package.
    std::string name;
    std::int64_t srcIndex = -1;  // entry in the source archive, -1 when the data is ours
    // Means something only while held is true. For an archive part that is not held it is empty,
    // which says nothing about the content.
    std::string data;
    bool held = false;  // data holds the content
};

// The map holds positions in the vector, so removing a part means building the map again. Pointers
// to parts are good only until a part is added or removed.
struct Workbook::Package {
    std::unique_ptr<ZipSource> src;
    std::vector<Part> parts;
    std::unordered_map<std::string, size_t> byName;  // lower-case name to index
    Limits limits;
    std::uint64_t unpacked = 0;  // bytes unpacked while the workbook was read

    // The most a part may unpack to: its own cap, what the total leaves, and its packing ratio.
    std::uint64_t capOf(std::int64_t srcIndex) const {
        // The inner minimum keeps the subtraction from wrapping once more has been unpacked than
        // the total allows. With a ratio of 100, a part packed into 1,000 bytes may grow to
        // 100,000 bytes, or to the floor if that is higher, but not past the other two caps.
        std::uint64_t cap = std::min(limits.maxPartBytes, limits.maxTotalBytes - std::min(limits.maxTotalBytes, unpacked));
        std::uint64_t byRatio = src->packedSize(srcIndex) * limits.maxRatio;
        return std::min(cap, std::max(byRatio, limits.ratioFloorBytes));
    }
    // The first worksheet's text, unpacked on a thread of its own (see unpackAhead); declared after
    // the source it reads, so that it is waited for before the source goes.
    std::int64_t aheadIndex = -1;
    // Taking the result leaves the future invalid, so a later read of the same part goes to the
    // archive in the ordinary way.
    std::future<std::string> ahead;

    // The part's text read from the archive (the parts are read when they are needed, never all
    // at once), or ExcelError past the caps.
    std::string unpack(const Part& p) {
        std::string data;
        if (p.srcIndex == aheadIndex && ahead.valid()) {
            // A failure on the other thread is thrown again here, at the point where this part
            // would have been read in turn.
            data = ahead.get();
            // Unpacked against the cap of its start; held to the cap of now, as a part read here.
            if (data.size() > capOf(p.srcIndex)) throw ExcelError("文件过大或压缩比异常，拒绝打开（" + p.name + "）");
        } else {
            data = src->read(p.srcIndex, capOf(p.srcIndex));
        }
        // Counted after a successful read, so that the next call of capOf() sees the smaller
        // remainder.
        unpacked += data.size();
        return data;
    }
    // Unpacks the part on a thread of its own while the parts before it are read: the first
    // worksheet is by far the largest part, and inflating it took a third of reading an import's
    // workbook. One part only, so that no more text is held at once than when read in turn.
    void unpackAhead(const Part& p) {
        // One part at a time may be under way. A part whose text is already here, or that has no
        // archive behind it, needs no unpacking.
        if (ahead.valid() || p.held || p.srcIndex < 0 || !src) return;
        aheadIndex = p.srcIndex;
        // The cap is worked out before the thread starts and passed by value, so the thread does
        // not touch the running total that this one goes on changing.
        ahead = std::async(std::launch::async, [source = src.get(), index = p.srcIndex, cap = capOf(p.srcIndex)] {
            return source->readApart(index, cap);
        });
    }
    // The text of a small part, kept once read.
    const std::string& text(Part& p) {
        // The reference points into the part and is lost when the list of parts grows. A part with
        // neither text nor archive gives an empty string.
        if (!p.held && p.srcIndex >= 0 && src) {
            p.data = unpack(p);
            p.held = true;
        }
        return p.data;
    }

    // Names are matched without regard to ASCII case, and an unknown name gives nullptr.
    Part* find(const std::string& name) {
        auto it = byName.find(lower(name));
        return it == byName.end() ? nullptr : &parts[it->second];
    }
};

// ---------------------------------------------------------------------------------------------
// Texts

namespace {
// The capacity a buffer of `cap` grows to when it must hold `need`: by half, so that a large
// store does not double past what it needs.
std::uint64_t grownCapacity(std::uint64_t cap, std::uint64_t need) {
    // A buffer of 100 that must hold 101 grows to 150, one that must hold 500 grows to 500, and an
    // empty one starts at 64. A need that fits leaves the capacity alone.
    return need <= cap ? cap : std::max({need, cap + cap / 2, std::uint64_t{64}});
}
}  // namespace

// Tells the bytes that adding would allocate, so that hold() can refuse them before they are
// taken. It has to follow the growth rule of add(). For an empty store and one text of 10
// characters it gives 64 for the characters and 64 times 4 for the ends, 320 in all.
std::uint64_t TextStore::growth(std::uint64_t count, std::uint64_t chars) const {
    std::uint64_t charsCap = chars_.capacity(), endsCap = ends_.capacity();
    return (grownCapacity(charsCap, chars_.size() + chars) - charsCap) +
           (grownCapacity(endsCap, ends_.size() + count) - endsCap) * sizeof(std::uint32_t);
}

// The ends are kept in 32 bits, so the characters of one store may not pass UINT32_MAX. The sum is
// checked before either buffer is enlarged.
void TextStore::reserve(std::uint64_t count, std::uint64_t chars) {
    if (chars_.size() + chars > UINT32_MAX) throw ExcelError("工作簿过大：文字超过 4 GB，无法处理，请拆分成较小的文件");
    chars_.reserve(static_cast<size_t>(chars_.size() + chars));
    ends_.reserve(static_cast<size_t>(ends_.size() + count));
}

// The texts stand one behind another without a separator, and ends_ notes where each stops: "ab"
// and "c" leave 2 and 3. The result is the text's index. Growing moves the characters, so views
// taken earlier become invalid, and text must not point into this same store.
std::uint32_t TextStore::add(std::string_view text) {
    if (chars_.size() + text.size() > UINT32_MAX)
        throw ExcelError("工作簿过大：文字超过 4 GB，无法处理，请拆分成较小的文件");
    if (chars_.size() + text.size() > chars_.capacity())
        chars_.reserve(static_cast<size_t>(grownCapacity(chars_.capacity(), chars_.size() + text.size())));
    if (ends_.size() == ends_.capacity())
        ends_.reserve(static_cast<size_t>(grownCapacity(ends_.capacity(), ends_.size() + 1)));
    chars_.insert(chars_.end(), text.begin(), text.end());
    ends_.push_back(static_cast<std::uint32_t>(chars_.size()));
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

// ---------------------------------------------------------------------------------------------
// Sheet

const Row* Sheet::findRow(int r) const {
    // A negative row turns into a number larger than any row on a sheet, so it is simply not
    // found.
    const auto wanted = static_cast<std::uint32_t>(r);
    // The hint is a guess left by the last lookup, by whichever thread made it. It is checked
    // against the row number before use, so relaxed order is enough and inserted or removed rows
    // cannot lead it astray.
    const std::size_t hint = lastRow_.load(std::memory_order_relaxed);
    // The same row again, or the next one down, is found without a search, which suits reading a
    // sheet from top to bottom.
    for (std::size_t at : {hint, hint + 1})
        if (at < rows.size() && rows[at].r == wanted) {
            if (at != hint) lastRow_.store(at, std::memory_order_relaxed);
            return &rows[at];
        }
    auto it = std::lower_bound(rows.begin(), rows.end(), wanted, [](const Row& a, std::uint32_t v) { return a.r < v; });
    if (it == rows.end() || it->r != wanted) return nullptr;
    lastRow_.store(static_cast<std::size_t>(it - rows.begin()), std::memory_order_relaxed);
    return &*it;
}

// Finds or creates the row and keeps the rows in ascending order, on which findRow() and the
// writer depend. Rows read from a file usually come in order and take the short way at the end.
// The reference holds until another row is added.
Row& Sheet::rowFor(int r) {
    if (rows.empty() || rows.back().r < static_cast<std::uint32_t>(r)) {
        rows.emplace_back();
        rows.back().r = static_cast<std::uint32_t>(r);
        return rows.back();
    }
    auto it = std::lower_bound(rows.begin(), rows.end(), static_cast<std::uint32_t>(r),
                               [](const Row& a, std::uint32_t v) { return a.r < v; });
    if (it != rows.end() && it->r == static_cast<std::uint32_t>(r)) return *it;
    it = rows.insert(it, Row{});
    it->r = static_cast<std::uint32_t>(r);
    return *it;
}

const Cell* Sheet::findCell(int col, int r) const {
    const Row* row = findRow(r);
    if (!row) return nullptr;
    const std::vector<Cell>& cells = row->cells;
    const std::size_t hint = lastCell_.load(std::memory_order_relaxed);
    // The next cell comes first for reading from left to right, then the same cell again, then the
    // first cell, which is where reading goes on after a change of row.
    for (std::size_t at : {hint + 1, hint, std::size_t{0}})
        if (at < cells.size() && cells[at].col == col) {
            if (at != hint) lastCell_.store(at, std::memory_order_relaxed);
            return &cells[at];
        }
    // The search narrows the column to 16 bits, so the full value is compared afterwards: column
    // 65536 would be looked up as 0 and is then turned away.
    auto it = std::lower_bound(cells.begin(), cells.end(), static_cast<std::uint16_t>(col),
                               [](const Cell& c, std::uint16_t v) { return c.col < v; });
    if (it == cells.end() || it->col != col) return nullptr;
    lastCell_.store(static_cast<std::size_t>(it - cells.begin()), std::memory_order_relaxed);
    return &*it;
}

// ---------------------------------------------------------------------------------------------
// Opening

Workbook::Workbook() : pkg_(std::make_unique<Package>()) {}
// Defined in this file because the members held by pointer, Package among them, are complete types
// only here.
Workbook::~Workbook() = default;

// Puts the fixed parts into the package as text already held and then runs the ordinary loader
// over them, so an empty workbook has the same structures as one that was read.
std::unique_ptr<Workbook> Workbook::createEmpty(const Limits& limits) {
    auto wb = std::make_unique<Workbook>();
    auto add = [&](const char* name, const char* text) {
        Part p;
        p.name = name;
        p.data = std::string(kXmlDecl) + text;
        p.held = true;
        wb->pkg_->byName[lower(p.name)] = wb->pkg_->parts.size();
        wb->pkg_->parts.push_back(std::move(p));
    };
    add("[Content_Types].xml", kEmptyContentTypes);
    add("_rels/.rels", kEmptyRootRels);
    add("xl/workbook.xml", kEmptyWorkbook);
    add("xl/_rels/workbook.xml.rels", kEmptyWorkbookRels);
    add("xl/styles.xml", kEmptyStyles);
    add("xl/worksheets/sheet1.xml", kEmptySheet);
    // Empty bytes tell the loader that there is no archive; it works with the parts added above.
    wb->loadXlsx(std::string(), limits);
    return wb;
}

namespace {

std::string readFileCapped(const std::string& path, std::uint64_t cap) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ExcelError("文件不存在或无法读取：" + path);
    // Nothing else owns the descriptor, so it is closed here before the exception leaves the
    // function.
    auto fail = [fd](std::string why) {
        ::close(fd);
        throw ExcelError(std::move(why));
    };
    // Read straight into room of the file's size (a workbook of tens of megabytes grown piece by
    // piece was copied some twenty times); a file that grows while it is read goes on in pieces,
    // against the same cap.
    struct stat st {};
    std::string out;
    // A size of zero or an unknown size proves nothing about the content, as with a pipe; then the
    // loop further down does all the reading.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<std::uint64_t>(st.st_size) > cap) fail("文件过大，拒绝打开：" + path);
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0) fail("文件无法读取：" + path);
            // The file became shorter after its size was asked for. The buffer is cut below to
            // what really came.
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) fail("文件无法读取：" + path);
        if (n == 0) break;
        // Checked before the piece is appended, so the text in memory does not pass the cap even
        // by one piece.
        if (out.size() + static_cast<size_t>(n) > cap) fail("文件过大，拒绝打开：" + path);
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// An OLE compound file: an encrypted OOXML workbook carries the stream "EncryptionInfo"
// (names in the directory are UTF-16LE).
bool oleHasEncryptionInfo(const std::string& bytes) {
    // Puts a zero byte behind each letter, which is how UTF-16LE stores ASCII. The bytes are
    // searched for in the whole file instead of walking the directory of the compound file.
    static const std::string name = [] {
        std::string s;
        for (char c : std::string("EncryptionInfo")) {
            s += c;
            s += '\0';
        }
        return s;
    }();
    return bytes.find(name) != std::string::npos;
}

}  // namespace

// The first bytes decide and the file's extension is not looked at, so a workbook with the wrong
// ending still opens. The ZIP signature leads to the package loader and the compound file
// signature to the old format.
std::unique_ptr<Workbook> Workbook::open(const std::string& path, const Limits& limits) {
    std::string bytes = readFileCapped(path, limits.maxFileBytes);
    if (bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04", 4) == 0) {
        auto wb = std::make_unique<Workbook>();
        wb->loadXlsx(std::move(bytes), limits);
        return wb;
    }
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) {
        if (oleHasEncryptionInfo(bytes)) throw ExcelError("文件已加密，请先取消密码保护后再导入");
        // The old format is poured into an empty .xlsx workbook, so from here on both kinds are
        // handled alike and saving has package parts to write.
        auto wb = createEmpty(limits);
        loadLegacyWorkbook(*wb, bytes);
        return wb;
    }
    if (bytes.empty()) throw ExcelError(std::string(kBadFormat) + "（文件为空）");
    throw ExcelError(std::string(kBadFormat) + "（不是Excel工作簿）");
}

// Expects a fresh workbook: sheets and parts are added to what is there and nothing is cleared
// first. The first failure is thrown and leaves the object half filled, so callers let go of it.
void Workbook::loadXlsx(std::string bytes, const Limits& limits) {
    Package& pkg = *pkg_;
    pkg.limits = limits;
    if (!bytes.empty()) {
        pkg.src = std::make_unique<ZipSource>(std::move(bytes));
        std::int64_t n = pkg.src->count();
        if (n > static_cast<std::int64_t>(limits.maxEntries))
            throw ExcelError(std::string(kBadFormat) + "（压缩项过多）");
        std::uint64_t total = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            std::string name = pkg.src->name(i);
            // Archives may list folders as entries of their own. They hold nothing and are not
            // taken as parts.
            if (!name.empty() && name.back() == '/') continue;  // folder entries
            if (!isSafeEntryName(name)) throw ExcelError(std::string(kBadFormat) + "（压缩项名称非法）");
            if (pkg.src->encrypted(i)) throw ExcelError("文件已加密，请先取消密码保护后再导入");
            // Judged by what the archive declares before anything is unpacked; unpacking checks
            // the same caps again, as a declared size may lie.
            std::uint64_t sz = pkg.src->declaredSize(i);
            total += sz;
            // Nothing has been unpacked yet, so capOf() judges the part alone, mainly by its
            // packing ratio, while the running sum is compared with the total here.
            if (sz > limits.maxPartBytes || total > limits.maxTotalBytes || sz > pkg.capOf(i))
                throw ExcelError("文件过大或压缩比异常，拒绝打开（" + name + "）");
            // Two names that differ only in case count as the same part, because the map could
            // lead to only one of them.
            if (pkg.byName.count(lower(name))) throw ExcelError(std::string(kBadFormat) + "（压缩项重复）");
            Part p;
            p.name = name;
            p.srcIndex = i;
            pkg.byName[lower(name)] = pkg.parts.size();
            pkg.parts.push_back(std::move(p));
        }
    }

    Part* types = pkg.find("[Content_Types].xml");
    if (!types) throw ExcelError(std::string(kBadFormat) + "（缺少 [Content_Types].xml）");
    parseXml(contentTypes_, pkg.text(*types), types->name);

    // The workbook part, from the package relationships.
    workbookPart_ = "xl/workbook.xml";
    // Without this part, or without a matching relationship in it, the usual name set above stays
    // in force.
    if (Part* rootRels = pkg.find("_rels/.rels")) {
        pugi::xml_document rr;
        parseXml(rr, pkg.text(*rootRels), rootRels->name);
        for (pugi::xml_node r : rr.document_element().children()) {
            std::string type = r.attribute("Type").value();
            // Only the end of the type is compared, since the transitional and the strict form of
            // the standard put different namespaces in front of it.
            if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) {
                workbookPart_ = resolveTarget("", r.attribute("Target").value());
                break;
            }
        }
    }
    Part* wbPart = pkg.find(workbookPart_);
    if (!wbPart) throw ExcelError(std::string(kBadFormat) + "（缺少工作簿部件）");
    // The name is taken over as the archive spells it, because the folder and the name of the
    // relationships part are derived from it next.
    workbookPart_ = wbPart->name;
    parseXml(workbookXml_, pkg.text(*wbPart), wbPart->name);
    std::string wbDir = dirOf(workbookPart_);
    // The relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" leads to
    // "xl/_rels/workbook.xml.rels".
    workbookRelsPart_ = wbDir + "_rels/" + workbookPart_.substr(wbDir.size()) + ".rels";
    Part* relsPart = pkg.find(workbookRelsPart_);
    if (!relsPart) throw ExcelError(std::string(kBadFormat) + "（缺少工作簿关系部件）");
    workbookRelsPart_ = relsPart->name;
    parseXml(workbookRels_, pkg.text(*relsPart), relsPart->name);

    std::unordered_map<std::string, std::pair<std::string, std::string>> rels;  // id -> type, part
    for (pugi::xml_node r : workbookRels_.document_element().children()) {
        // An external target is an address outside the package and cannot be resolved as a part
        // name.
        if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
        std::string type = r.attribute("Type").value();
        std::string target = resolveTarget(wbDir, r.attribute("Target").value());
        rels[r.attribute("Id").value()] = {type, target};
        if (type == kRelStyles || (type.size() > 7 && type.compare(type.size() - 7, 7, "/styles") == 0))
            stylesPart_ = target;
        if (type.size() > 14 && type.compare(type.size() - 14, 14, "/sharedStrings") == 0) stringsPart_ = target;
    }

    pugi::xml_node wbRoot = workbookXml_.document_element();
    if (pugi::xml_node pr = childByLocal(wbRoot, "workbookPr")) {
        std::string_view v = attrValue(pr, "date1904");
        date1904_ = (v == "1" || v == "true");
    }

    // A sheet's relationship and part: nullptr for chart and dialog sheets, which keep their place
    // but hold no cells.
    pugi::xml_node sheetsNode = childByLocal(wbRoot, "sheets");
    // Leaves the relationship's identity in id and returns the part. A relationship or worksheet
    // part that is missing makes the file unreadable and is thrown, unlike a sheet of another
    // kind, which gives nullptr.
    auto sheetPart = [&](pugi::xml_node sn, std::string& id) -> Part* {
        // The attribute must carry a prefix, so that r:id is taken and a plain id is not.
        for (pugi::xml_attribute a = sn.first_attribute(); a; a = a.next_attribute())
            if (localName(a.name()) == "id" && std::strchr(a.name(), ':')) id = a.value();
        auto it = rels.find(id);
        if (it == rels.end()) throw ExcelError(std::string(kBadFormat) + "（工作表关系缺失）");
        if (it->second.first != kRelWorksheet &&
            !(it->second.first.size() > 10 &&
              it->second.first.compare(it->second.first.size() - 10, 10, "/worksheet") == 0))
            return nullptr;
        Part* p = pkg.find(it->second.second);
        if (!p) throw ExcelError(std::string(kBadFormat) + "（缺少工作表部件 " + it->second.second + "）");
        return p;
    };
    // The first worksheet is unpacked meanwhile; a sheet that is no worksheet or is broken is told
    // below, after the parts read before it, as ever.
    for (pugi::xml_node sn = sheetsNode.first_child(); sn; sn = sn.next_sibling()) {
        if (sn.type() != pugi::node_element || localName(sn.name()) != "sheet") continue;
        std::string id;
        Part* first = nullptr;
        try {
            first = sheetPart(sn, id);
        } catch (const ExcelError&) {
            break;
        }
        if (first) {
            pkg.unpackAhead(*first);
            break;
        }
    }

    Part* stylesP = stylesPart_.empty() ? nullptr : pkg.find(stylesPart_);
    if (stylesP) {
        stylesPart_ = stylesP->name;
        loadStyles(pkg.text(*stylesP));
    } else {
        // With the name cleared, saveAs() knows that the workbook has no styles part yet and adds
        // one if a style is ever derived.
        stylesPart_.clear();
        loadStyles(std::string(kEmptyStyles));
    }
    if (Part* sp = stringsPart_.empty() ? nullptr : pkg.find(stringsPart_)) {
        stringsPart_ = sp->name;
        loadStrings(takePartText(*sp));
    } else {
        stringsPart_.clear();
    }

    for (pugi::xml_node sn = sheetsNode.first_child(); sn; sn = sn.next_sibling()) {
        if (sn.type() != pugi::node_element || localName(sn.name()) != "sheet") continue;
        std::string id;
        Part* p = sheetPart(sn, id);
        // Such a sheet gets no entry in sheets_, while its element stays in workbookXml_ and its
        // part is copied when saving.
        if (!p) continue;
        auto s = std::make_shared<Sheet>();
        s->name = sn.attribute("name").value();
        s->relId = id;
        s->part = p->name;
        loadSheet(*s, takePartText(*p));
        sheets_.push_back(std::move(s));
    }
    if (sheets_.empty()) throw ExcelError(std::string(kBadFormat) + "（工作簿中没有工作表）");
}

// Hands over the text for a parser that overwrites it. A part from the archive goes back to being
// not held, and later calls read it from the archive again. The copy for our own parts is made
// before the caller starts parsing.
std::string Workbook::takePartText(Part& p) {
    // Parsing works on the text in place; a part of the archive is read from there again when it
    // is written unchanged, so its text need not stay in memory twice.
    std::string xml = p.held ? std::move(p.data) : pkg_->unpack(p);
    p.data.clear();
    p.data.shrink_to_fit();
    p.held = false;
    if (p.srcIndex < 0) {
        // Our own parts have no archive to fall back on: keep the text.
        p.data = xml;
        p.held = true;
    }
    return xml;
}

// Fills xfDateKind_ and xfPercent_ with one entry for each element of cellXfs, in order, so that
// the style index of a cell leads straight to them. numFmtStyle() relies on these lengths to
// number the formats it adds.
void Workbook::loadStyles(const std::string& xml) {
    parseXml(styles_, xml, stylesPart_.empty() ? "styles" : stylesPart_);
    pugi::xml_node root = styles_.document_element();
    std::unordered_map<std::uint32_t, std::pair<int, bool>> custom;  // date kind, percentage
    if (pugi::xml_node fmts = childByLocal(root, "numFmts"))
        for (pugi::xml_node f : fmts.children()) {
            std::uint32_t id = 0;
            if (!readUint(std::string(attrValue(f, "numFmtId")).c_str(), id)) continue;
            std::string_view code = attrValue(f, "formatCode");
            custom[id] = {dateKindOfFormat(code), isPercentFormat(code)};
        }
    xfDateKind_.clear();
    xfPercent_.clear();
    if (pugi::xml_node xfs = childByLocal(root, "cellXfs"))
        for (pugi::xml_node xf = xfs.first_child(); xf; xf = xf.next_sibling()) {
            if (xf.type() != pugi::node_element) continue;
            std::uint32_t id = 0;
            // A format without a number format id keeps the 0 set above, the general format, which
            // is neither a date nor a percentage.
            readUint(std::string(attrValue(xf, "numFmtId")).c_str(), id);
            // Formats defined in the file are asked first, so a file that gives a built-in id a
            // code of its own is read by that code.
            auto it = custom.find(id);
            bool found = it != custom.end();
            xfDateKind_.push_back(static_cast<std::uint8_t>(found ? it->second.first : dateKindOfBuiltin(static_cast<int>(id))));
            xfPercent_.push_back(found ? it->second.second : isPercentBuiltin(static_cast<int>(id)));
        }
}

namespace {

// Against pugixml's default set, the conversion of line ends and of white space in attributes is
// left out, so texts keep the bytes they were stored with. White space that is the sole content of
// an element is kept, as in a string of one blank.
constexpr unsigned kParseFlags = pugi::parse_escapes | pugi::parse_cdata | pugi::parse_ws_pcdata_single;

// Parse trees cost about this much per element and per attribute (pugixml's node and attribute
// records); large parts are parsed in slices of about kSliceBytes so that only one slice's tree
// is held at a time.
constexpr std::uint64_t kNodeBytes = 64, kAttrBytes = 40;
constexpr size_t kSliceBytes = 256u << 10;

// A deliberately simple estimate that counts end tags as well and so tends to come out high. A
// cell written as <c r="A1"><v>5</v></c> has four opening brackets and one equals sign, which
// makes 4 times 64 plus 40, or 296 bytes.
std::uint64_t parseTreeBytes(std::string_view xml) {
    return std::count(xml.begin(), xml.end(), '<') * kNodeBytes +
           std::count(xml.begin(), xml.end(), '=') * kAttrBytes;
}

// Position of the next start tag "<qname" (followed by a space, '>' or '/') in [from, end), or end.
// Walks from one '<' to the next: the tags counted are most of a sheet's '<'.
size_t findStartTag(std::string_view xml, std::string_view open, size_t from, size_t end) {
    const char* base = xml.data();
    const size_t n = open.size();
    // The bound leaves room for the name and one character after it, so reading that character
    // stays inside the range. A tag cut off by the end is not reported.
    while (from + n < end) {
        const void* hit = std::memchr(base + from, '<', end - n - from);
        if (!hit) return end;
        size_t p = static_cast<size_t>(static_cast<const char*>(hit) - base);
        if (std::memcmp(base + p + 1, open.data() + 1, n - 1) == 0) {
            // The character after the name must end it: a search for "<row" passes over
            // "<rowBreaks".
            char after = base[p + n];
            if (after == ' ' || after == '>' || after == '/' || after == '\t' || after == '\r' || after == '\n')
                return p;
        }
        from = p + 1;
    }
    return end;
}

// The range end stands for nothing found, which is what stops the loop. No tree is built, so
// counting is cheap even for a very large part.
size_t countStartTags(std::string_view xml, std::string_view open, size_t from, size_t end) {
    size_t n = 0;
    for (size_t p = findStartTag(xml, open, from, end); p < end; p = findStartTag(xml, open, p + 1, end)) ++n;
    return n;
}

// Where the content of the first element with the local name `local` lies in a UTF-8 text:
// [contentBegin, contentEnd) between its start and end tags (empty for "<x/>"), and the prefix
// its name carries. False when the text shows no such element (e.g. a UTF-16 part).
struct ElementSpan {
    size_t contentBegin = 0, contentEnd = 0;
    std::string prefix;
};

// Searches for the bare name and then looks backwards for a prefix and the opening bracket. In
// "<x:sheetData>" the hit is at the s, the walk back gives the prefix "x:", and the bracket before
// it confirms a start tag; an end tag or a word in a text fails that test.
bool findElement(std::string_view xml, std::string_view local, ElementSpan& out) {
    auto nameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    };
    for (size_t i = xml.find(local); i != std::string_view::npos; i = xml.find(local, i + 1)) {
        size_t after = i + local.size();
        if (after >= xml.size() || !(xml[after] == ' ' || xml[after] == '>' || xml[after] == '/' ||
                                     xml[after] == '\t' || xml[after] == '\r' || xml[after] == '\n'))
            continue;
        size_t lt = i;
        std::string prefix;
        if (lt > 0 && xml[lt - 1] == ':') {
            size_t k = lt - 1;
            while (k > 0 && nameChar(xml[k - 1])) --k;
            prefix = std::string(xml.substr(k, lt - k));
            lt = k;
        }
        if (lt == 0 || xml[lt - 1] != '<') continue;
        size_t close = xml.find('>', after);
        if (close == std::string_view::npos) return false;
        out.prefix = prefix;
        out.contentBegin = close + 1;
        // A self-closing element has no end tag to look for, so both ends of its content are set
        // to the same place.
        if (xml[close - 1] == '/') {
            out.contentEnd = close + 1;
            return true;
        }
        // Searching from the back is short when little follows the element. The end tag must carry
        // the same prefix as the start tag.
        size_t endTag = xml.rfind("</" + prefix + std::string(local));
        if (endTag == std::string_view::npos || endTag < out.contentBegin) return false;
        out.contentEnd = endTag;
        return true;
    }
    return false;
}

// Parses the content [begin, end) of a container element in slices, each cut just before a start
// tag "<qname", and hands each slice's top-level nodes to fn. Every slice's parse tree is checked
// against the memory cap by `room` before it is built.
template <class Room, class Fn>
void parseInSlices(std::string& xml, size_t begin, size_t end, const std::string& qname, const std::string& what,
                   Room&& room, Fn&& fn) {
    std::string open = "<" + qname;
    for (size_t pos = begin; pos < end;) {
        // The cut is the first start tag at least one slice length ahead, so an element is not
        // split. An element longer than that makes its slice longer, and the last slice takes
        // whatever is left.
        size_t cut = end - pos > kSliceBytes ? findStartTag(xml, open, pos + kSliceBytes, end) : end;
        room(parseTreeBytes(std::string_view(xml).substr(pos, cut - pos)));
        pugi::xml_document doc;
        // Parsing in place writes into the slice, so the text before cut is no longer usable as
        // XML. The tree goes at the end of each round, so fn must copy what it wants to keep. The
        // fragment flag allows several elements side by side at the top.
        auto res = doc.load_buffer_inplace(xml.data() + pos, cut - pos, kParseFlags | pugi::parse_fragment,
                                           pugi::encoding_utf8);
        if (!res) throw ExcelError(std::string(kBadFormat) + "（无法解析" + what + "）");
        fn(static_cast<pugi::xml_node>(doc));
        pos = cut;
    }
}

// Short strings, up to 15 characters in libstdc++, live inside the string object and cost no more
// than it. A string of 100 characters adds 101 bytes for the text and its closing zero.
std::uint64_t stringBytes(size_t size) { return sizeof(std::string) + (size > 15 ? size + 1 : 0); }

}  // namespace

// The check comes first, so a refused amount is not counted. Callers hold before they allocate,
// and what is given back later is taken off held_ by hand.
void Workbook::hold(std::uint64_t bytes) {
    checkRoom(bytes);
    held_ += bytes;
}

// Checks room without taking it, for memory that is needed only for a moment, such as a parse
// tree. The peak is noted even when the check fails, because takePiece() uses it to judge whether
// a piece read elsewhere would have fitted here.
void Workbook::checkRoom(std::uint64_t bytes) const {
    std::uint64_t cap = pkg_->limits.maxHeldBytes;
    peakHeld_ = std::max(peakHeld_, held_ + bytes);
    if (held_ + bytes > cap)
        throw ExcelError(Format("工作簿过大：单元格和文字估计占用内存超过 %d MB，无法处理，请拆分成较小的文件",
                                static_cast<int>(cap >> 20)));
}

std::string Workbook::loadedText(std::string text) const {
    // Text in memory is UTF-8 throughout; a part that breaks it is damaged (and would make the
    // saved workbook unreadable).
    if (!isValidUtf8(text)) throw ExcelError(std::string(kBadFormat) + "（文字不是有效的UTF-8编码）");
    return text;
}

// Escapes begin with "_x", so a text without that pair skips the decoding and its copy. The check
// for UTF-8 comes after decoding, on the text that is really stored.
std::uint32_t Workbook::addLoadedText(std::string_view text) {
    if (text.find("_x") != std::string_view::npos) return addString(loadedText(decodeOoxmlEscapes(text)));
    if (!isValidUtf8(text)) throw ExcelError(std::string(kBadFormat) + "（文字不是有效的UTF-8编码）");
    return addString(text);
}

// Cells name a shared string by its place in the list, so each si element must add exactly one
// entry to the pool, in order, even when it is empty. Most of the work here is to do that without
// building a tree for plain strings.
void Workbook::loadStrings(std::string xml) {
    auto room = [this](std::uint64_t bytes) { checkRoom(bytes); };
    auto take = [&](pugi::xml_node parent) {
        for (pugi::xml_node si = parent.first_child(); si; si = si.next_sibling()) {
            if (si.type() != pugi::node_element || localName(si.name()) != "si") continue;
            // Most strings are one piece: it is taken where the parse left it, and only a string
            // of several runs is put together.
            std::string joined;
            std::string_view single;
            int pieces = 0;
            // For the pieces "ab", "cd" and "ef" the first is only pointed at, the second copies
            // "ab" into joined and adds "cd", and the third adds "ef". A string of one piece is
            // not copied here.
            auto add = [&](std::string_view piece) {
                if (pieces == 1) joined.assign(single);
                if (pieces == 0) single = piece;
                else joined += piece;
                ++pieces;
            };
            bool rich = false;
            for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
                std::string_view ln = localName(c.name());
                if (ln == "t") {
                    add(c.child_value());
                } else if (ln == "r") {
                    rich = true;
                    // Of a run only the text counts; its font settings survive in the raw element
                    // kept below.
                    if (pugi::xml_node t = childByLocal(c, "t")) add(t.child_value());
                } else if (c.type() == pugi::node_element) {
                    rich = true;  // phonetic runs and properties: kept as written
                }
            }
            // An element without any text still adds an empty string here, so the strings after it
            // keep their index. The views point into the parsed document, which is still alive.
            std::uint32_t idx = addLoadedText(pieces > 1 ? std::string_view(joined) : single);
            if (rich) {
                std::ostringstream os;
                si.print(os, "", pugi::format_raw, pugi::encoding_utf8);
                std::string raw = loadedText(os.str());
                hold(stringBytes(raw.size()) + sizeof(std::uint32_t) + 2 * sizeof(void*));
                // The element's own XML is kept under the pool index, and writeStrings() puts it
                // out again, so fonts and phonetic guides are not lost when the list is rewritten.
                richXml_[idx] = std::move(raw);
            }
        }
    };
    ElementSpan span;
    if (findElement(xml, "sst", span)) {
        // Counted before anything is built: a small file of many tiny strings is refused at once.
        // The part's text stays in memory while the strings are taken from it.
        std::string open = "<" + span.prefix + "si";
        std::uint64_t count = countStartTags(xml, open, span.contentBegin, span.contentEnd);
        // Four bytes for the end of each string and the length of the content are the least this
        // list will need. It is only checked here; what is kept is held as it is added.
        room(count * sizeof(std::uint32_t) + (span.contentEnd - span.contentBegin));
        // The ends of all strings in one go, rather than grown as they come.
        hold(pool_.growth(count, 0));
        pool_.reserve(count, 0);
        // Most strings are one plain text, taken where it stands. Any other piece goes through the
        // tree parser alone, or, when it cannot be cut out alone, with everything after it.
        const std::string_view content = std::string_view(xml).substr(0, span.contentEnd);
        std::string_view text;
        for (std::size_t pos = span.contentBegin; pos < span.contentEnd;) {
            const void* lt = std::memchr(xml.data() + pos, '<', span.contentEnd - pos);
            if (!lt) break;
            pos = static_cast<std::size_t>(static_cast<const char*>(lt) - xml.data());
            // Gives the position behind the element, or npos when the string is anything other
            // than one plain text.
            const std::size_t after = readPlainString(content, pos, span.prefix, text);
            if (after != std::string_view::npos) {
                addLoadedText(text);
                pos = after;
                continue;
            }
            // The piece runs from this element to the start of the next string, so text and
            // comments between the two go along with it and are passed over by take.
            const std::size_t cut = findStartTag(content, open, pos + 1, span.contentEnd);
            const std::string_view piece = content.substr(pos, cut - pos);
            room(parseTreeBytes(piece));
            pugi::xml_document doc;
            // Parsed from a copy: a piece that fails leaves the text whole for the slices.
            if (!doc.load_buffer(piece.data(), piece.size(), kParseFlags | pugi::parse_fragment, pugi::encoding_utf8)) {
                parseInSlices(xml, pos, span.contentEnd, span.prefix + "si", "共享字符串", room, take);
                break;
            }
            take(static_cast<pugi::xml_node>(doc));
            pos = cut;
        }
    } else {
        // Reached when the plain search finds no list, as in a UTF-16 part. The whole part is then
        // parsed as one tree, with the encoding detected.
        room(parseTreeBytes(xml));
        pugi::xml_document doc;
        auto r = doc.load_buffer_inplace(xml.data(), xml.size(), kParseFlags, pugi::encoding_auto);
        if (!r || !doc.document_element()) throw ExcelError(std::string(kBadFormat) + "（无法解析共享字符串）");
        take(doc.document_element());
    }
    // From here on the pool has two zones: strings below this index came from the list of the file
    // and keep their numbers, those above were added later and are numbered when saving.
    originalStrings_ = static_cast<std::uint32_t>(pool_.size());
}

// Equal texts are not looked for, so a repeated text gets a new entry each time. writeSheet()
// brings equal ones together when it numbers them.
std::uint32_t Workbook::addString(std::string_view text) {
    hold(pool_.growth(1, text.size()));
    return pool_.add(text);
}

// What the rows of one sheet share while they are read, and the row being read.
struct Workbook::RowReader {
    explicit RowReader(Sheet& sheet) : s(sheet) {}
    Sheet& s;
    // Zero-based number for a row that carries none of its own: one more than the row read before
    // it.
    int nextRow = 0;
    // From the serialised attributes to their place in the sheet's rowAttrs, so rows that look
    // alike share one entry. Place 0 means no attributes.
    std::unordered_map<std::string, std::uint32_t> attrIndex;
    std::vector<Cell> cells;  // the cells of the row being read
    std::string attrs;        // the row's attributes, serialised
    // The pull reader's decoded texts of the cell being read, which its next element reuses.
    std::string refText, tText, vText, fText, fRef;
    int r = 0;
    // Stays null until the row has attributes or a cell worth keeping, so rows without either take
    // no memory. It points into the sheet's rows and is lost when they move.
    Row* row = nullptr;
    int nextCol = 0;
    // Turned false when a column does not lie to the right of the one before; endRow() sorts the
    // cells in that case alone.
    bool sorted = true;
};

// One cell's attributes and children as read, pointing into the text being read.
// The fast reading fills the CellView part; the general readers fill it and the rest.
struct Workbook::CellParts : CellView {
    std::uint32_t styleIndex = 0;
    std::string_view fRef;
    std::string fAttrs;    // the formula's other attributes, serialised
    std::string isBuffer;  // an inline string put together from pieces

    // Resets the inherited part as a whole. The strings are only emptied and keep their buffers
    // for the next cell.
    void clear() {
        static_cast<CellView&>(*this) = CellView();
        styleIndex = 0;
        fRef = {};
        fAttrs.clear();
        isBuffer.clear();
    }
};

namespace {

bool readUint(std::string_view s, std::uint32_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Begins with a space, so attributes can be strung together and put straight behind a tag name.
// The value arrives decoded and is escaped again for use inside quotes.
void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value, true);
    out += '"';
}

}  // namespace

void Workbook::loadSheet(Sheet& s, std::string xml) {
    // The cells are read apart from the rest of the worksheet, in slices of rows; the rest is
    // small and kept as the skeleton.
    ElementSpan span;
    // An empty sheetData, as in a new sheet, or one the plain search cannot see leaves this false,
    // and the whole worksheet goes through the tree parser.
    bool sliced = findElement(xml, "sheetData", span) && span.contentEnd > span.contentBegin;
    std::string rest;
    // The part's text is counted while its cells are read from it; the cells are counted as each
    // row is taken, before it is stored.
    struct HeldText {
        std::uint64_t& held;
        std::uint64_t bytes = 0;
        // Runs on a failure as well, so the text's share is given back however the function ends.
        // The minimum keeps the unsigned count from wrapping.
        ~HeldText() { held -= std::min(held, bytes); }
    } heldText{held_};
    if (sliced) {
        // Held before it is noted: if the cap refuses it, bytes is still 0 and the destructor
        // takes nothing off.
        hold(xml.size());
        heldText.bytes = xml.size();
        // The rest is the worksheet with the content of sheetData left out. The start tag before
        // it and the end tag after it stay, so the text is still well formed.
        rest.reserve(xml.size() - (span.contentEnd - span.contentBegin));
        rest.append(xml, 0, span.contentBegin);
        rest.append(xml, span.contentEnd, std::string::npos);
    } else {
        checkRoom(parseTreeBytes(xml));
    }
    std::string& skeletonText = sliced ? rest : xml;
    pugi::xml_document doc;
    auto res = doc.load_buffer_inplace(skeletonText.data(), skeletonText.size(), kParseFlags, pugi::encoding_auto);
    pugi::xml_node root = doc.document_element();
    if (!res || !root || localName(root.name()) != "worksheet")
        throw ExcelError(std::string(kBadFormat) + "（无法解析工作表 " + s.name + "）");
    s.prefix = prefixOf(root.name());
    pugi::xml_node sk = s.skeleton.append_child(root.name());
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
        sk.append_attribute(a.name()) = a.value();

    RowReader rows(s);
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view ln = localName(child.name());
        // The ranges are kept as numbers, and an empty element marks the place. merge() and
        // insertRows() change the numbers, and writeSheet() builds the element from them. An entry
        // without a colon or with a reference that cannot be read is dropped.
        if (ln == "mergeCells") {
            sk.append_child(child.name());
            for (pugi::xml_node m = child.first_child(); m; m = m.next_sibling()) {
                std::string ref(attrValue(m, "ref"));
                size_t colon = ref.find(':');
                Range r;
                if (colon == std::string::npos || !parseCellRef(std::string_view(ref).substr(0, colon), r.c1, r.r1) ||
                    !parseCellRef(std::string_view(ref).substr(colon + 1), r.c2, r.r2))
                    continue;
                s.merges.push_back(r);
            }
            continue;
        }
        if (ln != "sheetData") {
            sk.append_copy(child);
            continue;
        }
        // An empty sheetData stays in the skeleton at its place between the other elements;
        // writeSheet() looks for it to insert the rows.
        sk.append_child(child.name());
        if (sliced) {
            scanRows(rows, std::string_view(xml).substr(span.contentBegin, span.contentEnd - span.contentBegin),
                     span.prefix);
            sliced = false;  // a second sheetData would repeat nothing
        } else {
            loadRows(rows, child);
        }
    }
}

// rValue is null when the row has no number. The serialised attributes must already stand in
// rd.attrs, and endRow() has to follow before the next row begins.
void Workbook::beginRow(RowReader& rd, const std::string_view* rValue) {
    Sheet& s = rd.s;
    int r = rd.nextRow;
    if (rValue) {
        std::uint32_t v = 0;
        // Row numbers in the file start at 1 and are kept from 0, so 0 is refused together with
        // what is too large or no number.
        if (!readUint(*rValue, v) || v < 1 || v > static_cast<std::uint32_t>(kMaxRows))
            throw ExcelError(std::string(kBadFormat) + "（工作表 " + s.name + " 的行号超出范围）");
        r = static_cast<int>(v - 1);
    }
    // A row without a number follows the one before it, and stays on the sheet like one with.
    if (r >= kMaxRows) throw ExcelError(std::string(kBadFormat) + "（工作表 " + s.name + " 的行号超出范围）");
    rd.nextRow = r + 1;
    rd.r = r;
    rd.row = nullptr;
    rd.nextCol = 0;
    rd.sorted = true;
    if (!rd.attrs.empty()) {
        auto [it, inserted] = rd.attrIndex.emplace(rd.attrs, static_cast<std::uint32_t>(s.rowAttrs.size()));
        if (inserted) {
            // Counted twice because the text is held as a key of the map and again in the sheet's
            // list.
            hold(2 * stringBytes(rd.attrs.size()));
            s.rowAttrs.push_back(rd.attrs);
        }
        // A row with attributes, a height for instance, is stored even if no cell follows.
        ensureRow(rd).attrs = it->second;
    }
}

// A row number that appears twice in the file leads back to the stored row. Memory is therefore
// counted only when the list has really grown.
Row& Workbook::ensureRow(RowReader& rd) {
    if (!rd.row) {
        size_t before = rd.s.rows.size();
        rd.row = &rd.s.rowFor(rd.r);
        if (rd.s.rows.size() != before) hold(sizeof(Row));
    }
    return *rd.row;
}

// Takes one cell whose parts have been read by whichever reader, and lets it wait in rd.cells for
// endRow(). The three readers all end here, so the rules for references, formulas and blank cells
// stand in one place.
void Workbook::addCell(RowReader& rd, const CellParts& cp) {
    int col = rd.nextCol;
    if (cp.hasRef) {
        int rr = 0;
        // Only the column of the reference is used. The row is given by the element around the
        // cell.
        if (!parseCellRef(cp.ref, col, rr)) throw ExcelError(cellOutOfRange(cp.ref));
    }
    // A cell without a reference follows the one before it; past the last column it is
    // refused like a reference there (the column would not fit the cell's 16 bits).
    if (col >= kMaxCols) throw ExcelError(cellOutOfRange(cellRef(col, rd.r)));
    rd.nextCol = col + 1;
    Cell cell;
    cell.col = static_cast<std::uint16_t>(col);
    cell.style = cp.styleIndex;
    // The value comes before the formula, because the test below looks at the type it has set.
    loadCellValue(cell, cp);
    if (cp.hasF) {
        cell.formula = loadFormula(rd.s, cp.fText, cp.fRef, cp.fAttrs);
        // A formula stored without its result (files written by programs that do not
        // calculate) reads as blank; lacksResult() tells such a cell from an empty one.
        if (!cp.hasIs && (!cp.hasV || (cp.v.empty() && cell.type != CellType::String))) {
            cell.type = CellType::Blank;
            cell.num = 0;
        }
    }
    // A cell with no value, style or formula is not stored. nextCol has moved on already, so a
    // cell without a reference behind it still lands in the right column.
    if (cell.type == CellType::Blank && cell.style == 0 && cell.formula == 0) return;
    // An equal column counts as out of order too, so that duplicates are brought together when the
    // row ends.
    if (!rd.cells.empty() && rd.cells.back().col >= cell.col) rd.sorted = false;
    // A row's cells wait here until the row ends: a row that repeats its columns without end
    // meets the cap before it takes the memory.
    if (rd.cells.size() == rd.cells.capacity()) checkRoom(2 * (rd.cells.size() + 1) * sizeof(Cell));
    rd.cells.push_back(cell);
}

void Workbook::endRow(RowReader& rd) {
    std::vector<Cell>& cells = rd.cells;
    if (!cells.empty()) {
        // The row takes its cells at their exact size, in one allocation.
        Row& rw = ensureRow(rd);
        // The row already has cells when its number occurred before. If the new ones do not lie
        // wholly to the right of those, the row has to be sorted.
        if (!rw.cells.empty() && rw.cells.back().col >= cells.front().col) rd.sorted = false;
        // When cells are joined the full new size is held while the old cells are still counted,
        // since both exist for a moment. The old ones are taken off once the new list is built.
        hold((rw.cells.empty() ? cells.size() : rw.cells.size() + cells.size()) * sizeof(Cell));
        if (rw.cells.empty()) {
            rw.cells.assign(cells.begin(), cells.end());
        } else {
            std::vector<Cell> joined;
            joined.reserve(rw.cells.size() + cells.size());
            joined.insert(joined.end(), rw.cells.begin(), rw.cells.end());
            joined.insert(joined.end(), cells.begin(), cells.end());
            held_ -= std::min<std::uint64_t>(held_, rw.cells.capacity() * sizeof(Cell));
            rw.cells.swap(joined);
        }
        cells.clear();
    }
    if (!rd.sorted && rd.row) {
        // The stable sort leaves cells of one column in the order of the file, and the loop below
        // lets a later one replace an earlier one. Columns 3, 1, 3 become 1, 3 with the last value
        // for 3.
        std::stable_sort(rd.row->cells.begin(), rd.row->cells.end(),
                         [](const Cell& a, const Cell& b) { return a.col < b.col; });
        // Keep the last of duplicate columns.
        std::vector<Cell> dedup;
        for (const Cell& c : rd.row->cells) {
            if (!dedup.empty() && dedup.back().col == c.col) dedup.back() = c;
            else dedup.push_back(c);
        }
        rd.row->cells.swap(dedup);
    }
}

// Reads the rows from a finished tree, for worksheets whose cells could not be taken from the text
// directly. It must give the same cells as takeRow() and pullRow().
void Workbook::loadRows(RowReader& rd, pugi::xml_node parent) {
    CellParts cp;
    for (pugi::xml_node rowNode = parent.first_child(); rowNode; rowNode = rowNode.next_sibling()) {
        if (rowNode.type() != pugi::node_element || localName(rowNode.name()) != "row") continue;
        std::string_view rValue;
        bool hasR = false;
        rd.attrs.clear();
        for (pugi::xml_attribute a = rowNode.first_attribute(); a; a = a.next_attribute()) {
            const char* an = a.name();
            if (an[0] == 'r' && an[1] == 0) {
                hasR = true;
                rValue = a.value();
            } else if (std::strcmp(an, "spans") != 0) {
                // The row number is left out because it is written from the index, and spans
                // because it describes which columns are filled and could be wrong once cells are
                // added.
                appendAttribute(rd.attrs, an, a.value());
            }
        }
        beginRow(rd, hasR ? &rValue : nullptr);
        for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || localName(c.name()) != "c") continue;
            cp.clear();
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                const char* an = a.name();
                // The attributes wanted here have names of one letter, so longer ones are passed
                // over with a single comparison.
                if (an[1] != 0) continue;
                if (an[0] == 'r') {
                    cp.hasRef = true;
                    cp.ref = a.value();
                } else if (an[0] == 't') {
                    cp.t = a.value();
                } else if (an[0] == 's') {
                    readUint(std::string_view(a.value()), cp.styleIndex);
                }
            }
            for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
                std::string_view kn = localName(k.name());
                if (kn == "v") {
                    cp.hasV = true;
                    cp.v = k.child_value();
                } else if (kn == "f") {
                    cp.hasF = true;
                    cp.fText = k.child_value();
                    cp.fAttrs.clear();
                    cp.fRef = {};
                    for (pugi::xml_attribute a = k.first_attribute(); a; a = a.next_attribute()) {
                        // The range of a shared or array formula is kept apart from its other
                        // attributes, because insertRows() has to shift it.
                        if (std::strcmp(a.name(), "ref") == 0) cp.fRef = a.value();
                        else appendAttribute(cp.fAttrs, a.name(), a.value());
                    }
                } else if (kn == "is") {
                    cp.hasIs = true;
                    cp.isBuffer.clear();
                    // An inline string may be one text or several runs; they are joined in order.
                    // Other children, phonetic guides among them, are not part of the text.
                    for (pugi::xml_node t = k.first_child(); t; t = t.next_sibling()) {
                        std::string_view tn = localName(t.name());
                        if (tn == "t") cp.isBuffer += t.child_value();
                        else if (tn == "r")
                            if (pugi::xml_node tt = childByLocal(t, "t")) cp.isBuffer += tt.child_value();
                    }
                    cp.isText = cp.isBuffer;
                }
            }
            addCell(rd, cp);
        }
        endRow(rd);
    }
}

namespace {

// The text of the element whose Start was just read, up to its End; elements inside are passed
// over.
void appendElementText(XmlPull& x, std::string& out) {
    // On return the end of the element has been consumed, so the caller goes on with whatever
    // follows it. Text split by inner elements or comments is joined.
    for (;;) {
        switch (x.next()) {
        case XmlPull::Event::Text:
            out += x.text();
            break;
        case XmlPull::Event::Start:
            x.skipElement();
            break;
        case XmlPull::Event::End:
        case XmlPull::Event::Done:
            return;
        }
    }
}

// The text of the element whose Start was just read, in `out` (its buffer reused).
std::string_view elementText(XmlPull& x, std::string& out) {
    out.clear();
    appendElementText(x, out);
    return out;
}

// Whether a text the reader handed out stands in the part itself (it held nothing to decode):
// such a text stays valid while the part is read, where the reader's own buffers are reused.
bool standsIn(std::string_view part, std::string_view text) {
    // std::less gives an order even for pointers into different buffers, where a plain comparison
    // would not be defined.
    const std::less<const char*> before;
    return !before(text.data(), part.data()) && !before(part.data() + part.size(), text.data() + text.size());
}

// As elementText, but a text of one piece that stands in the part is handed out where it stands.
std::string_view elementTextIn(XmlPull& x, std::string& out, std::string_view part) {
    // Saves copying the value of each cell. The result points either into the part, where it lasts
    // as long as the part, or into out, where it lasts until out is used again.
    out.clear();
    XmlPull::Event e = x.next();
    if (e == XmlPull::Event::Text) {
        const std::string_view first = x.text();
        if (!standsIn(part, first)) {
            out.assign(first);
            appendElementText(x, out);
            return out;
        }
        // Only the next event shows whether the text was complete. Reading on is harmless for the
        // first piece, because it stands in the part and not in the reader's buffer.
        e = x.next();
        if (e == XmlPull::Event::End || e == XmlPull::Event::Done) return first;
        out.assign(first);
    }
    if (e == XmlPull::Event::End || e == XmlPull::Event::Done) return out;
    // This event has been taken from the reader already, so it is dealt with here before the
    // common loop collects the rest.
    if (e == XmlPull::Event::Text) out += x.text();
    else x.skipElement();
    appendElementText(x, out);
    return out;
}

}  // namespace

// What reading a sheetData's content in turn keeps from row to row.
struct Workbook::RowScan {
    RowScan(std::string_view text, std::string_view prefix, const std::string& sheetName)
        : xml(text), fast(text, prefix), pull(text, "工作表 " + sheetName) {}
    std::string_view xml;
    FastRows fast;
    XmlPull pull;
    RowView row;
    CellParts cp;
};

// A later piece of a sheet's rows, read on a thread of its own into a sheet and a workbook of its
// own (their accounting against the cap) while the rows before it are read.
struct Workbook::Piece {
    std::size_t begin = 0, end = 0;  // a row's '<', and the next piece's
    std::size_t stop = 0;            // where its reading stopped
    int nextRow = 0;                 // the row a row without a number after it would be
    Sheet sheet;
    Workbook book;
    std::future<void> reading;
};

namespace {
constexpr unsigned kMostPieces = 4;

// Where the next '<' from `at` stands, or the end of the text.
std::size_t nextTag(std::string_view xml, std::size_t at) {
    // A search of length zero at the very end is allowed and gives the length of the text.
    const void* lt = std::memchr(xml.data() + at, '<', xml.size() - at);
    return lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - xml.data()) : xml.size();
}
}  // namespace

void Workbook::scanRows(RowReader& rd, std::string_view xml, std::string_view prefix) {
    RowScan scan(xml, prefix, rd.s.name);
    // The pieces after the first are read meanwhile; a piece is told to stop when this reading
    // ends early (a failure), and waited for before the text goes.
    std::atomic<bool> cancel{false};
    std::vector<std::unique_ptr<Piece>> pieces = cutPieces(xml, prefix);
    // Declared after the pieces and the flag, so it is destroyed before them. Otherwise a thread
    // could still be writing to a piece or reading the flag after these had gone.
    struct Stop {
        std::atomic<bool>& cancel;
        std::vector<std::unique_ptr<Piece>>& pieces;
        ~Stop() {
            cancel = true;
            for (auto& p : pieces)
                if (p->reading.valid()) p->reading.wait();
        }
    } stop{cancel, pieces};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The thread works on this piece and on read-only text. The plain pointer stays good when
        // the vector of owners is resized.
        Piece* p = pieces[i].get();
        try {
            p->reading = std::async(std::launch::async, [p, xml, prefix, &cancel] {
                RowReader ahead(p->sheet);
                p->stop = p->book.readAheadRows(ahead, xml, prefix, p->begin, p->end, cancel);
                p->nextRow = ahead.nextRow;
            });
        } catch (const std::system_error&) {
            // Pieces from this one on are dropped before they have started. The last round below
            // reads up to the end of the text and so covers their rows.
            pieces.resize(i);  // no thread to spare: the rest is read in turn
            break;
        }
    }

    std::size_t at = 0;
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
        // With two pieces the rounds read from the start to the first piece, take it, go on from
        // where it stopped to the second, take that, and read the remainder up to the end.
        at = scanSpan(rd, scan, at, i < pieces.size() ? pieces[i]->begin : xml.size());
        if (i == pieces.size()) break;
        Piece& p = *pieces[i];
        // Waits for the piece and throws again what went wrong on its thread. Only after this may
        // its rows and counts be read here.
        p.reading.get();
        // A piece that is not taken leaves at unchanged, so the next round reads the same rows in
        // turn and reports any fault in them as usual.
        if (takePiece(rd, p, at)) at = p.stop;
        p.sheet.rows = {};
    }
}

// Reads rows from at until a tag stands at or beyond to, and returns where that is. A row that
// begins before to is read to its end, so the result can lie past to; takePiece() checks for that.
std::size_t Workbook::scanSpan(RowReader& rd, RowScan& scan, std::size_t at, std::size_t to) {
    const std::string_view xml = scan.xml;
    while (at < xml.size()) {
        // Text between rows is no part of any row.
        at = nextTag(xml, at);
        if (at >= to) return at;
        const std::size_t after = scan.fast.readRow(at, scan.row);
        // The quick reader returns npos for a row it does not handle, and has then taken nothing
        // into the sheet.
        if (after != std::string_view::npos) {
            takeRow(rd, scan.row, scan.cp);
            at = after;
            continue;
        }
        // Whatever the fast reader gave back: read, passed over or refused by the pull reader.
        XmlPull& x = scan.pull;
        // The pull reader starts at the same tag. After a row or a skipped element its offset
        // stands behind it, and the quick reader tries again from there.
        x.seek(at);
        if (x.next() == XmlPull::Event::Start) {
            if (x.localName() == "row") pullRow(rd, x, xml, scan.cp);
            else x.skipElement();
        }
        at = x.offset();
    }
    return at;
}

std::vector<std::unique_ptr<Workbook::Piece>> Workbook::cutPieces(std::string_view xml,
                                                                 std::string_view prefix) const {
    std::vector<std::unique_ptr<Piece>> pieces;
    const Limits& limits = pkg_->limits;
    // At least one byte, so that the division below cannot be by zero.
    const std::uint64_t each = std::max<std::uint64_t>(limits.rowPieceBytes, 1);
    // hardware_concurrency() may return 0 when the number is not known. The clamp turns that into
    // 2 and keeps a large machine at kMostPieces.
    const unsigned most = std::clamp(std::thread::hardware_concurrency(), 2u, kMostPieces);
    // The count includes the part this thread reads itself. With pieces of 1 MB, a text of 3.5 MB
    // and eight processors it is 3, which makes two pieces for other threads.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(most, xml.size() / each));
    if (count < 2 || held_ >= limits.maxHeldBytes) return pieces;
    // A piece holds at most its share of the room the cap leaves now; past it, the rest of it is
    // read in turn.
    const std::uint64_t room = limits.maxHeldBytes - held_;
    const std::string open = "<" + std::string(prefix) + "row";
    std::size_t last = 0;
    for (std::size_t i = 1; i < count; ++i) {
        // Aims at an equal share of the text and moves on to the next row, so each piece begins at
        // the start tag of a row.
        const std::size_t cut = findStartTag(xml, open, xml.size() / count * i, xml.size());
        // A very long row can swallow the next cutting point; both searches then end at the same
        // tag and one piece is made instead of two.
        if (cut >= xml.size() || cut <= last) continue;
        auto p = std::make_unique<Piece>();
        p->begin = cut;
        // The piece's workbook has no strings, but it must know how many the file has:
        // loadCellValue() checks string indices against this number.
        p->book.originalStrings_ = originalStrings_;
        pieces.push_back(std::move(p));
        last = cut;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece& p = *pieces[i];
        p.end = i + 1 < pieces.size() ? pieces[i + 1]->begin : xml.size();
        // The share is proportional to the length of the piece. Room times length can go beyond 64
        // bits, so the product is formed in floating point.
        p.book.pkg_->limits.maxHeldBytes =
            static_cast<std::uint64_t>(static_cast<long double>(room) * (p.end - p.begin) / xml.size());
    }
    return pieces;
}

// Reads rows with the quick reader alone and stops at the first it cannot take completely. The
// result is the place of the first row not taken, and everything before it can be joined to the
// sheet as it is.
std::size_t Workbook::readAheadRows(RowReader& rd, std::string_view xml, std::string_view prefix, std::size_t at,
                                    std::size_t end, const std::atomic<bool>& cancel) {
    const FastRows fast(xml, prefix);
    RowView row;
    CellParts cp;
    bool first = true;
    while (at < xml.size() && !cancel.load(std::memory_order_relaxed)) {
        at = nextTag(xml, at);
        if (at >= end) return at;
        const std::size_t after = fast.readRow(at, row);
        if (after == std::string_view::npos) return at;
        // A row without a number follows the row before it: unknown for the piece's first.
        if (first && !row.hasR) return at;
        const std::size_t rowsBefore = rd.s.rows.size(), attrsBefore = rd.s.rowAttrs.size();
        const std::uint64_t heldBefore = held_;
        bool taken = true;
        try {
            takeRow(rd, row, cp);
        } catch (const ExcelError&) {
            taken = false;  // told again where the rows are read in turn
        }
        // A text or a formula would be stored in the piece's own pool or sheet, where its index
        // means nothing to the real workbook. A piece therefore goes on only through rows of
        // numbers, truth values and shared strings, whose indices are valid in both.
        if (!taken || pool_.size() != 0 || !rd.s.formulas.empty()) {
            // Undone, so that the piece holds what its rows hold; it ends here.
            rd.s.rows.resize(rowsBefore);
            rd.s.rowAttrs.resize(attrsBefore);
            rd.cells.clear();
            held_ = heldBefore;
            return at;
        }
        first = false;
        at = after;
    }
    return at;
}

// Joins a piece's rows to the sheet, or returns false and leaves the sheet as it was. The result
// must be the same as if the rows had been read in turn, including the order of attributes and the
// memory counted.
bool Workbook::takePiece(RowReader& rd, Piece& piece, std::size_t at) {
    Sheet& s = rd.s;
    std::vector<Row>& rows = piece.sheet.rows;
    // Reading in turn must have arrived exactly at the piece. If the last row ran past its
    // beginning, the piece started inside something else and is not used. A piece that took no row
    // has nothing to give.
    if (at != piece.begin || piece.stop <= piece.begin) return false;
    // The rows are appended without a search, so the first must lie below the last one already
    // here.
    if (!rows.empty() && !s.rows.empty() && s.rows.back().r >= rows.front().r) return false;
    // The peak of the piece on top of what is held now shows whether reading in turn would have
    // met the cap. If so the piece is left, and the failure arises in the usual place.
    if (held_ + piece.book.peakHeld_ > pkg_->limits.maxHeldBytes) return false;
    // The rows hold what they held in the piece; their attributes join the sheet's in the order
    // they first come, as they would have, held once.
    std::uint64_t attrsHeld = 0;
    // Entry 0 is the one for no attributes and was never counted. The others were held in the
    // piece and are held again here only if they are new to the sheet, so their sum is taken off
    // below.
    for (std::size_t i = 1; i < piece.sheet.rowAttrs.size(); ++i)
        attrsHeld += 2 * stringBytes(piece.sheet.rowAttrs[i].size());
    std::vector<std::uint32_t> attrsHere(piece.sheet.rowAttrs.size(), 0);
    for (Row& row : rows) {
        if (row.attrs) {
            // A small table from the piece's attribute index to the sheet's. 0 means not
            // translated yet, which is free for this use because a real entry is at least 1.
            std::uint32_t& here = attrsHere[row.attrs];
            if (!here) {
                const std::string& attrs = piece.sheet.rowAttrs[row.attrs];
                auto [it, inserted] = rd.attrIndex.emplace(attrs, static_cast<std::uint32_t>(s.rowAttrs.size()));
                if (inserted) {
                    hold(2 * stringBytes(attrs.size()));
                    s.rowAttrs.push_back(attrs);
                }
                here = it->second;
            }
            row.attrs = here;
        }
    }
    hold(piece.book.held_ - attrsHeld);
    s.rows.insert(s.rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    rd.nextRow = piece.nextRow;
    // Inserting may have moved the rows, so a pointer to one of them must not be used again.
    rd.row = nullptr;
    ++rowPiecesTaken_;
    return true;
}

// Feeds a row of the quick reader through the same three steps as the other readers: beginRow(),
// addCell() for each cell, endRow().
void Workbook::takeRow(RowReader& rd, const RowView& row, CellParts& cp) {
    rd.attrs.clear();
    for (const auto& [name, value] : row.attrs) appendAttribute(rd.attrs, name, value);
    beginRow(rd, row.hasR ? &row.r : nullptr);
    for (std::size_t i = 0; i < row.count; ++i) {
        cp.clear();
        // Only the inherited part is filled from the view; the fields the quick reader does not
        // deliver keep the empty state set by clear().
        static_cast<CellView&>(cp) = row.cells[i];
        if (cp.hasStyle) readUint(cp.style, cp.styleIndex);
        addCell(rd, cp);
    }
    endRow(rd);
}

void Workbook::pullRow(RowReader& rd, XmlPull& x, std::string_view xml, CellParts& cp) {
    std::string_view rValue;
    bool hasR = false;
    rd.attrs.clear();
    for (const XmlPull::Attribute& a : x.attributes()) {
        if (a.name == "r") {
            hasR = true;
            rValue = a.value;
        } else if (a.name != "spans") {
            appendAttribute(rd.attrs, a.name, a.value);
        }
    }
    // rValue may point into the reader's buffers, so the row number has to be used before the next
    // event is asked for.
    beginRow(rd, hasR ? &rValue : nullptr);
    for (XmlPull::Event re = x.next(); re != XmlPull::Event::End; re = x.next()) {
        if (re != XmlPull::Event::Start) continue;
        if (x.localName() != "c") {
            x.skipElement();
            continue;
        }
        cp.clear();
        // A decoded value lives in the reader's buffers, which the children reuse: copied.
        // One that stands in the part is kept where it stands.
        auto keep = [&](std::string_view value, std::string& copy) -> std::string_view {
            if (standsIn(xml, value)) return value;
            copy.assign(value);
            return copy;
        };
        for (const XmlPull::Attribute& a : x.attributes()) {
            if (a.name.size() != 1) continue;
            if (a.name[0] == 'r') {
                cp.hasRef = true;
                cp.ref = keep(a.value, rd.refText);
            } else if (a.name[0] == 't') {
                cp.t = keep(a.value, rd.tText);
            } else if (a.name[0] == 's') {
                readUint(a.value, cp.styleIndex);
            }
        }
        for (XmlPull::Event ce = x.next(); ce != XmlPull::Event::End; ce = x.next()) {
            if (ce != XmlPull::Event::Start) continue;
            std::string_view kn = x.localName();
            if (kn == "v") {
                cp.hasV = true;
                cp.v = elementTextIn(x, rd.vText, xml);
            } else if (kn == "f") {
                cp.hasF = true;
                cp.fAttrs.clear();
                rd.fRef.clear();
                for (const XmlPull::Attribute& a : x.attributes()) {
                    if (a.name == "ref") rd.fRef = a.value;
                    else appendAttribute(cp.fAttrs, a.name, a.value);
                }
                // The range was copied into rd.fRef above, since reading the formula's text goes
                // on with the reader and may overwrite its attribute values.
                cp.fRef = rd.fRef;
                // Copied without exception, unlike the value: the text goes into the row reader's
                // own buffer and stays good until addCell() has stored it.
                cp.fText = elementText(x, rd.fText);
            } else if (kn == "is") {
                cp.hasIs = true;
                for (XmlPull::Event ie = x.next(); ie != XmlPull::Event::End; ie = x.next()) {
                    if (ie != XmlPull::Event::Start) continue;
                    std::string_view in = x.localName();
                    if (in == "t") {
                        appendElementText(x, cp.isBuffer);
                    } else if (in == "r") {
                        for (XmlPull::Event te = x.next(); te != XmlPull::Event::End; te = x.next()) {
                            if (te != XmlPull::Event::Start) continue;
                            if (x.localName() == "t") appendElementText(x, cp.isBuffer);
                            else x.skipElement();
                        }
                    } else {
                        x.skipElement();
                    }
                }
                cp.isText = cp.isBuffer;
            } else {
                x.skipElement();
            }
        }
        addCell(rd, cp);
    }
    endRow(rd);
}

// Turns the type and value of the file into a cell. A type that is not known here, or a number
// without a value, leaves the cell blank. A text stored in the cell itself goes into the pool, so
// string cells carry an index in every case.
void Workbook::loadCellValue(Cell& cell, const CellParts& cp) {
    std::string_view t = cp.t, v = cp.hasV ? cp.v : std::string_view();
    if (t.empty() || t == "n") {
        if (!v.empty()) {
            double d = 0;
            if (readNumber(v, d)) {
                cell.type = CellType::Number;
                cell.num = d;
            } else {
                // A value that is no number although the cell claims one is kept as a text, so
                // nothing of the file is lost without notice.
                cell.type = CellType::String;
                cell.str = addString(loadedText(std::string(v)));
            }
        }
    } else if (t == "s") {
        std::uint32_t idx = 0;
        if (!v.empty()) {
            // The limit is the number of strings in the file and not the size of the pool, which
            // already grows with texts from other cells.
            if (!readUint(v, idx) || idx >= originalStrings_)
                throw ExcelError(std::string(kBadFormat) + "（共享字符串索引越界）");
            cell.type = CellType::String;
            cell.str = idx;
        }
    } else if (t == "inlineStr") {
        cell.type = CellType::String;
        cell.str = addLoadedText(cp.isText);
    } else if (t == "str" || t == "d") {
        cell.type = CellType::String;
        cell.str = addLoadedText(v);
    } else if (t == "b") {
        cell.type = CellType::Bool;
        cell.num = (!v.empty() && (v[0] == '1' || v[0] == 't')) ? 1 : 0;
    } else if (t == "e") {
        cell.type = CellType::Error;
        // An error cell without a value element gets the text #N/A, while one with an empty
        // element keeps the empty text.
        cell.str = addString(loadedText(cp.hasV && !v.empty() ? std::string(v) : std::string(cp.hasV ? "" : "#N/A")));
    }
}

// Returns the place plus one, so that 0 in a cell can mean no formula; readers subtract one. Room
// for the list and for the three texts is held before either grows.
std::uint32_t Workbook::loadFormula(Sheet& s, std::string_view text, std::string_view ref, std::string_view attrs) {
    std::uint64_t vectorGrowth =
        s.formulas.size() == s.formulas.capacity()
            ? (grownCapacity(s.formulas.capacity(), s.formulas.size() + 1) - s.formulas.capacity()) * sizeof(Formula)
            : 0;
    hold(vectorGrowth + s.formulaTexts.growth(3, text.size() + ref.size() + attrs.size()));
    if (vectorGrowth) s.formulas.reserve(grownCapacity(s.formulas.capacity(), s.formulas.size() + 1));
    Formula f;
    f.text = s.formulaTexts.add(text);
    f.ref = s.formulaTexts.add(ref);
    f.attrs = s.formulaTexts.add(attrs);
    s.formulas.push_back(f);
    return static_cast<std::uint32_t>(s.formulas.size());
}

// An index outside the sheets gives nullptr. The result shares ownership, so a caller may still
// hold a sheet after it has been deleted from the workbook.
std::shared_ptr<Sheet> Workbook::sheet(int index) const {
    if (index < 0 || index >= sheetCount()) return nullptr;
    return sheets_[static_cast<size_t>(index)];
}

int Workbook::indexOf(const Sheet* s) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].get() == s) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Reading cells

int Workbook::styleDateKind(std::uint32_t style) const {
    return style < xfDateKind_.size() ? xfDateKind_[style] : 0;
}

std::string Workbook::text(const Sheet& s, int col, int row) const {
    std::string out;
    textTo(s, col, row, out);
    return out;
}

// Strings and errors are handed out where they stand in the pool, which saves a copy; other types
// are written into scratch. The view is good until scratch changes or the pool grows, so it should
// not be kept across a write.
std::string_view Workbook::textView(const Sheet& s, int col, int row, std::string& scratch) const {
    const Cell* c = s.findCell(col, row);
    if (c && (c->type == CellType::String || c->type == CellType::Error))
        return c->str < pool_.size() ? pool_[c->str] : std::string_view();
    textTo(s, col, row, scratch);
    return scratch;
}

void Workbook::textTo(const Sheet& s, int col, int row, std::string& out) const {
    const Cell* c = s.findCell(col, row);
    if (!c) {
        out.clear();
        return;
    }
    switch (c->type) {
    case CellType::Blank:
        out.clear();
        return;
    case CellType::String:
    case CellType::Error:
        // The index is compared with the pool's size, so a cell with an index outside it reads as
        // empty.
        if (c->str < pool_.size()) out.assign(pool_[c->str]);
        else out.clear();
        return;
    case CellType::Bool:
        out.assign(c->num != 0 ? "TRUE" : "FALSE");
        return;
    case CellType::Number: {
        int kind = styleDateKind(c->style);
        // A percentage reads as it is shown ("12.5%"), so that a typed rate keeps its size.
        if (kind == 0 && c->style < xfPercent_.size() && xfPercent_[c->style]) {
            // Multiplying can leave a trace in the last digits: 0.07 times 100 is
            // 7.000000000000001. plainNumberText() rounds to fifteen digits, so the result is
            // "7%".
            out = plainNumberText(c->num * 100) + "%";
            return;
        }
        // Numbers below zero or above this bound are not turned into dates even if their format is
        // one; they read as the plain number.
        if (kind == 0 || c->num < 0 || c->num > 2958465.99999) {
            out = plainNumberText(c->num);
            return;
        }
        // Rounded once to the second; every part shown comes from that one value, so 23:59:59.991
        // is the next day rather than the old date with a midnight time.
        const TDateTime at = roundToSecond(TDateTime(serialToDateTime(c->num, date1904_)));
        // A time format gives a time only below one day, so 0.5 reads as a time and 1.5 as a date
        // with one. A format with a time also drops it when it is exactly midnight.
        if (kind == 3 && c->num < 1) out = timeToStr(at);
        else if (kind == 1 || timeOf(at).value == 0) out = dateToStr(at);
        else out = dateTimeToStr(at);
        return;
    }
    }
    out.clear();
}

// A truth value counts as 1 or 0. A text is read as a number after blanks and tabs at its ends are
// taken off, and it must be a number as a whole: " 101 " gives 101, "3%" gives 0. Errors, blanks
// and infinite values give 0 too.
double Workbook::number(const Sheet& s, int col, int row) const {
    const Cell* c = s.findCell(col, row);
    if (!c) return 0;
    if (c->type == CellType::Number || c->type == CellType::Bool) return c->num;
    if (c->type == CellType::String && c->str < pool_.size()) {
        std::string_view t = pool_[c->str];
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        double d = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(d)) return d;
    }
    return 0;
}

bool Workbook::lacksResult(const Sheet& s, int col, int row) const {
    // Only a formula cell can lack its result; most sheets have none.
    if (s.formulas.empty() || col < 0 || col >= kMaxCols || row < 0) return false;
    const Cell* c = s.findCell(col, row);
    return c && c->formula != 0 && c->type == CellType::Blank;
}

namespace {
// Says what counts as content for the used area. A blank cell with a style does not, nor does an
// empty string or a formula without its result; an error or a truth value does.
bool holdsValue(const Cell& c, const TextStore& pool) {
    if (c.type == CellType::Blank) return false;
    if (c.type == CellType::String) return c.str < pool.size() && !pool[c.str].empty();
    return true;
}
}  // namespace

int Workbook::usedRows(const Sheet& s) const {
    // The rows are sorted, so going from the bottom the first value found decides and the rows
    // above are not looked at. Formatted but empty rows at the end do not count.
    for (auto it = s.rows.rbegin(); it != s.rows.rend(); ++it)
        for (const Cell& c : it->cells)
            if (holdsValue(c, pool_)) return static_cast<int>(it->r) + 1;
    return 0;
}

int Workbook::usedCols(const Sheet& s) const {
    int n = 0;
    // Each row is read from its right end until a value appears. Rows are independent of each
    // other, so all of them have to be looked at.
    for (const Row& r : s.rows)
        for (auto it = r.cells.rbegin(); it != r.cells.rend(); ++it)
            if (holdsValue(*it, pool_)) {
                n = std::max(n, static_cast<int>(it->col) + 1);
                break;
            }
    return n;
}

bool Workbook::isEmptyRow(const Sheet& s, int row) const {
    const Row* r = s.findRow(row);
    if (!r) return true;
    for (const Cell& c : r->cells)
        if (holdsValue(c, pool_)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing cells

void Workbook::touchSheet(Sheet& s) { s.dirty = true; }

// The way to a cell for the setters: it checks the position, counts the memory, marks the sheet
// for saving and finds or creates the cell in column order. The reference holds until a cell or
// row is added to the sheet.
Cell& Workbook::cellFor(Sheet& s, int col, int row) {
    if (col < 0 || col >= kMaxCols || row < 0 || row >= kMaxRows)
        throw ExcelError(Format("单元格位置超出范围（列 %d，行 %d）", col, row));
    const Row* existing = s.findRow(row);
    // Held before anything changes, so a workbook at its cap refuses the cell and the sheet stays
    // as it was.
    if (!existing || !s.findCell(col, row)) hold((existing ? 0 : sizeof(Row)) + sizeof(Cell));
    touchSheet(s);
    Row& r = s.rowFor(row);
    if (r.cells.empty() || r.cells.back().col < col) {
        r.cells.emplace_back();
        r.cells.back().col = static_cast<std::uint16_t>(col);
        return r.cells.back();
    }
    auto it = std::lower_bound(r.cells.begin(), r.cells.end(), static_cast<std::uint16_t>(col),
                               [](const Cell& c, std::uint16_t v) { return c.col < v; });
    if (it != r.cells.end() && it->col == col) return *it;
    it = r.cells.insert(it, Cell{});
    it->col = static_cast<std::uint16_t>(col);
    return *it;
}

void Workbook::setText(Sheet& s, int col, int row, std::string_view text) {
    // Text in memory is UTF-8 throughout, so other bytes here are the caller's fault (GBK read
    // from a file and not converted, say). They are refused rather than guessed at: a guess can
    // put wrong characters into a report unnoticed, and written unchanged they make the saved
    // workbook unreadable. The cell keeps what it held.
    if (!isValidUtf8(text)) throw ExcelError(notUtf8(cellRef(std::max(col, 0), std::max(row, 0))));
    Cell& c = cellFor(s, col, row);
    // The cell lets go of its formula, or the old formula would be written beside the new value.
    // Its text stays in the sheet's store.
    c.formula = 0;
    // An empty text makes the cell blank, so it no longer counts as used. The style stays and the
    // cell is still written if it has one.
    if (text.empty()) {
        c.type = CellType::Blank;
        c.num = 0;
        return;
    }
    c.type = CellType::String;
    // Only the pool grows here, so the reference to the cell is still good. A text the cell held
    // before stays in the pool.
    c.str = addString(text);
}

void Workbook::setNumber(Sheet& s, int col, int row, double v) {
    // Infinity and NaN have no form as a number in a worksheet. The check comes before the cell is
    // touched, so it keeps its old value.
    if (!std::isfinite(v)) throw ExcelError("数值无效，无法写入单元格");
    Cell& c = cellFor(s, col, row);
    c.formula = 0;
    c.type = CellType::Number;
    c.num = v;
}

void Workbook::setNumberDecimals(Sheet& s, int col, int row, double v, int decimals) {
    if (!std::isfinite(v)) throw ExcelError("数值无效，无法写入单元格");
    decimals = std::clamp(decimals, 0, 15);
    // For 4 decimals the code is "0.0000", and for none it is "0". It serves for rounding here and
    // as the number format of the cell below.
    std::string code = decimals == 0 ? "0" : "0." + std::string(static_cast<size_t>(decimals), '0');
    std::string rounded = FormatFloat(code, v);
    double r = v;
    // The rounded text is read back, so the stored number is the one shown: 3.14159 with 4
    // decimals becomes 3.1416. Sums over such cells then agree with what is on the sheet.
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), r);
    Cell& c = cellFor(s, col, row);
    c.formula = 0;
    c.type = CellType::Number;
    c.num = r;
    // The codes "0" and "0.00" are built into the format as ids 1 and 2 and need no entry of their
    // own; 0 asks numFmtStyle() for a custom one.
    int builtin = decimals == 0 ? 1 : decimals == 2 ? 2 : 0;
    std::uint32_t base = c.style;
    std::uint32_t st = numFmtStyle(base, code, builtin);
    cellFor(s, col, row).style = st;
}

void Workbook::setDateTime(Sheet& s, int col, int row, double dt) {
    if (!std::isfinite(dt)) throw ExcelError("日期无效，无法写入单元格");
    double serial = dateTimeToSerial(dt, date1904_);
    if (serial < 0) throw ExcelError("日期早于1900年，无法写入单元格");
    // A serial counts days, and the part after the point is the time. A difference of 1e-9 days is
    // less than a tenth of a millisecond and is taken as rounding, not as a time.
    bool hasTime = std::fabs(serial - std::floor(serial)) > 1e-9;
    Cell& c = cellFor(s, col, row);
    c.formula = 0;
    c.type = CellType::Number;
    c.num = serial;
    std::uint32_t base = c.style;
    // A cell that already has a date format keeps it, so a template decides how its dates look. A
    // format is set only when there is none or when it would hide the time.
    int kind = styleDateKind(base);
    if (kind == 1 && hasTime) kind = 0;  // a date-only format would hide the time
    if (kind == 0) {
        std::uint32_t st = dateStyle(base, hasTime ? 2 : 1);
        cellFor(s, col, row).style = st;
    }
}

std::uint32_t Workbook::dateStyle(std::uint32_t base, int kind) {
    if (kind == 3) return numFmtStyle(base, "hh:mm:ss", 0);
    return numFmtStyle(base, kind == 2 ? "yyyy\\-mm\\-dd\\ hh:mm:ss" : "yyyy\\-mm\\-dd", 0);
}

// A plain number becomes a number cell and everything else a text, so codes with leading zeros and
// very long numbers keep their digits.
void Workbook::setValue(Sheet& s, int col, int row, std::string_view text) {
    double d = 0;
    if (parsePlainNumber(text, d)) setNumber(s, col, row, d);
    else setText(s, col, row, text);
}

// Finds or makes a cell format that equals base in font, border and fill and differs in its number
// format. The result is remembered under a key such as "3|0.0000", so filling a column adds one
// format and not one for each cell.
std::uint32_t Workbook::numFmtStyle(std::uint32_t base, const std::string& code, int builtinId) {
    std::string key = std::to_string(base) + '|' + code;
    auto found = derivedXf_.find(key);
    if (found != derivedXf_.end()) return found->second;

    pugi::xml_node root = styles_.document_element();
    std::string pfx = prefixOf(root.name());
    std::uint32_t fmtId = static_cast<std::uint32_t>(builtinId);
    if (builtinId <= 0) {
        pugi::xml_node fmts = childByLocal(root, "numFmts");
        // The number formats are the first element the schema allows in a style sheet, hence the
        // new element goes to the front.
        if (!fmts) fmts = root.prepend_child((pfx + "numFmts").c_str());
        // Ids up to 163 are reserved for built-in formats, so the first custom one becomes 164, or
        // one more than the highest in the file. A code that is already defined is used again.
        std::uint32_t maxId = 163;
        bool have = false;
        for (pugi::xml_node f : fmts.children()) {
            std::uint32_t id = 0;
            readUint(std::string(attrValue(f, "numFmtId")).c_str(), id);
            if (attrValue(f, "formatCode") == code) {
                fmtId = id;
                have = true;
                break;
            }
            maxId = std::max(maxId, id);
        }
        if (!have) {
            fmtId = maxId + 1;
            pugi::xml_node f = fmts.append_child((pfx + "numFmt").c_str());
            f.append_attribute("numFmtId") = fmtId;
            f.append_attribute("formatCode") = code.c_str();
        }
        size_t n = 0;
        for (pugi::xml_node f : fmts.children())
            if (f.type() == pugi::node_element) ++n;
        if (!fmts.attribute("count")) fmts.append_attribute("count");
        fmts.attribute("count") = static_cast<unsigned>(n);
    }
    pugi::xml_node xfs = childByLocal(root, "cellXfs");
    if (!xfs) throw ExcelError("样式表缺少单元格格式");
    pugi::xml_node baseXf;
    std::uint32_t i = 0;
    for (pugi::xml_node xf = xfs.first_child(); xf; xf = xf.next_sibling()) {
        if (xf.type() != pugi::node_element) continue;
        // The first format is remembered as a fallback for a base index that the list does not
        // have. The loop ends at the wanted one.
        if (i == base || !baseXf) baseXf = xf;
        if (i == base) break;
        ++i;
    }
    // The copy goes to the end of the list, so the indices the existing cells carry keep their
    // meaning.
    pugi::xml_node copy = baseXf ? xfs.append_copy(baseXf) : xfs.append_child((pfx + "xf").c_str());
    if (!copy.attribute("numFmtId")) copy.append_attribute("numFmtId");
    copy.attribute("numFmtId") = fmtId;
    if (!copy.attribute("applyNumberFormat")) copy.append_attribute("applyNumberFormat");
    copy.attribute("applyNumberFormat") = "1";
    // The lists describe one format per entry, so their length is the index of the format just
    // appended. Both have to grow here, or later formats would be judged by the wrong entry.
    auto idx = static_cast<std::uint32_t>(xfDateKind_.size());
    xfDateKind_.push_back(static_cast<std::uint8_t>(builtinId > 0 ? dateKindOfBuiltin(builtinId) : dateKindOfFormat(code)));
    xfPercent_.push_back(builtinId > 0 ? isPercentBuiltin(builtinId) : isPercentFormat(code));
    if (!xfs.attribute("count")) xfs.append_attribute("count");
    xfs.attribute("count") = static_cast<unsigned>(xfDateKind_.size());
    stylesDirty_ = true;
    derivedXf_[key] = idx;
    return idx;
}

// ---------------------------------------------------------------------------------------------
// Rows, merges, columns

void Workbook::insertRows(Sheet& s, int at, int count) {
    // Inserting nothing at a valid place succeeds without marking the sheet, so an untouched sheet
    // can still be copied unchanged.
    if (count == 0 && at >= 0 && at < kMaxRows) return;
    if (at < 0 || at >= kMaxRows || count <= 0 || count > kMaxRows)
        throw ExcelError(Format("插入行的位置或行数无效（行 %d，行数 %d）", at, count));
    // The last stored row must still fit after the move. Rows above the insertion point do not
    // move and cannot go too far.
    if (!s.rows.empty() && static_cast<long>(s.rows.back().r) >= at &&
        static_cast<long>(s.rows.back().r) + count >= kMaxRows)
        throw ExcelError("插入行后超出工作表的最大行数");
    auto pos = std::lower_bound(s.rows.begin(), s.rows.end(), static_cast<std::uint32_t>(at),
                                [](const Row& a, std::uint32_t v) { return a.r < v; });
    // Inserted rows take the look of the row above: its height and the formats of its cells.
    const Row* above = (pos != s.rows.begin() && std::prev(pos)->r + 1 == static_cast<std::uint32_t>(at))
                           ? &*std::prev(pos)
                           : nullptr;
    // Takes over the attributes and the styled cells without their values, so the new rows look
    // like the one above but hold nothing.
    Row tmpl;
    if (above) {
        tmpl.attrs = above->attrs;
        for (const Cell& c : above->cells)
            if (c.style != 0) {
                Cell b;
                b.col = c.col;
                b.style = c.style;
                tmpl.cells.push_back(b);
            }
    }
    bool copyAbove = above && (above->attrs != 0 || !above->cells.empty());
    // Counted before the first change, so a refusal leaves the sheet as it was.
    if (copyAbove) hold(static_cast<std::uint64_t>(count) * (sizeof(Row) + tmpl.cells.size() * sizeof(Cell)));
    touchSheet(s);
    // The rows below get their new numbers first; that opens a gap, and the new rows fit into it
    // without breaking the order. Nothing has been inserted yet, so pos is still good.
    for (auto it = pos; it != s.rows.end(); ++it) it->r += static_cast<std::uint32_t>(count);
    if (copyAbove) {
        std::vector<Row> fresh(static_cast<size_t>(count), tmpl);
        for (int k = 0; k < count; ++k) fresh[static_cast<size_t>(k)].r = static_cast<std::uint32_t>(at + k);
        s.rows.insert(pos, fresh.begin(), fresh.end());
    }
    // A merge below the insertion moves as a whole. One that spans it has only its last row moved
    // and grows: with 3 rows inserted at 4, rows 2 to 6 become 2 to 9.
    for (Range& m : s.merges) {
        if (m.r1 >= at) m.r1 += count;
        if (m.r2 >= at) m.r2 += count;
    }
    if (!s.formulas.empty()) {
        // The texts are written anew into a store of their own, which then takes the old one's place.
        TextStore shifted;
        for (Formula& f : s.formulas) {
            std::string_view text = s.formulaTexts[f.text], ref = s.formulaTexts[f.ref];
            f.text = shifted.add(text.empty() ? std::string() : shiftRowRefs(text, at, count, s.name, true));
            f.ref = shifted.add(ref.empty() ? std::string() : shiftRowRefs(ref, at, count, s.name, true));
            f.attrs = shifted.add(s.formulaTexts[f.attrs]);
        }
        // Shifted references can be longer, as when A9 becomes A12, so the difference in memory is
        // put right after the exchange.
        std::uint64_t before = s.formulaTexts.capacityBytes(), after = shifted.capacityBytes();
        s.formulaTexts.swap(shifted);
        if (after > before) held_ += after - before;
        else held_ -= std::min(held_, before - after);
    }
    // References held by the rest of the sheet: conditional formats, validations, links, breaks.
    std::vector<pugi::xml_node> stack{s.skeleton.document_element()};
    // Walks the whole skeleton with a stack of its own. The children are put on it before the
    // element itself is looked at, so the order of the visits plays no part.
    while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) stack.push_back(c);
        std::string_view ln = localName(n.name());
        // These have a position of the view or the rows themselves, and neither is a reference
        // that follows the content.
        if (ln == "sheetData" || ln == "sheetView" || ln == "selection" || ln == "pane") continue;
        for (const char* an : {"sqref", "ref"})
            if (pugi::xml_attribute a = n.attribute(an))
                a = shiftRowRefs(a.value(), at, count, s.name, true).c_str();
        if (ln == "formula" || ln == "formula1" || ln == "formula2" || ln == "f") {
            std::string shifted = shiftRowRefs(n.child_value(), at, count, s.name, true);
            n.text().set(shifted.c_str());
        }
        if (ln == "brk" && localName(n.parent().name()) == "rowBreaks") {
            int id = n.attribute("id").as_int();
            // A break lies below the row it names, counted from 1. With 3 rows inserted at 4, the
            // break below row 5 moves to 8, and the one below row 4 stays just above the new rows.
            if (id >= at + 1) n.attribute("id") = id + count;
        }
    }
    // Defined names (print areas, titles) that point into this sheet.
    int sheetIndex = indexOf(&s);
    if (pugi::xml_node dn = childByLocal(workbookXml_.document_element(), "definedNames"))
        for (pugi::xml_node d = dn.first_child(); d; d = d.next_sibling()) {
            if (d.type() != pugi::node_element) continue;
            bool local = d.attribute("localSheetId") && d.attribute("localSheetId").as_int() == sheetIndex;
            std::string before = d.child_value();
            // A reference without a sheet name moves only if the name is local to this sheet; one
            // that names the sheet is moved in either case.
            std::string after = shiftRowRefs(before, at, count, s.name, local);
            if (after != before) {
                d.text().set(after.c_str());
                workbookDirty_ = true;
            }
        }
}

void Workbook::merge(Sheet& s, Range r) {
    // Corners may come in either order and are turned round so that the first is at the top left.
    // A range of a single cell is no merge and is ignored.
    if (r.c1 > r.c2) std::swap(r.c1, r.c2);
    if (r.r1 > r.r2) std::swap(r.r1, r.r2);
    if (r.c1 < 0 || r.r1 < 0 || r.c2 >= kMaxCols || r.r2 >= kMaxRows)
        throw ExcelError(Format("合并区域超出范围（列 %d-%d，行 %d-%d）", r.c1, r.c2, r.r1, r.r2));
    if (r.c1 == r.c2 && r.r1 == r.r2) return;
    touchSheet(s);
    // Overlapping merges make a damaged file: the new one replaces them.
    std::erase_if(s.merges, [&](const Range& m) {
        // Two ranges are apart if one ends before the other begins, in columns or in rows; what is
        // not apart overlaps. A new B1:D1 therefore removes an old A1:C1.
        return !(m.c2 < r.c1 || m.c1 > r.c2 || m.r2 < r.r1 || m.r1 > r.r2);
    });
    s.merges.push_back(r);
}

void Workbook::fitColumn(Sheet& s, int col) {
    if (col < 0 || col >= kMaxCols) throw ExcelError(Format("列号超出范围（列 %d）", col));
    int w = 0;
    for (const Row& r : s.rows) {
        auto it = std::lower_bound(r.cells.begin(), r.cells.end(), static_cast<std::uint16_t>(col),
                                   [](const Cell& c, std::uint16_t v) { return c.col < v; });
        if (it != r.cells.end() && it->col == col && it->type != CellType::Blank)
            w = std::max(w, displayWidth(text(s, col, static_cast<int>(r.r))));
    }
    // Two characters are added as margin. A widest text of 10 gives 12, an empty column gets 8.43
    // and a very long text stops at 255.
    double width = std::clamp(w + 2.0, 8.43, 255.0);
    touchSheet(s);
    pugi::xml_node root = s.skeleton.document_element();
    pugi::xml_node cols = childByLocal(root, "cols");
    if (!cols) {
        pugi::xml_node before;
        // The schema wants cols before sheetData, and programs may refuse a worksheet with its
        // elements out of order.
        for (pugi::xml_node c = root.first_child(); c && !before; c = c.next_sibling())
            for (const char* n : kAfterCols)
                if (localName(c.name()) == n) before = c;
        cols = before ? root.insert_child_before((s.prefix + "cols").c_str(), before)
                      : root.append_child((s.prefix + "cols").c_str());
    }
    // Columns are counted from 1 in this element. Its entries are ranges in ascending order, so
    // the search can stop at the first range that begins further right.
    int want = col + 1;
    pugi::xml_node after;
    for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
        int mn = c.attribute("min").as_int(), mx = c.attribute("max").as_int();
        if (mx < want) {
            after = c;
            continue;
        }
        if (mn > want) break;
        // Split a range so that only this column changes.
        if (mn < want) {
            // A range from 2 to 6 with column 4 wanted is first cut into 2 to 3 and 4 to 6, then
            // into 4 alone and 5 to 6. The outer parts are copies and keep their width and style.
            pugi::xml_node left = cols.insert_copy_before(c, c);
            left.attribute("max") = want - 1;
            c.attribute("min") = want;
        }
        if (mx > want) {
            pugi::xml_node right = cols.insert_copy_after(c, c);
            right.attribute("min") = want + 1;
            c.attribute("max") = want;
        }
        if (!c.attribute("width")) c.append_attribute("width");
        c.attribute("width") = width;
        if (!c.attribute("customWidth")) c.append_attribute("customWidth");
        c.attribute("customWidth") = "1";
        return;
    }
    // No range covers the column, so a new entry goes behind the last one to its left, or to the
    // front if there is none.
    pugi::xml_node n = after ? cols.insert_child_after((s.prefix + "col").c_str(), after)
                             : cols.prepend_child((s.prefix + "col").c_str());
    n.append_attribute("min") = want;
    n.append_attribute("max") = want;
    n.append_attribute("width") = width;
    n.append_attribute("customWidth") = "1";
}

// ---------------------------------------------------------------------------------------------
// Sheets

namespace {
bool sameNameNoCase(const std::string& a, const std::string& b) { return lower(a) == lower(b); }
}  // namespace

// A new sheet needs four things that agree: the part, a relationship to it, its content type and
// an entry in the workbook's list. The relationship's identity ties the entry to the part.
std::shared_ptr<Sheet> Workbook::addSheet(const std::string& wanted) {
    if (!isValidUtf8(wanted)) throw ExcelError(notUtf8("工作表名称"));
    std::string name = wanted.empty() ? "Sheet" : wanted;
    // These characters are not allowed in sheet names. strchr also finds the closing zero, so a
    // zero byte within the name is replaced as well.
    for (char& c : name)
        if (std::strchr("[]:*?/\\", c)) c = '_';
    auto taken = [&](const std::string& n) {
        for (auto& s : sheets_)
            if (sameNameNoCase(s->name, n)) return true;
        return false;
    };
    std::string unique = name;
    // Names are compared without regard to ASCII case. If "Sheet" is taken the next tries are
    // "Sheet (2)" and "Sheet (3)".
    for (int k = 2; taken(unique); ++k) unique = name + " (" + std::to_string(k) + ")";

    std::string wbDir = dirOf(workbookPart_);
    int n = 1;
    std::string part;
    // Takes the first free number. Parts are asked for rather than counted, because a deleted
    // sheet can leave a gap.
    do part = wbDir + "worksheets/sheet" + std::to_string(n++) + ".xml";
    while (pkg_->find(part));
    setPartText(part, std::string(kXmlDecl) + kEmptySheet);

    std::unordered_map<std::string, bool> ids;
    for (pugi::xml_node r : workbookRels_.document_element().children()) ids[r.attribute("Id").value()] = true;
    int k = 1;
    std::string rid;
    do rid = "rId" + std::to_string(k++);
    while (ids.count(rid));
    pugi::xml_node relsRoot = workbookRels_.document_element();
    pugi::xml_node rel = relsRoot.append_child((prefixOf(relsRoot.name()) + "Relationship").c_str());
    rel.append_attribute("Id") = rid.c_str();
    rel.append_attribute("Type") = kRelWorksheet;
    rel.append_attribute("Target") = relativeTarget(wbDir, part).c_str();
    relsDirty_ = true;

    pugi::xml_node typesRoot = contentTypes_.document_element();
    pugi::xml_node ov = typesRoot.append_child((prefixOf(typesRoot.name()) + "Override").c_str());
    ov.append_attribute("PartName") = ("/" + part).c_str();
    ov.append_attribute("ContentType") = kCtWorksheet;
    typesDirty_ = true;

    pugi::xml_node wbRoot = workbookXml_.document_element();
    std::string pfx = prefixOf(wbRoot.name());
    pugi::xml_node sheetsNode = childByLocal(wbRoot, "sheets");
    unsigned maxId = 0;
    std::string relPrefix = "r";
    for (pugi::xml_node sn : sheetsNode.children()) {
        // The sheetId must be unique but says nothing about the position, so one more than the
        // highest is enough.
        maxId = std::max(maxId, sn.attribute("sheetId").as_uint());
        for (pugi::xml_attribute a = sn.first_attribute(); a; a = a.next_attribute())
            if (localName(a.name()) == "id" && std::strchr(a.name(), ':'))
                relPrefix = std::string(a.name(), std::strchr(a.name(), ':'));
    }
    if (!sheetsNode.first_child()) {
        // Find the prefix bound to the relationships namespace.
        for (pugi::xml_attribute a = wbRoot.first_attribute(); a; a = a.next_attribute())
            if (std::string_view(a.value()) == kNsRel && std::strncmp(a.name(), "xmlns:", 6) == 0)
                relPrefix = a.name() + 6;
    }
    pugi::xml_node sn = sheetsNode.append_child((pfx + "sheet").c_str());
    sn.append_attribute("name") = unique.c_str();
    sn.append_attribute("sheetId") = maxId + 1;
    // The prefix must be the one this workbook binds to the relationships namespace. It is taken
    // from a sheet already listed, or from the declaration at the root.
    sn.append_attribute((relPrefix + ":id").c_str()) = rid.c_str();
    workbookDirty_ = true;

    auto s = std::make_shared<Sheet>();
    s->name = unique;
    s->relId = rid;
    s->part = part;
    // The new sheet goes through the loader too, so its skeleton has the same form as that of a
    // sheet from a file.
    loadSheet(*s, std::string(kXmlDecl) + kEmptySheet);
    s->dirty = true;
    sheets_.push_back(s);
    return s;
}

void Workbook::renameSheet(int index, const std::string& wanted) {
    std::shared_ptr<Sheet> s = sheet(index);
    if (!s) throw ExcelError(Format("工作表序号超出范围（%d）", index));
    if (!isValidUtf8(wanted)) throw ExcelError(notUtf8("工作表名称"));
    std::string name = wanted.empty() ? "Sheet" : wanted;
    for (char& c : name)
        if (std::strchr("[]:*?/\\", c)) c = '_';
    // The entry is found by its relationship, which does not change, rather than by the old name.
    // The name stands in the workbook part only, so the sheet itself need not be written again.
    for (pugi::xml_node sn : childByLocal(workbookXml_.document_element(), "sheets").children())
        for (pugi::xml_attribute a = sn.first_attribute(); a; a = a.next_attribute())
            if (localName(a.name()) == "id" && std::strchr(a.name(), ':') && s->relId == a.value())
                sn.attribute("name") = name.c_str();
    s->name = name;
    workbookDirty_ = true;
}

void Workbook::deleteSheet(int index) {
    if (index < 0 || index >= sheetCount()) throw ExcelError(Format("工作表序号超出范围（%d）", index));
    if (sheetCount() == 1) throw ExcelError("工作簿至少要保留一张工作表");
    // Keeps the sheet alive while its entry, relationship and part are removed, since its names
    // are still needed for that.
    std::shared_ptr<Sheet> s = sheets_[static_cast<size_t>(index)];
    pugi::xml_node wbRoot = workbookXml_.document_element();
    pugi::xml_node sheetsNode = childByLocal(wbRoot, "sheets");
    // Positions count the elements of the list, sheets without cells included, because local names
    // and the active tab are numbered that way.
    int position = 0, removedPosition = -1;
    for (pugi::xml_node sn = sheetsNode.first_child(); sn; sn = sn.next_sibling(), ++position) {
        for (pugi::xml_attribute a = sn.first_attribute(); a; a = a.next_attribute())
            if (localName(a.name()) == "id" && std::strchr(a.name(), ':') && s->relId == a.value())
                removedPosition = position;
        if (removedPosition == position) {
            sheetsNode.remove_child(sn);
            break;
        }
    }
    // Names local to sheets are numbered by tab position.
    if (pugi::xml_node dn = childByLocal(wbRoot, "definedNames")) {
        for (pugi::xml_node d = dn.first_child(); d;) {
            // Taken before the element may be removed, as a removed node can no longer lead to its
            // neighbour.
            pugi::xml_node next = d.next_sibling();
            if (pugi::xml_attribute a = d.attribute("localSheetId")) {
                int id = a.as_int();
                // Names of the deleted sheet go with it, and those of later sheets move up: if tab
                // 1 is deleted, a name for tab 2 now belongs to tab 1.
                if (id == removedPosition) dn.remove_child(d);
                else if (id > removedPosition) a = id - 1;
            }
            d = next;
        }
        // An empty list of names is not allowed by the schema, so the element goes with its last
        // entry.
        if (!dn.first_child()) wbRoot.remove_child(dn);
    }
    if (pugi::xml_node views = childByLocal(wbRoot, "bookViews"))
        for (pugi::xml_node v : views.children())
            for (const char* an : {"activeTab", "firstSheet"})
                if (pugi::xml_attribute a = v.attribute(an)) {
                    int t = a.as_int();
                    // A tab at or behind the deleted one moves one to the left, and 0 stays 0, so
                    // the number still points at a tab that exists.
                    if (t >= removedPosition && t > 0) a = t - 1;
                }
    workbookDirty_ = true;
    for (pugi::xml_node r = workbookRels_.document_element().first_child(); r; r = r.next_sibling())
        if (s->relId == r.attribute("Id").value()) {
            workbookRels_.document_element().remove_child(r);
            break;
        }
    relsDirty_ = true;
    removePart(s->part);
    sheets_.erase(sheets_.begin() + index);
}

// ---------------------------------------------------------------------------------------------
// Saving

std::string Workbook::partText(const std::string& name) const {
    // Gives the text without keeping it in the part, so copying a large sheet when saving does not
    // leave it in memory. An unknown name gives an empty text.
    Part* p = pkg_->find(name);
    if (!p) return {};
    if (p->held) return p->data;
    if (p->srcIndex >= 0 && pkg_->src) return pkg_->src->read(p->srcIndex, pkg_->limits.maxPartBytes);
    return {};
}

void Workbook::setPartText(const std::string& name, std::string text) {
    Part* p = pkg_->find(name);
    if (!p) {
        Part np;
        np.name = name;
        pkg_->byName[lower(name)] = pkg_->parts.size();
        pkg_->parts.push_back(std::move(np));
        // Adding may have moved the parts, so the pointer is taken again.
        p = &pkg_->parts.back();
    }
    p->data = std::move(text);
    p->held = true;
    // The part is ours from now on: the text of the archive is no longer used, even if the name is
    // the same.
    p->srcIndex = -1;
}

void Workbook::removePart(const std::string& name) {
    auto it = pkg_->byName.find(lower(name));
    if (it == pkg_->byName.end()) return;
    size_t idx = it->second;
    pkg_->parts.erase(pkg_->parts.begin() + static_cast<std::ptrdiff_t>(idx));
    // Removing one part moves all behind it, so the positions in the map are worked out anew. A
    // content type left for a part that is gone would make the package inconsistent; it is removed
    // below.
    pkg_->byName.clear();
    for (size_t i = 0; i < pkg_->parts.size(); ++i) pkg_->byName[lower(pkg_->parts[i].name)] = i;
    pugi::xml_node typesRoot = contentTypes_.document_element();
    for (pugi::xml_node o = typesRoot.first_child(); o; o = o.next_sibling())
        if (lower(o.attribute("PartName").value()) == lower("/" + name)) {
            typesRoot.remove_child(o);
            typesDirty_ = true;
            break;
        }
}

void Workbook::removeCalcChain() {
    pugi::xml_node relsRoot = workbookRels_.document_element();
    std::string wbDir = dirOf(workbookPart_);
    for (pugi::xml_node r = relsRoot.first_child(); r; r = r.next_sibling()) {
        std::string type = r.attribute("Type").value();
        // The relationship, the part and its content type go together. Programs that open the
        // workbook build a new calculation chain themselves.
        if (type.size() > 10 && type.compare(type.size() - 10, 10, "/calcChain") == 0) {
            std::string part = resolveTarget(wbDir, r.attribute("Target").value());
            relsRoot.remove_child(r);
            relsDirty_ = true;
            removePart(part);
            break;
        }
    }
}

// Kept as one body on purpose: split into a row/cell/formula/value writer class, the write
// benchmark (bench_xlsx) ran 14-24% more instructions in this function, even with the steps
// forced inline.
std::string Workbook::writeSheet(Sheet& s, std::unordered_map<std::string_view, std::uint32_t>& newIndex,
                                 std::vector<std::uint32_t>& poolToFinal) {
    pugi::xml_node root = s.skeleton.document_element();
    // Extent of the cells, for the dimension element.
    int minC = kMaxCols, minR = kMaxRows, maxC = -1, maxR = -1;
    for (const Row& r : s.rows)
        if (!r.cells.empty()) {
            minR = std::min(minR, static_cast<int>(r.r));
            maxR = std::max(maxR, static_cast<int>(r.r));
            // The cells of a row are sorted, so the first and the last give its extent without
            // looking at those between.
            minC = std::min(minC, static_cast<int>(r.cells.front().col));
            maxC = std::max(maxC, static_cast<int>(r.cells.back().col));
        }
    if (pugi::xml_node dim = childByLocal(root, "dimension")) {
        std::string ref = maxR < 0 ? "A1"
                          : (minR == maxR && minC == maxC) ? cellRef(minC, minR)
                                                           : cellRef(minC, minR) + ":" + cellRef(maxC, maxR);
        if (!dim.attribute("ref")) dim.append_attribute("ref");
        dim.attribute("ref") = ref.c_str();
    }
    pugi::xml_node mc = childByLocal(root, "mergeCells");
    if (s.merges.empty()) {
        if (mc) root.remove_child(mc);
    } else {
        if (!mc) {
            pugi::xml_node before;
            for (pugi::xml_node c = root.first_child(); c && !before; c = c.next_sibling())
                for (const char* n : kAfterMergeCells)
                    if (localName(c.name()) == n) before = c;
            mc = before ? root.insert_child_before((s.prefix + "mergeCells").c_str(), before)
                        : root.append_child((s.prefix + "mergeCells").c_str());
        }
        // The element is built anew from the stored ranges. An element that was in the file keeps
        // its place, and a new one goes before the first element that must follow it.
        mc.remove_children();
        mc.remove_attributes();
        mc.append_attribute("count") = static_cast<unsigned>(s.merges.size());
        for (const Range& m : s.merges)
            mc.append_child((s.prefix + "mergeCell").c_str()).append_attribute("ref") =
                (cellRef(m.c1, m.r1) + ":" + cellRef(m.c2, m.r2)).c_str();
    }

    // A shared formula whose master cell was overwritten would leave its followers pointing at
    // nothing (a damaged file): such followers keep their last value without the formula.
    auto sharedIndex = [&s](const Formula& f) -> std::string {
        std::string_view attrs = s.formulaTexts[f.attrs];
        if (attrs.find("t=\"shared\"") == std::string_view::npos) return {};
        // The attributes are kept as text, so the number is cut out of it: from t="shared" si="3"
        // comes "3". The five characters skipped are the blank, the name, the equals sign and the
        // quote.
        size_t p = attrs.find(" si=\"");
        if (p == std::string_view::npos) return {};
        size_t e = attrs.find('"', p + 5);
        return std::string(attrs.substr(p + 5, e - p - 5));
    };
    // Collected before anything is written. The cell that carries the formula's text is the
    // master, and its followers hold only the number.
    std::unordered_map<std::string, bool> liveMasters;
    for (const Row& r : s.rows)
        for (const Cell& c : r.cells)
            if (c.formula && !s.formulaTexts[s.formulas[c.formula - 1].text].empty()) {
                std::string si = sharedIndex(s.formulas[c.formula - 1]);
                if (!si.empty()) liveMasters[si] = true;
            }

    std::ostringstream os;
    s.skeleton.save(os, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    std::string skeleton = os.str();
    std::string open = "<" + s.prefix + "sheetData";
    size_t at = skeleton.find(open);
    if (at == std::string::npos) throw ExcelError("工作表结构损坏，无法保存");
    // The placeholder is empty and prints as one closed tag, so what stands behind its bracket is
    // the rest of the worksheet. The rows are put between the two halves.
    size_t end = skeleton.find('>', at);

    const auto& names = columnNames();
    const std::string& p = s.prefix;
    std::string out;
    size_t cellCount = 0;
    for (const Row& r : s.rows) cellCount += r.cells.size();
    // A rough size for the whole text, so that the string does not have to be moved again and
    // again while it grows. A wrong guess costs time only.
    out.reserve(skeleton.size() + 64 + s.rows.size() * 24 + cellCount * 32);
    out += kXmlDecl;
    out.append(skeleton, 0, at);
    out += open;
    out += '>';
    char num[64];
    auto appendUint = [&](std::uint64_t v) {
        auto r = std::to_chars(num, num + sizeof num, v);
        out.append(num, static_cast<size_t>(r.ptr - num));
    };
    for (const Row& r : s.rows) {
        // A row whose cells and attributes are both gone is not written, and its number is simply
        // missing in the file.
        if (r.cells.empty() && r.attrs == 0) continue;
        std::string rowNo = std::to_string(r.r + 1);
        out += '<';
        out += p;
        out += "row r=\"";
        out += rowNo;
        out += '"';
        out += s.rowAttrs[r.attrs];
        if (r.cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const Cell& c : r.cells) {
            // Cells emptied after reading stay in memory but leave no trace in the file.
            if (c.type == CellType::Blank && c.style == 0 && c.formula == 0) continue;
            out += '<';
            out += p;
            out += "c r=\"";
            out += names[c.col];
            out += rowNo;
            out += '"';
            if (c.style) {
                out += " s=\"";
                appendUint(c.style);
                out += '"';
            }
            const Formula* f = c.formula ? &s.formulas[c.formula - 1] : nullptr;
            if (f && s.formulaTexts[f->text].empty()) {
                std::string si = sharedIndex(*f);
                // With the pointer cleared the cell is written like one without a formula, with
                // its last value.
                if (!si.empty() && !liveMasters.count(si)) f = nullptr;
            }
            switch (c.type) {
            // The text result of a formula is written into the cell itself, while a plain text
            // goes into the shared strings and leaves its number here.
            case CellType::String: out += f ? " t=\"str\"" : " t=\"s\""; break;
            case CellType::Bool: out += " t=\"b\""; break;
            case CellType::Error: out += " t=\"e\""; break;
            default: break;
            }
            // A blank cell with a style needs no content. A blank one with a formula goes on, and
            // is written with the formula and no value, as it was read.
            if (c.type == CellType::Blank && !f) {
                out += "/>";
                continue;
            }
            out += '>';
            if (f) {
                out += '<';
                out += p;
                out += 'f';
                out += s.formulaTexts[f->attrs];
                if (std::string_view ref = s.formulaTexts[f->ref]; !ref.empty()) {
                    out += " ref=\"";
                    appendEscaped(out, ref, true);
                    out += '"';
                }
                if (std::string_view text = s.formulaTexts[f->text]; text.empty()) {
                    out += "/>";
                } else {
                    out += '>';
                    appendEscaped(out, text);
                    out += "</";
                    out += p;
                    out += "f>";
                }
            }
            if (c.type != CellType::Blank) {
                out += '<';
                out += p;
                out += "v>";
                switch (c.type) {
                case CellType::Number: {
                    // Gives the shortest form that reads back as the same double, so saving and
                    // opening again does not change a number.
                    auto res = std::to_chars(num, num + sizeof num, c.num);
                    out.append(num, static_cast<size_t>(res.ptr - num));
                    break;
                }
                case CellType::Bool: out += c.num != 0 ? '1' : '0'; break;
                case CellType::Error: appendEscaped(out, pool_[c.str]); break;
                case CellType::String:
                    if (f) {
                        appendEscaped(out, pool_[c.str]);
                    } else if (c.str < originalStrings_) {
                        appendUint(c.str);
                    } else {
                        // The table remembers the final number for a pool entry, and UINT32_MAX
                        // means none has been given yet. A cell whose entry was seen before needs
                        // no search by text.
                        std::uint32_t& fin = poolToFinal[c.str - originalStrings_];
                        if (fin == UINT32_MAX) {
                            // Equal texts share a number. With 10 strings from the file, the new
                            // texts "a", "b", "a" get 10, 11 and 10. The keys are views into the
                            // pool, so the pool must not grow until the save is through.
                            auto [it, inserted] = newIndex.emplace(std::string_view(pool_[c.str]),
                                                                   originalStrings_ + static_cast<std::uint32_t>(newIndex.size()));
                            fin = it->second;
                        }
                        appendUint(fin);
                    }
                    break;
                default: break;
                }
                out += "</";
                out += p;
                out += "v>";
            }
            out += "</";
            out += p;
            out += "c>";
        }
        out += "</";
        out += p;
        out += "row>";
    }
    out += "</";
    out += p;
    out += "sheetData>";
    out.append(skeleton, end + 1, std::string::npos);
    return out;
}

std::string Workbook::writeStrings(const std::vector<std::uint32_t>& order) const {
    std::string out = kXmlDecl;
    out += "<sst xmlns=\"";
    out += kNsMain;
    out += "\" uniqueCount=\"";
    // The number of different items, those from the file first and the new ones behind them.
    out += std::to_string(originalStrings_ + order.size());
    out += "\">";
    auto plain = [&](std::string_view t) {
        // Readers may drop white space at the ends of a text unless it is marked, so texts that
        // begin or end with a blank or a line break carry the mark.
        bool keepSpace = !t.empty() && (t.front() == ' ' || t.back() == ' ' || t.front() == '\n' || t.back() == '\n');
        out += keepSpace ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        appendEscaped(out, t);
        out += "</t></si>";
    };
    // The strings of the file are written in full and in their old order, used or not, because
    // sheets that are copied unchanged still refer to them by number.
    for (std::uint32_t i = 0; i < originalStrings_; ++i) {
        auto it = richXml_.find(i);
        if (it != richXml_.end()) out += it->second;
        else plain(pool_[i]);
    }
    // order holds pool indices sorted by final number, which must match the numbers writeSheet()
    // has put into the cells.
    for (std::uint32_t idx : order) plain(pool_[idx]);
    out += "</sst>";
    return out;
}

// Prepares the new texts of changed parts first and puts them into the package only after they
// have passed the check. The relationships and content types are serialised last, because adding a
// strings or styles part changes both.
void Workbook::saveAs(const std::string& path) {
    bool anyDirty = false, formulas = false;
    for (auto& s : sheets_)
        if (s->dirty) {
            anyDirty = true;
            formulas = formulas || !s->formulas.empty();
        }
    // Rewritten sheets make the stored calculation order stale; formulas are recalculated on load.
    if (anyDirty) removeCalcChain();
    if (formulas) {
        pugi::xml_node wbRoot = workbookXml_.document_element();
        pugi::xml_node calc = childByLocal(wbRoot, "calcPr");
        if (!calc) {
            // calcPr has a fixed place in the workbook part. It goes before the first of the
            // elements that must follow it, or to the end if there is none.
            pugi::xml_node before;
            for (pugi::xml_node c = wbRoot.first_child(); c && !before; c = c.next_sibling()) {
                std::string_view ln = localName(c.name());
                if (ln == "oleSize" || ln == "customWorkbookViews" || ln == "pivotCaches" ||
                    ln == "smartTagPr" || ln == "smartTagTypes" || ln == "webPublishing" || ln == "fileRecoveryPr" ||
                    ln == "webPublishObjects" || ln == "extLst")
                    before = c;
            }
            std::string name = prefixOf(wbRoot.name()) + "calcPr";
            calc = before ? wbRoot.insert_child_before(name.c_str(), before) : wbRoot.append_child(name.c_str());
        }
        if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad");
        // The program that opens the file works out the formulas itself, so results that no longer
        // match the changed cells are replaced.
        calc.attribute("fullCalcOnLoad") = "1";
        workbookDirty_ = true;
    }

    std::unordered_map<std::string_view, std::uint32_t> newIndex;
    // One place for each string added since the file was read. All sheets share this table and the
    // index, so a text used on two sheets is stored once.
    std::vector<std::uint32_t> poolToFinal(pool_.size() - originalStrings_, UINT32_MAX);
    std::vector<std::pair<std::string, std::string>> sheetXml;
    for (auto& s : sheets_)
        if (s->dirty) sheetXml.emplace_back(s->part, writeSheet(*s, newIndex, poolToFinal));
    // The shared strings: the original items keep their indices, new ones follow in order.
    std::vector<std::uint32_t> order(newIndex.size());
    // Turns the table round, from final number to pool index. Several entries with the same text
    // fall on one number, and it does not matter which of them remains.
    for (size_t i = 0; i < poolToFinal.size(); ++i)
        if (poolToFinal[i] != UINT32_MAX) order[poolToFinal[i] - originalStrings_] = originalStrings_ + static_cast<std::uint32_t>(i);

    std::string wbDir = dirOf(workbookPart_);
    auto ensureRelated = [&](std::string& partName, const char* defaultName, const char* relType, const char* ct) {
        // A name means that the part exists already and is listed. Otherwise the name is fixed,
        // and the relationship and content type are added along with it.
        if (!partName.empty()) return;
        partName = wbDir + defaultName;
        pugi::xml_node relsRoot = workbookRels_.document_element();
        std::unordered_map<std::string, bool> ids;
        for (pugi::xml_node r : relsRoot.children()) ids[r.attribute("Id").value()] = true;
        int k = 1;
        std::string rid;
        do rid = "rId" + std::to_string(k++);
        while (ids.count(rid));
        pugi::xml_node rel = relsRoot.append_child((prefixOf(relsRoot.name()) + "Relationship").c_str());
        rel.append_attribute("Id") = rid.c_str();
        rel.append_attribute("Type") = relType;
        rel.append_attribute("Target") = relativeTarget(wbDir, partName).c_str();
        relsDirty_ = true;
        pugi::xml_node typesRoot = contentTypes_.document_element();
        pugi::xml_node ov = typesRoot.append_child((prefixOf(typesRoot.name()) + "Override").c_str());
        ov.append_attribute("PartName") = ("/" + partName).c_str();
        ov.append_attribute("ContentType") = ct;
        typesDirty_ = true;
    };
    std::vector<std::pair<std::string, std::string>> written = std::move(sheetXml);
    // Without a new text the list in the archive is still right and is copied as it is.
    if (!order.empty()) {
        ensureRelated(stringsPart_, "sharedStrings.xml", kRelStrings, kCtStrings);
        written.emplace_back(stringsPart_, writeStrings(order));
    }
    if (stylesDirty_) {
        ensureRelated(stylesPart_, "styles.xml", kRelStyles, kCtStyles);
        written.emplace_back(stylesPart_, serialize(styles_));
    }
    if (workbookDirty_) written.emplace_back(workbookPart_, serialize(workbookXml_));
    if (relsDirty_) written.emplace_back(workbookRelsPart_, serialize(workbookRels_));
    if (typesDirty_) written.emplace_back("[Content_Types].xml", serialize(contentTypes_));
    // A part that is not UTF-8 makes the whole workbook unreadable; such bytes can only come from
    // a damaged file read earlier (writing cells checks its text), and then nothing is written.
    for (auto& [part, xml] : written)
        if (!isValidUtf8(xml)) throw ExcelError("工作簿中有不是有效UTF-8编码的文字，未保存（" + part + "）");
    for (auto& [part, xml] : written) setPartText(part, std::move(xml));
    // A rewritten sheet stays dirty: its string indices are assigned afresh by every save.

    // Untouched sheets are read back from the source archive for the write.
    std::vector<std::string> loaded;
    // The room is reserved in full because the entries point at these strings; if the vector had
    // to grow, those pointers would be lost.
    loaded.reserve(pkg_->parts.size());
    std::vector<std::pair<std::string, const std::string*>> entries;
    std::vector<size_t> order2;
    // The content types go to the front of the archive, and the other parts keep their order.
    for (size_t i = 0; i < pkg_->parts.size(); ++i)
        if (pkg_->parts[i].name == "[Content_Types].xml") order2.insert(order2.begin(), i);
        else order2.push_back(i);
    for (size_t i : order2) {
        Part& p = pkg_->parts[i];
        if (p.held) {
            entries.emplace_back(p.name, &p.data);
        } else {
            loaded.push_back(partText(p.name));
            entries.emplace_back(p.name, &loaded.back());
        }
    }

    // Written beside the target and then renamed, so a failure on the way leaves an existing file
    // untouched. The unfinished file is removed in both failure cases.
    std::string tmp = path + ".~tmp";
    try {
        writeZip(tmp, entries, 6);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    if (!RenameIntoPlace(tmp, path)) {
        ::unlink(tmp.c_str());
        throw ExcelError("无法写入文件：" + path);
    }
}

}  // namespace qwt::excel
