#pragma once
// The taxML writer every income family's declaration builds its documents with: the document
// file (written piece by piece, 0600, each piece checked to be XML text), the element text
// (escaped, passed through GBK), the names GBK cannot hold (a placeholder in the GBK row, the
// whole name put back in the file), the number forms, the package archive and the encrypted
// query file. A family's generator supplies its documents' elements and rows; everything about
// writing them is here.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// The taxML namespace of the tax authority's documents, the same in every document.
inline constexpr const char* kTaxmlNamespace = "http://www.chinatax.gov.cn/dataspec/";
// A value a document cannot hold as it is (a control character, NUL, bytes that are no UTF-8)
// stops the generation with UnwritableText and this text.
inline constexpr const char* kTaxmlUnwritableText =
    "申报数据中有含控制字符或无效编码的文字，申报文件未生成，请修改后重新申报。";
// The same refusal inside a list of rows names the list and the row (from 1), so that the clerk
// can find and mend it.
inline constexpr const char* kTaxmlUnwritableRowText =
    "%s第%d行含有控制字符或无效编码的文字，申报文件未生成，请修改该行人员信息或所得数据后重新申报。";

// The list and row a document's writer is at; no list outside rows.
struct TaxmlRow {
    const char* list = nullptr;
    std::int32_t number = 0;
    // The text for a failure e while at this row: an UnwritableText inside a list names the list
    // and the row; anything else keeps `text`.
    std::string refusal(const std::exception& e, std::string text) const;
};

inline constexpr const char* kTaxmlPackageFailed = "组织申报文件失败。原因：压缩业务报文时失败。";
inline constexpr const char* kTaxmlQueryZipFailed = "系统异常，压缩报文失败。";
inline constexpr const char* kTaxmlQueryEncryptFailed = "系统异常，加密报文失败。";

// A document's text file: created or truncated 0600, written piece by piece, each piece in one
// write.
class TaxmlFile {
public:
    TaxmlFile() = default;
    ~TaxmlFile();
    TaxmlFile(const TaxmlFile&) = delete;
    TaxmlFile& operator=(const TaxmlFile&) = delete;

    // Raises std::runtime_error when the file cannot be made.
    void open(const std::string& path);
    // Raises std::runtime_error when the bytes cannot all be written, UnwritableText (nothing
    // written) when they are no XML text: the last guard of every document.
    void write(std::string_view bytes);
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The XML declaration, CR LF and the root's start tag of a document; twoBlanks: the return's
// header, with two blanks before xmlns; list: a schedule's list element whose start tag follows
// on the same line (nullptr for none); joined: the schema file follows the namespace in
// xsi:schemaLocation without the blank, as some of the authority's schemas are named.
std::string TaxmlHeader(std::string_view type, std::string_view schemaFile, bool twoBlanks, const char* list = nullptr,
                        bool joined = false);

// An element text as the documents write it: escaped for XML and passed through GBK (what GBK
// cannot hold becomes "?"). Raises UnwritableText for a text that is no XML text.
std::string TaxmlText(std::string_view text);
// "<tag>value</tag>" appended, the value taken as it is.
void AppendTaxmlElement(std::string& row, std::string_view tag, std::string_view value);

// The return's "<head>" element: the declaration's kind, the agent, the month's first and last
// day, today, the filer (the person logged in by account or QR code, else the agent's declarer or
// "未实名") and the tax office under the tags the family's schema names ("zgswjgDm"/"zgswjgMc" or
// "slswjgDm"/"slswjgMc"); withDepartment false leaves out the department's elements (sffbmsb,
// bmbh, bmmc) of returns that have none. Raises for a record whose month is no month.
std::string TaxmlHead(IQWT_DeclareInfo* info, const char* officeCodeTag, const char* officeNameTag,
                      bool withDepartment = true);

// Amount forms of the documents: the shortest decimal form ("1234.5", "100", "0") and exactly two
// decimals ("1234.50").
std::string TaxmlMoney(Currency amount);
std::string TaxmlMoney2(Currency amount);
// A percent as its fraction in the shortest form: 20 -> "0.2".
std::string TaxmlRate(Currency percent);

// The names GBK cannot hold: a placeholder "[xm<n>]" stands in the GBK row, and encode puts the
// escaped whole name back. The table grows as needed; reset starts the slot numbers over.
class TaxmlNames {
public:
    // The escaped, trimmed name when GBK holds it, else a new placeholder. Raises UnwritableText
    // for a name that is no XML text.
    std::string placeholder(const std::string& name);
    // The row with the held names put back: each placeholder's first occurrence, left to right,
    // in one pass (text put back is never scanned again, so a remark cannot pull a name in).
    std::string encode(const std::string& row) const;
    void reset() { count_ = 0; }
    std::int32_t count() const { return count_; }

private:
    std::vector<std::string> names_;
    std::int32_t count_ = 0;
};

// The lines joined without separators.
std::string TaxmlJoin(const std::vector<std::string>& lines);
// The text of a field of the query's current row, or def when it is NULL or missing.
std::string TaxmlFieldText(IDBQuery* query, const std::string& fieldName, const std::string& def);

// The sub-application's temporary folder, with a trailing "/", made 0700 when missing; raises
// when there is none.
std::string TaxmlTempFolder();
// "<temp><yyyymmddhhmmsszzz>_<prefix>.zip" of the local time now.
std::string TaxmlPackagePath(const std::string& tempFolder, std::string_view prefix);
// Zips the files into path (0600); false when the base functions cannot.
bool TaxmlZip(const std::vector<std::string>& files, const std::string& path);
// The log copy of a written return: zipped into "<sub-application>/Logs/Reports/<WYSBH>.zip".
// Failures are only logged under tag.
void TaxmlBackup(const std::string& returnPath, IQWT_DeclareInfo* info, const char* tag);
// The encrypted query file of a written return: zipped into the temporary folder, encrypted with
// the query-file key into "<QueryData><SBLSH>.dat" (queryFile), and the record's own query copy
// made. False with code and text in error. The plain return and its zip are removed afterwards,
// whatever the outcome, and the temporary folder cleared.
bool TaxmlQueryFile(const std::string& returnPath, IQWT_DeclareInfo* info, std::string& queryFile, IErrorInfo* error);

// A return written for sending: its log copy and the record's query copy, which serves later
// look-ups only (its failure is logged under tag).
void TaxmlKeepReturn(const std::string& returnPath, IQWT_DeclareInfo* info, const char* tag);
// The query file of a return that write makes (false: refused, the reason in error already):
// written, backed up, zipped and encrypted as TaxmlQueryFile does; an exception is logged and
// kept in error as code 1000001 with "[TReportFileGenerator.GenerateQueryFile]".
bool TaxmlQueryFileOf(IQWT_DeclareInfo* info, const std::function<bool(std::string&)>& write, std::string& queryFile,
                      IErrorInfo* error);

// Removes the plain return (when given) and clears the temporary folder; failures are logged.
void TaxmlClearTemp(const std::string& returnPath);

// A name part made from a record's text (serial number, identifier) that must stay one plain
// path component; raises std::invalid_argument naming what.
std::string TaxmlNameComponent(const std::string& text, const char* what);

// The record's query file: <QueryData folder><kind>_<agent id>_<department>_<SDYF>_<SBCS>.dat,
// from the current agent and the sub-application. Raises when the services are missing or a part
// of the name holds a path separator.
void GetQueryFileName(IQWT_DeclareInfo* info, std::string& out);
// Encrypts the source file into the record's query file with the query-file key: 0, or -1 with
// the reason in message (left as it was when an exception was logged). Never raises.
std::int32_t EncryptToQueryFile(IQWT_DeclareInfo* info, const std::string& sourceFile, std::string& message,
                                std::int32_t flag);

}  // namespace qwt
