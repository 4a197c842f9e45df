#pragma once
// Finds which sheet column holds which system field when the agent imports a spreadsheet that is
// not the system's template: the sheet and header row (by the identity-number keywords), the data
// rows and used columns, and a match of every header caption, first against the caller's
// caption-field pairs, then against the column-matching dictionary. Two columns that match one
// field: the better (lower) match level keeps it. Also reads the header line of a delimited text
// file. No Qt.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/com/com.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/excelcolumns.h"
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

// The encoder behind IExcelDataEncode; callers create it with NewExcelDataEncode and hold the
// interface.
class TExcelDataEncode : public BusinessObject<IExcelDataEncode> {
    QWT_CLASS_NAME(TExcelDataEncode)

public:
    // Excel: a spreadsheet service of the encoder's own (it keeps the workbook open);
    // AgentId: the current agent's KJYWRID, which scopes the captions the agent taught.
    // Raises "创建Excel访问接口失败！" without a spreadsheet service.
    TExcelDataEncode(ComPtr<IExcelService> excel, ComPtr<IInterLigentMatchDict> dict, std::string agentId);

    // IExcelDataEncode
    void GetCellText(int column, int row, std::string& out) override;
    int GetFirstDataRow() override { return firstDataRow_; }
    int GetFirstColumn() override { return firstColumn_; }
    int GetLastColumn() override { return lastColumn_; }
    int GetLastDataRow() override { return lastDataRow_; }
    void GetItems(ComPtr<IExcelColumnInfoItems>& out) override { out = items_; }
    void GetMatchDict(ComPtr<IInterLigentMatchDict>& out) override { out = dict_; }
    void GetHeaderKeywords(std::string& out) override { out = headerKeywords_; }
    void SetHeaderKeywords(const std::string& text) override { headerKeywords_ = text; }
    int LoadExcel(const std::string& fileName, const std::string& dictSource, const std::string& pairs) override;
    int LoadText(const std::string& fileName, const std::string& dictSource, const std::string& pairs) override;
    int GetItemsIfAny(ComPtr<IExcelColumnInfoItems>& items) override;
    void Reserved1() override {}
    void Reserved2() override {}
    void GetCellText2(int column, int row, std::string& out) override { GetCellText(column, row, out); }
    void GetLastError(std::string& out) override { out = limitMessage_; }

    // Read-outs beyond the interface.
    int GetHeaderRow() const { return headerRow_; }
    int GetKeyColumn() const { return keyColumn_; }
    // The match level first recorded for a field; kUnmappedScore when none.
    int ScoreOf(const std::string& field) const;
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
    // Whether some row below the header row holds a text in the column.
    bool columnHasData(int column, int headerRow);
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

// A new encoder over the given services (see TExcelDataEncode); raises "创建Excel访问接口失败！"
// without a spreadsheet service.
ComPtr<IExcelDataEncode> NewExcelDataEncode(ComPtr<IExcelService> excel, ComPtr<IInterLigentMatchDict> dict,
                                            std::string agentId);
// A new encoder with a spreadsheet service of its own from the service factory, the
// code-dictionary service's match dictionary and the current agent; raises
// "创建Excel访问接口失败！" when no spreadsheet service can be had.
ComPtr<IExcelDataEncode> NewExcelDataEncode();

// A header cell as the mapping compares it: every blank and "*" removed, then trimmed.
std::string CleanCaption(const std::string& text);

}  // namespace qwt::viewfw
