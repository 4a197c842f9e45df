#pragma once
// Finds which sheet column holds which system field when the agent imports a spreadsheet that is
// not the system's template: the sheet and header row (by the identity-number keywords), the data
// rows and used columns, and a match of every header caption, first against the caller's
// caption-field pairs, then against the column-matching dictionary. Two columns that match one
// field: the better (lower) match level keeps it. Also reads the header line of a delimited text
// file. No Qt.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/excel.h"
#include "viewfw/dialogs/excelcolumninfo.h"

namespace qwt::viewfw {

// Bounds on what a sheet or text file may bring; past one the load fails with a message of its own.
inline constexpr int kMappingMaxSheetColumns = 1000;
inline constexpr int kMappingMaxSheetRows = 300000;
inline constexpr std::size_t kMappingMaxHeaderChars = 4000;  // one header cell, in characters
inline constexpr std::uintmax_t kMappingMaxTextFileBytes = 64ull << 20;
// Columns from this index on have no letter and are never mapped.
inline constexpr int kMappingColumnLetters = 56;

// Match levels: the dictionary's passes (1 learned caption, 2 base caption, 3 further caption,
// 4 contained) and the caller's pairs (1 exact, 2 found late).
inline constexpr int kUnmappedScore = -1;

class TExcelDataEncode {
public:
    // Excel: a spreadsheet service of the encoder's own (it keeps the workbook open);
    // AgentId: the current agent's KJYWRID, which scopes the captions the agent taught.
    TExcelDataEncode(ComPtr<IExcelService> excel, ComPtr<IInterLigentMatchDict> dict, std::string agentId);
    // With a new spreadsheet service of its own from the service factory, the code-dictionary
    // service's match dictionary and the current agent; raises "创建Excel访问接口失败！".
    static std::unique_ptr<TExcelDataEncode> FromHost();

    // Cell text of the sheet the header was found in; empty outside it.
    void GetCellText(int column, int row, std::string& out);
    int GetFirstDataRow() const { return firstDataRow_; }
    int GetFirstColumn() const { return firstColumn_; }
    int GetLastColumn() const { return lastColumn_; }
    int GetLastDataRow() const { return lastDataRow_; }
    int GetHeaderRow() const { return headerRow_; }
    int GetKeyColumn() const { return keyColumn_; }
    // The result list: one item per sheet column, in the order matched.
    void GetItems(ComPtr<IExcelColumnInfoItems>& out) const { out = items_; }
    IInterLigentMatchDict* GetMatchDict() const { return dict_.get(); }
    const std::string& GetHeaderKeywords() const { return headerKeywords_; }
    void SetHeaderKeywords(const std::string& text) { headerKeywords_ = text; }

    // DictSource: the match file, ";" and the user key part; Pairs: a comma text of
    // "caption=field" entries. 0 on success, -1 on failure.
    int LoadExcel(const std::string& fileName, const std::string& dictSource, const std::string& pairs);
    int LoadText(const std::string& fileName, const std::string& dictSource, const std::string& pairs);
    // Out := the items only when there are some; 0.
    int GetItemsIfAny(ComPtr<IExcelColumnInfoItems>& out) const;

    // The match level first recorded for a field; kUnmappedScore when none.
    int ScoreOf(const std::string& field) const;
    // The message of the last load refused for a bound; empty when none was exceeded.
    const std::string& LastLimitMessage() const { return limitMessage_; }
    // "A".."Z", "AA".."AZ", "BA".."BD"; empty from kMappingColumnLetters on.
    static std::string ColumnLetter(int index);

private:
    struct Pair {
        std::string caption, field;
    };
    void reset();
    bool loadMatchDict(const std::string& dictSource);
    void applyPairs(const std::string& pairs);
    const Pair* pairOfCaption(const std::string& caption) const;
    std::string captionOfField(const std::string& field) const;
    std::string headerText(int column, int row);
    bool findHeader();
    bool scanForKeywords(const std::vector<std::string>& lines);
    void headerBounds();
    void dataBounds();
    void matchColumns();
    void matchCaption(const std::string& caption, int column);
    void addOrUpdate(const std::string& caption, const std::string& field, int score, int column);
    void resolveConflict(const std::string& caption, const std::string& field, int score, int column);
    void addUnmapped(const std::string& caption, int column);
    void refuse(std::string message);

    ComPtr<IExcelService> excel_;
    ComPtr<IInterLigentMatchDict> dict_;
    std::string agentId_;
    ComPtr<IExcelCells> cells_;  // of the sheet the header was found in
    int rowCount_ = 0, colCount_ = 0;
    ComPtr<IExcelColumnInfoItems> items_;  // made with the encoder, cleared by each load
    int keyColumn_ = -1, headerRow_ = -1, firstDataRow_ = -1, firstColumn_ = -1, lastColumn_ = -1,
        lastDataRow_ = -1;
    std::string matchKeywords_;
    std::string keywordText_;  // the lines the header was found by
    std::vector<Pair> pairs_;
    std::vector<std::pair<std::string, int>> fieldScores_;  // in the order added
    std::string headerKeywords_;
    std::string limitMessage_;
};

// A header cell as the mapping compares it: every blank and "*" removed, then trimmed.
std::string CleanCaption(const std::string& text);

}  // namespace qwt::viewfw
