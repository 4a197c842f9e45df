#pragma once
// The workbook engine: an .xlsx package read into memory, edited and written back. Parts the
// engine does not change are written back byte for byte; sheets keep everything but their
// cells, merges and column widths in a small XML skeleton. Cells live in a compact row-major
// store (sparse rows, each with its cells sorted by column).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "platform/hostsvc/excel/fastrows.h"
#include "platform/hostsvc/excel/xlsx_util.h"

namespace qwt::excel {

class XmlPull;

// Texts kept back to back in one buffer, each found by the offset where it ends: four bytes per
// text on top of its characters and no allocation of its own. The buffers grow by half at a time
// and only through add(), so what they take is known before it is taken (growth()).
class TextStore {
public:
    std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }
    std::string_view operator[](std::uint32_t i) const {
        std::uint32_t begin = i ? ends_[i - 1] : 0;
        return std::string_view(chars_.data() + begin, ends_[i] - begin);
    }
    // Bytes the buffers grow by when `count` more texts of `chars` characters in all are added.
    std::uint64_t growth(std::uint64_t count, std::uint64_t chars) const;
    // Raises ExcelError past 4 GiB of characters.
    std::uint32_t add(std::string_view text);
    // Room for `count` more texts and `chars` more characters, taken at once.
    void reserve(std::uint64_t count, std::uint64_t chars);
    std::uint64_t capacityBytes() const { return chars_.capacity() + ends_.capacity() * sizeof(std::uint32_t); }
    void swap(TextStore& other) noexcept {
        chars_.swap(other.chars_);
        ends_.swap(other.ends_);
    }

private:
    std::vector<char> chars_;  // a vector: its reserve() takes what is asked, no more
    std::vector<std::uint32_t> ends_;
};

enum class CellType : std::uint8_t { Blank, Number, String, Bool, Error };

struct Cell {
    std::uint16_t col = 0;
    CellType type = CellType::Blank;
    std::uint32_t style = 0;    // index into the cell formats (cellXfs)
    std::uint32_t formula = 0;  // 0 none, else 1 + index into Sheet::formulas
    union {
        double num;
        std::uint32_t str;  // index into the workbook's string pool
    };
    Cell() : num(0) {}
};

struct Row {
    std::uint32_t r = 0;      // 0-based
    std::uint32_t attrs = 0;  // index into Sheet::rowAttrs; 0 for none
    std::vector<Cell> cells;  // sorted by column
};

// Indices into the sheet's formula texts.
struct Formula {
    std::uint32_t text = 0;
    std::uint32_t ref = 0;    // the "ref" attribute of shared and array formulas
    std::uint32_t attrs = 0;  // further attributes, serialised (t="shared" si="0" ...)
};

struct Range {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
};

class Sheet {
public:
    std::string name;
    std::string relId;  // relationship id in the workbook
    std::string part;   // package part name, e.g. "xl/worksheets/sheet1.xml"
    bool dirty = false;

    pugi::xml_document skeleton;  // the worksheet without its cells
    std::string prefix;           // namespace prefix of the worksheet elements ("" or "x:")
    std::vector<Row> rows;        // sorted by r
    std::vector<Range> merges;
    std::vector<Formula> formulas;
    TextStore formulaTexts;
    std::vector<std::string> rowAttrs{std::string()};

    const Row* findRow(int r) const;  // the row found last, or the one after it, without a search
    Row& rowFor(int r);  // inserts the row when absent
    const Cell* findCell(int col, int r) const;

private:
    // Where findRow found its last row: an import reads row after row, and a search over many
    // thousand rows per cell was a tenth of it. Only a hint, checked before use.
    mutable std::atomic<std::size_t> lastRow_{0};
    // Where findCell found its last cell in its row: the next column is the next cell, and the
    // first column of the next row the first.
    mutable std::atomic<std::size_t> lastCell_{0};
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // A new workbook with one empty sheet named "Sheet1", from the built-in template.
    static std::unique_ptr<Workbook> createEmpty(const Limits& limits = {});
    // What the cells, strings and formulas held take, as counted against Limits::maxHeldBytes.
    std::uint64_t heldBytes() const { return held_; }
    // How many pieces of rows read ahead on threads of their own were taken while it was read.
    int rowPiecesTaken() const { return rowPiecesTaken_; }
    // Reads .xlsx (zip) or legacy .xls / .et; raises ExcelError.
    static std::unique_ptr<Workbook> open(const std::string& path, const Limits& limits);
    // Writes the workbook as .xlsx through a temporary file and a rename; raises ExcelError.
    void saveAs(const std::string& path);

    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    std::shared_ptr<Sheet> sheet(int index) const;
    int indexOf(const Sheet* s) const;
    std::shared_ptr<Sheet> addSheet(const std::string& name);
    void deleteSheet(int index);
    void renameSheet(int index, const std::string& name);

    // Reading.
    std::string text(const Sheet& s, int col, int row) const;
    // The same into `out`, whose buffer a caller reading cell after cell keeps.
    void textTo(const Sheet& s, int col, int row, std::string& out) const;
    // The same as a view: into the string pool for a text cell (valid until the workbook
    // changes), else into `scratch`.
    std::string_view textView(const Sheet& s, int col, int row, std::string& scratch) const;
    double number(const Sheet& s, int col, int row) const;
    int usedRows(const Sheet& s) const;
    int usedCols(const Sheet& s) const;
    bool isEmptyRow(const Sheet& s, int row) const;
    // A formula cell whose file holds no calculated result: it reads as blank, though the
    // spreadsheet would show a value there.
    bool lacksResult(const Sheet& s, int col, int row) const;

    // Writing; positions are checked against the sheet limits (ExcelError).
    void setText(Sheet& s, int col, int row, std::string_view text);
    void setNumber(Sheet& s, int col, int row, double v);
    void setNumberDecimals(Sheet& s, int col, int row, double v, int decimals);
    void setDateTime(Sheet& s, int col, int row, double serialDays);
    void setValue(Sheet& s, int col, int row, std::string_view text);
    void insertRows(Sheet& s, int row, int count);
    void merge(Sheet& s, Range r);
    void fitColumn(Sheet& s, int col);

    // Used by the legacy reader.
    std::uint32_t addString(std::string_view text);
    // A cell format like `base` showing numbers with the format code (or the built-in format
    // builtinId when above 0), made once per base and code.
    std::uint32_t numFmtStyle(std::uint32_t base, const std::string& code, int builtinId);
    Cell& cellFor(Sheet& s, int col, int row);

private:
    struct Part;
    struct Package;
    struct RowReader;

    void loadXlsx(std::string bytes, const Limits& limits);
    void loadSheet(Sheet& s, std::string xml);
    struct CellParts;
    // The rows of a sheetData's content (its elements carrying `prefix`), read in one pass
    // without a tree: the common forms straight from the text, the rest through the pull reader.
    void scanRows(RowReader& rd, std::string_view xml, std::string_view prefix);
    struct RowScan;
    // The rows from `at` on until the next '<' at or past `to`: where the reading stopped (that
    // '<', the end, or past `to` where an element it read went on beyond it).
    std::size_t scanSpan(RowReader& rd, RowScan& scan, std::size_t at, std::size_t to);
    struct Piece;
    // The pieces of a sheetData's content read ahead, each from a row's start tag on: none when
    // the content is small, or the memory cap leaves too little room.
    std::vector<std::unique_ptr<Piece>> cutPieces(std::string_view xml, std::string_view prefix) const;
    // Run on a piece's workbook of its own: its rows read from `at` as the sheet's own reading
    // would read them, as far as that cannot differ from reading them in turn. Stops before a row
    // the fast reader gives back, a first row without its number, a row that fails or would touch
    // the workbook's strings or the sheet's formulas, or on `cancel`: where it stopped.
    std::size_t readAheadRows(RowReader& rd, std::string_view xml, std::string_view prefix, std::size_t at,
                              std::size_t end, const std::atomic<bool>& cancel);
    // The piece's rows added to the sheet when they are what reading them in turn would add now:
    // the reading came to where the piece began, its rows follow the sheet's last, and no check
    // against the memory cap on the way would have failed. False leaves the sheet as it was.
    bool takePiece(RowReader& rd, Piece& piece, std::size_t at);
    // The row read by the fast reader, taken as the pull reader would have taken it.
    void takeRow(RowReader& rd, const RowView& row, CellParts& cp);
    // The row whose Start the pull reader `x` over `xml` has just read.
    void pullRow(RowReader& rd, XmlPull& x, std::string_view xml, CellParts& cp);
    // The same from a parse tree (a sheet part the pass cannot take, e.g. in UTF-16).
    void loadRows(RowReader& rd, pugi::xml_node parent);
    // A row begins (with its number `rValue` when it has one), takes its cells and ends.
    void beginRow(RowReader& rd, const std::string_view* rValue);
    Row& ensureRow(RowReader& rd);
    void addCell(RowReader& rd, const CellParts& cp);
    void endRow(RowReader& rd);
    // The cell's value from its type attribute, its <v> text and its <is> text.
    void loadCellValue(Cell& cell, const CellParts& cp);
    // The cell's formula kept on the sheet; answers its number (1-based) for the cell.
    std::uint32_t loadFormula(Sheet& s, std::string_view text, std::string_view ref, std::string_view attrs);
    void loadStyles(const std::string& xml);
    void loadStrings(std::string xml);
    std::string loadedText(std::string text) const;
    // A text read from a part into the string pool, its escapes decoded and checked as
    // loadedText does; one without an escape goes in from where it stands, without a copy.
    std::uint32_t addLoadedText(std::string_view text);
    // The estimated memory of what the workbook holds grows by `bytes`, or ExcelError past the cap.
    void hold(std::uint64_t bytes);
    // ExcelError when `bytes` more (e.g. a parse tree while a part is read) would pass the cap.
    void checkRoom(std::uint64_t bytes) const;
    std::string writeSheet(Sheet& s, std::unordered_map<std::string_view, std::uint32_t>& newIndex,
                           std::vector<std::uint32_t>& poolToFinal);
    std::string writeStrings(const std::vector<std::uint32_t>& order) const;
    std::uint32_t dateStyle(std::uint32_t base, int kind);  // 1 date, 2 date and time, 3 time
    int styleDateKind(std::uint32_t style) const;
    void touchSheet(Sheet& s);
    std::string partText(const std::string& name) const;
    std::string takePartText(Part& p);
    void setPartText(const std::string& name, std::string text);
    void removePart(const std::string& name);
    void removeCalcChain();

    std::unique_ptr<Package> pkg_;
    std::vector<std::shared_ptr<Sheet>> sheets_;
    std::uint64_t held_ = 0;  // estimated bytes of the cells, strings and formulas held
    // The most held_ and a check's further bytes came to: what a piece read ahead asked of the cap.
    mutable std::uint64_t peakHeld_ = 0;
    int rowPiecesTaken_ = 0;

    // Strings: the original shared strings first (their indices stay valid for untouched
    // sheets), then every string written since.
    TextStore pool_;
    std::unordered_map<std::uint32_t, std::string> richXml_;  // original items with formatting runs
    std::uint32_t originalStrings_ = 0;
    bool stringsDirty_ = false;

    // Styles: the date kind of every cell format, and formats derived for dates and decimals.
    pugi::xml_document styles_;
    bool stylesDirty_ = false;
    std::vector<std::uint8_t> xfDateKind_;
    std::vector<bool> xfPercent_;  // the cell format shows a percentage
    std::unordered_map<std::string, std::uint32_t> derivedXf_;
    bool date1904_ = false;

    pugi::xml_document workbookXml_;
    pugi::xml_document workbookRels_;
    pugi::xml_document contentTypes_;
    bool workbookDirty_ = false, relsDirty_ = false, typesDirty_ = false;
    std::string workbookPart_, workbookRelsPart_, stylesPart_, stringsPart_;
};

}  // namespace qwt::excel
