#pragma once
// The logic of the import mapping dialog, free of widgets: the header row and first data row of
// the sheet to import, the header hash that recognises a sheet layout again, the mapping records
// built from the template, from a remembered mapping or from the automatic match, the choice of
// a sheet column for one record, the check of the required columns, and the per-user store of
// remembered mappings.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/excelcolumns.h"

namespace qwt::viewfw {

// The mapping records of one import, as the caller keeps them (ExcelIndex -1 and FirstValue
// empty: the record has no sheet column).
using TExcelColumnMapping = std::vector<TExcelColumnInfoRec>;

// The entry of the column lists that stands for "no sheet column".
inline constexpr const char* kNoColumnText = "<空>";
// Bounds on a remembered mapping read back from the settings; a longer one is not offered.
inline constexpr std::size_t kMaxMappingTextBytes = 1u << 20;
inline constexpr std::size_t kMaxMappingEntries = 1000;

// A header cell as the dialog compares it: trimmed, every "*" removed.
std::string CleanHeaderText(const std::string& text);

// The hash of a header row: the trimmed cell texts concatenated in column order without "*",
// h := h * 131 + b over its bytes in the GBK code page (32-bit wrap-around, from 0), as signed
// decimal text ("0" for an empty header).
std::string HeaderHash(const std::vector<std::string>& cells);

// "PropName,ExcelCaption,Caption,IsMust" per record, records joined by "|" (the platform's
// delimited-text quoting at both levels).
std::string MappingText(const TExcelColumnMapping& list);
// The records of a mapping text: PropName from every entry, the other three fields only from an
// entry of four (IsMust 0 when not a number); no sheet column yet.
TExcelColumnMapping ParseMappingText(const std::string& text);

// "【a】，【b】" of the captions.
std::string MissingCaptionsText(const std::vector<std::string>& captions);
// Captions of the required records without a sheet column, in list order.
std::vector<std::string> MissingRequired(const TExcelColumnMapping& list);

// The remembered mappings: the last header hash of a key under (Key, "LastImportExcel") and each
// mapping text under ("DRXXGZ", hash) of the per-user settings.
class TImportRuleStore {
public:
    using Reader = std::function<std::string(const std::string& section, const std::string& name)>;
    using Writer = std::function<void(const std::string& section, const std::string& name, const std::string& value)>;
    TImportRuleStore(Reader read, Writer write) : read_(std::move(read)), write_(std::move(write)) {}
    // Over the current user's configuration of the global-variables service.
    static TImportRuleStore ForCurrentUser();

    // The mapping remembered for Key when the last header remembered there has this hash;
    // false when there is none (or it is past the bounds).
    bool Recall(const std::string& key, const std::string& hash, std::string& mappingText) const;
    void Remember(const std::string& key, const std::string& hash, const std::string& mappingText) const;

private:
    Reader read_;
    Writer write_;
};

// The sheet to import as the dialog reads it: its header row and first data row.
class TImportSheet {
public:
    // Opens the file in Excel (closing what it held), finds the sheet and its header row (within
    // rows 0 to 9, a cell holding "姓名" or "证件号码") and the first data row. False with
    // ErrorText the message for the user when the rows are not found or the sheet is past a bound.
    bool Load(IExcelService* excel, const std::string& fileName, std::string& errorText);
    // Hash of row 0 of a workbook's active sheet (the system's template); empty when it cannot
    // be read.
    static std::string TemplateHeaderHash(IExcelService* excel, const std::string& templateFile);

    int HeaderRow() const { return headerRow_; }
    int FirstDataRow() const { return firstDataRow_; }
    const std::vector<std::string>& Header() const { return header_; }  // trimmed cell texts
    std::string HeaderHash() const { return viewfw::HeaderHash(header_); }
    // The first column whose cleaned header text is Text; -1 when none.
    int ColumnOf(const std::string& text) const;
    // The column's trimmed text in the first data row.
    std::string Sample(int column) const;
    // "<空>" and every non-empty cleaned header text, in column order.
    std::vector<std::string> ChoiceList() const;

    // The record takes the column whose cleaned header text is Text, with its sample; any other
    // text ("<空>", empty) clears its column.
    void SetColumn(TExcelColumnInfoRec& rec, const std::string& text) const;
    // One record per header column that a column info names by its caption ("证照类型" and
    // "证照号码" also as "证件类型" and "证件号码").
    TExcelColumnMapping FromTemplate(IColumnInfos* columns) const;
    // The remembered records, each with the column its caption names now (-1 when none).
    TExcelColumnMapping FromRemembered(const std::string& mappingText) const;
    // One record per imported column info, with the sheet column the encoder mapped to it.
    static TExcelColumnMapping FromEncoder(IColumnInfos* columns, IExcelDataEncode* encoder);
    // The caller's caption-field pairs of the imported column infos, as the encoder takes them.
    static std::string ImportPairs(IColumnInfos* columns);

private:
    std::vector<std::string> header_;
    std::vector<std::string> sample_;
    int headerRow_ = -1;
    int firstDataRow_ = -1;
};

}  // namespace qwt::viewfw
