#pragma once
// The grid managers of spreadsheet imports, one per record kind (payees of the staff register, or
// a family's income records, whose lists the family names). Each record carries the raw
// cells of its sheet row (ExcelContent) and its findings per property (ErrorMsg), both JSON
// arrays; the manager shows the cells page by page and marks the cells in error.
//
// The JSON texts are read on every request, as the records may be re-checked between paints;
// a text that is no JSON counts as no error and no cells, and is logged.
#include <QImage>
#include <QPointer>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/payees.h"
#include "viewfw/controls/msghint.h"
#include "viewfw/grid/ibasevstmgr.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::viewfw {

using grid::RowObject;

// The key names of the two JSON texts of one record kind.
struct TImportJsonKeys {
    const char* propName;  // of an error object: the property in error
    const char* errorMsg;  // of an error object: its message
    const char* colId;     // of a cell object: the column index, counting the column infos from 0
    const char* value;     // of a cell object: the cell's text
};
// Payee records write lower-camel keys, the families' income records capitalised ones.
inline constexpr TImportJsonKeys kPayeeImportKeys{"propName", "errorMsg", "colId", "value"};
inline constexpr TImportJsonKeys kTaxImportKeys{"PropName", "ErrorMsg", "ColId", "Value"};

// A JSON text of a record longer than this is not read (it is logged as unreadable).
inline constexpr std::size_t kMaxImportJsonBytes = 4u << 20;

// Rows of a page: the records left from the start of the page, at most the page size; with page
// index 0 (no page chosen yet) the whole list counts.
std::int32_t PageRowCount(std::int32_t recordCount, std::int32_t pageIndex, std::int32_t pageSize);
// The list index of a row of a page.
std::int32_t PageRecordIndex(std::int32_t pageIndex, std::int32_t pageSize, std::int32_t row);

// The first error of the property (names compared exactly) and its message; false when the text
// is empty or names no such property. Raise std::runtime_error when the text is not a JSON array.
bool FindImportError(const std::string& errorJson, const TImportJsonKeys& keys, const std::string& propName,
                     std::string& message);
// The text of the first cell of the column; empty when there is none. Raises as FindImportError.
std::string ImportCellText(const std::string& cellsJson, const TImportJsonKeys& keys, int column);

// What differs between the record kinds.
struct TVSTMgrKind {
    const char* className;  // in log texts: "[" + className + ".VSTGetText]"
    TImportJsonKeys keys;
    // The balloon goes also when the pointer is on an error cell but off its text.
    bool releaseOffText;
    // The balloon goes also when no row or no record is under the pointer, when the grid scrolls
    // and when the pointer moves over the header.
    bool releaseOffRecord;
};

class TBaseVSTMgr : public ComObject<IBaseVSTMgr> {
public:
    explicit TBaseVSTMgr(const TVSTMgrKind& kind);
    ~TBaseVSTMgr() override;

    // IBaseVSTMgr
    void Attach(TVSTGridViewer* viewer) override;
    void RefreshPage() override;
    void SetItems(IItems* items) override;
    void SetColumnInfos(IColumnInfos* columns) override { columns_ = columns; }
    void GetPageInfo(ComPtr<IPageInfo>& out) override { out = pageInfo_; }
    void GetColumnInfos(ComPtr<IColumnInfos>& out) override { out = columns_; }
    void GetItems(ComPtr<IItems>& out) override { out = items_; }

    const TVSTMgrKind& Kind() const { return kind_; }
    TVSTGridViewer* Viewer() const { return viewer_; }
    // Rows of the page that the last RefreshPage loaded.
    std::int32_t RowCount() const { return rowCount_; }
    // The record of a row of the loaded page; none past the list.
    ComPtr<IInterface> RecordOfRow(std::int32_t row);
    // The text of a cell: column 0 numbers the rows of the page from 1; column c > 0 shows the
    // sheet cell of column info c - 1, after two blanks (room for the icon) when it is in error.
    std::string VSTGetText(IInterface* record, std::int32_t row, std::int32_t column);
    // Whether the record has an error for the property, and its message.
    bool IsErrorItem(IInterface* record, const std::string& propName, std::string& message);
    // The same for the property of a grid column (column 0 and unbound columns have none).
    bool IsErrorCell(IInterface* record, std::int32_t column, std::string& message);
    // What the balloon over an error cell of the grid column says: the finding, after the
    // column's caption "【caption】：" unless the finding names the column itself.
    std::string BalloonText(std::int32_t column, const std::string& message);
    // The property of a grid column: that of column info column - 1; empty for column 0.
    std::string PropNameOfColumn(std::int32_t column);
    // The icon drawn at the left of an error cell; empty without the picture file.
    const QImage& ErrorIcon() const { return errorIcon_; }
    kit::TControlMsgHint* Balloon() const { return hint_; }

    // Grid handlers (installed by Attach): the pointer over the main grid, the grid losing focus.
    void VSTMouseMove(int x, int y);
    void VSTExit();
    // Scrolling and pointer moves over the header, for the kinds that release the balloon then.
    void ReleaseBalloonOnScroll();

protected:
    // The record at a list index, read through the list's typed interface; none past the list.
    virtual ComPtr<IInterface> RecordAt(std::int32_t index) = 0;
    // The two JSON texts of a record of this kind; false when it is no record of this kind.
    virtual bool ReadTexts(IInterface* record, std::string* errorJson, std::string* cellsJson) = 0;
    // The list under its typed interface, kept by SetItems; none when it has not that interface.
    virtual void KeepTypedList(IItems* items) = 0;

private:
    // A grid column from a column info: caption, property, width, fixed, and by the column type
    // alignment, sort and display.
    grid::TVSTColumn* BuildColumn(IColumnInfo* info);
    // The row of the loaded page that shows a record; -1 when none.
    std::int32_t RowOfRecord(RowObject record) const;
    void ShowBalloonAt(const QRect& screenRect, const std::string& message);
    void ReleaseBalloon();
    void LoadErrorIcon();

    TVSTMgrKind kind_;
    ComPtr<IItems> items_;
    ComPtr<IColumnInfos> columns_;
    ComPtr<IPageInfo> pageInfo_;
    ComPtr<IColumnSetItems> columnSetItems_;  // the column-set items the grid's columns point at
    TVSTGridViewer* viewer_ = nullptr;  // not owned; the view keeps it while the manager is attached
    std::int32_t rowCount_ = 0;
    std::int32_t pageStart_ = 0;        // list index of the first row of the loaded page
    std::unordered_map<RowObject, std::int32_t> rowOf_;  // the loaded page's records and their rows
    QImage errorIcon_;
    QPointer<kit::TControlMsgHint> hint_;  // owned; a top-level balloon
};

// The manager of one record kind: ListI is the import list's typed interface, ItemI that of its
// records (both with GetErrorMsg and GetExcelContent).
template <ComInterface ListI, ComInterface ItemI>
class TImportVSTMgr : public TBaseVSTMgr {
public:
    explicit TImportVSTMgr(const TVSTMgrKind& kind) : TBaseVSTMgr(kind) {}

protected:
    ComPtr<IInterface> RecordAt(std::int32_t index) override {
        if (!list_) return {};
        ComPtr<IInterface> item;
        list_->GetItem(index, item);
        return item.template as<ItemI>();
    }
    bool ReadTexts(IInterface* record, std::string* errorJson, std::string* cellsJson) override {
        auto typed = queryAs<ItemI>(record);
        if (!typed) return false;
        if (errorJson) typed->GetErrorMsg(*errorJson);
        if (cellsJson) typed->GetExcelContent(*cellsJson);
        return true;
    }
    void KeepTypedList(IItems* items) override { list_ = queryAs<ListI>(items); }

private:
    ComPtr<ListI> list_;
};

// The kind of the staff register's import rows.
inline constexpr TVSTMgrKind kPayeeImportKind{"TNsrVSTMgr", kPayeeImportKeys, true, false};
// The kind of a family's income records: its name in log texts, and whether the balloon also goes
// off a record (TVSTMgrKind::releaseOffRecord).
constexpr TVSTMgrKind TaxImportKind(const char* className, bool releaseOffRecord) {
    return {className, kTaxImportKeys, false, releaseOffRecord};
}

// The manager of an import list of the kind, with the list and the column infos set; none when
// there is no list or it is not a ListI.
template <ComInterface ListI, ComInterface ItemI>
ComPtr<IBaseVSTMgr> CreateImportVSTMgr(const TVSTMgrKind& kind, IInterface* items, IColumnInfos* columns) {
    auto list = items ? queryAs<ListI>(items) : ComPtr<ListI>();
    if (!list) return {};
    auto mgr = makeCom<TImportVSTMgr<ListI, ItemI>>(kind);
    mgr->SetItems(list.get());
    mgr->SetColumnInfos(columns);
    return mgr;
}

}  // namespace qwt::viewfw
