/*
 * Turns the headings of a spreadsheet or a delimited text file into column records, each tied to a
 * system field or left unmapped. A spreadsheet load runs in a fixed order: clear the state, load
 * the dictionary, take in the caller's pairs, find the key heading, settle the row and column
 * bounds, then match. A text load needs no bounds and sends its headings straight to the
 * dictionary. Both meet in matchCaption and share items_ and fieldScores_, where the match levels
 * settle which column keeps a field. Inner steps fail by exception or by returning false, and the
 * loads turn either into -1.
 */
#include "viewfw/dialogs/exceldataencode.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::viewfw {

namespace {

constexpr const char* kIdKeyword = "证件号码";
constexpr const char* kNameKeyword = "姓名";

// Empty lines are dropped because scanForKeywords looks for each line inside a heading, and an
// empty keyword would be found in every one. Removing "\r" first makes a line holding only "\r"
// count as empty too.
std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> out;
    for (auto& line : split(replaceAll(text, "\r", ""), "\n"))
        if (!line.empty()) out.push_back(std::move(line));
    return out;
}

}  // namespace

// Comparing single bytes works for UTF-8, where no byte of a multi-byte character equals a blank
// or "*". " 姓 名*" becomes "姓名".
std::string CleanCaption(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '*') s += c;
    return trim(s);
}

std::string TExcelDataEncode::ColumnLetter(int index) {
    if (index < 0 || index >= kMappingColumnLetters) return {};
    if (index < 26) return std::string(1, static_cast<char>('A' + index));
    // Index 26 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, so "AA"; the last one, 55, gives 1 and 3, so
    // "BD". The braces make a string of two characters, where parentheses would pick the
    // constructor taking a count and a character.
    return std::string{static_cast<char>('A' + index / 26 - 1), static_cast<char>('A' + index % 26)};
}

TExcelDataEncode::TExcelDataEncode(ComPtr<IExcelService> excel, ComPtr<IInterLigentMatchDict> dict,
                                   std::string agentId)
    : excel_(std::move(excel)), dict_(std::move(dict)), agentId_(std::move(agentId)), items_(NewExcelColumnInfoItems()) {
    // Tests the member, since the parameter of nearly the same name has already been moved from.
    if (!excel_) throw std::runtime_error("创建Excel访问接口失败！");
}

ComPtr<IExcelDataEncode> NewExcelDataEncode(ComPtr<IExcelService> excel, ComPtr<IInterLigentMatchDict> dict,
                                            std::string agentId) {
    return makeCom<TExcelDataEncode>(std::move(excel), std::move(dict), std::move(agentId));
}

ComPtr<IExcelDataEncode> NewExcelDataEncode() {
    ComPtr<IInterface> instance;
    auto factory = GetServiceFactory();
    if (!factory || !factory->CreateService(IExcelService::IID.toString(), IExcelService::IID, instance) || !instance)
        throw std::runtime_error("创建Excel访问接口失败！");
    ComPtr<IInterLigentMatchDict> dict;
    // Without the code-dictionary service dict stays null. The encoder is still created, but its
    // loads end with -1 because loadMatchDict needs the dictionary.
    if (auto codes = GetCodeDictService()) codes->GetInterLigentMatchDict(dict);
    std::string agent;
    if (auto info = GetGlobalKjywrInfo()) agent = intToStr(info->GetKJYWRID());
    return NewExcelDataEncode(instance.as<IExcelService>(), std::move(dict), std::move(agent));
}

// Empties the item list in place, so a caller still holding the list from GetItems sees it change
// with the next load. headerKeywords_ is kept, because the caller sets it before loading. -1 in a
// row or column field means not found, and the later steps test for it.
void TExcelDataEncode::reset() {
    items_->Clear();
    fieldScores_.clear();
    cells_ = nullptr;
    rowCount_ = colCount_ = 0;
    keyColumn_ = headerRow_ = firstDataRow_ = firstColumn_ = lastColumn_ = lastDataRow_ = -1;
    limitMessage_.clear();
    if (dict_) dict_->Clear();
}

// The message is stored before the throw because the loads catch the exception and return only -1;
// GetLastError is then how the caller learns which limit was passed.
void TExcelDataEncode::refuse(std::string message) {
    limitMessage_ = std::move(message);
    throw std::runtime_error(limitMessage_);
}

// A position outside the sheet reads as empty, and so does every cell while cells_ is null, as
// after reset or a text load.
void TExcelDataEncode::GetCellText(int column, int row, std::string& out) {
    out.clear();
    if (cells_ && column >= 0 && row >= 0 && column < colCount_ && row < rowCount_) cells_->GetText(column, row, out);
}

// The result is 0 either way; with an empty list the caller's pointer is left as it was passed in.
int TExcelDataEncode::GetItemsIfAny(ComPtr<IExcelColumnInfoItems>& items) {
    if (items_->GetCount() > 0) items = items_;
    return 0;
}

int TExcelDataEncode::ScoreOf(const std::string& field) const {
    for (const auto& [name, score] : fieldScores_)
        if (name == field) return score;
    return kUnmappedScore;
}

// dictSource is a file name, optionally followed by ";" and a key. "a.dat;K" with agent "7" loads
// "a.dat" and selects section "K7"; without a semicolon the section is the agent id alone. The
// captions text kept here is what findHeader falls back on.
bool TExcelDataEncode::loadMatchDict(const std::string& dictSource) {
    TraceScope trace("TExcelDataEncode.LoadMatchDict");
    try {
        if (!dict_) throw std::runtime_error("匹配字典不可用");
        const auto semi = dictSource.find(';');
        const std::string file = dictSource.substr(0, semi);
        const std::string keyPart = semi == std::string::npos ? std::string() : dictSource.substr(semi + 1);
        if (!dict_->LoadDict(file)) return false;
        dict_->GetCaptionsText(matchKeywords_);
        dict_->SetSection(keyPart + agentId_);
        return true;
    } catch (const std::exception& e) {
        // The load that asked fails, and its caller tells the user the file could not be matched.
        LogInfo(std::string("[TExcelDataEncode.LoadMatchDict]") + e.what());
        return false;
    }
}

// The caller's pairs name fields the dictionary may not know a caption for: such a field learns
// the caller's caption.
void TExcelDataEncode::applyPairs(const std::string& pairs) {
    // Each entry is split at its first "=", so "姓名=XM" gives caption "姓名" and field "XM". Entries
    // without "=" are skipped.
    pairs_.clear();
    for (const auto& entry : SplitDelimitedText(pairs, ',')) {
        const auto eq = entry.find('=');
        if (entry.empty() || eq == std::string::npos) continue;
        pairs_.push_back({entry.substr(0, eq), entry.substr(eq + 1)});
    }
    for (const auto& pair : pairs_) {
        ComPtr<IMatchDictItem> item;
        dict_->FindByFieldName(pair.field, item);
        if (!item) continue;
        std::string base;
        item->GetBaseCaption(base);
        // A base caption the dictionary already has is never overwritten by the caller's.
        if (!base.empty()) continue;
        item->SetUserCaption(pair.caption);
        item->SetFieldName(pair.field);
        item->SetBaseCaption(pair.caption);
    }
    dict_->Save();
}

// The pointer leads into pairs_ and holds only until the next applyPairs.
const TExcelDataEncode::Pair* TExcelDataEncode::pairOfCaption(const std::string& caption) const {
    for (const auto& pair : pairs_)
        if (sameText(pair.caption, caption)) return &pair;
    return nullptr;
}

// An empty result means the caller did not ask for this field; addOrUpdate then leaves the column
// out of the import.
std::string TExcelDataEncode::captionOfField(const std::string& field) const {
    for (const auto& pair : pairs_)
        if (pair.field == field) return pair.caption;
    return {};
}

// The length limit applies to the raw cell, before blanks and "*" are removed. Passing it throws
// and so ends the whole load. The message counts rows and columns from 1.
std::string TExcelDataEncode::headerText(int column, int row) {
    std::string raw;
    GetCellText(column, row, raw);
    if (u8Length(raw) > kMappingMaxHeaderChars)
        refuse(Format("所选文件第%d行第%d列的内容超过%d个字符，请检查文件内容！", row + 1, column + 1,
                      static_cast<int>(kMappingMaxHeaderChars)));
    return CleanCaption(raw);
}

// Searches sheet by sheet through the first ten rows, left to right, and stops at the first
// heading that contains a keyword and has data below it. On success cells_ and both counts stay on
// that sheet, which the later steps read.
bool TExcelDataEncode::scanForKeywords(const std::vector<std::string>& lines) {
    if (lines.empty()) return false;
    ComPtr<IExcelSheets> sheets;
    excel_->GetSheets(sheets);
    const int count = sheets ? sheets->GetCount() : 0;
    for (int s = 0; s < count; ++s) {
        ComPtr<IExcelSheet> sheet;
        sheets->GetSheet(s, sheet);
        if (!sheet) continue;
        ComPtr<IExcelCells> cells;
        sheet->GetCells(cells);
        if (!cells) continue;
        const int rows = cells->GetRowCount(), cols = cells->GetColCount();
        // The limits are tested before any cell is read, so an oversized sheet fails the load even
        // if a later sheet holds the heading. Sheets after the matching one are not looked at.
        if (cols > kMappingMaxSheetColumns)
            refuse(Format("所选文件的工作表超过%d列，请检查文件内容！", kMappingMaxSheetColumns));
        if (rows > kMappingMaxSheetRows)
            refuse(Format("所选文件的工作表超过%d行，请分成多个文件导入！", kMappingMaxSheetRows));
        cells_ = cells;
        rowCount_ = rows;
        colCount_ = cols;
        for (int row = 0; row < std::min(rows, 10); ++row) {
            for (int col = 0; col < cols; ++col) {
                const std::string text = headerText(col, row);
                if (text.empty()) continue;
                for (const auto& line : lines) {
                    if (text.find(line) == std::string::npos) continue;
                    // A caption over an empty column (the staff numbers nobody filled in) keys no
                    // data rows: the scan goes on to the next caption it knows.
                    if (!columnHasData(col, row)) break;
                    keyColumn_ = col;
                    headerRow_ = row;
                    return true;
                }
            }
        }
    }
    // Lets go of the last sheet tried, so that GetCellText does not answer from a sheet without a
    // header.
    cells_ = nullptr;
    rowCount_ = colCount_ = 0;
    return false;
}

// Reads cells directly rather than through headerText, so a long data cell does not trip the
// heading limit. An empty column is read down to the sheet's last row.
bool TExcelDataEncode::columnHasData(int column, int headerRow) {
    std::string text;
    for (int row = headerRow + 1; row < rowCount_; ++row) {
        GetCellText(column, row, text);
        if (!trim(text).empty()) return true;
    }
    return false;
}

// The caller's keywords, when set, replace the built-in ones; the dictionary's captions are tried
// only when that first scan finds nothing. keywordText_ must keep the text that succeeded, as
// headerBounds uses it to tell headings from data.
bool TExcelDataEncode::findHeader() {
    keyColumn_ = headerRow_ = firstColumn_ = -1;
    if (!headerKeywords_.empty()) {
        keywordText_ = headerKeywords_;
    } else {
        keywordText_.clear();
        ComPtr<IMatchDictItem> idItem;
        dict_->MatchCaption(kIdKeyword, idItem);
        if (idItem) idItem->GetExCaptionsText(keywordText_);
        keywordText_ += std::string(kIdKeyword) + kNameKeyword + "\r\n";
    }
    if (scanForKeywords(nonEmptyLines(keywordText_))) return true;
    keywordText_ = matchKeywords_;
    if (scanForKeywords(nonEmptyLines(keywordText_))) return true;
    LogError("[FindHeader]没有找到所在行");
    return false;
}

// Takes as first data row the first one from row 1 on whose key cell is neither blank nor a known
// heading. With key cells "证件号码", blank, "A1", the data starts at row 2 and headerRow_ moves from
// 0 to 1, the lower row of a two-row header.
void TExcelDataEncode::headerBounds() {
    for (int row = 1; row < rowCount_; ++row) {
        const std::string text = headerText(keyColumn_, row);
        // The test runs the other way from the scan: here the cell's text is looked for inside the
        // keywords.
        if (text.empty() || keywordText_.find(text) != std::string::npos || text == kNameKeyword) continue;
        firstDataRow_ = row;
        break;
    }
    // With no data row firstColumn_ stays -1, which makes LoadExcel return -1.
    if (firstDataRow_ < 0) return;
    headerRow_ = firstDataRow_ - 1;
    for (int col = 0; col < colCount_ && firstColumn_ < 0; ++col)
        for (int row = 0; row < firstDataRow_; ++row)
            if (!headerText(col, row).empty()) {
                firstColumn_ = col;
                break;
            }
}

// Three empty key cells in all end the data: a sheet padded with stray notes below the rows is
// not read to its end.
void TExcelDataEncode::dataBounds() {
    if (firstDataRow_ < 0) return;
    int empties = 0;
    std::string text;
    // Blanks need not be adjacent to count. With the header in row 0 and key cells filled, blank,
    // filled, blank, blank, the loop ends after row 5 and lastDataRow_ is 3.
    for (int row = headerRow_ + 1; row < rowCount_ && empties < 3; ++row) {
        GetCellText(keyColumn_, row, text);
        if (trim(text).empty())
            ++empties;
        else
            lastDataRow_ = row;
    }
    // Goes from the right towards the key column, so trailing columns without a heading above the
    // data are left out.
    for (int col = colCount_ - 1; col >= keyColumn_ && lastColumn_ < 0; --col)
        for (int row = 0; row < firstDataRow_; ++row)
            if (!headerText(col, row).empty()) {
                lastColumn_ = col;
                break;
            }
}

// The caption identifies an item: a caption already listed only gets its field replaced, while its
// column, state and recorded level stay as first stored.
void TExcelDataEncode::addOrUpdate(const std::string& caption, const std::string& field, int score, int column) {
    if (auto existing = FindColumnInfoItem(items_.get(), "Caption", caption)) {
        existing->SetZDM(field);
        return;
    }
    ComPtr<IExcelColumnInfoItem> item;
    items_->NewItem(item);
    item->SetZDM(field);
    item->SetCaption(caption);
    item->SetColumnIndex(column);
    const std::string xtsbx = field.empty() ? std::string() : captionOfField(field);
    item->SetXTSBX(xtsbx);
    item->SetExcelCaption(ColumnLetter(column));
    // A match level is not enough; the field must also be among the caller's pairs. A dictionary
    // match for any other field keeps its ZDM but stays csNotImport.
    const bool match = score >= 0 && !xtsbx.empty();
    item->SetColumnState(match ? TColumnState::csMatch : TColumnState::csNotImport);
    item->SetImageState(match ? TImageState::isMatch : TImageState::isNone);
    item->SetColumnStyle(TColumnStyle::csCombobox);
    fieldScores_.emplace_back(field, score);
    items_->Add(item.get());
}

// A new level of 2 against a recorded 3 takes the field, and the earlier column goes back to not
// imported. On a tie the earlier column keeps it, and the new one is listed through addUnmapped.
void TExcelDataEncode::resolveConflict(const std::string& caption, const std::string& field, int score,
                                       int column) {
    auto recorded = std::find_if(fieldScores_.begin(), fieldScores_.end(),
                                 [&](const auto& entry) { return entry.first == field; });
    if (recorded == fieldScores_.end()) return;
    if (score < recorded->second) {
        std::string zdm;
        for (int i = 0, n = items_->GetCount(); i < n; ++i) {
            ComPtr<IExcelColumnInfoItem> item;
            items_->GetItem(i, item);
            if (!item) continue;
            item->GetZDM(zdm);
            if (zdm != field) continue;
            item->SetZDM({});
            item->SetColumnState(TColumnState::csNotImport);
            item->SetImageState(TImageState::isNone);
        }
        addOrUpdate(caption, field, score, column);
    } else {
        addUnmapped(caption, column);
    }
}

// The pair branch serves text loads, since matchColumns never passes on a caption that has a pair.
// It also teaches the dictionary the caption. Without a pair the column is still listed, with no
// field.
void TExcelDataEncode::addUnmapped(const std::string& caption, int column) {
    if (const Pair* pair = pairOfCaption(caption)) {
        const std::string field = pair->field;
        addOrUpdate(caption, field, 2, column);
        dict_->SetUserMapping(caption, caption, field);
        return;
    }
    addOrUpdate(caption, {}, kUnmappedScore, column);
}

void TExcelDataEncode::matchCaption(const std::string& caption, int column) {
    ComPtr<IMatchDictItem> entry;
    // An empty header names nothing (the dictionary would take it for any field without a
    // learned caption).
    if (!caption.empty()) dict_->MatchCaption(caption, entry);
    if (!entry) {
        addUnmapped(caption, column);
        return;
    }
    std::string field;
    entry->GetFieldName(field);
    const int score = entry->GetMatchKind();
    // A field no item holds yet is taken at once; one already held has to be settled by level.
    if (FindColumnInfoItem(items_.get(), "ZDM", field))
        resolveConflict(caption, field, score, column);
    else
        addOrUpdate(caption, field, score, column);
}

void TExcelDataEncode::matchColumns() {
    // Columns from index 56 on are left out without an error, unlike in LoadText, which refuses
    // such a file.
    const int last = std::min(lastColumn_, kMappingColumnLetters - 1);
    // The caller's pairs go first, at level 1, so their fields are already held when the
    // dictionary pass starts; a dictionary match of level 1 or more cannot take them over.
    for (int col = firstColumn_; col <= last; ++col) {
        const std::string caption = headerText(col, headerRow_);
        if (const Pair* pair = pairOfCaption(caption)) addOrUpdate(caption, pair->field, 1, col);
    }
    for (int col = firstColumn_; col <= last; ++col) {
        // A header of two rows names the column in the upper one where the lower is blank.
        for (int row = headerRow_; row >= 0; --row) {
            const std::string caption = headerText(col, row);
            if (caption.empty() || pairOfCaption(caption)) continue;
            matchCaption(caption, col);
            break;
        }
    }
}

// Returns 0 on success and -1 on any failure. The order matters: applyPairs needs the loaded
// dictionary, findHeader its captions, headerBounds the key column, and dataBounds the first data
// row. The workbook is left open, so GetCellText can serve the data rows afterwards.
int TExcelDataEncode::LoadExcel(const std::string& fileName, const std::string& dictSource, const std::string& pairs) {
    TraceScope trace("TExcelDataEncode.LoadExcel");
    try {
        reset();
        if (!loadMatchDict(dictSource)) return -1;
        applyPairs(pairs);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fileName, ec)) return -1;
        excel_->CloseWorkBook();
        if (!excel_->LoadFromFile(fileName)) return -1;
        if (!findHeader()) return -1;
        headerBounds();
        dataBounds();
        if (firstColumn_ < 0 || lastDataRow_ < 0) return -1;
        matchColumns();
        return 0;
    } catch (const std::exception& e) {
        // The caller tells the user: the limit passed (GetLastError) or that the file could not be matched.
        LogInfo(std::string("[TExcelDataEncode.LoadExcel]") + e.what());
        return -1;
    }
}

// Maps columns only: cells_ stays null and the row and column bounds stay -1, so the caller has to
// read the data lines itself.
int TExcelDataEncode::LoadText(const std::string& fileName, const std::string& dictSource, const std::string& pairs) {
    TraceScope trace("TExcelDataEncode.LoadText");
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fileName, ec)) return -1;
        reset();
        // Tested before the file is read into memory; the shift by 20 turns the byte limit into
        // the 64 shown in the message.
        if (std::filesystem::file_size(fileName, ec) > kMappingMaxTextFileBytes)
            refuse(Format("所选文件超过%dMB，请分成多个文件导入！", static_cast<int>(kMappingMaxTextFileBytes >> 20)));
        if (!loadMatchDict(dictSource)) return -1;
        applyPairs(pairs);

        const std::string raw = LoadFileToString(fileName);
        // Text that is not valid UTF-8 is taken as GBK. The flag is kept so that a rewrite below
        // uses the file's own encoding.
        const bool utf8 = isValidUtf8(raw);
        std::string text = utf8 ? raw : fromGbk(raw);
        std::string header;
        for (const auto& line : split(replaceAll(text, "\r", ""), "\n"))
            if (!trim(line).empty()) {
                header = line;
                break;
            }
        // The splitter takes a single character, so the two-character "~~" becomes a tab. The file
        // on disk is rewritten as well, in all its lines, so whoever reads it next finds tabs.
        if (header.find("~~") != std::string::npos) {
            text = replaceAll(text, "~~", "\t");
            header = replaceAll(header, "~~", "\t");
            if (!SavePrivateFile(fileName, utf8 ? text : toGbk(text)))
                throw std::runtime_error("写入文件失败：" + fileName);
        }
        // A comma wins over a tab when the header holds both.
        const char separator = header.find(',') != std::string::npos    ? ','
                               : header.find('\t') != std::string::npos ? '\t'
                                                                        : ',';
        const auto fields = SplitDelimitedText(header, separator);
        if (fields.size() <= 1) return -1;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int column = static_cast<int>(i);
            // A file of 56 columns passes; the 57th, index 56, is refused.
            if (column >= kMappingColumnLetters)
                refuse(Format("所选文件超过%d列，请检查文件内容！", kMappingColumnLetters));
            const std::string caption = CleanCaption(fields[i]);
            if (u8Length(caption) > kMappingMaxHeaderChars)
                refuse(Format("所选文件第1行第%d列的内容超过%d个字符，请检查文件内容！", column + 1,
                              static_cast<int>(kMappingMaxHeaderChars)));
            matchCaption(caption, column);
        }
        return 0;
    } catch (const std::exception& e) {
        // The caller tells the user: the limit passed (GetLastError) or that the file could not be matched.
        LogError(std::string("[TExcelDataEncode.LoadText]") + e.what());
        return -1;
    }
}

}  // namespace qwt::viewfw
