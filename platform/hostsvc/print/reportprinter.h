#pragma once
// The host's report printer (IReportPrinter) over Qt: lays the rows of an in-memory data set out
// in the columns of a layout file, page by page with the title and headings repeated, writes the
// PDF (0600) into the sub-application's temporary folder (the program's when there is none) and,
// where a display is at hand, shows it in a print preview. Amounts of floating-point fields are
// shown with the layout's decimals (two by default); a CJK font is asked for by name.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/reportprinter.h"
#include "kernel/intf/servicefactory.h"
#include "platform/hostsvc/print/layout.h"

class QPagedPaintDevice;

namespace qwt::hostsvc::print {

class TReportPrinter : public ComObject<IReportPrinter> {
public:
    bool PrintReport(const std::string& frameFile, const std::string& layoutFile, const std::string& printerSetFile,
                     int copies, int kind, std::intptr_t window, IMemDataSet* data, IStringList* in,
                     std::string& error, IStringList* out) override;
};

// Paints the report onto a paged device whose page layout is already set (a PDF writer, or the
// preview's printer). printTime is the text shown when the frame asks for it. False with a
// Chinese reason when a column names no field of the data set or painting cannot start.
bool RenderReport(QPagedPaintDevice& device, const ReportLayout& layout, const PageFrame& frame, IMemDataSet* data,
                  const std::string& printTime, std::string& error);

// The report of the three files as PDF bytes (used by PrintReport; no file is written).
bool RenderReportPdf(const std::string& frameFile, const std::string& layoutFile, const std::string& printerSetFile,
                     IMemDataSet* data, std::string& pdf, std::string& error);

}  // namespace qwt::hostsvc::print
