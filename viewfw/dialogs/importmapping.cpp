/*
 * Reads the header row and first data row of an import workbook and pairs the sheet's columns with
 * the program's column infos. TImportSheet::Load comes first: it fills header_ and sample_, which
 * the lookups, the choice list and the template and remembered mappings read. The hash of the
 * loaded header then tells TImportRuleStore whether a mapping kept for that layout applies.
 * MappingText and ParseMappingText convert the records to and from the stored text, which leaves
 * out column index and sample because both depend on the sheet at hand.
 */
#include "viewfw/dialogs/importmapping.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/dialogs/exceldataencode.h"

namespace qwt::viewfw {

namespace {

constexpr const char* kLastHeaderName = "LastImportExcel";
constexpr const char* kRuleSection = "DRXXGZ";
// The placeholder takes a column name: Load puts in "姓名" when no header row is found and "证件号码"
// when the header has no data row below it.
constexpr const char* kHeaderNotFound = "所选文件缺少[%s]列或无数据行，请确认导入文件是否采用了系统内置模板！";

// A substring match, so a decorated header such as "*姓名" counts too.
bool holdsKeyword(const std::string& text) {
    return text.find("姓名") != std::string::npos || text.find("证件号码") != std::string::npos;
}

std::string columnCaption(IColumnInfo* column) {
    std::string s;
    column->GetCaption(s);
    return s;
}

std::string columnProp(IColumnInfo* column) {
    std::string s;
    column->GetPropName(s);
    return s;
}

TExcelColumnInfoRec recordOf(IColumnInfo* column) {
    TExcelColumnInfoRec rec;
    rec.PropName = columnProp(column);
    rec.Caption = columnCaption(column);
    rec.IsMust = column->GetIsMust() ? 1 : 0;
    return rec;
}

// A null list counts as empty and a null column is skipped. The count is read once, so the
// callback must not add or remove columns. The local ComPtr holds the column just for the call; a
// callback that keeps it needs its own ComPtr, as FromTemplate has.
template <class F>
void forEachColumn(IColumnInfos* columns, F&& f) {
    if (!columns) return;
    for (int i = 0, n = columns->GetCount(); i < n; ++i) {
        ComPtr<IColumnInfo> column;
        columns->GetColumn(i, column);
        if (column) f(column.get());
    }
}

}  // namespace

std::string CleanHeaderText(const std::string& text) { return trim(replaceAll(text, "*", "")); }

// Cells {"*A", "B"} become the bytes 65 and 66, so the result is 65 * 131 + 66 = 8581. Cell
// borders do not count: {"AB"} gives the same. Each cell is trimmed before "*" is removed, the
// reverse of CleanHeaderText, so "* A" keeps its inner blank. Remembered mappings are found by
// this text, so a change in these steps orphans them.
std::string HeaderHash(const std::vector<std::string>& cells) {
    std::string joined;
    for (const auto& cell : cells) joined += trim(cell);
    const std::string bytes = toGbk(replaceAll(joined, "*", ""));
    // Unsigned arithmetic makes the overflow wrap in a defined way; the cast to signed at the end
    // can give a negative text, for example "-1" for 0xFFFFFFFF.
    std::uint32_t h = 0;
    for (unsigned char b : bytes) h = h * 131u + b;
    return intToStr(static_cast<std::int32_t>(h));
}

// A record with PropName "XM", both captions "姓名" and IsMust 1 becomes "XM,姓名,姓名,1". Field order
// and count must match ParseMappingText, which accepts the captions only from entries of four
// fields.
std::string MappingText(const TExcelColumnMapping& list) {
    std::vector<std::string> entries;
    entries.reserve(list.size());
    for (const auto& rec : list)
        entries.push_back(JoinDelimitedText({rec.PropName, rec.ExcelCaption, rec.Caption, intToStr(rec.IsMust)}, ','));
    return JoinDelimitedText(entries, '|');
}

TExcelColumnMapping ParseMappingText(const std::string& text) {
    TExcelColumnMapping out;
    for (const auto& entry : SplitDelimitedText(text, '|')) {
        const auto fields = SplitDelimitedText(entry, ',');
        TExcelColumnInfoRec rec;
        if (!fields.empty()) rec.PropName = fields[0];
        // An entry of another length still yields a record, but with PropName alone, so the number
        // of records equals the number of entries.
        if (fields.size() == 4) {
            rec.ExcelCaption = fields[1];
            rec.Caption = fields[2];
            long long must = 0;
            rec.IsMust = tryParseInt(fields[3], must) ? static_cast<std::int32_t>(must) : 0;
        }
        out.push_back(std::move(rec));
    }
    return out;
}

std::string MissingCaptionsText(const std::vector<std::string>& captions) {
    std::string out;
    for (std::size_t i = 0; i < captions.size(); ++i) out += Format(i == 0 ? "【%s】" : "，【%s】", captions[i]);
    return out;
}

// The test reads ExcelCaption, which SetColumn empties whenever a record loses its column.
std::vector<std::string> MissingRequired(const TExcelColumnMapping& list) {
    std::vector<std::string> out;
    for (const auto& rec : list)
        if (rec.IsMust == 1 && rec.ExcelCaption.empty()) out.push_back(rec.Caption);
    return out;
}

// ---- TImportRuleStore -------------------------------------------------------------------------

TImportRuleStore TImportRuleStore::ForCurrentUser() {
    // Both functions fetch the configuration on each call instead of holding it. Without one a
    // read gives an empty text, which Recall takes as nothing remembered, and a write does
    // nothing.
    return TImportRuleStore(
        [](const std::string& section, const std::string& name) {
            std::string out;
            if (auto config = GetGlobalUserConfig()) config->ReadString(section, name, "", out);
            return out;
        },
        [](const std::string& section, const std::string& name, const std::string& value) {
            if (auto config = GetGlobalUserConfig()) config->WriteString(section, name, value);
        });
}

// Two lookups: the key gives the hash of its last header, and only if that equals the present hash
// is the mapping read. Mappings are filed by hash alone, so two keys with the same header share
// one text and the later Remember replaces it for both.
bool TImportRuleStore::Recall(const std::string& key, const std::string& hash, std::string& mappingText) const {
    mappingText.clear();
    const std::string last = read_(key, kLastHeaderName);
    if (last.empty() || last != hash) return false;
    // N entries need N - 1 separators, so 999 of them (1000 entries) pass and 1000 are refused.
    // Counting on the raw text avoids parsing an oversized one.
    std::string text = read_(kRuleSection, hash);
    // The settings file is the user's to edit: a mapping past the bounds is not offered.
    if (text.size() > kMaxMappingTextBytes ||
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) >= kMaxMappingEntries) {
        LogError(Format("[TImportRuleStore.Recall]记住的导入匹配关系超过%d项，已忽略", static_cast<int>(kMaxMappingEntries)));
        return false;
    }
    mappingText = std::move(text);
    return true;
}

void TImportRuleStore::Remember(const std::string& key, const std::string& hash, const std::string& mappingText) const {
    write_(key, kLastHeaderName, hash);
    write_(kRuleSection, hash, mappingText);
}

// ---- TImportSheet -----------------------------------------------------------------------------

bool TImportSheet::Load(IExcelService* excel, const std::string& fileName, std::string& errorText) {
    // Cleared before the first check, so that after an early failure the lookups cannot answer
    // from the file loaded before.
    header_.clear();
    sample_.clear();
    headerRow_ = firstDataRow_ = -1;
    const std::string noHeader = Format(kHeaderNotFound, "姓名");
    std::error_code ec;
    // The error_code overload keeps a file system error from throwing; such a path is reported
    // like a missing file.
    if (!excel || !std::filesystem::is_regular_file(fileName, ec)) {
        errorText = noHeader;
        return false;
    }
    excel->CloseWorkBook();
    if (!excel->LoadFromFile(fileName)) {
        errorText = noHeader;
        return false;
    }
    ComPtr<IExcelSheets> sheets;
    excel->GetSheets(sheets);
    // Declared outside the loop because the rows are read after it. The loop ends once headerRow_
    // is set, so these still describe the sheet that holds the header.
    ComPtr<IExcelCells> cells;
    int rows = 0, cols = 0;
    std::string text;
    for (int s = 0, n = sheets ? sheets->GetCount() : 0; s < n && headerRow_ < 0; ++s) {
        ComPtr<IExcelSheet> sheet;
        sheets->GetSheet(s, sheet);
        if (!sheet) continue;
        sheet->GetCells(cells);
        if (!cells) continue;
        rows = cells->GetRowCount();
        cols = cells->GetColCount();
        // The bounds are checked before any cell is read, for each sheet up to the one with the
        // header. An oversized sheet ahead of it therefore fails the whole load.
        if (cols > kMappingMaxSheetColumns) {
            errorText = Format("所选文件的工作表超过%d列，请检查文件内容！", kMappingMaxSheetColumns);
            return false;
        }
        if (rows > kMappingMaxSheetRows) {
            errorText = Format("所选文件的工作表超过%d行，请分成多个文件导入！", kMappingMaxSheetRows);
            return false;
        }
        for (int row = 0; row < std::min(rows, 10) && headerRow_ < 0; ++row) {
            if (cells->IsEmptyRow(row)) continue;
            for (int col = 0; col < cols; ++col) {
                cells->GetText(col, row, text);
                if (holdsKeyword(text)) {
                    // Setting headerRow_ below ends the row loop and the sheet loop, so the first
                    // match in sheet and row order wins.
                    excel->SetActiveSheet(s);
                    headerRow_ = row;
                    break;
                }
            }
        }
    }
    if (headerRow_ < 0) {
        errorText = noHeader;
        return false;
    }
    // Blank rows under the header are passed over: with the header in row 2 and row 3 empty, data
    // in row 4 makes firstDataRow_ 4.
    for (int row = headerRow_ + 1; row < rows; ++row)
        if (!cells->IsEmptyRow(row)) {
            firstDataRow_ = row;
            break;
        }
    if (firstDataRow_ < 0) {
        errorText = Format(kHeaderNotFound, "证件号码");
        return false;
    }
    // Blank columns are stored too, so an index into header_ or sample_ is the sheet's column
    // number. The length is checked before trimming, and the message counts rows and columns from
    // 1.
    for (int col = 0; col < cols; ++col) {
        cells->GetText(col, headerRow_, text);
        if (u8Length(text) > kMappingMaxHeaderChars) {
            errorText = Format("所选文件第%d行第%d列的内容超过%d个字符，请检查文件内容！", headerRow_ + 1, col + 1,
                               static_cast<int>(kMappingMaxHeaderChars));
            return false;
        }
        header_.push_back(trim(text));
        cells->GetText(col, firstDataRow_, text);
        sample_.push_back(trim(text));
    }
    return true;
}

// Replaces the workbook the service holds and closes it again, so it must not run between Load and
// work that still needs the loaded file. An unreadable file gives an empty text, which never
// equals a real hash, since an empty header hashes to "0".
std::string TImportSheet::TemplateHeaderHash(IExcelService* excel, const std::string& templateFile) {
    std::error_code ec;
    if (!excel || !std::filesystem::is_regular_file(templateFile, ec)) return {};
    excel->CloseWorkBook();
    if (!excel->LoadFromFile(templateFile)) return {};
    ComPtr<IExcelSheet> sheet;
    excel->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    if (sheet) sheet->GetCells(cells);
    std::vector<std::string> row;
    if (cells) {
        const int cols = std::min(cells->GetColCount(), kMappingMaxSheetColumns);
        std::string text;
        for (int col = 0; col < cols; ++col) {
            cells->GetText(col, 0, text);
            row.push_back(text);
        }
    }
    excel->CloseWorkBook();
    return viewfw::HeaderHash(row);
}

// Only the header side is cleaned, so Text must already be in cleaned form. Of several equal
// headers the leftmost is returned.
int TImportSheet::ColumnOf(const std::string& text) const {
    for (std::size_t col = 0; col < header_.size(); ++col)
        if (CleanHeaderText(header_[col]) == text) return static_cast<int>(col);
    return -1;
}

std::string TImportSheet::Sample(int column) const {
    return column >= 0 && column < static_cast<int>(sample_.size()) ? sample_[static_cast<std::size_t>(column)]
                                                                     : std::string();
}

// A position in this list is not a column number, because "<空>" comes first and blank headers are
// left out. The choice therefore goes back to SetColumn as text.
std::vector<std::string> TImportSheet::ChoiceList() const {
    std::vector<std::string> out{kNoColumnText};
    for (const auto& cell : header_) {
        const std::string clean = CleanHeaderText(cell);
        if (!clean.empty()) out.push_back(clean);
    }
    return out;
}

// Index, caption and sample change together. A text that names no column clears all three, just
// like "<空>".
void TImportSheet::SetColumn(TExcelColumnInfoRec& rec, const std::string& text) const {
    const int column = text.empty() || text == kNoColumnText ? -1 : ColumnOf(text);
    rec.ExcelIndex = column;
    rec.ExcelCaption = column >= 0 ? text : std::string();
    rec.FirstValue = Sample(column);
}

TExcelColumnMapping TImportSheet::FromTemplate(IColumnInfos* columns) const {
    TExcelColumnMapping out;
    for (std::size_t col = 0; col < header_.size(); ++col) {
        const std::string clean = CleanHeaderText(header_[col]);
        if (clean.empty()) continue;
        const std::string alias = clean == "证照类型" ? "证件类型" : clean == "证照号码" ? "证件号码" : std::string();
        // An exact caption wins over the alias even if the alias column comes earlier in the list,
        // so the alias is kept aside until the whole list has been seen. The first match of either
        // kind stays.
        ComPtr<IColumnInfo> found, byAlias;
        forEachColumn(columns, [&](IColumnInfo* column) {
            const std::string caption = columnCaption(column);
            if (!found && caption == clean) found = column;
            if (!byAlias && !alias.empty() && caption == alias) byAlias = column;
        });
        if (!found) found = byAlias;
        if (!found) continue;
        TExcelColumnInfoRec rec = recordOf(found.get());
        rec.ExcelCaption = header_[col];
        rec.ExcelIndex = static_cast<int>(col);
        rec.FirstValue = Sample(static_cast<int>(col));
        out.push_back(std::move(rec));
    }
    return out;
}

// Columns are looked up again by caption, so a record finds its column at its present place in the
// sheet.
TExcelColumnMapping TImportSheet::FromRemembered(const std::string& mappingText) const {
    TExcelColumnMapping out = ParseMappingText(mappingText);
    for (auto& rec : out) {
        rec.ExcelIndex = rec.ExcelCaption.empty() ? -1 : ColumnOf(rec.ExcelCaption);
        rec.FirstValue = Sample(rec.ExcelIndex);
    }
    return out;
}

TExcelColumnMapping TImportSheet::FromEncoder(IColumnInfos* columns, IExcelDataEncode* encoder) {
    TExcelColumnMapping out;
    if (!encoder) return out;
    ComPtr<IExcelColumnInfoItems> items;
    encoder->GetItems(items);
    // An imported column that the encoder did not match still gets a record, without a sheet
    // caption, so MissingRequired can report it if it is required.
    forEachColumn(columns, [&](IColumnInfo* column) {
        if (!column->GetIsImport()) return;
        TExcelColumnInfoRec rec = recordOf(column);
        // Here the mapping leaves the encoder's items for the records the managers import by.
        if (auto item = FindColumnInfoItem(items.get(), "ZDM", rec.PropName)) {
            item->GetCaption(rec.ExcelCaption);
            rec.ExcelIndex = item->GetColumnIndex();
            std::string sample;
            encoder->GetCellText(rec.ExcelIndex, encoder->GetFirstDataRow(), sample);
            rec.FirstValue = trim(sample);
        }
        out.push_back(std::move(rec));
    });
    return out;
}

// Each pair is caption first, then field, as in "姓名=XM,证件号码=ZJHM".
std::string TImportSheet::ImportPairs(IColumnInfos* columns) {
    std::vector<std::string> pairs;
    forEachColumn(columns, [&](IColumnInfo* column) {
        if (column->GetIsImport()) pairs.push_back(columnCaption(column) + "=" + columnProp(column));
    });
    return JoinDelimitedText(pairs, ',');
}

}  // namespace qwt::viewfw
