#pragma once
// The report printer's three files, read with pugixml and capped (no Qt here):
// - the layout ("rpt_*.xml"): title, font size and the columns, each naming a field of the data set;
// - the printer settings ("PrinterSet.xml"): paper, orientation and margins;
// - the page frame (the report file, "*.rav"): the footer line and whether the print time shows.
// The format of each is described at the top of the shipped files in the reports folder.
#include <string>
#include <vector>

namespace qwt::hostsvc::print {

inline constexpr std::size_t kMaxFileBytes = 256 * 1024;
inline constexpr std::size_t kMaxColumns = 64;
inline constexpr std::size_t kMaxTextChars = 200;  // title, captions, footer

enum class Align { Left, Center, Right };

struct Column {
    std::string field;
    std::string caption;
    double width = 10;   // relative to the other columns
    Align align = Align::Left;
    bool alignGiven = false;  // numbers go right unless the layout says otherwise
    int decimals = 2;         // floating-point fields
};

struct ReportLayout {
    std::string title;
    double fontSize = 9;  // points
    std::vector<Column> columns;
};

struct PageSetup {
    std::string paper = "A4";  // A3, A4, A5, B5, Letter
    bool landscape = true;
    double left = 10, top = 10, right = 10, bottom = 10;  // millimetres
};

struct PageFrame {
    std::string footer = "第{page}页 共{pages}页";  // {page} and {pages} are filled in
    bool printTime = true;
};

// False with a Chinese reason naming the file when it is missing, too large, no XML or breaks
// the format.
bool LoadReportLayout(const std::string& file, ReportLayout& out, std::string& error);
bool LoadPageSetup(const std::string& file, PageSetup& out, std::string& error);
bool LoadPageFrame(const std::string& file, PageFrame& out, std::string& error);

}  // namespace qwt::hostsvc::print
