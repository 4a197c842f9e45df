/*
 * Lays out a data set as a report and delivers it as a PDF file and, where possible, a print
 * preview. PrintReport calls RenderReportPdf, which loads the three description files, makes sure
 * Qt has a GUI application and paints through RenderReport into memory; the bytes then go to a
 * file whose name is added to the out list. The preview loads the files again and paints with the
 * same RenderReport, so both share one layout. Failures travel back as false with a text in error.
 * The functions at the end offer the printer to the host, as a class or as a registered instance.
 */
#include "platform/hostsvc/print/reportprinter.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/print/register.h"

namespace qwt::hostsvc::print {

namespace {

namespace fs = std::filesystem;

// The CJK font scripts/deps installs, then the usual others; Qt takes the first it has.
const QStringList kFontFamilies = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")};

// Takes the bytes as UTF-8, which is what the Chinese texts in this code need to reach Qt intact.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Names are compared exactly, letter case included, and whatever matches no line becomes A4.
QPageSize::PageSizeId pageSizeOf(const std::string& paper) {
    if (paper == "A3") return QPageSize::A3;
    if (paper == "A5") return QPageSize::A5;
    if (paper == "B5") return QPageSize::B5;
    if (paper == "Letter") return QPageSize::Letter;
    return QPageSize::A4;
}

// QMarginsF takes left, top, right, bottom in that order; the numbers are millimetres because of
// the unit passed last.
QPageLayout pageLayoutOf(const PageSetup& setup) {
    return QPageLayout(QPageSize(pageSizeOf(setup.paper)),
                       setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(setup.left, setup.top, setup.right, setup.bottom), QPageLayout::Millimeter);
}

// Fonts need a GUI application; a process without one (a test host, a tool) gets one, on the
// offscreen platform when no display is named.
bool ensureGuiApplication(std::string& error) {
    // The cast gives null both when there is no application and when the existing one is a plain
    // QCoreApplication; the next test tells the two apart.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    // Qt allows one application object per process, so a console application cannot be joined by a
    // GUI one and the call has to fail.
    if (QCoreApplication::instance()) {
        error = "报表打印需要图形界面环境。";
        return false;
    }
    // The platform is read when the application is constructed, so the variable must be set before
    // that. A platform or display already named in the environment is left to decide.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt keeps references to argc and argv for as long as the application lives, so these must be
    // static and not locals of the call.
    static int argc = 1;
    static char name[] = "qwt-report";
    static char* argv[] = {name, nullptr};
    // Made once and kept until the process ends; later calls find it through instance() and return
    // at the top.
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
    return true;
}

// A preview window needs widgets and a real display.
bool canPreview() {
    // Widgets need a QApplication. The object made by ensureGuiApplication is only a
    // QGuiApplication, so a process that relied on it gets the PDF without a preview.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// What the three files say, loaded once for the PDF and once more for the preview.
struct LoadedReport {
    ReportLayout layout;
    PageSetup setup;
    PageFrame frame;
};

// Loads in the order layout, page setup, frame and stops at the first failure, so error holds the
// reason of that file and out may be partly filled.
bool loadAll(const std::string& frameFile, const std::string& layoutFile, const std::string& printerSetFile,
             LoadedReport& out, std::string& error) {
    return LoadReportLayout(layoutFile, out.layout, error) && LoadPageSetup(printerSetFile, out.setup, error) &&
           LoadPageFrame(frameFile, out.frame, error);
}

// Number fields are formatted with a pattern built from the column's decimals: 2 gives "0.00", so
// 1234.5 becomes 1234.50, while 0 gives "0" without a decimal point. Other field types are shown
// as the data set's own text.
std::string cellText(IMemDataSet* data, int row, int field, const Column& column) {
    if (data->GetFieldType(field) == IMemDataSet::kFloat) {
        const std::string pattern = column.decimals > 0 ? "0." + std::string(static_cast<std::size_t>(column.decimals), '0') : "0";
        return FormatFloat(pattern, data->GetNumber(row, field));
    }
    std::string text;
    data->GetText(row, field, text);
    return text;
}

// An alignment given in the layout wins; without one, numbers go right and everything else left.
Qt::Alignment alignmentOf(const Column& column, bool number) {
    Align a = column.alignGiven ? column.align : (number ? Align::Right : Align::Left);
    const Qt::Alignment h = a == Align::Right ? Qt::AlignRight : a == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

// Draws a cell's text: a text too wide is drawn in a smaller font (down to 60 %) before it is
// cut, so that identity numbers and amounts stay whole in narrow columns.
void drawCellText(QPainter& painter, const QFont& font, const QRectF& rect, Qt::Alignment align, const QString& text) {
    const QFontMetricsF metrics(font, painter.device());
    const double width = metrics.horizontalAdvance(text);
    QFont used = font;
    if (width > rect.width() && width > 0) {
        // The 0.98 leaves a little slack, since font widths do not scale exactly. A text 200 wide
        // in a cell of 150 gets 0.75 * 0.98 = 0.735 of its size; one 400 wide would need 0.3675,
        // is held at 0.6 and is then cut with an ellipsis below.
        const double factor = std::max(0.6, rect.width() / width * 0.98);
        used.setPointSizeF(font.pointSizeF() * factor);
    }
    painter.setFont(used);
    const QFontMetricsF usedMetrics(used, painter.device());
    painter.drawText(rect, align, usedMetrics.elidedText(text, Qt::ElideRight, rect.width()));
    // Puts the caller's font back, so that a shrunk cell does not affect the next text; the footer
    // relies on this too.
    painter.setFont(font);
}

// The two replacements cannot disturb each other: "{page}" includes its closing brace and so does
// not match inside "{pages}".
std::string replaceCounters(const std::string& footer, int page, int pages) {
    return replaceAll(replaceAll(footer, "{page}", std::to_string(page)), "{pages}", std::to_string(pages));
}

}  // namespace

bool RenderReport(QPagedPaintDevice& device, const ReportLayout& layout, const PageFrame& frame, IMemDataSet* data,
                  const std::string& printTime, std::string& error) {
    if (!data) {
        error = "没有可打印的数据。";
        return false;
    }
    // Every column is matched to its field index before painting starts, so an unknown field fails
    // without a page being drawn. fields runs parallel to layout.columns and is indexed with the
    // same c below.
    std::vector<int> fields;
    for (const Column& c : layout.columns) {
        const int f = data->FieldIndex(c.field);
        if (f < 0) {
            error = "打印数据中没有报表格式文件所列的字段[" + c.field + "]。";
            return false;
        }
        fields.push_back(f);
    }

    QPainter painter;
    if (!painter.begin(&device)) {
        error = "无法开始绘制报表。";
        return false;
    }
    QFont body;
    body.setFamilies(kFontFamilies);
    body.setPointSizeF(layout.fontSize);
    QFont bold = body;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSizeF(layout.fontSize * 1.6);
    // Measured against the device, so that heights and widths come out in its own units; the PDF
    // writer and the preview's printer may differ in resolution.
    const QFontMetricsF bodyMetrics(body, &device);
    const QFontMetricsF titleMetrics(title, &device);

    // The size inside the margins of the page layout; the painter's origin is the corner of that
    // area, so the margins are not added again below.
    const double pageW = device.width();
    const double pageH = device.height();
    const double lineH = std::ceil(bodyMetrics.height() * 1.8);
    const double titleH = std::ceil(titleMetrics.height() * 2.0);
    const double footerH = lineH;
    const double pad = std::ceil(bodyMetrics.averageCharWidth() * 0.5);
    // Column widths are shares of the page, not lengths. With widths 1 and 3 on a page 800 wide,
    // totalWidth is 4 and x becomes 0, 200, 800; x has one entry more than there are columns, so
    // x[c + 1] is the right edge of column c.
    double totalWidth = 0;
    for (const Column& c : layout.columns) totalWidth += c.width;
    std::vector<double> x{0};
    for (const Column& c : layout.columns) x.push_back(x.back() + pageW * c.width / totalWidth);

    const int rows = data->GetRecordCount();
    // The extra lineH is the heading row. With pageH 3000, titleH 120 and lines of 60, (3000 - 120
    // - 60 - 60) / 60 gives 46 rows. At least one row is taken even on a tiny page, which also
    // keeps the next division from dividing by zero.
    const int perPage = std::max(1, static_cast<int>((pageH - titleH - footerH - lineH) / lineH));
    // Rounds up: 60 rows at 46 per page give 105 / 46 = 2 pages. No rows give 0, raised to 1 so
    // that the title and headings are still printed.
    const int pages = std::max(1, (rows + perPage - 1) / perPage);
    // Width 0 is Qt's cosmetic pen, one device pixel wide at whatever resolution.
    const QPen grid(QColor(0x60, 0x60, 0x60), 0);

    for (int page = 0; page < pages; ++page) {
        // The device already has its first page when painting begins, so newPage is called only
        // from the second on.
        if (page > 0 && !device.newPage()) {
            painter.end();
            error = "报表分页失败。";
            return false;
        }
        painter.setFont(title);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, pageW, titleH), Qt::AlignCenter, qs(layout.title));

        double y = titleH;
        painter.setFont(bold);
        for (std::size_t c = 0; c < layout.columns.size(); ++c) {
            const QRectF cell(x[c], y, x[c + 1] - x[c], lineH);
            painter.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
            painter.setPen(grid);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            drawCellText(painter, bold, cell.adjusted(pad, 0, -pad, 0), Qt::AlignCenter, qs(layout.columns[c].caption));
        }
        y += lineH;

        painter.setFont(body);
        const int first = page * perPage;
        // The last page may be short: with 60 rows and 46 per page, the second page runs from 46
        // up to 60.
        const int last = std::min(rows, first + perPage);
        for (int r = first; r < last; ++r) {
            for (std::size_t c = 0; c < layout.columns.size(); ++c) {
                const QRectF cell(x[c], y, x[c + 1] - x[c], lineH);
                painter.setPen(grid);
                painter.drawRect(cell);
                painter.setPen(Qt::black);
                const bool number = data->GetFieldType(fields[c]) == IMemDataSet::kFloat;
                drawCellText(painter, body, cell.adjusted(pad, 0, -pad, 0), alignmentOf(layout.columns[c], number),
                             qs(cellText(data, r, fields[c], layout.columns[c])));
            }
            y += lineH;
        }

        // Anchored to the bottom of the page and not to y, so it keeps its place on a short last
        // page.
        const QRectF footer(0, pageH - footerH, pageW, footerH);
        if (frame.printTime) painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, qs("打印时间：" + printTime));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, qs(replaceCounters(frame.footer, page + 1, pages)));
    }
    painter.end();
    return true;
}

bool RenderReportPdf(const std::string& frameFile, const std::string& layoutFile, const std::string& printerSetFile,
                     IMemDataSet* data, std::string& pdf, std::string& error) {
    LoadedReport report;
    // Files are checked before a GUI application is made, so a bad file fails without starting
    // one.
    if (!loadAll(frameFile, layoutFile, printerSetFile, report, error)) return false;
    if (!ensureGuiApplication(error)) return false;
    QByteArray bytes;
    {
        // writer and buffer are gone at the end of this block, before bytes is copied out; bytes
        // is declared outside because the buffer writes into it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setTitle(qs(report.layout.title));
        writer.setCreator(QStringLiteral("QWT"));
        writer.setPageLayout(pageLayoutOf(report.setup));
        if (!RenderReport(writer, report.layout, report.frame, data, dateTimeToStr(now()), error)) return false;
    }
    pdf.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool TReportPrinter::PrintReport(const std::string& frameFile, const std::string& layoutFile,
                                 const std::string& printerSetFile, int copies, int kind, std::intptr_t window,
                                 IMemDataSet* data, IStringList* in, std::string& error, IStringList* out) {
    TraceScope trace("TReportPrinter.PrintReport");
    error.clear();
    try {
        std::string pdf;
        if (!RenderReportPdf(frameFile, layoutFile, printerSetFile, data, pdf, error)) return false;

        // The sub-application's temporary folder; the program's when the process has none.
        std::string folder;
        // A failure to find the sub-application's folder is not a failure to print; it only leads
        // to the program's temporary file below.
        try {
            if (auto subApp = GetGlobalSubAppInfo()) subApp->GetTempPath(folder);
        } catch (const std::exception&) {
            folder.clear();
        }
        auto funcs = GetBaseFuncs();
        std::string stamp;
        funcs->GetFileStamp(stamp);
        std::string file;
        if (!folder.empty() && MakePrivateFolder(folder)) {
            // The name joins the layout's stem with a stamp, as in rpt_zbxsyjkbx_ followed by the
            // stamp and .pdf, so prints of the same layout can be told apart.
            file = (fs::path(folder) / (SafePathComponent(fs::path(layoutFile).stem().string(), 80) + "_" + stamp +
                                        ".pdf"))
                       .string();
        } else {
            funcs->GetTempFileName(".pdf", file);
        }
        if (file.empty() || !SavePrivateFile(file, pdf)) {
            error = "写入报表文件失败。";
            return false;
        }
        // Reported before the preview opens, since the file is already complete whatever happens
        // there.
        if (out) out->Add(file);

        // Other kinds, or a process that cannot show widgets, end with the file alone. The copies
        // argument matters only here.
        if (kind == 0 && canPreview()) {
            LoadedReport report;
            if (!loadAll(frameFile, layoutFile, printerSetFile, report, error)) return false;
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageLayout(pageLayoutOf(report.setup));
            printer.setCopyCount(std::max(1, copies));
            printer.setDocName(qs(report.layout.title));
            // The caller's window owns the preview when it is one of this process's.
            QWidget* owner = window ? QWidget::find(static_cast<WId>(window)) : nullptr;
            QPrintPreviewDialog preview(&printer, owner);
            preview.setWindowTitle(qs("打印预览 - " + report.layout.title));
            const std::string printTime = dateTimeToStr(now());
            // The dialog may ask for painting several times, for instance after a change of paper,
            // so the rows are drawn afresh each time from data. The captured locals stay valid
            // because exec blocks until the dialog closes. printTime is taken once to keep
            // repaints identical.
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) {
                std::string ignored;
                RenderReport(*p, report.layout, report.frame, data, printTime, ignored);
            });
            preview.exec();
        }
        (void)in;  // no options are read yet
        return true;
    } catch (const std::exception& e) {
        error = std::string("打印报表失败：") + e.what();
        LogError("[TReportPrinter.PrintReport]" + error);
        return false;
    }
}

}  // namespace qwt::hostsvc::print

namespace qwt {

const ServiceClass* ReportPrinterClass() {
    // The static object gives callers a pointer that stays valid between calls; the lambda makes a
    // separate printer each time it runs.
    static const ServiceClass cls{"{9D2E7B14-5C3A-4F86-B0E1-3A7C28D4F590}", [] {
                                      ComPtr<IInterface> out;
                                      auto printer = makeCom<hostsvc::print::TReportPrinter>();
                                      // The cast selects the base class through which the object
                                      // is asked for its IInterface pointer; out then carries the
                                      // result past the end of the local printer.
                                      static_cast<IReportPrinter*>(printer.get())
                                          ->QueryInterface(IInterface::IID, out.putVoid());
                                      return out;
                                  }};
    return &cls;
}

void RegisterReportPrinter(IServiceFactory* factory) {
    if (!factory) return;
    // One printer serves all who ask for the named service; TReportPrinter declares no fields, so
    // no report leaves state behind for the next.
    auto printer = makeCom<hostsvc::print::TReportPrinter>();
    factory->RegisterNamedService(IReportPrinter::IID, "Default", static_cast<IReportPrinter*>(printer.get()));
}

}  // namespace qwt
