#pragma once
// Small helpers for the workbook format: cell references, number texts, XML text escaping,
// date-format detection and the row shifting of references when rows are inserted.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qwt::excel {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxCols = 16384;
// The start of every message about a file that is not a workbook.
inline constexpr const char* kBadFormat = "文件格式不正确";

// Caps against hostile files ("zip bombs"), a setting of the service.
struct Limits {
    std::uint64_t maxFileBytes = 512ull << 20;    // the file as stored
    std::uint64_t maxPartBytes = 256ull << 20;    // one unpacked part
    std::uint64_t maxTotalBytes = 1024ull << 20;  // all unpacked parts together
    std::uint32_t maxEntries = 20000;
    // A part that unpacks to more than maxRatio times its packed size is refused, declared or as
    // it unpacks, once it is past ratioFloorBytes (workbooks pack about ten to one; a bomb of
    // tiny strings or cells packs hundreds to one).
    std::uint32_t maxRatio = 100;
    std::uint64_t ratioFloorBytes = 32ull << 20;
    // The cells, strings and formulas one workbook holds, by estimated memory (about 120 MB for
    // 100,000 rows of 30 columns), with the parse tree of the part being read. Counted as a file
    // is read and as cells are written, so that a small file that unpacks into millions of tiny
    // strings or cells is refused before it takes the memory.
    std::uint64_t maxHeldBytes = 1024ull << 20;
    // A sheet's rows of at least twice this many bytes are read in pieces on threads of their own
    // at once (up to four, as the processor allows), each piece taken only where reading the rows
    // in turn would have come to the same.
    std::uint64_t rowPieceBytes = 1ull << 20;
};

// Every failure inside the engine; the service turns it into its last error text.
class ExcelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "A", "AB", ... for a 0-based column.
std::string columnName(int col);
// Parses "AB12" / "$AB$12" into 0-based column and row. Row part optional when allowRowless.
bool parseCellRef(std::string_view ref, int& col, int& row);
std::string cellRef(int col, int row);

// A number as a spreadsheet shows it in a General cell: plain decimal, at most 15 significant
// digits, no exponent, no trailing zeros.
std::string plainNumberText(double v);
// A cell value's whole text read as a number, as std::from_chars reads it (the same double to
// the bit); a plain decimal of up to fifteen digits or so is read without the general conversion.
bool readNumber(std::string_view text, double& out);
// Strict plain-number check for texts meant to become numbers: optional "-", digits, optional
// fraction; no leading zeros before further digits, at most 15 significant digits.
bool parsePlainNumber(std::string_view text, double& out);

// Appends text escaped for element content or for an attribute value (quotes escaped too);
// control characters that XML cannot carry are written as the format's "_xHHHH_".
void appendEscaped(std::string& out, std::string_view text, bool attribute = false);
// Undoes "_xHHHH_" escapes of stored strings.
std::string decodeOoxmlEscapes(std::string_view text);

// Whether a number-format code shows a date or time (y, m, d, h, s outside quotes and
// brackets); 1 date, 2 date with time, 3 time only, 0 not a date.
int dateKindOfFormat(std::string_view code);
int dateKindOfBuiltin(int numFmtId);
// Whether a number-format code shows the value as a percentage ("%" outside quotes, brackets
// and escapes).
bool isPercentFormat(std::string_view code);
bool isPercentBuiltin(int numFmtId);

// Shifts the row numbers of references in a formula (or a space-separated list of ranges)
// for count rows inserted before 0-based row `at`: rows at or below move down. Only
// references to `sheetName` change: unqualified ones when unqualifiedIsSheet, and those
// qualified with that sheet name.
std::string shiftRowRefs(std::string_view formula, int at, int count, std::string_view sheetName,
                         bool unqualifiedIsSheet);

// Display width of a text in character cells: wide (CJK) characters count two.
int displayWidth(std::string_view utf8);

}  // namespace qwt::excel
