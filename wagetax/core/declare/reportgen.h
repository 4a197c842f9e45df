#pragma once
// The taxML generator of comprehensive income: the return "TaxMLBd_A061005019.xml" (head,
// cumulative detail list, summary list, detail totals, affix), the schedule documents after it,
// the declaration archive and the encrypted query file. The declaration manager makes one
// generator per call and frees it afterwards; it is never reused and never shared by threads.
//
// Every element text is XML-escaped. Texts are kept in UTF-8; where the tax servers expect what
// the GBK code page can hold, each value passes through GBK (characters it cannot hold become
// "?"), except the payee names, which reach the file whole through the held-name placeholders.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/bo/declare/taxml.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"

namespace qwt::wagetax {

class ReportDictionaries;

// The return's file name, in the temporary folder of the sub-application.
inline constexpr const char* kReturnFileName = "TaxMLBd_A061005019.xml";
// The lists are written in pages of this many rows, one write each, so that at most one page of
// converted rows is held.
inline constexpr std::int32_t kReportPageRows = 1000;
// The LIMIT of the lists' statements: each block is read in one pass of the database's cursor,
// which streams its rows. Repeating the statement with a growing OFFSET, page by page, would make
// the database walk all earlier rows again for every page (quadratic in the month's rows) and
// would rely on an unordered statement giving the same order every time.
inline constexpr std::int64_t kReportWholeResult = -1;
// Above this many detail rows the return gets no log copy.
inline constexpr std::int32_t kReportBackupMaxRows = 50000;
// The detail totals, one per element of "zhsdykyjbgbLjMxHj".
inline constexpr int kReportTotalCount = 42;

// A value a document cannot hold as it is (a control character, NUL, bytes that are no UTF-8;
// isXmlText) stops the generation with UnwritableText and these texts.
inline constexpr const char* kUnwritableText = kTaxmlUnwritableText;
inline constexpr const char* kDetailListCaption = "扣缴申报表明细";
inline constexpr const char* kSummaryListCaption = "扣缴申报表汇总明细";
inline constexpr const char* kUnwritableRowText = kTaxmlUnwritableRowText;

// The return's text file: the declaration writer's (kernel/bo/declare/taxml.h).
using ReportFile = TaxmlFile;

class TReportFileGenerator {
public:
    TReportFileGenerator();
    virtual ~TReportFileGenerator() = default;
    TReportFileGenerator(const TReportFileGenerator&) = delete;
    TReportFileGenerator& operator=(const TReportFileGenerator&) = delete;

    // Writes every document and the archive; on success files holds one line, the archive's path.
    bool GenerateReportFile(IQWT_DeclareInfo* declareInfo, IStringList* files, IProgressView* progress);
    // Writes the return alone and turns it into the encrypted query file, whose path goes to
    // queryFileName. The temporary folder is cleared at the end, whatever the outcome.
    bool GenerateQueryFile(IQWT_DeclareInfo* declareInfo, std::string& queryFileName);
    ComPtr<IErrorInfo> GetErrorInfo() const { return FErrorInfo; }

    // ---- text output shared by the documents ----------------------------------------------------
    // The text for a row's name element: the escaped, trimmed name when GBK holds it, else a
    // placeholder "[xm<n>]" that EncodeLine puts the whole name back for. The table of held
    // names grows as needed. Raises UnwritableText for a name that is no XML text.
    std::string GetNamePlaceholder(const std::string& name);
    // The row with the held names put back: each placeholder's first occurrence, left to right,
    // in one pass (text put back is never scanned again, so a remark cannot pull a name in).
    std::string EncodeLine(const std::string& row) const;
    static std::string JoinLines(const std::vector<std::string>& lines);
    // The text of a field of the query's current row, or def when it is NULL or missing.
    static std::string GetFieldTextDef(IDBQuery* query, const std::string& fieldName, const std::string& def);
    static std::string GetReportTag() { return "YKYJ"; }

    // An element text as the documents write it: escaped for XML and passed through GBK.
    // Raises UnwritableText for a text that is no XML text.
    static std::string ElementText(std::string_view text);

private:
    // The schedule documents that follow the return (reportgen_schedules.cpp): each is listed only
    // when it holds a row; a schedule that cannot be loaded stops the declaration with its
    // manager's error.
    struct ScheduleKind {
        const char* file;
        const char* type;    // xsi:type
        const char* schema;  // the schema file after the namespace in xsi:schemaLocation
        const char* list;
        const char* row;
        const char* number;  // the row number's element
        const char* caption;  // its name in messages
    };
    static const ScheduleKind kJMSXKind, kSYJKBXKind, kSYYLBXKind, kJZKCFBKind;
    class ScheduleDocument;
    template <class Manager>
    bool loadRefused(Manager* manager, const char* text);
    ComPtr<INsrItem> schedulePayee(ComPtr<INsrItem> record, INsrItem* summary, const std::string& nsrid);
    template <class Item>
    std::string insuranceRow(ScheduleDocument& doc, ReportDictionaries& dicts, Item* item, INsrItem* summaryPayee);
    void listIfRows(ScheduleDocument& doc);
    bool DoGenerateJMSX();
    bool DoGenerateSYJKBX();
    bool DoGenerateSYYLBX();
    bool DoGenerateJZKCFB();

    bool GenerateBusinessReportFile(IProgressView* progress);
    bool DoGenerateYKYJ();
    // Steps 2 to 4 of the return: the file written, closed and copied to the log folder; false
    // (the partial file left where it is) when a part fails.
    bool writeReturn(std::string& path);
    bool DoGenerateYKYJHead(ReportFile& file);
    bool DoGenerateBody(ReportFile& file);
    bool DoGenerateAffix(ReportFile& file);
    bool DoGenerateYKYJSDXMDetail(ReportFile& file);
    bool DoGenerateYKYJSDXMSummary(ReportFile& file);
    bool DoGenerateSummary(ReportFile& file);
    void BackupReportFile();

    // The cumulative detail list's pieces (reportgen_detail.cpp).
    struct DetailRun;
    bool detailItemBlock(ReportFile& file, DetailRun& run, int block);
    bool detailSummaryBlock(ReportFile& file, DetailRun& run);
    // The summary list's blocks (reportgen_summary.cpp).
    struct SummaryRun;
    bool summaryBlock(ReportFile& file, SummaryRun& run, int block);

    // Elements nsrxm to zrrdah of a payee's row; tags: their 16 tags, each start tag followed by
    // its end tag. The name is namePayee's when one is given.
    void appendPayee(std::string& row, ReportDictionaries& dicts, INsrItem* payee, const std::string* tags,
                     INsrItem* namePayee = nullptr);
    // Adds a finished row to the page, writing the page when it is full.
    void addPageRow(ReportFile& file, std::vector<std::string>& page, const std::string& row) const;
    std::string headText();
    std::string tempPath() const;
    void setError(std::int32_t code, const std::string& text);
    bool caught(const char* operation, const std::exception& e);
    // The row being made, for the message of a text it cannot hold: its list and number.
    void startRow(const char* list, std::int32_t number);
    bool rateRefused(INsrItem* payee, const std::string& nsrid, const std::string& rate);
    bool payeeMissing(const char* operation, const std::string& nsrid);
    bool queryFailed(const char* operation, const std::string& table, IDBQuery* query);

    ComPtr<IErrorInfo> FErrorInfo;          // owned, for the generator's life
    ComPtr<IQWT_DeclareInfo> FDeclareInfo;  // the month being written, held for the call
    std::vector<std::string> FFiles;        // the documents finished, in the order of writing
    std::array<Currency, kReportTotalCount> FTotals{};
    TaxmlNames FHeldNames;                  // names GBK cannot hold; grows as needed
    std::int32_t FDetailRowCount = 0;
    TaxmlRow FRow;  // the list and row being made
};

}  // namespace qwt::wagetax
